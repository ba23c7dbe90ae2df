// Layer merging is not built yet: each entry point fails loudly. This file goes away when
// merging lands.
#include <string>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"

namespace tessaly {

namespace {
[[noreturn]] void NotYet(const char* what) {
  throw EVkException(std::string(what) + " is not available yet");
}
}  // namespace

void TVarnokeView::LayersMerge(int32_t, int32_t, bool) {
  NotYet("TVarnokeView::LayersMerge");
}
void TVarnokeView::LayersMerge(const std::vector<int32_t>&) {
  NotYet("TVarnokeView::LayersMerge");
}
void TVarnokeView::LayersMerge(bool) {
  NotYet("TVarnokeView::LayersMerge");
}
void TVarnokeView::LayersMergeAll(bool) {
  NotYet("TVarnokeView::LayersMergeAll");
}
void TVarnokeView::LayersMergeTo(int32_t, int32_t, TVkBitmap*) {
  NotYet("TVarnokeView::LayersMergeTo");
}
bool TVarnokeView::LayersSaveMergedTo(TVkBitmap*, bool) {
  NotYet("TVarnokeView::LayersSaveMergedTo");
}
void TVarnokeView::LayersFixRotations(int32_t) {
  NotYet("TVarnokeView::LayersFixRotations");
}
void TVarnokeView::LayersFixSizes(int32_t) {
  NotYet("TVarnokeView::LayersFixSizes");
}

}  // namespace tessaly
