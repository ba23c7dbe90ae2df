#include "layers/vkcompose.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkconvert_rows.h"
#include "bitmap/vkglobals.h"
#include "io/vkiolimits.h"
#include "layers/vkblend.h"
#include "layers/vkcompose_kernel.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// One source prepared for row access: colour rows are converted into an RGB buffer when the
// source is not 24-bit; alpha rows come from the alpha channel or a constant row.
class SourceRows {
 public:
  SourceRows(const TVkComposeSource& s, TColor background)
      : fSrc(s),
        fW(s.Bitmap ? s.Bitmap->Width() : s.Width),
        fH(s.Bitmap ? s.Bitmap->Height() : s.Height) {
    const TRGB bg = TColor2TRGB(background);
    fBackground.assign(static_cast<size_t>(std::max(fW, 1)), bg);
    fRgb.resize(static_cast<size_t>(std::max(fW, 1)));
    if (!s.Bitmap) std::fill(fRgb.begin(), fRgb.end(), TRGB{255, 255, 255});
    fConstAlpha.assign(static_cast<size_t>(std::max(fW, 1)), s.Visible && s.Bitmap ? 255 : 0);
    fZeroAlpha.assign(static_cast<size_t>(std::max(fW, 1)), 0);
    fAlpha = s.Visible && s.Bitmap ? s.Bitmap->AlphaChannelOpt() : nullptr;
    const TVkPixelFormat f = s.Bitmap ? s.Bitmap->PixelFormat() : vk24RGB;
    if (f != vk24RGB) {
      if (f != vk1g && f != vk8p && f != vk8g && f != vk16g)
        throw EVkException("ComposeBitmaps: unsupported pixel format");
      fConvert = FindRowConverter(f, vk24RGB);
      fCtx.width = fW;
      if (f == vk8p) fCtx.palette = s.Bitmap->PaletteBuffer();
    }
  }

  int Width() const { return fW; }
  int Height() const { return fH; }

  // Colour and alpha of row r of the source (r may lie outside: background and alpha 0).
  void Row(int r, const TRGB*& colour, const uint8_t*& alpha) {
    if (r < 0 || r >= fH) {
      colour = fBackground.data();
      alpha = fZeroAlpha.data();
      return;
    }
    colour = ColourRow(r);
    alpha = fAlpha ? fAlpha->Scanline(r) : fConstAlpha.data();
  }

 private:
  const TRGB* ColourRow(int r) {
    if (!fSrc.Bitmap) return fRgb.data();
    TVkBitmap& bmp = *fSrc.Bitmap;
    const uint8_t* p = bmp.Scanline(r);
    // A 24-bit row in memory is used where it lies; a file-backed row window lasts only until
    // the next GetScanline of that bitmap, so it is copied (lower and upper may be one bitmap).
    if (fConvert == nullptr) {
      if (bmp.Location() != vkFile) return reinterpret_cast<const TRGB*>(p);
      std::copy_n(reinterpret_cast<const TRGB*>(p), fW, fRgb.data());
    } else {
      fConvert(p, reinterpret_cast<uint8_t*>(fRgb.data()), fCtx);
    }
    return fRgb.data();
  }

  const TVkComposeSource& fSrc;
  int fW, fH;
  TVkBitmap* fAlpha;
  TRowConverter fConvert = nullptr;  // to vk24RGB; none for a 24-bit source
  TRowContext fCtx;
  std::vector<TRGB> fRgb, fBackground;
  std::vector<uint8_t> fConstAlpha, fZeroAlpha;
};

// The per-row work of one composition: the destination's columns fall into spans where both
// sources, one of them or neither is present, and each span has its own loop. Normal blending at
// opacity 1 runs the exact integer kernel; everything else the double formula.
class ComposeRows {
 public:
  ComposeRows(const TVkComposeSource& lower, const TVkComposeSource& upper, TVkBitmap* mask,
              TRGB background)
      : fOpLo(lower.Opacity),
        fOpUp(upper.Opacity),
        fCapLo(lower.Transparency),
        fCapUp(upper.Transparency),
        fOperation(upper.Operation),
        fExact(upper.Operation == vklNormal && lower.Opacity == 1.0 && upper.Opacity == 1.0),
        fW1(lower.Bitmap ? lower.Bitmap->Width() : lower.Width),
        fW2(upper.Bitmap ? upper.Bitmap->Width() : upper.Width),
        fMask(mask),
        fBackground(background) {}

  // Destination column c reads lower column c + LoOff, upper column c + UpOff and mask column
  // c + MaskOff; only columns C0..C1-1 are composed.
  void SetFrame(int loOff, int upOff, int maskOff, int c0, int c1) {
    fLoOff = loOff, fUpOff = upOff, fMaskOff = maskOff, fC0 = c0, fC1 = c1;
    if (fMask) fMaskRow.assign(static_cast<size_t>(std::max(c1, 1)), 0);
  }

  // Composes one row; MaskY is the mask row (any value), Row the destination row. Answers
  // whether every alpha written is 255.
  bool Compose(const TRGB* cLo, const uint8_t* aLo, const TRGB* cUp, const uint8_t* aUp, int maskY,
               int row, TRGB* out, uint8_t* outA) {
    const uint8_t* m = fMask ? MaskRow(maskY) : nullptr;
    const int a0 = Clip(-fLoOff), a1 = Clip(int64_t(fW1) - fLoOff);
    const int b0 = Clip(-fUpOff), b1 = Clip(int64_t(fW2) - fUpOff);
    int cuts[6] = {fC0, a0, a1, b0, b1, fC1};
    std::sort(cuts, cuts + 6);
    uint8_t all = 255;
    for (int k = 0; k + 1 < 6; ++k) {
      const int s = cuts[k], e = cuts[k + 1];
      if (s >= e || s < fC0 || e > fC1) continue;
      const bool hasLo = s >= a0 && s < a1, hasUp = s >= b0 && s < b1;
      if (hasLo && hasUp)
        all &= Both(cLo + s + fLoOff, aLo + s + fLoOff, cUp + s + fUpOff, aUp + s + fUpOff,
                    m ? m + s : nullptr, row, out + s, outA + s, e - s);
      else if (hasUp)
        all &= Single(cUp + s + fUpOff, aUp + s + fUpOff, m ? m + s : nullptr, fCapUp, fOpUp,
                      out + s, outA + s, e - s);
      else if (hasLo)
        all &= Single(cLo + s + fLoOff, aLo + s + fLoOff, nullptr, fCapLo, fOpLo, out + s, outA + s,
                      e - s);
      else {
        std::fill(out + s, out + e, fBackground);
        std::fill(outA + s, outA + e, 0);
        all = 0;
      }
    }
    return all == 255;
  }

 private:
  int Clip(int64_t c) const { return static_cast<int>(std::clamp<int64_t>(c, fC0, fC1)); }

  const uint8_t* MaskRow(int my) {
    std::fill(fMaskRow.begin(), fMaskRow.end(), 0);
    if (my >= 0 && my < fMask->Height()) {
      const uint8_t* src = fMask->Scanline(my);
      const int c0 = std::max(fC0, Clip(-fMaskOff)), c1 = Clip(int64_t(fMask->Width()) - fMaskOff);
      for (int c = c0; c < c1; ++c) fMaskRow[c] = src[c + fMaskOff];
    }
    return fMaskRow.data();
  }

  uint8_t Both(const TRGB* cb, const uint8_t* ab, const TRGB* ct, const uint8_t* at,
               const uint8_t* m, int row, TRGB* out, uint8_t* outA, int n) {
    if (fExact) return ComposeNormalRowExact(ct, at, fCapUp, m, cb, ab, fCapLo, out, outA, n);
    uint8_t all = 255;
    for (int i = 0; i < n; ++i) {
      int t = std::min<int>(at[i], fCapUp);
      if (m) t = std::min<int>(t, m[i]);
      const TRGB bottom = cb[i];
      const TRGB c = fOperation == vklNormal ? ct[i] : BlendColors(fOperation, ct[i], bottom, row);
      ComposeNormalPixel(c, t, bottom, std::min<int>(ab[i], fCapLo), fOpUp, fOpLo, out[i], outA[i]);
      all &= outA[i];
    }
    return all;
  }

  // A span where one source alone is present: its colour, alpha trunc(min(A, cap) * opacity).
  static uint8_t Single(const TRGB* c, const uint8_t* a, const uint8_t* m, int cap, double op,
                        TRGB* out, uint8_t* outA, int n) {
    if (out != c) std::copy_n(c, n, out);
    uint8_t all = 255;
    for (int i = 0; i < n; ++i) {
      int v = std::min<int>(a[i], cap);
      if (m) v = std::min<int>(v, m[i]);
      outA[i] = op == 1.0 ? static_cast<uint8_t>(v) : static_cast<uint8_t>(Trunc(v * op));
      all &= outA[i];
    }
    return all;
  }

  double fOpLo, fOpUp;
  int fCapLo, fCapUp;
  TVkRenderOperation fOperation;
  bool fExact;
  int fW1, fW2;
  TVkBitmap* fMask;
  TRGB fBackground;
  int fLoOff = 0, fUpOff = 0, fMaskOff = 0, fC0 = 0, fC1 = 0;
  std::vector<uint8_t> fMaskRow;
};

}  // namespace

void ComposeBitmaps(TVkComposeSource& lower, TVkComposeSource& upper, TVkComposeMask* mask,
                    bool crop, TColor backgroundColor, TVkBitmap& dest) {
  SourceRows lo(lower, backgroundColor), up(upper, backgroundColor);
  const int w1 = lo.Width(), h1 = lo.Height();
  const int w2 = up.Width(), h2 = up.Height();
  int e = mask ? mask->X : 0, f = mask ? mask->Y : 0;

  // Positions beyond a billion pixels cannot make a picture within any limit; refusing them
  // keeps the shifts below from overflowing.
  constexpr int kFar = 1 << 30;
  for (int v : {lower.X, lower.Y, upper.X, upper.Y, e, f})
    if (v <= -kFar || v >= kFar)
      throw EVkException("A layer position of " + std::to_string(v) + " pixels is out of range");
  // Normalise positions so that the composition starts at 0, 0.
  if (lower.X < 0) upper.X -= lower.X, e -= lower.X, lower.X = 0;
  if (lower.Y < 0) upper.Y -= lower.Y, f -= lower.Y, lower.Y = 0;
  if (!crop) {
    if (upper.X < 0) lower.X -= upper.X, e -= upper.X, upper.X = 0;
    if (upper.Y < 0) lower.Y -= upper.Y, f -= upper.Y, upper.Y = 0;
  }
  const int x1 = lower.X, y1 = lower.Y, x2 = upper.X, y2 = upper.Y;
  // The extent in 64 bits: layers far apart must not overflow, nor ask for a picture that
  // cannot be had; either ends with an error before anything is allocated.
  int64_t left, top, right, bottom;
  if (crop) {
    left = x1, top = y1, right = int64_t(x1) + w1, bottom = int64_t(y1) + h1;
  } else {
    left = std::min(x1, x2), top = std::min(y1, y2);
    right = std::max(int64_t(x1) + w1, int64_t(x2) + w2);
    bottom = std::max(int64_t(y1) + h1, int64_t(y2) + h2);
  }
  const int64_t dw64 = right - left, dh64 = bottom - top;
  if (dw64 <= 0 || dh64 <= 0) {
    dest.FreeImage(true);
    return;
  }
  RequireImageAllocation("The merged picture", dw64, dh64);
  const int dw = static_cast<int>(dw64), dh = static_cast<int>(dh64);
  const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);  // both are source corners
  if (!dest.IsSize(dw, dh, vk24RGB) && !dest.Allocate(dw, dh, vk24RGB))
    throw EVkException("ComposeBitmaps: cannot allocate the result");
  TVkBitmap* destAlpha = dest.AlphaChannel();
  destAlpha->SetFull(false);
  TVkBitmap* maskBmp = mask ? mask->Bitmap : nullptr;

  ComposeRows rows{lower, upper, maskBmp, TColor2TRGB(backgroundColor)};
  rows.SetFrame(x0 - x1, x0 - x2, x0 - e, 0, dw);
  bool allOpaque = true;
  for (int row = 0; row < dh; ++row) {
    const int y = y0 + row;
    const TRGB *cLo, *cUp;
    const uint8_t *aLo, *aUp;
    lo.Row(y - y1, cLo, aLo);
    up.Row(y - y2, cUp, aUp);
    allOpaque &=
        rows.Compose(cLo, aLo, cUp, aUp, y - f, row, reinterpret_cast<TRGB*>(dest.Scanline(row)),
                     destAlpha->Scanline(row));
  }
  if (allOpaque) dest.RemoveAlphaChannel(false);
}

bool ComposeBitmapsInPlace(TVkComposeSource& lower, TVkComposeSource& upper, TVkComposeMask* mask,
                           bool crop, TColor backgroundColor) {
  TVkBitmap* base = lower.Bitmap;
  // Lower pixels outside the upper picture keep colour and alpha only when the lower source is
  // shown as it is. The bitmap must own its memory: a file-backed row window would not hold the
  // writes, and a caller's memory or framework bitmap is not ours to change.
  if (!base || base->IsEmpty() || base->PixelFormat() != vk24RGB || base->Location() != vkMemory ||
      base->EncapsulatedFromMemory() || !lower.Visible || lower.Transparency < 255 ||
      lower.Opacity != 1.0)
    return false;
  const int64_t kFar = int64_t(1) << 30;  // the general compositor's limit on positions
  for (int64_t v : {int64_t(lower.X), int64_t(lower.Y), int64_t(upper.X), int64_t(upper.Y),
                    int64_t(mask ? mask->X : 0), int64_t(mask ? mask->Y : 0)})
    if (v <= -kFar || v >= kFar) return false;
  const int w1 = base->Width(), h1 = base->Height();
  const int w2 = upper.Bitmap ? upper.Bitmap->Width() : upper.Width;
  const int h2 = upper.Bitmap ? upper.Bitmap->Height() : upper.Height;
  // The upper corner relative to the lower one; in 64 bits, as positions may lie far apart.
  const int64_t ux = int64_t(upper.X) - lower.X, uy = int64_t(upper.Y) - lower.Y;
  if (!crop && (ux < 0 || uy < 0 || ux + w2 > w1 || uy + h2 > h1)) return false;
  const int c0 = static_cast<int>(std::clamp<int64_t>(ux, 0, w1));
  const int c1 = static_cast<int>(std::clamp<int64_t>(ux + w2, 0, w1));
  const int r0 = static_cast<int>(std::clamp<int64_t>(uy, 0, h1));
  const int r1 = static_cast<int>(std::clamp<int64_t>(uy + h2, 0, h1));
  if (c0 >= c1 || r0 >= r1) return true;  // nothing of the upper picture lands on the lower one
  // Mask offsets relative to the lower corner; far-off masks simply cover nothing.
  TVkBitmap* maskBmp = mask ? mask->Bitmap : nullptr;
  const int64_t mx = maskBmp ? int64_t(lower.X) - mask->X : 0;
  const int64_t my = maskBmp ? int64_t(lower.Y) - mask->Y : 0;

  SourceRows up(upper, backgroundColor);
  ComposeRows rows{lower, upper, maskBmp, TColor2TRGB(backgroundColor)};
  rows.SetFrame(0, static_cast<int>(-ux), static_cast<int>(mx), c0, c1);
  TVkBitmap* alpha = base->AlphaChannelOpt();
  // Without an alpha channel the lower picture is opaque; the channel is made (filled with
  // 255) only when a result alpha below 255 appears.
  std::vector<uint8_t> opaque(static_cast<size_t>(w1), 255), scratch(static_cast<size_t>(w1));
  bool allOpaque = true;
  for (int r = r0; r < r1; ++r) {
    TRGB* row = reinterpret_cast<TRGB*>(base->Scanline(r));
    const TRGB* cUp;
    const uint8_t* aUp;
    up.Row(static_cast<int>(r - uy), cUp, aUp);
    uint8_t* outA = alpha ? alpha->Scanline(r) : scratch.data();
    const bool rowOpaque = rows.Compose(row, alpha ? outA : opaque.data(), cUp, aUp,
                                        static_cast<int>(r + my), r, row, outA);
    if (!alpha && !rowOpaque) {
      alpha = base->AlphaChannel();
      std::copy(scratch.begin() + c0, scratch.begin() + c1, alpha->Scanline(r) + c0);
    }
    allOpaque &= rowOpaque;
  }
  if (!alpha) return true;
  // Above and below the upper picture, within its columns, the upper sample is the background
  // colour with alpha 0: where the lower alpha is 0 too, the result takes the upper colour.
  const TRGB bg = TColor2TRGB(backgroundColor);
  for (int r = 0; r < h1; ++r) {
    if (r == r0) r = r1;
    if (r >= h1) break;
    const uint8_t* a = alpha->Scanline(r);
    TRGB* row = nullptr;
    for (int c = c0; c < c1; ++c) {
      if (a[c] != 0) continue;
      if (!row) row = reinterpret_cast<TRGB*>(base->Scanline(r));
      row[c] = upper.Operation == vklNormal ? bg : BlendColors(upper.Operation, bg, row[c], r);
    }
  }
  // The result drops its alpha channel when every value is 255, as a new picture would.
  if (allOpaque) {
    for (int r = 0; r < h1 && allOpaque; ++r) {
      const uint8_t* a = alpha->Scanline(r);
      allOpaque = std::all_of(a, a + w1, [](uint8_t v) { return v == 255; });
    }
  }
  if (allOpaque)
    base->RemoveAlphaChannel(false);
  else
    alpha->SetFull(false);
  return true;
}

}  // namespace tessaly
