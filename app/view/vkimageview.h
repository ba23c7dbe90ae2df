// TVkImageView: the image view widget. It paints the layer stack of its TVarnokeView (cached
// composition, nearest-neighbour magnification onto whole device pixels), zooms, fits and
// scrolls, draws the pixel grid, the layer boxes, the highlighted pixel and the selection, and
// runs the mouse tools that select and that move, resize and rotate layers, raising the
// view's layer notifications. It owns the view's I/O and processing components (made on
// first use, bound to the current layer's bitmap).
//
// Screen coordinates handed to the engine (the view's display state, the layers'
// ConvXScr2Bmp and friends, and the mouse events below) are device pixels of the viewport, so
// that a conversion names the pixel under the mouse at every device pixel ratio.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/view/vkselection.h"
#include "app/view/vkviewcompositor.h"
#include "io/varnokeio.h"
#include "layers/varnokeview.h"
#include "platform/vkset.h"
#include "proc/varnokeproc.h"

namespace tessaly {

enum TVkMouseInteractItem : uint8_t {
  miZoom,
  miScroll,
  miMovingScroll,
  miSelect,
  miSelectPolygon,
  miSelectCircle,
  miSelectZoom,
  miSelectMagicWand,
  miSelectLasso,
};
using TVkMouseInteract = TSet<TVkMouseInteractItem, uint32_t>;

enum TVkMouseInteractLayersItem : uint8_t { mlMoveLayers, mlResizeLayers, mlRotateLayers };
using TVkMouseInteractLayers = TSet<TVkMouseInteractLayersItem, uint32_t>;

enum TVkBackgroundStyle : uint8_t { vkbsSolid, vkbsChessboard };
enum TVkDisplayGridKind : uint8_t { vkdgNone, vkdgPixelGrid };
enum TVkSelectionBase : uint8_t { vksbClientArea, vksbBitmap };
enum TVkSelectionOption : uint8_t { vksoSelectTranspLayers, vksoMagicWandAdd };
using TVkSelectionOptions = TSet<TVkSelectionOption, uint32_t>;

struct TVkGestureFlag {
  bool Enabled = false;
};
struct TVkGestures {
  TVkGestureFlag Pan, Zoom, LayerMove, LayerRotate;
};

// The view's cursors: the pack's paint (1783) and layers (1784) cursors, or a Qt shape.
constexpr int kCursorPaint = 1783;
constexpr int kCursorLayers = 1784;

// What is dragged over the view: the widget the drag started from (a list of this program),
// the files of a drag from a desktop file manager (text/uri-list) and the mime formats (a drag
// whose source Qt does not know, such as a synthetic one, is told apart by them).
struct TVkDragSource {
  QObject* Source = nullptr;
  QStringList Files;
  QStringList Formats;
};

class TVkImageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TVkImageView(QWidget* parent = nullptr);
  ~TVkImageView() override;

  TVarnokeView& View() { return *fView; }
  TVarnokeIO& IO();
  TVarnokeProc& Proc();
  // The current layer's bitmap (the view's working bitmap).
  TVkBitmap& VkBitmap() { return *fView->VkBitmap(); }

  // Repaints; the layers' pixels may have changed (the engine's Update lands here too).
  void Update();
  // Repaints; only the layers' placement may have changed.
  void Invalidate();
  // Empties the view: one 1 x 1 layer of the background colour.
  void Blank();

  // ---- zoom, fit, scroll ----
  double Zoom() const { return fZoom; }
  void SetZoom(double Percent);
  // Zoom keeping the bitmap point under the viewport point (logical pixels) in place.
  void ZoomAt(double Percent, QPointF Anchor);
  // Zoom to show the whole image; small images are enlarged only with StretchSmall.
  void Fit(bool StretchSmall = true);
  // Zoom (and scroll) to show the rectangle of layer 0 pixels.
  void ZoomToRect(const QRect& BitmapRect);
  bool AutoShrink() const { return fAutoShrink; }
  void SetAutoShrink(bool v);
  bool AutoStretch() const { return fAutoStretch; }
  void SetAutoStretch(bool v);
  static constexpr double kMinZoom = 1, kMaxZoom = 10000;
  // Scroll position and centring offset of the image, in device pixels.
  QPoint ViewXY() const { return {fScrollX, fScrollY}; }
  void SetViewXY(int x, int y);
  QPoint DisplayOffset() const { return {fOffsetX, fOffsetY}; }
  // Device pixel ratio used (the screen's unless set; 0 goes back to the screen's).
  double DevicePixelRatio() const;
  void SetDevicePixelRatio(double Ratio);
  // Viewport point in logical pixels to device pixels, and device to layer 0 pixels.
  QPoint ToDevice(QPointF Logical) const;
  QPoint DeviceToBitmap(QPoint Device) const;

  // ---- display ----
  TVkBackgroundStyle BackgroundStyle() const { return fBackgroundStyle; }
  void SetBackgroundStyle(TVkBackgroundStyle v);
  TColor Background() const { return fView->Background(); }
  void SetBackground(TColor v);
  // Side of a chessboard square in logical pixels.
  int ChessboardSize() const { return fChessSize; }
  void SetChessboardSize(int v);
  bool EnableAlphaChannel() const { return fCompositor.AlphaEnabled(); }
  void SetEnableAlphaChannel(bool v);
  TVkDisplayGridKind DisplayGridKind() const { return fGridKind; }
  void SetDisplayGridKind(TVkDisplayGridKind v);
  // The grid is drawn where a pixel is at least this many logical pixels wide.
  static constexpr double kGridMinPixel = 6;
  TColor GridColor() const { return fGridColor; }
  void SetGridColor(TColor v);
  // Layer index the grid follows (0: layer 0's pixels).
  int DisplayGridLyr() const { return fGridLayer; }
  void SetDisplayGridLyr(int v);
  QPoint HighlightedPixel() const { return fHighlighted; }
  void SetHighlightedPixel(QPoint p);
  TColor HighlightedPixelColor() const { return fHighlightColor; }
  void SetHighlightedPixelColor(TColor v);

  // ---- selection ----
  TVkSelection& Selection() { return fSelection; }
  bool Selected() const { return !fSelection.Empty(); }
  void Deselect();
  TVkSelectionBase SelectionBase() const { return fSelectionBase; }
  void SetSelectionBase(TVkSelectionBase v) { fSelectionBase = v; }
  TVkSelectionOptions SelectionOptions() const { return fSelectionOptions; }
  void SetSelectionOptions(TVkSelectionOptions v) { fSelectionOptions = v; }
  int MagicWandTolerance() const { return fWandTolerance; }
  void SetMagicWandTolerance(int v) { fWandTolerance = v; }

  // ---- mouse tools, cursors, gestures ----
  TVkMouseInteract MouseInteractGeneral() const { return fMouseGeneral; }
  void SetMouseInteractGeneral(TVkMouseInteract v);
  TVkMouseInteractLayers MouseInteractLayers() const { return fMouseLayers; }
  void SetMouseInteractLayers(TVkMouseInteractLayers v);
  TVkGestures& Gestures() { return fGestures; }
  int ViewCursor() const { return fCursorId; }
  // kCursorPaint, kCursorLayers or a Qt::CursorShape value.
  void SetViewCursor(int Id);
  bool AutoCursors() const { return fAutoCursors; }
  void SetAutoCursors(bool v) { fAutoCursors = v; }
  // A mouse button went down on the view and is still held.
  bool MouseCapture() const { return fCapture; }
  // Stops a running mouse tool (a new layer is about to be added).
  void CancelInteraction();

  // ---- rendering (also for benchmarks and tests) ----
  // The viewport's pixels (device size) as they are painted, for the device rectangle Area.
  QImage RenderFrame(const QRect& Area);
  QImage RenderFrame();
  // The composition, brought up to date.
  const QImage& Composition();
  // Screen rectangle of a layer in device pixels (rotation not included).
  QRect LayerScreenRect(int Index) const;

  // ---- events ----
  // Zoom or scroll changed.
  std::function<void()> OnViewChange;
  // Mouse events with device-pixel positions.
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
  std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
  std::function<void()> OnMouseLeave;
  std::function<void(const TVkDragSource&, int x, int y, bool& Accept)> OnDragOver;
  std::function<void(const TVkDragSource&, int x, int y)> OnDragDrop;
  // The view drew its layers (after a repaint that recomposed something).
  std::function<void()> OnDrawLayer;
  // The selection changed.
  std::function<void()> OnSelectionChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dropEvent(QDropEvent*) override;
  bool viewportEvent(QEvent*) override;

 private:
  enum class Tool { None, Scroll, Rect, Ellipse, Polygon, Lasso, ZoomRect, Move, Resize, Rotate };
  void Layout();  // scroll ranges, centring, the engine's display state
  void SyncComposition();
  void ViewChanged();
  void UpdateCursor(QPoint device);
  // Hit tests in device pixels.
  int LayerAt(QPoint device) const;
  int HandleAt(QPoint device) const;  // 0..7 resize handles, 8 rotation, -1 none
  QPoint RotationHandle(int Index) const;
  void BeginLayerTool(Tool tool, int layer, QPoint device, int handle);
  void DragLayerTool(QPoint device, Qt::KeyboardModifiers mods);
  void EndLayerTool();
  void FinishSelection(QPoint device, Qt::KeyboardModifiers mods);
  QRect DragRectBitmap(QPoint a, QPoint b) const;
  QPointF DeviceToBitmapF(QPoint device) const;
  void DrawOverlays(QImage& frame, const QRect& area);
  TVkDragSource DragSourceOf(const QDropEvent* e) const;
  void NotifySelection();

  std::unique_ptr<TVarnokeView> fView;
  std::unique_ptr<TVarnokeIO> fIO;
  std::unique_ptr<TVarnokeProc> fProc;
  TVkViewCompositor fCompositor;
  TVkSelection fSelection;

  double fZoom = 100;
  double fDprOverride = 0;
  int fScrollX = 0, fScrollY = 0, fOffsetX = 0, fOffsetY = 0;
  bool fInLayout = false;
  bool fAutoShrink = false, fAutoStretch = false;
  TVkBackgroundStyle fBackgroundStyle = vkbsSolid;
  int fChessSize = 8;
  TVkDisplayGridKind fGridKind = vkdgNone;
  TColor fGridColor = clGray;
  int fGridLayer = 0;
  QPoint fHighlighted{-1, -1};
  TColor fHighlightColor = clBlue;
  TVkSelectionBase fSelectionBase = vksbBitmap;
  TVkSelectionOptions fSelectionOptions;
  int fWandTolerance = 15;
  TVkMouseInteract fMouseGeneral;
  TVkMouseInteractLayers fMouseLayers;
  TVkGestures fGestures;
  int fCursorId = Qt::ArrowCursor;
  bool fAutoCursors = true;

  // The running mouse tool.
  bool fCapture = false;
  Tool fTool = Tool::None;
  QPoint fPressDevice, fLastDevice;
  QPolygonF fPolygon;  // polygon and lasso points, layer 0 pixels
  int fToolLayer = -1;
  int fToolHandle = -1;
  QRectF fStartBox;
  double fStartRotate = 0, fStartAngle = 0;
  bool fToolChanged = false;

  // Marching ants.
  QTimer fAntsTimer;
  int fAntsPhase = 0;
};

}  // namespace tessaly
