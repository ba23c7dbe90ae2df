// WBMP reader: type 0 into a 1-bit bitmap.
#include <cstring>
#include <string>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbitmaprows.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/wbmp/wbmp_facts.h"
#include "io/codecs/wbmp/wbmpfilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace wbmp;

// Params is filled completely before any allocation, so a header-only read and a full read report
// the same size and bit depth. Both pass the same allocation check.
void WBMPReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                    TProgressRec& Progress) {
  TVkByteReader in(Stream);
  THeader h;
  h.Read([&] { return in.Next(); });
  // A header cut short leaves -1 in the fields it did not reach, and Sound refuses those along
  // with foreign types.
  if (!h.Sound()) {
    Progress.Fail("WBMP header has type " + std::to_string(h.Type) + ", fixed header " +
                  std::to_string(h.FixHeader) + " and size " + std::to_string(h.Width) + " x " +
                  std::to_string(h.Height) + ", not a type 0 wireless bitmap");
    return;
  }
  // Sound has limited both sides to 10,000,000, so the narrowing to int loses nothing.
  const int w = int(h.Width), ht = int(h.Height);
  Params.BitsPerSample = 1;
  Params.SamplesPerPixel = 1;
  Params.Width = Params.OriginalWidth = w;
  Params.Height = Params.OriginalHeight = ht;
  Params.DpiX = Params.DpiY = IODefaults().DefaultDPI;
  Params.SetImageCount(1);
  Params.ColorMap.clear();
  Params.ColorMapCount = 0;
  // Pixels per stored byte with the row padding counted in: a width of 10 takes 2 bytes a row,
  // which gives 80 / 16 = 5.
  const double perByte = 8.0 * w / (h.RowBytes() * 8);
  if (ParamsOnly) {
    // The bitmap a full read gives, when the data holds every row.
    if (in.Remaining() >= int64_t(h.RowBytes()) * ht &&
        CheckImageAllocation(TProgressRec{}, "WBMP", w, ht, in.Remaining(), perByte)) {
      Params.HeaderPixelFormat = vk1g;
      Params.HeaderHasAlpha = false;
    }
    return;
  }
  if (!CheckImageAllocation(Progress, "WBMP", w, ht, in.Remaining(), perByte)) return;
  if (!Bitmap.Allocate(w, ht, vk1g)) {
    Progress.Fail(iecTooLarge, "WBMP image of " + std::to_string(w) + " x " + std::to_string(ht) +
                                   " pixels could not be allocated");
    return;
  }
  const size_t rowBytes = size_t(h.RowBytes());
  for (int y = 0; y < ht; ++y) {
    if (Progress.IsAborting()) return;
    uint8_t* row = Bitmap.Scanline(y);
    // The bytes go straight into the scanline, because file rows and vk1g rows have the same
    // layout here.
    const size_t got = in.Read(row, rowBytes);
    if (got != rowBytes) {
      // A short row keeps the bytes that arrived. Its tail and all rows below are cleared, so the
      // partial picture shows no leftover memory.
      std::memset(row + got, 0, rowBytes - got);
      for (int yy = y + 1; yy < ht; ++yy) ClearRow(Bitmap, yy);
      in.Sync();
      Progress.Fail(iecTruncated,
                    "WBMP rows end in row " + std::to_string(y + 1) + " of " + std::to_string(ht));
      return;
    }
    Progress.Report(int(int64_t(y + 1) * 100 / ht));
  }
  in.Sync();
}

}  // namespace tessaly
