// The multi-page PCX registry row: pages read by ImageIndex, a save writes a one-page file, and
// pages are inserted, replaced and removed through the frame entries.
#include "io/codecs/dcx/dcxfilter.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

TIOFileType Sniff(TStream& s) {
  return DCXTryStream(s) ? ftDCX : ftUnknown;
}

int Read(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&, int64_t,
         bool paramsOnly) {
  DCXReadStream(s, bitmap, p, paramsOnly, progress);
  return p.ImageCount();
}

// A one-page DCX, built apart so that the destination only ever receives a whole file.
void Write(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  TMemoryStream none, page;
  DCXInsertPage(none, page, bitmap, p, 0, progress);
  if (progress.IsAborting()) return;
  page.SetPosition(0);
  if (s.CopyFrom(page, page.Size()) != page.Size())
    progress.Fail(iecIOError, "DCX data could not be written");
}

void Prepare(TVkBitmap& bitmap, TIOParams&, bool) {
  ConvertUnless1Or24(bitmap);
}

}  // namespace

const TVkCodecRow& CodecRow_dcx() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftDCX;
    r.FullName = "Multipage PCX";
    r.Extensions = "DCX";
    r.RegistryOrder = 20;
    r.SaveOrder = 5;
    r.Detect = {{18, Sniff}};
    r.Lossless = true;
    r.Read = Read;
    r.Write = Write;
    r.Prepare = Prepare;
    r.Count = DCXPageCount;
    r.Describe = DCXDescribeStream;
    r.InsertFrame = DCXInsertPage;
    r.ReplaceFrame = DCXReplacePage;
    r.DeleteFrame = DCXDeletePage;
    return r;
  }();
  return row;
}

}  // namespace tessaly
