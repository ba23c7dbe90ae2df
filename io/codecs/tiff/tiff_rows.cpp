/*
 * Turns rows of decoded TIFF samples into bitmap rows. TIFFTargetFormat chooses a pixel format
 * from the sample layout, and a TTiffRowWriter fills the bitmap span by span through Put. One-bit
 * bitmaps go straight to PutBits. For other formats Unpack runs first and leaves 8-bit samples
 * behind fP8, plus 16-bit samples in fS16 or floats in fF when the bitmap's format asks for them;
 * Put then reads those buffers to write the alpha mask and the pixels. ExpandYCbCr stands apart
 * and turns subsampled YCbCr units into plain RGB samples.
 */
#include "io/codecs/tiff/tiff_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkrowbits.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// A value of Bytes bytes in the given order.
inline uint64_t LoadN(const uint8_t* p, int bytes, bool little) {
  // The bytes 12 34 (hex) give 0x3412 when little and 0x1234 otherwise. Bytes may be 8 at most, or
  // the shift would leave the 64-bit value.
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[little ? i : bytes - 1 - i]) << (8 * i);
  return v;
}

// Rebuilds the value from sign, exponent and mantissa: without an exponent it is m x 2^-24,
// otherwise (1024 + m) x 2^(e - 25). For 0x3C00, e is 15 and m is 0, so 1024 x 2^-10 = 1.
float HalfToFloat(uint16_t h) {
  const int e = (h >> 10) & 31, m = h & 1023;
  float v;
  if (e == 0)
    v = std::ldexp(static_cast<float>(m), -24);
  else if (e == 31)
    v = m ? NAN : INFINITY;
  else
    v = std::ldexp(static_cast<float>(m | 1024), e - 25);
  return (h & 0x8000) ? -v : v;
}

// Float colour to 8 bits: max(v, 0) ^ (256 / 563) x 255, rounded half to even, clamped.
uint8_t FloatColourTo8(float f) {
  if (!(f > 0)) return 0;  // also not-a-number
  const double v = std::pow(static_cast<double>(f), 256.0 / 563.0) * 255.0;
  // Written as a negated test so that infinity ends here as well and never reaches the rounding.
  // An input of 0.25 gives about 135.8 and so 136.
  if (!(v < 255)) return 255;
  return static_cast<uint8_t>(Round(v));
}

inline uint8_t Clamp8(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Masks count as gray, so they follow the same format and conversion rules as the two gray
// interpretations.
bool IsGray(int photometric) {
  return photometric == kPhotoWhiteIsZero || photometric == kPhotoBlackIsZero ||
         photometric == kPhotoMask;
}

}  // namespace

// The tests run from special to general and the first match wins. Bilevel and float gray keep
// their own formats even when Native is false; everything else is then reduced to 24 bits.
TVkPixelFormat TIFFTargetFormat(const TTiffSampleLayout& L, bool Native) {
  const bool gray = IsGray(L.Photometric);
  // A single 1-bit sample marked RGB is taken as bilevel too. Palette pages are kept out because
  // their two colours need not be black and white.
  if (L.Bits == 1 && L.Samples == 1 && L.Photometric != kPhotoPalette &&
      (gray || L.Photometric == kPhotoRGB))
    return vk1g;
  const bool floatGray = gray && L.SampleFormat == kSampleFormatFloat && L.Samples == 1 &&
                         (L.Bits == 32 || L.Bits == 16 || L.Bits == 64);
  if (!Native) return floatGray ? vk32f : vk24RGB;
  if (L.Photometric == kPhotoPalette && L.Bits == 8 && L.Samples == 1) return vk8p;
  // Samples is not tested here: gray with extra samples still gets a gray bitmap, and Put steps
  // over the extras.
  if (gray && L.SampleFormat != kSampleFormatFloat) {
    if (L.Bits == 8) return vk8g;
    if (L.Bits == 16 || L.Bits == 12) return vk16g;
  }
  if (floatGray) return vk32f;
  // At 8 bits samples beyond the four inks are allowed, at 16 bits exactly four are required.
  if (L.Photometric == kPhotoSeparated && L.SampleFormat != kSampleFormatFloat &&
      ((L.Bits == 8 && L.Samples >= 4) || (L.Bits == 16 && L.Samples == 4)))
    return vkCMYK;
  if (L.Photometric == kPhotoRGB && L.Samples == 3 &&
      ((L.Bits == 16 && L.SampleFormat != kSampleFormatFloat) ||
       (L.Bits == 32 && L.SampleFormat == kSampleFormatFloat)))
    return vk48RGB;
  return vk24RGB;
}

// The layout and the palette are copied, but the context and the bitmaps are held by reference or
// pointer and must outlive the writer.
TTiffRowWriter::TTiffRowWriter(const TTIFFReaderContext& Ctx, const TTiffSampleLayout& Layout,
                               TVkBitmap& Bitmap, TVkBitmap* Alpha, int AlphaSample,
                               bool Associated, const std::vector<TRGB>& Palette)
    : fCtx(Ctx),
      fL(Layout),
      fBitmap(Bitmap),
      fAlpha(Alpha),
      fAlphaSample(AlphaSample),
      fAssociated(Associated),
      fPalette(Palette) {
  // For depths up to 8 bits the table covers every possible index (16 entries for 4 bits), which
  // lets Put look colours up without a range check. Deeper indices are checked there.
  const size_t entries = fL.Bits <= 8 ? size_t(1) << fL.Bits : 256;
  if (fPalette.size() < entries) fPalette.resize(entries, TRGB{0, 0, 0});
  fGray = IsGray(fL.Photometric);
  fInvert = fL.Photometric == kPhotoWhiteIsZero;
  // Palette indices keep their values; every other sample of fewer than 8 bits is scaled.
  fScaleLow = fL.Photometric != kPhotoPalette;
  // Compares just the first 15 characters, so longer strings with this beginning match too. It
  // changes how 16-bit gray samples are reduced to 8 bits.
  fMolli = fCtx.Software.compare(0, 15, "Look@Molli v1.1") == 0;
  // Rows of a large image are written past the cache: they are read again only long after.
  fLargeImage = int64_t(fBitmap.RowLen()) * fBitmap.Height() >= int64_t(8) << 20;
}

// Prepares N x Samples values, alpha and other extras included. The bitmap's format decides which
// of the wider buffers are sized.
void TTiffRowWriter::Unpack(int N, const uint8_t* Src) {
  const size_t count = static_cast<size_t>(N) * fL.Samples;
  const int bits = fL.Bits;
  const bool isFloat = fL.SampleFormat == kSampleFormatFloat;
  const bool isSigned = fL.SampleFormat == kSampleFormatInt;
  const TVkPixelFormat f = fBitmap.PixelFormat();
  // The data is used in place, so fP8 is good only while the caller's Src is. fS16 and fF stay
  // empty, which tells Put to widen the 8-bit samples itself.
  if (bits == 8 && !isFloat) {
    // Signed bytes keep their bit patterns, as other readers show them.
    fP8 = Src;
    return;
  }
  fS8.resize(count);
  const bool want16 = f == vk16g || f == vk48RGB;
  const bool wantF = f == vk32f;
  if (want16) fS16.resize(count);
  if (wantF) fF.resize(count);
  // Float colours go through the power curve of FloatColourTo8, while float gray is scaled
  // linearly.
  const bool rgbFloat = isFloat && !fGray;
  // Short way for when the 8-bit form is all that is needed. It must not take the gray samples
  // that are shifted by 4 instead of 8 further down.
  if (bits == 16 && !isFloat && !want16 && !(fMolli && fGray)) {
    // The high byte of each sample.
    const uint8_t* hi = Src + (fL.LittleEndian ? 1 : 0);
    // Flipping the top bit moves signed values into unsigned order: -32768 becomes 0, 0 becomes
    // 128 and 32767 becomes 255.
    const uint8_t flip = isSigned ? 0x80 : 0;
    for (size_t i = 0; i < count; ++i) fS8[i] = static_cast<uint8_t>(hi[2 * i] ^ flip);
    fP8 = fS8.data();
    return;
  }
  if (bits % 8 == 0) {
    const int bytes = bits / 8;
    for (size_t i = 0; i < count; ++i) {
      const uint64_t raw = LoadN(Src + i * bytes, bytes, fL.LittleEndian);
      if (isFloat) {
        float v;
        if (bits == 16) {
          v = HalfToFloat(static_cast<uint16_t>(raw));
        } else if (bits == 32) {
          // The bits are copied, not converted: raw already has the file's byte order resolved, so
          // it is the float's own pattern.
          const auto b = static_cast<uint32_t>(raw);
          std::memcpy(&v, &b, 4);
        } else if (bits == 64) {
          double d;
          std::memcpy(&d, &raw, 8);
          v = static_cast<float>(d);
        } else {
          // Float samples of other whole-byte sizes are read as 0.
          v = 0;
        }
        if (wantF) fF[i] = v;
        if (want16) {
          // Not-a-number becomes 1, full intensity, before the clamp, since lround needs an
          // ordinary number.
          const float c = std::isnan(v) ? 1.f : std::clamp(v, 0.f, 1.f);
          fS16[i] = static_cast<uint16_t>(std::lround(c * 65535.f));
        }
        fS8[i] = rgbFloat ? FloatColourTo8(v)
                          : Clamp8(static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)));
        continue;
      }
      uint64_t u = raw;
      // Signed 16-bit samples are moved into the unsigned range (plus 32768).
      if (isSigned && bits == 16) u ^= uint64_t(1) << 15;
      if (bits == 16) {
        if (want16) fS16[i] = static_cast<uint16_t>(u);
        // With the shift by 4, 4095 becomes 255 and anything above is capped at 255. The usual way
        // keeps the high byte, so 0x8000 becomes 128.
        fS8[i] = static_cast<uint8_t>(fMolli && fGray ? std::min<uint64_t>(u >> 4, 255) : u >> 8);
      } else {
        if (want16) fS16[i] = static_cast<uint16_t>(u >> (bits - 16));
        fS8[i] = static_cast<uint8_t>(u >> (bits - 8));
      }
    }
  } else {
    // Packed samples, high bits first, rows of chunky pixels.
    uint64_t acc = 0;
    // Counts the unread low bits of acc. For 12-bit samples the bytes AB CD EF give 0xABCD >> 4 =
    // 0xABC with 4 bits left, then 0xDEF with none left.
    int have = 0;
    const uint8_t* p = Src;
    const unsigned mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (size_t i = 0; i < count; ++i) {
      // Bytes are fetched only when the next sample needs them, so reading stops at the byte that
      // holds the last sample.
      while (have < bits) {
        acc = (acc << 8) | *p++;
        have += 8;
      }
      have -= bits;
      uint32_t u = static_cast<uint32_t>(acc >> have) & mask;
      if (bits < 8) {
        // White-is-zero samples are inverted before they are scaled (so that 7-bit white, 0,
        // becomes 254 like black-is-zero 127); the conversion's inversion then undoes the
        // pre-inversion below.
        const bool invertFirst = fInvert && fGray;
        if (invertFirst) u = mask - u;
        uint8_t v = static_cast<uint8_t>(u);
        // The factors map the largest sample to 255 (3 x 85, 15 x 17), except for 7 bits, where
        // 127 gives 254. Other depths are rounded: 3-bit 3 gives (765 + 3) / 7 = 109.
        if (fScaleLow) {
          switch (bits) {
            case 1:
              v = u ? 255 : 0;
              break;
            case 2:
              v = static_cast<uint8_t>(u * 85);
              break;
            case 4:
              v = static_cast<uint8_t>(u * 17);
              break;
            case 7:
              v = static_cast<uint8_t>(u * 2);
              break;
            default:
              v = static_cast<uint8_t>((u * 255 + mask / 2) / mask);
              break;
          }
        }
        // For a 4-bit white-is-zero 0: inverted 15, scaled 255, stored 0, and the later inversion
        // gives 255, white.
        fS8[i] = invertFirst ? static_cast<uint8_t>(255 - v) : v;
      } else {
        // Shorter samples are moved to the top of the 16 bits without filling the low ones: 12-bit
        // 0xABC becomes 0xABC0.
        if (want16)
          fS16[i] = static_cast<uint16_t>(bits < 16 ? u << (16 - bits) : u >> (bits - 16));
        fS8[i] = static_cast<uint8_t>(u >> (bits - 8));
      }
    }
  }
  fP8 = fS8.data();
}

void TTiffRowWriter::PutBits(int Y, int X0, int N, const uint8_t* Src) {
  uint8_t* row = fBitmap.Scanline(Y);
  // In the bitmap a set bit is white; white-is-zero data is inverted.
  const bool invert = fInvert;
  // When the span starts on a byte of the row, source and target bits line up and whole bytes can
  // be copied.
  if (X0 % 8 == 0) {
    const int bytes = (N + 7) / 8;
    uint8_t* d = row + X0 / 8;
    const int full = N / 8;
    for (int i = 0; i < full; ++i) d[i] = invert ? static_cast<uint8_t>(~Src[i]) : Src[i];
    if (full < bytes) {
      const int rest = N - full * 8;
      // Marks the bits after the span, which belong to pixels to the right and must survive. For N
      // = 10 one byte is copied whole, rest is 2 and keep is 0x3F.
      const uint8_t keep = static_cast<uint8_t>(0xFF >> rest);
      const uint8_t s = invert ? static_cast<uint8_t>(~Src[full]) : Src[full];
      d[full] = static_cast<uint8_t>((d[full] & keep) | (s & ~keep));
    }
    return;
  }
  // Unaligned spans go bit by bit; comparing with invert flips the bit when it is set.
  for (int i = 0; i < N; ++i) SetRowBit(row, X0 + i, RowBit(Src, i) != invert);
}

void TTiffRowWriter::Put(int Y, int X0, int N, const uint8_t* Src) {
  if (N <= 0) return;
  const TVkPixelFormat f = fBitmap.PixelFormat();
  if (f == vk1g) {
    PutBits(Y, X0, N, Src);
    return;
  }
  Unpack(N, Src);
  const int spp = fL.Samples;
  const uint8_t* s = fP8;
  uint8_t* row = fBitmap.Scanline(Y);
  // Stays null when there is no mask or no alpha sample, and then the colours are not divided
  // either.
  uint8_t* alpha = (fAlpha && fAlphaSample >= 0) ? fAlpha->Scanline(Y) + X0 : nullptr;
  if (alpha)
    for (int x = 0; x < N; ++x) alpha[x] = s[x * spp + fAlphaSample];
  // Colours premultiplied by alpha are divided by it (a zero alpha keeps them).
  auto colour = [&](int x, int c) -> uint8_t {
    const uint8_t v = s[x * spp + c];
    if (!fAssociated || !alpha) return v;
    const int a = s[x * spp + fAlphaSample];
    if (a == 0 || a == 255) return v;
    // The clamp is needed for colours larger than their alpha: 100 with alpha 50 would be 510. A
    // colour of 64 with alpha 128 gives 127.
    return Clamp8(v * 255 / a);
  };
  switch (f) {
    case vk8p: {
      uint8_t* d = row + X0;
      for (int x = 0; x < N; ++x) d[x] = s[x * spp];
      return;
    }
    case vk8g: {
      uint8_t* d = row + X0;
      for (int x = 0; x < N; ++x)
        d[x] = fInvert ? static_cast<uint8_t>(255 - s[x * spp]) : s[x * spp];
      return;
    }
    case vk16g: {
      auto* d = reinterpret_cast<uint16_t*>(row) + X0;
      for (int x = 0; x < N; ++x) {
        // An empty fS16 means that the data had 8-bit samples, which are widened here.
        const uint16_t v = fS16.empty() ? Scale8To16(s[x * spp]) : fS16[x * spp];
        d[x] = fInvert ? static_cast<uint16_t>(65535 - v) : v;
      }
      return;
    }
    case vk32f: {
      auto* d = reinterpret_cast<float*>(row) + X0;
      for (int x = 0; x < N; ++x) {
        const float v = fF.empty() ? s[x * spp] / 255.f : fF[x * spp];
        d[x] = fInvert ? 1.f - v : v;
      }
      return;
    }
    case vk48RGB: {
      auto* d = reinterpret_cast<TRGB48*>(row) + X0;
      for (int x = 0; x < N; ++x) {
        const size_t i = static_cast<size_t>(x) * spp;
        if (fS16.empty())
          d[x] = TRGB48{Scale8To16(s[i]), Scale8To16(s[i + 1]), Scale8To16(s[i + 2])};
        else
          d[x] = TRGB48{fS16[i], fS16[i + 1], fS16[i + 2]};
      }
      return;
    }
    case vkCMYK: {
      // The bitmap holds ink complemented (255 = no ink).
      auto* d = reinterpret_cast<TCMYK*>(row) + X0;
      for (int x = 0; x < N; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * spp;
        d[x] = TCMYK{static_cast<uint8_t>(255 - p[0]), static_cast<uint8_t>(255 - p[1]),
                     static_cast<uint8_t>(255 - p[2]), static_cast<uint8_t>(255 - p[3])};
      }
      return;
    }
    default:
      break;
  }
  // 24-bit output.
  TRGB* d = reinterpret_cast<TRGB*>(row) + X0;
  switch (fL.Photometric) {
    case kPhotoRGB:
      if (spp >= 3) {
        // Without alpha division the samples need just their order reversed, because TRGB is
        // filled blue first.
        if (spp == 3 && !fAssociated) {
          if (fLargeImage)
            SwapRedBlueIntoImage(s, N, reinterpret_cast<uint8_t*>(d));
          else
            SwapRedBlue(s, N, reinterpret_cast<uint8_t*>(d));
        } else {
          for (int x = 0; x < N; ++x) d[x] = TRGB{colour(x, 2), colour(x, 1), colour(x, 0)};
        }
        return;
      }
      // Reads Src again, since the 8-bit form has lost the low byte. The lowest five bits go into
      // the first, blue, field, and 31 becomes 248.
      if (spp == 1 && fL.Bits == 16) {
        // 5-5-5 packed colour in one 16-bit sample.
        for (int x = 0; x < N; ++x) {
          const auto v = static_cast<uint16_t>(LoadN(Src + x * 2, 2, fL.LittleEndian));
          d[x] = TRGB{static_cast<uint8_t>((v & 31) * 8), static_cast<uint8_t>(((v >> 5) & 31) * 8),
                      static_cast<uint8_t>(((v >> 10) & 31) * 8)};
        }
        return;
      }
      // RGB pages with fewer than three samples are shown as gray from their first sample.
      [[fallthrough]];
    case kPhotoWhiteIsZero:
    case kPhotoBlackIsZero:
    case kPhotoMask:
      for (int x = 0; x < N; ++x) {
        uint8_t v = colour(x, 0);
        if (fInvert) v = static_cast<uint8_t>(255 - v);
        d[x] = TRGB{v, v, v};
      }
      return;
    case kPhotoPalette: {
      if (fL.Bits <= 8) {
        // Indices come unscaled from Unpack (or straight from the data for 8 bits).
        for (int x = 0; x < N; ++x) d[x] = fPalette[s[x * spp]];
      } else {
        // Wider indices are taken from Src as two-byte values, as fP8 holds just their high byte.
        // Those past the palette become black.
        for (int x = 0; x < N; ++x) {
          const size_t i = LoadN(Src + static_cast<size_t>(x) * spp * 2, 2, fL.LittleEndian);
          d[x] = i < fPalette.size() ? fPalette[i] : TRGB{0, 0, 0};
        }
      }
      return;
    }
    case kPhotoSeparated: {
      // With fewer than four inks the row is left as it was.
      if (spp < 4) break;
      // Scratch row of complemented ink, the same form a vkCMYK bitmap holds, handed to the row
      // conversion.
      fTmp.resize(static_cast<size_t>(N) * 4);
      auto* c = reinterpret_cast<TCMYK*>(fTmp.data());
      for (int x = 0; x < N; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * spp;
        c[x] = TCMYK{static_cast<uint8_t>(255 - p[0]), static_cast<uint8_t>(255 - p[1]),
                     static_cast<uint8_t>(255 - p[2]), static_cast<uint8_t>(255 - p[3])};
      }
      CMYK2RGBRow(c, d, static_cast<size_t>(N));
      return;
    }
    case kPhotoCIELab: {
      if (spp < 3) break;
      for (int x = 0; x < N; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * spp;
        // L is an unsigned byte, a and b are signed ones: 0xF6 means -10.
        d[x] = CIELab2RGB(TCIELab{p[0], static_cast<int8_t>(p[1]), static_cast<int8_t>(p[2])});
      }
      return;
    }
    case kPhotoYCbCr: {
      if (spp < 3) break;
      for (int x = 0; x < N; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * spp;
        // Chroma is centred on 128. For Y 100, Cb 128 and Cr 178 the result is red 170, green 64
        // and blue 100; fractions are cut off, then the range is clamped.
        const double y = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
        d[x] = TRGB{Clamp8(static_cast<int>(y + 1.772 * cb)),
                    Clamp8(static_cast<int>(y - 0.34414 * cb - 0.71414 * cr)),
                    Clamp8(static_cast<int>(y + 1.402 * cr))};
      }
      return;
    }
    default:
      break;
  }
}

void ExpandYCbCr(const uint8_t* In, size_t InSize, int Width, int Rows, int SubH, int SubV,
                 uint8_t* Out) {
  // Partial blocks at the right and bottom edges are stored whole, hence the rounding up: 5 pixels
  // at SubH 2 take 3 blocks. SubH and SubV must not be zero.
  const int blocksX = (Width + SubH - 1) / SubH;
  const int blocksY = (Rows + SubV - 1) / SubV;
  // For 2 x 2 subsampling a unit is 6 bytes: four luma samples, Cb at index 4 and Cr at index 5.
  const size_t unit = static_cast<size_t>(SubH) * SubV + 2;
  for (int by = 0; by < blocksY; ++by)
    for (int bx = 0; bx < blocksX; ++bx) {
      const size_t at = (static_cast<size_t>(by) * blocksX + bx) * unit;
      // Short input ends the expansion at the last complete unit; the rest of Out keeps what the
      // caller put there.
      if (at + unit > InSize) return;
      const uint8_t* u = In + at;
      const double cb = u[unit - 2] - 128.0, cr = u[unit - 1] - 128.0;
      for (int j = 0; j < SubV; ++j)
        for (int i = 0; i < SubH; ++i) {
          const int x = bx * SubH + i, y = by * SubV + j;
          // Luma samples that merely pad an edge block lie outside the chunk and have no place in
          // Out.
          if (x >= Width || y >= Rows) continue;
          const double l = u[j * SubH + i];
          // Out is packed without row padding and, unlike TRGB, has red first.
          uint8_t* o = Out + (static_cast<size_t>(y) * Width + x) * 3;
          o[0] = Clamp8(static_cast<int>(l + 1.402 * cr));
          o[1] = Clamp8(static_cast<int>(l - 0.34414 * cb - 0.71414 * cr));
          o[2] = Clamp8(static_cast<int>(l + 1.772 * cb));
        }
    }
}

}  // namespace tessaly
