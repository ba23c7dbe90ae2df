// Placeholder until the JPEG codec lands: every entry fails with Aborting set.
#include "io/jpegfilt.h"

namespace tessaly {

int JPEGReadStream(TStream&, TVkBitmap&, TIOParams&, bool, int, bool, bool, bool, bool, bool, bool,
                   TProgressRec& Progress) {
  FailPendingCodec(Progress, "JPEG", false);
  return 0;
}
void JPEGWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "JPEG", true);
}

}  // namespace tessaly
