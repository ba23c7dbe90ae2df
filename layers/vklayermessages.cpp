/*
 * Builds the layer engine's texts from their arguments alone, and counts or cuts UTF-8 text by
 * character so that a multi-byte character is never split.
 */
#include "layers/vklayermessages.h"

namespace tessaly {

std::string LayerMessage(TVkLayerMessage msg) {
  switch (msg) {
    case kMsgMask:
      return "Mask";
    case kMsgBackground:
      return "Background";
    case kMsgRemoveLayer:
      return "Remove Layer";
    case kMsgArrangeLayers:
      return "Arrange Layers";
    case kMsgMergeLayers:
      return "Merge Layers";
  }
  return std::string();
}

// The ordinal of the kind is the index, so the table must keep the order of TVkLayerKind. A kind
// past vklkAngle gives an empty string.
std::string LayerKindName(TVkLayerKind kind) {
  static const char* const kNames[] = {"Image", "Shape", "Line", "Polyline", "Text", "Angle"};
  return kind <= vklkAngle ? kNames[kind] : std::string();
}

std::string NewLayerCaption(TVkLayerKind kind) {
  return "New " + LayerKindName(kind) + " Layer";
}

std::string IndexOutOfBoundsMessage(int index) {
  return "Index out of bounds (" + std::to_string(index) + ")";
}

std::string LayerInsertionErrorMessage(int kind) {
  return "Layer insertion error - Invalid Type: " + std::to_string(kind);
}

std::string FailedToAddLayerMessage(int index) {
  return "Failed to add layer #" + std::to_string(index);
}

namespace {
bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}
}  // namespace

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += !IsContinuation(c);
  return n;
}

// Stops at the lead byte of character n, after the continuation bytes of the one before. With
// bytes 61 C3 A9 62 and n = 2 it stops at index 3 and keeps three bytes; a shorter text comes back
// whole.
std::string Utf8Prefix(const std::string& s, size_t n) {
  size_t chars = 0, i = 0;
  for (; i < s.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(s[i])) && chars++ == n) break;
  }
  return s.substr(0, i);
}

std::string ShapeName(TVkShape shape) {
  switch (shape) {
    case vksEllipse:
      return "Ellipse";
    case vksRectangle:
      return "Rectangle";
    default:
      return "Shape " + std::to_string(static_cast<int>(shape));
  }
}

}  // namespace tessaly
