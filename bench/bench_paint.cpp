// Painting in the main window offscreen: a 256 x 256 glyph with 10 layers of 256 x 256, paint
// mode on, the left button held and the mouse moving across the top layer. One iteration is one
// mouse-move event: its handler alone (undo entry, pixel, recomposition of the view's cache),
// with the repaint of the view, and with the event loop run as well, where the previews follow
// the stroke at most ten times a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "app/Unit1.h"

using namespace tessaly;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_paint";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A home away from /tmp, whose constant changes on a shared machine keep the folder tree busy;
  // removed with its settings file when the program ends.
  static QTemporaryDir home(QDir::currentPath() + "/bench_paint_home_XXXXXX");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct PaintWindow {
  std::unique_ptr<TForm1> f;
  QWidget* vp;
  PaintWindow() {
    App();
    f = std::make_unique<TForm1>();
    f->resize(1100, 800);
    f->show();
    TVarnokeView& v = f->VarnokeView1->View();
    f->VarnokeView1->VkBitmap().Allocate(256, 256, vk24RGB, double(clTeal));
    for (int i = 0; i < 10; ++i) {
      const int l = v.LayersAdd(vklkImage, 0, 0, 256, 256);
      TVkBitmap* b = v.Layer(l)->Bitmap();
      for (int y = 0; y < 256; ++y) {
        uint8_t* row = b->Scanline(y);
        for (int x = 0; x < 768; ++x) row[x] = uint8_t(x * 7 + y * 3 + i);
      }
      b->AlphaFill(120);
    }
    f->VarnokeView1->Update();
    f->VarnokeView1->Fit(true);
    // The folder tree fills in the background at start; let it settle before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    f->Paint1->click();
    vp = f->VarnokeView1->viewport();
    Send(QEvent::MouseButtonPress, 0);
  }
  ~PaintWindow() { Send(QEvent::MouseButtonRelease, 0); }
  // Over pixel (k % 200 + 20, 128) of the glyph.
  void Send(QEvent::Type type, int k) {
    const QRect r = f->VarnokeView1->LayerScreenRect(0);
    const double z = f->VarnokeView1->Zoom() / 100.0, dpr = f->VarnokeView1->DevicePixelRatio();
    const QPointF p((r.x() + (k % 200 + 20.5) * z) / dpr, (r.y() + 128.5 * z) / dpr);
    QMouseEvent e(
        type, p, vp->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  }
};

void BM_PaintMouseMove(benchmark::State& state) {
  PaintWindow w;
  int k = 0;
  for (auto _ : state) w.Send(QEvent::MouseMove, ++k);
  state.counters["undo"] = w.f->VarnokeView1->Proc().UndoCount();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_PaintMouseMove)->Unit(benchmark::kMillisecond);

void BM_PaintMouseMoveRepaint(benchmark::State& state) {
  PaintWindow w;
  int k = 0;
  for (auto _ : state) {
    w.Send(QEvent::MouseMove, ++k);
    w.vp->repaint();
  }
  QCoreApplication::processEvents();
}
BENCHMARK(BM_PaintMouseMoveRepaint)->Unit(benchmark::kMillisecond);

void BM_PaintMouseMoveRepaintAndPreviews(benchmark::State& state) {
  PaintWindow w;
  int k = 0;
  for (auto _ : state) {
    w.Send(QEvent::MouseMove, ++k);
    w.vp->repaint();
    QCoreApplication::processEvents();  // the coalesced preview refresh
  }
  state.counters["previews"] = w.f->PreviewRefreshCount();
}
BENCHMARK(BM_PaintMouseMoveRepaintAndPreviews)->Unit(benchmark::kMillisecond);

}  // namespace
