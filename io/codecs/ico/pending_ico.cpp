// Placeholder until the ICO and CUR codec lands: every entry fails with Aborting set.
#include "io/codecs/ico/icofilter.h"

namespace tessaly {

void ICOReadStream(TStream&, TVkBitmap&, TIOParams&, int, bool, TIOMaskPtr&, TProgressRec& Progress,
                   bool) {
  FailPendingCodec(Progress, "ICO", false);
}
void CURReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TIOMaskPtr&, TProgressRec& Progress,
                   bool) {
  FailPendingCodec(Progress, "CUR", false);
}
void ICOWriteStream(TStream&, TVkBitmap&, TIOParams&, std::span<const int>,
                    std::span<const TIOSize>, TProgressRec& Progress) {
  FailPendingCodec(Progress, "ICO", true);
}

}  // namespace tessaly
