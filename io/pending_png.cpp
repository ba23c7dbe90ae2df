// Placeholder until the PNG codec lands: every entry fails with Aborting set.
#include "io/pngfilt.h"

namespace tessaly {

void PNGReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress) {
  FailPendingCodec(Progress, "PNG", false);
}
void PNGWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "PNG", true);
}

}  // namespace tessaly
