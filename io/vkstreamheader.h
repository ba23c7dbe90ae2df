// The optional 12-byte header before an image embedded in a stream: a 5-byte zero-padded
// identifier ("JFIF", "TIFF", "PCX2"), 3 bytes of padding and the little-endian 32-bit length of
// the image data that follows.
#pragma once

#include <cstdint>

namespace tessaly {

class TStream;

constexpr int kStreamHeaderSize = 12;
constexpr int kStreamHeaderIdSize = 5;  // zero-padded
constexpr const char* kStreamHeaderJPEG = "JFIF";
constexpr const char* kStreamHeaderTIFF = "TIFF";
constexpr const char* kStreamHeaderPCX = "PCX2";

// True when the bytes at the position are a header with identifier Id; Length receives the
// image length. The position is left unchanged.
bool PeekStreamHeader(TStream& Stream, const char* Id, int64_t* Length);

// The detection test: a stream longer than a header whose first five bytes, up to the first
// zero, are Id. The position is left unchanged.
bool HasStreamHeaderId(TStream& Stream, const char* Id);

// Writes 12 placeholder bytes at construction; Finish goes back, writes the header with the
// length of what was written since, and returns to the end.
class TStreamHeaderWriter {
 public:
  TStreamHeaderWriter(TStream& Stream, const char* Id);
  void Finish();

 private:
  TStream& fStream;
  const char* fId;
  int64_t fHeaderPos;
};

}  // namespace tessaly
