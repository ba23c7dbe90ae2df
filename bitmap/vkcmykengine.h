// RGB <-> CMYK through LittleCMS with the embedded CMYK profile and an sRGB profile.
#pragma once

#include <cstddef>
#include <memory>

#include "bitmap/vkpixeltypes.h"

namespace tessaly {

class TCMYKEngine {
 public:
  // The process-wide engine, built on first use; nullptr when the profile cannot be loaded.
  static TCMYKEngine* Instance();
  // An engine over a caller's CMYK ICC profile; nullptr when it is not a usable CMYK profile.
  static std::unique_ptr<TCMYKEngine> FromProfile(const void* icc, size_t size);

  // Input words are the bytes x 257; CMYK output words w are stored as (w >> 8) xor 255.
  void RGBToCMYK(const TRGB* src, TCMYK* dst, size_t n) const;
  // Input words are (255 - byte) x 257; RGB comes from the high bytes of the output words.
  void CMYKToRGB(const TCMYK* src, TRGB* dst, size_t n) const;

  ~TCMYKEngine();
  TCMYKEngine(const TCMYKEngine&) = delete;
  TCMYKEngine& operator=(const TCMYKEngine&) = delete;

 private:
  TCMYKEngine() = default;
  bool Load(const void* icc, size_t size);
  void* fToCMYK = nullptr;  // cmsHTRANSFORM, sRGB 16-bit -> CMYK 16-bit
  void* fToRGB = nullptr;   // cmsHTRANSFORM, CMYK 16-bit -> sRGB 16-bit
};

}  // namespace tessaly
