// The image view offscreen: painting a 1024 x 1024 base with 20 layers at several zooms from
// the cached composition, and one step of a layer move (recomposing what changed, then
// painting). A frame is 1280 x 800 device pixels.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/view/vkimageview.h"

using namespace tessaly;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_view";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A 1024 x 1024 base with 20 layers of 256 x 256 with alpha, spread over it.
std::unique_ptr<TVkImageView> MakeView() {
  App();
  auto view = std::make_unique<TVkImageView>();
  view->resize(1280, 800);
  view->show();
  TVkBitmap& base = view->VkBitmap();
  base.Allocate(1024, 1024, vk24RGB, double(clTeal));
  for (int i = 0; i < 20; ++i) {
    const int l = view->View().LayersAdd(vklkImage, (i % 5) * 190, (i / 5) * 190, 256, 256);
    TVkBitmap* b = view->View().Layer(l)->Bitmap();
    b->Fill(double(RGBToColor(uint8_t(i * 12), 128, uint8_t(255 - i * 12))));
    b->AlphaFill(200);
    b->AlphaFillRect(64, 64, 191, 191, 0);
  }
  view->SetBackgroundStyle(vkbsChessboard);
  view->SetDisplayGridKind(vkdgPixelGrid);
  view->Update();
  view->RenderFrame();  // composition built once
  return view;
}

void BM_ViewRepaint(benchmark::State& state) {
  auto view = MakeView();
  const double zoom = double(state.range(0));
  if (zoom == 0)
    view->Fit(true);
  else
    view->SetZoom(zoom);
  view->SetViewXY(300, 200);
  for (auto _ : state) {
    view->Invalidate();
    QImage frame = view->RenderFrame();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetLabel(zoom == 0 ? "fit" : QString("%1 %").arg(zoom).toStdString());
}
BENCHMARK(BM_ViewRepaint)
    ->Arg(0)
    ->Arg(33)
    ->Arg(100)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// The repaint after the pixels changed (a command ran): every layer is fingerprinted, the
// changed one converted, and the frame painted.
void BM_ViewRepaintAfterEdit(benchmark::State& state) {
  auto view = MakeView();
  view->SetZoom(100);
  TVkBitmap* b = view->View().Layer(7)->Bitmap();
  int n = 0;
  for (auto _ : state) {
    b->SetAlpha(3, 3, uint8_t(n++ & 0xFF));
    view->Update();
    QImage frame = view->RenderFrame();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_ViewRepaintAfterEdit)->Unit(benchmark::kMillisecond);

// One mouse step of a layer move: the layer's old and new rectangles are recomposed over the
// 20 layers, then the frame is painted.
void BM_ViewLayerMoveStep(benchmark::State& state) {
  auto view = MakeView();
  view->SetZoom(double(state.range(0)));
  TVkLayer* layer = view->View().Layer(10);
  int step = 0;
  for (auto _ : state) {
    layer->SetPosXD(200 + (step++ % 40));
    view->Invalidate();
    QImage frame = view->RenderFrame();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_ViewLayerMoveStep)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
