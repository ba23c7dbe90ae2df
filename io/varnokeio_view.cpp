// The view binding of TVarnokeIO and the layers file, which is read into and written from the
// attached view.
#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "layers/varnokeview.h"

namespace tessaly {

void TVarnokeIO::SetAttachedVarnokeView(TVarnokeView* Value) {
  if (Value == fView) return;
  // Checked before the old binding is dropped, so a throw leaves the component bound as it was.
  if (Value != nullptr && Value->VkBitmap() == nullptr) throw EVkException("VkBitmap invalid!");
  DetachView();
  if (Value == nullptr) {
    if (!fOwnBitmap) fOwnBitmap = std::make_unique<TVkBitmap>();
    return;
  }
  // DetachView may just have created a bitmap to replace the old view's, and it is released here
  // because the new view supplies the target.
  fOwnBitmap.reset();
  fAttachedVkBitmap = nullptr;
  fAttachedBitmap = nullptr;
  fView = Value;
  fViewBitmap = Value->VkBitmap();
  fViewBitmapListener = Value->AddBitmapChangeListener([this] { fViewBitmap = fView->VkBitmap(); });
  // Clearing fView also makes a later DetachView return at once, so it never tries to remove
  // listeners from a destroyed view.
  fViewDestroyListener = Value->AddDestroyListener([this] {
    // The view is going away: keep working on a bitmap of our own.
    fView = nullptr;
    fViewBitmap = nullptr;
    fOwnBitmap = std::make_unique<TVkBitmap>();
  });
}

// Both listeners capture this component, so they are removed before the view pointer is dropped.
void TVarnokeIO::DetachView() {
  if (fView == nullptr) return;
  fView->RemoveBitmapChangeListener(fViewBitmapListener);
  fView->RemoveDestroyListener(fViewDestroyListener);
  fView = nullptr;
  fViewBitmap = nullptr;
  if (!fOwnBitmap) fOwnBitmap = std::make_unique<TVkBitmap>();
}

// Failure is assumed from the start, and fAborting becomes false only if the view reports success.
bool TVarnokeIO::LoadLayers(TStream& Stream, const std::string& FileName) {
  fAborting = true;
  fLastError.clear();
  if (fView == nullptr) {
    fLastError = "a layers file is read into an attached view";
    FinishWork();
    return false;
  }
  StartWork(vktLoading);
  try {
    fAborting = !fView->LayersLoadFromStream(Stream, false, OnProgress);
    // The general reason is used only when no other has been recorded.
    if (fAborting && fLastError.empty()) fLastError = "not a valid layers file";
  } catch (const std::exception& e) {
    fAborting = true;
    fLastError = e.what();
  }
  if (!fAborting) {
    // Fetched again before Params() is used, since that can resolve to the target bitmap's own
    // parameters and the load may have changed the current bitmap.
    fViewBitmap = fView->VkBitmap();
    Params().Filename = FileName;
    Params().FileType = ftLYR;
  }
  FinishWork();
  return !fAborting;
}

void TVarnokeIO::SaveLayers(TStream& Stream, const std::string& FileName) {
  fAborting = true;
  if (fView == nullptr) {
    fLastError = "a layers file is written from an attached view";
    return;
  }
  StartWork(vktSaving);
  try {
    fView->LayersSaveToStream(Stream, -1, false, false, false, true, OnProgress);
    // Reached only when the write did not throw, so after an exception fAborting is still true and
    // the file name and type stay unchanged.
    fAborting = false;
  } catch (const std::exception& e) {
    fLastError = e.what();
  }
  if (!fAborting) {
    Params().Filename = FileName;
    Params().FileType = ftLYR;
  }
  FinishWork();
}

}  // namespace tessaly
