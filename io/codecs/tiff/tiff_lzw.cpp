// TIFF LZW: 9- to 12-bit codes, clear code 256, end of information 257.
#include <cstring>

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

TTiffDecodeResult LzwDecode(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected) {
  TLzwEntry table[kMaxCodes];
  const bool old = IsOldStyle(In, InSize);
  // Old-style coders widen the code one entry later than the standard ones.
  const unsigned early = old ? 0 : 1;

  TTiffDecodeResult r;
  size_t pos = 0;
  unsigned width = 9, next = kFirstFree;
  int prev = -1;
  size_t prevAt = 0;  // where the previous code's string was written
  for (unsigned i = 0; i < 256; ++i) table[i] = {0, 1};
  // The bit position of the next code; codes are read from 4 bytes at once while they last.
  uint64_t bitPos = 0;
  const uint64_t totalBits = uint64_t(InSize) * 8;
  const bool fastPossible = InSize >= 4;  // a strip of fewer than 4 bytes never takes the fast path
  const uint64_t fastEnd = fastPossible ? uint64_t(InSize - 4) * 8 : 0;
  while (pos < Expected) {
    if (bitPos + width > totalBits) {
      r.Status = tdsShort;
      break;
    }
    unsigned code;
    const size_t at = static_cast<size_t>(bitPos >> 3);
    const unsigned shift = static_cast<unsigned>(bitPos & 7);
    if (old) {
      uint32_t w = 0;
      for (size_t k = 0; k < 4 && at + k < InSize; ++k) w |= uint32_t(In[at + k]) << (8 * k);
      code = (w >> shift) & ((1u << width) - 1);
    } else if (fastPossible && bitPos <= fastEnd) {
      const uint32_t w = uint32_t(In[at]) << 24 | uint32_t(In[at + 1]) << 16 |
                         uint32_t(In[at + 2]) << 8 | In[at + 3];
      code = (w >> (32 - width - shift)) & ((1u << width) - 1);
    } else {
      uint32_t w = 0;
      for (size_t k = 0; k < 4; ++k) w = w << 8 | (at + k < InSize ? In[at + k] : 0);
      code = (w >> (32 - width - shift)) & ((1u << width) - 1);
    }
    bitPos += width;
    if (code == kClear) {
      width = 9;
      next = kFirstFree;
      prev = -1;
      continue;
    }
    if (code == kEoi) {
      r.Status = tdsShort;
      break;
    }
    if (code < 256) {
      if (prev >= 0 && next < kMaxCodes) {
        table[next++] = {static_cast<uint32_t>(prevAt), table[prev].Length + 1};
        if (next + early >= (1u << width) && width < 12) ++width;
      }
      prevAt = pos;
      Out[pos++] = static_cast<uint8_t>(code);
      prev = static_cast<int>(code);
      continue;
    }
    if (prev < 0 || code > next || (code == next && next >= kMaxCodes)) {
      r.Status = tdsCorrupt;  // a code beyond the table
      break;
    }
    const uint32_t prevLen = table[prev].Length;
    // The new entry is prev's string plus the first byte of code's string; when code is the
    // entry being defined, that first byte is prev's own first byte.
    if (next < kMaxCodes) {
      table[next++] = {static_cast<uint32_t>(prevAt), prevLen + 1};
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
    prevAt = pos;
    pos += len;
    prev = static_cast<int>(code);
  }
  if (pos < Expected) std::memset(Out + pos, 0, Expected - pos);
  if (pos == Expected) r.Status = tdsOk;
  r.Produced = pos;
  return r;
}

void LzwEncode(const uint8_t* In, size_t Size, std::vector<uint8_t>& Out) {
  // Open-addressing table from (prefix code, byte) to code; a generation stamp empties it in
  // constant time at every clear code.
  constexpr unsigned kHashSize = 1u << 14;
  struct TSlot {
    uint32_t Key;
    uint16_t Code;
    uint16_t Gen;
  };
  std::vector<TSlot> hash(kHashSize, TSlot{0, 0, 0});
  uint16_t gen = 1;
  uint64_t acc = 0;
  unsigned have = 0, width = 9, next = kFirstFree;
  Out.reserve(Out.size() + Size / 2 + 16);
  auto put = [&](unsigned code) {
    acc = (acc << width) | code;
    have += width;
    while (have >= 8) {
      have -= 8;
      Out.push_back(static_cast<uint8_t>(acc >> have));
    }
  };
  put(kClear);
  if (Size == 0) {
    put(kEoi);
    if (have > 0) Out.push_back(static_cast<uint8_t>(acc << (8 - have)));
    return;
  }
  unsigned w = In[0];
  for (size_t i = 1; i < Size; ++i) {
    const uint8_t k = In[i];
    const uint32_t key = (uint32_t(w) << 8) | k;
    unsigned h = (key * 2654435761u) >> 18;
    bool found = false;
    while (hash[h].Gen == gen) {
      if (hash[h].Key == key) {
        w = hash[h].Code;
        found = true;
        break;
      }
      h = (h + 1) & (kHashSize - 1);
    }
    if (found) continue;
    put(w);
    hash[h] = {key, static_cast<uint16_t>(next), gen};
    ++next;
    // The decoder widens its codes when its table reaches 2^width - 1 entries.
    if (next + 1 > (1u << width) && width < 12) ++width;
    if (next >= kMaxCodes - 1) {
      put(kClear);
      width = 9;
      next = kFirstFree;
      if (++gen == 0) {
        std::fill(hash.begin(), hash.end(), TSlot{0, 0, 0});
        gen = 1;
      }
    }
    w = k;
  }
  put(w);
  ++next;
  if (next + 1 > (1u << width) && width < 12) ++width;
  put(kEoi);
  if (have > 0) Out.push_back(static_cast<uint8_t>(acc << (8 - have)));
}

}  // namespace tessaly
