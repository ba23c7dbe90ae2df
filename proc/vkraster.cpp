/*
 * Sets all pixels of a raster by filling its top row and copying that row to those below.
 */
#include "proc/vkraster.h"

#include <algorithm>
#include <cstring>

namespace tessaly {

void TRaster::Fill(const uint8_t* value) {
  if (bytesPerPixel == 0) {
    std::fill(data.begin(), data.end(), value[0] ? 0xFF : 0x00);
    return;
  }
  // With no data there is no top row to write.
  if (data.empty()) return;
  for (int x = 0; x < width; ++x) std::memcpy(Pixel(x, 0), value, bytesPerPixel);
  for (int y = 1; y < height; ++y) std::memcpy(Row(y), Row(0), RowBytes());
}

}  // namespace tessaly
