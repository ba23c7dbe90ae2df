#include "proc/vkblur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vkrounding.h"

// Row loops: see the note in vkresamplecore.cpp on the vectoriser cost model.
#pragma GCC optimize("vect-cost-model=dynamic")

namespace tessaly {

TGaussKernel MakeGaussKernel(double radius) {
  TGaussKernel k{};
  double sum = 0.0;
  for (int i = 0; i <= 200; ++i) {
    const double q = (i - 100) / radius;
    k.coeffs[i] = std::exp(-q * q / 2.0);
    sum += k.coeffs[i];
  }
  for (int i = 0; i <= 200; ++i)
    k.weights[i] = static_cast<int32_t>(Round(k.coeffs[i] * 65536.0 / sum));
  int n = 100;
  while (n > 1 && k.Weight(n) == 0 && k.Weight(-n) == 0) --n;
  k.n = static_cast<uint8_t>(n);
  return k;
}

namespace {

inline uint8_t Scale16(int32_t acc) {
  return static_cast<uint8_t>(std::min((acc + 32768) >> 16, 255));
}

}  // namespace

void GaussBlur(TRaster& r, double radius, const TPercentCallback& progress) {
  if (radius <= 0 || r.width <= 0 || r.height <= 0 || r.bytesPerPixel == 0) return;
  const TGaussKernel k = MakeGaussKernel(radius);
  const int n = k.n, bpp = r.bytesPerPixel, W = r.width, H = r.height;
  const size_t rowBytes = r.RowBytes();
  TProgressGate gate(progress);
  const double total = static_cast<double>(W) + H;

  // Rows: each row is copied into a buffer padded with n replicated end pixels on both sides.
  std::vector<uint8_t> pad((static_cast<size_t>(W) + 2 * n) * bpp);
  std::vector<int32_t> acc(rowBytes);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = r.Row(y);
    for (int i = 0; i < n; ++i) {
      std::memcpy(&pad[static_cast<size_t>(i) * bpp], row, bpp);
      std::memcpy(&pad[static_cast<size_t>(n + W + i) * bpp], row + rowBytes - bpp, bpp);
    }
    std::memcpy(&pad[static_cast<size_t>(n) * bpp], row, rowBytes);
    // Tap by tap over the whole row, so that the inner loop runs over contiguous bytes.
    std::fill(acc.begin(), acc.end(), 0);
    for (int j = -n; j <= n; ++j) {
      const int32_t w = k.Weight(j);
      if (w == 0) continue;
      const uint8_t* in = &pad[static_cast<size_t>(j + n) * bpp];
      for (size_t i = 0; i < rowBytes; ++i) acc[i] += w * in[i];
    }
    for (size_t i = 0; i < rowBytes; ++i) row[i] = Scale16(acc[i]);
    gate.Report(static_cast<int>(Trunc(y * 100.0 / total)));
  }

  // Columns, computed a whole output row at a time from a copy of the rows' result.
  const std::vector<uint8_t> src = r.data;
  for (int y = 0; y < H; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    for (int j = -n; j <= n; ++j) {
      const int32_t w = k.Weight(j);
      if (w == 0) continue;
      const uint8_t* in = &src[rowBytes * std::clamp(y + j, 0, H - 1)];
      for (size_t x = 0; x < rowBytes; ++x) acc[x] += w * in[x];
    }
    uint8_t* out = r.Row(y);
    for (size_t x = 0; x < rowBytes; ++x) out[x] = Scale16(acc[x]);
    const double columnsDone = static_cast<double>(y + 1) * W / H;
    gate.Report(static_cast<int>(Trunc((columnsDone + H) * 100.0 / total)));
  }
}

}  // namespace tessaly
