// TVarnokeProc: colour reduction (ConvertToPalette, ConvertTo), with black-and-white reduction
// below 3 colours and Floyd-Steinberg error diffusion into a palette image.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bitmap/neurquant.h"
#include "bitmap/vkgray.h"
#include "platform/vkrounding.h"
#include "platform/vkrowbit.h"
#include "proc/varnokeproc.h"

namespace tessaly {

namespace {

constexpr int kMaxPaletteColors = 1024;
constexpr int kMaxDitherColors = 256;
// Operation code stored with the automatic undo entry of a colour reduction.
constexpr int kOpColorReduction = 0;

// The 8 x 8 Bayer matrix, indexed [x mod 8][y mod 8].
constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Ordered black-and-white reduction of a vk24RGB image; near-white pixels stay white.
void OrderedToBlackAndWhite(TVkBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  TVkBitmap bw;
  bw.Allocate(w, h, vk1g, 0, 255);
  const TGrayWeights weights = TGrayWeights::Current();
  std::vector<TRGB> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    std::copy_n(reinterpret_cast<const TRGB*>(bmp.Scanline(y)), w, row.begin());
    uint8_t* out = static_cast<uint8_t*>(bw.Scanline(y));
    for (int x = 0; x < w; ++x) {
      const TRGB& p = row[static_cast<size_t>(x)];
      const bool white =
          (p.r >= 251 && p.g >= 251 && p.b >= 251) || Gray8(p, weights) / 4 > kBayer[x % 8][y % 8];
      if (white) SetRowBit(out, x, true);
    }
  }
  bmp.AssignImage(bw);
}

// Index of the palette entry nearest to (r, g, b) by squared distance; 0 when none is close.
int NearestEntry(const std::vector<TRGB>& pal, int r, int g, int b) {
  int best = 195076;  // above the largest possible distance, 3 * 255 * 255
  int found = 0;
  for (size_t i = 0; i < pal.size(); ++i) {
    const int dr = r - pal[i].r, dg = g - pal[i].g, db = b - pal[i].b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      found = static_cast<int>(i);
    }
  }
  return found;
}

void AddClamped(uint8_t& v, int e) {
  v = static_cast<uint8_t>(std::clamp(v + e, 0, 255));
}

// Spreads the error of one channel to the neighbours of pixel x (Floyd-Steinberg weights).
void Diffuse(uint8_t* cur, uint8_t* next, int x, int w, int channel, int e) {
  if (x + 1 < w) AddClamped(cur[(x + 1) * 3 + channel], e * 7 / 16);
  if (!next) return;
  if (x > 0) AddClamped(next[(x - 1) * 3 + channel], e * 3 / 16);
  AddClamped(next[x * 3 + channel], e * 5 / 16);
  if (x + 1 < w) AddClamped(next[(x + 1) * 3 + channel], e / 16);
}

}  // namespace

void TVarnokeProc::ConvertToPalette(int NumColors, TRGB* OutPalette, TVkDitherMethod DitherMethod) {
  ReduceColors(NumColors, OutPalette, DitherMethod, false, "Convert to Palette");
}

void TVarnokeProc::ConvertTo(int NumColors, TVkDitherMethod DitherMethod) {
  char caption[48];
  std::snprintf(caption, sizeof caption, "Convert to %d colors", NumColors);
  ReduceColors(NumColors, nullptr, DitherMethod, DitherMethod == vkDithering, caption);
}

void TVarnokeProc::ReduceColors(int NumColors, TRGB* OutPalette, TVkDitherMethod DitherMethod,
                                bool FloydSteinberg, const std::string& Caption) {
  // Nothing to do for no colours, or for more than the palette can hold.
  if (NumColors <= 0 || NumColors > kMaxPaletteColors) return;
  int x1, y1, x2, y2;
  TVkMask* mask = nullptr;
  TVkBitmap* bmp = nullptr;
  if (!BeginImageProcessing({vk24RGB}, x1, y1, x2, y2, false, kOpColorReduction, mask, bmp,
                            Caption))
    return;
  const int w = bmp->Width(), h = bmp->Height();

  if (NumColors < 3) {
    if (DitherMethod == vkOrdered) {
      OrderedToBlackAndWhite(*bmp);
    } else {
      const TVkDitherMethod keep = bmp->DefaultDitherMethod();
      bmp->SetDefaultDitherMethod(vkThreshold);
      bmp->SetPixelFormat(vk1g);
      bmp->SetDefaultDitherMethod(keep);
    }
    if (OutPalette) {
      OutPalette[0] = TRGB{0, 0, 0};
      OutPalette[1] = TRGB{255, 255, 255};
    }
    EndImageProcessing(bmp, mask);
    return;
  }

  // The quantizer writes straight into the caller's palette (entries it does not find stay as
  // they were), else into a scratch one.
  std::vector<TRGB> scratch;
  if (!OutPalette) scratch.assign(static_cast<size_t>(NumColors), TRGB{0, 0, 0});
  TRGB* colorMap = OutPalette ? OutPalette : scratch.data();
  TVkQuantizer quantizer(bmp, colorMap, NumColors, false);
  const std::vector<TRGB> palette(colorMap, colorMap + NumColors);

  if (FloydSteinberg && NumColors <= kMaxDitherColors) {
    TVkBitmap target;
    target.Allocate(w, h, vk8p, -1, 255);
    target.SetPaletteUsed(NumColors);
    for (int i = 0; i < NumColors; ++i) target.SetPalette(i, palette[static_cast<size_t>(i)]);
    // Two rows of the source with the errors added so far: this one and the next.
    std::vector<uint8_t> cur(static_cast<size_t>(w) * 3), next(cur.size());
    if (h > 0) std::copy_n(static_cast<const uint8_t*>(bmp->Scanline(0)), cur.size(), cur.data());
    for (int y = 0; y < h; ++y) {
      const bool hasNext = y + 1 < h;
      if (hasNext)
        std::copy_n(static_cast<const uint8_t*>(bmp->Scanline(y + 1)), next.size(), next.data());
      uint8_t* out = static_cast<uint8_t*>(target.Scanline(y));
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &cur[static_cast<size_t>(x) * 3];  // blue, green, red
        const int idx = NearestEntry(palette, p[2], p[1], p[0]);
        out[x] = static_cast<uint8_t>(idx);
        const TRGB& e = palette[static_cast<size_t>(idx)];
        const int err[3] = {p[0] - e.b, p[1] - e.g, p[2] - e.r};
        for (int c = 0; c < 3; ++c)
          Diffuse(cur.data(), hasNext ? next.data() : nullptr, x, w, c, err[c]);
      }
      cur.swap(next);
      DoProgress(static_cast<int>(Trunc(100.0 * (y + 1) / (h + 0.5))));
    }
    bmp->AssignImage(target);
    if (bmp->Location() == vkTBitmap) bmp->SetPixelFormat(vk24RGB);
  } else {
    for (int y = 0; y < h; ++y) {
      TRGB* row = reinterpret_cast<TRGB*>(bmp->Scanline(y));
      for (int x = 0; x < w; ++x) {
        const int idx = quantizer.GetRGBIndex(row[x]);
        // Only colours of the image itself are looked up, so the index is always in range.
        if (idx >= 0 && idx < NumColors) row[x] = palette[static_cast<size_t>(idx)];
      }
      DoProgress(static_cast<int>(Trunc(100.0 * (y + 1) / (h + 0.5))));
    }
  }
  EndImageProcessing(bmp, mask);
}

}  // namespace tessaly
