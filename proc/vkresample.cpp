/*
 * Scales a picture to a new size through a second bitmap. In-place resampling builds the result in
 * a temporary and lets the bitmap adopt it only on success. The shared step allocates the target,
 * scales the pixels, and then scales the alpha channel by the same filter. Equal sizes are copied,
 * nearest-pixel filters and formats without filter channels go through index tables, and the rest
 * run through a separable kernel on float rows. The size helpers at the top only compute target
 * dimensions.
 */
#include "proc/vkresample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"
#include "proc/vkbitmapraster.h"
#include "proc/vkresamplecore.h"
#include "proc/vkresamplerows.h"

namespace tessaly {

// Also decides how the alpha channel's Full flag is set after scaling, so a filter added here
// changes both.
bool IsNearestPixelFilter(TResampleFilter filter) {
  return filter == rfNone || filter == rfNearest || filter == rfWICNearestNeighbor;
}

TResampleKernel KernelOfFilter(TResampleFilter filter) {
  switch (filter) {
    case rfHermite:
      return TResampleKernel::kHermite;
    case rfBell:
      return TResampleKernel::kBell;
    case rfBSpline:
      return TResampleKernel::kBSpline;
    case rfLanczos3:
      return TResampleKernel::kLanczos3;
    case rfMitchell:
    case rfWICCubicHQ:
      return TResampleKernel::kMitchell;
    case rfBicubic:
    case rfWICCubic:
      return TResampleKernel::kCatmullRom;
    case rfWICFant:
      return TResampleKernel::kBox;
    default:
      return TResampleKernel::kTriangle;  // triangle, linear family, projections
  }
}

// The width is settled first, since a height of -1 is derived from it; fitting comes last and
// shrinks one side. For 400 x 300, a request of -1 x 150 gives 200 x 150.
void ResampleTargetSize(int W, int H, int NewWidth, int NewHeight, bool MaintainAspectRatio,
                        int& outW, int& outH) {
  if (NewWidth == -1 && NewHeight == -1) {  // nothing to follow: keep the size
    outW = W;
    outH = H;
    return;
  }
  // A side of -1, 0 or any other negative value switches the fitting off, even when it was asked
  // for.
  if (NewWidth <= 0 || NewHeight <= 0) MaintainAspectRatio = false;
  // 64-bit throughout, so that extreme requests cannot overflow; the result is limited to int.
  auto magnitude = [](int v) { return std::abs(static_cast<int64_t>(v)); };
  auto limit = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 1, std::numeric_limits<int>::max()));
  };
  int64_t w;
  if (NewWidth == -1) {
    // Both factors are at most 2^31 in size, so the product fits in 64 bits. An empty height
    // yields 0, which the limit raises to 1.
    w = H > 0 ? static_cast<int64_t>(W) * magnitude(NewHeight) / H : 0;
  } else if (NewWidth == 0) {
    w = W;
  } else {
    w = magnitude(NewWidth);
  }
  // Limited before the height is derived, which keeps H * w within 64 bits.
  w = limit(w);
  int64_t h;
  if (NewHeight == -1) {
    h = W > 0 ? static_cast<int64_t>(H) * w / W : 0;
  } else if (NewHeight == 0) {
    h = H;
  } else {
    h = magnitude(NewHeight);
  }
  h = limit(h);
  if (MaintainAspectRatio && W > 0 && H > 0) {
    // Fit W x H inside w x h keeping its ratio.
    if (w * H <= h * W) {
      h = limit(Round(static_cast<double>(H) * w / W));
    } else {
      w = limit(Round(static_cast<double>(W) * h / H));
    }
  }
  outW = static_cast<int>(w);
  outH = static_cast<int>(h);
}

void ScaledSize(int W, int H, double ScaleBy, int& outW, int& outH) {
  auto side = [&](int v) {
    const double s = std::fabs(ScaleBy) * v;
    // Written as a negated comparison so that a NaN scale also ends here instead of reaching the
    // cast to int.
    if (!(s < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return std::max(static_cast<int>(Round(s)), 1);
  };
  outW = side(W);
  outH = side(H);
}

namespace {

// Nearest-pixel scaling by the column and row tables, whole pixels per format.
void NearestScale(TVkBitmap& src, TVkBitmap& dst, const TPercentCallback& progress) {
  const int W = src.Width(), H = src.Height(), w = dst.Width(), h = dst.Height();
  // For each target column and row, the table holds the source index to take.
  const std::vector<int> cols = NearestIndexTable(W, w);
  const std::vector<int> rows = NearestIndexTable(H, h);
  const int bits = src.BitCount();
  const size_t srcBytes = static_cast<size_t>(src.RowLen());
  std::vector<uint8_t> line(srcBytes);
  TProgressGate gate(progress);
  int lastRow = -1;
  for (int y = 0; y < h; ++y) {
    if (rows[y] != lastRow) {  // enlarging repeats rows: fetch each source row once
      // A copy of the row is kept, so no source row address is held while the target row is
      // fetched and written.
      std::memcpy(line.data(), src.GetScanline(rows[y]), srcBytes);
      lastRow = rows[y];
    }
    uint8_t* out = dst.GetScanline(y);
    if (bits == 1) {
      // The loop below only sets bits, so the row must start at zero.
      std::memset(out, 0, static_cast<size_t>(dst.RowLen()));
      for (int i = 0; i < w; ++i) {
        const int sx = cols[i];
        if (RowBit(line.data(), sx)) SetRowBit(out, i, true);
      }
    } else {
      const int bpp = bits / 8;
      switch (bpp) {
        case 1:
          for (int i = 0; i < w; ++i) out[i] = line[cols[i]];
          break;
        case 3:
          for (int i = 0; i < w; ++i) std::memcpy(out + 3 * i, &line[3 * cols[i]], 3);
          break;
        case 4:
          for (int i = 0; i < w; ++i) std::memcpy(out + 4 * i, &line[4 * cols[i]], 4);
          break;
        default:
          for (int i = 0; i < w; ++i)
            std::memcpy(out + static_cast<size_t>(bpp) * i,
                        &line[static_cast<size_t>(bpp) * cols[i]], bpp);
      }
    }
    // Counts from the rows before this one: four rows report 0, 22, 44 and 66, so 100 is not
    // reached here.
    gate.Report(static_cast<int>(Trunc(y * 100.0 / (h + 0.5))));
  }
}

// The resampler works on float rows and knows no pixel formats; the callbacks decode source rows
// and encode finished ones. The kernel must not be used for formats with 0 channels, which
// ScalePixels diverts beforehand.
void FilterScale(TVkBitmap& src, TVkBitmap& dst, TResampleKernel kernel,
                 const TPercentCallback& progress) {
  const TVkPixelFormat format = src.PixelFormat();
  const int h = dst.Height();
  TProgressGate gate(progress);
  ResampleSeparable(
      src.Width(), src.Height(), dst.Width(), h, FilterChannels(format), kernel,
      [&](int y, float* out) { DecodeRow(format, src.GetScanline(y), src.Width(), out); },
      [&](int y, const float* in) { EncodeRow(format, in, dst.Width(), dst.GetScanline(y)); },
      [&](int done) { gate.Report(static_cast<int>(Trunc((done - 1) * 100.0 / (h + 0.5)))); });
}

void ScalePixels(TVkBitmap& src, TVkBitmap& dst, TResampleFilter filter,
                 const TPercentCallback& progress) {
  if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
    // Row lengths of the two bitmaps may differ, so only the shorter length is copied.
    const size_t bytes = static_cast<size_t>(std::min(src.RowLen(), dst.RowLen()));
    for (int y = 0; y < src.Height(); ++y)
      std::memcpy(dst.GetScanline(y), src.GetScanline(y), bytes);
    return;
  }
  if (IsNearestPixelFilter(filter) || FilterChannels(src.PixelFormat()) == 0) {
    NearestScale(src, dst, progress);
  } else {
    FilterScale(src, dst, KernelOfFilter(filter), progress);
  }
}

}  // namespace

// A false return may come after dst was changed: if the alpha allocation fails, dst already holds
// the scaled pixels.
bool ResampleInto(TVkBitmap& src, TVkBitmap& dst, int w, int h, TResampleFilter filter,
                  const TPercentCallback& progress) {
  if (&src == &dst || w < 1 || h < 1 || src.IsEmpty()) return false;
  const TVkPixelFormat format = src.PixelFormat();
  if (!dst.Allocate(w, h, format, -1, 255)) return false;
  // The scaled pixels are still palette indexes and mean the same colours only with the source's
  // palette.
  if (format == vk8p) src.CopyPaletteTo(dst);
  ScalePixels(src, dst, filter, progress);
  dst.SetFull(false);
  TVkBitmap* srcAlpha = src.AlphaChannelOpt();
  if (!srcAlpha || srcAlpha->IsEmpty()) {
    dst.RemoveAlphaChannel();
  } else {
    TVkBitmap* dstAlpha = dst.AlphaChannel();
    if (!dstAlpha->Allocate(w, h, vk8g, -1, 255)) return false;
    // Scaled from the alpha channel's own size, so one that differs from the picture still ends at
    // w x h. The empty callback keeps the percentage from starting over.
    ScalePixels(*srcAlpha, *dstAlpha, filter, {});
    if (IsNearestPixelFilter(filter)) {
      // Nearest-pixel scaling only repeats or drops existing alpha values, so the flag carries
      // over; filtering computes new values and needs a fresh check.
      dstAlpha->SetFull(srcAlpha->Full());
    } else {
      dstAlpha->SyncFull();
    }
  }
  dst.Changed();
  return true;
}

bool ResampleBitmap(TVkBitmap& bmp, int w, int h, TResampleFilter filter,
                    const TPercentCallback& progress) {
  if (bmp.IsEmpty() || w < 1 || h < 1) return false;
  // Nothing to do counts as success, and no progress is reported.
  if (w == bmp.Width() && h == bmp.Height()) return true;
  // The bitmap stays untouched until the whole result exists, so a failed allocation leaves the
  // picture as it was.
  TVkBitmap target;
  if (!ResampleInto(bmp, target, w, h, filter, progress)) return false;
  AdoptPicture(bmp, target);
  return true;
}

// The success result is not passed on; a size below 1 or an empty src simply leaves dst unchanged.
void ResampleBitmapOperation(TVkBitmap& src, TVkBitmap& dst, int w, int h, TResampleFilter filter) {
  ResampleInto(src, dst, w, h, filter);
}

}  // namespace tessaly
