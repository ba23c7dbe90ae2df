// TVarnokeProc operations on pixels: flip, fill, resample, soft shadow, colour keying, rotation.
// Each runs the algorithm of its proc/vk*.h file inside the component's processing frame.
#include <cmath>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkglobals.h"
#include "platform/vkrounding.h"
#include "proc/varnokeproc.h"
#include "proc/vkfill.h"
#include "proc/vkflip.h"
#include "proc/vkresample.h"
#include "proc/vkrotate.h"
#include "proc/vkshadow.h"
#include "proc/vktransparent.h"

namespace tessaly {
namespace {

// Operation codes stored with the automatic undo entries.
constexpr int kOpFill = 47;
constexpr int kOpFlipHorizontal = 48;
constexpr int kOpFlipVertical = 49;
constexpr int kOpResample = 82;
constexpr int kOpSetTransparentColors = 90;
constexpr int kOpOther = 0;  // operations without a code of their own

// The processing frame of one operation: Begin on construction; Finish ends it normally. An
// exception thrown by the operation frees an extracted region copy without copying it back.
class TProcFrame {
 public:
  TProcFrame(TVarnokeProc& proc, TVkPixelFormats formats, bool extractROI, int operation,
             const std::string& caption)
      : fProc(proc) {
    // A false result leaves fStarted false, and the caller must then return without calling
    // Finish.
    fStarted = proc.BeginImageProcessing(formats, x1, y1, x2, y2, extractROI, operation, fMask,
                                         fBitmap, caption);
  }
  ~TProcFrame() {
    // The bitmap differs from the component's own only when a region was extracted; otherwise it
    // is not the frame's to delete.
    if (fStarted && fBitmap && fBitmap != fProc.VkBitmap()) delete fBitmap;
  }
  // A copied frame would delete the same extracted region twice.
  TProcFrame(const TProcFrame&) = delete;
  TProcFrame& operator=(const TProcFrame&) = delete;

  bool Started() const { return fStarted; }
  TVkBitmap& Bitmap() { return *fBitmap; }
  TPercentCallback Progress() {
    // The callback captures the frame's address, so it must not be used after the frame is gone.
    return [this](int pct) { fProc.DoProgress(pct); };
  }
  void Finish() {
    // Cleared first because EndImageProcessing takes over the extracted copy; if it throws, the
    // destructor must not delete that copy again.
    fStarted = false;
    fProc.EndImageProcessing(fBitmap, fMask);
  }

  // The rectangle to work on, in the coordinates of Bitmap(), with x2 and y2 exclusive. For an
  // extracted region it starts at 0,0.
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

 private:
  TVarnokeProc& fProc;
  TVkMask* fMask = nullptr;
  TVkBitmap* fBitmap = nullptr;
  bool fStarted = false;
};

}  // namespace

void TVarnokeProc::Flip(TFlipDir dir) {
  if (dir != fdHorizontal && dir != fdVertical) {
    // An unknown direction still raises when there is no bitmap, but saves no undo entry and
    // changes nothing.
    CheckBitmap();
    return;
  }
  const bool h = dir == fdHorizontal;
  // No region is extracted, so the whole bitmap is flipped even when the view has a selection.
  TProcFrame frame(*this, {}, false, h ? kOpFlipHorizontal : kOpFlipVertical,
                   h ? "Flip Horizontal" : "Flip Vertical");
  if (!frame.Started()) return;
  FlipBitmap(frame.Bitmap(), dir);
  frame.Finish();
}

void TVarnokeProc::Fill(TColor FillColor, double Opacity) {
  Fill(TColor2TRGB(FillColor), Opacity);
}

void TVarnokeProc::Fill(const TRGB& FillColor, double Opacity) {
  // With a selection in the view, the fill runs on a copy of its bounding box, and Finish brings
  // the result back through the mask.
  TProcFrame frame(*this, {}, true, kOpFill, "Fill");
  if (!frame.Started()) return;
  FillBitmapRect(frame.Bitmap(), FillColor, Opacity, frame.x1, frame.y1, frame.x2, frame.y2,
                 frame.Progress());
  frame.Finish();
}

void TVarnokeProc::Resample(int NewWidth, int NewHeight, TResampleFilter FilterType,
                            bool MaintainAspectRatio) {
  CheckBitmap();
  TVkBitmap& bmp = *VkBitmap();
  if (bmp.IsEmpty()) return;
  int w, h;
  ResampleTargetSize(bmp.Width(), bmp.Height(), NewWidth, NewHeight, MaintainAspectRatio, w, h);
  // Returning before the frame is built avoids an undo entry for a resample that would change
  // nothing.
  if (w == bmp.Width() && h == bmp.Height()) return;
  TProcFrame frame(*this, {}, false, kOpResample, "Resample");
  if (!frame.Started()) return;
  // Must follow the frame, because BeginImageProcessing sets the task to kProcTaskProcessing.
  SetProgressTask(kProcTaskResampling);
  ResampleBitmap(frame.Bitmap(), w, h, FilterType, frame.Progress());
  frame.Finish();
}

void TVarnokeProc::Resample(double ScaleBy, TResampleFilter FilterType) {
  if (ScaleBy == 0) return;
  CheckBitmap();
  TVkBitmap& bmp = *VkBitmap();
  if (bmp.IsEmpty()) return;
  int w, h;
  ScaledSize(bmp.Width(), bmp.Height(), ScaleBy, w, h);
  // The size is already worked out from the scale, so the aspect ratio is not applied again.
  Resample(w, h, FilterType, false);
}

// Resamples into another bitmap. The component's own image is only the source here, so there is no
// processing frame and no undo entry, and EndWork is called directly to report completion.
void TVarnokeProc::ResampleTo(TVkBitmap* Target, int TargetWidth, int TargetHeight,
                              TResampleFilter FilterType, bool MaintainAspectRatio) {
  CheckBitmap();
  if (!Target) throw EVkException("Invalid target bitmap");
  TVkBitmap& bmp = *VkBitmap();
  // This goes through the normal frame, so it does save undo and update the view.
  if (Target == &bmp) {  // into itself: an ordinary resample
    Resample(TargetWidth, TargetHeight, FilterType, MaintainAspectRatio);
    return;
  }
  if (bmp.IsEmpty()) return;
  int w, h;
  ResampleTargetSize(bmp.Width(), bmp.Height(), TargetWidth, TargetHeight, MaintainAspectRatio, w,
                     h);
  SetProgressTask(kProcTaskResampling);
  ResampleInto(bmp, *Target, w, h, FilterType, [this](int pct) { DoProgress(pct); });
  EndWork();
}

void TVarnokeProc::AddSoftShadow(double Radius, int OffsetX, int OffsetY, bool AdaptSize,
                                 TColor ShadowColor, int Intensity, int BGAlphaThreshold) {
  // Works on the whole bitmap, since AdaptSize concerns the size of the image and not of a region.
  TProcFrame frame(*this, {}, false, kOpOther, "Soft Shadow");
  if (!frame.Started()) return;
  AddSoftShadowToBitmap(frame.Bitmap(), Radius, OffsetX, OffsetY, AdaptSize, ShadowColor, Intensity,
                        BGAlphaThreshold, frame.Progress());
  frame.Finish();
}

void TVarnokeProc::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int Alpha) {
  // Only these three formats are passed as allowed; if CheckFormat refuses the image, the method
  // returns without keying any colour.
  TProcFrame frame(*this, {vk1g, vk24RGB, vk32RGB}, true, kOpSetTransparentColors,
                   "Set Transparent Colors");
  if (!frame.Started()) return;
  SetTransparentColorsInRect(frame.Bitmap(), MinColor, MaxColor, Alpha, frame.x1, frame.y1,
                             frame.x2, frame.y2, frame.Progress());
  frame.Finish();
}

void TVarnokeProc::Rotate(double Angle, TVkAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  // Zero, NaN and infinite angles leave before an undo entry is saved. A full turn such as 360 is
  // not caught here and runs through the frame.
  if (Angle == 0 || !std::isfinite(Angle)) return;
  TProcFrame frame(*this, {}, false, kOpOther, "Rotate");
  if (!frame.Started()) return;
  RotateBitmap(frame.Bitmap(), Angle, AntiAliasMode, BackgroundColor, frame.Progress());
  frame.Finish();
}

}  // namespace tessaly
