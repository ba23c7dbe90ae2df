// The PNG registry row.
#include "io/codecs/png/png_private.h"
#include "io/codecs/png/pngfilt.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

// Recognises a PNG by its first bytes and connects the PNG reader and writer to the codec
// registry. CodecRow_png hands out one row whose function pointers lead to the adapters here,
// which reorder the arguments for PNGReadStream and PNGWriteStream.
constexpr int64_t kPngMinDetectSize = 8;
constexpr int kPngDetectBytes = 4;  // 0x89 "PNG": the rest of the signature is not required

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&, int64_t,
         bool paramsOnly) {
  PNGReadStream(s, bitmap, p, paramsOnly, progress);
  // Returned even when reading failed; failures travel through progress.
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  PNGWriteStream(s, bitmap, p, progress);
}

TIOFileType Sniff(TStream& s) {
  TVkPeeker p(s);
  // The comparison is strict, so a stream of exactly 8 bytes, a bare signature, stays ftUnknown.
  return p.Size() > kPngMinDetectSize && p.Match(0, kPngSignature, kPngDetectBytes) ? ftPNG
                                                                                    : ftUnknown;
}

}  // namespace

const TVkCodecRow& CodecRow_png() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftPNG;
    r.FullName = "Portable Network Graphics";
    r.Extensions = "PNG";
    r.RegistryOrder = 9;
    r.SaveOrder = 8;
    r.Detect = {{9, Sniff}};
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    return r;
  }();
  return row;
}

}  // namespace tessaly
