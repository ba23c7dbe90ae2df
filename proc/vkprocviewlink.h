// What the processing component needs of an image view, in one place: the current bitmap, the
// layers, the layer records, the selection and the view's update signals.
#pragma once

#include <functional>

namespace tessaly {

class TStream;
class TVarnokeProc;
class TVarnokeView;
class TVkBitmap;
class TVkMask;

namespace procview {

TVkBitmap* CurrentBitmap(TVarnokeView& view);
// The view holds a usable bitmap for its current layer.
bool CurrentBitmapValid(TVarnokeView& view);
// Waits for a picture the view may still be loading in the background.
void WaitForImage(TVarnokeView& view);
int LayerCount(TVarnokeView& view);
int CurrentLayerIndex(TVarnokeView& view);
// The bitmap of layer index (nullptr when that layer holds none).
TVkBitmap* LayerBitmap(TVarnokeView& view, int index);

// Registration with the view's bitmap-change and destruction notifications.
struct TViewRegistration {
  int BitmapChange = 0;
  int Destroy = 0;
};
TViewRegistration Register(TVarnokeView& view, std::function<void()> onBitmapChange,
                           std::function<void()> onDestroy);
void Unregister(TVarnokeView& view, const TViewRegistration& registration);

// Lets Proc serve the view's layer undo steps (insertion, removal, arrangement); nullptr stops.
void SetLayerUndoHooks(TVarnokeView& view, TVarnokeProc* Proc);

// The selection mask in bitmap coordinates, or nullptr when nothing is selected.
TVkMask* SelectionMask(TVarnokeView& view);
void SaveSelection(TVarnokeView& view, TStream& stream);
void LoadSelection(TVarnokeView& view, TStream& stream);

// Layer records: every layer bottom first, properties only except the current layer's image
// when WithCurrentImage; reading matches records to layers by their identifier.
void SaveLayerRecords(TVarnokeView& view, TStream& stream, bool WithCurrentImage);
void LoadLayerRecords(TVarnokeView& view, TStream& stream);
// The whole stack as a layers file (uncompressed raw bitmaps) and back (replacing the stack).
void SaveStack(TVarnokeView& view, TStream& stream);
void LoadStack(TVarnokeView& view, TStream& stream);

// After the picture was edited: the view records it, repaints and raises its image-change event.
void ImageEdited(TVarnokeView& view);
void RaiseImageChange(TVarnokeView& view);
void UpdateView(TVarnokeView& view);

}  // namespace procview
}  // namespace tessaly
