// Placeholder until the TIFF codec lands: every entry fails with Aborting set.
#include "io/codecs/tiff/tiffilt.h"

namespace tessaly {

void TIFFReadStream(TVkBitmap&, TStream&, int& ImageCount, const uint8_t*, bool, bool, bool, bool,
                    TIOMaskPtr&, bool, TProgressRec& Progress, TIOParams&) {
  ImageCount = 0;
  FailPendingCodec(Progress, "TIFF", false);
}
int TIFFWriteStream(TStream&, bool, TVkBitmap&, TProgressRec& Progress, TIOParams&) {
  FailPendingCodec(Progress, "TIFF", true);
  return 0;
}

}  // namespace tessaly
