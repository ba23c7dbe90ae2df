/*
 * Tags an image embedded in a larger stream with a small identifying header, and recognises that
 * tag again. The readers look ahead from the current position, one needing a complete header and
 * giving back the length, the other testing the identifier alone. The writer reserves the header's
 * bytes first and fills them in from Finish, so the image data has to be written between
 * construction and that call.
 */
#include "io/vkstreamheader.h"

#include <algorithm>
#include <cstring>

#include "io/vkpeek.h"
#include "platform/vkstreams.h"

namespace tessaly {

bool PeekStreamHeader(TStream& Stream, const char* Id, int64_t* Length) {
  const int64_t start = Stream.Position();
  uint8_t header[kStreamHeaderSize];
  const int64_t got = Stream.Read(header, kStreamHeaderSize);
  Stream.SetPosition(start);
  if (got != kStreamHeaderSize) return false;
  // The identifier is the text up to the first zero byte of the first five.
  const size_t idLen = std::strlen(Id);
  size_t textLen = 0;
  while (textLen < kStreamHeaderIdSize && header[textLen] != 0) ++textLen;
  // Comparing lengths as well stops a prefix from matching: "JFIF" has length 4, while stored text
  // "JFIFX" has 5.
  if (textLen != idLen || std::memcmp(header, Id, idLen) != 0) return false;
  if (Length != nullptr)
    *Length = int64_t(header[8]) | int64_t(header[9]) << 8 | int64_t(header[10]) << 16 |
              int64_t(header[11]) << 24;
  return true;
}

bool HasStreamHeaderId(TStream& Stream, const char* Id) {
  TVkPeeker p(Stream);
  return p.Size() > kStreamHeaderSize && p.Text(0, kStreamHeaderIdSize) == Id;
}

TStreamHeaderWriter::TStreamHeaderWriter(TStream& Stream, const char* Id)
    : fStream(Stream), fId(Id), fHeaderPos(Stream.Position()) {
  const uint8_t zeros[kStreamHeaderSize] = {};
  fStream.WriteBuffer(zeros, kStreamHeaderSize);
}

void TStreamHeaderWriter::Finish() {
  const int64_t end = fStream.Position();
  // Counts only the bytes after the header: 300 bytes of image are stored as 44, 1, 0, 0.
  const int64_t length = end - fHeaderPos - kStreamHeaderSize;
  uint8_t header[kStreamHeaderSize] = {};
  std::memcpy(header, fId, std::min<size_t>(std::strlen(fId), kStreamHeaderIdSize));
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  fStream.SetPosition(fHeaderPos);
  fStream.WriteBuffer(header, kStreamHeaderSize);
  fStream.SetPosition(end);
}

}  // namespace tessaly
