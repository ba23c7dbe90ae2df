// The layer engine's texts: kind names, undo captions and error messages.
#pragma once

#include <string>

#include "layers/vklayertypes.h"

namespace tessaly {

enum TVkLayerMessage {
  kMsgMask,
  kMsgBackground,
  kMsgRemoveLayer,
  kMsgArrangeLayers,
  kMsgMergeLayers,
};

std::string LayerMessage(TVkLayerMessage msg);
// "Image", "Shape", "Line", "Polyline", "Text", "Angle".
std::string LayerKindName(TVkLayerKind kind);
// Undo caption of an insertion: "New Image Layer" and so on.
std::string NewLayerCaption(TVkLayerKind kind);
// "Index out of bounds (%d)".
std::string IndexOutOfBoundsMessage(int index);
// "Layer insertion error - Invalid Type: " and the number.
std::string LayerInsertionErrorMessage(int kind);
// "Failed to add layer #%d".
std::string FailedToAddLayerMessage(int index);

// Length in characters of a UTF-8 text, and its first n characters.
size_t Utf8Length(const std::string& s);
std::string Utf8Prefix(const std::string& s, size_t n);

}  // namespace tessaly
