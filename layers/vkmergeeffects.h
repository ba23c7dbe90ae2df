// Picture effects that merging applies to a layer's rendering: frame, alpha feathering and the
// inner shadow used for the inner glow and the edge-smoothing colour.
#pragma once

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// Paints a frame of PenWidth pixels in Colour along the edges of a vk24RGB picture; with an
// alpha channel the frame becomes opaque there.
void DrawLayerFrame(TVkBitmap& bmp, TColor Colour, int PenWidth);

// Fades the alpha linearly to the picture's edges over Pixels pixels (creating the channel).
void FeatherAlphaEdges(TVkBitmap& bmp, int Pixels);

// Darkens or tints the inside of the picture's opaque shape near its edges: the blurred,
// offset transparency of the shape, painted in Colour with Intensity percent, where the
// picture is opaque. A vk24RGB picture without alpha is treated as one opaque rectangle.
// Raises EVkException when the shade, padded by radius and offset, would exceed MaxImagePixels.
void ApplyInnerShadow(TVkBitmap& bmp, int Radius, int OffsetX, int OffsetY, TColor Colour,
                      int Intensity);

}  // namespace tessaly
