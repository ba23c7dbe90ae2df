// Separable resampling on rows of float samples, and the nearest-pixel index table.
#pragma once

#include <functional>
#include <vector>

#include "proc/vkresamplefilters.h"

namespace tessaly {

// For each target index: the first source index and the normalised weights of the source
// samples it draws on. Weights of one target index lie at [i * stride, i * stride + count[i]).
struct TContributorTable {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;
  int stride = 0;
};

// Contributors of a kernel for scaling srcLen samples to dstLen (both at least 1). Pixel centres
// are aligned; when shrinking the kernel is widened by the ratio; taps outside the source are
// dropped and the rest renormalised.
TContributorTable BuildContributors(int srcLen, int dstLen, TResampleKernel kernel);

// Source index for each of dstLen target indexes by the nearest-pixel rule: min(trunc((srcLen /
// dstLen) * i), srcLen - 1), the ratio a double and the product formed in extended precision.
std::vector<int> NearestIndexTable(int srcLen, int dstLen);

// Reads source row y into `out` (srcWidth * channels samples).
using TFloatRowReader = std::function<void(int y, float* out)>;
// Receives target row y (dstWidth * channels samples).
using TFloatRowWriter = std::function<void(int y, const float* in)>;
// Told after each target row.
using TRowProgress = std::function<void(int rowsDone)>;

// Scales a srcW x srcH picture of `channels` interleaved samples per pixel to dstW x dstH with
// the kernel: a horizontal pass over every source row, then a vertical pass per target row.
void ResampleSeparable(int srcW, int srcH, int dstW, int dstH, int channels, TResampleKernel kernel,
                       const TFloatRowReader& read, const TFloatRowWriter& write,
                       const TRowProgress& progress = {});

}  // namespace tessaly
