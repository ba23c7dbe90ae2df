/*
 * Reads names from the shared facts table; out-of-range values give "vkNull".
 */
#include "bitmap/vkpixeltypes.h"

namespace tessaly {

const char* PixelFormatName(TVkPixelFormat f) {
  return PixelFormatFacts(f).Name;
}

}  // namespace tessaly
