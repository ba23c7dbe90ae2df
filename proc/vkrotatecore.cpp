/*
 * Rotates rasters into newly built ones, leaving the source unchanged; positive angles turn
 * counter-clockwise on screen. Right angles are pure pixel moves. ShearRotate takes its sizes from
 * PlanShearRotation, does the coarse part by quarter turns and the remaining -45..45 degrees by
 * three blended shears. NearestRotate and InterpolatedRotate instead size the result with
 * RotatedBounds and look up a source position for each target pixel. A raster with 0 bytes per
 * pixel holds single bits.
 */
#include "proc/vkrotatecore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "platform/vkrounding.h"

namespace tessaly {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

void CopyPixel(const TRaster& src, int sx, int sy, TRaster& dst, int dx, int dy) {
  if (src.bytesPerPixel == 0) {
    dst.SetBit(dx, dy, src.Bit(sx, sy));
  } else {
    std::memcpy(dst.Pixel(dx, dy), src.Pixel(sx, sy), src.bytesPerPixel);
  }
}

// Blend of two channel values with weight w in 1/4096: the weight belongs to `prev`.
inline uint8_t Blend(int prev, int cur, int w) {
  // The weights add up to 4096 and 2048 rounds to nearest, so the result stays within a byte. With
  // prev 100, cur 200 and w 1024 it is 175, a quarter of the way back towards prev.
  return static_cast<uint8_t>((prev * w + cur * (4096 - w) + 2048) >> 12);
}

inline void BlendPixel(uint8_t* dst, const uint8_t* prev, const uint8_t* cur, int w, int bpp) {
  for (int c = 0; c < bpp; ++c) dst[c] = Blend(prev[c], cur[c], w);
}

inline int FloorInt(double v) {
  const int i = static_cast<int>(v);
  return v < i ? i - 1 : i;
}

// Fraction of a non-negative shift in 1/4096 steps, 0 to 4095: 2.25 gives 1024.
inline int FracWeight(double f) {
  return static_cast<int>(Trunc((f - Trunc(f)) * 4096.0));
}

}  // namespace

// Width and height swap. In a 3 x 2 source turned counter-clockwise, the top right pixel (2, 0)
// lands at (0, 0); turned clockwise, the top left pixel (0, 0) lands at (1, 0).
TRaster QuarterTurn(const TRaster& src, bool counterClockwise) {
  const int w = src.width, h = src.height;
  TRaster dst(h, w, src.bytesPerPixel);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (counterClockwise) {
        CopyPixel(src, x, y, dst, y, w - 1 - x);
      } else {
        CopyPixel(src, x, y, dst, h - 1 - y, x);
      }
    }
  }
  return dst;
}

TRaster HalfTurn(const TRaster& src) {
  const int w = src.width, h = src.height;
  TRaster dst(w, h, src.bytesPerPixel);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) CopyPixel(src, x, y, dst, w - 1 - x, h - 1 - y);
  return dst;
}

double ReduceAngleToThousandths(double angle) {
  // The remainder keeps the dividend's sign; fmod of the truncated value is exact, also for
  // angles whose thousandths do not fit a 64-bit integer.
  double thousandths = angle * 1000.0;
  if (std::isinf(thousandths) &&
      std::isfinite(angle))  // too large for thousandths: whole turns first
    thousandths = std::fmod(angle, 360.0) * 1000.0;
  return std::fmod(std::trunc(thousandths), 360000.0) / 1000.0;
}

// Tests the angle as given, without reduction to thousandths: 90.0004 is no quarter turn here,
// although PlanShearRotation reduces it to one. 0 and whole turns do qualify.
bool IsQuarterTurnAngle(double angle) {
  return std::isfinite(angle) && angle == std::trunc(angle) && std::fmod(angle, 90.0) == 0.0;
}

TRaster RightAngleTurn(const TRaster& src, double angle) {
  // fmod keeps the sign of the angle, so each turn has to be matched in its positive and negative
  // form. Any other remainder, 0 included, returns a plain copy.
  const double r = std::fmod(angle, 360.0);
  if (r == 90.0 || r == -270.0) return QuarterTurn(src, true);
  if (r == 270.0 || r == -90.0) return QuarterTurn(src, false);
  if (r == 180.0 || r == -180.0) return HalfTurn(src);
  return src;
}

// Splits the angle into quarter turns and a residual, then works out the picture size after each
// shear. The residual keeps its sign; the sizes depend only on its magnitude.
TShearSizes PlanShearRotation(int width, int height, double angle) {
  TShearSizes p;
  double a = ReduceAngleToThousandths(angle);
  int w = width, h = height;
  // Each step swaps the sides, as the quarter turn itself will. 100 degrees gives one turn and a
  // residual of 10; 200 gives two turns, 20 and the original sides; exactly 45 stays a residual.
  while (a > 45.0) {
    ++p.quarterTurns;
    a -= 90.0;
    std::swap(w, h);
  }
  while (a < -45.0) {
    --p.quarterTurns;
    a += 90.0;
    std::swap(w, h);
  }
  p.residual = a;
  if (a == 0.0) {
    p.w1 = p.w3 = w;
    p.h2 = h;
    return p;
  }
  const double theta = a * kDegToRad;
  // This is tan(theta / 2), the factor of both horizontal shears; the vertical one uses
  // sin(theta). ShearPasses computes the same two factors, so they must stay in step.
  const double t = std::fabs(std::sin(theta / 2) / std::cos(theta / 2));
  const double s = std::fabs(std::sin(theta));
  // A 100 x 50 picture at 30 degrees has t = 0.268 and s = 0.5. w1 is 114, d2 is 7, the uncut
  // height is 108 and d3 is 14, which leaves h2 = 94 and w3 = 112. d2 and d3 are the empty margins
  // dropped from both sides of the second and third pass.
  p.w1 = static_cast<int>(Round(h * t + w + 1));
  p.d2 = static_cast<int>(Round((p.w1 - w) * s));
  int h2 = static_cast<int>(Round(p.w1 * s + h + 1));
  p.d3 = static_cast<int>(Round((h2 - h - p.d2) * t));
  p.h2 = h2 - 2 * p.d2;
  p.w3 = static_cast<int>(Round(p.h2 * t + p.w1 + 1 - 2 * p.d3));
  return p;
}

namespace {

// The three shears of a picture already turned to -45..45 degrees. kBpp 0: bytes per pixel
// taken from the raster (the common sizes get their own instances).
template <int kBpp>
TRaster ShearPasses(const TRaster& P, const TShearSizes& plan, const uint8_t* bg,
                    TProgressGate& gate) {
  const int W = P.width, H = P.height, bpp = kBpp ? kBpp : P.bytesPerPixel;
  const int W1 = plan.w1, H2 = plan.h2, W3 = plan.w3, D2 = plan.d2, D3 = plan.d3;
  const double theta = plan.residual * kDegToRad;
  const double t = std::fabs(std::sin(theta / 2) / std::cos(theta / 2));
  const double s = std::fabs(std::sin(theta));
  const bool positive = theta > 0;
  // Progress counts the rows of the first pass, the columns of the second and the rows of the
  // third as equal units.
  const int64_t total = static_cast<int64_t>(H) + W1 + H2;
  auto report = [&](int64_t done) { gate.Report(static_cast<int>(Trunc(done * 100.0 / total))); };

  // First shear: rows move right by k * t.
  TRaster b1(W1, H, bpp);
  // The passes write only where shifted pixels land, so the uncovered triangles must hold the
  // background beforehand.
  b1.Fill(bg);
  for (int y = 0; y < H; ++y) {
    // The row's shift is never negative: for a positive angle it grows downwards, for a negative
    // one upwards. A shift of 2.25 moves the row 2 whole pixels, and each target pixel takes a
    // quarter of its left neighbour and three quarters of its own.
    const double f = (positive ? y : H - y) * t;
    const int o = static_cast<int>(Trunc(f));
    const int w = FracWeight(f);
    const uint8_t* prev = bg;
    const uint8_t* in = P.Row(y);
    uint8_t* out = b1.Row(y);
    for (int x = 0; x < W; ++x, in += bpp) {
      const int j = o + x;
      if (j >= 0 && j < W1) BlendPixel(out + static_cast<size_t>(j) * bpp, prev, in, w, bpp);
      prev = in;
    }
    // The fractional shift pushes part of the last pixel one column further, where it is blended
    // with the background to soften the edge.
    if (w > 0 && o + W < W1 && o + W >= 0)
      BlendPixel(out + static_cast<size_t>(o + W) * bpp, prev, bg, w, bpp);
    report(y + 1);
  }

  // Second shear: columns move down by k * s - D2. Worked in bands of columns, row by row
  // within a band with per-column state, so that memory is walked in order while every column
  // still sees its rows top to bottom; progress counts each column once its band is done.
  TRaster b2(W1, H2, bpp);
  b2.Fill(bg);
  std::vector<int> colOff(W1), colW(W1);
  for (int x = 0; x < W1; ++x) {
    const double f = (positive ? W1 - x : x) * s;
    colW[x] = FracWeight(f);
    // The margin comes off after the fraction was taken, so the weight still belongs to the
    // non-negative shift while the offset itself may be negative.
    colOff[x] = static_cast<int>(Trunc(f)) - D2;
  }
  // These pointers lead into rows of b1, so b1 may be released only after the last band.
  std::vector<const uint8_t*> colPrev(W1, bg);
  constexpr int kBand = 64;
  for (int x0 = 0; x0 < W1; x0 += kBand) {
    const int x1 = std::min(W1, x0 + kBand);
    for (int y = 0; y < H; ++y) {
      const uint8_t* in = b1.Row(y) + static_cast<size_t>(x0) * bpp;
      for (int x = x0; x < x1; ++x, in += bpp) {
        const int j = y + colOff[x];
        if (j < 0 || j >= H2) continue;
        BlendPixel(b2.Pixel(x, j), colPrev[x], in, colW[x], bpp);
        colPrev[x] = in;
      }
    }
    for (int x = x0; x < x1; ++x) {
      // The lower edge of the column spills over in the same way as the right edge of a row.
      const int j = colOff[x] + H;
      if (colW[x] > 0 && j < H2 && j >= 0) BlendPixel(b2.Pixel(x, j), colPrev[x], bg, colW[x], bpp);
      report(static_cast<int64_t>(H) + x + 1);
    }
  }
  b1 = TRaster();  // only two intermediate buffers live at a time

  // Third shear: rows move right by k * t - D3.
  TRaster res(W3, H2, bpp);
  res.Fill(bg);
  for (int y = 0; y < H2; ++y) {
    // Repeats the first shear on the H2 rows of b2, with the left margin D3 removed.
    const double f = (positive ? y : H2 - y) * t;
    const int w = FracWeight(f);
    const int o = static_cast<int>(Trunc(f)) - D3;
    const uint8_t* prev = bg;
    const uint8_t* in = b2.Row(y);
    uint8_t* out = res.Row(y);
    for (int x = 0; x < W1; ++x, in += bpp) {
      const int j = o + x;
      if (j < 0 || j >= W3) continue;
      BlendPixel(out + static_cast<size_t>(j) * bpp, prev, in, w, bpp);
      prev = in;
    }
    if (w > 0 && o + W1 < W3 && o + W1 >= 0)
      BlendPixel(out + static_cast<size_t>(o + W1) * bpp, prev, bg, w, bpp);
    report(static_cast<int64_t>(H) + W1 + y + 1);
  }
  return res;
}

}  // namespace

TRaster ShearRotate(const TRaster& src, double angle, const uint8_t* bg,
                    const TPercentCallback& progress) {
  const TShearSizes plan = PlanShearRotation(src.width, src.height, angle);
  std::optional<TRaster> turned;
  const TRaster* pic = &src;
  // The sign of the count gives the direction, and the loop steps it towards zero.
  for (int q = plan.quarterTurns; q != 0; q += q > 0 ? -1 : 1) {
    // pic may already point into `turned`; that works because QuarterTurn finishes its new raster
    // before the assignment replaces the old one.
    turned = QuarterTurn(*pic, q > 0);
    pic = &*turned;
  }
  // Without a residual no shear runs, so the progress callback is not used on this path.
  if (plan.residual == 0.0) {
    if (turned) return std::move(*turned);
    return src;
  }

  TProgressGate gate(progress);
  switch (pic->bytesPerPixel) {
    case 1:
      return ShearPasses<1>(*pic, plan, bg, gate);
    case 3:
      return ShearPasses<3>(*pic, plan, bg, gate);
    default:
      return ShearPasses<0>(*pic, plan, bg, gate);
  }
}

void RotatedBounds(int width, int height, double angle, int& outW, int& outH) {
  const double theta = angle * kDegToRad;
  const double c = std::cos(theta), s = std::sin(theta);
  outW = static_cast<int>(Round(std::fabs(c * width) + std::fabs(s * height)));
  outH = static_cast<int>(Round(std::fabs(s * width) + std::fabs(c * height)));
}

namespace {

// Result rows of the nearest-pixel rotation; kBpp 0: bytes per pixel from the raster, -1: bits.
template <int kBpp>
void NearestRows(const TRaster& src, TRaster& dst, double c, double s) {
  const int w2 = dst.width, h2 = dst.height;
  // Centres lie halfway between the first and last index, 2.0 for 5 pixels and 1.5 for 4, so that
  // both pictures turn about their true middle.
  const double cxS = (src.width - 1) / 2.0, cyS = (src.height - 1) / 2.0;
  const double cxD = (w2 - 1) / 2.0, cyD = (h2 - 1) / 2.0;
  const int bpp = kBpp > 0 ? kBpp : src.bytesPerPixel;
  for (int j = 0; j < h2; ++j) {
    const double dy = j - cyD;
    for (int i = 0; i < w2; ++i) {
      const double dx = i - cxD;
      // Maps the target pixel back into the source. Going this way round gives every target pixel
      // exactly one lookup, so no holes appear.
      const int64_t sx = RoundFast(dx * c + cxS - dy * s);
      const int64_t sy = RoundFast(dx * s + cyS + dy * c);
      // Positions outside the source keep the background that NearestRotate filled in beforehand.
      if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) continue;
      if constexpr (kBpp < 0) {
        dst.SetBit(i, j, src.Bit(static_cast<int>(sx), static_cast<int>(sy)));
      } else {
        std::memcpy(dst.Pixel(i, j), src.Pixel(static_cast<int>(sx), static_cast<int>(sy)), bpp);
      }
    }
  }
}

}  // namespace

TRaster NearestRotate(const TRaster& src, double angle, const uint8_t* bg) {
  // Right angles go through exact moves, free of rounding in sine and cosine, and need no
  // background.
  if (IsQuarterTurnAngle(angle)) return RightAngleTurn(src, angle);
  int w2, h2;
  RotatedBounds(src.width, src.height, angle, w2, h2);
  TRaster dst(w2, h2, src.bytesPerPixel);
  dst.Fill(bg);
  const double theta = angle * kDegToRad;
  const double c = std::cos(theta), s = std::sin(theta);
  switch (src.bytesPerPixel) {
    case 0:
      NearestRows<-1>(src, dst, c, s);
      break;
    case 1:
      NearestRows<1>(src, dst, c, s);
      break;
    case 3:
      NearestRows<3>(src, dst, c, s);
      break;
    case 4:
      NearestRows<4>(src, dst, c, s);
      break;
    default:
      NearestRows<0>(src, dst, c, s);
      break;
  }
  return dst;
}

namespace {

// Catmull-Rom weights of the four taps around a sample at fraction t.
void CubicWeights(double t, double w[4]) {
  // The weights sum to 1. At t = 0 they are 0, 1, 0, 0, which reproduces the sample; at t = 0.5
  // they are -0.0625, 0.5625, 0.5625, -0.0625.
  const double t2 = t * t, t3 = t2 * t;
  w[0] = -0.5 * t3 + t2 - 0.5 * t;
  w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
  w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
  w[3] = 0.5 * t3 - 0.5 * t2;
}

}  // namespace

TRaster InterpolatedRotate(const TRaster& src, double angle, const uint8_t* bg, bool bicubic) {
  // acc below has room for 8 channels, and single bits cannot be blended, so other sizes take the
  // nearest pixel. Each byte of a pixel is interpolated as a channel of its own.
  if (src.bytesPerPixel < 1 || src.bytesPerPixel > 8) return NearestRotate(src, angle, bg);
  int w2, h2;
  RotatedBounds(src.width, src.height, angle, w2, h2);
  const int bpp = src.bytesPerPixel;
  TRaster dst(w2, h2, bpp);
  const double theta = angle * kDegToRad;
  const double c = std::cos(theta), s = std::sin(theta);
  const double cxS = (src.width - 1) / 2.0, cyS = (src.height - 1) / 2.0;
  const double cxD = (w2 - 1) / 2.0, cyD = (h2 - 1) / 2.0;
  const int taps = bicubic ? 4 : 2;
  const int back = bicubic ? 1 : 0;  // taps start this far before the sample's floor
  // Taps beyond the picture read the background, which makes the edges fade into it.
  auto tap = [&](int x, int y) -> const uint8_t* {
    return (x < 0 || y < 0 || x >= src.width || y >= src.height) ? bg : src.Pixel(x, y);
  };
  double wx[4], wy[4];
  for (int j = 0; j < h2; ++j) {
    const double dy = j - cyD;
    for (int i = 0; i < w2; ++i) {
      const double dx = i - cxD;
      const double fx = dx * c + cxS - dy * s;
      const double fy = dx * s + cyS + dy * c;
      uint8_t* out = dst.Pixel(i, j);
      // From one whole pixel outside, both bilinear taps along that axis would be background; the
      // bicubic case is cut at the same distance.
      if (fx <= -1.0 || fy <= -1.0 || fx >= src.width || fy >= src.height) {
        std::memcpy(out, bg, bpp);
        continue;
      }
      // The floor keeps the fraction within 0..1 left of the picture too: fx = -0.25 gives x0 = -1
      // and ax = 0.75, so bilinear takes a quarter background and three quarters of column 0.
      const int x0 = FloorInt(fx), y0 = FloorInt(fy);
      const double ax = fx - x0, ay = fy - y0;
      if (bicubic) {
        CubicWeights(ax, wx);
        CubicWeights(ay, wy);
      } else {
        wx[0] = 1.0 - ax, wx[1] = ax;
        wy[0] = 1.0 - ay, wy[1] = ay;
      }
      double acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      const int tx0 = x0 - back, ty0 = y0 - back;
      // When the whole square of taps lies in the source, it is read straight from the rows
      // without a bounds test per tap.
      const bool inside =
          tx0 >= 0 && ty0 >= 0 && tx0 + taps <= src.width && ty0 + taps <= src.height;
      for (int ty = 0; ty < taps; ++ty) {
        const uint8_t* rowStart = inside ? src.Pixel(tx0, ty0 + ty) : nullptr;
        for (int tx = 0; tx < taps; ++tx) {
          const double w = wx[tx] * wy[ty];
          const uint8_t* p = inside ? rowStart + tx * bpp : tap(tx0 + tx, ty0 + ty);
          for (int ch = 0; ch < bpp; ++ch) acc[ch] += w * p[ch];
        }
      }
      // The negative outer bicubic weights can push a sum below 0 or above 255, so it is limited
      // before rounding.
      for (int ch = 0; ch < bpp; ++ch)
        out[ch] = static_cast<uint8_t>(std::clamp(acc[ch], 0.0, 255.0) + 0.5);
    }
  }
  return dst;
}

}  // namespace tessaly
