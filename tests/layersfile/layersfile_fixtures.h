// Stacks, pixels and byte helpers for the layers-file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "layers/varnokeview.h"
#include "layers/vklayersfile.h"
#include "platform/vkstreams.h"
#include "support/paint.h"
#include "support/pixels.h"

namespace tessaly::testing {

inline std::vector<uint8_t> Contents(TMemoryStream& s) {
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

inline int32_t Int32At(const std::vector<uint8_t>& b, size_t pos) {
  int32_t v;
  std::memcpy(&v, b.data() + pos, 4);
  return v;
}
inline void SetInt32At(std::vector<uint8_t>& b, size_t pos, int32_t v) {
  std::memcpy(b.data() + pos, &v, 4);
}

// The file as written by the view, from position 0.
inline std::vector<uint8_t> SaveStack(TVarnokeView& v, int32_t fmt = -1, bool thumbnail = false,
                                      bool excludeLayer0 = false, int32_t version = 13600) {
  TMemoryStream s;
  v.LayersSaveToStream(s, fmt, false, excludeLayer0, false, thumbnail, nullptr, version);
  return Contents(s);
}

inline bool LoadStack(TVarnokeView& v, const std::vector<uint8_t>& bytes, bool append = false) {
  TBufferStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  return v.LayersLoadFromStream(s, append, nullptr);
}

// Where the layer records start: after the header (empty description) and the thumbnail.
inline size_t FirstRecordOffset(const std::vector<uint8_t>& file) {
  TBufferStream s(file.data(), static_cast<int64_t>(file.size()));
  TVkLayersReader r(s);
  layersfile::TVknHeader h;
  if (!layersfile::ReadHeader(r, h)) return 0;
  if (h.HasThumbnail) layersfile::ReadThumbnail(r, h.Version, false);
  return static_cast<size_t>(r.Position());
}

}  // namespace tessaly::testing
