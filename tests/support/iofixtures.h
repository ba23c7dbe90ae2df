// Small hand-made byte fixtures and a scratch folder for the I/O tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/codec_test_support.h"

namespace tessaly::testing {

using Bytes = std::vector<uint8_t>;

inline void PutLE(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The n-byte little-endian value at offset at.
inline uint32_t GetLE(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}
inline void PutBE(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes Filled(size_t n, uint8_t v) {
  return Bytes(n, v);
}

// "BM" file header and a 40-byte information header of a 1 x 1 24-bit image.
Bytes BmpFile();
// A valid 1 x 1 RGB PNG, made with libpng.
Bytes PngFile();
// SOI and APP0 "JFIF" segment (detection only needs the start).
Bytes JpegStart();
// Icon (type 1) or cursor (type 2) file with `count` 16 x 16 entries (headers only).
Bytes IconFile(int type, int count);
// Little-endian classic TIFF with a first directory holding the given (tag, type, value) entries.
struct TiffTag {
  uint16_t tag, type;
  uint32_t count, value;
};
Bytes TiffFile(const std::vector<TiffTag>& tags, bool bigEndian = false);

// A fresh folder under the system temporary folder, removed at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return fPath; }
  std::string File(const std::string& name) const { return (fPath / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path fPath;
};

}  // namespace tessaly::testing
