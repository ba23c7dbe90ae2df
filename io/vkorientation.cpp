#include "io/vkorientation.h"

#include <cstring>

namespace tessaly {

namespace {

// The source pixel shown at (dx, dy) of the upright image, for an image of w x h stored.
void SourceOf(int orientation, int w, int h, int dx, int dy, int& sx, int& sy) {
  switch (orientation) {
    case 2:
      sx = w - 1 - dx, sy = dy;
      break;  // mirrored left to right
    case 3:
      sx = w - 1 - dx, sy = h - 1 - dy;
      break;  // turned 180 degrees
    case 4:
      sx = dx, sy = h - 1 - dy;
      break;  // mirrored top to bottom
    case 5:
      sx = dy, sy = dx;
      break;  // transposed
    case 6:
      sx = dy, sy = h - 1 - dx;
      break;  // stored turned 90 degrees anticlockwise
    case 7:
      sx = w - 1 - dy, sy = h - 1 - dx;
      break;  // transverse
    case 8:
      sx = w - 1 - dy, sy = dx;
      break;  // stored turned 90 degrees clockwise
    default:
      sx = dx, sy = dy;
      break;
  }
}

// A copy of src turned upright; false when it cannot be allocated.
bool Reorient(TVkBitmap& src, int orientation, TVkBitmap& dst) {
  const int w = src.Width(), h = src.Height();
  const bool swaps = orientation >= 5;
  const int bpp = src.BitCount() / 8;
  if (!dst.Allocate(swaps ? h : w, swaps ? w : h, src.PixelFormat())) return false;
  if (src.PixelFormat() == vk8p) src.CopyPaletteTo(dst);
  // Whole rows of the source are needed at once for columns: read them through a copy of the
  // pixels, as file-backed rows stay valid only until the next row is fetched.
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(bpp));
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels[size_t(y) * size_t(w) * size_t(bpp)], src.GetScanline(y), size_t(w * bpp));
  for (int dy = 0; dy < dst.Height(); ++dy) {
    uint8_t* out = dst.GetScanline(dy);
    for (int dx = 0; dx < dst.Width(); ++dx) {
      int sx = 0, sy = 0;
      SourceOf(orientation, w, h, dx, dy, sx, sy);
      std::memcpy(out + size_t(dx) * size_t(bpp),
                  &pixels[(size_t(sy) * size_t(w) + size_t(sx)) * size_t(bpp)], size_t(bpp));
    }
  }
  return true;
}

}  // namespace

bool ApplyExifOrientation(TVkBitmap& Bitmap, int Orientation) {
  if (Orientation < 2 || Orientation > 8 || Bitmap.IsEmpty() || Bitmap.BitCount() < 8) return false;
  TVkBitmap upright;
  if (!Reorient(Bitmap, Orientation, upright)) return false;
  std::unique_ptr<TVkBitmap> alpha;
  if (TVkBitmap* a = Bitmap.AlphaChannelOpt()) {
    alpha = std::make_unique<TVkBitmap>();
    if (!Reorient(*a, Orientation, *alpha)) return false;
  }
  Bitmap.AssignImage(upright);
  if (alpha) Bitmap.ReplaceAlphaChannel(std::move(alpha));
  return true;
}

}  // namespace tessaly
