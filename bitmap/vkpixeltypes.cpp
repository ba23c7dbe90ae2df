#include "bitmap/vkpixeltypes.h"

namespace tessaly {

const char* PixelFormatName(TVkPixelFormat f) {
  static constexpr const char* kNames[11] = {"vkNull",  "vk1g",     "vk8p",   "vk8g",
                                             "vk16g",   "vk24RGB",  "vk32f",  "vkCMYK",
                                             "vk48RGB", "vkCIELab", "vk32RGB"};
  return f <= vk32RGB ? kNames[f] : "vkNull";
}

}  // namespace tessaly
