// A buffered reader over a stream for the GIF blocks: bytes come from a 64 KiB window, so the
// many small reads of a block walk do not each go to the stream. Reading past the end answers
// False and never raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

class TStream;

namespace gif {

class TGifInput {
 public:
  explicit TGifInput(TStream& Stream);

  // One byte; False at the end of the stream.
  bool Byte(uint8_t& Value);
  // Exactly Count bytes into Buffer; False (with what was there copied) when the stream ends.
  bool Bytes(void* Buffer, int64_t Count);
  // Passes over Count bytes; False when the stream ends first.
  bool Skip(int64_t Count);
  // A little-endian 16-bit value.
  bool Word(uint16_t& Value);

  // Stream offset of the next byte, and the bytes left after it.
  int64_t Offset() const { return fBase + int64_t(fPos); }
  int64_t Remaining() const { return fSize - Offset(); }
  int64_t Size() const { return fSize; }
  // Puts the stream's own position at Offset().
  void SyncStream();

 private:
  bool Fill();

  TStream& fStream;
  std::vector<uint8_t> fBuffer;
  size_t fPos = 0, fLen = 0;
  int64_t fBase = 0;  // stream offset of fBuffer[0]
  int64_t fSize = 0;
};

}  // namespace gif
}  // namespace tessaly
