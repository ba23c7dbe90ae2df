/*
 * Draws points, lines, frames and fills straight into the bytes of a pixel surface, at depths from
 * 1 to 32 bits. Canvas methods turn logical coordinates into device pixels through Map or MapRect,
 * fetch the surface from the provider, and end in SurfaceSetPixel, which clips and packs a single
 * pixel. Filling goes through FillDeviceRect, which LineTo also reaches by way of Stamp. Pen,
 * brush, pen position and transform persist between calls, so LineTo starts where the last MoveTo
 * or LineTo ended. Done then reports the change once per call, not per pixel.
 */
#include "platform/vkcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/vkrowbit.h"

namespace tessaly {

namespace {

TColor Opaque(TColor c) {
  return c & 0xFFFFFF;
}

// 5-bit and 6-bit components read back as bytes with the low bits clear (as the import does).
uint8_t Widen5(unsigned v) {
  // The shift leaves the low bits zero, so full intensity 31 reads back as 248, not 255.
  return static_cast<uint8_t>(v << 3);
}
uint8_t Widen6(unsigned v) {
  return static_cast<uint8_t>(v << 2);
}

// With no overlap the result can be inverted (Right below Left). Callers rely on their loops
// running zero times then.
TRect Intersect(TRect r, int width, int height) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, width);
  r.Bottom = std::min(r.Bottom, height);
  return r;
}

uint8_t Blend(unsigned src, unsigned dst, unsigned a) {
  // (src * a + dst * (255 - a)) / 255 to nearest; 255 is odd, so there are no halves.
  return static_cast<uint8_t>((src * a + dst * (255 - a) + 127) / 255);
}

}  // namespace

// Linear scan over the whole palette unless an exact match ends it early. An empty palette yields
// 0, so callers get an index even when there is no entry behind it.
int NearestPaletteIndex(const std::vector<TColor>& palette, TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  long bestDist = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = GetRValue(palette[i]) - r, dg = GetGValue(palette[i]) - g,
              db = GetBValue(palette[i]) - b;
    const long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + db * db;
    // A negative bestDist means nothing has been compared yet; the strict comparison keeps the
    // earlier of two equal entries.
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

TColor SurfaceGetPixel(const TCanvasSurface& s, int x, int y) {
  if (s.Empty() || x < 0 || y < 0 || x >= s.width || y >= s.height) return -1;
  const uint8_t* row = s.Row(y);
  auto fromPalette = [&](unsigned index) -> TColor {
    // A colour table shorter than the bit depth allows is legal here: indices past its end read as
    // black.
    return index < s.palette.size() ? Opaque(s.palette[index]) : clBlack;
  };
  switch (s.bitCount) {
    case 1:
      return fromPalette(RowBit(row, x) ? 1 : 0);
    case 4:
      // Two pixels share a byte, the even x in the high nibble.
      return fromPalette((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case 8:
      return fromPalette(row[x]);
    case 15:
    case 16: {
      // 16-bit pixels are assembled low byte first, whatever the host's byte order.
      const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
      if (s.bitCount == 15)
        return RGBToColor(Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31));
      return RGBToColor(Widen5((w >> 11) & 31), Widen6((w >> 5) & 63), Widen5(w & 31));
    }
    case 24:
      return RGBToColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
      return RGBToColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
      return -1;
  }
}

void SurfaceSetPixel(const TCanvasSurface& s, int x, int y, TColor color) {
  if (s.Empty() || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
  color = Opaque(color);
  uint8_t* row = s.Row(y);
  const unsigned r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  switch (s.bitCount) {
    case 1:
      SetRowBit(row, x, (NearestPaletteIndex(s.palette, color) & 1) != 0);
      break;
    case 4: {
      // The mask keeps the index inside its nibble, so the neighbouring pixel in the same byte
      // survives.
      const unsigned index = static_cast<unsigned>(NearestPaletteIndex(s.palette, color)) & 15;
      uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | index)
                     : static_cast<uint8_t>((byte & 0x0F) | (index << 4));
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(NearestPaletteIndex(s.palette, color));
      break;
    case 15:
    case 16: {
      // Low bits are dropped, not rounded. In 5-6-5, (200, 100, 50) becomes 25, 25, 6, packed as
      // 0xCB26 and stored as bytes 26 CB.
      const unsigned w = s.bitCount == 15 ? ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
                                          : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[2 * x] = static_cast<uint8_t>(w);
      row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
      break;
    }
    case 24:
      row[3 * x] = static_cast<uint8_t>(b);
      row[3 * x + 1] = static_cast<uint8_t>(g);
      row[3 * x + 2] = static_cast<uint8_t>(r);
      break;
    case 32:  // the fourth byte (alpha for some owners) is kept
      row[4 * x] = static_cast<uint8_t>(b);
      row[4 * x + 1] = static_cast<uint8_t>(g);
      row[4 * x + 2] = static_cast<uint8_t>(r);
      break;
    default:
      break;
  }
}

TCanvas::TCanvas(TSurfaceProvider surface, std::function<void()> changed)
    : fSurface(std::move(surface)), fChanged(std::move(changed)) {}

void TCanvas::Done() {
  if (fChanged) fChanged();
}

// The transform may be set in GM_COMPATIBLE mode but has no effect until the mode changes. Results
// round to the nearest pixel.
TPoint TCanvas::Map(int x, int y) const {
  if (fGraphicsMode != GM_ADVANCED || fXForm.IsIdentity()) return {x, y};
  const double fx = x, fy = y;
  return {static_cast<int>(std::lround(fXForm.eM11 * fx + fXForm.eM21 * fy + fXForm.eDx)),
          static_cast<int>(std::lround(fXForm.eM12 * fx + fXForm.eM22 * fy + fXForm.eDy))};
}

// Maps the pixels of a half-open rectangle: its first and last pixel are transformed and the
// result normalised, so that a mirroring transform still covers exactly the mirrored pixels.
TRect TCanvas::MapRect(int x1, int y1, int x2, int y2) const {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return {};
  // The last pixel, not the exclusive edge, is mapped. With x' = 9 - x, the span [2, 5) maps 2 to
  // 7 and 4 to 5, giving [5, 8): still three pixels.
  const TPoint a = Map(x1, y1), b = Map(x2 - 1, y2 - 1);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
}

TColor TCanvas::Pixels(int x, int y) {
  const TPoint p = Map(x, y);
  return SurfaceGetPixel(fSurface(), p.X, p.Y);
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  const TPoint p = Map(x, y);
  SurfaceSetPixel(fSurface(), p.X, p.Y, ColorToRGB(color));
  Done();
}

void TCanvas::MoveTo(int x, int y) {
  fPenPos = {x, y};
}

void TCanvas::Stamp(const TCanvasSurface& s, int x, int y, int width, TColor color) {
  // A square of width x width pixels around the point (the extra pixel goes right and down).
  const int lo = (width - 1) / 2;
  FillDeviceRect(s, {x - lo, y - lo, x - lo + width, y - lo + width}, color);
}

void TCanvas::LineTo(int x, int y) {
  const TPoint from = Map(fPenPos.X, fPenPos.Y), to = Map(x, y);
  // The position is kept in logical coordinates, and moves even if a clear pen or empty surface
  // means nothing is drawn.
  fPenPos = {x, y};
  if (fPen.Style() == psClear) return;
  const TCanvasSurface s = fSurface();
  if (s.Empty()) return;
  // Bresenham from `from` towards `to`, stopping before `to`.
  int x0 = from.X, y0 = from.Y;
  const int dx = std::abs(to.X - x0), dy = -std::abs(to.Y - y0);
  const int sx = x0 < to.X ? 1 : -1, sy = y0 < to.Y ? 1 : -1;
  int err = dx + dy;
  while (x0 != to.X || y0 != to.Y) {
    Stamp(s, x0, y0, fPen.Width(), fPen.Color());
    // Both tests must use the same error value, so it is saved before either step changes it. From
    // (0, 0) to (3, 1) this stamps (0, 0), (1, 0) and (2, 1).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  Done();
}

// Takes device coordinates and does not call Done; the public method notifies once after its last
// fill.
void TCanvas::FillDeviceRect(const TCanvasSurface& s, TRect r, TColor color) {
  r = Intersect(r, s.width, s.height);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) SurfaceSetPixel(s, x, y, color);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const TCanvasSurface s = fSurface();
  const TRect r = MapRect(x1, y1, x2, y2);
  if (s.Empty() || r.Width() <= 0 || r.Height() <= 0) return;
  int w = fPen.Style() == psClear ? 0 : fPen.Width();
  // Limits the frame to half the size, rounded up, so opposite sides meet without leaving the
  // rectangle. A pen of 4 on a 5-pixel width becomes 3, and the interior comes out inverted, hence
  // empty.
  w = std::min({w, (r.Width() + 1) / 2, (r.Height() + 1) / 2});
  if (fBrush.Style() != bsClear)
    FillDeviceRect(s, {r.Left + w, r.Top + w, r.Right - w, r.Bottom - w}, fBrush.Color());
  if (w > 0) {
    const TColor c = fPen.Color();
    FillDeviceRect(s, {r.Left, r.Top, r.Right, r.Top + w}, c);              // top
    FillDeviceRect(s, {r.Left, r.Bottom - w, r.Right, r.Bottom}, c);        // bottom
    // The side bands leave out the rows already covered by the top and bottom bands.
    FillDeviceRect(s, {r.Left, r.Top + w, r.Left + w, r.Bottom - w}, c);    // left
    FillDeviceRect(s, {r.Right - w, r.Top + w, r.Right, r.Bottom - w}, c);  // right
  }
  Done();
}

void TCanvas::FillRect(const TRect& rect) {
  if (fBrush.Style() == bsClear) return;
  const TCanvasSurface s = fSurface();
  if (s.Empty()) return;
  FillDeviceRect(s, MapRect(rect.Left, rect.Top, rect.Right, rect.Bottom), fBrush.Color());
  Done();
}

void TCanvas::AlphaFillRect(const TRect& rect, TColor color, int alpha) {
  const TCanvasSurface s = fSurface();
  if (s.Empty()) return;
  // Blend computes 255 - a in unsigned arithmetic, which would wrap for a larger alpha.
  const unsigned a = static_cast<unsigned>(std::clamp(alpha, 0, 255));
  color = Opaque(ColorToRGB(color));
  const unsigned r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // Clipping first keeps the -1 that SurfaceGetPixel returns outside the surface from being
  // blended as a colour.
  const TRect d =
      Intersect(MapRect(rect.Left, rect.Top, rect.Right, rect.Bottom), s.width, s.height);
  for (int y = d.Top; y < d.Bottom; ++y) {
    for (int x = d.Left; x < d.Right; ++x) {
      const TColor dst = SurfaceGetPixel(s, x, y);
      SurfaceSetPixel(s, x, y,
                      RGBToColor(Blend(r, GetRValue(dst), a), Blend(g, GetGValue(dst), a),
                                 Blend(b, GetBValue(dst), a)));
    }
  }
  Done();
}

}  // namespace tessaly
