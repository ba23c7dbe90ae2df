// Placeholder until the WBMP codec lands: every entry fails with Aborting set.
#include "io/codecs/wbmp/wbmpfilter.h"

namespace tessaly {

void WBMPReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress) {
  FailPendingCodec(Progress, "WBMP", false);
}
void WBMPWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "WBMP", true);
}

}  // namespace tessaly
