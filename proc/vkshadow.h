// Soft shadow: the opaque shape of a picture gets a blurred, offset, coloured shadow in its own
// alpha channel.
#pragma once

#include "bitmap/vkxBitmaps.h"
#include "proc/vkprogress.h"

namespace tessaly {

// Pixels AdaptSize adds to the width and to the height: max(2 * max(|OffsetX|, |OffsetY|) +
// trunc(5 * Radius), 1), with the blur part clamped to 1e9 so that any Radius stays a number.
int64_t SoftShadowGrowth(double Radius, int OffsetX, int OffsetY);

// Blurs the alpha channel by Radius, shifts it by (OffsetX, OffsetY) and, for vk24RGB and vk1g
// pictures, paints the uncovered shadow in ShadowColor with its alpha divided by
// 3 - 2 * Intensity / 100 (Intensity clamped to 0..100); alpha below BGAlphaThreshold counts as
// background. AdaptSize first grows the bitmap (centred) so that the shadow fits. Other formats
// keep their colours and get the blurred, shifted alpha. Progress comes from the blur.
void AddSoftShadowToBitmap(TVkBitmap& bmp, double Radius, int OffsetX, int OffsetY, bool AdaptSize,
                           TColor ShadowColor, int Intensity, int BGAlphaThreshold,
                           const TPercentCallback& progress = {});

}  // namespace tessaly
