/*
 * Evaluates the resampler's reconstruction kernels as plain functions of distance, with no state.
 * KernelSupport gives the half-width within which BuildContributors collects taps, and KernelValue
 * weighs each of those taps. The two switches must agree: a support smaller than the range where
 * the value is non-zero would cut taps off.
 */
#include "proc/vkresamplefilters.h"

#include <cmath>
#include <numbers>

namespace tessaly {
namespace {

double Sinc(double x) {
  // The limit at zero is 1; the quotient below would be 0/0 there.
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Mitchell-Netravali family of cubics with parameters B and C.
double Cubic(double x, double b, double c) {
  // Both pieces are polynomials in the distance alone, so the sign goes first. With b = 0, c = 0.5
  // the value is 1 at 0 and 0 at 1, so samples are reproduced; with b = c = 1/3 it is 8/9 at 0 and
  // 1/18 at 1, which smooths slightly.
  x = std::fabs(x);
  const double x2 = x * x, x3 = x2 * x;
  if (x < 1.0) {
    return ((12 - 9 * b - 6 * c) * x3 + (-18 + 12 * b + 6 * c) * x2 + (6 - 2 * b)) / 6.0;
  }
  if (x < 2.0) {
    return ((-b - 6 * c) * x3 + (6 * b + 30 * c) * x2 + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) /
           6.0;
  }
  return 0.0;
}

}  // namespace

double KernelSupport(TResampleKernel kernel) {
  switch (kernel) {
    case TResampleKernel::kBox:
      return 0.5;
    case TResampleKernel::kTriangle:
    case TResampleKernel::kHermite:
      return 1.0;
    case TResampleKernel::kBell:
      return 1.5;
    case TResampleKernel::kBSpline:
    case TResampleKernel::kMitchell:
    case TResampleKernel::kCatmullRom:
      return 2.0;
    case TResampleKernel::kLanczos3:
      return 3.0;
  }
  return 1.0;
}

double KernelValue(TResampleKernel kernel, double x) {
  const double t = std::fabs(x);
  switch (kernel) {
    case TResampleKernel::kBox:
      return t <= 0.5 ? 1.0 : 0.0;
    case TResampleKernel::kTriangle:
      return t < 1.0 ? 1.0 - t : 0.0;
    case TResampleKernel::kHermite:
      return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
    case TResampleKernel::kBell:
      // The pieces meet at t = 0.5, where both give 0.5.
      if (t < 0.5) return 0.75 - t * t;
      if (t < 1.5) return 0.5 * (t - 1.5) * (t - 1.5);
      return 0.0;
    case TResampleKernel::kBSpline:
      if (t < 1.0) return 0.5 * t * t * t - t * t + 2.0 / 3.0;
      if (t < 2.0) return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
      return 0.0;
    case TResampleKernel::kLanczos3:
      return t < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0;
    case TResampleKernel::kMitchell:
      return Cubic(t, 1.0 / 3.0, 1.0 / 3.0);
    case TResampleKernel::kCatmullRom:
      return Cubic(t, 0.0, 0.5);
  }
  return 0.0;
}

}  // namespace tessaly
