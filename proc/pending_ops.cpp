// Operations of the processing component whose bodies are not built yet: each fails loudly.
#include "bitmap/vkglobals.h"
#include "proc/varnokeproc.h"

namespace tessaly {

namespace {
// Gives the component's geometry and colour members bodies that throw EVkException before any
// bitmap, undo entry or progress event is touched. Each body hands its own name to one helper that
// builds the message and, being [[noreturn]], never comes back to the caller.
[[noreturn]] void NotBuilt(const char* name) {
  throw EVkException(std::string("TVarnokeProc.") + name + " is not available yet");
}
}  // namespace

void TVarnokeProc::Flip(TFlipDir) {
  NotBuilt("Flip");
}
void TVarnokeProc::Fill(TColor, double) {
  NotBuilt("Fill");
}
// Both overloads pass the same name, so the message does not tell which was called.
void TVarnokeProc::Fill(const TRGB&, double) {
  NotBuilt("Fill");
}
void TVarnokeProc::Resample(int, int, TResampleFilter, bool) {
  NotBuilt("Resample");
}
void TVarnokeProc::Resample(double, TResampleFilter) {
  NotBuilt("Resample");
}
void TVarnokeProc::ResampleTo(TVkBitmap*, int, int, TResampleFilter, bool) {
  NotBuilt("ResampleTo");
}
void TVarnokeProc::AddSoftShadow(double, int, int, bool, TColor, int, int) {
  NotBuilt("AddSoftShadow");
}
void TVarnokeProc::SetTransparentColors(const TRGB&, const TRGB&, int) {
  NotBuilt("SetTransparentColors");
}
void TVarnokeProc::Rotate(double, TVkAntialiasMode, TColor) {
  NotBuilt("Rotate");
}

}  // namespace tessaly
