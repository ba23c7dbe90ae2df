/*
 * Parses the start of a GIF and the graphic control body through the shared byte reader, leaving
 * the reader just past what was parsed so that the block walk can go on.
 */
#include "io/codecs/gif/gif_blocks.h"

#include <cstring>

namespace tessaly::gif {

TGifHeadResult ReadHead(TVkByteReader& In, TGifHead& Head) {
  char header[kHeaderSize];
  if (!ReadBytes(In, header, 3)) return ghNotGif;
  if (std::memcmp(header, kSignature, 3) != 0) return ghNotGif;
  if (!ReadBytes(In, header + 3, 3)) return ghTruncated;
  Head.version.assign(header, kHeaderSize);
  if (!Head.screen.Read(In)) return ghTruncated;
  // A reused Head must not keep the table of an earlier file when this one has none.
  Head.global.entries.clear();
  if (Head.screen.HasGlobalTable() && !Head.global.Read(In, Head.screen.TableBits()))
    return ghTruncated;
  return ghOk;
}

bool ReadGraphicControl(TVkByteReader& In, TGifGraphicControl& Gce) {
  std::vector<uint8_t> body;
  const bool complete = GatherSubBlocks(In, body);
  // Fields the body does not reach stay 0: a 3-byte body sets packed and delay but not
  // transparent.
  Gce = TGifGraphicControl{};
  if (body.size() >= 1) Gce.packed = body[0];
  if (body.size() >= 3) Gce.delay = uint16_t(body[1] | (body[2] << 8));
  if (body.size() >= 4) Gce.transparent = body[3];
  return complete;
}

}  // namespace tessaly::gif
