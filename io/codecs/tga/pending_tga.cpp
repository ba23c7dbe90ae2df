// Placeholder until the Targa codec lands: every entry fails with Aborting set.
#include "io/codecs/tga/vktgafil.h"

namespace tessaly {

void TGAReadStream(TStream&, TVkBitmap&, TIOParams&, bool, TIOMaskPtr&, bool,
                   TProgressRec& Progress) {
  FailPendingCodec(Progress, "TGA", false);
}
void TGAWriteStream(TStream&, TVkBitmap&, TIOParams&, const TVkBitmap*, TProgressRec& Progress) {
  FailPendingCodec(Progress, "TGA", true);
}

}  // namespace tessaly
