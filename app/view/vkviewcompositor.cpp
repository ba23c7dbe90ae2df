/*
 * Keeps a flattened image of the view's layers and repaints only the part that changed. Sync
 * captures the state of each layer, compares it with the state from the previous call, and
 * collects the old and new bounds of changed layers into one area. Recompose then clears that area
 * and draws the layers over it in index order, layer 0 first. Fingerprints and rasters carry over
 * between calls, so an untouched bitmap is not converted again.
 */
#include "app/view/vkviewcompositor.h"

#include <QPainter>
#include <QTransform>
#include <cmath>
#include <unordered_map>

#include "app/view/vkqtimage.h"

namespace tessaly {

namespace {

// Layer placement in layer 0 pixels: box (PosX, PosY, Width, Height), rotated about its
// rotation centre (counter-clockwise for positive angles, as the engine's Rotate), flipped.
QTransform LayerTransform(double posX, double posY, double width, double height, double rotate,
                          double cx, double cy, int flip, int rasterW, int rasterH) {
  // Qt applies the last call to a point first: flip in raster pixels, scale to the box, rotate,
  // then move into place. The angle is negated because Qt turns clockwise for positive values with
  // y pointing down. The centre is a fraction of the box, so 0.5 is its middle.
  QTransform t;
  t.translate(posX, posY);
  if (rotate != 0) {
    t.translate(width * cx, height * cy);
    t.rotate(-rotate);
    t.translate(-width * cx, -height * cy);
  }
  t.scale(width / rasterW, height / rasterH);
  // Mirroring sends x to -x, and the shift brings it back into the raster: for a width of 100, 0
  // goes to 100 and 100 to 0.
  if (flip == fdHorizontal) t.translate(rasterW, 0).scale(-1, 1);
  if (flip == fdVertical) t.translate(0, rasterH).scale(1, -1);
  return t;
}

}  // namespace

bool TVkViewCompositor::LayerState::SameGeometry(const LayerState& o) const {
  return PosX == o.PosX && PosY == o.PosY && Width == o.Width && Height == o.Height &&
         Rotate == o.Rotate && Opacity == o.Opacity && Flip == o.Flip &&
         Transparency == o.Transparency && Visible == o.Visible && CenterX == o.CenterX &&
         CenterY == o.CenterY && Opaque == o.Opaque;
}

void TVkViewCompositor::SetAlphaEnabled(bool Enabled) {
  // Takes effect at the next Sync, where layer 0's Opaque value differs and forces a new raster
  // and a repaint.
  fAlphaEnabled = Enabled;
}

void TVkViewCompositor::Reset() {
  fStates.clear();
  fComposite = QImage();
  fValid = false;
  fContentSuspect = true;
}

QRectF TVkViewCompositor::LayerBounds(TVkLayer& Layer) {
  const double w = Layer.WidthD(), h = Layer.HeightD();
  QTransform t = LayerTransform(Layer.PosXD(), Layer.PosYD(), w, h, Layer.Rotate(),
                                Layer.RotateCenterX(), Layer.RotateCenterY(), fdNone, 1, 1);
  return t.mapRect(QRectF(0, 0, std::max(w, 0.0), std::max(h, 0.0)));
}

TVkViewCompositor::LayerState TVkViewCompositor::Capture(int Index, const LayerState* Previous) {
  LayerState s;
  TVkLayer* layer = fView.Layer(Index);
  s.Layer = layer;
  s.Bitmap = layer->Bitmap();
  s.PosX = layer->PosXD();
  s.PosY = layer->PosYD();
  s.Width = layer->WidthD();
  s.Height = layer->HeightD();
  s.Rotate = layer->Rotate();
  s.CenterX = layer->RotateCenterX();
  s.CenterY = layer->RotateCenterY();
  s.Flip = layer->Flip();
  s.Opacity = layer->Opacity();
  s.Transparency = layer->Transparency();
  s.Visible = layer->Visible();
  s.Opaque = Index == 0 && !fAlphaEnabled;
  s.Bounds = LayerBounds(*layer);
  const bool sameObject = Previous && Previous->Bitmap == s.Bitmap && Previous->Opaque == s.Opaque;
  // Skips reading the pixels altogether, so a bitmap edited in place is noticed only while
  // fContentSuspect is set.
  if (sameObject && !fContentSuspect) {
    s.Fingerprint = Previous->Fingerprint;
    s.Raster = Previous->Raster;
    return s;
  }
  s.Fingerprint = s.Bitmap ? BitmapFingerprint(*s.Bitmap) : 0;
  // Equal content in the same bitmap keeps the old raster and saves the conversion.
  if (sameObject && Previous->Fingerprint == s.Fingerprint)
    s.Raster = Previous->Raster;
  else if (s.Bitmap)
    s.Raster = ToQImage(*s.Bitmap, !s.Opaque);
  return s;
}

QRect TVkViewCompositor::Sync() {
  TVkLayer* base = fView.Layer(0);
  const int w0 = std::max(0, base->Width()), h0 = std::max(0, base->Height());
  const QRect whole(0, 0, w0, h0);
  // Points into fStates, which must therefore stay unchanged until the loop is done; the new
  // states gather in next.
  std::unordered_map<TVkLayer*, const LayerState*> previous;
  for (const auto& s : fStates) previous[s.Layer] = &s;

  std::vector<LayerState> next;
  next.reserve(fView.LayersCount());
  bool orderChanged = !fValid || fStates.size() != size_t(fView.LayersCount());
  QRectF dirty;
  for (int i = 0; i < fView.LayersCount(); ++i) {
    auto it = previous.find(fView.Layer(i));
    const LayerState* prev = it == previous.end() ? nullptr : it->second;
    next.push_back(Capture(i, prev));
    LayerState& s = next.back();
    // A new layer, or one at another index, changes the stacking, so the whole image is repainted
    // instead of tracking areas.
    if (!prev || i >= int(fStates.size()) || fStates[i].Layer != s.Layer) {
      orderChanged = true;
      continue;
    }
    const bool pixels = prev->Fingerprint != s.Fingerprint || prev->Bitmap != s.Bitmap ||
                        prev->Raster.size() != s.Raster.size();
    // The old bounds are needed as well, to clear the place a moved or hidden layer has left.
    if (pixels || !s.SameGeometry(*prev)) dirty = dirty.united(prev->Bounds).united(s.Bounds);
  }
  fStates = std::move(next);
  fContentSuspect = false;
  // A new QImage starts with undefined pixels, so a change of size asks for a full repaint.
  if (fComposite.size() != whole.size()) {
    fComposite = QImage(std::max(1, w0), std::max(1, h0), QImage::Format_ARGB32_Premultiplied);
    orderChanged = true;
  }
  fValid = true;
  // Fractional bounds round outwards, 10.3 to 20.6 becoming 10 to 21, so partly covered pixels are
  // repainted. An empty result means nothing was redrawn.
  QRect area = orderChanged ? whole : dirty.toAlignedRect().intersected(whole);
  if (!area.isEmpty()) Recompose(area);
  return area;
}

void TVkViewCompositor::Recompose(const QRect& Area) {
  QPainter p(&fComposite);
  // Source mode replaces the old pixels; transparent drawn with SourceOver would leave them in
  // place.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(Area, Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Without the clip, translucent layers would blend a second time onto pixels outside the cleared
  // area.
  p.setClipRect(Area);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const LayerState& s : fStates) {
    if (!s.Visible || s.Raster.isNull() || s.Width <= 0 || s.Height <= 0) continue;
    if (!s.Bounds.intersects(QRectF(Area))) continue;
    // Both factors scale the layer: Opacity 0.5 with Transparency 128 gives about 0.25, and
    // Transparency 255 leaves Opacity alone.
    p.setOpacity(std::clamp(s.Opacity, 0.0, 1.0) * std::clamp(s.Transparency, 0, 255) / 255.0);
    const bool plain = s.Rotate == 0 && s.Flip == fdNone && s.Width == s.Raster.width() &&
                       s.Height == s.Raster.height() && s.PosX == std::floor(s.PosX) &&
                       s.PosY == std::floor(s.PosY);
    if (plain) {
      // Unscaled at a whole-pixel position: a straight copy of the covered part.
      const QRect target =
          QRect(int(s.PosX), int(s.PosY), s.Raster.width(), s.Raster.height()).intersected(Area);
      if (!target.isEmpty())
        p.drawImage(target.topLeft(), s.Raster, target.translated(-int(s.PosX), -int(s.PosY)));
    } else {
      p.setTransform(LayerTransform(s.PosX, s.PosY, s.Width, s.Height, s.Rotate, s.CenterX,
                                    s.CenterY, s.Flip, s.Raster.width(), s.Raster.height()));
      p.drawImage(0, 0, s.Raster);
      // The plain branch draws in untransformed coordinates, so the next layer must not inherit
      // this transform.
      p.resetTransform();
    }
  }
}

}  // namespace tessaly
