// On-disk facts of wireless bitmaps (WBMP type 0): four multi-byte integers (type, fixed header,
// width, height), then rows of 1-bit pixels, most significant bit first, 1 meaning white.
#pragma once

#include <cstdint>

namespace tessaly::wbmp {

constexpr int kMaxIntegerBytes = 4;     // the reader takes at most this many bytes per integer
constexpr int64_t kMaxSide = 10000000;  // larger widths and heights are refused
constexpr uint8_t kContinue = 0x80;     // set on every byte of an integer but the last

// Reads a multi-byte integer from Next() (a byte, or -1 at the end): 7 bits per byte, most
// significant group first. Answers -1 when the data ends inside it.
template <class NextByte>
int64_t ReadMultiByte(NextByte&& Next) {
  int64_t v = 0;
  for (int i = 0; i < kMaxIntegerBytes; ++i) {
    const int b = Next();
    if (b < 0) return -1;
    v = (v << 7) | (b & 0x7F);
    if ((b & kContinue) == 0) break;
  }
  return v;
}

// The bytes of a multi-byte integer (at most 5 for 32 bits); answers how many.
inline int WriteMultiByte(uint32_t v, uint8_t out[5]) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  for (int i = 0; i < n; ++i) out[i] = uint8_t(groups[n - 1 - i] | (i + 1 < n ? kContinue : 0));
  return n;
}

struct THeader {
  int64_t Type = -1, FixHeader = -1, Width = -1, Height = -1;

  template <class NextByte>
  void Read(NextByte&& Next) {
    Type = ReadMultiByte(Next);
    FixHeader = ReadMultiByte(Next);
    Width = ReadMultiByte(Next);
    Height = ReadMultiByte(Next);
  }
  bool Sound() const {
    return Type == 0 && FixHeader == 0 && Width >= 1 && Height >= 1 && Width <= kMaxSide &&
           Height <= kMaxSide;
  }
  int64_t RowBytes() const { return (Width + 7) / 8; }
};

}  // namespace tessaly::wbmp
