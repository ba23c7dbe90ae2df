// Rotations of packed rasters: exact quarter and half turns, the three-shear rotation with 12-bit
// blend weights, the nearest-pixel rotation and interpolating (bilinear, bicubic) rotations.
// A positive angle turns the picture counter-clockwise as seen on screen (rows top to bottom).
#pragma once

#include <cstdint>

#include "proc/vkprogress.h"
#include "proc/vkraster.h"

namespace tessaly {

// Counter-clockwise: (x, y) of W x H -> (y, W - 1 - x) of H x W; clockwise: -> (H - 1 - y, x).
TRaster QuarterTurn(const TRaster& src, bool counterClockwise);
// (x, y) -> (W - 1 - x, H - 1 - y).
TRaster HalfTurn(const TRaster& src);

// The angle as the three-shear rotation uses it: thousandths of a degree, reduced modulo 360.
double ReduceAngleToThousandths(double angle);

// True when the angle is a whole number divisible by 90.
bool IsQuarterTurnAngle(double angle);

// Exact move for an angle that IsQuarterTurnAngle accepts (a plain copy for multiples of 360).
TRaster RightAngleTurn(const TRaster& src, double angle);

// Result size of the three-shear rotation of a W x H picture by `angle` (after the reduction).
struct TShearSizes {
  int quarterTurns = 0;  // +1 per counter-clockwise quarter, -1 per clockwise
  double residual = 0;   // degrees in -45..45 left for the shears
  int w1 = 0, h2 = 0, w3 = 0, d2 = 0, d3 = 0;
};
TShearSizes PlanShearRotation(int width, int height, double angle);

// Three-shear rotation of a raster of 1 or more bytes per pixel (every byte a channel), with
// `background` (bytesPerPixel bytes) for the uncovered area.
TRaster ShearRotate(const TRaster& src, double angle, const uint8_t* background,
                    const TPercentCallback& progress = {});

// Size of the nearest-pixel rotation's result: Round(|cos|W + |sin|H) x Round(|sin|W + |cos|H).
void RotatedBounds(int width, int height, double angle, int& outW, int& outH);

// Nearest-pixel rotation about the centres of source and result, any raster (1-bit included);
// right angles are exact moves.
TRaster NearestRotate(const TRaster& src, double angle, const uint8_t* background);

// Bilinear or bicubic (Catmull-Rom) rotation of a byte-channel raster about its centre; the
// result has the nearest-pixel rotation's size, samples outside the source take the background.
TRaster InterpolatedRotate(const TRaster& src, double angle, const uint8_t* background,
                           bool bicubic);

}  // namespace tessaly
