// Placeholder until the Netpbm codec lands: every entry fails with Aborting set.
#include "io/codecs/pxm/pxmfilter.h"

namespace tessaly {

void PXMReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress) {
  FailPendingCodec(Progress, "PXM", false);
}
void PXMWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "PXM", true);
}

}  // namespace tessaly
