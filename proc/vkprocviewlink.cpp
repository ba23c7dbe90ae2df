// The processing component's link to image views. Views are not part of the engine yet, so no
// view can be attached and every entry point fails loudly.
#include "proc/vkprocviewlink.h"

#include "bitmap/vkglobals.h"

namespace tessaly::procview {

namespace {
[[noreturn]] void NoViews() {
  throw EVkException("Image views are not available yet");
}
}  // namespace

TVkBitmap* CurrentBitmap(TVarnokeView&) {
  NoViews();
}
bool CurrentBitmapValid(TVarnokeView&) {
  NoViews();
}
void WaitForImage(TVarnokeView&) {
  NoViews();
}
int LayerCount(TVarnokeView&) {
  NoViews();
}
int CurrentLayerIndex(TVarnokeView&) {
  NoViews();
}
TVkBitmap* LayerBitmap(TVarnokeView&, int) {
  NoViews();
}
int Register(TVarnokeView&, std::function<void()>, std::function<void()>) {
  NoViews();
}
void Unregister(TVarnokeView&, int) {
  NoViews();
}
void SetLayerUndoHooks(TVarnokeView&, TVarnokeProc*) {
  NoViews();
}
TVkMask* SelectionMask(TVarnokeView&) {
  NoViews();
}
void SaveSelection(TVarnokeView&, TStream&) {
  NoViews();
}
void LoadSelection(TVarnokeView&, TStream&) {
  NoViews();
}
void SaveLayerRecords(TVarnokeView&, TStream&, bool) {
  NoViews();
}
void LoadLayerRecords(TVarnokeView&, TStream&) {
  NoViews();
}
void SaveStack(TVarnokeView&, TStream&) {
  NoViews();
}
void LoadStack(TVarnokeView&, TStream&) {
  NoViews();
}
void ImageEdited(TVarnokeView&) {
  NoViews();
}
void RaiseImageChange(TVarnokeView&) {
  NoViews();
}
void UpdateView(TVarnokeView&) {
  NoViews();
}

}  // namespace tessaly::procview
