#include "proc/vkresamplecore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/vkrounding.h"

// The row loops below need the vectoriser's dynamic cost model; -O2 uses the very cheap one,
// which leaves loops of unknown length scalar.
#pragma GCC optimize("vect-cost-model=dynamic")

namespace tessaly {

TContributorTable BuildContributors(int srcLen, int dstLen, TResampleKernel kernel) {
  TContributorTable t;
  const double scale = static_cast<double>(dstLen) / srcLen;
  const double widen = scale < 1.0 ? 1.0 / scale : 1.0;  // kernel stretch when shrinking
  const double support = KernelSupport(kernel) * widen;
  t.stride = static_cast<int>(std::ceil(support)) * 2 + 1;
  t.first.resize(dstLen);
  t.count.resize(dstLen);
  t.weights.assign(static_cast<size_t>(dstLen) * t.stride, 0.0f);
  std::vector<double> w(t.stride);
  for (int i = 0; i < dstLen; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int lo = static_cast<int>(std::floor(centre - support)) + 1;
    int hi = static_cast<int>(std::ceil(centre + support)) - 1;
    lo = std::max(lo, 0);
    hi = std::min(hi, srcLen - 1);
    if (hi - lo + 1 > t.stride) hi = lo + t.stride - 1;
    double sum = 0.0;
    int n = 0;
    for (int j = lo; j <= hi; ++j, ++n) {
      w[n] = KernelValue(kernel, (j - centre) / widen);
      sum += w[n];
    }
    if (n == 0 || sum == 0.0) {  // a kernel narrower than the gap: fall back to the nearest sample
      const int j = std::clamp(static_cast<int>(std::floor(centre + 0.5)), 0, srcLen - 1);
      lo = j;
      n = 1;
      w[0] = sum = 1.0;
    }
    // Trim zero taps at both ends so that the inner loops stay short.
    int a = 0, b = n;
    while (a < b - 1 && w[a] == 0.0) ++a;
    while (b - 1 > a && w[b - 1] == 0.0) --b;
    t.first[i] = lo + a;
    t.count[i] = b - a;
    float* dst = &t.weights[static_cast<size_t>(i) * t.stride];
    for (int k = a; k < b; ++k) dst[k - a] = static_cast<float>(w[k] / sum);
  }
  return t;
}

std::vector<int> NearestIndexTable(int srcLen, int dstLen) {
  std::vector<int> table(dstLen);
  const double ratio = static_cast<double>(srcLen) / dstLen;
  for (int i = 0; i < dstLen; ++i) {
    const int64_t s = Trunc(static_cast<long double>(ratio) * i);
    table[i] = static_cast<int>(std::min<int64_t>(s, srcLen - 1));
  }
  return table;
}

namespace {

// acc[i] += w * row[i]: the vertical pass's inner loop.
void AddScaled(float* acc, const float* row, float w, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] += w * row[i];
}

template <int kChannels>
void HorizontalPassFixed(const float* src, float* dst, int dstW, const TContributorTable& t) {
  for (int i = 0; i < dstW; ++i) {
    const float* w = &t.weights[static_cast<size_t>(i) * t.stride];
    const float* s = src + static_cast<size_t>(t.first[i]) * kChannels;
    float acc[kChannels] = {};
    for (int k = 0, n = t.count[i]; k < n; ++k, s += kChannels) {
      for (int c = 0; c < kChannels; ++c) acc[c] += w[k] * s[c];
    }
    for (int c = 0; c < kChannels; ++c) dst[c] = acc[c];
    dst += kChannels;
  }
}

void HorizontalPass(const float* src, float* dst, int dstW, int channels,
                    const TContributorTable& t) {
  switch (channels) {
    case 1:
      return HorizontalPassFixed<1>(src, dst, dstW, t);
    case 3:
      return HorizontalPassFixed<3>(src, dst, dstW, t);
    case 4:
      return HorizontalPassFixed<4>(src, dst, dstW, t);
    default:
      break;
  }
  for (int i = 0; i < dstW; ++i) {
    const float* w = &t.weights[static_cast<size_t>(i) * t.stride];
    for (int c = 0; c < channels; ++c) {
      float acc = 0.0f;
      for (int k = 0; k < t.count[i]; ++k)
        acc += w[k] * src[static_cast<size_t>(t.first[i] + k) * channels + c];
      dst[static_cast<size_t>(i) * channels + c] = acc;
    }
  }
}

}  // namespace

void ResampleSeparable(int srcW, int srcH, int dstW, int dstH, int channels, TResampleKernel kernel,
                       const TFloatRowReader& read, const TFloatRowWriter& write,
                       const TRowProgress& progress) {
  const size_t srcRow = static_cast<size_t>(srcW) * channels;
  const size_t dstRow = static_cast<size_t>(dstW) * channels;
  const bool scaleX = dstW != srcW;
  const bool scaleY = dstH != srcH;
  TContributorTable tx, ty;
  if (scaleX) tx = BuildContributors(srcW, dstW, kernel);
  if (scaleY) ty = BuildContributors(srcH, dstH, kernel);

  std::vector<float> srcBuf(srcRow);
  std::vector<float> out(dstRow);
  if (!scaleY) {  // one pass per row, no intermediate picture
    for (int y = 0; y < srcH; ++y) {
      read(y, srcBuf.data());
      if (scaleX) HorizontalPass(srcBuf.data(), out.data(), dstW, channels, tx);
      write(y, scaleX ? out.data() : srcBuf.data());
      if (progress) progress(y + 1);
    }
    return;
  }

  if (dstH <= srcH) {
    // Shrinking vertically: the vertical pass first, over a ring of decoded source rows, so
    // that the contiguous (vectorised) pass does the bulk of the work and the horizontal pass
    // runs only on dstH rows.
    std::vector<std::vector<float>> ring(ty.stride, std::vector<float>(srcRow));
    std::vector<int> ringRow(ty.stride, -1);
    std::vector<float> column(srcRow);
    for (int y = 0; y < dstH; ++y) {
      const float* w = &ty.weights[static_cast<size_t>(y) * ty.stride];
      std::fill(column.begin(), column.end(), 0.0f);
      for (int k = 0; k < ty.count[y]; ++k) {
        const int r = ty.first[y] + k;
        const int slot = r % ty.stride;
        if (ringRow[slot] != r) {
          read(r, ring[slot].data());
          ringRow[slot] = r;
        }
        AddScaled(column.data(), ring[slot].data(), w[k], srcRow);
      }
      if (scaleX) HorizontalPass(column.data(), out.data(), dstW, channels, tx);
      write(y, scaleX ? out.data() : column.data());
      if (progress) progress(y + 1);
    }
    return;
  }

  // Growing vertically: the horizontal pass into an intermediate picture of dstW x srcH, then
  // the vertical pass per target row.
  std::vector<float> mid(dstRow * srcH);
  for (int y = 0; y < srcH; ++y) {
    float* m = &mid[dstRow * y];
    if (scaleX) {
      read(y, srcBuf.data());
      HorizontalPass(srcBuf.data(), m, dstW, channels, tx);
    } else {
      read(y, m);
    }
  }
  for (int y = 0; y < dstH; ++y) {
    const float* w = &ty.weights[static_cast<size_t>(y) * ty.stride];
    std::fill(out.begin(), out.end(), 0.0f);
    for (int k = 0; k < ty.count[y]; ++k)
      AddScaled(out.data(), &mid[dstRow * (ty.first[y] + k)], w[k], dstRow);
    write(y, out.data());
    if (progress) progress(y + 1);
  }
}

}  // namespace tessaly
