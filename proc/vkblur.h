// Separable Gaussian blur of 8-bit channels with 16.16 fixed-point weights and edge replication.
#pragma once

#include <cstdint>

#include "proc/vkprogress.h"
#include "proc/vkraster.h"

namespace tessaly {

// Kernel of a radius: 201 coefficients and integer weights for offsets -100..100, and the
// effective half-width n (1..100) beyond which every weight is 0.
struct TGaussKernel {
  double coeffs[201];
  int32_t weights[201];
  uint8_t n;
  int32_t Weight(int offset) const { return weights[offset + 100]; }
};

// c[i] = exp(-q^2 / 2) with q = (i - 100) / radius; weights round(c[i] * 65536 / sum(c)).
TGaussKernel MakeGaussKernel(double radius);

// Blurs every byte channel of a raster (1 or more bytes per pixel) in place: rows first, then
// columns on the rows' result. Radius <= 0 or an empty raster leaves it unchanged.
void GaussBlur(TRaster& raster, double radius, const TPercentCallback& progress = {});

}  // namespace tessaly
