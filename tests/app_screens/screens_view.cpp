// Shows the image view in a real window on the X server (Xvfb) and saves screenshots of its
// states into OUTDIR: fit, 800 % with the grid, a selection and layer boxes. Run with
// QT_SCALE_FACTOR=2 and a name prefix for the HiDPI shot.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

#include "app/view/vkimageview.h"
#include "layers/layerraster.h"

using namespace tessaly;

namespace {

// A 32 x 32 glyph: a transparent base with a rounded badge and a check mark.
void DrawGlyph(TVkBitmap& b) {
  b.Allocate(32, 32, vk24RGB, double(clWhite));
  b.AlphaFill(0);
  FillEllipsePx(b, 3, 3, 28, 28, MakeInk(RGBToColor(40, 110, 220)));
  DrawLinePx(b, 9, 16, 14, 21, 3, MakeInk(clWhite));
  DrawLinePx(b, 14, 21, 23, 10, 3, MakeInk(clWhite));
}

bool Shot(QWidget& window, const QString& path) {
  QApplication::processEvents();
  QTest::qWait(300);
  const QPixmap pm = window.screen()->grabWindow(window.winId());
  if (pm.isNull() || !pm.save(path)) {
    std::fprintf(stderr, "screens_view: could not save %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: screens_view OUTDIR [PREFIX]\n");
    return 2;
  }
  const QString out = argv[1];
  const QString prefix = argc > 2 ? argv[2] : "";
  QDir().mkpath(out);
  QWidget window;
  window.setWindowTitle("Tessaly view");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new TVkImageView;
  layout->addWidget(view);
  window.resize(480, 360);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  DrawGlyph(view->VkBitmap());
  view->SetBackgroundStyle(vkbsChessboard);
  view->SetChessboardSize(4);
  view->Update();
  bool ok = true;
  if (prefix.isEmpty()) {
    view->Fit(true);
    view->SetDisplayGridKind(vkdgPixelGrid);
    ok &= Shot(window, out + "/view_fit.png");
  }
  view->SetDisplayGridKind(vkdgPixelGrid);
  view->SetZoom(800);
  view->SetViewXY(40, 40);
  ok &= Shot(window, out + "/" + prefix + "view_800_grid.png");
  if (!prefix.isEmpty()) return ok ? 0 : 1;
  view->Fit(true);
  view->SetDisplayGridKind(vkdgNone);
  view->Selection().SetSize(32, 32);
  view->Selection().SelectEllipse(QRect(6, 6, 20, 14));
  view->Selection().SelectRect(QRect(2, 22, 10, 8), true);
  view->Invalidate();
  ok &= Shot(window, out + "/view_selection.png");
  view->Deselect();
  TVarnokeView& v = view->View();
  const int colours[3] = {RGBToColor(230, 60, 60), RGBToColor(60, 190, 90),
                          RGBToColor(250, 200, 40)};
  for (int i = 0; i < 3; ++i) {
    const int l = v.LayersAdd(vklkImage, 2 + i * 9, 4 + i * 6, 10, 10);
    TVkBitmap* b = v.Layer(l)->Bitmap();
    b->Fill(double(colours[i]));
    b->AlphaFill(255);
  }
  v.SetLayersDrawBox(true);
  v.SetLayersCurrent(2);
  view->SetMouseInteractLayers({mlMoveLayers, mlResizeLayers, mlRotateLayers});
  view->Update();
  ok &= Shot(window, out + "/view_layer_boxes.png");
  return ok ? 0 : 1;
}
