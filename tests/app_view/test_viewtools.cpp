// The view's mouse tools driven with mouse events: the selection tools and their masks, the
// zoom tools, and moving, resizing and rotating layers with the notifications they raise.
#include <QApplication>
#include <QtTest>

#include "app/view/vkimageview.h"

using namespace tessaly;

namespace {

// Mouse events at device pixels (the view runs at device pixel ratio 1 here).
void Send(TVkImageView& v, QEvent::Type type, QPoint p, Qt::MouseButton b = Qt::LeftButton,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
  QMouseEvent e(type, QPointF(p), v.viewport()->mapToGlobal(QPointF(p)),
                type == QEvent::MouseMove ? Qt::NoButton : b, held, mods);
  QApplication::sendEvent(v.viewport(), &e);
}

void Drag(TVkImageView& v, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Send(v, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
  Send(v, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, mods);
  Send(v, QEvent::MouseMove, to, Qt::LeftButton, mods);
  Send(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
}

// A 20 x 20 view at 1000 %, the image's corner at the viewport's corner.
struct Fixture {
  TVkImageView view;
  std::vector<std::pair<int, TVkLayerEvent>> events;
  Fixture() {
    view.resize(200, 200);
    view.show();
    view.VkBitmap().Allocate(20, 20, vk24RGB, double(clWhite));
    view.SetZoom(1000);
    view.Update();
    // The deselection of the layer that was current is the engine's; not recorded here.
    view.View().OnLayerNotify = [this](TVarnokeView*, int i, TVkLayerEvent e) {
      if (e != vklDeselected) events.emplace_back(i, e);
    };
  }
  // Device point at the centre of a pixel.
  QPoint At(int x, int y) const { return view.DisplayOffset() + QPoint(x * 10 + 5, y * 10 + 5); }
  QSet<QPoint> SelectedPixels() {
    QSet<QPoint> s;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (view.Selection().Selected(x, y)) s.insert({x, y});
    return s;
  }
};

QSet<QPoint> RectPixels(QRect r) {
  QSet<QPoint> s;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) s.insert({x, y});
  return s;
}

}  // namespace

class ViewToolsTest : public QObject {
  Q_OBJECT
 private slots:
  void rectangleSelectionAndDeselect();
  void ellipsePolygonAndLasso();
  void magicWandByColourWithTolerance();
  void zoomToolsAndZoomToSelection();
  void moveLayerRaisesTheNotifications();
  void resizeWithShiftKeepsTheAspect();
  void rotateThroughTheHandle();
  void clickOnBackgroundSelectsLayer0();
};

void ViewToolsTest::rectangleSelectionAndDeselect() {
  Fixture f;
  f.view.SetMouseInteractGeneral({miSelect});
  int changes = 0;
  f.view.OnSelectionChange = [&] { ++changes; };
  Drag(f.view, f.At(2, 3), f.At(6, 5));
  QCOMPARE(f.SelectedPixels(), RectPixels(QRect(QPoint(2, 3), QPoint(6, 5))));
  QCOMPARE(f.view.Selection().Bounds(), QRect(QPoint(2, 3), QPoint(6, 5)));
  QVERIFY(!f.view.Selection().Outline().empty());
  // Shift adds a second rectangle; a plain drag replaces.
  Drag(f.view, f.At(10, 10), f.At(11, 11), Qt::ShiftModifier);
  QCOMPARE(f.SelectedPixels().size(), 15 + 4);
  Drag(f.view, f.At(0, 0), f.At(0, 0) + QPoint(12, 0));
  QCOMPARE(f.SelectedPixels(), RectPixels(QRect(0, 0, 2, 1)));
  f.view.Deselect();
  QVERIFY(!f.view.Selected());
  QCOMPARE(changes, 4);
}

void ViewToolsTest::ellipsePolygonAndLasso() {
  Fixture f;
  f.view.SetMouseInteractGeneral({miSelectCircle});
  Drag(f.view, f.At(0, 0), f.At(9, 9));  // a 10 x 10 box
  QSet<QPoint> disc = f.SelectedPixels();
  QVERIFY(disc.contains({5, 5}) && disc.contains({0, 5}) && disc.contains({5, 0}));
  QVERIFY(!disc.contains({0, 0}) && !disc.contains({9, 9}));
  QCOMPARE(disc.size(), 80);  // pixel centres inside the circle of radius 5
  // Polygon: clicks add corners, a double click closes it. A right triangle.
  f.view.SetMouseInteractGeneral({miSelectPolygon});
  for (QPoint p : {f.At(0, 0), f.At(10, 0)}) {
    Send(f.view, QEvent::MouseButtonPress, p);
    Send(f.view, QEvent::MouseButtonRelease, p);
  }
  Send(f.view, QEvent::MouseButtonPress, f.At(0, 10));
  Send(f.view, QEvent::MouseButtonRelease, f.At(0, 10));
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(f.At(0, 10)), QPointF(), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.view.viewport(), &dbl);
  QSet<QPoint> tri = f.SelectedPixels();
  QVERIFY(tri.contains({0, 0}) && tri.contains({9, 0}) && tri.contains({0, 9}));
  QVERIFY(!tri.contains({9, 9}) && !tri.contains({6, 6}));
  // Lasso: a freehand square.
  f.view.SetMouseInteractGeneral({miSelectLasso});
  const QPoint o = f.view.DisplayOffset();
  Send(f.view, QEvent::MouseButtonPress, o + QPoint(20, 20));
  for (QPoint p : {QPoint(80, 20), QPoint(80, 80), QPoint(20, 80)})
    Send(f.view, QEvent::MouseMove, o + p);
  Send(f.view, QEvent::MouseButtonRelease, o + QPoint(20, 80));
  QCOMPARE(f.SelectedPixels(), RectPixels(QRect(2, 2, 6, 6)));
}

void ViewToolsTest::magicWandByColourWithTolerance() {
  Fixture f;
  TVkBitmap& b = f.view.VkBitmap();
  b.FillRect(0, 0, 9, 19, double(RGBToColor(200, 0, 0)));
  b.FillRect(3, 3, 4, 4, double(RGBToColor(190, 0, 0)));  // close to the seed
  b.FillRect(10, 0, 19, 19, double(RGBToColor(0, 0, 200)));
  f.view.Update();
  f.view.SetMouseInteractGeneral({miSelectMagicWand});
  f.view.SetMagicWandTolerance(15);
  Send(f.view, QEvent::MouseButtonPress, f.At(1, 1));
  Send(f.view, QEvent::MouseButtonRelease, f.At(1, 1));
  QCOMPARE(f.SelectedPixels(), RectPixels(QRect(0, 0, 10, 20)));
  f.view.SetMagicWandTolerance(5);
  Send(f.view, QEvent::MouseButtonPress, f.At(1, 1));
  Send(f.view, QEvent::MouseButtonRelease, f.At(1, 1));
  QCOMPARE(f.SelectedPixels().size(), 200 - 4);
}

void ViewToolsTest::zoomToolsAndZoomToSelection() {
  Fixture f;
  f.view.SetMouseInteractGeneral({miZoom});
  Send(f.view, QEvent::MouseButtonPress, f.At(3, 3));
  Send(f.view, QEvent::MouseButtonRelease, f.At(3, 3));
  QCOMPARE(f.view.Zoom(), 1200.0);
  Send(f.view, QEvent::MouseButtonPress, f.At(3, 3), Qt::RightButton);
  Send(f.view, QEvent::MouseButtonRelease, f.At(3, 3), Qt::RightButton);
  QCOMPARE(f.view.Zoom(), 1000.0);
  f.view.SetMouseInteractGeneral({miSelectZoom});
  Drag(f.view, f.At(0, 0), f.At(3, 3));  // 4 x 4 pixels into 200 x 200
  QCOMPARE(f.view.Zoom(), 5000.0);
}

void ViewToolsTest::moveLayerRaisesTheNotifications() {
  Fixture f;
  TVarnokeView& v = f.view.View();
  const int l = v.LayersAdd(vklkImage, 4, 4, 5, 5);
  v.SetLayersCurrent(0);
  f.view.SetMouseInteractLayers({mlMoveLayers});
  f.events.clear();
  // Drag from a pixel of the layer by 3 pixels right and 2 down (30 and 20 device pixels).
  Drag(f.view, f.At(5, 5), f.At(8, 7));
  QCOMPARE(v.LayersCurrent(), l);
  QCOMPARE(v.Layer(l)->PosX(), 7);
  QCOMPARE(v.Layer(l)->PosY(), 6);
  QCOMPARE(f.events.front(), std::make_pair(l, vklSelected));
  QCOMPARE(f.events.back(), std::make_pair(l, vklMoved));
  const auto moving = std::count(f.events.begin(), f.events.end(), std::make_pair(l, vklMoving));
  QCOMPARE(moving, 2);  // one per mouse move that changed the position
  // A handler's correction during the move (the window clamps) is what the layer keeps.
  v.OnLayerNotify = [&](TVarnokeView*, int i, TVkLayerEvent e) {
    if (e == vklMoving) v.Layer(i)->SetPosX(std::min(v.Layer(i)->PosX(), 15));
  };
  Drag(f.view, f.At(8, 7), f.At(19, 7));
  QCOMPARE(v.Layer(l)->PosX(), 15);
}

void ViewToolsTest::resizeWithShiftKeepsTheAspect() {
  Fixture f;
  TVarnokeView& v = f.view.View();
  const int l = v.LayersAdd(vklkImage, 2, 2, 8, 4);
  f.view.SetMouseInteractLayers({mlMoveLayers, mlResizeLayers});
  f.view.Invalidate();
  f.events.clear();
  // The bottom-right handle sits on the box's outer corner: device (2+8)*10, (2+4)*10.
  const QPoint corner = f.view.DisplayOffset() + QPoint(100, 60);
  Drag(f.view, corner, corner + QPoint(40, 10));
  QCOMPARE(v.Layer(l)->Width(), 12);
  QCOMPARE(v.Layer(l)->Height(), 5);
  QCOMPARE(f.events.back(), std::make_pair(l, vklResized));
  QVERIFY(std::count(f.events.begin(), f.events.end(), std::make_pair(l, vklResizing)) >= 1);
  // With Shift the 12 x 5 box grows to 24 wide and keeps 12:5.
  const QPoint corner2 = f.view.DisplayOffset() + QPoint(140, 70);
  Drag(f.view, corner2, corner2 + QPoint(120, 0), Qt::ShiftModifier);
  QCOMPARE(v.Layer(l)->Width(), 24);
  QCOMPARE(v.Layer(l)->Height(), 10);
  QCOMPARE(v.Layer(l)->PosX(), 2);
}

void ViewToolsTest::rotateThroughTheHandle() {
  Fixture f;
  TVarnokeView& v = f.view.View();
  const int l = v.LayersAdd(vklkImage, 6, 6, 8, 8);
  f.view.SetMouseInteractLayers({mlMoveLayers, mlRotateLayers});
  f.view.Invalidate();
  f.events.clear();
  // The handle is 20 pixels above the top centre; the centre is at (100, 100).
  const QPoint o = f.view.DisplayOffset();
  const QPoint handle = o + QPoint(100, 60 - 20);
  Send(f.view, QEvent::MouseButtonPress, handle);
  Send(f.view, QEvent::MouseMove, o + QPoint(40, 100));  // to the left of the centre
  Send(f.view, QEvent::MouseButtonRelease, o + QPoint(40, 100));
  QCOMPARE(v.Layer(l)->Rotate(), 90.0);  // counter-clockwise
  QCOMPARE(f.events.back(), std::make_pair(l, vklRotated));
}

void ViewToolsTest::clickOnBackgroundSelectsLayer0() {
  Fixture f;
  TVarnokeView& v = f.view.View();
  v.LayersAdd(vklkImage, 0, 0, 3, 3);
  f.view.SetMouseInteractLayers({mlMoveLayers});
  f.events.clear();
  Send(f.view, QEvent::MouseButtonPress, f.At(15, 15));
  Send(f.view, QEvent::MouseButtonRelease, f.At(15, 15));
  QCOMPARE(v.LayersCurrent(), 0);
  QCOMPARE(f.events, (std::vector<std::pair<int, TVkLayerEvent>>{{0, vklSelected}}));
}

QTEST_MAIN(ViewToolsTest)
#include "test_viewtools.moc"
