// Colour reduction of the processing component, waiting for the colour quantizer: it fails
// loudly until then.
#include "bitmap/vkglobals.h"
#include "proc/varnokeproc.h"

namespace tessaly {

void TVarnokeProc::ConvertToPalette(int, TRGB*, TVkDitherMethod) {
  throw EVkException("TVarnokeProc.ConvertToPalette is not available yet");
}
void TVarnokeProc::ConvertTo(int, TVkDitherMethod) {
  throw EVkException("TVarnokeProc.ConvertTo is not available yet");
}
void TVarnokeProc::ReduceColors(int, TRGB*, TVkDitherMethod, bool, const std::string&) {
  throw EVkException("Colour reduction is not available yet");
}

}  // namespace tessaly
