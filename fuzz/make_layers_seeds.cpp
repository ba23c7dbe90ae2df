// Writes small layers files (image layers with and without alpha, a text and a line layer, every
// image compression, with and without thumbnail) as seeds for fuzz_layers. Built by make fuzz;
// run: build-fuzz/make_layers_seeds <folder>
#include <cstdio>
#include <string>

#include "bitmap/vkxBitmaps.h"
#include "io/vkiotypes.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"
#include "platform/vkstreams.h"
#include "support/paint.h"

using namespace tessaly;

using testing::Paint;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_layers_seeds <folder>\n");
    return 2;
  }
  TVarnokeView view;
  Paint(*view.VkBitmap(), 6, 5, 1, false);
  TVkBitmap top;
  Paint(top, 4, 3, 2, true);
  view.LayersAdd(&top, true, 1, 1);
  view.LayersAdd(vklkText, 0, 0, 8, 4);
  view.LayersAdd(vklkLine, 2, 2, 5, 5);
  const struct {
    const char* name;
    int32_t format;
    bool thumbnail;
  } files[] = {{"zlib", -1, false},
               {"plain", -2, false},
               {"png", ftPNG, false},
               {"jpeg", ftJPEG, false},
               {"zlib-thumb", -1, true}};
  for (const auto& f : files) {
    TFileStream out(std::string(argv[1]) + "/" + f.name + ".lyr", fmCreate);
    view.LayersSaveToStream(out, f.format, false, false, false, f.thumbnail, nullptr, 13600);
  }
  return 0;
}
