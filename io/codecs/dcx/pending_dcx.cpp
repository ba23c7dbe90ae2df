// Placeholder until the DCX codec lands: every entry fails with Aborting set.
#include "io/codecs/dcx/dcxfilter.h"

namespace tessaly {

void DCXReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress) {
  FailPendingCodec(Progress, "DCX", false);
}
void DCXInsertStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "DCX", true);
}

}  // namespace tessaly
