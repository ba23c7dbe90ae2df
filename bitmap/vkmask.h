// A selection mask: 1 or 8 bits per pixel, rows top-down padded to 4 bytes, with a Full flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

class TVkMask {
 public:
  // BitsPerPixel 1 or 8; answers False (and leaves the mask empty) for anything else.
  bool Allocate(int width, int height, int bitsPerPixel);
  void Free();
  bool IsEmpty() const { return fWidth == 0 || fHeight == 0; }

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  int BitsPerPixel() const { return fBitsPerPixel; }
  int64_t RowLen() const { return fRowLen; }
  uint8_t* ScanLine(int row) { return fBits.data() + row * fRowLen; }
  const uint8_t* ScanLine(int row) const { return fBits.data() + row * fRowLen; }

  // 0..255 for 8-bit masks, 0 or 255 for 1-bit masks; no coordinate checks.
  int GetPixel(int x, int y) const;
  void SetPixel(int x, int y, int value);

  // Every pixel selected (all bits set, or every byte 255).
  bool Full() const { return fFull; }
  void SetFull(bool v) { fFull = v; }

 private:
  int fWidth = 0;
  int fHeight = 0;
  int fBitsPerPixel = 1;
  int64_t fRowLen = 0;
  bool fFull = false;
  std::vector<uint8_t> fBits;
};

}  // namespace tessaly
