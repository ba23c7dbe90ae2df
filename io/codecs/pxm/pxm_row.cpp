// The Netpbm registry row.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  return TryPXMHeader(s) ? ftPXM : ftUnknown;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&, int64_t,
         bool paramsOnly) {
  PXMReadStream(s, bitmap, p, paramsOnly, progress);
  return p.ImageCount();
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  PXMWriteStream(s, bitmap, p, progress);
}

// Files keep 48-bit images, and 16-bit gray ones asked for at 16 bits per sample with one sample
// (the writer's 16-bit "P5"); streams get 24 bits like the other formats.
void Prepare(TVkBitmap& bitmap, TIOParams& p, bool toFile) {
  if (toFile && bitmap.PixelFormat() == vk16g && p.BitsPerSample == 16 && p.SamplesPerPixel == 1)
    return;
  ConvertUnless1Or24(bitmap, toFile);
}

// Images one after another in the file.
int Count(TStream& s) {
  return static_cast<int>(PXMImageOffsets(s).size());
}

}  // namespace

const TVkCodecRow& CodecRow_pxm() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftPXM;
    r.FullName = "Portable Pixmap";
    r.Extensions = "PXM;PBM;PGM;PPM";
    r.RegistryOrder = 14;
    r.SaveOrder = 11;
    r.Detect = {{14, Sniff}};
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    r.Count = Count;
    return r;
  }();
  return row;
}

}  // namespace tessaly
