// Layers-file records and the view's layers-file entry points are not built yet: each fails
// loudly. This file goes away when the layers file lands.
#include <string>

#include "bitmap/vkglobals.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"

namespace tessaly {

namespace {
// Being noreturn, it lets the bool functions below end without a return statement.
[[noreturn]] void NotYet(const char* what) {
  throw EVkException(std::string(what) + " is not available yet");
}
}  // namespace

// The class name is turned into text and joined to the method name, so the message reads
// "TVkImageLayer::SaveToStream is not available yet". The stream is neither read nor written.
#define TESSALY_PENDING_RECORD(Class)                          \
  void Class::SaveToStream(TStream&, bool, int32_t, int32_t) { \
    NotYet(#Class "::SaveToStream");                           \
  }                                                            \
  void Class::LoadFromStream(TStream&) {                       \
    NotYet(#Class "::LoadFromStream");                         \
  }

// Each line defines both methods of its class, so a real implementation has to replace the line;
// keeping both would define the methods twice.
TESSALY_PENDING_RECORD(TVkImageLayer)
TESSALY_PENDING_RECORD(TVkShapeLayer)
TESSALY_PENDING_RECORD(TVkLineLayer)
TESSALY_PENDING_RECORD(TVkPolylineLayer)
TESSALY_PENDING_RECORD(TVkTextLayer)
TESSALY_PENDING_RECORD(TVkAngleLayer)

#undef TESSALY_PENDING_RECORD

void TVarnokeView::LayersSaveToStream(TStream&, int32_t, bool, bool, bool, bool, TVkProgressEvent,
                                      int32_t) {
  NotYet("TVarnokeView::LayersSaveToStream");
}
// Callers get an exception here, not a false result.
bool TVarnokeView::LayersLoadFromStream(TStream&, bool, TVkProgressEvent) {
  NotYet("TVarnokeView::LayersLoadFromStream");
}
// Throws before using the file name, so an existing file keeps its contents.
void TVarnokeView::LayersSaveToFile(const std::string&, int32_t) {
  NotYet("TVarnokeView::LayersSaveToFile");
}
bool TVarnokeView::LayersLoadFromFile(const std::string&, bool) {
  NotYet("TVarnokeView::LayersLoadFromFile");
}

}  // namespace tessaly
