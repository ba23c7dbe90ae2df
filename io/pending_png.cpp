// Placeholder until the PNG writer lands (it needs the colour quantizer): fails with Aborting set.
#include "io/pngfilt.h"

namespace tessaly {

void PNGWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "PNG", true);
}

}  // namespace tessaly
