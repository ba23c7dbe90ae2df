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

namespace tessaly::testing {

// Fills a W x H vk24RGB bitmap with a pattern that differs per seed; with alpha, the alpha
// channel runs through every value (0 included) so that nothing is fully opaque.
inline void Paint(TVkBitmap& b, int w, int h, int seed, bool alpha) {
  b.Allocate(w, h, vk24RGB, clBlack, 255);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<TRGB*>(b.GetScanline(y));
    for (int x = 0; x < w; ++x)
      row[x] = {static_cast<uint8_t>(x * 7 + seed), static_cast<uint8_t>(y * 13 + seed * 3),
                static_cast<uint8_t>((x ^ y) + seed * 5)};
  }
  if (!alpha) return;
  TVkBitmap* a = b.AlphaChannel();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      a->GetScanline(y)[x] = static_cast<uint8_t>((x + y * w + seed) * 37);
  a->SyncFull();
}

// Same size, format, rows and alpha (a missing channel counts as all 255).
inline ::testing::AssertionResult SamePixels(TVkBitmap& a, TVkBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return ::testing::AssertionFailure()
           << a.Width() << "x" << a.Height() << "/" << int(a.PixelFormat()) << " vs " << b.Width()
           << "x" << b.Height() << "/" << int(b.PixelFormat());
  const int64_t rowBytes = (int64_t{a.Width()} * PixelFormatFacts(a.PixelFormat()).Bits + 7) / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), rowBytes) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  const bool aa = a.HasAlphaChannel(), ba = b.HasAlphaChannel();
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const int va = aa ? a.AlphaChannel()->GetScanline(y)[x] : 255;
      const int vb = ba ? b.AlphaChannel()->GetScanline(y)[x] : 255;
      if (va != vb)
        return ::testing::AssertionFailure()
               << "alpha at " << x << "," << y << ": " << va << " vs " << vb;
    }
  return ::testing::AssertionSuccess();
}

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
