/*
 * Keeps undo snapshots in step with their info records: two parallel vectors share one index,
 * additions go to the end of both and removals erase from both. The accessors check the index
 * first, so one that is out of range neither reads nor writes an entry. Taking an object out
 * leaves a null slot, and the entry still counts until it is cleared.
 */
#include "proc/vkundostore.h"

#include "bitmap/vkxBitmaps.h"
#include "platform/vkstreams.h"

namespace tessaly {

TVkUndoObject::TVkUndoObject(std::unique_ptr<TVkBitmap> bitmap) : fBitmap(std::move(bitmap)) {}
TVkUndoObject::TVkUndoObject(std::unique_ptr<TStream> stream) : fStream(std::move(stream)) {}
// Defined here because the header only forward-declares the bitmap and stream types, and
// unique_ptr needs them complete to delete them.
TVkUndoObject::~TVkUndoObject() = default;

TVkUndoStore::TVkUndoStore() = default;
TVkUndoStore::~TVkUndoStore() {
  ClearAll();
}

void TVkUndoStore::Add(std::unique_ptr<TVkUndoObject> Obj, TVkUndoSource Source, int32_t Operation,
                       int32_t MViewIndex) {
  TVkUndoStoreInfo info;
  info.Source = Source;
  info.Operation = Operation;
  info.MViewIndex = MViewIndex;
  fObjects.push_back(std::move(Obj));
  fInfos.push_back(std::move(info));
}

void TVkUndoStore::ClearAt(int32_t idx, bool /*bFreeUndoImg*/) {
  if (!Valid(idx)) return;
  // Later entries move down by one, so indices and Info pointers that callers still hold no longer
  // match.
  fObjects.erase(fObjects.begin() + idx);
  fInfos.erase(fInfos.begin() + idx);
}

void TVkUndoStore::ClearAll() {
  // Newest first, so that the objects go in the reverse order of their creation.
  while (!fObjects.empty()) fObjects.pop_back();
  fInfos.clear();
}

std::unique_ptr<TVkUndoObject> TVkUndoStore::TakeObject(int32_t idx) {
  if (!Valid(idx)) return nullptr;
  // The moved-from slot holds null: Count stays the same and UndoObjects returns null for it.
  return std::move(fObjects[idx]);
}

std::string TVkUndoStore::Captions(int32_t idx) const {
  return Valid(idx) ? fInfos[idx].Caption : std::string();
}
void TVkUndoStore::SetCaptions(int32_t idx, const std::string& value) {
  if (Valid(idx)) fInfos[idx].Caption = value;
}
TVkUndoObject* TVkUndoStore::UndoObjects(int32_t idx) const {
  return Valid(idx) ? fObjects[idx].get() : nullptr;
}
TVkUndoSource TVkUndoStore::UndoSources(int32_t idx) const {
  return Valid(idx) ? fInfos[idx].Source : vkuUnknown;
}
int32_t TVkUndoStore::UndoOperations(int32_t idx) const {
  return Valid(idx) ? fInfos[idx].Operation : 0;
}
void TVkUndoStore::SetUndoOperations(int32_t idx, int32_t value) {
  if (Valid(idx)) fInfos[idx].Operation = value;
}
int32_t TVkUndoStore::MViewIndexes(int32_t idx) const {
  return Valid(idx) ? fInfos[idx].MViewIndex : -1;
}
void TVkUndoStore::SetMViewIndexes(int32_t idx, int32_t value) {
  if (Valid(idx)) fInfos[idx].MViewIndex = value;
}
int32_t TVkUndoStore::LayerIndexes(int32_t idx) const {
  return Valid(idx) ? fInfos[idx].LayerIndex : -1;
}
void TVkUndoStore::SetLayerIndexes(int32_t idx, int32_t value) {
  if (Valid(idx)) fInfos[idx].LayerIndex = value;
}
const TVkUndoStoreInfo* TVkUndoStore::Info(int32_t idx) const {
  return Valid(idx) ? &fInfos[idx] : nullptr;
}

void TVkUndoStore::GetInfo(int32_t Idx, TVkUndoSource& Source, int32_t& Operation,
                           std::string& Caption, int32_t& Index) const {
  Source = UndoSources(Idx);
  Operation = UndoOperations(Idx);
  Caption = Captions(Idx);
  Index = MViewIndexes(Idx);
  // An entry with MViewIndex -1 and LayerIndex 2 yields 2; an invalid Idx yields -1 from both.
  if (Index < 0) Index = LayerIndexes(Idx);
}

}  // namespace tessaly
