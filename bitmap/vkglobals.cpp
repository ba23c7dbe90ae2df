/*
 * Holds the process's one settings object, built on first use.
 */
#include "bitmap/vkglobals.h"

namespace tessaly {

TVkGlobalSettings& VkGlobalSettings() {
  static TVkGlobalSettings settings;
  return settings;
}

}  // namespace tessaly
