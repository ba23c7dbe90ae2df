// Placeholder until the GIF codec lands: every entry fails with Aborting set.
#include "io/codecs/gif/giffilter.h"

namespace tessaly {

int GIFReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& Progress) {
  FailPendingCodec(Progress, "GIF", false);
  return -1;
}
void GIFWriteStream(TStream&, TVkBitmap&, TIOParams&, TProgressRec& Progress) {
  FailPendingCodec(Progress, "GIF", true);
}
int GIFFrameCount(TStream&) {
  return 0;
}

}  // namespace tessaly
