/*
 * Converts single rows of pixels from one format to another. FindRowConverter looks a source and
 * target format up in kMatrix and returns a plain function pointer, which the caller then runs for
 * each row with a TRowContext. That context carries the pixel count, source palette, gray weights
 * and display window, so the converters keep no state of their own between rows. Load and Store
 * move multi-byte values, and the Put functions fix the channel order of the colour targets.
 */
#include "bitmap/vkconvert_rows.h"

#include <array>
#include <cmath>
#include <cstring>

#include "bitmap/vkcolorconv.h"

namespace tessaly {

namespace {

// ---- reading and writing one pixel of a format ----

template <typename T>
T Load(const uint8_t* p) {
  // Rows are plain bytes, so a 16-bit or float pixel may start at an address that is not aligned
  // for its type; copying the bytes avoids a misaligned access.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(uint8_t* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// ---- writers of a gray level or a colour into each target format ----

void PutRGB(uint8_t* dst, int x, TRGB c) {
  Store(dst + x * 3, c);
}
void PutRGBA(uint8_t* dst, int x, TRGB c) {
  // Alpha is set to 255 because a TRGB brings none. RGBA32To24 depends on the three colour bytes
  // leading each pixel.
  Store(dst + x * 4, TRGBA{c.b, c.g, c.r, 255});
}
void PutRGB48(uint8_t* dst, int x, uint16_t r, uint16_t g, uint16_t b) {
  Store(dst + x * 6, TRGB48{r, g, b});
}

// ---- vk1g sources ----

// The 24-byte black-and-white pattern of each byte of a vk1g row.
const std::array<std::array<uint8_t, 24>, 256>& BitPatterns() {
  // Built on the first call and shared from then on; a static local is initialised once even with
  // several threads. Bit 7 is the leftmost pixel, so the byte 0xA0 gives white, black, white and
  // then five black pixels, each as three equal bytes.
  static const auto table = [] {
    std::array<std::array<uint8_t, 24>, 256> t{};
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i) std::memset(t[v].data() + i * 3, (v & (0x80 >> i)) ? 255 : 0, 3);
    return t;
  }();
  return table;
}

void G1To8p(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // The bit itself becomes the palette index, so entry 0 has to be black and entry 1 white for the
  // picture to stay the same.
  for (int x = 0; x < c.width; ++x) d[x] = RowBit(s, x) ? 1 : 0;
}
void G1To8g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) d[x] = RowBit(s, x) ? 255 : 0;
}
void G1To16g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store<uint16_t>(d + x * 2, RowBit(s, x) ? 65535 : 0);
}
void G1To32f(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store<float>(d + x * 4, RowBit(s, x) ? 1.0f : 0.0f);
}
void G1To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  const auto& patterns = BitPatterns();
  // Full source bytes are expanded eight pixels at a time. A width of 10 copies 24 bytes from the
  // first pattern, then 6 bytes of the second for the last 2 pixels. When the width divides by 8,
  // s[whole] is not read, as it may lie past the row.
  const int whole = c.width / 8;
  for (int i = 0; i < whole; ++i) std::memcpy(d + i * 24, patterns[s[i]].data(), 24);
  if (c.width % 8) std::memcpy(d + whole * 24, patterns[s[whole]].data(), (c.width % 8) * 3);
}
void G1To48(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint16_t v = RowBit(s, x) ? 65535 : 0;
    PutRGB48(d, x, v, v, v);
  }
}
void G1To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint8_t v = RowBit(s, x) ? 255 : 0;
    PutRGBA(d, x, TRGB{v, v, v});
  }
}

// ---- vk8p sources: the palette entry ----

void P8To8g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // The P8 converters read c.palette without a check, so the caller must set it to the 256 entries
  // before the first row.
  for (int x = 0; x < c.width; ++x) d[x] = Gray8(c.palette[s[x]], c.weights);
}
void P8To16g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const TRGB& p = c.palette[s[x]];
    // Gray16 takes 16-bit channels, so each palette byte is widened before the weighting. It gets
    // no weights argument, so c.weights has no bearing on this result.
    Store(d + x * 2, Gray16(Scale8To16(p.r), Scale8To16(p.g), Scale8To16(p.b)));
  }
}
void P8To32f(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const TRGB& p = c.palette[s[x]];
    Store(d + x * 4, GrayF(p.r, p.g, p.b));
  }
}
void P8To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGB(d, x, c.palette[s[x]]);
}
void P8To48(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store(d + x * 6, TRGB2TRGB48(c.palette[s[x]]));
}
void P8To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGBA(d, x, c.palette[s[x]]);
}

// ---- vk8g sources ----

void G8To8p(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // The level is stored as the index, so the picture stays the same only under a palette whose
  // entry i is gray i.
  std::memcpy(d, s, c.width);
}
void G8To16g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store(d + x * 2, Scale8To16(s[x]));
}
void G8To32f(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store(d + x * 4, static_cast<float>(s[x] / 255.0));
}
void G8To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // Equal limits, such as the default 0 and 0, switch the window off. Without this test
  // WindowLevel would turn each level above 0 into 255 for those defaults.
  const bool window = c.whiteValue != c.blackValue;
  for (int x = 0; x < c.width; ++x) {
    const uint8_t v = window ? WindowLevel(s[x], c.blackValue, c.whiteValue) : s[x];
    PutRGB(d, x, TRGB{v, v, v});
  }
}
void G8To48(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint16_t v = Scale8To16(s[x]);
    PutRGB48(d, x, v, v, v);
  }
}
void G8To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // The display window is not applied for this target; the levels pass through unchanged.
  for (int x = 0; x < c.width; ++x) PutRGBA(d, x, TRGB{s[x], s[x], s[x]});
}

// ---- vk16g sources ----

void G16To8(const uint8_t* s, uint8_t* d, const TRowContext& c) {  // vk8p index or vk8g level
  for (int x = 0; x < c.width; ++x) d[x] = Scale16To8(Load<uint16_t>(s + x * 2));
}
void G16To32f(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x)
    Store(d + x * 4, static_cast<float>(Load<uint16_t>(s + x * 2) / 65535.0));
}
void G16To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  const bool window = c.whiteValue != c.blackValue;
  for (int x = 0; x < c.width; ++x) {
    const uint16_t w = Load<uint16_t>(s + x * 2);
    // The window is applied to the full 16-bit value, so blackValue and whiteValue are in source
    // units here. Reducing to 8 bits first would lose the steps inside a narrow window such as
    // 1000 to 1200.
    const uint8_t v = window ? WindowLevel(w, c.blackValue, c.whiteValue) : Scale16To8(w);
    PutRGB(d, x, TRGB{v, v, v});
  }
}
void G16To48(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint16_t w = Load<uint16_t>(s + x * 2);
    PutRGB48(d, x, w, w, w);
  }
}
void G16To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint8_t v = Scale16To8(Load<uint16_t>(s + x * 2));
    PutRGBA(d, x, TRGB{v, v, v});
  }
}

// ---- vk24RGB sources ----

const TRGB* AsRGB(const uint8_t* s) {
  // Indexing the result steps by sizeof(TRGB), so it matches the packed pixels only while TRGB
  // takes exactly 3 bytes, the step PutRGB uses.
  return reinterpret_cast<const TRGB*>(s);
}

void RGB24To8g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) d[x] = Gray8(AsRGB(s)[x], c.weights);
}
void RGB24To16g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const TRGB& p = AsRGB(s)[x];
    Store(d + x * 2, Gray16(Scale8To16(p.r), Scale8To16(p.g), Scale8To16(p.b)));
  }
}
void RGB24To32f(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const TRGB& p = AsRGB(s)[x];
    Store(d + x * 4, GrayF(p.r, p.g, p.b));
  }
}
void RGB24ToCMYK(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  RGB2CMYKRow(AsRGB(s), reinterpret_cast<TCMYK*>(d), c.width);
}
void RGB24To48(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store(d + x * 6, TRGB2TRGB48(AsRGB(s)[x]));
}
void RGB24ToLab(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store(d + x * 3, RGB2CIELab(AsRGB(s)[x]));
}
void RGB24To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGBA(d, x, AsRGB(s)[x]);
}

// ---- vk32f sources ----

void F32To8(const uint8_t* s, uint8_t* d, const TRowContext& c) {  // vk8p index or vk8g level
  for (int x = 0; x < c.width; ++x) d[x] = FloatTo8(Load<float>(s + x * 4));
}
void F32To16g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) Store(d + x * 2, FloatTo16(Load<float>(s + x * 4)));
}
void F32To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint8_t v = FloatTo8(Load<float>(s + x * 4));
    PutRGB(d, x, TRGB{v, v, v});
  }
}
void F32To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint8_t v = FloatTo8(Load<float>(s + x * 4));
    PutRGBA(d, x, TRGB{v, v, v});
  }
}
void F32To48(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const uint16_t v = FloatTo16(Load<float>(s + x * 4));
    PutRGB48(d, x, v, v, v);
  }
}

// ---- vkCMYK sources ----

void CMYKTo24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  CMYK2RGBRow(reinterpret_cast<const TCMYK*>(s), reinterpret_cast<TRGB*>(d), c.width);
}
void CMYKTo32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // Converted in place at the row's start, then spread from the end to 4 bytes per pixel.
  CMYK2RGBRow(reinterpret_cast<const TCMYK*>(s), reinterpret_cast<TRGB*>(d), c.width);
  // Pixel 2 is read from bytes 6 to 8 and written to 8 to 11, which leaves pixel 1 in bytes 3 to 5
  // intact. Going forward, pixel 1 would land on bytes 4 to 7 and destroy the start of pixel 2.
  // Load copies the three bytes out before the overlapping store.
  for (int x = c.width - 1; x >= 0; --x) PutRGBA(d, x, Load<TRGB>(d + x * 3));
}

// ---- vk48RGB sources: the high bytes, or the words for gray16 ----

TRGB48 Load48(const uint8_t* s, int x) {
  return Load<TRGB48>(s + x * 6);
}

void RGB48To8g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) d[x] = Gray8(TRGB482TRGB(Load48(s, x)), c.weights);
}
void RGB48To16g(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const TRGB48 p = Load48(s, x);
    // The source words already have the 16-bit range Gray16 takes, so they need no scaling and
    // their low bytes still count.
    Store(d + x * 2, Gray16(p.r, p.g, p.b));
  }
}
void RGB48To32f(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) {
    const TRGB48 p = Load48(s, x);
    Store(d + x * 4, GrayF(p.r / 256.0, p.g / 256.0, p.b / 256.0));
  }
}
void RGB48To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGB(d, x, TRGB482TRGB(Load48(s, x)));
}
void RGB48To32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGBA(d, x, TRGB482TRGB(Load48(s, x)));
}

// ---- vkCIELab and vk32RGB sources ----

void LabTo24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGB(d, x, CIELab2RGB(Load<TCIELab>(s + x * 3)));
}
void LabTo32(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  for (int x = 0; x < c.width; ++x) PutRGBA(d, x, CIELab2RGB(Load<TCIELab>(s + x * 3)));
}
void RGBA32To24(const uint8_t* s, uint8_t* d, const TRowContext& c) {
  // Takes the first three of every four bytes, which are the colour; the alpha byte is dropped
  // without blending.
  for (int x = 0; x < c.width; ++x) Store(d + x * 3, Load<TRGB>(s + x * 4));
}

struct Entry {
  TVkPixelFormat from, to;
  TRowConverter fn;
};

// FindRowConverter sees only the pairs listed here, so a new converter needs its own row. Each
// pair appears once, none has vk1g as its target and none maps a format to itself.
constexpr Entry kMatrix[] = {
    {vk1g, vk8p, G1To8p},
    {vk1g, vk8g, G1To8g},
    {vk1g, vk16g, G1To16g},
    {vk1g, vk32f, G1To32f},
    {vk1g, vk24RGB, G1To24},
    {vk1g, vk48RGB, G1To48},
    {vk1g, vk32RGB, G1To32},
    {vk8p, vk8g, P8To8g},
    {vk8p, vk16g, P8To16g},
    {vk8p, vk32f, P8To32f},
    {vk8p, vk24RGB, P8To24},
    {vk8p, vk48RGB, P8To48},
    {vk8p, vk32RGB, P8To32},
    {vk8g, vk8p, G8To8p},
    {vk8g, vk16g, G8To16g},
    {vk8g, vk32f, G8To32f},
    {vk8g, vk24RGB, G8To24},
    {vk8g, vk48RGB, G8To48},
    {vk8g, vk32RGB, G8To32},
    {vk16g, vk8p, G16To8},
    {vk16g, vk8g, G16To8},
    {vk16g, vk32f, G16To32f},
    {vk16g, vk24RGB, G16To24},
    {vk16g, vk48RGB, G16To48},
    {vk16g, vk32RGB, G16To32},
    {vk24RGB, vk8g, RGB24To8g},
    {vk24RGB, vk16g, RGB24To16g},
    {vk24RGB, vk32f, RGB24To32f},
    {vk24RGB, vkCMYK, RGB24ToCMYK},
    {vk24RGB, vk48RGB, RGB24To48},
    {vk24RGB, vkCIELab, RGB24ToLab},
    {vk24RGB, vk32RGB, RGB24To32},
    {vk32f, vk8p, F32To8},
    {vk32f, vk8g, F32To8},
    {vk32f, vk16g, F32To16g},
    {vk32f, vk24RGB, F32To24},
    {vk32f, vk32RGB, F32To32},
    {vk32f, vk48RGB, F32To48},
    {vkCMYK, vk24RGB, CMYKTo24},
    {vkCMYK, vk32RGB, CMYKTo32},
    {vk48RGB, vk8g, RGB48To8g},
    {vk48RGB, vk16g, RGB48To16g},
    {vk48RGB, vk32f, RGB48To32f},
    {vk48RGB, vk24RGB, RGB48To24},
    {vk48RGB, vk32RGB, RGB48To32},
    {vkCIELab, vk24RGB, LabTo24},
    {vkCIELab, vk32RGB, LabTo32},
    {vk32RGB, vk24RGB, RGBA32To24},
};

}  // namespace

// Scans the table and returns the first match. Test the result before calling it: vk8p to vkCMYK,
// for example, has no row and gives nullptr, and so does a format paired with itself.
TRowConverter FindRowConverter(TVkPixelFormat from, TVkPixelFormat to) {
  for (const Entry& e : kMatrix)
    if (e.from == from && e.to == to) return e.fn;
  return nullptr;
}

uint8_t WindowLevel(double v, double black, double white) {
  const double d = white - black, c = (white + black) / 2;
  // With equal limits an ordinary v returns from one of these two tests, so the division by d
  // below is not reached.
  if (v <= c - d / 2) return 0;
  if (v > c + d / 2) return 255;
  // Inside the window the level rises in a straight line and is rounded to nearest. With black 100
  // and white 200, v = 125 gives (-0.25 + 0.5) * 255 + 0.5 = 64.25, hence 64.
  const double level = std::floor(((v - c) / d + 0.5) * 255 + 0.5);
  return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
}

}  // namespace tessaly
