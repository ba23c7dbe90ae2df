// The layers file row. Its reader and writer are the layers file code of the layers engine,
// above the codecs: the I/O component attaches them (AttachCodecEntries) when it starts.
#include "io/codecs/lyr/lyrfacts.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  if (!p.Match(0, kLayersFileMagic)) return ftUnknown;
  const uint64_t version = p.LE(kLayersFileVersionOffset, 4);
  return version != ~uint64_t(0) && static_cast<int32_t>(version) > 0 ? ftLYR : ftUnknown;
}

}  // namespace

const TVkCodecRow& CodecRow_lyr() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftLYR;
    r.FullName = "Varnoke Layers";
    r.Extensions = "VKN;VARNOKE;LYR";
    r.RegistryOrder = 25;
    r.SaveOrder = 24;
    r.Detect = {{23, Sniff}};
    return r;
  }();
  return row;
}

}  // namespace tessaly
