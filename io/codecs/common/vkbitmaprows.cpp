#include "io/codecs/common/vkbitmaprows.h"

#include <cstring>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

void ClearRow(TVkBitmap& Bitmap, int Y) {
  if (Y < 0 || Y >= Bitmap.Height()) return;
  std::memset(Bitmap.Scanline(Y), 0, static_cast<size_t>(Bitmap.RowLen()));
}

}  // namespace tessaly
