// The Targa registry row.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/tga/tga_facts.h"
#include "io/codecs/tga/vktgafil.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

// The header has no magic: it counts only with the data size it implies.
TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  uint8_t h[tga::kHeaderSize];
  // The read is tested first, so a stream too short for a whole header gives ftUnknown before the
  // unset h is looked at.
  return p.Read(0, h, tga::kHeaderSize) && tga::LooksLikeTarga(h, p.Available()) ? ftTGA
                                                                                 : ftUnknown;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr& mask,
         int64_t, bool paramsOnly) {
  // The false is NoAlphaMask, so alpha is wanted in mask. TGAReadStream returns nothing; the 1
  // below does not tell success.
  TGAReadStream(s, bitmap, p, false, mask, paramsOnly, progress);
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  TGAWriteStream(s, bitmap, p, bitmap.AlphaChannelOpt(), progress);
}

void Prepare(TVkBitmap& bitmap, TIOParams&, bool) {
  // TGAWriteStream returns without output for formats other than vk1g and vk24RGB, so this has to
  // run before Write.
  ConvertUnless1Or24(bitmap);
}

}  // namespace

const TVkCodecRow& CodecRow_tga() {
  // Built once, on the first call; later calls return the same object.
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftTGA;
    r.FullName = "Targa Image";
    r.Extensions = "TARGA;TGA;VDA;ICB;VST";
    r.RegistryOrder = 13;
    r.SaveOrder = 10;
    r.Detect = {{13, Sniff}};
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
