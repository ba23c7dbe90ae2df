// Resources compiled into the engine at build time (cmake/resources.cmake), zlib-compressed.
#pragma once

#include <cstddef>

namespace tessaly::resources {

// The CMYK ICC profile; both sizes are 0 when the build found no profile.
extern const unsigned char kCMYKProfileZ[];
extern const std::size_t kCMYKProfileZSize;
extern const std::size_t kCMYKProfileZRawSize;

}  // namespace tessaly::resources
