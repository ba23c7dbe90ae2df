// The two-layer compositor: one prepared lower and one prepared upper picture, each with its
// position, visibility, transparency cap, opacity and blend operation, composed into a 24-bit
// picture with an alpha channel. The layer side (format checks, work copies, rendering of
// shadows and frames) lives in the view's ComposeLayers; this is the pixel work.
#pragma once

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

struct TVkComposeSource {
  TVkBitmap* Bitmap = nullptr;  // vk1g, vk8p, vk8g, vk16g or vk24RGB, optional alpha channel
  int Width = 0, Height = 0;    // without a Bitmap: the size of a white source with alpha 0
  int X = 0, Y = 0;             // top-left corner in background pixels
  bool Visible = true;          // a hidden source counts as alpha 0 everywhere
  int Transparency = 255;       // cap on the source's alpha, 0..255
  double Opacity = 1.0;         // 0..1
  TVkRenderOperation Operation = vklNormal;  // used for the upper source only
};

struct TVkComposeMask {
  TVkBitmap* Bitmap = nullptr;  // vk8g; the gray value limits the upper source's alpha
  int X = 0, Y = 0;
};

// Composes Upper over Lower into Dest. With Crop the result covers Lower's rectangle only;
// otherwise the union of both. Positions are normalised first so that neither lies left of or
// above the result's origin (the caller reads Lower.X/Y and Upper.X/Y back to learn the shift).
// Dest becomes vk24RGB with an alpha channel, dropped again when every alpha is 255.
void ComposeBitmaps(TVkComposeSource& Lower, TVkComposeSource& Upper, TVkComposeMask* Mask,
                    bool Crop, TColor BackgroundColor, TVkBitmap& Dest);

// The same composition written into Lower's own bitmap, in time proportional to Upper's
// picture: possible when Lower is a visible 24-bit picture in memory shown as it is (opacity 1,
// no transparency cap) and the result keeps Lower's rectangle (Crop, or Upper inside Lower).
// Answers false, changing nothing, when it is not possible.
bool ComposeBitmapsInPlace(TVkComposeSource& Lower, TVkComposeSource& Upper, TVkComposeMask* Mask,
                           bool Crop, TColor BackgroundColor);

}  // namespace tessaly
