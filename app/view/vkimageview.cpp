/*
 * Shows a layered image in a scroll area and turns mouse, wheel, gesture and key input into
 * zooming, scrolling, selections and layer edits. Layout is the hub: it centres the image or
 * clamps the scroll, then passes the geometry to the engine view and the scroll bars, so code that
 * changes fZoom, fScrollX or fScrollY must call it before coordinates are converted. Painting runs
 * from paintEvent through RenderFrame, which brings the composition up to date and draws the
 * overlays last. A mouse press picks fTool, moves feed it and the release ends it, except for a
 * polygon, which spans several clicks.
 */
#include "app/view/vkimageview.h"

#include <QDragEnterEvent>
#include <QGestureEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QScrollBar>
#include <QUrl>
#include <QWindow>
#include <array>
#include <cmath>

#include "app/view/vkcursors.h"
#include "app/view/vkqtimage.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// Zoom percentages in ascending order; NextZoomStep relies on that order in both directions.
constexpr std::array<double, 30> kZoomSteps = {
    1,   2,   3,   5,   8,   10,   15,   20,   25,   33,   50,   66,   75,   100,  150,
    200, 300, 400, 600, 800, 1000, 1200, 1600, 2000, 2400, 3200, 4000, 5000, 6400, 8000};

// Returns the nearest step strictly beyond zoom, so 110 goes in to 150 and out to 100. The 1e-9
// margin keeps a zoom that equals a step, give or take rounding, from returning that same step.
// Where no step lies beyond, the outermost one is returned.
double NextZoomStep(double zoom, bool in) {
  if (in) {
    for (double s : kZoomSteps)
      if (s > zoom + 1e-9) return s;
    return kZoomSteps.back();
  }
  for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
    if (*it < zoom - 1e-9) return *it;
  return kZoomSteps.front();
}

// Puts a premultiplied pixel over an opaque background. The channels of p already carry their
// alpha, so only the background is weighted, by 255 - a. The shifts are a rounded division by 255:
// b = 204 and ia = 128 give t = 26240 and a result of 102, for 102.4 exactly.
inline QRgb OverBackground(QRgb p, QRgb back) {
  const uint32_t a = qAlpha(p);
  if (a == 255) return p;
  const uint32_t ia = 255 - a;
  auto ch = [&](int shift) {
    const uint32_t b = (back >> shift) & 0xFF;
    const uint32_t t = b * ia + 128;
    return (((p >> shift) & 0xFF) + ((t + (t >> 8)) >> 8)) & 0xFF;
  };
  return 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Mixes color into an opaque pixel with weight a out of 255, ignoring the alpha of color itself.
// Adding 127 rounds the division: black over white with a = 150 gives 105.
inline QRgb Blend(QRgb under, QRgb color, uint32_t a) {
  auto ch = [&](int shift) {
    const uint32_t u = (under >> shift) & 0xFF, c = (color >> shift) & 0xFF;
    return (u * (255 - a) + c * a + 127) / 255;
  };
  return 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

constexpr QRgb kChessLight = 0xFFFFFFFF;
constexpr QRgb kChessDark = 0xFFCCCCCC;

}  // namespace

// fCompositor is built from *fView, so fView has to be declared before it in the class.
TVkImageView::TVkImageView(QWidget* parent)
    : QAbstractScrollArea(parent), fView(std::make_unique<TVarnokeView>()), fCompositor(*fView) {
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  // Moves must arrive without a pressed button too: the cursor changes over handles, and an open
  // polygon draws a line to the mouse between clicks.
  viewport()->setMouseTracking(true);
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt then doesn't erase the viewport before a paint, so paintEvent has to cover the whole
  // requested area with opaque pixels.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->grabGesture(Qt::PinchGesture);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
  fView->SetBackground(clWhite);
  fView->OnRedraw = [this](TVarnokeView*) { Update(); };
  fAntsTimer.setInterval(150);
  connect(&fAntsTimer, &QTimer::timeout, this, [this] {
    // The dash pattern of the selection outline is 4 on and 4 off, so a phase that wraps at 8
    // repeats without a jump.
    fAntsPhase = (fAntsPhase + 1) % 8;
    viewport()->update();
  });
  SetViewCursor(Qt::ArrowCursor);
  Layout();
}

// fIO and fProc are attached to the view and go before it. The callback captures this, so it is
// cleared before the members are torn down and a late redraw can't reach a half-destroyed widget.
TVkImageView::~TVkImageView() {
  fIO.reset();
  fProc.reset();
  fView->OnRedraw = nullptr;
}

// Created and attached at the first call, so a view that never asks for it doesn't pay for it;
// Proc works the same way.
TVarnokeIO& TVkImageView::IO() {
  if (!fIO) {
    fIO = std::make_unique<TVarnokeIO>();
    fIO->SetAttachedVarnokeView(fView.get());
  }
  return *fIO;
}

TVarnokeProc& TVkImageView::Proc() {
  if (!fProc) {
    fProc = std::make_unique<TVarnokeProc>(this);
    fProc->SetAttachedVarnoke(fView.get());
  }
  return *fProc;
}

// For changed pixels or layers: the compositor is told that its result is out of date. The
// engine's OnRedraw ends here too. Where only geometry changed, Invalidate does without that mark.
void TVkImageView::Update() {
  fCompositor.MarkContentChanged();
  Layout();
  viewport()->update();
}

void TVkImageView::Invalidate() {
  Layout();
  viewport()->update();
}

void TVkImageView::Blank() {
  // A running tool goes first, as it may hold the index of a layer that is about to be removed.
  CancelInteraction();
  fView->LayersClear(true);
  TVkBitmap& bmp = VkBitmap();
  // What remains is a single pixel in the background colour, cut to its 24 colour bits.
  bmp.Allocate(1, 1, vk24RGB, double(ColorToRGB(Background()) & 0xFFFFFF));
  bmp.RemoveAlphaChannel();
  Deselect();
  Update();
}

// ---------- zoom, fit, scroll ----------

double TVkImageView::DevicePixelRatio() const {
  // A positive override replaces the screen's ratio in all the conversions below; zero or less
  // gives the screen's ratio back.
  return fDprOverride > 0 ? fDprOverride : viewport()->devicePixelRatioF();
}

void TVkImageView::SetDevicePixelRatio(double Ratio) {
  fDprOverride = Ratio;
  Invalidate();
}

void TVkImageView::Layout() {
  // Setting the bars below calls scrollContentsBy, which would read half-updated bars back into
  // the scroll and lay out again; the flag stops both.
  if (fInLayout) return;
  fInLayout = true;
  const double dpr = DevicePixelRatio();
  // Device pixels per image pixel: a zoom of 150 at a ratio of 2 gives 3. The scroll, offset and
  // client sizes here are in device pixels as well.
  const double z = fZoom / 100.0 * dpr;
  TVkLayer* base = fView->Layer(0);
  const int w0 = std::max(0, base->Width()), h0 = std::max(0, base->Height());
  const int cw = int(Trunc(w0 * z)), ch = int(Trunc(h0 * z));
  const int vw = int(std::lround(viewport()->width() * dpr));
  const int vh = int(std::lround(viewport()->height() * dpr));
  // An image that fits is centred and can't scroll; a larger one has no offset and its scroll is
  // clamped. So on each axis at least one of the two is zero: 500 pixels in a viewport of 800 give
  // an offset of 150.
  if (cw <= vw) {
    fOffsetX = (vw - cw) / 2;
    fScrollX = 0;
  } else {
    fOffsetX = 0;
    fScrollX = std::clamp(fScrollX, 0, cw - vw);
  }
  if (ch <= vh) {
    fOffsetY = (vh - ch) / 2;
    fScrollY = 0;
  } else {
    fOffsetY = 0;
    fScrollY = std::clamp(fScrollY, 0, ch - vh);
  }
  // The engine works in device pixels, so its zoom includes the ratio. Code that reads ZoomX()
  // gets this value and not fZoom.
  fView->SetZoomXY(z * 100.0, z * 100.0);
  fView->SetClientSize(vw, vh);
  fView->SetViewXY(fScrollX, fScrollY);
  fView->SetDisplayOffset(fOffsetX, fOffsetY);
  auto setBar = [&](QScrollBar* bar, int content, int client, int scroll, int logicalClient) {
    // The bars count logical pixels. Rounding the range up keeps the last device pixel in reach:
    // 201 hidden pixels at a ratio of 2 give a range of 101, and the clamp above brings the
    // resulting 202 back to 201.
    bar->setRange(0, std::max(0, int(std::ceil((content - client) / dpr))));
    bar->setPageStep(logicalClient);
    // One step scrolls by about one image pixel, but never by less than one logical pixel.
    bar->setSingleStep(std::max(1, int(std::lround(z / dpr))));
    bar->setValue(int(std::lround(scroll / dpr)));
  };
  setBar(horizontalScrollBar(), cw, vw, fScrollX, viewport()->width());
  setBar(verticalScrollBar(), ch, vh, fScrollY, viewport()->height());
  fInLayout = false;
}

void TVkImageView::ViewChanged() {
  if (OnViewChange) OnViewChange();
}

void TVkImageView::SetZoom(double Percent) {
  ZoomAt(Percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// Zooms so that the image point under Anchor, given in logical viewport pixels, stays where it is.
// An unchanged zoom after clamping returns early, without a repaint or a notice.
void TVkImageView::ZoomAt(double Percent, QPointF Anchor) {
  const double p = std::clamp(Percent, kMinZoom, kMaxZoom);
  if (p == fZoom) return;
  const QPoint dev = ToDevice(Anchor);
  // The point has to be read before fZoom changes, as the conversion uses the engine's present
  // zoom and the present scroll.
  const QPointF b = DeviceToBitmapF(dev);
  fZoom = p;
  Layout();
  const double z = fZoom / 100.0 * DevicePixelRatio();
  // Solves device = b * z - scroll for the scroll: image point 50 under device pixel 100 needs a
  // scroll of 100 when z becomes 4. The Layout that follows clamps this, or centres the image if
  // it fits, in which case the anchor may shift.
  fScrollX = int(std::lround(b.x() * z - dev.x()));
  fScrollY = int(std::lround(b.y() * z - dev.y()));
  Layout();
  viewport()->update();
  ViewChanged();
}

// Takes the tighter of the two directions: an image of 1000 x 500 in a space of 800 x 600 gets 80
// percent, not 120. Without StretchSmall the result stops at 100. An empty base image leaves the
// view as it is.
void TVkImageView::Fit(bool StretchSmall) {
  TVkLayer* base = fView->Layer(0);
  const int w0 = base->Width(), h0 = base->Height();
  if (w0 <= 0 || h0 <= 0) return;
  // The viewport's size without scroll bars, so that bars visible now don't make the fit smaller.
  const QSize avail = maximumViewportSize();
  double z = std::min(double(avail.width()) / w0, double(avail.height()) / h0) * 100.0;
  if (!StretchSmall) z = std::min(z, 100.0);
  // Whole percents from 1 % up: the window's zoom bar keeps whole percents, and a fit rounded
  // up would push the image a pixel past the viewport.
  if (z >= 1) z = std::floor(z);
  if (z <= 0) return;
  const double before = fZoom;
  fZoom = std::clamp(z, kMinZoom, kMaxZoom);
  fScrollX = fScrollY = 0;
  Layout();
  viewport()->update();
  if (fZoom != before) ViewChanged();
}

// Picks the largest zoom at which the whole rectangle fits, then scrolls its top left corner to
// that of the viewport, as far as Layout's clamping allows. Rectangles dragged backwards are
// normalized; empty ones are ignored.
void TVkImageView::ZoomToRect(const QRect& BitmapRect) {
  const QRect r = BitmapRect.normalized();
  if (r.width() <= 0 || r.height() <= 0) return;
  const QSize avail = maximumViewportSize();
  const double z = std::clamp(
      std::min(double(avail.width()) / r.width(), double(avail.height()) / r.height()) * 100.0,
      kMinZoom, kMaxZoom);
  fZoom = z;
  Layout();
  const double dz = fZoom / 100.0 * DevicePixelRatio();
  fScrollX = int(std::lround(r.left() * dz));
  fScrollY = int(std::lround(r.top() * dz));
  Layout();
  viewport()->update();
  ViewChanged();
}

void TVkImageView::SetAutoShrink(bool v) {
  // The two automatic modes are read in resizeEvent, so setting one doesn't refit the image until
  // the next resize.
  fAutoShrink = v;
}
void TVkImageView::SetAutoStretch(bool v) {
  fAutoStretch = v;
}

// Takes device pixels and accepts values out of range, since Layout clamps them. The comparison
// comes after that, so pushing against an edge sends no notice.
void TVkImageView::SetViewXY(int x, int y) {
  const int ox = fScrollX, oy = fScrollY;
  fScrollX = x;
  fScrollY = y;
  Layout();
  viewport()->update();
  if (ox != fScrollX || oy != fScrollY) ViewChanged();
}

// Rounds down, so that a position just left of or above the viewport becomes a negative pixel:
// -0.5 gives -1 and not 0.
QPoint TVkImageView::ToDevice(QPointF Logical) const {
  const double dpr = DevicePixelRatio();
  // A hair of tolerance so that a logical position that is exactly a device pixel's edge
  // (1.5 x 2/3) lands on that pixel despite the rounding of the division.
  return QPoint(int(std::floor(Logical.x() * dpr + 1e-6)),
                int(std::floor(Logical.y() * dpr + 1e-6)));
}

// Goes through the engine's own conversion, which RenderFrame uses too, so a click hits the pixel
// that is painted there.
QPoint TVkImageView::DeviceToBitmap(QPoint Device) const {
  return QPoint(fView->XScr2Bmp(Device.x()), fView->YScr2Bmp(Device.y()));
}

// Like DeviceToBitmap but with the position inside the pixel kept: device pixel 150 with an offset
// of 50, no scroll and z = 4 is image position 25.0. Zoom anchors and the polygon and lasso tools
// need that fraction.
QPointF TVkImageView::DeviceToBitmapF(QPoint device) const {
  const double z = fView->ZoomX() / 100.0;
  return QPointF((device.x() - fOffsetX + fScrollX) / z, (device.y() - fOffsetY + fScrollY) / z);
}

void TVkImageView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  TVkLayer* base = fView->Layer(0);
  const QSize avail = maximumViewportSize();
  // The ratio is left out here because maximumViewportSize is in logical pixels.
  const double z = fZoom / 100.0;
  // Too large in one direction is enough. An image that fits exactly counts as not larger, so only
  // the stretch mode touches it.
  const bool larger = base->Width() * z > avail.width() || base->Height() * z > avail.height();
  if (fAutoShrink && larger)
    Fit(false);
  else if (fAutoStretch && !larger)
    Fit(true);
  else
    Layout();
}

void TVkImageView::scrollContentsBy(int, int) {
  // The bars are being moved by Layout itself, which already holds the right scroll.
  if (fInLayout) return;
  const double dpr = DevicePixelRatio();
  const int ox = fScrollX, oy = fScrollY;
  // Reads the bars instead of the deltas passed in, so rounding between logical and device pixels
  // can't add up over many small scrolls.
  fScrollX = int(std::lround(horizontalScrollBar()->value() * dpr));
  fScrollY = int(std::lround(verticalScrollBar()->value() * dpr));
  Layout();
  viewport()->update();
  if (ox != fScrollX || oy != fScrollY) ViewChanged();
}

// ---------- display settings ----------

void TVkImageView::SetBackgroundStyle(TVkBackgroundStyle v) {
  // RenderFrame reads the background style for each frame it makes, so a repaint is enough and the
  // composition stays valid.
  fBackgroundStyle = v;
  viewport()->update();
}
void TVkImageView::SetBackground(TColor v) {
  fView->SetBackground(v);
  viewport()->update();
}
void TVkImageView::SetChessboardSize(int v) {
  // In logical pixels; RenderFrame multiplies it by the ratio, so the squares keep their apparent
  // size on dense screens.
  fChessSize = std::max(1, v);
  viewport()->update();
}
void TVkImageView::SetEnableAlphaChannel(bool v) {
  fCompositor.SetAlphaEnabled(v);
  viewport()->update();
}
void TVkImageView::SetDisplayGridKind(TVkDisplayGridKind v) {
  fGridKind = v;
  viewport()->update();
}
void TVkImageView::SetGridColor(TColor v) {
  fGridColor = v;
  viewport()->update();
}
void TVkImageView::SetDisplayGridLyr(int v) {
  fGridLayer = v;
  viewport()->update();
}
void TVkImageView::SetHighlightedPixel(QPoint p) {
  // Setting the same pixel again costs no repaint. A negative coordinate switches the highlight
  // off.
  if (p == fHighlighted) return;
  fHighlighted = p;
  viewport()->update();
}
void TVkImageView::SetHighlightedPixelColor(TColor v) {
  fHighlightColor = v;
  viewport()->update();
}

void TVkImageView::SetMouseInteractGeneral(TVkMouseInteract v) {
  // Ends a tool that was started under the old setting, which would otherwise go on receiving
  // moves.
  CancelInteraction();
  fMouseGeneral = v;
}

void TVkImageView::SetMouseInteractLayers(TVkMouseInteractLayers v) {
  CancelInteraction();
  fMouseLayers = v;
  // The engine's layer editing mode is on as long as the set holds at least one entry.
  fView->SetLayerEditingMode(!v.Empty());
  viewport()->update();
}

void TVkImageView::SetViewCursor(int Id) {
  // Remembered because UpdateCursor returns to it when the mouse leaves a handle or a movable
  // layer.
  fCursorId = Id;
  viewport()->setCursor(ViewCursorShape(Id));
}

// Forgets the running tool without undoing it: a layer dragged so far keeps its present place, and
// no closing notice is sent for it.
void TVkImageView::CancelInteraction() {
  fTool = Tool::None;
  fPolygon.clear();
  fToolLayer = -1;
  viewport()->update();
}

// ---------- selection ----------

void TVkImageView::Deselect() {
  // With nothing selected there is no change, so listeners aren't called.
  if (fSelection.Empty()) return;
  fSelection.Clear();
  NotifySelection();
}

// Has to follow each change of the selection: it runs the timer of the moving outline only while
// something is selected, and leaves a running timer alone so that the animation doesn't stutter.
void TVkImageView::NotifySelection() {
  if (fSelection.Empty())
    fAntsTimer.stop();
  else if (!fAntsTimer.isActive())
    fAntsTimer.start();
  viewport()->update();
  if (OnSelectionChange) OnSelectionChange();
}

// ---------- rendering ----------

void TVkImageView::SyncComposition() {
  TVkLayer* base = fView->Layer(0);
  // The selection mask has to match the base image, whose size may have changed since the last
  // frame.
  fSelection.SetSize(base->Width(), base->Height());
  const QRect changed = fCompositor.Sync();
  fView->SetLayersChangePending(false);
  if (!changed.isEmpty() && OnDrawLayer)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (OnDrawLayer) OnDrawLayer();
        },
        Qt::QueuedConnection);
}

// The reference points into the compositor, so use it before the layers change again.
const QImage& TVkImageView::Composition() {
  SyncComposition();
  return fCompositor.Composition();
}

QImage TVkImageView::RenderFrame() {
  return RenderFrame(QRect(QPoint(0, 0), QSize(fView->ClientWidth(), fView->ClientHeight())));
}

// Renders Area, in device pixels of the viewport, in three passes: image over background, pixel
// grid, overlays. The result must not depend on how the viewport is cut into areas, or partial
// repaints would leave seams.
QImage TVkImageView::RenderFrame(const QRect& Area) {
  QImage frame(Area.size(), QImage::Format_ARGB32_Premultiplied);
  if (frame.isNull()) return frame;
  const QImage& comp = Composition();
  // Forced to full alpha, as is the solid background below, because the frame has to be opaque.
  const QRgb outside = palette().color(QPalette::Dark).rgba() | 0xFF000000u;
  const QRgb solid = ToQColor(Background()).rgba() | 0xFF000000u;
  TVkLayer* base = fView->Layer(0);
  // The smaller of both sizes, so that no read goes past the composition if it differs from the
  // base layer.
  const int w0 = std::min(base->Width(), comp.width()),
            h0 = std::min(base->Height(), comp.height());
  const double dpr = DevicePixelRatio();
  // Where the image's top left corner lies on the viewport; negative once the view is scrolled.
  const int originX = fOffsetX - fScrollX, originY = fOffsetY - fScrollY;
  const int endX = originX + int(Trunc(w0 * fView->ZoomX() / 100.0));
  const int endY = originY + int(Trunc(h0 * fView->ZoomY() / 100.0));
  // Which layer 0 pixel each device column and row shows (-1: outside the image), by the very
  // conversion the engine answers for the mouse.
  std::vector<int> cols(Area.width()), rows(Area.height());
  for (int i = 0; i < Area.width(); ++i) {
    const int dx = Area.x() + i;
    // The range test comes first, so the engine is asked only about columns that the image covers;
    // the test after it catches rounding at the edges.
    const int bx = dx >= originX && dx < endX ? fView->XScr2Bmp(dx) : -1;
    cols[i] = bx >= 0 && bx < w0 ? bx : -1;
  }
  for (int j = 0; j < Area.height(); ++j) {
    const int dy = Area.y() + j;
    const int by = dy >= originY && dy < endY ? fView->YScr2Bmp(dy) : -1;
    rows[j] = by >= 0 && by < h0 ? by : -1;
  }
  const bool chess = fBackgroundStyle == vkbsChessboard;
  const int cell = std::max(1, int(std::lround(fChessSize * dpr)));
  // Gives 0 or 1 for the chessboard square along one axis, counted from the image's corner so that
  // the pattern scrolls with the image. With a cell of 8, distance 10 gives 1 and distance 20
  // gives 0. It is called only inside the image, so the distance isn't negative.
  auto band = [&](int d, int origin) { return ((d - origin) / cell) & 1; };
  int prevRow = -2, prevBand = -1;
  for (int j = 0; j < Area.height(); ++j) {
    auto* out = reinterpret_cast<QRgb*>(frame.scanLine(j));
    const int by = rows[j];
    const int dy = Area.y() + j;
    const int yBand = chess && by >= 0 ? band(dy, originY) : 0;
    // A row that shows the same image row and chessboard band as the one above is copied. At 8
    // device pixels per image pixel this saves most of the work. It is also why the grid is drawn
    // in a later pass: grid lines would be copied along.
    if (j > 0 && by == prevRow && yBand == prevBand) {
      std::memcpy(out, frame.constScanLine(j - 1), size_t(Area.width()) * 4);
      continue;
    }
    prevRow = by;
    prevBand = yBand;
    if (by < 0) {
      std::fill_n(out, Area.width(), outside);
      continue;
    }
    const auto* src = reinterpret_cast<const QRgb*>(comp.constScanLine(by));
    for (int i = 0; i < Area.width(); ++i) {
      const int bx = cols[i];
      if (bx < 0) {
        out[i] = outside;
        continue;
      }
      const QRgb back =
          chess ? ((band(Area.x() + i, originX) ^ yBand) ? kChessDark : kChessLight) : solid;
      out[i] = OverBackground(src[bx], back);
    }
  }
  // Pixel grid: a line on the first device column and row of every pixel, where pixels are
  // large enough to leave room for it.
  if (fGridKind == vkdgPixelGrid && fZoom / 100.0 >= kGridMinPixel) {
    const QRgb grid = ToQColor(fGridColor).rgba();
    for (int j = 0; j < Area.height(); ++j) {
      if (rows[j] < 0) continue;
      auto* out = reinterpret_cast<QRgb*>(frame.scanLine(j));
      // The first row of Area has no predecessor in rows, so the engine is asked about the device
      // row just above. A partial repaint then puts its lines exactly where a full one does. The
      // columns below are handled the same way.
      const bool rowEdge = j == 0
                               ? (Area.y() == originY || fView->YScr2Bmp(Area.y() - 1) != rows[j])
                               : rows[j - 1] != rows[j];
      for (int i = 0; i < Area.width(); ++i) {
        if (cols[i] < 0) continue;
        const bool colEdge = i == 0
                                 ? (Area.x() == originX || fView->XScr2Bmp(Area.x() - 1) != cols[i])
                                 : cols[i - 1] != cols[i];
        if (rowEdge || colEdge) out[i] = Blend(out[i], grid, 150);
      }
    }
  }
  DrawOverlays(frame, Area);
  return frame;
}

// The layer's box in device pixels, without its rotation. Both edges are rounded down and one is
// taken off the far edge, since QRect includes its last pixel: position 10 and width 5 at z = 4
// with the origin at 0 cover 40 to 59, and a neighbour at 15 starts at 60.
QRect TVkImageView::LayerScreenRect(int Index) const {
  TVkLayer* layer = fView->Layer(Index);
  const double z = fView->ZoomX() / 100.0;
  const double x0 = fOffsetX - fScrollX + layer->PosXD() * z;
  const double y0 = fOffsetY - fScrollY + layer->PosYD() * z;
  return QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))),
               QPoint(int(std::floor(x0 + layer->WidthD() * z)) - 1,
                      int(std::floor(y0 + layer->HeightD() * z)) - 1));
}

namespace {

// The corners of a layer's box on the screen, rotation included.
QPolygonF LayerScreenPolygon(TVkLayer& layer, const QRect& box) {
  QPolygonF poly(QRectF(box).adjusted(0, 0, 1, 1));
  // A polygon made from a rectangle repeats its first corner at the end; drawPolygon closes the
  // shape itself.
  poly.pop_back();
  if (layer.Rotate() == 0) return poly;
  const QPointF c(box.left() + (box.width()) * layer.RotateCenterX(),
                  box.top() + (box.height()) * layer.RotateCenterY());
  QTransform t;
  // Read from right to left: the centre moves to the origin, the box turns, then it moves back.
  // The sign is flipped because Qt turns clockwise on the screen while layer angles grow
  // counterclockwise, as in DragLayerTool.
  t.translate(c.x(), c.y()).rotate(-layer.Rotate()).translate(-c.x(), -c.y());
  return t.map(poly);
}

// The handles run clockwise from the top left corner: 0 top left, 1 top, 2 top right, 3 right, 4
// bottom right, 5 bottom, 6 bottom left, 7 left. HandleAt, DragLayerTool and the cursor table in
// UpdateCursor all depend on this order.
std::array<QPoint, 8> HandlePoints(const QRect& r) {
  const int cx = (r.left() + r.right() + 1) / 2, cy = (r.top() + r.bottom() + 1) / 2;
  const int l = r.left(), t = r.top(), rr = r.right() + 1, b = r.bottom() + 1;
  return {QPoint(l, t),  QPoint(cx, t), QPoint(rr, t), QPoint(rr, cy),
          QPoint(rr, b), QPoint(cx, b), QPoint(l, b),  QPoint(l, cy)};
}

}  // namespace

// Sits 20 logical pixels above the middle of the unrotated box. Drawing and hit testing both ask
// here, so they can't drift apart.
QPoint TVkImageView::RotationHandle(int Index) const {
  const QRect r = LayerScreenRect(Index);
  return QPoint((r.left() + r.right() + 1) / 2,
                r.top() - int(std::lround(20 * DevicePixelRatio())));
}

void TVkImageView::DrawOverlays(QImage& frame, const QRect& area) {
  QPainter p(&frame);
  // From here on everything is drawn in viewport coordinates, whichever part of it the frame
  // covers.
  p.translate(-area.topLeft());
  const double dpr = DevicePixelRatio();
  const double z = fView->ZoomX() / 100.0;
  auto bmpToDev = [&](double x, double y) {
    return QPointF(fOffsetX - fScrollX + x * z, fOffsetY - fScrollY + y * z);
  };
  // Layer boxes: every layer with LayersDrawBox, else the selected ones; the current one solid
  // with its handles.
  const int current = fView->LayersCurrent();
  // Starts at 1 because layer 0 is the base image, which gets no box.
  for (int i = 1; i < fView->LayersCount(); ++i) {
    TVkLayer* layer = fView->Layer(i);
    const bool isCurrent = i == current;
    if (!layer->Visible() || !layer->VisibleBox() ||
        !(fView->LayersDrawBox() || isCurrent || layer->Selected()))
      continue;
    const QRect box = LayerScreenRect(i);
    const QPolygonF poly = LayerScreenPolygon(*layer, box);
    QPen pen(isCurrent ? QColor(0, 120, 215) : QColor(90, 90, 90));
    pen.setWidthF(std::max(1.0, std::round(dpr)));
    if (!isCurrent) pen.setDashPattern({3, 3});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly);
    if (isCurrent && !fMouseLayers.Empty()) {
      const int hs = int(std::lround(3 * dpr));
      p.setPen(QPen(QColor(0, 120, 215), 1));
      p.setBrush(Qt::white);
      if (fMouseLayers.Contains(mlResizeLayers))
        for (QPoint h : HandlePoints(box))
          p.drawRect(QRect(h.x() - hs, h.y() - hs, 2 * hs, 2 * hs));
      if (fMouseLayers.Contains(mlRotateLayers)) {
        const QPoint rh = RotationHandle(i);
        p.drawLine(rh, QPoint(rh.x(), box.top()));
        p.drawEllipse(rh, hs + 1, hs + 1);
      }
    }
  }
  // Highlighted pixel.
  if (fHighlighted.x() >= 0 && fHighlighted.y() >= 0) {
    const QPointF a = bmpToDev(fHighlighted.x(), fHighlighted.y());
    const QPointF b = bmpToDev(fHighlighted.x() + 1, fHighlighted.y() + 1);
    QColor c = ToQColor(fHighlightColor);
    p.setPen(QPen(c, 1));
    c.setAlpha(90);
    p.setBrush(c);
    // One pixel less on the right and bottom keeps the outline inside the highlighted pixel.
    p.drawRect(QRectF(a, b).adjusted(0, 0, -1, -1));
  }
  // Selection: marching ants along the mask's edges.
  if (!fSelection.Empty()) {
    QVector<QLineF> lines;
    lines.reserve(int(fSelection.Outline().size()));
    for (const QLine& l : fSelection.Outline())
      lines.append(QLineF(bmpToDev(l.x1(), l.y1()), bmpToDev(l.x2(), l.y2())));
    QPen white(Qt::white, std::max(1.0, std::round(dpr)));
    p.setPen(white);
    // A solid white line lies under the black dashes, so the outline shows on both dark and light
    // images.
    p.drawLines(lines);
    QPen black(Qt::black, std::max(1.0, std::round(dpr)));
    black.setDashPattern({4, 4});
    black.setDashOffset(fAntsPhase);
    p.setPen(black);
    p.drawLines(lines);
  }
  // The running selection tool.
  if (fCapture || fTool == Tool::Polygon) {
    QPen band(QColor(0, 120, 215), std::max(1.0, std::round(dpr)));
    band.setDashPattern({3, 3});
    p.setPen(band);
    p.setBrush(Qt::NoBrush);
    const QRect r = DragRectBitmap(fPressDevice, fLastDevice);
    // DragRectBitmap includes its last pixel, so one is added to reach that pixel's far edge.
    const QRectF dr(bmpToDev(r.left(), r.top()), bmpToDev(r.right() + 1, r.bottom() + 1));
    if (fTool == Tool::Rect || fTool == Tool::ZoomRect) p.drawRect(dr);
    if (fTool == Tool::Ellipse) p.drawEllipse(dr);
    if ((fTool == Tool::Polygon || fTool == Tool::Lasso) && !fPolygon.isEmpty()) {
      QPolygonF poly;
      for (QPointF q : fPolygon) poly << bmpToDev(q.x(), q.y());
      // Adds a line from the last corner to the mouse; it isn't part of the polygon until the next
      // click.
      if (fTool == Tool::Polygon) poly << QPointF(fLastDevice);
      p.drawPolyline(poly);
    }
  }
}

void TVkImageView::paintEvent(QPaintEvent* e) {
  const double dpr = DevicePixelRatio();
  const QRect r = e->rect();
  // Rounds outwards, so that device pixels touched only in part are rendered too: logical pixels 1
  // to 2 at a ratio of 1.5 become device pixels 1 to 4.
  const QRect dev(QPoint(int(std::floor(r.x() * dpr)), int(std::floor(r.y() * dpr))),
                  QPoint(int(std::ceil((r.right() + 1) * dpr)) - 1,
                         int(std::ceil((r.bottom() + 1) * dpr)) - 1));
  QImage frame = RenderFrame(dev);
  frame.setDevicePixelRatio(dpr);
  QPainter p(viewport());
  // Dividing by the ratio puts each frame pixel on one device pixel, so the picture isn't
  // resampled.
  p.drawImage(QPointF(dev.x() / dpr, dev.y() / dpr), frame);
}

// ---------- mouse tools ----------

int TVkImageView::LayerAt(QPoint device) const {
  // Searches from the top layer down, so the one in front wins. Hidden, locked and unselectable
  // layers let the click through to those below, and layer 0 is never a hit; -1 means none.
  for (int i = fView->LayersCount() - 1; i >= 1; --i) {
    TVkLayer* layer = fView->Layer(i);
    if (!layer->Visible() || !layer->Selectable() || layer->Locked()) continue;
    const bool transparentHits = fSelectionOptions.Contains(vksoSelectTranspLayers);
    if (layer->PointOverLayer(device.x(), device.y(), transparentHits)) return i;
  }
  return -1;
}

// Returns 0 to 7 for a resize handle in the order of HandlePoints, 8 for the rotation handle, or
// -1. Only the current layer has handles, and only those of an enabled mode count. The tolerance
// is 5 logical pixels each way.
int TVkImageView::HandleAt(QPoint device) const {
  const int cur = fView->LayersCurrent();
  if (cur < 1 || cur >= fView->LayersCount()) return -1;
  const int tol = int(std::lround(5 * DevicePixelRatio()));
  auto near = [&](QPoint h) {
    return std::abs(h.x() - device.x()) <= tol && std::abs(h.y() - device.y()) <= tol;
  };
  if (fMouseLayers.Contains(mlRotateLayers) && near(RotationHandle(cur))) return 8;
  if (fMouseLayers.Contains(mlResizeLayers)) {
    const auto pts = HandlePoints(LayerScreenRect(cur));
    for (int k = 0; k < 8; ++k)
      if (near(pts[k])) return k;
  }
  return -1;
}

// Works for a drag in either direction and includes both end pixels: from column 7 to column 3
// gives 3 to 7, a width of 5. A click alone is thus one pixel.
QRect TVkImageView::DragRectBitmap(QPoint a, QPoint b) const {
  const QPoint pa = DeviceToBitmap(a), pb = DeviceToBitmap(b);
  return QRect(QPoint(std::min(pa.x(), pb.x()), std::min(pa.y(), pb.y())),
               QPoint(std::max(pa.x(), pb.x()), std::max(pa.y(), pb.y())));
}

// Records the layer's box, rotation and the pointer's angle at the press. DragLayerTool computes
// each step from these values and not from the last step, so rounding doesn't build up.
void TVkImageView::BeginLayerTool(Tool tool, int layer, QPoint device, int handle) {
  TVkLayer* l = fView->Layer(layer);
  fTool = tool;
  fToolLayer = layer;
  fToolHandle = handle;
  fToolChanged = false;
  fStartBox = QRectF(l->PosXD(), l->PosYD(), l->WidthD(), l->HeightD());
  fStartRotate = l->Rotate();
  const QRect box = LayerScreenRect(layer);
  const QPointF c(box.left() + box.width() * l->RotateCenterX(),
                  box.top() + box.height() * l->RotateCenterY());
  // Screen y grows downwards; negating it makes angles grow counterclockwise.
  fStartAngle = std::atan2(-(device.y() - c.y()), device.x() - c.x());
  fView->DoLayerNotify(layer, tool == Tool::Move     ? vklBeginMoving
                              : tool == Tool::Resize ? vklBeginResizing
                                                     : vklBeginRotating);
}

void TVkImageView::DragLayerTool(QPoint device, Qt::KeyboardModifiers mods) {
  // A handler called during the drag may have removed layers, so the index is checked at each
  // move.
  if (fToolLayer < 0 || fToolLayer >= fView->LayersCount()) return;
  TVkLayer* l = fView->Layer(fToolLayer);
  const double z = fView->ZoomX() / 100.0;
  const QPointF d((device.x() - fPressDevice.x()) / z, (device.y() - fPressDevice.y()) / z);
  if (fTool == Tool::Move) {
    // Whole pixels, so that the layer's pixels stay on the base image's grid.
    const double nx = double(Round(fStartBox.x() + d.x())),
                 ny = double(Round(fStartBox.y() + d.y()));
    // A move smaller than an image pixel changes nothing and sends no notice. At z = 4, a drag of
    // 9 device pixels is 2.25 image pixels and moves a layer from 0 to 2.
    if (nx == l->PosXD() && ny == l->PosYD()) return;
    l->SetPosXD(nx);
    l->SetPosYD(ny);
    fToolChanged = true;
    fView->DoLayerNotify(fToolLayer, vklMoving);
  } else if (fTool == Tool::Resize) {
    double left = fStartBox.left(), top = fStartBox.top();
    double right = fStartBox.left() + fStartBox.width(),
           bottom = fStartBox.top() + fStartBox.height();
    const int h = fToolHandle;
    const bool moveLeft = h == 0 || h == 6 || h == 7, moveRight = h == 2 || h == 3 || h == 4;
    const bool moveTop = h == 0 || h == 1 || h == 2, moveBottom = h == 4 || h == 5 || h == 6;
    // A dragged side stops one pixel before the opposite one, so the box can't turn inside out or
    // become empty.
    if (moveLeft) left = std::min(right - 1, double(Round(left + d.x())));
    if (moveRight) right = std::max(left + 1, double(Round(right + d.x())));
    if (moveTop) top = std::min(bottom - 1, double(Round(top + d.y())));
    if (moveBottom) bottom = std::max(top + 1, double(Round(bottom + d.y())));
    if ((mods & Qt::ShiftModifier) && fStartBox.width() > 0 && fStartBox.height() > 0) {
      // Keep the aspect ratio of the box at the start of the drag.
      const double aspect = fStartBox.width() / fStartBox.height();
      double w = right - left, hh = bottom - top;
      const bool corner = (moveLeft || moveRight) && (moveTop || moveBottom);
      // At a corner the side that grew more in proportion leads; on an edge handle it is the side
      // being dragged. A box of 100 x 50 pulled to 150 x 60 has ratios 1.5 and 1.2, so the width
      // leads and the height becomes 75.
      if (corner ? w / fStartBox.width() >= hh / fStartBox.height() : (moveLeft || moveRight))
        hh = std::max(1.0, double(Round(w / aspect)));
      else
        w = std::max(1.0, double(Round(hh * aspect)));
      // The sides that weren't grabbed stay in place. With an edge handle the other dimension
      // grows to the right or to the bottom.
      if (moveLeft)
        left = right - w;
      else
        right = left + w;
      if (moveTop)
        top = bottom - hh;
      else
        bottom = top + hh;
    }
    if (left == l->PosXD() && top == l->PosYD() && right - left == l->WidthD() &&
        bottom - top == l->HeightD())
      return;
    l->SetBounds(left, top, right - left, bottom - top);
    fToolChanged = true;
    fView->DoLayerNotify(fToolLayer, vklResizing);
  } else if (fTool == Tool::Rotate) {
    const QRect box = LayerScreenRect(fToolLayer);
    const QPointF c(box.left() + box.width() * l->RotateCenterX(),
                    box.top() + box.height() * l->RotateCenterY());
    const double a = std::atan2(-(device.y() - c.y()), device.x() - c.x());
    // Adds the angle travelled since the press, so the layer doesn't jump to the pointer when the
    // drag starts.
    double angle = fStartRotate + (a - fStartAngle) * 180.0 / M_PI;
    if (mods & Qt::ShiftModifier) angle = std::round(angle / 15.0) * 15.0;
    // Brings the angle into the range from 0 up to but not including 360: -30 becomes 330.
    angle = std::fmod(angle, 360.0);
    if (angle < 0) angle += 360.0;
    if (angle == l->Rotate()) return;
    l->SetRotate(angle);
    fToolChanged = true;
    fView->DoLayerNotify(fToolLayer, vklRotating);
  }
  viewport()->update();
}

void TVkImageView::EndLayerTool() {
  const int layer = fToolLayer;
  const Tool tool = fTool;
  // The tool is cleared before the notice goes out, so a handler already finds the view idle.
  fTool = Tool::None;
  fToolLayer = -1;
  // A press and release without a change sends no closing notice, even though the beginning was
  // announced.
  if (!fToolChanged || layer < 0 || layer >= fView->LayersCount()) return;
  fView->DoLayerNotify(layer, tool == Tool::Move     ? vklMoved
                              : tool == Tool::Resize ? vklResized
                                                     : vklRotated);
  viewport()->update();
}

void TVkImageView::FinishSelection(QPoint device, Qt::KeyboardModifiers mods) {
  fSelection.SetSize(fView->Layer(0)->Width(), fView->Layer(0)->Height());
  const bool add = mods & Qt::ShiftModifier;
  const Tool tool = fTool;
  // Cleared early because the calls below reach outside handlers, which must not find a tool still
  // running.
  fTool = Tool::None;
  if (tool == Tool::ZoomRect) {
    // A click without a drag leaves the zoom alone.
    if (device != fPressDevice) ZoomToRect(DragRectBitmap(fPressDevice, device));
    return;
  }
  if ((tool == Tool::Rect || tool == Tool::Ellipse) && device == fPressDevice) {
    Deselect();  // a click without a drag
    return;
  }
  const QRect r = DragRectBitmap(fPressDevice, device);
  if (tool == Tool::Rect) fSelection.SelectRect(r, add);
  if (tool == Tool::Ellipse) fSelection.SelectEllipse(r, add);
  if (tool == Tool::Lasso || tool == Tool::Polygon) {
    fSelection.SelectPolygon(fPolygon, add);
    fPolygon.clear();
  }
  NotifySelection();
}

void TVkImageView::mousePressEvent(QMouseEvent* e) {
  const QPoint dev = ToDevice(e->position());
  const Qt::MouseButton button = e->button();
  fPressDevice = fLastDevice = dev;
  fCapture = true;
  // An open polygon takes the press before all other tools, whichever button was used.
  if (fTool == Tool::Polygon) {
    // Each click adds a corner; a click on the first corner closes the polygon.
    const QPointF b = DeviceToBitmapF(dev);
    const QPointF first = fPolygon.isEmpty() ? b : fPolygon.first();
    const double z = fView->ZoomX() / 100.0;
    // The distance is measured in device pixels, so closing is equally easy at any zoom, and it
    // takes at least three corners.
    if (fPolygon.size() >= 3 && std::hypot((b.x() - first.x()) * z, (b.y() - first.y()) * z) <= 5)
      FinishSelection(dev, e->modifiers());
    else
      fPolygon << QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5);
  } else if (button == Qt::MiddleButton) {
    fTool = Tool::Scroll;
  } else if (button == Qt::LeftButton && !fMouseLayers.Empty()) {
    // Handles are tested before layers, since they reach beyond the box and may lie over another
    // layer.
    const int handle = HandleAt(dev);
    if (handle >= 0) {
      BeginLayerTool(handle == 8 ? Tool::Rotate : Tool::Resize, fView->LayersCurrent(), dev,
                     handle);
    } else {
      const int hit = LayerAt(dev);
      if (hit >= 1) {
        if (hit != fView->LayersCurrent()) {
          fView->SetLayersCurrentEx(hit, true, true, true);
          fView->DoLayerNotify(hit, vklSelected);
        }
        // The count is checked again because the notice above may have led a handler to remove
        // layers.
        if (fMouseLayers.Contains(mlMoveLayers) && hit < fView->LayersCount())
          BeginLayerTool(Tool::Move, hit, dev, -1);
      } else if (fMouseGeneral.Empty() && fView->LayersCurrent() != 0) {
        // A press beside all layers makes the base image current, but only if no general tool is
        // waiting for the click.
        fView->SetLayersCurrentEx(0, true, true, true);
        fView->DoLayerNotify(0, vklSelected);
      }
    }
    viewport()->update();
  }
  // General tools get the press only if no layer tool took it. If several are enabled, the order
  // of the tests decides.
  if (fTool == Tool::None && !fMouseGeneral.Empty()) {
    const QPointF b = DeviceToBitmapF(dev);
    if (fMouseGeneral.Contains(miSelectPolygon) && button == Qt::LeftButton) {
      fTool = Tool::Polygon;
      // Corners snap to the centre of the clicked pixel: a click at 12.8 is stored as 12.5.
      fPolygon = {QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5)};
    } else if (fMouseGeneral.Contains(miSelectLasso) && button == Qt::LeftButton) {
      fTool = Tool::Lasso;
      fPolygon = {b};
    } else if (fMouseGeneral.Contains(miSelectCircle) && button == Qt::LeftButton) {
      fTool = Tool::Ellipse;
    } else if (fMouseGeneral.Contains(miSelect) && button == Qt::LeftButton) {
      fTool = Tool::Rect;
    } else if (fMouseGeneral.Contains(miSelectZoom) && button == Qt::LeftButton) {
      fTool = Tool::ZoomRect;
    } else if (fMouseGeneral.Contains(miSelectMagicWand) && button == Qt::LeftButton) {
      const QPoint px = DeviceToBitmap(dev);
      // The wand works on the picture as shown, with the layers combined, and is done at once
      // without a drag.
      const QImage& shown = Composition();
      fSelection.SelectMagicWand(shown, px.x(), px.y(), fWandTolerance,
                                 e->modifiers() & Qt::ShiftModifier);
      NotifySelection();
    } else if (fMouseGeneral.Contains(miZoom)) {
      // The left button zooms in and the others out, around the clicked point.
      ZoomAt(NextZoomStep(fZoom, button == Qt::LeftButton), e->position());
    } else if (fMouseGeneral.Contains(miScroll) || fMouseGeneral.Contains(miMovingScroll)) {
      fTool = Tool::Scroll;
    }
  }
  if (OnMouseDown) OnMouseDown(button, e->modifiers(), dev.x(), dev.y());
}

void TVkImageView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint dev = ToDevice(e->position());
  const QPoint last = fLastDevice;
  fLastDevice = dev;
  switch (fTool) {
    case Tool::Move:
    case Tool::Resize:
    case Tool::Rotate:
      if (fCapture) DragLayerTool(dev, e->modifiers());
      break;
    case Tool::Scroll:
      // Dragging to the right lowers the scroll, so the image follows the hand. The step is taken
      // from the previous event, as the scroll has already absorbed the earlier ones.
      if (fCapture) SetViewXY(fScrollX - (dev.x() - last.x()), fScrollY - (dev.y() - last.y()));
      break;
    case Tool::Lasso:
      if (fCapture) fPolygon << DeviceToBitmapF(dev);
      viewport()->update();
      break;
    case Tool::Rect:
    case Tool::Ellipse:
    case Tool::ZoomRect:
    case Tool::Polygon:
      viewport()->update();
      break;
    case Tool::None:
      break;
  }
  // While a button is held the cursor keeps its shape, even if the pointer slips off the handle.
  if (!fCapture) UpdateCursor(dev);
  if (OnMouseMove) OnMouseMove(e->modifiers(), dev.x(), dev.y());
}

void TVkImageView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint dev = ToDevice(e->position());
  fLastDevice = dev;
  switch (fTool) {
    case Tool::Move:
    case Tool::Resize:
    case Tool::Rotate:
      EndLayerTool();
      break;
    case Tool::Rect:
    case Tool::Ellipse:
    case Tool::ZoomRect:
    case Tool::Lasso:
      FinishSelection(dev, e->modifiers());
      break;
    case Tool::Scroll:
      fTool = Tool::None;
      break;
    // A release doesn't end a polygon; closing it, a double click or Enter does.
    case Tool::Polygon:
    case Tool::None:
      break;
  }
  fCapture = false;
  UpdateCursor(dev);
  if (OnMouseUp) OnMouseUp(e->button(), e->modifiers(), dev.x(), dev.y());
}

void TVkImageView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (fTool == Tool::Polygon) {
    fCapture = false;
    FinishSelection(ToDevice(e->position()), e->modifiers());
    return;
  }
  // Qt sends a double click in place of the second press, so it is handled as one and fast clicks
  // aren't lost.
  mousePressEvent(e);
}

void TVkImageView::UpdateCursor(QPoint device) {
  if (!fAutoCursors) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  bool custom = true;
  if (!fMouseLayers.Empty()) {
    const int h = HandleAt(device);
    // Indexed by the result of HandleAt. Opposite handles share a shape, and the ninth entry is
    // for rotation.
    static const Qt::CursorShape kHandleCursors[9] = {
        Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
        Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
        Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::CrossCursor};
    if (h >= 0) {
      shape = kHandleCursors[h];
      custom = false;
    } else if (fMouseLayers.Contains(mlMoveLayers) && LayerAt(device) >= 1) {
      shape = Qt::SizeAllCursor;
      custom = false;
    }
  }
  viewport()->setCursor(custom ? ViewCursorShape(fCursorId) : QCursor(shape));
}

void TVkImageView::wheelEvent(QWheelEvent* e) {
  const QPoint pixels = e->pixelDelta();
  // Holding Ctrl skips the panning, so the same gesture zooms.
  if (!pixels.isNull() && fGestures.Pan.Enabled && !(e->modifiers() & Qt::ControlModifier)) {
    // A trackpad's two-finger scroll pans when panning gestures are on.
    const double dpr = DevicePixelRatio();
    SetViewXY(fScrollX - int(std::lround(pixels.x() * dpr)),
              fScrollY - int(std::lround(pixels.y() * dpr)));
    e->accept();
    return;
  }
  const int steps = e->angleDelta().y();
  if (steps == 0) return;
  // A notch of 120 multiplies the zoom by 1.25 and one back divides by it, so 100 goes to 125 and
  // returns. Finer wheels send smaller values and get a matching share.
  ZoomAt(fZoom * std::pow(1.25, steps / 120.0), e->position());
  e->accept();
}

bool TVkImageView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture && fGestures.Zoom.Enabled) {
      // The value is the change since the last event: 0.1 enlarges by a tenth.
      ZoomAt(fZoom * (1.0 + g->value()), g->position());
      return true;
    }
  }
  if (e->type() == QEvent::Gesture) {
    auto* g = static_cast<QGestureEvent*>(e);
    if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
      // scaleFactor is relative to the previous event too, so it multiplies the present zoom. The
      // centre comes in screen coordinates and has to be mapped to the viewport.
      if (fGestures.Zoom.Enabled && (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged))
        ZoomAt(fZoom * pinch->scaleFactor(),
               viewport()->mapFromGlobal(pinch->centerPoint().toPoint()));
      if (fGestures.Pan.Enabled && (pinch->changeFlags() & QPinchGesture::CenterPointChanged)) {
        const QPointF d = pinch->centerPoint() - pinch->lastCenterPoint();
        const double dpr = DevicePixelRatio();
        SetViewXY(fScrollX - int(std::lround(d.x() * dpr)),
                  fScrollY - int(std::lround(d.y() * dpr)));
      }
      g->accept(pinch);
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void TVkImageView::leaveEvent(QEvent* e) {
  QAbstractScrollArea::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave();
}

void TVkImageView::keyPressEvent(QKeyEvent* e) {
  if (fTool == Tool::Polygon && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    FinishSelection(fLastDevice, e->modifiers());
    return;
  }
  // Escape is consumed only while a tool runs; otherwise it is passed on, for example to a dialog
  // around the view.
  if (e->key() == Qt::Key_Escape && fTool != Tool::None) {
    CancelInteraction();
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

// ---------- drag and drop ----------

TVkDragSource TVkImageView::DragSourceOf(const QDropEvent* e) const {
  TVkDragSource s;
  // Null when the drag comes from another application.
  s.Source = e->source();
  s.Formats = e->mimeData()->formats();
  if (e->mimeData()->hasUrls())
    for (const QUrl& url : e->mimeData()->urls())
      if (url.isLocalFile()) s.Files << url.toLocalFile();
  return s;
}

void TVkImageView::dragEnterEvent(QDragEnterEvent* e) {
  // Enter and move give the same answer; if the enter were refused, Qt would send no moves.
  dragMoveEvent(e);
}

void TVkImageView::dragMoveEvent(QDragMoveEvent* e) {
  const QPoint dev = ToDevice(e->position());
  // Refused unless the handler sets it, so a view without a handler takes no drops.
  bool accept = false;
  if (OnDragOver) OnDragOver(DragSourceOf(e), dev.x(), dev.y(), accept);
  if (accept)
    e->acceptProposedAction();
  else
    e->ignore();
}

void TVkImageView::dropEvent(QDropEvent* e) {
  const QPoint dev = ToDevice(e->position());
  e->acceptProposedAction();
  if (OnDragDrop) OnDragDrop(DragSourceOf(e), dev.x(), dev.y());
}

}  // namespace tessaly
