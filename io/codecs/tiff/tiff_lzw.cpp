// TIFF LZW: 9- to 12-bit codes, clear code 256, end of information 257.
#include <cstring>

#include "io/codecs/tiff/tiff_coders.h"

namespace tessaly {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEoi = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kMaxCodes = 4096;

struct TLzwEntry {
  uint16_t Prefix;
  uint16_t Length;
  uint8_t Suffix;
  uint8_t First;
};

// Old-style files (before TIFF 6.0 fixed the coding) store codes low bit first: their first
// code, the clear code 256, then shows as a zero first byte and a set low bit in the second.
bool IsOldStyle(const uint8_t* in, size_t n) {
  return n >= 2 && in[0] == 0 && (in[1] & 1);
}

}  // namespace

TTiffDecodeResult LzwDecode(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected) {
  static_assert(sizeof(TLzwEntry) == 6);
  TLzwEntry table[kMaxCodes];
  for (unsigned i = 0; i < 256; ++i)
    table[i] = {0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  const bool old = IsOldStyle(In, InSize);
  // Old-style coders widen the code one entry later than the standard ones.
  const unsigned early = old ? 0 : 1;

  TTiffDecodeResult r;
  size_t pos = 0, inPos = 0;
  uint64_t bits = 0;
  unsigned have = 0;
  unsigned width = 9, next = kFirstFree;
  int prev = -1;
  auto fill = [&] {
    while (have <= 56 && inPos < InSize) {
      if (old)
        bits |= uint64_t(In[inPos++]) << have;
      else
        bits = (bits << 8) | In[inPos++];
      have += 8;
    }
  };
  while (pos < Expected) {
    if (have < width) {
      fill();
      if (have < width) {
        r.Status = tdsShort;
        break;
      }
    }
    unsigned code;
    if (old) {
      code = static_cast<unsigned>(bits & ((1u << width) - 1));
      bits >>= width;
    } else {
      code = static_cast<unsigned>((bits >> (have - width)) & ((1u << width) - 1));
    }
    have -= width;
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
    if (prev < 0) {
      if (code >= 256) {
        r.Status = tdsCorrupt;
        break;
      }
      Out[pos++] = static_cast<uint8_t>(code);
      prev = static_cast<int>(code);
      continue;
    }
    if (code > next || (code == next && next >= kMaxCodes)) {
      r.Status = tdsCorrupt;  // a code beyond the table
      break;
    }
    // The new entry is prev's string plus the first byte of code's string (of prev's own
    // string when code is the entry being defined).
    const uint8_t first = code == next ? table[prev].First : table[code].First;
    if (next < kMaxCodes) {
      table[next] = {static_cast<uint16_t>(prev), static_cast<uint16_t>(table[prev].Length + 1),
                     first, table[prev].First};
      ++next;
      if (next + early >= (1u << width) && width < 12) ++width;
    }
    // Write code's string backwards from its end, cut at the output's end.
    const TLzwEntry* e = &table[code];
    size_t len = e->Length;
    size_t skip = 0;
    if (len > Expected - pos) {
      skip = len - (Expected - pos);
      len = Expected - pos;
    }
    unsigned c = code;
    for (; skip > 0; --skip) c = table[c].Prefix;
    uint8_t* dst = Out + pos + len;
    for (size_t i = 0; i < len; ++i) {
      *--dst = table[c].Suffix;
      c = table[c].Prefix;
    }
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
