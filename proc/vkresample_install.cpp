// Installs the resampler in the bitmap layer below. This file is compiled into every program
// that links the engine (an interface source of tessaly_engine), so the installation cannot be
// dropped by the linker.
#include "bitmap/vkxBitmaps.h"
#include "proc/vkresample.h"

namespace tessaly {

namespace {
[[maybe_unused]] const bool kResamplerInstalled =
    (SetBitmapResampler(ResampleBitmapOperation), true);
}  // namespace

}  // namespace tessaly
