/*
 * Serves a stream's bytes from one window that moves forward. Byte, Bytes and Skip first use up
 * what the window holds, then Fill loads the next one; Word is built on Bytes. The stream's own
 * position can differ from Offset(), so SyncStream must run before other code goes on reading the
 * stream.
 */
#include "io/codecs/gif/gif_input.h"

#include <algorithm>
#include <cstring>

#include "platform/vkstreams.h"

namespace tessaly::gif {

namespace {
constexpr size_t kWindow = 64 * 1024;
}

TGifInput::TGifInput(TStream& Stream) : fStream(Stream), fBuffer(kWindow) {
  fBase = Stream.Position();
  fSize = Stream.Size();
}

bool TGifInput::Fill() {
  // Steps past the whole old window, so callers come here with fPos equal to fLen; unread bytes
  // would be lost.
  fBase += int64_t(fLen);
  fPos = 0;
  fLen = 0;
  if (fBase >= fSize) return false;
  fStream.SetPosition(fBase);
  const int64_t got = fStream.Read(fBuffer.data(), int64_t(fBuffer.size()));
  fLen = got > 0 ? size_t(got) : 0;
  return fLen > 0;
}

bool TGifInput::Byte(uint8_t& Value) {
  if (fPos == fLen && !Fill()) return false;
  Value = fBuffer[fPos++];
  return true;
}

bool TGifInput::Bytes(void* Buffer, int64_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    if (fPos == fLen && !Fill()) return false;
    const size_t n = std::min<size_t>(fLen - fPos, size_t(Count));
    std::memcpy(out, fBuffer.data() + fPos, n);
    fPos += n;
    out += n;
    Count -= int64_t(n);
  }
  return true;
}

bool TGifInput::Skip(int64_t Count) {
  while (Count > 0) {
    if (fPos == fLen) {
      // Far skips move the window without reading what lies between.
      if (Count > int64_t(kWindow)) {
        const int64_t target = Offset() + Count;
        if (target > fSize) {
          fBase = fSize;
          fPos = fLen = 0;
          return false;
        }
        // With fLen at 0, the next Fill adds nothing to fBase and reads exactly at the target.
        fBase = target;
        fPos = fLen = 0;
        return true;
      }
      if (!Fill()) return false;
    }
    const size_t n = std::min<size_t>(fLen - fPos, size_t(Count));
    fPos += n;
    Count -= int64_t(n);
  }
  return true;
}

bool TGifInput::Word(uint16_t& Value) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  Value = uint16_t(b[0] | (b[1] << 8));
  return true;
}

void TGifInput::SyncStream() {
  fStream.SetPosition(std::min(Offset(), fSize));
}

}  // namespace tessaly::gif
