// The main window offscreen with 20 layers of 256 x 256: RefreshPreviews (both previews get a
// copy of the stack) against the round trip through a zlib-compressed layers stream that it
// replaces, and one step of a layer move through the layer notification handler.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/Unit1.h"
#include "platform/vkstreams.h"

using namespace tessaly;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_window";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A home of its own, removed with its settings file when the program ends.
  static QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::unique_ptr<TForm1> MakeWindow() {
  App();
  auto f = std::make_unique<TForm1>();
  TVarnokeView& v = f->VarnokeView1->View();
  TVkBitmap& base = f->VarnokeView1->VkBitmap();
  base.Allocate(1024, 1024, vk24RGB, double(clTeal));
  for (int i = 0; i < 20; ++i) {
    const int l = v.LayersAdd(vklkImage, (i % 5) * 190, (i / 5) * 190, 256, 256);
    TVkBitmap* b = v.Layer(l)->Bitmap();
    for (int y = 0; y < 256; ++y) {
      uint8_t* row = b->Scanline(y);
      for (int x = 0; x < 768; ++x) row[x] = uint8_t(x * 7 + y * 3 + i);
    }
    b->AlphaFill(200);
  }
  f->VarnokeView1->Update();
  return f;
}

void BM_RefreshPreviews(benchmark::State& state) {
  auto f = MakeWindow();
  for (auto _ : state) f->RefreshPreviewsNow();
}
BENCHMARK(BM_RefreshPreviews)->Unit(benchmark::kMillisecond);

// The stated way: save the stack to a zlib layers stream, load it into each preview.
void BM_RefreshPreviewsLayersStream(benchmark::State& state) {
  auto f = MakeWindow();
  for (auto _ : state) {
    TMemoryStream ms;
    f->VarnokeView1->View().LayersSaveToStream(ms, -1);
    for (TVkImageView* p : {f->Preview1, f->Preview2}) {
      ms.SetPosition(0);
      p->View().LayersLoadFromStream(ms);
    }
  }
}
BENCHMARK(BM_RefreshPreviewsLayersStream)->Unit(benchmark::kMillisecond)->Iterations(3);

// One mouse step of a move: the view moves layer 10, the handler clamps it and refreshes the
// previews (coalesced; run here once per step), and the main view repaints.
void BM_LayerMoveStep(benchmark::State& state) {
  auto f = MakeWindow();
  f->resize(1280, 860);
  TVarnokeView& v = f->VarnokeView1->View();
  v.SetLayersCurrent(10);
  f->VarnokeView1LayerNotify(10, vklSelected);
  int step = 0;
  for (auto _ : state) {
    v.Layer(10)->SetPosX(300 + (step++ % 40));
    f->VarnokeView1LayerNotify(10, vklMoving);
    f->RefreshPreviewsNow();
    f->VarnokeView1->Invalidate();
    QImage frame = f->VarnokeView1->RenderFrame();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_LayerMoveStep)->Unit(benchmark::kMillisecond);

}  // namespace
