// The undo (and redo) store of the processing component: owned snapshots with one info record
// each, index 0 the oldest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaly {

class TVkBitmap;
class TStream;

// What an undo object holds.
enum TVkUndoSource : uint8_t {
  vkuUnknown = 0,
  vkuImage = 1,             // a TVkBitmap copy of one layer's bitmap
  vkuSelection = 2,         // a stream with the view's selection
  vkuObject = 3,            // vector objects (no component in this system provides them)
  vkuLayer = 4,             // a stream with the properties of all layers
  vkuFullLayer = 5,         // all layers' properties and the current layer's image
  vkuObjectsAndLayers = 6,  // a stream with the whole layer stack (layers file)
};

struct TVkUndoStoreInfo {
  TVkUndoSource Source = vkuUnknown;
  std::string Caption;
  int32_t Operation = 0;
  int32_t MViewIndex = -1;
  int32_t LayerIndex = -1;
};

// One snapshot: either a bitmap or a stream, owned.
class TVkUndoObject {
 public:
  explicit TVkUndoObject(std::unique_ptr<TVkBitmap> bitmap);
  explicit TVkUndoObject(std::unique_ptr<TStream> stream);
  ~TVkUndoObject();
  TVkUndoObject(const TVkUndoObject&) = delete;
  TVkUndoObject& operator=(const TVkUndoObject&) = delete;

  TVkBitmap* Bitmap() const { return fBitmap.get(); }  // nullptr for a stream
  TStream* Stream() const { return fStream.get(); }    // nullptr for a bitmap

 private:
  std::unique_ptr<TVkBitmap> fBitmap;
  std::unique_ptr<TStream> fStream;
};

// An undo (or redo) entry was saved.
using TVkSaveUndoEvent = std::function<void(void* Sender, TVkUndoSource Source)>;
// An undo (IsUndo) or redo entry is about to be applied; setting Handled skips the restore.
// Index is the entry's MViewIndex, or its LayerIndex when MViewIndex is below 0.
using TVkUndoRedoEvent = std::function<void(void* Sender, bool IsUndo, bool& Handled, int Index,
                                            TVkUndoObject* Obj, TVkUndoSource Source)>;

class TVkUndoStore {
 public:
  TVkUndoStore();
  ~TVkUndoStore();
  TVkUndoStore(const TVkUndoStore&) = delete;
  TVkUndoStore& operator=(const TVkUndoStore&) = delete;

  // Appends Obj with a fresh info record (empty caption, LayerIndex -1).
  void Add(std::unique_ptr<TVkUndoObject> Obj, TVkUndoSource Source, int32_t Operation,
           int32_t MViewIndex);
  int32_t Count() const { return static_cast<int32_t>(fObjects.size()); }
  // Removes entry idx; an index out of range is ignored. With bFreeUndoImg false the object is
  // expected to have been handed on with TakeObject first; whatever is left is freed anyway.
  void ClearAt(int32_t idx, bool bFreeUndoImg = true);
  void ClearAll();
  // Hands the object of entry idx to the caller, leaving the entry without object.
  std::unique_ptr<TVkUndoObject> TakeObject(int32_t idx);

  // Entry fields; outside the range: "" / nullptr / vkuUnknown / 0 / -1, writes ignored.
  std::string Captions(int32_t idx) const;
  void SetCaptions(int32_t idx, const std::string& value);
  TVkUndoObject* UndoObjects(int32_t idx) const;
  TVkUndoSource UndoSources(int32_t idx) const;
  int32_t UndoOperations(int32_t idx) const;
  void SetUndoOperations(int32_t idx, int32_t value);
  int32_t MViewIndexes(int32_t idx) const;
  void SetMViewIndexes(int32_t idx, int32_t value);
  int32_t LayerIndexes(int32_t idx) const;
  void SetLayerIndexes(int32_t idx, int32_t value);
  const TVkUndoStoreInfo* Info(int32_t idx) const;

  // Source, operation, caption and, as Index, MViewIndex or, when that is below 0, LayerIndex.
  void GetInfo(int32_t Idx, TVkUndoSource& Source, int32_t& Operation, std::string& Caption,
               int32_t& Index) const;

 private:
  bool Valid(int32_t idx) const { return idx >= 0 && idx < Count(); }

  std::vector<std::unique_ptr<TVkUndoObject>> fObjects;
  std::vector<TVkUndoStoreInfo> fInfos;
};

}  // namespace tessaly
