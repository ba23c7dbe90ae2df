// The processing component's link to the image view.
#include "proc/vkprocviewlink.h"

#include <cstdint>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"
#include "platform/vkstreams.h"
#include "proc/varnokeproc.h"

namespace tessaly::procview {

namespace {
// Layer streams hold uncompressed raw bitmaps at the current file version.
constexpr int32_t kRawBitmaps = -2;
constexpr int32_t kLayersVersion = 13600;
// RecordSize, Version, Kind and Guid open every layer record.
constexpr int64_t kRecordHead = 4 + 4 + 4 + 16;

int32_t ReadInt32(TStream& s) {
  int32_t v = 0;
  s.ReadBuffer(&v, 4);
  return v;
}
}  // namespace

TVkBitmap* CurrentBitmap(TVarnokeView& view) {
  return view.VkBitmap();
}
bool CurrentBitmapValid(TVarnokeView& view) {
  return view.VkBitmapValid();
}
// This system never loads pictures in the background, so there is nothing to wait for.
void WaitForImage(TVarnokeView&) {}
int LayerCount(TVarnokeView& view) {
  return view.LayersCount();
}
int CurrentLayerIndex(TVarnokeView& view) {
  return view.LayersCurrent();
}
TVkBitmap* LayerBitmap(TVarnokeView& view, int index) {
  TVkLayer* layer = view.Layer(index);
  return layer->Kind() == vklkImage ? layer->Bitmap() : nullptr;
}

TViewRegistration Register(TVarnokeView& view, std::function<void()> onBitmapChange,
                           std::function<void()> onDestroy) {
  return {view.AddBitmapChangeListener(std::move(onBitmapChange)),
          view.AddDestroyListener(std::move(onDestroy))};
}
void Unregister(TVarnokeView& view, const TViewRegistration& registration) {
  view.RemoveBitmapChangeListener(registration.BitmapChange);
  view.RemoveDestroyListener(registration.Destroy);
}

void SetLayerUndoHooks(TVarnokeView& view, TVarnokeProc* Proc) {
  if (!Proc) {
    view.LayerUndoHooks = TVkLayerUndoHooks{};
    return;
  }
  view.LayerUndoHooks.AutoUndo = [Proc] { return Proc->AutoUndo(); };
  view.LayerUndoHooks.SaveLayersUndo = [Proc](const std::string& Caption) {
    Proc->SaveUndo(Caption, vkuObjectsAndLayers, true, 0, nullptr);
  };
  view.LayerUndoHooks.DropLayerUndo = [Proc](int32_t LayerIndex) {
    Proc->ClearLayerUndo(LayerIndex);
  };
}

// The view keeps no selection of its own (the display widget's selection tools are not part of
// the engine), so there is no region to restrict to and no selection to save.
TVkMask* SelectionMask(TVarnokeView&) {
  return nullptr;
}
void SaveSelection(TVarnokeView&, TStream&) {
  throw EVkException("Selection undo is not available: the view keeps no selection");
}
void LoadSelection(TVarnokeView&, TStream&) {
  throw EVkException("Selection undo is not available: the view keeps no selection");
}

void SaveLayerRecords(TVarnokeView& view, TStream& stream, bool WithCurrentImage) {
  const int current = view.LayersCurrent();
  for (int i = 0; i < view.LayersCount(); ++i) {
    const bool metaOnly = !(WithCurrentImage && i == current);
    view.Layer(i)->SaveToStream(stream, metaOnly, kRawBitmaps, kLayersVersion);
  }
}

void LoadLayerRecords(TVarnokeView& view, TStream& stream) {
  const int64_t end = stream.Size();
  while (end - stream.Position() >= kRecordHead) {
    const int64_t start = stream.Position();
    const int32_t size = ReadInt32(stream);
    ReadInt32(stream);  // version
    ReadInt32(stream);  // kind
    TGUID guid;
    stream.ReadBuffer(&guid, sizeof guid);
    // A record that does not fit the stream ends the walk (nothing after it can be trusted).
    if (size < kRecordHead || start + size > end) {
      stream.SetPosition(start);
      break;
    }
    for (int i = 0; i < view.LayersCount(); ++i) {
      TVkLayer* layer = view.Layer(i);
      if (!(layer->Guid() == guid)) continue;
      stream.SetPosition(start);
      layer->LoadFromStream(stream);
      break;
    }
    stream.SetPosition(start + size);
  }
}

void SaveStack(TVarnokeView& view, TStream& stream) {
  view.LayersSaveToStream(stream, kRawBitmaps, false, false, false, false, nullptr, kLayersVersion);
}

void LoadStack(TVarnokeView& view, TStream& stream) {
  if (!view.LayersLoadFromStream(stream, false, nullptr))
    throw EVkException("The layers undo data cannot be read");
}

void ImageEdited(TVarnokeView& view) {
  view.Update();
  view.ImageChange();
}
void RaiseImageChange(TVarnokeView& view) {
  view.ImageChange();
}
void UpdateView(TVarnokeView& view) {
  view.Update();
}

}  // namespace tessaly::procview
