// Placeholder until the PCX codec lands: every entry fails with Aborting set.
#include "io/codecs/pcx/pcxfilter.h"

namespace tessaly {

void PCXReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress, int64_t) {
  FailPendingCodec(Progress, "PCX", false);
}
void PCXWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "PCX", true);
}

}  // namespace tessaly
