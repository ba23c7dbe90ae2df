// TVarnokeProc: the processing component. It works on one TVkBitmap (its own, a caller's, the
// current layer's of an attached view, or one wrapping a framework TBitmap), runs every operation
// inside one frame (bitmap check, automatic undo, format check, region of interest, progress,
// update of whatever shows the bitmap) and owns the undo and redo stores.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bitmap/vkmask.h"
#include "bitmap/vkpixeltypes.h"
#include "bitmap/vkprocenums.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkcolors.h"
#include "platform/vkevents.h"
#include "proc/vkundostore.h"

namespace tessaly {

class TBitmap;
class TVarnokeView;

// Task codes reported while the component works.
constexpr int kProcTaskNone = 0;
constexpr int kProcTaskProcessing = 7;
constexpr int kProcTaskAnalysing = 8;
constexpr int kProcTaskResampling = 9;

class TVarnokeProc {
 public:
  // A component with an owner starts with AutoUndo on, one without with it off.
  explicit TVarnokeProc(void* Owner = nullptr);
  ~TVarnokeProc();
  TVarnokeProc(const TVarnokeProc&) = delete;
  TVarnokeProc& operator=(const TVarnokeProc&) = delete;

  // ---- Attachment ----
  // The bitmap operated on; never nullptr unless an attached view has none.
  TVkBitmap* VkBitmap() const { return fVkBitmap; }
  // Works on a caller's bitmap (not owned); detaches view and framework bitmap. nullptr gives the
  // component a fresh bitmap of its own.
  void SetVkBitmap(TVkBitmap* value);
  TBitmap* AttachedBitmap() const { return fBitmap; }
  // Wraps a framework bitmap (sharing its pixels); detaches a view. nullptr is ignored while a
  // view is attached.
  void SetAttachedBitmap(TBitmap* value);
  TVarnokeView* AttachedVarnoke() const { return fVarnokeView; }
  // Follows the view's current layer through its bitmap-change notification; nullptr detaches.
  // The view's own component (the one the view owns) also serves the view's layer undo steps.
  void SetAttachedVarnoke(TVarnokeView* value);
  // The view tells the component that its current bitmap changed (or may have).
  void ViewBitmapChanged();
  // The view tells the component that it is being destroyed: the component forgets it.
  void ViewDestroyed();

  // Rectangle (inclusive corners) used as region of interest while no view is attached.
  void SelectRect(int x1, int y1, int x2, int y2);
  void DeSelect();
  bool HasSelectedRect() const { return fHasSelRect; }

  // ---- Settings ----
  bool AutoUndo() const { return fAutoUndo; }
  void SetAutoUndo(bool v) { fAutoUndo = v; }
  int UndoLimit() const { return fUndoLimit; }
  // Only stores the value; surplus entries go at the next save. 0 (or below) disables saving.
  void SetUndoLimit(int v) { fUndoLimit = v; }
  TVkLocation UndoLocation() const { return fUndoLocation; }
  // A different value first removes the newest undo entry.
  void SetUndoLocation(TVkLocation v);
  bool AutoConvertFormat() const { return fAutoConvertFormat; }
  void SetAutoConvertFormat(bool v) { fAutoConvertFormat = v; }
  int MViewIndex() const { return fMViewIndex; }
  void SetMViewIndex(int v) { fMViewIndex = v; }
  int ProgressTask() const { return fProgressTask; }
  void SetProgressTask(int v) { fProgressTask = v; }

  // ---- Undo ----
  // Saves an entry of Source from the present state; with ClearRedo and an entry saved the redo
  // store is cleared; then OnSaveUndo. Answers whether an entry was saved.
  bool SaveUndo(TVkUndoSource Source = vkuImage, bool ClearRedo = true);
  // UndoBmp, when given, is stored in place of the component's bitmap (vkuImage).
  bool SaveUndo(const std::string& Caption, TVkUndoSource Source = vkuImage, bool ClearRedo = true,
                int Operation = 0, TVkBitmap* UndoBmp = nullptr);
  // Saves with a caption and never clears the redo store.
  bool SaveUndoCaptioned(const std::string& Caption, TVkUndoSource Source = vkuImage);
  // Applies the newest entry; with AutoUndoRedo the present state goes to the redo store and
  // the entry leaves the undo store, else it stays.
  void Undo(bool AutoUndoRedo = false);
  // Applies the entry Position places below the newest.
  void UndoAt(int Position, bool AutoUndoRedo = false);
  void ClearUndo();                // removes the newest entry
  void ClearUndoAt(int Position);  // removes the entry Position places below the newest
  void ClearAllUndo();
  int UndoCount() const { return fUndoList.Count(); }
  bool CanUndo() const { return UndoCount() > 0; }
  // Captions counted from the newest (index 0).
  std::string UndoCaptions(int index) const;
  void SetUndoCaptions(int index, const std::string& value);
  // Drops the image entries recorded for a layer that is being removed.
  void ClearLayerUndo(int LayerIndex);

  // ---- Redo (mirror of the undo side) ----
  bool SaveRedo(TVkUndoSource Source = vkuImage);
  bool SaveRedo(const std::string& Caption, TVkUndoSource Source = vkuImage, int Operation = 0,
                TVkBitmap* UndoBmp = nullptr);
  void Redo(bool AutoUndoRedo = false);
  void RedoAt(int Position, bool AutoUndoRedo = false);
  void ClearRedo();
  void ClearRedoAt(int Position);
  void ClearAllRedo();
  int RedoCount() const { return fRedoList.Count(); }
  bool CanRedo() const { return RedoCount() > 0; }
  std::string RedoCaptions(int index) const;
  void SetRedoCaptions(int index, const std::string& value);

  TVkUndoStore& UndoList() { return fUndoList; }
  TVkUndoStore& RedoList() { return fRedoList; }

  // ---- Common processing frame ----
  // Bitmap check (raises "Active layer does not contain bitmap"), automatic undo (AutoUndo and
  // Operation != -1), format check (false: the operation ends without changes), region of
  // interest [x1, x2) x [y1, y2), task 7. With ExtractROI and a selection mask, ProcBitmap is a
  // copy of the selected box (coordinates from 0) that EndImageProcessing copies back through
  // Mask; otherwise ProcBitmap is VkBitmap(). Mask is the selection (not owned) or nullptr.
  bool BeginImageProcessing(TVkPixelFormats AllowedFormats, int& x1, int& y1, int& x2, int& y2,
                            bool ExtractROI, int Operation, TVkMask*& Mask, TVkBitmap*& ProcBitmap,
                            const std::string& OpCaption);
  // Copies an extracted region back (selected pixels only, and its alpha when not fully opaque),
  // frees it, updates whatever shows the bitmap and ends the work.
  void EndImageProcessing(TVkBitmap* ProcBitmap, TVkMask* Mask);

  // Frame steps for operations that need them one by one.
  void CheckBitmap();                                // raises when there is no bitmap
  bool CheckFormat(TVkPixelFormats AllowedFormats);  // re-wraps a framework bitmap first
  void Update();                                     // after every change
  void DoProgress(int per);                          // OnProgress when assigned
  void EndWork();                                    // progress 100, OnFinishWork, task 0

  // ---- Colour reduction ----
  // Reduces the image to at most NumColors colours in place (it stays vk24RGB; 1 or 2 colours
  // give vk1g); OutPalette (may be nullptr) receives the palette, NumColors entries.
  void ConvertToPalette(int NumColors, TRGB* OutPalette, TVkDitherMethod DitherMethod);
  // The same; with vkDithering and 3..256 colours the image becomes vk8p with Floyd-Steinberg
  // error diffusion.
  void ConvertTo(int NumColors, TVkDitherMethod DitherMethod);

  // ---- Geometry and colour operations ----
  void Flip(TFlipDir dir);
  void Fill(TColor FillColor, double Opacity = 1.0);
  void Fill(const TRGB& FillColor, double Opacity = 1.0);
  void Resample(int NewWidth, int NewHeight, TResampleFilter FilterType = rfNone,
                bool MaintainAspectRatio = false);
  void Resample(double ScaleBy, TResampleFilter FilterType = rfNone);
  // Writes the scaled picture into Target; the component's bitmap is not touched.
  void ResampleTo(TVkBitmap* Target, int TargetWidth, int TargetHeight,
                  TResampleFilter FilterType = rfNone, bool MaintainAspectRatio = false);
  void AddSoftShadow(double Radius, int OffsetX, int OffsetY, bool AdaptSize, TColor ShadowColor,
                     int Intensity, int BGAlphaThreshold);
  void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int Alpha);
  void Rotate(double Angle, TVkAntialiasMode AntiAliasMode, TColor BackgroundColor);

  // ---- Events ----
  TVkProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TVkSaveUndoEvent OnSaveUndo;
  TVkUndoRedoEvent OnUndoRedo;

 private:
  // Saves one entry into Store (undo or redo); answers whether one was added.
  bool SaveEntry(TVkUndoStore& Store, const std::string& Caption, TVkUndoSource Source,
                 int Operation, TVkBitmap* UndoBmp, int LayerIndexHint = -1);
  void PushEntry(TVkUndoStore& Store, std::unique_ptr<TVkUndoObject> Obj, TVkUndoSource Source,
                 int Operation, const std::string& Caption);
  std::unique_ptr<TVkUndoObject> SnapshotBitmap(const TVkBitmap& Source) const;
  std::unique_ptr<TVkUndoObject> SnapshotLayers(TVkUndoSource Source) const;
  void ApplyAt(TVkUndoStore& From, TVkUndoStore& To, bool IsUndo, int Position, bool AutoUndoRedo);
  void Restore(const TVkUndoObject* Obj, TVkUndoSource Source, int LayerIndex);
  TVkBitmap* LayerBitmapForEntry(int LayerIndex) const;
  void UseOwnBitmap();
  void DetachView();
  void ReduceColors(int NumColors, TRGB* OutPalette, TVkDitherMethod DitherMethod,
                    bool FloydSteinberg, const std::string& Caption);

  void InstallLayerUndoHooks(bool install);

  void* fOwner = nullptr;
  TVkBitmap* fVkBitmap = nullptr;
  std::unique_ptr<TVkBitmap> fOwnBitmap;  // set when the component owns fVkBitmap
  TBitmap* fBitmap = nullptr;
  TVarnokeView* fVarnokeView = nullptr;
  int fViewListener = 0;         // registration with the view's bitmap-change notification
  int fViewDestroyListener = 0;  // and with its destruction
  TVkUndoStore fUndoList;
  TVkUndoStore fRedoList;
  TVkLocation fUndoLocation = vkFile;
  bool fAutoUndo = false;
  int fUndoLimit = 1;
  bool fAutoConvertFormat = true;
  int fMViewIndex = -1;
  int fProgressTask = kProcTaskNone;
  bool fHasSelRect = false;
  int fSelX1 = 0, fSelY1 = 0, fSelX2 = 0, fSelY2 = 0;
  // Where an extracted region came from (EndImageProcessing copies it back there).
  int fRoiX = 0, fRoiY = 0;
};

}  // namespace tessaly
