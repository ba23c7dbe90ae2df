#include "io/codecs/gif/gif_lzw.h"

#include <cstring>

#include "io/codecs/gif/gif_facts.h"

namespace tessaly::gif {

TLzwOutcome LzwDecode(const uint8_t* Data, size_t Size, int MinCodeSize, uint8_t* Out,
                      int64_t Count) {
  // Every string of the table was written out once already: a code is where that copy starts
  // and how long it is. An entry made from the previous code p and the first byte of the code
  // that follows starts where p's string was written, so it ends on that first byte.
  int64_t offset[kMaxCodes];
  uint16_t length[kMaxCodes];
  const int clear = 1 << MinCodeSize, end = clear + 1;
  for (int i = 0; i < clear; ++i) length[i] = 1;
  int width = MinCodeSize + 1, avail = clear + 2, old = -1;
  int64_t oldPos = 0;
  uint64_t acc = 0;
  int bits = 0;
  size_t p = 0;
  int64_t pos = 0;
  TLzwOutcome outcome;
  while (pos < Count) {
    while (bits < width && p < Size) {
      acc |= uint64_t(Data[p++]) << bits;
      bits += 8;
    }
    if (bits < width) {
      outcome.result = lzwDataEnded;
      break;
    }
    const int code = int(acc & ((1u << width) - 1));
    acc >>= width;
    bits -= width;
    if (code == clear) {
      width = MinCodeSize + 1;
      avail = clear + 2;
      old = -1;
      continue;
    }
    if (code == end) break;
    if (old < 0) {
      // The first code after a clear is a literal; anything else stands for index 0.
      old = code < clear ? code : 0;
      oldPos = pos;
      Out[pos++] = uint8_t(old);
      continue;
    }
    if (code > avail) {
      outcome.result = lzwBadCode;
      outcome.badCode = code;
      outcome.nextFree = avail;
      break;
    }
    const bool newest = code == avail;
    if (avail < kMaxCodes) {
      offset[avail] = oldPos;
      length[avail] = uint16_t(length[old] + 1);
      ++avail;
      if (avail == (1 << width) && width < kMaxCodeBits) ++width;
    }
    const int64_t len = length[code];
    const int64_t room = Count - pos;
    if (code < clear) {
      Out[pos] = uint8_t(code);
    } else if (!newest) {
      std::memcpy(Out + pos, Out + offset[code], size_t(len < room ? len : room));
    } else {
      // The previous string and its own first byte.
      const int64_t n = len - 1 < room ? len - 1 : room;
      std::memcpy(Out + pos, Out + oldPos, size_t(n));
      if (n < room) Out[pos + n] = Out[oldPos];
    }
    old = code;
    oldPos = pos;
    pos += len < room ? len : room;
  }
  outcome.pixels = pos;
  return outcome;
}

TLzwEncoder::TLzwEncoder(int MinCodeSize) {
  fInitBits = MinCodeSize + 1;
  fClear = 1 << MinCodeSize;
  fEnd = fClear + 1;
  fFree = fClear + 2;
  fBits = fInitBits;
  fMaxCode = (1 << fBits) - 1;
  std::memset(fHashKeys, 0xFF, sizeof fHashKeys);
  Output(fClear);
}

void TLzwEncoder::Output(int code) {
  fAccum |= uint64_t(code) << fAccumBits;
  fAccumBits += fBits;
  while (fAccumBits >= 8) {
    fOut.push_back(uint8_t(fAccum));
    fAccum >>= 8;
    fAccumBits -= 8;
  }
  // The width follows the table one code late, as the decoder adds its entry one code late.
  if (fFree > fMaxCode || fClearFlag) {
    if (fClearFlag) {
      fBits = fInitBits;
      fMaxCode = (1 << fBits) - 1;
      fClearFlag = false;
    } else {
      ++fBits;
      fMaxCode = fBits == kMaxCodeBits ? kMaxCodes : (1 << fBits) - 1;
    }
  }
}

void TLzwEncoder::ClearTable() {
  std::memset(fHashKeys, 0xFF, sizeof fHashKeys);
  fFree = fClear + 2;
  fClearFlag = true;
  Output(fClear);
}

void TLzwEncoder::Add(const uint8_t* Pixels, size_t Count) {
  size_t i = 0;
  if (!fStarted && Count > 0) {
    fPrefix = Pixels[0];
    fStarted = true;
    i = 1;
  }
  for (; i < Count; ++i) {
    const int c = Pixels[i];
    const int32_t key = (int32_t(c) << kMaxCodeBits) + fPrefix;
    int h = (c << 4) ^ fPrefix;
    if (fHashKeys[h] == key) {
      fPrefix = fHashCodes[h];
      continue;
    }
    if (fHashKeys[h] >= 0) {
      const int step = h == 0 ? 1 : kHashSize - h;
      bool found = false;
      do {
        h -= step;
        if (h < 0) h += kHashSize;
        if (fHashKeys[h] == key) {
          found = true;
          break;
        }
      } while (fHashKeys[h] >= 0);
      if (found) {
        fPrefix = fHashCodes[h];
        continue;
      }
    }
    Output(fPrefix);
    fPrefix = c;
    if (fFree < kMaxCodes) {
      fHashCodes[h] = uint16_t(fFree++);
      fHashKeys[h] = key;
    } else {
      ClearTable();
    }
  }
}

void TLzwEncoder::Finish() {
  if (fStarted) Output(fPrefix);
  Output(fEnd);
  if (fAccumBits > 0) fOut.push_back(uint8_t(fAccum));
  fAccum = 0;
  fAccumBits = 0;
}

}  // namespace tessaly::gif
