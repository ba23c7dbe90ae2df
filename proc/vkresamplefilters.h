// Resampling kernels: the continuous filters behind the resampler's contributor tables.
#pragma once

namespace tessaly {

// The kernels the resampler knows; several filter names of the bitmap share one kernel.
enum class TResampleKernel {
  kBox,
  kTriangle,
  kHermite,
  kBell,
  kBSpline,
  kLanczos3,
  kMitchell,
  kCatmullRom
};

// Half-width of the kernel's support at scale 1 (a kernel is 0 outside [-support, support]).
double KernelSupport(TResampleKernel kernel);

// Kernel value at distance x (in source pixels at scale 1).
double KernelValue(TResampleKernel kernel, double x);

}  // namespace tessaly
