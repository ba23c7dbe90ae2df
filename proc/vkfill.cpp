/*
 * Paints a colour over a clipped rectangle by one of two row loops. The public function clips,
 * then sends opacity below 1 to the blending loop and everything else to the setting loop.
 * Blending wraps one bitmap row at a time as a canvas surface, or a 24-bit copy of the row where
 * the canvas has no matching format. Setting writes the bytes itself for a few formats and hands
 * the others to the bitmap's own rectangle fill. Both loops report finished rows through the same
 * callback, which turns them into percentages.
 */
#include "proc/vkfill.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/vkbitmap_util.h"
#include "platform/vkcanvas.h"
#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"

namespace tessaly {
namespace {

constexpr TColor ToColor(const TRGB& c) {
  return RGBToColor(c.r, c.g, c.b);
}

// Canvas surface of one bitmap row, for the formats a framework canvas can draw on.
bool RowSurfaceFormat(TVkBitmap& bmp, TCanvasSurface& s) {
  s.width = bmp.Width();
  s.height = 1;
  switch (bmp.PixelFormat()) {
    case vk1g:
      s.bitCount = 1;
      s.palette = {clBlack, clWhite};
      return true;
    case vk8g:
      s.bitCount = 8;
      s.palette.resize(256);
      // Entry i is the gray with all three channels equal to i, so 128 becomes 0x808080 and the
      // index doubles as the gray level.
      for (int i = 0; i < 256; ++i) s.palette[i] = i | i << 8 | i << 16;
      return true;
    case vk8p:
      s.bitCount = 8;
      s.palette.resize(256);
      for (int i = 0; i < 256; ++i) s.palette[i] = ToColor(bmp.Palette(i));
      return true;
    case vk24RGB:
      s.bitCount = 24;
      return true;
    case vk32RGB:
      s.bitCount = 32;
      return true;
    default:
      return false;
  }
}

void BlendRows(TVkBitmap& bmp, const TRGB& color, int alpha, int x1, int y1, int x2, int y2,
               const auto& rowDone) {
  TCanvasSurface surface;
  const bool direct = RowSurfaceFormat(bmp, surface);
  std::vector<TRGB> scratch;  // other formats blend through a 24-bit copy of the row
  if (!direct) {
    surface.bitCount = 24;
    // As wide as the bitmap, not the rectangle, so x1 and x2 address the same columns in the copy
    // as in the row.
    scratch.resize(bmp.Width());
    surface.top = reinterpret_cast<uint8_t*>(scratch.data());
  }
  surface.stride = direct ? bmp.RowLen() : static_cast<std::ptrdiff_t>(scratch.size() * 3);
  // The lambda captures the surface by reference and returns it as it stands when called, so
  // moving surface.top in the loop redirects the canvas to the next row.
  TCanvas canvas([&surface] { return surface; });
  const TColor c = ToColor(color);
  for (int y = y1; y < y2; ++y) {
    if (direct) {
      surface.top = bmp.GetScanline(y);
    } else {
      // Only columns x1 to x2 - 1 are loaded, and the same columns are written back after the
      // blend; the rest of the scratch row is not used.
      for (int x = x1; x < x2; ++x) scratch[x] = bmp.Pixels(x, y);
    }
    canvas.AlphaFillRect(Rect(x1, 0, x2, 1), c, alpha);
    if (!direct)
      for (int x = x1; x < x2; ++x) bmp.SetPixels(x, y, scratch[x]);
    rowDone(y);
  }
}

void SetRows(TVkBitmap& bmp, const TRGB& color, int x1, int y1, int x2, int y2,
             const auto& rowDone) {
  const TVkPixelFormat format = bmp.PixelFormat();
  // A vk32RGB picture whose alpha lives in the fourth bytes keeps them: the fill leaves alpha.
  const bool rgbaAlpha = format == vk32RGB && bmp.AlphaLocation() == iaRGBA;
  if (format != vk1g && format != vk8g && format != vk24RGB && !rgbaAlpha) {
    // This fill takes inclusive corners, hence the - 1 on both ends. It covers the whole rectangle
    // in one call, so progress is reported once, for the last row.
    bmp.FillRect(x1, y1, x2 - 1, y2 - 1, static_cast<double>(ToColor(color)));
    rowDone(y2 - 1);
    return;
  }
  const uint8_t gray = GrayOf(color);
  for (int y = y1; y < y2; ++y) {
    uint8_t* row = bmp.GetScanline(y);
    for (int x = x1; x < x2; ++x) {
      if (format == vk1g) {
        // Only red decides: (0, 255, 255) clears the bit, (1, 0, 0) sets it.
        SetRowBit(row, x, color.r != 0);
      } else if (format == vk8g) {
        row[x] = gray;
      } else {
        // Copies just the three colour bytes; with a step of 4 the fourth byte of each pixel, the
        // alpha, stays as it was.
        std::memcpy(row + static_cast<size_t>(rgbaAlpha ? 4 : 3) * x, &color, 3);
      }
    }
    rowDone(y);
  }
  bmp.SetFull(false);
}

}  // namespace

void FillBitmapRect(TVkBitmap& bmp, const TRGB& Color, double Opacity, int x1, int y1, int x2,
                    int y2, const TPercentCallback& progress) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, bmp.Width());
  y2 = std::min(y2, bmp.Height());
  // After clipping, a rectangle wholly outside the bitmap has x2 <= x1 or y2 <= y1, so both loops
  // can rely on at least one pixel.
  if (bmp.IsEmpty() || x2 <= x1 || y2 <= y1) return;
  TProgressGate gate(progress);
  auto rowDone = [&](int y) {
    // Four rows give 28, 57, 85 and 114; the limit below turns the last into 100.
    const int pct = static_cast<int>(Trunc((y - y1 + 1) * 100.0 / (y2 - 1 - y1 + 0.5)));
    gate.Report(std::min(pct, 100));
  };
  if (Opacity < 1.0) {
    // An opacity of 0.2 gives 51; negative values are held at 0.
    const int a = static_cast<int>(std::clamp<int64_t>(Round(Opacity * 255.0), 0, 255));
    BlendRows(bmp, Color, a, x1, y1, x2, y2, rowDone);
    bmp.SetFull(false);
  } else {
    SetRows(bmp, Color, x1, y1, x2, y2, rowDone);
  }
}

}  // namespace tessaly
