// Resampling a bitmap and its alpha channel to a new size.
#pragma once

#include "bitmap/vkxBitmaps.h"
#include "proc/vkprogress.h"
#include "proc/vkresamplefilters.h"

namespace tessaly {

// True for the filters done by the nearest-pixel rule (rfNone, rfNearest, the codec's nearest).
bool IsNearestPixelFilter(TResampleFilter filter);

// The kernel that stands for a filter: the linear family is the triangle, bicubic is
// Catmull-Rom, the codec's cubic variants map to Catmull-Rom (rfWICCubic) and Mitchell
// (rfWICCubicHQ), its Fant scaler to the box (area) kernel; rfProjectBW and rfProjectWB,
// meant for 1-bit pictures, use the triangle and the 1-bit result is thresholded at the middle.
TResampleKernel KernelOfFilter(TResampleFilter filter);

// The target size of Resample(NewWidth, NewHeight, ..., MaintainAspectRatio) for a W x H
// picture. NewWidth -1 (NewHeight -1) follows the other side's ratio, 0 keeps the side, any other
// value is its absolute; each side at least 1; with MaintainAspectRatio (both sides positive)
// W x H is fitted inside the result. Both -1 keeps W x H.
void ResampleTargetSize(int W, int H, int NewWidth, int NewHeight, bool MaintainAspectRatio,
                        int& outW, int& outH);

// Both sides times |ScaleBy|, rounded, limited to 1..INT_MAX (the size of Resample(ScaleBy)).
void ScaledSize(int W, int H, double ScaleBy, int& outW, int& outH);

// dst := src's picture scaled to w x h (w, h >= 1) in src's format, with the palette of a vk8p
// picture and, when src has one, its alpha channel scaled alike (Full taken over for the
// nearest-pixel rule, recomputed otherwise); dst loses an alpha channel src does not have.
// vk8p pictures are always scaled by the nearest-pixel rule (palette indexes do not blend).
// Progress after each target row. False when dst cannot be allocated. src and dst must differ.
bool ResampleInto(TVkBitmap& src, TVkBitmap& dst, int w, int h, TResampleFilter filter,
                  const TPercentCallback& progress = {});

// The picture of bmp resampled to w x h in place (colour profile and display settings kept).
// The bitmap's resampler (SetBitmapResampler): ResampleInto without progress.
void ResampleBitmapOperation(TVkBitmap& src, TVkBitmap& dst, int w, int h, TResampleFilter filter);
bool ResampleBitmap(TVkBitmap& bmp, int w, int h, TResampleFilter filter,
                    const TPercentCallback& progress = {});

}  // namespace tessaly
