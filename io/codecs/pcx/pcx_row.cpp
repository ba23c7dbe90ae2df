// The PCX registry row: three detection tests (the stream header's, the "PCX" text and the
// manufacturer byte).
#include "io/codecs/pcx/pcx_facts.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkpeek.h"
#include "io/vkstreamheader.h"

namespace tessaly {

namespace {

// Registers PCX with the codec table and recognises its data by three independent tests, each of
// which answers ftPCX or ftUnknown. The small adapters below fit the PCX reader and writer to the
// signatures of the row and drop the arguments PCX has no use for.
constexpr char kPcxText[] = "PCX";
constexpr int kPcxTextBytes = 4;
constexpr uint8_t kPcxMaxVersion = 5;

TIOFileType SniffStreamHeader(TStream& s) {
  return HasStreamHeaderId(s, kStreamHeaderPCX) ? ftPCX : ftUnknown;
}

TIOFileType SniffText(TStream& s) {
  TVkPeeker p(s);
  return p.Size() > kPcxTextBytes && p.Text(0, kPcxTextBytes) == kPcxText ? ftPCX : ftUnknown;
}

TIOFileType SniffHeader(TStream& s) {
  TVkPeeker p(s);
  // The size must exceed the header, so 128 bytes alone are not recognised. Byte 0 must be 10 and
  // byte 1 at most 5; version 1 passes too.
  return p.Size() > pcx::kHeaderSize && p.LE(0, 1) == pcx::kManufacturer &&
                 p.LE(1, 1) <= kPcxMaxVersion
             ? ftPCX
             : ftUnknown;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&,
         int64_t length, bool paramsOnly) {
  PCXReadStream(s, bitmap, p, paramsOnly, progress, length);
  // The result is 1 even after a failed read; the error is found in progress.
  return 1;
}

void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  PCXWriteStream(s, bitmap, p, progress);
}

void Prepare(TVkBitmap& bitmap, TIOParams&, bool) {
  ConvertUnless1Or24(bitmap);
}

}  // namespace

const TVkCodecRow& CodecRow_pcx() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftPCX;
    r.FullName = "PaintBrush";
    r.Extensions = "PCX";
    r.RegistryOrder = 4;
    r.SaveOrder = 4;
    r.Detect = {{3, SniffStreamHeader}, {4, SniffText}, {5, SniffHeader}};
    r.StreamHeaderId = kStreamHeaderPCX;
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    return r;
  }();
  return row;
}

}  // namespace tessaly
