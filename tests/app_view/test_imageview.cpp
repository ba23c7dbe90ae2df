// The image view widget on the offscreen platform: zoom and fit arithmetic, the conversions
// against what is painted (every zoom, scroll and device pixel ratio), exact magnification,
// the grid, the background and the composition against the engine's merge.
#include <QApplication>
#include <QScrollBar>
#include <QtTest>

#include "app/view/vkimageview.h"
#include "app/view/vkqtimage.h"

using namespace tessaly;

namespace {

// Every pixel a colour of its own: red = x, green = y, blue = a checksum.
void FillUnique(TVkBitmap& bmp, int w, int h) {
  bmp.Allocate(w, h, vk24RGB);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bmp.Scanline(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x + 2] = uint8_t(x);
      row[3 * x + 1] = uint8_t(y);
      row[3 * x + 0] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
  }
}

QRgb Unique(int x, int y) {
  return qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF);
}

}  // namespace

class ImageViewTest : public QObject {
  Q_OBJECT
 private slots:
  void fitAndZoomArithmetic();
  void conversionsNameThePaintedPixel_data();
  void conversionsNameThePaintedPixel();
  void magnificationIsExact_data();
  void magnificationIsExact();
  void grabShowsNearestNeighbour();
  void gridOnlyWhenPixelsAreLarge();
  void backgroundAlphaAndHiddenLayers();
  void compositionMatchesEngineMerge();
  void wheelZoomKeepsThePixelUnderTheCursor();
  void viewChangeOnZoomAndScroll();
};

void ImageViewTest::fitAndZoomArithmetic() {
  TVkImageView view;
  view.resize(400, 300);
  view.show();
  view.VkBitmap().Allocate(32, 32, vk24RGB, 0.0);
  view.Update();
  view.Fit(true);
  QCOMPARE(view.Zoom(), 937.0);  // the height limits: 937.5 % down to a whole percent
  view.Fit(false);
  QCOMPARE(view.Zoom(), 100.0);  // small images are not enlarged
  view.VkBitmap().Allocate(1000, 500, vk24RGB, 0.0);
  view.Update();
  view.Fit(false);
  QCOMPARE(view.Zoom(), 40.0);
  // Centred when smaller than the viewport, no scrolling possible.
  QCOMPARE(view.DisplayOffset(), QPoint(0, (300 - 200) / 2));
  QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
  view.SetZoom(400);
  QVERIFY(view.horizontalScrollBar()->maximum() > 0);
  view.SetZoom(1e9);
  QCOMPARE(view.Zoom(), TVkImageView::kMaxZoom);
  // AutoShrink fits a large image on resize; AutoStretch enlarges a small one.
  view.SetAutoShrink(true);
  view.resize(200, 100);
  QApplication::processEvents();
  QCOMPARE(view.Zoom(), 20.0);
}

void ImageViewTest::conversionsNameThePaintedPixel_data() {
  QTest::addColumn<double>("zoom");
  QTest::addColumn<double>("dpr");
  QTest::addColumn<QPoint>("scroll");
  for (double dpr : {1.0, 1.25, 1.5, 2.0})
    for (double zoom : {33.0, 100.0, 150.0, 800.0, 1337.0}) {
      QTest::addRow("zoom %g dpr %g", zoom, dpr) << zoom << dpr << QPoint(0, 0);
      QTest::addRow("zoom %g dpr %g scrolled", zoom, dpr) << zoom << dpr << QPoint(37, 91);
    }
}

void ImageViewTest::conversionsNameThePaintedPixel() {
  QFETCH(double, zoom);
  QFETCH(double, dpr);
  QFETCH(QPoint, scroll);
  TVkImageView view;
  view.resize(240, 180);
  view.show();
  FillUnique(view.VkBitmap(), 200, 160);
  view.View().Layer(0)->SetName("base");
  const int layer = view.View().LayersAdd(vklkImage, 17, 9, 40, 30);
  view.View().Layer(layer)->SetVisible(false);  // keeps the painted pixels layer 0's
  view.SetDevicePixelRatio(dpr);
  view.SetZoom(zoom);
  view.SetViewXY(scroll.x(), scroll.y());
  view.Update();
  const QImage frame = view.RenderFrame();
  int checked = 0;
  for (int dy = 0; dy < frame.height(); dy += 3)
    for (int dx = 0; dx < frame.width(); dx += 3) {
      // Only where the image is shown (left of it the conversion truncates toward 0).
      const QPoint origin = view.DisplayOffset() - view.ViewXY();
      const double z = zoom / 100 * dpr;
      if (dx < origin.x() || dy < origin.y() || dx >= origin.x() + int(200 * z) ||
          dy >= origin.y() + int(160 * z))
        continue;
      const QPoint b = view.DeviceToBitmap({dx, dy});
      if (b.x() < 0 || b.y() < 0 || b.x() >= 200 || b.y() >= 160) continue;
      const QRgb shown = frame.pixel(dx, dy);
      if (shown != (Unique(b.x(), b.y()) | 0xFF000000u))
        QFAIL(qPrintable(QString("device (%1,%2) shows another pixel than (%3,%4)")
                             .arg(dx)
                             .arg(dy)
                             .arg(b.x())
                             .arg(b.y())));
      // A layer's conversion agrees over the layer, relative to its own position, wherever
      // its corner falls on a device pixel's edge (whole device pixels per image pixel).
      TVkLayer* l = view.View().Layer(layer);
      const double devicePerPixel = zoom / 100 * dpr;
      if (devicePerPixel == std::floor(devicePerPixel) && b.x() >= 17 && b.y() >= 9) {
        QCOMPARE(l->ConvXScr2Bmp(dx), b.x() - 17);
        QCOMPARE(l->ConvYScr2Bmp(dy), b.y() - 9);
      }
      ++checked;
    }
  QVERIFY(checked > 100);
}

void ImageViewTest::magnificationIsExact_data() {
  QTest::addColumn<double>("zoom");
  QTest::addColumn<double>("dpr");
  QTest::addColumn<int>("block");  // device pixels per image pixel
  QTest::newRow("800% at 1") << 800.0 << 1.0 << 8;
  QTest::newRow("200% at 1.5") << 200.0 << 1.5 << 3;
  QTest::newRow("100% at 2") << 100.0 << 2.0 << 2;
  QTest::newRow("400% at 1.25") << 400.0 << 1.25 << 5;
}

void ImageViewTest::magnificationIsExact() {
  QFETCH(double, zoom);
  QFETCH(double, dpr);
  QFETCH(int, block);
  TVkImageView view;
  view.resize(300, 300);
  view.show();
  FillUnique(view.VkBitmap(), 16, 16);
  view.SetDevicePixelRatio(dpr);
  view.SetZoom(zoom);
  view.Update();
  const QImage frame = view.RenderFrame();
  const QPoint origin = view.DisplayOffset();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      for (int j = 0; j < block; ++j)
        for (int i = 0; i < block; ++i)
          QCOMPARE(frame.pixel(origin.x() + x * block + i, origin.y() + y * block + j),
                   Unique(x, y) | 0xFF000000u);
}

void ImageViewTest::grabShowsNearestNeighbour() {
  TVkImageView view;
  view.resize(200, 200);
  view.show();
  FillUnique(view.VkBitmap(), 10, 10);
  view.SetZoom(1000);
  view.Update();
  const QImage shot = view.viewport()->grab().toImage();
  const QPoint o = view.DisplayOffset();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      QCOMPARE(shot.pixel(o.x() + x * 10, o.y() + y * 10), Unique(x, y) | 0xFF000000u);
      QCOMPARE(shot.pixel(o.x() + x * 10 + 9, o.y() + y * 10 + 9), Unique(x, y) | 0xFF000000u);
    }
}

void ImageViewTest::gridOnlyWhenPixelsAreLarge() {
  TVkImageView view;
  view.resize(200, 200);
  view.show();
  view.VkBitmap().Allocate(8, 8, vk24RGB, double(clWhite));
  view.SetDisplayGridKind(vkdgPixelGrid);
  view.SetZoom(800);
  view.Update();
  QImage frame = view.RenderFrame();
  const QPoint o = view.DisplayOffset();
  // The first device column and row of each pixel carry the grid, the rest is white.
  QVERIFY(frame.pixel(o.x() + 8, o.y() + 3) != qRgb(255, 255, 255));
  QVERIFY(frame.pixel(o.x() + 3, o.y() + 16) != qRgb(255, 255, 255));
  QCOMPARE(frame.pixel(o.x() + 11, o.y() + 12), qRgb(255, 255, 255));
  view.SetZoom(400);  // 4 pixels: too small for a grid
  frame = view.RenderFrame();
  const QPoint o2 = view.DisplayOffset();
  QCOMPARE(frame.pixel(o2.x() + 4, o2.y() + 1), qRgb(255, 255, 255));
}

void ImageViewTest::backgroundAlphaAndHiddenLayers() {
  TVkImageView view;
  view.resize(200, 200);
  view.show();
  TVkBitmap& bmp = view.VkBitmap();
  bmp.Allocate(16, 16, vk24RGB, double(clRed));  // TColor red: 0x0000FF
  bmp.AlphaFill(0);
  view.SetBackgroundStyle(vkbsChessboard);
  view.SetChessboardSize(4);
  view.SetZoom(100);
  view.Update();
  QImage frame = view.RenderFrame();
  QPoint o = view.DisplayOffset();
  // Fully transparent: the chessboard shows, light and dark squares 4 pixels apart.
  QCOMPARE(frame.pixel(o.x() + 1, o.y() + 1), qRgb(255, 255, 255));
  QCOMPARE(frame.pixel(o.x() + 5, o.y() + 1), qRgb(204, 204, 204));
  view.SetEnableAlphaChannel(false);
  frame = view.RenderFrame();
  QCOMPARE(frame.pixel(o.x() + 1, o.y() + 1), qRgb(255, 0, 0));
  view.SetEnableAlphaChannel(true);
  // A layer above shows, until it is hidden.
  const int l = view.View().LayersAdd(vklkImage, 2, 2, 4, 4);
  view.View().Layer(l)->Bitmap()->Fill(double(clLime));
  view.Update();
  frame = view.RenderFrame();
  QCOMPARE(frame.pixel(o.x() + 3, o.y() + 3), qRgb(0, 255, 0));
  view.View().Layer(l)->SetVisible(false);
  view.Invalidate();
  frame = view.RenderFrame();
  QCOMPARE(frame.pixel(o.x() + 3, o.y() + 3), qRgb(255, 255, 255));
}

void ImageViewTest::compositionMatchesEngineMerge() {
  TVkImageView view;
  view.resize(200, 200);
  view.show();
  FillUnique(view.VkBitmap(), 40, 30);
  // Two layers with holes (alpha 0) and opaque parts, one overlapping the other.
  for (int k = 0; k < 2; ++k) {
    const int l = view.View().LayersAdd(vklkImage, 5 + 9 * k, 4 + 6 * k, 16, 12);
    TVkBitmap* b = view.View().Layer(l)->Bitmap();
    b->Fill(double(k ? clBlue : clYellow));
    b->AlphaFill(255);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        if ((x + y) % 3 == 0) b->SetAlpha(x, y, 0);
  }
  view.Update();
  const QImage shown = view.Composition();
  TVkBitmap merged;
  QVERIFY(view.View().LayersSaveMergedTo(&merged));
  const QImage expected = ToQImage(merged);
  QCOMPARE(shown.size(), expected.size());
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) QCOMPARE(shown.pixel(x, y), expected.pixel(x, y));
  // Moving a layer recomposes what it left and where it went.
  view.View().Layer(1)->SetPosXD(20);
  QVERIFY(view.View().LayersSaveMergedTo(&merged));
  const QImage moved = view.Composition();
  const QImage expected2 = ToQImage(merged);
  for (int y = 0; y < moved.height(); ++y)
    for (int x = 0; x < moved.width(); ++x) QCOMPARE(moved.pixel(x, y), expected2.pixel(x, y));
}

void ImageViewTest::wheelZoomKeepsThePixelUnderTheCursor() {
  TVkImageView view;
  view.resize(300, 300);
  view.show();
  FillUnique(view.VkBitmap(), 200, 200);
  view.SetZoom(200);
  view.Update();
  const QPointF at(120, 80);
  const QPoint before = view.DeviceToBitmap(view.ToDevice(at));
  QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  QCOMPARE(view.Zoom(), 250.0);
  QCOMPARE(view.DeviceToBitmap(view.ToDevice(at)), before);
}

void ImageViewTest::viewChangeOnZoomAndScroll() {
  TVkImageView view;
  view.resize(200, 200);
  view.show();
  view.VkBitmap().Allocate(100, 100, vk24RGB, 0.0);
  view.Update();
  int changes = 0;
  view.OnViewChange = [&] { ++changes; };
  view.SetZoom(400);
  QCOMPARE(changes, 1);
  view.horizontalScrollBar()->setValue(50);
  QCOMPARE(changes, 2);
  QCOMPARE(view.ViewXY().x(), 50);
  view.SetZoom(400);  // no change, no event
  QCOMPARE(changes, 2);
}

QTEST_MAIN(ImageViewTest)
#include "test_imageview.moc"
