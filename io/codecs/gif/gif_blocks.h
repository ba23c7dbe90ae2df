// Walking a GIF file: the head (header, logical screen, global table) and then the blocks up to
// the trailer, handed one by one to a visitor. Shared by the reader, the counter, the frame
// description and the frame editing.
#pragma once

#include <string>

#include "io/codecs/gif/gif_facts.h"

namespace tessaly::gif {

struct TGifHead {
  std::string version;  // the six header characters
  TGifScreen screen;
  TGifColorTable global;  // empty without a global table
};

enum TGifHeadResult : uint8_t { ghOk, ghNotGif, ghTruncated };
TGifHeadResult ReadHead(TVkByteReader& In, TGifHead& Head);

enum TGifWalkEnd : uint8_t {
  gwTrailer,  // the trailer byte
  gwEnded,    // the stream ended first (taken as a trailer)
  gwStopped,  // the visitor asked to stop
};

// Visitor:
//   bool Extension(uint8_t Label, TVkByteReader& In): reads or skips the sub-blocks (terminator
//     included);
//   bool Image(const TGifImageDescriptor& D, const TGifColorTable* Local, TVkByteReader& In): reads
//     or skips the code size byte and the data sub-blocks.
// Either answers False to stop the walk. Bytes other than the three introducers are skipped one
// at a time, as garbage between blocks.
template <class Visitor>
TGifWalkEnd WalkBlocks(TVkByteReader& In, Visitor& V) {
  for (;;) {
    uint8_t b;
    if (!ReadByte(In, b)) return gwEnded;
    if (b == kTrailer) return gwTrailer;
    if (b == kExtensionIntroducer) {
      uint8_t label;
      if (!ReadByte(In, label)) return gwEnded;
      if (!V.Extension(label, In)) return gwStopped;
    } else if (b == kImageSeparator) {
      TGifImageDescriptor d;
      if (!d.Read(In)) return gwEnded;
      TGifColorTable local;
      if (d.HasLocalTable() && !local.Read(In, d.TableBits())) return gwEnded;
      if (!V.Image(d, d.HasLocalTable() ? &local : nullptr, In)) return gwStopped;
    }
  }
}

// Skips the code size byte and the data sub-blocks of an image.
inline bool SkipImageData(TVkByteReader& In) {
  uint8_t codeSize;
  return ReadByte(In, codeSize) && SkipSubBlocks(In);
}

// Reads the graphic control extension's body (the label was read); False when truncated. A
// body of another size than 4 is read as far as it goes, the rest skipped.
bool ReadGraphicControl(TVkByteReader& In, TGifGraphicControl& Gce);

}  // namespace tessaly::gif
