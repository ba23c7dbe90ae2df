// TIFF LZW: 9- to 12-bit codes, clear code 256, end of information 257.
#include <bit>
#include <cstring>
#include <memory>

#include "io/codecs/tiff/tiff_coders.h"

namespace tessaly {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEoi = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kMaxCodes = 4096;

// An entry's string is found in the output already written: Length bytes from Offset (the
// string of its prefix was written there, followed by the entry's last byte). Copying from the
// output replaces walking the prefix chain.
struct TLzwEntry {
  uint32_t Offset;
  uint32_t Length;
};

// Old-style files (before TIFF 6.0 fixed the coding) store codes low bit first: their first
// code, the clear code 256, then shows as a zero first byte and a set low bit in the second.
bool IsOldStyle(const uint8_t* in, size_t n) {
  return n >= 2 && in[0] == 0 && (in[1] & 1);
}

}  // namespace

namespace {

// Codes from a bit buffer: high bit first (the standard order) or low bit first (old style).
// It is refilled from 8 bytes at once while they last, byte by byte at the end.
template <bool OldStyle>
class TLzwBitSource {
 public:
  TLzwBitSource(const uint8_t* In, size_t Size) : fIn(In), fSize(Size) {}

  // False when fewer than Width bits are left.
  bool Next(unsigned Width, unsigned& Code) {
    if (fAvail < 12) {
      Refill();
      if (fAvail < Width) return false;
    }
    if constexpr (OldStyle) {
      Code = static_cast<unsigned>(fBuf) & ((1u << Width) - 1);
      fBuf >>= Width;
    } else {
      Code = static_cast<unsigned>(fBuf >> (64 - Width));
      fBuf <<= Width;
    }
    fAvail -= Width;
    return true;
  }

 private:
  void Refill() {
    if (fSize - fAt >= 8) {
      uint64_t v;
      std::memcpy(&v, fIn + fAt, 8);
      if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
      if constexpr (OldStyle)
        fBuf |= v << fAvail;
      else
        fBuf |= __builtin_bswap64(v) >> fAvail;
      const unsigned take = (63 - fAvail) >> 3;  // whole bytes that fit
      fAt += take;
      fAvail += take * 8;
      return;
    }
    for (; fAvail <= 56 && fAt < fSize; fAvail += 8) {
      const uint64_t byte = fIn[fAt++];
      fBuf |= OldStyle ? byte << fAvail : byte << (56 - fAvail);
    }
  }

  const uint8_t* fIn;
  size_t fSize;
  size_t fAt = 0;
  uint64_t fBuf = 0;
  unsigned fAvail = 0;
};

template <bool OldStyle>
TTiffDecodeResult LzwDecodeAs(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected) {
  TLzwEntry table[kMaxCodes];
  // Old-style coders widen the code one entry later than the standard ones.
  constexpr unsigned early = OldStyle ? 0 : 1;

  TTiffDecodeResult r;
  TLzwBitSource<OldStyle> bits(In, InSize);
  size_t pos = 0;
  unsigned width = 9, next = kFirstFree;
  // The previous code's string: where it was written and its length (0: none since a clear).
  uint32_t prevAt = 0, prevLen = 0;
  while (pos < Expected) {
    unsigned code;
    if (!bits.Next(width, code)) {
      r.Status = tdsShort;
      break;
    }
    if (code == kClear) {
      width = 9;
      next = kFirstFree;
      prevLen = 0;
      continue;
    }
    if (code == kEoi) {
      r.Status = tdsShort;
      break;
    }
    // The new entry is the previous string plus the first byte of this code's string (which is
    // written right after it); when code is the entry being defined, that first byte is the
    // previous string's own first byte.
    if (code < 256) {
      if (prevLen > 0 && next < kMaxCodes) {
        table[next++] = {prevAt, prevLen + 1};
        if (next + early >= (1u << width) && width < 12) ++width;
      }
      prevAt = static_cast<uint32_t>(pos);
      prevLen = 1;
      Out[pos++] = static_cast<uint8_t>(code);
      continue;
    }
    if (prevLen == 0 || code > next || (code == next && next >= kMaxCodes)) {
      r.Status = tdsCorrupt;  // a code beyond the table
      break;
    }
    if (next < kMaxCodes) {
      table[next++] = {prevAt, prevLen + 1};
      if (next + early >= (1u << width) && width < 12) ++width;
    }
    const TLzwEntry e = table[code];
    size_t len = e.Length;
    if (len > Expected - pos) len = Expected - pos;
    // The source may overlap the destination (code == next): copy forward byte by byte then.
    const uint8_t* src = Out + e.Offset;
    uint8_t* dst = Out + pos;
    if (e.Offset + len <= pos && len <= 16 && pos + 16 <= Expected) {
      // Short strings (most of them) move as two 8-byte words, loaded before they are stored;
      // the bytes past len are overwritten by the strings that follow.
      uint64_t a, b;
      std::memcpy(&a, src, 8);
      std::memcpy(&b, src + 8, 8);
      std::memcpy(dst, &a, 8);
      std::memcpy(dst + 8, &b, 8);
    } else if (e.Offset + len <= pos) {
      std::memcpy(dst, src, len);
    } else {
      for (size_t i = 0; i < len; ++i) dst[i] = src[i];
    }
    prevAt = static_cast<uint32_t>(pos);
    prevLen = e.Length;
    pos += len;
  }
  if (pos < Expected) std::memset(Out + pos, 0, Expected - pos);
  if (pos == Expected) r.Status = tdsOk;
  r.Produced = pos;
  return r;
}

}  // namespace

TTiffDecodeResult LzwDecode(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected) {
  return IsOldStyle(In, InSize) ? LzwDecodeAs<true>(In, InSize, Out, Expected)
                                : LzwDecodeAs<false>(In, InSize, Out, Expected);
}

namespace {

// The encoder's dictionary: open addressing from (prefix code, byte) to code. A slot holds
// prefix << 20 | byte << 12 | code, and 0 when empty (codes start at 258). It is emptied at
// every clear code; at most 3838 of its 32768 slots are taken, so probes stay short.
struct TLzwDictionary {
  static constexpr unsigned kBits = 15;
  static constexpr unsigned kSize = 1u << kBits;
  uint32_t Slot[kSize];

  void Clear() { std::memset(Slot, 0, sizeof(Slot)); }
};

// Codes, high bit first, into a buffer sized for the worst case.
struct TLzwBitSink {
  uint8_t* Out;
  uint64_t Acc = 0;
  unsigned Have = 0;

  void Put(unsigned code, unsigned width) {
    Acc = (Acc << width) | code;
    Have += width;
    if (Have >= 32) {
      Have -= 32;
      const auto w = static_cast<uint32_t>(Acc >> Have);
      Out[0] = static_cast<uint8_t>(w >> 24);
      Out[1] = static_cast<uint8_t>(w >> 16);
      Out[2] = static_cast<uint8_t>(w >> 8);
      Out[3] = static_cast<uint8_t>(w);
      Out += 4;
    }
  }
  void Flush() {
    while (Have >= 8) {
      Have -= 8;
      *Out++ = static_cast<uint8_t>(Acc >> Have);
    }
    if (Have > 0) *Out++ = static_cast<uint8_t>(Acc << (8 - Have));
    Have = 0;
  }
};

}  // namespace

void LzwEncode(const uint8_t* In, size_t Size, std::vector<uint8_t>& Out) {
  // 128 KB, kept per thread between strips.
  thread_local std::unique_ptr<TLzwDictionary> dictionary;
  if (!dictionary) dictionary = std::make_unique<TLzwDictionary>();
  TLzwDictionary& d = *dictionary;
  d.Clear();
  // At most one code of 12 bits per input byte, a clear code every 3838 codes, and the first
  // clear, the last code and the end code.
  const size_t at = Out.size();
  Out.resize(at + (Size + Size / 2048 + 4) * 3 / 2 + 8);
  TLzwBitSink sink{Out.data() + at};
  unsigned width = 9, next = kFirstFree;
  sink.Put(kClear, width);
  if (Size > 0) {
    unsigned w = In[0];
    for (size_t i = 1; i < Size; ++i) {
      const uint8_t k = In[i];
      const uint32_t key = (uint32_t(w) << 8) | k;
      unsigned h = (key * 2654435761u) >> (32 - TLzwDictionary::kBits);
      uint32_t slot;
      while ((slot = d.Slot[h]) != 0 && (slot >> 12) != key)
        h = (h + 1) & (TLzwDictionary::kSize - 1);
      if (slot != 0) {
        w = slot & 0xFFF;
        continue;
      }
      sink.Put(w, width);
      d.Slot[h] = key << 12 | next;
      ++next;
      // The decoder widens its codes when its table reaches 2^width - 1 entries.
      if (next + 1 > (1u << width) && width < 12) ++width;
      if (next >= kMaxCodes - 1) {
        sink.Put(kClear, width);
        width = 9;
        next = kFirstFree;
        d.Clear();
      }
      w = k;
    }
    sink.Put(w, width);
    ++next;
    if (next + 1 > (1u << width) && width < 12) ++width;
  }
  sink.Put(kEoi, width);
  sink.Flush();
  Out.resize(static_cast<size_t>(sink.Out - Out.data()));
}

}  // namespace tessaly
