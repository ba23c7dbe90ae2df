// Exchange between the engine's TVkBitmap and Qt's QImage, and colours between TColor and QColor.
#pragma once

#include <QColor>
#include <QImage>

#include "bitmap/vkxBitmaps.h"
#include "platform/vkcolors.h"

namespace tessaly {

// The bitmap as premultiplied ARGB32, with its alpha channel (or the fourth bytes of a vk32RGB
// bitmap held as RGBA) when UseAlpha, else opaque. Formats other than vk24RGB and vk32RGB go
// through a vk24RGB copy. An empty bitmap gives a null image.
QImage ToQImage(TVkBitmap& Bitmap, bool UseAlpha = true);

// Fills Bitmap with the image as vk24RGB; an alpha channel is kept only when some pixel is not
// opaque. Answers false when the allocation is refused.
bool FromQImage(const QImage& Image, TVkBitmap& Bitmap);

QColor ToQColor(TColor Color);  // system colours resolved
TColor FromQColor(const QColor& Color);

// A 64-bit fingerprint of the pixels and the alpha channel (changes with any pixel change).
uint64_t BitmapFingerprint(TVkBitmap& Bitmap);

}  // namespace tessaly
