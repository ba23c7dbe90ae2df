// TVarnokeView: construction, the working bitmap and its listeners, the display state, redraw
// requests and the layer notification dispatch.
#include "layers/varnokeview.h"

#include <algorithm>

#include "bitmap/vkglobals.h"
#include "layers/vklayermessages.h"
#include "platform/vkrounding.h"

namespace tessaly {

const TVkLayerOptions kDefaultLayerOptions = {
    loAllowMultiSelect,    loAutoUndoChangesByUser,  loAutoPromptForImage,
    loAutoFixBorders,      loDragSelection,          loSwapBackgroundProps,
    loShowRichTextToolbar, loAllowReturnsInRichText, loShowRotationGrip,
    loCtrlClickToCopy,     loEdgeSmoothing,          loScaleMultipleLayersAsGroup};

// Starts with one locked image layer holding a 1 x 1 bitmap, so layer 0 exists from the outset.
// That layer owns the bitmap; fVkBitmap only borrows it.
TVarnokeView::TVarnokeView() : fLayerOptions(kDefaultLayerOptions) {
  auto* bitmap = new TVkBitmap();
  bitmap->Allocate(1, 1, vk24RGB, -1, 255);
  auto layer0 = std::make_unique<TVkImageLayer>(this, bitmap, true);  // owns the bitmap
  layer0->SetUpdating(true);
  layer0->SetVisibleBox(false);
  layer0->SetLocked(true);
  layer0->SetUpdating(false);
  fLayers.push_back(std::move(layer0));
  fLayersCurrent = 0;
  fVkBitmap = bitmap;
}

// Bitmap listeners go first, so none is told of changes during teardown. Destroy listeners are
// moved to a local list, so one that unregisters itself does not disturb the loop, and they run
// while the layers still exist.
TVarnokeView::~TVarnokeView() {
  fBitmapListeners.clear();
  const auto destroyListeners = std::move(fDestroyListeners);
  for (const auto& [id, listener] : destroyListeners)
    if (listener) listener();
  fVkBitmap = nullptr;
  fLayers.clear();
}

// ---------- working bitmap ----------

bool TVarnokeView::VkBitmapValid() const {
  return fVkBitmap && fVkBitmap->Width() > 0 && fVkBitmap->Height() > 0;
}

// Both listener lists draw ids from the same counter, so an id belongs to one list only. Removing
// an unknown id does nothing.
int TVarnokeView::AddBitmapChangeListener(std::function<void()> listener) {
  const int id = fNextListenerId++;
  fBitmapListeners.emplace_back(id, std::move(listener));
  return id;
}

void TVarnokeView::RemoveBitmapChangeListener(int id) {
  std::erase_if(fBitmapListeners, [id](const auto& entry) { return entry.first == id; });
}

int TVarnokeView::AddDestroyListener(std::function<void()> listener) {
  const int id = fNextListenerId++;
  fDestroyListeners.emplace_back(id, std::move(listener));
  return id;
}

void TVarnokeView::RemoveDestroyListener(int id) {
  std::erase_if(fDestroyListeners, [id](const auto& entry) { return entry.first == id; });
}

void TVarnokeView::CallBitmapChangeEvents() {
  // A listener may unregister itself (or others) while being told.
  const auto listeners = fBitmapListeners;
  for (const auto& [id, listener] : listeners) {
    // Checks the live list before each call, so a listener removed by an earlier one is skipped.
    // One added during the round waits for the next.
    const bool stillRegistered = std::any_of(fBitmapListeners.begin(), fBitmapListeners.end(),
                                             [id = id](const auto& e) { return e.first == id; });
    if (stillRegistered && listener) listener();
  }
}

// Points the working bitmap at the current layer's own bitmap, or at layer 0's when the current
// layer is not an image. Listeners are told only when the pointer really changes. Call it after
// changing the current index, which may be out of range here without harm.
void TVarnokeView::SyncCurrentLayerBitmap() {
  if (fLayersCurrent < 0 || fLayersCurrent >= LayersCount()) return;
  TVkLayer* current = fLayers[fLayersCurrent].get();
  TVkBitmap* target = current->Kind() == vklkImage ? current->Bitmap() : fLayers[0]->Bitmap();
  if (target == fVkBitmap) return;
  fVkBitmap = target;
  CallBitmapChangeEvents();
}

// ---------- display state ----------

void TVarnokeView::SetZoom(double percent) {
  SetZoomXY(percent, percent);
}

void TVarnokeView::SetZoomXY(double x, double y) {
  // Zero or negative values keep the previous zoom, which protects the divisions by zoom below.
  if (x > 0) fZoomX = x;
  if (y > 0) fZoomY = y;
}

void TVarnokeView::SetClientSize(int32_t width, int32_t height) {
  fClientWidth = std::max(0, width);
  fClientHeight = std::max(0, height);
}

void TVarnokeView::SetViewXY(int32_t x, int32_t y) {
  fViewX = x;
  fViewY = y;
}

void TVarnokeView::SetDisplayOffset(int32_t x, int32_t y) {
  fOffsetX = x;
  fOffsetY = y;
}

double TVarnokeView::VisibleBitmapWidth() const {
  return fClientWidth * 100.0 / fZoomX;
}
double TVarnokeView::VisibleBitmapHeight() const {
  return fClientHeight * 100.0 / fZoomY;
}

int32_t TVarnokeView::XScr2Bmp(int32_t x) const {
  // With view 50, offset 0 and zoom 200, screen 100 becomes (100 + 50) * 100 / 200 = 75, and
  // XBmp2Scr turns 75 back into 100. Below 100 percent the way back can lose pixels: at zoom 50
  // with no scrolling, 75 goes to 37 and returns as 74.
  return static_cast<int32_t>(Trunc((static_cast<double>(x) - fOffsetX + fViewX) * 100.0 / fZoomX));
}
int32_t TVarnokeView::YScr2Bmp(int32_t y) const {
  return static_cast<int32_t>(Trunc((static_cast<double>(y) - fOffsetY + fViewY) * 100.0 / fZoomY));
}
int32_t TVarnokeView::XBmp2Scr(int32_t x) const {
  return static_cast<int32_t>(Trunc(x * fZoomX / 100.0)) - fViewX + fOffsetX;
}
int32_t TVarnokeView::YBmp2Scr(int32_t y) const {
  return static_cast<int32_t>(Trunc(y * fZoomY / 100.0)) - fViewY + fOffsetY;
}

// ---------- redraw and signals ----------

void TVarnokeView::Update() {
  // Requests made under a lock are merged into a single redraw, made by the last UnlockUpdate.
  if (fUpdateLock > 0) {
    fUpdatePending = true;
    return;
  }
  // Cleared before the handler runs, so a request it makes under its own lock is not lost.
  fUpdatePending = false;
  if (OnRedraw) OnRedraw(this);
}

void TVarnokeView::LockUpdate() {
  ++fUpdateLock;
}

void TVarnokeView::UnlockUpdate() {
  // A surplus unlock is ignored; a negative count would spoil the next lock.
  if (fUpdateLock == 0) return;
  if (--fUpdateLock == 0 && fUpdatePending) Update();
}

void TVarnokeView::ImageChange() {
  if (OnImageChange) OnImageChange(this);
}

// ---------- notifications ----------

namespace {

bool IsMouseEvent(TVkLayerEvent e) {
  return e == vklLeftClicked || e == vklRightClicked || e == vklDblClicked || e == vklMouseOver;
}

// Events that OnLayerNotify does not receive (OnLayerNotifyEx does).
bool IsExOnlyEvent(TVkLayerEvent e) {
  return e == vklBeginResizing || e == vklBeginRotating || e == vklBeginMoving ||
         e == vklBeginCreating || e == vklBeforeRemove || e == vklRemoved;
}

// Decides which events also raise OnImageChange. Selection events are left out, since they change
// the working bitmap's listeners' view and not the picture.
bool ChangesPicture(TVkLayerEvent e) {
  switch (e) {
    case vklMoved:
    case vklResized:
    case vklRotated:
    case vklEdited:
    case vklCreated:
    case vklAction:
    case vklArranged:
    case vklRemoved:
    case vklEditedProps:
    case vklMerged:
    case vklGrouped:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Tells the handlers first and raises the follow-up signal afterwards. OnLayerNotify gets only
// events with a valid index, while OnLayerNotifyEx also gets the begin and remove events and
// indexes outside the list. A mouse event with a negative index is dropped for both.
void TVarnokeView::DoLayerNotify(int32_t index, TVkLayerEvent event) {
  if (IsMouseEvent(event) && index < 0) return;
  if (OnLayerNotify || OnLayerNotifyEx) {
    const bool valid = index >= 0 && index < LayersCount();
    if (OnLayerNotify && valid && !IsExOnlyEvent(event)) OnLayerNotify(this, index, event);
    if (OnLayerNotifyEx) OnLayerNotifyEx(this, index, event);
  }
  if (ChangesPicture(event))
    ImageChange();
  else if (event == vklSelected || event == vklDeselected)
    CallBitmapChangeEvents();
}

// ---------- list access ----------

TVkLayer* TVarnokeView::Layer(int32_t index) const {
  if (index < 0 || index >= LayersCount()) throw EVkException(IndexOutOfBoundsMessage(index));
  return fLayers[index].get();
}

int32_t TVarnokeView::IndexOfLayer(const TVkLayer* layer) const {
  for (int32_t i = 0; i < LayersCount(); ++i)
    if (fLayers[i].get() == layer) return i;
  return -1;
}

// The index is clamped, so -1 inserts at the front and a large value appends. The current index is
// not shifted and nobody is notified; both are left to the caller.
void TVarnokeView::InsertLayerRaw(int32_t index, std::unique_ptr<TVkLayer> layer) {
  index = std::clamp(index, 0, LayersCount());
  layer->SetOwner(this);
  fLayers.insert(fLayers.begin() + index, std::move(layer));
}

std::unique_ptr<TVkLayer> TVarnokeView::ExtractLayerRaw(int32_t index) {
  Layer(index);  // bounds check
  std::unique_ptr<TVkLayer> layer = std::move(fLayers[index]);
  fLayers.erase(fLayers.begin() + index);
  // The extracted layer takes its bitmap along, so the view must not keep pointing at it. The
  // working bitmap stays null until SyncCurrentLayerBitmap chooses another.
  if (layer->Kind() == vklkImage && layer->Bitmap() == fVkBitmap) fVkBitmap = nullptr;
  return layer;
}

// Stores the index without checking it, switching the working bitmap or notifying.
void TVarnokeView::SetLayersCurrentRaw(int32_t v) {
  fLayersCurrent = v;
}

void TVarnokeView::SaveUndoStep(const std::string& caption) {
  const TVkLayerUndoHooks& h = LayerUndoHooks;
  // A step is saved only when both hooks are set and automatic undo is switched on.
  if (h.SaveLayersUndo && h.AutoUndo && h.AutoUndo()) h.SaveLayersUndo(caption);
}

}  // namespace tessaly
