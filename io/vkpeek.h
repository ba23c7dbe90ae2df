// Reading a few header bytes at offsets from a stream position, for the content tests of the
// detection chain: every read is bounds-checked, and the position is put back when done.
#pragma once

#include <cstdint>
#include <string>

namespace tessaly {

class TStream;

class TVkPeeker {
 public:
  explicit TVkPeeker(TStream& Stream);
  ~TVkPeeker();
  TVkPeeker(const TVkPeeker&) = delete;
  TVkPeeker& operator=(const TVkPeeker&) = delete;

  TStream& Stream() { return fStream; }
  void Rewind();
  int64_t Size() const { return fSize; }  // of the whole stream
  int64_t Available() const { return fSize - fStart; }

  // Count bytes at Offset from the start; false when they are not all there.
  bool Read(int64_t Offset, void* Buffer, int64_t Count);
  // An unsigned value of N bytes (1..8) in the given byte order.
  bool Value(int64_t Offset, int N, bool Little, uint64_t* V);
  // The value, or all bits set when it is not there.
  uint64_t LE(int64_t Offset, int N);
  uint64_t BE(int64_t Offset, int N);
  // Whether the bytes at Offset are Literal (without its terminator).
  bool Match(int64_t Offset, const char* Literal);
  bool Match(int64_t Offset, const uint8_t* Bytes, int64_t Count);
  // The bytes up to the first zero, at most N, as characters.
  std::string Text(int64_t Offset, int N);

 private:
  TStream& fStream;
  int64_t fStart;
  int64_t fSize;
};

}  // namespace tessaly
