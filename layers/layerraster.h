// Pixel helpers of the layer engine: simple drawing straight into TVkBitmap rows (rectangles,
// ellipses, thick lines, with alpha), negation, mask conversion, alpha bounds and the sizing
// tail of the layer copies.
#pragma once

#include <cstdint>

#include "bitmap/vkxBitmaps.h"
#include "layers/vklayertypes.h"

namespace tessaly {

// Colour and alpha written by the drawing helpers.
struct TVkInk {
  TColor Value = clBlack;  // resolved RGB colour, as the container's fills take it
  uint8_t Alpha = 255;
};
TVkInk MakeInk(TColor color, double opacity = 1.0);

// Drawing in the bitmap's own format (the container's fills); alpha goes to its alpha channel
// (created when Alpha < 255, written when the bitmap already has one). Clipped to the bitmap.
void FillRectPx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVkInk ink);
// A frame of pen width w whose pen is centred w div 2 inside the edges of (x1,y1)-(x2,y2).
void FrameRectPx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
                 TVkInk ink);
// Ellipse inscribed in the box (x1,y1)-(x2,y2), both corners inclusive.
void FillEllipsePx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVkInk ink);
void FrameEllipsePx(TVkBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
                    TVkInk ink);
// A line of width w between two points (pixel centres), round ends.
void DrawLinePx(TVkBitmap& bmp, double x0, double y0, double x1, double y1, double w, TVkInk ink);

// Inverts every pixel byte (alpha untouched).
void NegateBitmap(TVkBitmap& bmp);
// Turns a rendering into an 8-bit grey mask: grey level times alpha, no alpha channel.
void MakeMaskBitmap(TVkBitmap& bmp);
// Bounding box of the pixels whose alpha is not 0 (every pixel without alpha channel);
// false when there is none.
bool AlphaBounds(TVkBitmap& bmp, TRect& box);

// The tail of every CopyToBitmap: resamples Dest to CreateWidth x CreateHeight (or, with
// UseDisplayAR, to the largest layerW:layerH box inside it, centred on transparent white),
// and drops the alpha channel without EnableAlpha.
void FitCopyToSize(TVkBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, int32_t layerW,
                   int32_t layerH, bool EnableAlpha, bool UseDisplayAR, TResampleFilter filter,
                   TColor borderColor = clNone, double borderWidth = 0);

}  // namespace tessaly
