// WBMP writer: type 0, the image in 1 bit, its size as multi-byte integers.
#include <memory>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/wbmp/wbmp_facts.h"
#include "io/codecs/wbmp/wbmpfilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace wbmp;

void WBMPWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                     TProgressRec& Progress) {
  (void)Params;
  TVkBitmap* src = &Bitmap;
  std::unique_ptr<TVkBitmap> copy;
  // Prepare also lets 24-bit pictures through, so the reduction to 1 bit happens here, on a copy
  // that leaves the caller's bitmap as it was.
  if (Bitmap.PixelFormat() != vk1g) {
    copy = std::make_unique<TVkBitmap>();
    copy->Assign(Bitmap);
    copy->SetPixelFormat(vk1g);
    src = copy.get();
  }
  const int w = src->Width(), h = src->Height();
  TVkByteWriter out(Stream);
  out.Put(uint8_t(0));  // type 0
  out.Put(uint8_t(0));  // fixed header
  uint8_t size[5];
  // The length argument is evaluated before Put runs, so size is filled by then. A width of 200 is
  // 1 * 128 + 72 and goes out as 0x81 0x48.
  out.Put(size, size_t(WriteMultiByte(uint32_t(w), size)));
  out.Put(size, size_t(WriteMultiByte(uint32_t(h), size)));
  const size_t rowBytes = size_t(PackedRowBytes(w, 1));
  for (int y = 0; y < h; ++y) {
    if (Progress.IsAborting() || out.Failed()) break;
    out.Put(src->Scanline(y), rowBytes);
    Progress.Report(int(int64_t(y + 1) * 100 / h));
  }
  // An abort returns without Finish, while a failed write leaves the loop and still reaches it
  // with Progress at hand.
  if (Progress.IsAborting()) return;
  out.Finish(Progress, "WBMP");
}

}  // namespace tessaly
