// TVarnokeProc: saving, applying and clearing undo and redo entries.
#include <algorithm>

#include "bitmap/vkglobals.h"
#include "platform/vkstreams.h"
#include "proc/varnokeproc.h"
#include "proc/vkprocviewlink.h"
#include "proc/vkundotempstream.h"

namespace tessaly {

namespace {
// Descriptor of the temporary files that hold layer streams.
constexpr const char* kLayerStreamPrefix = "UND";

// Position counted from the newest entry to a store index (may be out of range).
int FromNewest(const TVkUndoStore& store, int position) {
  return store.Count() - 1 - position;
}
}  // namespace

// ---- Saving ----

std::unique_ptr<TVkUndoObject> TVarnokeProc::SnapshotBitmap(const TVkBitmap& Source) const {
  auto copy = std::make_unique<TVkBitmap>();
  if (fUndoLocation == vkFile) {
    // Undo copies go to a temporary file whatever their size, so that many of them do not
    // stay in memory.
    copy->SetMinFileSize(0);
    copy->SetLocation(vkFile);
  } else {
    copy->SetLocation(fUndoLocation);
  }
  copy->Assign(Source);
  if (copy->IsEmpty() && fUndoLocation != vkMemory) {
    // The chosen location could not hold this image (a framework bitmap takes only some
    // formats): keep the copy in memory rather than store an empty picture.
    copy = std::make_unique<TVkBitmap>();
    copy->SetLocation(vkMemory);
    copy->Assign(Source);
  }
  // An empty copy of a non-empty image would wipe the picture on undo: save nothing then.
  if (copy->IsEmpty()) return nullptr;
  return std::make_unique<TVkUndoObject>(std::move(copy));
}

std::unique_ptr<TVkUndoObject> TVarnokeProc::SnapshotLayers(TVkUndoSource Source) const {
  std::unique_ptr<TStream> stream;
  const bool toFile = fUndoLocation == vkFile && Source != vkuLayer;
  if (toFile) {
    stream = TVkUndoTempStream::Create(kLayerStreamPrefix);
  } else {
    stream = std::make_unique<TMemoryStream>();
  }
  if (Source == vkuObjectsAndLayers) {
    procview::SaveStack(*fVarnokeView, *stream);
  } else {
    procview::SaveLayerRecords(*fVarnokeView, *stream, Source == vkuFullLayer);
  }
  return std::make_unique<TVkUndoObject>(std::move(stream));
}

void TVarnokeProc::PushEntry(TVkUndoStore& Store, std::unique_ptr<TVkUndoObject> Obj,
                             TVkUndoSource Source, int Operation, const std::string& Caption) {
  while (Store.Count() > 0 && Store.Count() >= fUndoLimit) Store.ClearAt(0);
  Store.Add(std::move(Obj), Source, Operation, fMViewIndex);
  if (!Caption.empty()) Store.SetCaptions(Store.Count() - 1, Caption);
}

bool TVarnokeProc::SaveEntry(TVkUndoStore& Store, const std::string& Caption, TVkUndoSource Source,
                             int Operation, TVkBitmap* UndoBmp, int LayerIndexHint) {
  // A limit of 0 disables saving; a negative one is taken the same way.
  if (fUndoLimit <= 0) return false;
  switch (Source) {
    case vkuImage: {
      CheckBitmap();
      const TVkBitmap* state = fVkBitmap;
      int layerIndex = fVarnokeView ? procview::CurrentLayerIndex(*fVarnokeView) : -1;
      if (LayerIndexHint >= 0 && fVarnokeView) {
        // The state of a given layer (redo of an entry recorded for another layer).
        if (TVkBitmap* layerBmp = LayerBitmapForEntry(LayerIndexHint)) {
          state = layerBmp;
          layerIndex = LayerIndexHint;
        }
      }
      if (state->Width() < 2 || state->Height() < 2) return false;
      auto snapshot = SnapshotBitmap(UndoBmp ? *UndoBmp : *state);
      if (!snapshot) return false;
      PushEntry(Store, std::move(snapshot), Source, Operation, Caption);
      Store.SetLayerIndexes(Store.Count() - 1, layerIndex);
      return true;
    }
    case vkuSelection: {
      if (!fVarnokeView) return false;
      auto stream = std::make_unique<TMemoryStream>();
      procview::SaveSelection(*fVarnokeView, *stream);
      PushEntry(Store, std::make_unique<TVkUndoObject>(std::move(stream)), Source, Operation,
                Caption);
      return true;
    }
    case vkuLayer:
    case vkuFullLayer:
    case vkuObjectsAndLayers: {
      if (!fVarnokeView) return false;
      auto obj = SnapshotLayers(Source);
      PushEntry(Store, std::move(obj), Source, Operation, Caption);
      return true;
    }
    case vkuObject:  // needs a vector-object component, which this system does not have
    case vkuUnknown:
      return false;
  }
  return false;
}

bool TVarnokeProc::SaveUndo(TVkUndoSource Source, bool ClearRedo) {
  return SaveUndo(std::string(), Source, ClearRedo, 0, nullptr);
}

bool TVarnokeProc::SaveUndo(const std::string& Caption, TVkUndoSource Source, bool ClearRedo,
                            int Operation, TVkBitmap* UndoBmp) {
  const bool saved = SaveEntry(fUndoList, Caption, Source, Operation, UndoBmp);
  if (saved && ClearRedo) fRedoList.ClearAll();
  if (OnSaveUndo) OnSaveUndo(this, Source);
  return saved;
}

bool TVarnokeProc::SaveUndoCaptioned(const std::string& Caption, TVkUndoSource Source) {
  const bool saved = SaveEntry(fUndoList, Caption, Source, 0, nullptr);
  if (OnSaveUndo) OnSaveUndo(this, Source);
  return saved;
}

bool TVarnokeProc::SaveRedo(TVkUndoSource Source) {
  return SaveEntry(fRedoList, std::string(), Source, 0, nullptr);
}

bool TVarnokeProc::SaveRedo(const std::string& Caption, TVkUndoSource Source, int Operation,
                            TVkBitmap* UndoBmp) {
  return SaveEntry(fRedoList, Caption, Source, Operation, UndoBmp);
}

void TVarnokeProc::SetUndoLocation(TVkLocation v) {
  if (v == fUndoLocation) return;
  ClearUndo();
  fUndoLocation = v;
}

// ---- Applying ----

void TVarnokeProc::Undo(bool AutoUndoRedo) {
  UndoAt(0, AutoUndoRedo);
}
void TVarnokeProc::UndoAt(int Position, bool AutoUndoRedo) {
  ApplyAt(fUndoList, fRedoList, true, Position, AutoUndoRedo);
}
void TVarnokeProc::Redo(bool AutoUndoRedo) {
  RedoAt(0, AutoUndoRedo);
}
void TVarnokeProc::RedoAt(int Position, bool AutoUndoRedo) {
  ApplyAt(fRedoList, fUndoList, false, Position, AutoUndoRedo);
}

TVkBitmap* TVarnokeProc::LayerBitmapForEntry(int LayerIndex) const {
  if (!fVarnokeView || LayerIndex < 0) return nullptr;
  const int count = procview::LayerCount(*fVarnokeView);
  if (count <= 0) return nullptr;
  // A layer removed since the entry was saved: the bitmap lands in the topmost existing layer.
  return procview::LayerBitmap(*fVarnokeView, std::clamp(LayerIndex, 0, count - 1));
}

void TVarnokeProc::ApplyAt(TVkUndoStore& From, TVkUndoStore& To, bool IsUndo, int Position,
                           bool AutoUndoRedo) {
  const int n = From.Count();
  if (n == 0 || Position < 0 || Position >= n) return;
  CheckBitmap();
  if (!CheckFormat({})) return;
  const int target = n - 1 - Position;

  if (AutoUndoRedo) {
    // Carry the present state to the other store: the newest entry gets a fresh snapshot, each
    // older entry k the state saved by entry k + 1.
    for (int k = n - 1; k >= target; --k) {
      const TVkUndoStoreInfo info = *From.Info(k);
      bool added;
      if (k == n - 1) {
        added = SaveEntry(To, std::string(), info.Source, info.Operation, nullptr,
                          info.Source == vkuImage ? info.LayerIndex : -1);
      } else {
        PushEntry(To, From.TakeObject(k + 1), info.Source, info.Operation, std::string());
        added = true;
      }
      if (!added) continue;
      const int last = To.Count() - 1;
      To.SetCaptions(last, info.Caption);
      To.SetLayerIndexes(last, info.LayerIndex);
      To.SetUndoOperations(last, info.Operation);
      To.SetMViewIndexes(last, info.MViewIndex);
    }
  }

  const TVkUndoStoreInfo info = *From.Info(target);
  TVkUndoObject* obj = From.UndoObjects(target);
  bool handled = false;
  if (OnUndoRedo) {
    const int index = info.MViewIndex >= 0 ? info.MViewIndex : info.LayerIndex;
    OnUndoRedo(this, IsUndo, handled, index, obj, info.Source);
  }
  if (!handled && obj) Restore(obj, info.Source, info.LayerIndex);

  if (AutoUndoRedo) {
    for (int k = n - 1; k >= target; --k) From.ClearAt(k, k == target);
  }
  if (fVarnokeView) procview::RaiseImageChange(*fVarnokeView);
}

void TVarnokeProc::Restore(const TVkUndoObject* Obj, TVkUndoSource Source, int LayerIndex) {
  switch (Source) {
    case vkuImage: {
      if (!Obj->Bitmap()) return;
      TVkBitmap* dest =
          fVarnokeView && LayerIndex >= 0 ? LayerBitmapForEntry(LayerIndex) : fVkBitmap;
      if (!dest) throw EVkException("Active layer does not contain bitmap");
      dest->Assign(*Obj->Bitmap());
      Update();
      return;
    }
    case vkuSelection:
      if (!fVarnokeView || !Obj->Stream()) return;
      Obj->Stream()->SetPosition(0);
      procview::LoadSelection(*fVarnokeView, *Obj->Stream());
      return;
    case vkuLayer:
    case vkuFullLayer:
      if (!fVarnokeView || !Obj->Stream()) return;
      Obj->Stream()->SetPosition(0);
      procview::LoadLayerRecords(*fVarnokeView, *Obj->Stream());
      procview::UpdateView(*fVarnokeView);
      return;
    case vkuObjectsAndLayers:
      if (!fVarnokeView || !Obj->Stream()) return;
      Obj->Stream()->SetPosition(0);
      procview::LoadStack(*fVarnokeView, *Obj->Stream());
      // The stack was rebuilt: the current layer's bitmap is a new object.
      ViewBitmapChanged();
      return;
    case vkuObject:
    case vkuUnknown:
      return;
  }
}

// ---- Clearing and captions ----

void TVarnokeProc::ClearUndo() {
  ClearUndoAt(0);
}
void TVarnokeProc::ClearUndoAt(int Position) {
  fUndoList.ClearAt(FromNewest(fUndoList, Position));
}
void TVarnokeProc::ClearAllUndo() {
  fUndoList.ClearAll();
}

void TVarnokeProc::ClearRedo() {
  ClearRedoAt(0);
}
void TVarnokeProc::ClearRedoAt(int Position) {
  fRedoList.ClearAt(FromNewest(fRedoList, Position));
}
void TVarnokeProc::ClearAllRedo() {
  fRedoList.ClearAll();
}

std::string TVarnokeProc::UndoCaptions(int index) const {
  return fUndoList.Captions(FromNewest(fUndoList, index));
}
void TVarnokeProc::SetUndoCaptions(int index, const std::string& value) {
  fUndoList.SetCaptions(FromNewest(fUndoList, index), value);
}
std::string TVarnokeProc::RedoCaptions(int index) const {
  return fRedoList.Captions(FromNewest(fRedoList, index));
}
void TVarnokeProc::SetRedoCaptions(int index, const std::string& value) {
  fRedoList.SetCaptions(FromNewest(fRedoList, index), value);
}

void TVarnokeProc::ClearLayerUndo(int LayerIndex) {
  for (int i = fUndoList.Count() - 1; i >= 0; --i) {
    if (fUndoList.UndoSources(i) == vkuImage && fUndoList.LayerIndexes(i) == LayerIndex)
      fUndoList.ClearAt(i);
  }
}

}  // namespace tessaly
