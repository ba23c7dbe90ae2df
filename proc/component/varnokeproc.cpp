// TVarnokeProc: attachment and the common processing frame.
#include "proc/varnokeproc.h"

#include <algorithm>

#include "bitmap/vkglobals.h"
#include "platform/vkgraphics.h"
#include "proc/vkprocviewlink.h"
#include "proc/vkroi.h"

namespace tessaly {

namespace {
constexpr const char* kNoBitmap = "Active layer does not contain bitmap";
}  // namespace

// Automatic undo starts enabled only for a component with an owner. The own bitmap gives fVkBitmap
// a target from the start.
TVarnokeProc::TVarnokeProc(void* Owner) : fOwner(Owner), fAutoUndo(Owner != nullptr) {
  UseOwnBitmap();
}

TVarnokeProc::~TVarnokeProc() {
  // The view's callbacks capture this, so they must be unregistered before the object goes away.
  DetachView();
  fUndoList.ClearAll();
  fRedoList.ClearAll();
}

// ---- Attachment ----

void TVarnokeProc::UseOwnBitmap() {
  if (!fOwnBitmap) fOwnBitmap = std::make_unique<TVkBitmap>();
  fVkBitmap = fOwnBitmap.get();
}

void TVarnokeProc::DetachView() {
  if (!fVarnokeView) return;
  // The hooks come off while fVarnokeView is still set, because InstallLayerUndoHooks does nothing
  // without a view.
  InstallLayerUndoHooks(false);
  procview::Unregister(*fVarnokeView, {fViewListener, fViewDestroyListener});
  fVarnokeView = nullptr;
  fViewListener = 0;
  fViewDestroyListener = 0;
}

void TVarnokeProc::SetVkBitmap(TVkBitmap* value) {
  DetachView();
  fBitmap = nullptr;
  if (!value) {
    fOwnBitmap = std::make_unique<TVkBitmap>();
    fVkBitmap = fOwnBitmap.get();
    return;
  }
  // Passing the component's own bitmap back in keeps it alive; a caller's bitmap replaces it and
  // is not owned here.
  if (value != fOwnBitmap.get()) fOwnBitmap.reset();
  fVkBitmap = value;
}

void TVarnokeProc::SetAttachedBitmap(TBitmap* value) {
  // Clearing the TBitmap while a view is attached leaves that view in place.
  if (!value && fVarnokeView) return;
  DetachView();
  if (value && value->PixelFormat() == pfDevice) value->SetPixelFormat(pf24bit);
  if (!fOwnBitmap) {
    fOwnBitmap = std::make_unique<TVkBitmap>();
  }
  fVkBitmap = fOwnBitmap.get();
  fBitmap = value;
  fVkBitmap->EncapsulateTBitmap(value, true);
}

void TVarnokeProc::SetAttachedVarnoke(TVarnokeView* value) {
  DetachView();
  if (!value) {
    fBitmap = nullptr;
    fOwnBitmap = std::make_unique<TVkBitmap>();
    fVkBitmap = fOwnBitmap.get();
    return;
  }
  fOwnBitmap.reset();
  fBitmap = nullptr;
  fVarnokeView = value;
  // This pointer belongs to the view and can change with its current layer, so ViewBitmapChanged
  // and CheckBitmap fetch it again.
  fVkBitmap = procview::CurrentBitmap(*value);
  const procview::TViewRegistration reg = procview::Register(
      *value, [this] { ViewBitmapChanged(); }, [this] { ViewDestroyed(); });
  fViewListener = reg.BitmapChange;
  fViewDestroyListener = reg.Destroy;
  InstallLayerUndoHooks(true);
}

void TVarnokeProc::InstallLayerUndoHooks(bool install) {
  // Only the view's own component serves its layer undo steps.
  if (fVarnokeView && fOwner == static_cast<void*>(fVarnokeView))
    procview::SetLayerUndoHooks(*fVarnokeView, install ? this : nullptr);
}

void TVarnokeProc::ViewBitmapChanged() {
  if (!fVarnokeView) return;
  fVkBitmap = procview::CurrentBitmap(*fVarnokeView);
}

// The view is already going away, so its listeners are forgotten rather than unregistered. Falling
// back to the own bitmap keeps fVkBitmap from pointing at the view's.
void TVarnokeProc::ViewDestroyed() {
  fVarnokeView = nullptr;
  fViewListener = 0;
  fViewDestroyListener = 0;
  fBitmap = nullptr;
  UseOwnBitmap();
}

// Corners may come in any order and both are inclusive: (10,5) and (2,8) are stored as 2,5 to
// 10,8.
void TVarnokeProc::SelectRect(int x1, int y1, int x2, int y2) {
  fHasSelRect = true;
  fSelX1 = std::min(x1, x2);
  fSelY1 = std::min(y1, y2);
  fSelX2 = std::max(x1, x2);
  fSelY2 = std::max(y1, y2);
}

void TVarnokeProc::DeSelect() {
  fHasSelRect = false;
}

// ---- Frame ----

void TVarnokeProc::CheckBitmap() {
  if (fVarnokeView) {
    // The wait comes first, since the current bitmap is read from the view only after it.
    procview::WaitForImage(*fVarnokeView);
    fVkBitmap = procview::CurrentBitmap(*fVarnokeView);
    if (!fVkBitmap || !procview::CurrentBitmapValid(*fVarnokeView)) throw EVkException(kNoBitmap);
  }
  if (!fVkBitmap) throw EVkException(kNoBitmap);
}

bool TVarnokeProc::CheckFormat(TVkPixelFormats AllowedFormats) {
  if (fBitmap) fVkBitmap->EncapsulateTBitmap(fBitmap, false);
  return fVkBitmap->CheckFormat(AllowedFormats, fAutoConvertFormat);
}

// Prepares one operation: undo entry, format check, then the rectangle to work on, whose x2 and y2
// are exclusive. A true result must be paired with EndImageProcessing, which also takes back an
// extracted copy; after false there is nothing to end. An Operation of -1 skips the undo entry.
bool TVarnokeProc::BeginImageProcessing(TVkPixelFormats AllowedFormats, int& x1, int& y1, int& x2,
                                        int& y2, bool ExtractROI, int Operation, TVkMask*& Mask,
                                        TVkBitmap*& ProcBitmap, const std::string& OpCaption) {
  Mask = nullptr;
  ProcBitmap = nullptr;
  CheckBitmap();
  // Saved before CheckFormat, so that the entry holds the image as it was before any format
  // conversion.
  if (fAutoUndo && Operation != -1) SaveUndo(OpCaption, vkuImage, true, Operation, nullptr);
  if (!CheckFormat(AllowedFormats)) return false;

  TVkBitmap* bmp = fVkBitmap;
  const int w = bmp->Width(), h = bmp->Height();
  x1 = 0;
  y1 = 0;
  x2 = w;
  y2 = h;
  ProcBitmap = bmp;
  fRoiX = 0;
  fRoiY = 0;
  if (fVarnokeView) {
    TVkMask* sel = procview::SelectionMask(*fVarnokeView);
    if (sel && !sel->IsEmpty()) {
      int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
      if (!MaskBoundingBox(*sel, bx1, by1, bx2, by2)) {
        // A selection without selected pixels leaves nothing to work on.
        x2 = x1;
        y2 = y1;
      } else {
        x1 = std::clamp(bx1, 0, w);
        y1 = std::clamp(by1, 0, h);
        x2 = std::clamp(bx2, 0, w);
        y2 = std::clamp(by2, 0, h);
        Mask = sel;
        // The region is copied out and the rectangle rebased to the copy. In a 100x80 bitmap, a
        // mask box of 10,20 to 40,60 gives a 30x40 copy, fRoiX 10, fRoiY 20 and the rectangle 0,0
        // to 30,40.
        if (ExtractROI && x2 > x1 && y2 > y1) {
          auto copy = std::make_unique<TVkBitmap>();
          copy->Allocate(x2 - x1, y2 - y1, bmp->PixelFormat(), -1, 255);
          bmp->CopyPaletteTo(*copy);
          bmp->CopyRectTo(*copy, x1, y1, 0, 0, x2 - x1, y2 - y1, true);
          fRoiX = x1;
          fRoiY = y1;
          x2 -= x1;
          y2 -= y1;
          x1 = 0;
          y1 = 0;
          ProcBitmap = copy.release();
        }
      }
    }
  } else if (fHasSelRect) {
    x1 = std::clamp(fSelX1, 0, w);
    y1 = std::clamp(fSelY1, 0, h);
    // The stored corner is inclusive, so one is added: columns 2 to 10 become the range 2 to 11.
    x2 = std::clamp(fSelX2 + 1, 0, w);
    y2 = std::clamp(fSelY2 + 1, 0, h);
  }
  fProgressTask = kProcTaskProcessing;
  return true;
}

void TVarnokeProc::EndImageProcessing(TVkBitmap* ProcBitmap, TVkMask* Mask) {
  if (ProcBitmap && ProcBitmap != fVkBitmap) {
    // Takes ownership of the extracted copy, so it is freed even if copying back throws. fRoiX and
    // fRoiY still hold the offset set by BeginImageProcessing.
    std::unique_ptr<TVkBitmap> copy(ProcBitmap);
    if (Mask) CopyThroughMask(*copy, *fVkBitmap, *Mask, fRoiX, fRoiY);
  }
  Update();
  EndWork();
}

void TVarnokeProc::Update() {
  if (!fVkBitmap) return;
  if (fBitmap) fVkBitmap->RemoveAlphaChannel(false, clBlack);
  fVkBitmap->Changed();
  if (fVarnokeView) {
    procview::ImageEdited(*fVarnokeView);
  } else if (fBitmap) {
    fBitmap->SetModified(true);
  }
}

void TVarnokeProc::DoProgress(int per) {
  if (OnProgress) OnProgress(this, per);
}

void TVarnokeProc::EndWork() {
  DoProgress(100);
  if (OnFinishWork) OnFinishWork(this);
  // Reset last, so an OnFinishWork handler still sees the task that has just ended.
  fProgressTask = kProcTaskNone;
}

}  // namespace tessaly
