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

// Round to nearest, halves to even, for |v| < 2^51: adding and removing 1.5 * 2^52 leaves the
// integer that the default rounding mode picks. Much cheaper than nearbyint per channel.
inline double RoundHalfEven(double v) {
  constexpr double kMagic = 6755399441055744.0;
  const double t = v + kMagic;  // not folded away: without fast-math the pair is no identity
  return t - kMagic;
}

inline uint8_t ClampRound255(double v) {
  const double r = RoundHalfEven(v);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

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

  const TRGB bg = TColor2TRGB(backgroundColor);
  const double opLo = lower.Opacity, opUp = upper.Opacity;
  const int capLo = lower.Transparency, capUp = upper.Transparency;
  const bool normal = upper.Operation == vklNormal;
  TVkBitmap* maskBmp = mask ? mask->Bitmap : nullptr;
  const int mw = maskBmp ? maskBmp->Width() : 0, mh = maskBmp ? maskBmp->Height() : 0;
  std::vector<uint8_t> maskRow(static_cast<size_t>(dw), 0);
  bool allOpaque = true;

  for (int row = 0; row < dh; ++row) {
    const int y = y0 + row;
    const TRGB *cLo, *cUp;
    const uint8_t *aLo, *aUp;
    lo.Row(y - y1, cLo, aLo);
    up.Row(y - y2, cUp, aUp);
    if (maskBmp) {
      std::fill(maskRow.begin(), maskRow.end(), 0);
      const int my = y - f;
      if (my >= 0 && my < mh) {
        const uint8_t* m = maskBmp->Scanline(my);
        for (int col = 0; col < dw; ++col) {
          const int mx = x0 + col - e;
          if (mx >= 0 && mx < mw) maskRow[col] = m[mx];
        }
      }
    }
    TRGB* out = reinterpret_cast<TRGB*>(dest.Scanline(row));
    uint8_t* outA = destAlpha->Scanline(row);
    for (int col = 0; col < dw; ++col) {
      const int x = x0 + col;
      const int ix1 = x - x1, ix2 = x - x2;
      const bool hasLo = ix1 >= 0 && ix1 < w1, hasUp = ix2 >= 0 && ix2 < w2;
      uint8_t a;
      if (hasLo && hasUp) {
        const TRGB& cb = cLo[ix1];
        const TRGB& ct = cUp[ix2];
        int at8 = std::min<int>(aUp[ix2], capUp);
        if (maskBmp) at8 = std::min<int>(at8, maskRow[col]);
        const double ab = opLo * std::min<int>(aLo[ix1], capLo) / 255.0;
        const double at = opUp * at8 / 255.0;
        const double wb = (1 - at) * ab;
        const double alpha = at + wb;
        const TRGB c = normal ? ct : BlendColors(upper.Operation, ct, cb, row);
        if (alpha == 0) {
          out[col] = c;
        } else {
          out[col] = {ClampRound255((c.b * at + cb.b * wb) / alpha),
                      ClampRound255((c.g * at + cb.g * wb) / alpha),
                      ClampRound255((c.r * at + cb.r * wb) / alpha)};
        }
        a = ClampRound255(alpha * 255);
      } else if (hasUp) {
        int at8 = std::min<int>(aUp[ix2], capUp);
        if (maskBmp) at8 = std::min<int>(at8, maskRow[col]);
        out[col] = cUp[ix2];
        a = static_cast<uint8_t>(Trunc(at8 * opUp));
      } else if (hasLo) {
        out[col] = cLo[ix1];
        a = static_cast<uint8_t>(Trunc(std::min<int>(aLo[ix1], capLo) * opLo));
      } else {
        out[col] = bg;
        a = 0;
      }
      outA[col] = a;
      allOpaque &= a == 255;
    }
  }
  if (allOpaque) dest.RemoveAlphaChannel(false);
}

}  // namespace tessaly
