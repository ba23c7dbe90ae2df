// Placeholder until the BMP codec lands: every entry fails with Aborting set.
#include "io/codecs/bmp/bmpfilt.h"

namespace tessaly {

void BMPReadStream(TStream&, TVkBitmap&, int64_t, bool, TIOMaskPtr&, bool, bool,
                   TProgressRec& Progress, TIOParams&) {
  FailPendingCodec(Progress, "BMP", false);
}
void BMPWriteStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress) {
  FailPendingCodec(Progress, "BMP", true);
}

}  // namespace tessaly
