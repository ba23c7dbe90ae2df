// The horizontal (2) and floating-point (3) predictors, and FillOrder 2 bit reversal.
#include <array>
#include <cstring>
#include <vector>

#include "io/codecs/tiff/tiff_coders.h"

namespace tessaly {

namespace {

// Builds the value byte by byte, so neither the alignment of p nor this machine's byte order
// matters: the bytes 12 34 give 0x1234 when little is false and 0x3412 when it is true. T is an
// unsigned type.
template <class T>
T Load(const uint8_t* p, bool little) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= T(p[little ? i : sizeof(T) - 1 - i]) << (8 * i);
  return v;
}
template <class T>
void Store(uint8_t* p, T v, bool little) {
  for (size_t i = 0; i < sizeof(T); ++i)
    p[little ? i : sizeof(T) - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

// Adds whole values and not bytes, so carries pass between the bytes of a sample. It runs left to
// right because each sum needs its left neighbour already restored: with one sample, the stored
// 100, 5, 65535 become 100, 105, 104.
template <class T>
void UndoWide(uint8_t* row, size_t values, int samples, bool little) {
  const size_t s = static_cast<size_t>(samples);
  for (size_t i = s; i < values; ++i) {
    uint8_t* p = row + i * sizeof(T);
    const T v = static_cast<T>(Load<T>(p, little) + Load<T>(p - s * sizeof(T), little));
    Store<T>(p, v, little);
  }
}

}  // namespace

void UndoHorizontalPredictor(uint8_t* Data, size_t Rows, size_t RowBytes, int Samples, int Bits,
                             bool LittleEndian) {
  if (Samples <= 0) return;
  const size_t s = static_cast<size_t>(Samples);
  for (size_t y = 0; y < Rows; ++y) {
    uint8_t* row = Data + y * RowBytes;
    switch (Bits) {
      case 8:
        // Reads one whole pixel before the loop, so a row must hold at least 3 bytes; Decode's
        // check for a positive chunk width ensures that.
        if (s == 3) {
          // Running sums kept in registers, one per channel.
          uint8_t r = row[0], g = row[1], b = row[2];
          // A tail shorter than a pixel stays as it is.
          for (size_t i = 3; i + 2 < RowBytes; i += 3) {
            row[i] = r = static_cast<uint8_t>(r + row[i]);
            row[i + 1] = g = static_cast<uint8_t>(g + row[i + 1]);
            row[i + 2] = b = static_cast<uint8_t>(b + row[i + 2]);
          }
        } else {
          for (size_t i = s; i < RowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
        }
        break;
      case 16:
        UndoWide<uint16_t>(row, RowBytes / 2, Samples, LittleEndian);
        break;
      case 32:
        UndoWide<uint32_t>(row, RowBytes / 4, Samples, LittleEndian);
        break;
      case 64:
        UndoWide<uint64_t>(row, RowBytes / 8, Samples, LittleEndian);
        break;
      // Other sample sizes leave the data unchanged. Bits is the same for every row, so there is
      // no point in going on.
      default:
        return;
    }
  }
}

void ApplyHorizontalPredictor8(uint8_t* Row, size_t Pixels, int Samples) {
  const size_t s = static_cast<size_t>(Samples);
  if (s == 0) return;
  // From the end backwards, 8 bytes at a time: a block reads the bytes s before it, which are
  // still the row's own (loaded before the block is stored). Bytes are subtracted without
  // borrows between them.
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = Pixels * s;
  // The bound keeps the earlier block, which starts at i - 8 - s, from beginning before the row.
  // What is left is done byte by byte below.
  while (i >= s + 8) {
    i -= 8;
    uint64_t a, b;
    std::memcpy(&a, Row + i, 8);
    std::memcpy(&b, Row + i - s, 8);
    // Setting the top bit of each byte of a and clearing it in b stops a borrow from leaving the
    // byte; the XOR then puts the true top bit back. For 0x05 - 0x07: 0x85 - 0x07 = 0x7E, and
    // flipping the top bit gives 0xFE, which is -2.
    const uint64_t d = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
    std::memcpy(Row + i, &d, 8);
  }
  // Stops at i == s, so the first pixel keeps its full values as the start for the decoder's sums.
  for (; i > s; --i) Row[i - 1] = static_cast<uint8_t>(Row[i - 1] - Row[i - 1 - s]);
}

// Works in two steps: running byte sums over the whole row, then the byte planes put back together
// into values. The sums must come first, since the differences were taken between bytes in plane
// order.
void UndoFloatPredictor(uint8_t* Data, size_t Rows, size_t RowBytes, int Samples, int Bytes,
                        bool LittleEndian) {
  if (Samples <= 0 || Bytes <= 0) return;
  // Rounds down; bytes past the last whole value are neither summed nor moved.
  const size_t values = RowBytes / static_cast<size_t>(Bytes);
  const size_t used = values * static_cast<size_t>(Bytes);
  const size_t s = static_cast<size_t>(Samples);
  std::vector<uint8_t> tmp(used);
  for (size_t y = 0; y < Rows; ++y) {
    uint8_t* row = Data + y * RowBytes;
    for (size_t i = s; i < used; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
    // Plane b holds byte b (most significant first) of every value.
    std::memcpy(tmp.data(), row, used);
    for (size_t v = 0; v < values; ++v)
      for (int b = 0; b < Bytes; ++b) {
        // Picks the place of byte b in the rebuilt value. With 4-byte values and LittleEndian,
        // plane 0 goes to offset 3; in a row of two values, tmp[1] is the top byte of the second
        // one and lands in row[7].
        const int at = LittleEndian ? Bytes - 1 - b : b;
        row[v * Bytes + at] = tmp[b * values + v];
      }
  }
}

void ReverseBits(uint8_t* Data, size_t Size) {
  // Built once, on the first call, and then shared by later ones. It maps 0x01 to 0x80 and 0x06 to
  // 0x60.
  static const auto table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= static_cast<uint8_t>(0x80 >> b);
      t[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < Size; ++i) Data[i] = table[Data[i]];
}

}  // namespace tessaly
