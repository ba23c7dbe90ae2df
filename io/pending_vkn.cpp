// Placeholder until the layers file lands: loading and saving it fail with Aborting set.
#include "io/varnokeio.h"

namespace tessaly {

bool TVarnokeIO::LoadLayers(TStream&, const std::string&) {
  fAborting = true;
  fLastError = "Varnoke Layers reading is not available yet";
  FinishWork();
  return false;
}

void TVarnokeIO::SaveLayers(TStream&, const std::string&) {
  fAborting = true;
  fLastError = "Varnoke Layers writing is not available yet";
}

}  // namespace tessaly
