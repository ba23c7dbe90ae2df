// Region-of-interest helpers of the processing frame: the bounding box of a selection mask and
// the copy of a processed region back into its bitmap through the mask.
#pragma once

namespace tessaly {

class TVkBitmap;
class TVkMask;

// Bounding box of the selected (non-zero) pixels, right and bottom exclusive; false when none.
bool MaskBoundingBox(const TVkMask& Mask, int& x1, int& y1, int& x2, int& y2);

// Copies every pixel of Region whose mask pixel at (OffsetX + x, OffsetY + y) is selected into
// Dest at that place (same pixel format); Region's alpha follows the same way when it is not
// fully opaque, and Dest's alpha then no longer counts as full.
void CopyThroughMask(TVkBitmap& Region, TVkBitmap& Dest, const TVkMask& Mask, int OffsetX,
                     int OffsetY);

}  // namespace tessaly
