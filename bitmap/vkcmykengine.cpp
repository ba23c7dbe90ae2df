/*
 * Converts pixel rows between RGB and CMYK with a pair of LittleCMS transforms, one for each
 * direction. An engine comes either from the embedded compressed profile, shared by the process,
 * or from profile bytes a caller supplies; both routes go through FromProfile and Load, and an
 * engine is handed out only when both transforms exist. The row methods widen bytes to 16-bit
 * words, transform them in bounded pieces and narrow the result, changing nothing in the engine.
 */
#include "bitmap/vkcmykengine.h"

#include <lcms2.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/vkresources.h"

namespace tessaly {

namespace {

// Rows are converted in pieces of this many pixels through one word buffer.
constexpr size_t kChunk = 1024;

// Returns an empty vector when there is no embedded profile or it does not inflate to exactly the
// recorded size, which FromProfile then turns into a null engine.
std::vector<unsigned char> InflateProfile() {
  using namespace resources;
  std::vector<unsigned char> raw;
  if (kCMYKProfileZSize == 0 || kCMYKProfileZRawSize == 0) return raw;
  raw.resize(kCMYKProfileZRawSize);
  uLongf len = raw.size();
  // len goes in as the buffer's capacity and comes back as the bytes written, so a stream that
  // inflates cleanly but too short is refused as well.
  if (uncompress(raw.data(), &len, kCMYKProfileZ, kCMYKProfileZSize) != Z_OK || len != raw.size()) {
    raw.clear();
  }
  return raw;
}

}  // namespace

// The static is initialised once, even with concurrent first calls. A failure is remembered too:
// later calls return nullptr without another attempt. The static owns the engine, so callers must
// not delete it.
TCMYKEngine* TCMYKEngine::Instance() {
  static const std::unique_ptr<TCMYKEngine> engine = [] {
    const std::vector<unsigned char> icc = InflateProfile();
    return FromProfile(icc.data(), icc.size());
  }();
  return engine.get();
}

std::unique_ptr<TCMYKEngine> TCMYKEngine::FromProfile(const void* icc, size_t size) {
  std::unique_ptr<TCMYKEngine> e(new TCMYKEngine);
  if (!icc || size == 0 || !e->Load(icc, size)) e.reset();
  return e;
}

bool TCMYKEngine::Load(const void* icc, size_t size) {
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(icc, static_cast<cmsUInt32Number>(size));
  if (!cmyk) return false;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  if (srgb && cmsGetColorSpace(cmyk) == cmsSigCmykData) {
    fToCMYK = cmsCreateTransform(srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                                 cmsFLAGS_NOCACHE);
    fToRGB = cmsCreateTransform(cmyk, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL,
                                cmsFLAGS_NOCACHE);
  }
  // The transforms do not need the profiles once created, so both are closed here whether or not
  // creation worked.
  if (srgb) cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  // If only one transform was made, FromProfile drops the engine and the destructor frees that
  // one.
  return fToCMYK && fToRGB;
}

TCMYKEngine::~TCMYKEngine() {
  if (fToCMYK) cmsDeleteTransform(fToCMYK);
  if (fToRGB) cmsDeleteTransform(fToRGB);
}

void TCMYKEngine::RGBToCMYK(const TRGB* src, TCMYK* dst, size_t n) const {
  uint16_t in[kChunk * 3], out[kChunk * 4];
  for (size_t done = 0; done < n; done += kChunk) {
    // The last piece may be shorter: 2500 pixels go as 1024, 1024 and 452.
    const size_t count = n - done < kChunk ? n - done : kChunk;
    for (size_t i = 0; i < count; ++i) {
      in[i * 3] = static_cast<uint16_t>(src[done + i].r * 257);
      in[i * 3 + 1] = static_cast<uint16_t>(src[done + i].g * 257);
      in[i * 3 + 2] = static_cast<uint16_t>(src[done + i].b * 257);
    }
    cmsDoTransform(fToCMYK, in, out, static_cast<cmsUInt32Number>(count));
    for (size_t i = 0; i < count; ++i) {
      TCMYK& d = dst[done + i];
      // LittleCMS words grow with ink while stored bytes shrink with it, so word 0 becomes 255 and
      // word 65535 becomes 0.
      d.c = static_cast<uint8_t>((out[i * 4] >> 8) ^ 255);
      d.m = static_cast<uint8_t>((out[i * 4 + 1] >> 8) ^ 255);
      d.y = static_cast<uint8_t>((out[i * 4 + 2] >> 8) ^ 255);
      d.k = static_cast<uint8_t>((out[i * 4 + 3] >> 8) ^ 255);
    }
  }
}

void TCMYKEngine::CMYKToRGB(const TCMYK* src, TRGB* dst, size_t n) const {
  uint16_t in[kChunk * 4], out[kChunk * 3];
  for (size_t done = 0; done < n; done += kChunk) {
    const size_t count = n - done < kChunk ? n - done : kChunk;
    for (size_t i = 0; i < count; ++i) {
      const TCMYK& s = src[done + i];
      // Undoes the stored complement before widening: byte 200 becomes 55 * 257 = 14135, whose
      // high byte 55 complements back to 200.
      in[i * 4] = static_cast<uint16_t>((255 - s.c) * 257);
      in[i * 4 + 1] = static_cast<uint16_t>((255 - s.m) * 257);
      in[i * 4 + 2] = static_cast<uint16_t>((255 - s.y) * 257);
      in[i * 4 + 3] = static_cast<uint16_t>((255 - s.k) * 257);
    }
    cmsDoTransform(fToRGB, in, out, static_cast<cmsUInt32Number>(count));
    for (size_t i = 0; i < count; ++i) {
      // The transform writes red first but TRGB starts with blue, so the words are taken in
      // reverse.
      dst[done + i] =
          TRGB{static_cast<uint8_t>(out[i * 3 + 2] >> 8), static_cast<uint8_t>(out[i * 3 + 1] >> 8),
               static_cast<uint8_t>(out[i * 3] >> 8)};
    }
  }
}

}  // namespace tessaly
