// The display composition of a view's layer stack: every visible layer drawn over the ones
// below it into one premultiplied ARGB picture of layer 0's size. Each layer's pixels are
// converted once and kept; a change of one layer (position, size, rotation, visibility,
// transparency or pixels) recomposes only the rectangle it covered before and covers now.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <vector>

#include "layers/varnokeview.h"

namespace tessaly {

class TVkViewCompositor {
 public:
  explicit TVkViewCompositor(TVarnokeView& View) : fView(View) {}

  // Layer 0 shows its alpha channel (off: its pixels are shown opaque).
  void SetAlphaEnabled(bool Enabled);
  bool AlphaEnabled() const { return fAlphaEnabled; }
  // Pixels of some layers may have changed: the next Sync compares fingerprints.
  void MarkContentChanged() { fContentSuspect = true; }
  // Forgets everything; the next Sync recomposes the whole picture.
  void Reset();

  // Brings the composition up to date with the stack; answers the rectangle (in layer 0
  // pixels) that was recomposed, empty when nothing changed.
  QRect Sync();
  // The composition (layer 0's size); valid after Sync.
  const QImage& Composition() const { return fComposite; }

  // The rectangle a layer covers in layer 0 pixels (rotation included), before clipping.
  static QRectF LayerBounds(TVkLayer& Layer);

 private:
  struct LayerState {
    TVkLayer* Layer = nullptr;
    TVkBitmap* Bitmap = nullptr;
    uint64_t Fingerprint = 0;
    QImage Raster;
    QRectF Bounds;
    double PosX = 0, PosY = 0, Width = 0, Height = 0, Rotate = 0, Opacity = 1;
    double CenterX = 0.5, CenterY = 0.5;
    int Flip = fdNone;
    int Transparency = 255;
    bool Visible = true;
    bool Opaque = false;  // layer 0 with alpha disabled
    bool SameGeometry(const LayerState& o) const;
  };
  LayerState Capture(int Index, const LayerState* Previous);
  void Recompose(const QRect& Area);

  TVarnokeView& fView;
  std::vector<LayerState> fStates;
  QImage fComposite;
  bool fAlphaEnabled = true;
  bool fContentSuspect = true;
  bool fValid = false;
};

}  // namespace tessaly
