// The framework canvas: pen, brush and simple drawing over a bitmap's pixel rows.
// Coordinates are pixels, x to the right and y downwards from the top-left pixel of the surface;
// rectangles are half-open ([Left, Right) x [Top, Bottom)), as in GDI. Colours are resolved
// (system colours to RGB) when they are set; palette surfaces get the nearest palette entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vkcolors.h"
#include "platform/vkrect.h"

namespace tessaly {

enum TPenStyle : uint8_t { psSolid = 0, psClear = 1 };
enum TBrushStyle : uint8_t { bsSolid = 0, bsClear = 1 };

// The pixels a canvas draws on. Row y (top-down) starts at top + y * stride; a bottom-up DIB has
// a negative stride. bitCount is 1, 4, 8, 15, 16, 24 or 32; 1-, 4- and 8-bit surfaces carry their
// colour table (resolved TColor values). An empty surface (no rows) ignores every drawing call.
struct TCanvasSurface {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  uint8_t* top = nullptr;
  std::ptrdiff_t stride = 0;
  std::vector<TColor> palette;

  bool Empty() const { return top == nullptr || width <= 0 || height <= 0; }
  uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * stride; }
};

// A world transform x' = eM11 x + eM21 y + eDx, y' = eM12 x + eM22 y + eDy (GDI's XFORM).
struct TXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  bool operator==(const TXForm&) const = default;
  bool IsIdentity() const { return *this == TXForm{}; }
};

enum TGraphicsMode : uint8_t { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };

class TCanvas;

class TPen {
 public:
  TColor Color() const { return fColor; }
  void SetColor(TColor c) { fColor = ColorToRGB(c); }
  int Width() const { return fWidth; }
  void SetWidth(int w) { fWidth = w < 1 ? 1 : w; }
  TPenStyle Style() const { return fStyle; }
  void SetStyle(TPenStyle s) { fStyle = s; }

 private:
  TColor fColor = clBlack;
  int fWidth = 1;
  TPenStyle fStyle = psSolid;
};

class TBrush {
 public:
  TColor Color() const { return fColor; }
  void SetColor(TColor c) { fColor = ColorToRGB(c); }
  TBrushStyle Style() const { return fStyle; }
  void SetStyle(TBrushStyle s) { fStyle = s; }

 private:
  TColor fColor = clWhite;
  TBrushStyle fStyle = bsSolid;
};

class TCanvas {
 public:
  // The canvas asks for the surface before each drawing call, so it follows a bitmap that is
  // resized or reformatted under it; Changed (when given) is told after each drawing call.
  using TSurfaceProvider = std::function<TCanvasSurface()>;
  explicit TCanvas(TSurfaceProvider surface, std::function<void()> changed = {});

  TPen& Pen() { return fPen; }
  TBrush& Brush() { return fBrush; }
  TPoint PenPos() const { return fPenPos; }
  void SetPenPos(TPoint p) { fPenPos = p; }

  // Colour of a pixel (0x00BBGGRR), or -1 (GDI's invalid colour) outside the surface.
  TColor Pixels(int x, int y);
  // Sets a pixel; outside the surface nothing happens.
  void SetPixels(int x, int y, TColor color);

  void MoveTo(int x, int y);
  // Line with the pen from the pen position to (x, y), which becomes the pen position; the end
  // point itself is not drawn (GDI's rule). A pen of width w draws a w x w square at each point.
  void LineTo(int x, int y);
  // Frame with the pen drawn inside the rectangle (width Pen.Width, inward), the inside filled
  // with the brush unless its style is bsClear.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Fills the rectangle with the brush (nothing for bsClear).
  void FillRect(const TRect& r);
  // Blends a colour over the rectangle with constant alpha a (0..255), per channel
  // (src * a + dst * (255 - a)) / 255 rounded to nearest; a fourth byte is left as it is.
  void AlphaFillRect(const TRect& r, TColor color, int alpha);

  // World transform (GDI semantics): only applied in GM_ADVANCED mode.
  TGraphicsMode GraphicsMode() const { return fGraphicsMode; }
  void SetGraphicsMode(TGraphicsMode mode) { fGraphicsMode = mode; }
  const TXForm& WorldTransform() const { return fXForm; }
  void SetWorldTransform(const TXForm& xf) { fXForm = xf; }
  void ResetWorldTransform() { fXForm = TXForm{}; }

 private:
  TPoint Map(int x, int y) const;
  TRect MapRect(int x1, int y1, int x2, int y2) const;
  void FillDeviceRect(const TCanvasSurface& s, TRect r, TColor color);
  void Stamp(const TCanvasSurface& s, int x, int y, int width, TColor color);
  void Done();

  TSurfaceProvider fSurface;
  std::function<void()> fChanged;
  TPen fPen;
  TBrush fBrush;
  TPoint fPenPos;
  TGraphicsMode fGraphicsMode = GM_COMPATIBLE;
  TXForm fXForm;
};

// Holds the canvas of the object it is a member of. A copy of the object starts without one, as
// a canvas draws on the object that created it.
class TCanvasSlot {
 public:
  TCanvasSlot() = default;
  TCanvasSlot(const TCanvasSlot&) {}
  TCanvasSlot& operator=(const TCanvasSlot&) { return *this; }
  std::unique_ptr<TCanvas> canvas;
};

// Pixel access on a surface, shared by the canvas and the bitmap code: colours are 0x00BBGGRR.
TColor SurfaceGetPixel(const TCanvasSurface& s, int x, int y);
void SurfaceSetPixel(const TCanvasSurface& s, int x, int y, TColor color);
// Index of the palette entry nearest to a colour (squared RGB distance, first of equals).
int NearestPaletteIndex(const std::vector<TColor>& palette, TColor color);

}  // namespace tessaly
