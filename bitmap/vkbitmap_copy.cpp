// TVkBitmap: assignment, rectangle copies and merges, masks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap/vkbitmap_util.h"
#include "bitmap/vkmask.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// Sets a bitmap's access for the duration of a copy.
class TAccessScope {
 public:
  // The old access is saved in the initializer list, before SetAccess changes it. The destructor
  // puts it back on early returns and exceptions too.
  TAccessScope(TVkBaseBitmap& b, TVkDataAccess a) : fBitmap(b), fOld(b.Access()) { b.SetAccess(a); }
  ~TAccessScope() { fBitmap.SetAccess(fOld); }

 private:
  // Held by reference, so the bitmap must outlive the scope object.
  TVkBaseBitmap& fBitmap;
  TVkDataAccess fOld;
};

}  // namespace

// ---- Assignment ------------------------------------------------------------------------------

void TVkBitmap::Assign(const TVkBaseBitmap& Source) {
  // The run-time type decides how much is taken over: a TVkBitmap also brings its alpha channel,
  // settings and file parameters, while another image gives only its pixels, format and palette.
  if (auto* b = dynamic_cast<const TVkBitmap*>(&Source)) {
    AssignEx(*b, true);
  } else {
    AssignImage(Source);
  }
}

// Makes this bitmap a copy of the source but keeps its own storage location where that is
// possible. Format fields are set first, because AllocateStorage works from them; then come
// pixels, alpha channel and settings. Assigning a bitmap to itself does nothing.
void TVkBitmap::AssignEx(const TVkBitmap& SourceRef, bool AssignParams) {
  if (&SourceRef == this) return;
  TVkBitmap& Source = const_cast<TVkBitmap&>(SourceRef);
  Source.UpdateFromTBitmap();
  fFullReallocate = true;
  const bool keepTBitmap = fLocation == vkTBitmap && fBitmap;
  // A bitmap that holds a TBitmap is left unchanged by an empty source, whereas in the other cases
  // an empty source empties the destination.
  if (keepTBitmap && Source.IsEmpty()) return;
  if (!keepTBitmap) FreeImage(true);
  fWidth = Source.fWidth;
  fHeight = Source.fHeight;
  fPixelFormat = Source.fPixelFormat;
  fBitAlignment = Source.fBitAlignment;
  fAlphaLocation = Source.fAlphaLocation;
  fOrigin = Source.fOrigin;
  if (Source.fPixelFormat == vk8p) fRGBPalette = Source.fRGBPalette;
  bool allocated = false;
  if (!Source.IsEmpty()) {
    allocated = AllocateStorage();
    if (!allocated && fLocation == vkTBitmap) {
      // A format a TBitmap cannot hold: keep the pixels in memory rather than lose them.
      fBitmap = nullptr;
      fOwnedBitmap.reset();
      fEncapsulatedFromTBitmap = false;
      fLocation = vkMemory;
      // The size is set again so that the second attempt does not depend on what the failed one
      // left in the fields.
      fWidth = Source.fWidth;
      fHeight = Source.fHeight;
      allocated = AllocateStorage();
    }
  } else {
    fWidth = fHeight = 0;
    UpdateFormatFields();
  }
  if (allocated) {
    fFullReallocate = false;
    // Two file images with equal row length and origin have the same byte layout, so their maps
    // can be copied as one block of fRowLen * fHeight bytes. Both row windows are released first.
    // Different layouts go row by row.
    if (fLocation == vkFile && Source.fLocation == vkFile && fRowLen == Source.fRowLen &&
        fOrigin == Source.fOrigin) {
      ReleaseWorkingMap();
      Source.ReleaseWorkingMap();
      Source.fMemMap->CopyTo(*fMemMap, fRowLen * fHeight, 0);
    } else {
      CopyRowsFrom(Source, fHeight);
    }
  }
  fFull = Source.fFull;
  if (!fIsAlpha) {
    if (Source.fAlphaChannel) {
      if (!fAlphaChannel) {
        fAlphaChannel = std::make_unique<TVkBitmap>();
        fAlphaChannel->fIsAlpha = true;
      }
      // The channel follows the image's storage location, except that beside a TBitmap it lives in
      // memory. This must be set before AssignEx, which allocates at the channel's own location.
      fAlphaChannel->fLocation = fLocation == vkTBitmap ? vkMemory : fLocation;
      // The recursion goes one level deep: the channel has fIsAlpha set, so the nested call skips
      // the alpha part. File parameters are not copied for it.
      fAlphaChannel->AssignEx(*Source.fAlphaChannel, false);
    } else {
      fAlphaChannel.reset();
    }
  }
  CopySettingsFrom(Source, AssignParams);
  Changed();
}

// What AssignEx and AssignRect take over besides the pixels: palette, conversion and display
// settings, colour profile and, when asked, the file parameters.
void TVkBitmap::CopySettingsFrom(const TVkBitmap& Source, bool AssignParams) {
  Source.CopyPaletteTo(*this);
  fDefaultDitherMethod = Source.fDefaultDitherMethod;
  fBlackValue = Source.fBlackValue;
  fWhiteValue = Source.fWhiteValue;
  std::copy(Source.fChannelOffset, Source.fChannelOffset + 3, fChannelOffset);
  fEnableChannelOffset = Source.fEnableChannelOffset;
  fContrast = Source.fContrast;
  fColorProfile = Source.fColorProfile;
  fColorMap = Source.fColorMap;
  // The copying is done by a function stored in the source, so parameters move only if the source
  // has both the parameters and that function.
  if (AssignParams && Source.fIOParams && Source.fCopyIOParams) Source.fCopyIOParams(*this, Source);
}

// Takes pixels, format and palette from any base bitmap, but keeps this bitmap's own alpha channel
// and most settings. A source without size or format leaves everything as it was.
void TVkBitmap::AssignImage(const TVkBaseBitmap& SourceRef) {
  if (&SourceRef == this) return;
  TVkBaseBitmap& Source = const_cast<TVkBaseBitmap&>(SourceRef);
  if (Source.Width() <= 0 || Source.Height() <= 0 || Source.PixelFormat() == vkNull) return;
  auto* vkSource = dynamic_cast<TVkBitmap*>(&Source);
  // The channel is set aside before FreeImage and AllocateStorage run and is put back at the end,
  // so it survives with its old size, even if the new image has another.
  auto alpha = std::move(fAlphaChannel);
  const bool keepTBitmap = fLocation == vkTBitmap && fBitmap;
  if (!keepTBitmap) FreeImage(false);
  fWidth = Source.Width();
  fHeight = Source.Height();
  fPixelFormat = Source.PixelFormat();
  fRGBPalette.assign(static_cast<size_t>(Source.PaletteLength()), TRGB{0, 0, 0});
  for (int i = 0; i < Source.PaletteLength(); ++i) fRGBPalette[i] = Source.Palette(i);
  if (!AllocateStorage() && fLocation == vkTBitmap) {
    fBitmap = nullptr;
    fOwnedBitmap.reset();
    fEncapsulatedFromTBitmap = false;
    fLocation = vkMemory;
    fWidth = Source.Width();
    fHeight = Source.Height();
    AllocateStorage();
  }
  fFullReallocate = false;
  if (!IsEmpty()) {
    TAccessScope src(Source, {vkdRead});
    TAccessScope dst(*this, {vkdWrite});
    // The row lengths may differ, so the shorter one limits memcpy and neither row is overrun.
    const int64_t n = std::min(fRowLen, Source.RowLen());
    // The format was set to the source's above, so it can differ here only if AllocateStorage
    // settled on another one. In that case 16-bit gray is cut to 8 bits: the sample 0x1234 is
    // stored as bytes 34 12 and gives 0x12.
    const bool narrowGray = fPixelFormat == vk8g && Source.PixelFormat() == vk16g;
    for (int r = 0; r < fHeight; ++r) {
      const uint8_t* s = Source.GetScanline(r);
      uint8_t* d = GetScanline(r);
      if (narrowGray) {
        for (int x = 0; x < fWidth; ++x) d[x] = s[2 * x + 1];  // high byte of each word
      } else {
        std::memcpy(d, s, static_cast<size_t>(n));
      }
    }
    ReleaseWorkingMap();
    if (vkSource) vkSource->ReleaseWorkingMap();
  }
  if (fLocation == vkTBitmap && fPixelFormat == vk8p) SetPaletteBuffer(fRGBPalette);
  if (vkSource) {
    fPaletteUsed = vkSource->fPaletteUsed;
    fColorProfile = vkSource->fColorProfile;
  }
  fAlphaChannel = std::move(alpha);
  // The new pixels have not been scanned, so the bitmap may not claim to be 255 throughout.
  fFull = false;
  Changed();
}

void TVkBitmap::AssignRect(const TVkBitmap& SourceRef, const TRect& SourceRect, bool AssignParams) {
  if (&SourceRef == this) {
    // Allocate below replaces this bitmap's pixels, so a rectangle of itself has to be read from a
    // copy.
    TVkBitmap copy(SourceRef);
    AssignRect(copy, SourceRect, AssignParams);
    return;
  }
  TVkBitmap& Source = const_cast<TVkBitmap&>(SourceRef);
  // A reversed rectangle has a negative width or height, which becomes 0 instead of reaching
  // Allocate.
  const int w = std::max(SourceRect.Width(), 0), h = std::max(SourceRect.Height(), 0);
  fFullReallocate = true;
  if (!Allocate(w, h, Source.PixelFormat(), -1, 255)) {
    Changed();
    return;
  }
  Source.CopyRectTo(*this, SourceRect.Left, SourceRect.Top, 0, 0, w, h, true);
  // CopyRectTo leaves the destination's channel alone when the source has none, so an old channel
  // has to be dropped here.
  if (!Source.fAlphaChannel) fAlphaChannel.reset();
  CopySettingsFrom(Source, AssignParams);
  Changed();
}

// ---- Rectangle copies ------------------------------------------------------------------------

void TVkBitmap::CopyRectTo(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                           int RectHeight, bool CopyAlpha) {
  CopyToEx(Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, CopyAlpha, vkmmReplaceWithSrc,
           false);
}

// Copies alpha first and colours second, each with its own clipping. AlphaMerge applies to the
// alpha only; the colours are replaced. The alpha part does not depend on the two images having
// matching pixel formats.
void TVkBitmap::CopyToEx(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                         int RectHeight, bool CopyAlpha, TVkMergeMethod AlphaMerge,
                         bool EllipticalCopy) {
  if (RectWidth < 1 || RectHeight < 1) return;
  if (&Dest == this) {
    // Overlapping rows (and the single row window of a file image) need a separate source.
    TVkBitmap copy(*this);
    copy.CopyToEx(Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, CopyAlpha, AlphaMerge,
                  EllipticalCopy);
    return;
  }
  if (CopyAlpha && fAlphaChannel && !Dest.fIsAlpha) {
    TVkBitmap resized;
    TVkBitmap* sa = fAlphaChannel.get();
    if (sa->Width() != Width() || sa->Height() != Height()) {
      resized.fIsAlpha = true;
      ResampleBitmapTo(*sa, resized, Width(), Height(), rfNone);
      sa = &resized;
    }
    // Creates the destination's channel if it has none, so copying from a bitmap with alpha gives
    // the destination alpha as well.
    TVkBitmap* da = Dest.AlphaChannel();
    const bool bothFull = sa->fFull && da->fFull;
    if (AlphaMerge == vkmmReplaceWithSrc)
      sa->CopyToEx(*da, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, false, vkmmReplaceWithSrc,
                   EllipticalCopy);
    else
      sa->MergeRectTo(*da, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, AlphaMerge, 100,
                      EllipticalCopy);
    da->fFull = bothFull;
  }
  if (IsEmpty() || Dest.IsEmpty()) return;
  const TVkCopyRect r = ClipCopyRect(fWidth, fHeight, Dest.fWidth, Dest.fHeight, SrcX, SrcY, DstX,
                                     DstY, RectWidth, RectHeight);
  if (r.Empty()) return;
  CopyRectBytes(Dest, r.srcX, r.srcY, r.dstX, r.dstY, r.w, r.h, EllipticalCopy);
  // The palette goes along only if the copy covers the whole destination or the destination has no
  // palette. Replacing it after a partial copy would recolour the pixels outside the rectangle,
  // whose indices stay the same.
  if (fPixelFormat == vk8p && Dest.fPixelFormat == vk8p &&
      ((r.dstX == 0 && r.dstY == 0 && r.w == Dest.fWidth && r.h == Dest.fHeight) ||
       Dest.IsPaletteNull())) {
    CopyPaletteTo(Dest);
  }
  Dest.Changed();
}

// Expects a rectangle already clipped to both bitmaps and does no bounds checks. Equal formats are
// copied byte for byte, or bit by bit for vk1g; vk1g to vk24RGB is the one conversion.
void TVkBitmap::CopyRectBytes(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int w, int h,
                              bool elliptical) {
  const TVkPixelFormat sf = fPixelFormat, df = Dest.fPixelFormat;
  const bool bits = sf == vk1g && df == vk1g;
  const bool bitsToRGB = sf == vk1g && df == vk24RGB;
  if (!bits && !bitsToRGB && sf != df) return;  // other format pairs copy nothing
  TAccessScope src(*this, {vkdRead});
  const int bpp = VkBytesPerPixel(sf);
  for (int i = 0; i < h; ++i) {
    int start = 0, len = w;
    // Narrows the row to the part inside the ellipse, as an offset and a length; a row with
    // nothing inside is skipped.
    if (elliptical) EllipseSpan(w, h, i, start, len);
    if (len <= 0) continue;
    // Source and destination are different bitmaps: both rows stay valid together.
    const uint8_t* srcRow = GetScanline(SrcY + i);
    uint8_t* d = Dest.GetScanline(DstY + i);
    const int sx = SrcX + start, dx = DstX + start;
    if (bits) {
      // Source and destination may start at different bits within a byte, for example at x = 3 and
      // x = 6, so whole bytes cannot be copied.
      for (int x = 0; x < len; ++x) SetRowBit(d, dx + x, RowBit(srcRow, sx + x));
    } else if (bitsToRGB) {
      for (int x = 0; x < len; ++x) {
        // A set bit becomes white and a clear bit black, whatever palette the source has.
        const uint8_t v = RowBit(srcRow, sx + x) ? 255 : 0;
        std::memset(d + 3 * (dx + x), v, 3);
      }
    } else {
      std::memcpy(d + static_cast<int64_t>(dx) * bpp, srcRow + static_cast<int64_t>(sx) * bpp,
                  static_cast<size_t>(len) * bpp);
    }
  }
  ReleaseWorkingMap();
  Dest.ReleaseWorkingMap();
  // The destination stays full only if it was full before and the source is too. After the bit
  // conversion the flag is simply cleared, which at worst costs a new scan.
  Dest.fFull = Dest.fFull && fFull && !bitsToRGB;
}

// ---- Merges ----------------------------------------------------------------------------------

namespace {

// Combines one source and one destination sample, then moves the destination toward that result by
// percent. With vkmmMax, s = 200, d = 100 and percent 50, r is first 200, then 100 + 100 * 50 /
// 100 = 150.
template <typename T>
T MergeSample(T s, T d, TVkMergeMethod m, int percent, double maxValue) {
  double r;
  switch (m) {
    case vkmmMax:
      r = std::max(s, d);
      break;
    case vkmmMin:
      r = std::min(s, d);
      break;
    case vkmmAdd:
      r = std::min(static_cast<double>(s) + d, maxValue);
      break;
    case vkmmSubtract:
      // The source is subtracted from the destination, not the reverse, and the result stops at 0:
      // s = 30 and d = 100 give 70.
      r = std::max(static_cast<double>(d) - s, 0.0);
      break;
    default:
      r = s;
      break;
  }
  if (percent != 100) r = d + (r - d) * percent / 100.0;
  // Float samples are returned without rounding or a final clamp; integer samples are rounded and
  // kept within 0..maxValue, so the cast cannot wrap.
  if constexpr (std::is_floating_point_v<T>) return static_cast<T>(r);
  return static_cast<T>(std::clamp<int64_t>(Round(r), 0, static_cast<int64_t>(maxValue)));
}

template <typename T>
void MergeRow(const uint8_t* s, uint8_t* d, int samples, TVkMergeMethod m, int percent,
              double maxValue) {
  for (int i = 0; i < samples; ++i) {
    T a, b;
    // Copying through memcpy reads and writes wider samples from byte rows without needing
    // alignment or breaking the aliasing rules.
    std::memcpy(&a, s + i * sizeof(T), sizeof(T));
    std::memcpy(&b, d + i * sizeof(T), sizeof(T));
    const T r = MergeSample<T>(a, b, m, percent, maxValue);
    std::memcpy(d + i * sizeof(T), &r, sizeof(T));
  }
}

}  // namespace

// Merges sample by sample, so both bitmaps must have the same format, and vk1g is refused because
// its samples are packed bits. A bitmap merged onto itself is read from a copy, or rows already
// merged could be read again as source.
void TVkBitmap::MergeRectTo(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                            int RectHeight, TVkMergeMethod MergeMethod, int MergePercent,
                            bool EllipticalMerge) {
  if (RectWidth < 1 || RectHeight < 1) return;
  if (&Dest == this) {
    TVkBitmap copy(*this);
    copy.MergeRectTo(Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, MergeMethod, MergePercent,
                     EllipticalMerge);
    return;
  }
  if (IsEmpty() || Dest.IsEmpty() || fPixelFormat != Dest.fPixelFormat || fPixelFormat == vk1g)
    return;
  const TVkCopyRect r = ClipCopyRect(fWidth, fHeight, Dest.fWidth, Dest.fHeight, SrcX, SrcY, DstX,
                                     DstY, RectWidth, RectHeight);
  if (r.Empty()) return;
  const int bpp = VkBytesPerPixel(fPixelFormat);
  TAccessScope src(*this, {vkdRead});
  for (int i = 0; i < r.h; ++i) {
    int start = 0, len = r.w;
    if (EllipticalMerge) EllipseSpan(r.w, r.h, i, start, len);
    if (len <= 0) continue;
    const uint8_t* s = GetScanline(r.srcY + i) + static_cast<int64_t>(r.srcX + start) * bpp;
    uint8_t* d = Dest.GetScanline(r.dstY + i) + static_cast<int64_t>(r.dstX + start) * bpp;
    switch (fPixelFormat) {
      case vk16g:
      case vk48RGB:
        // Counts two-byte samples: ten vk48RGB pixels of six bytes give 30 samples, ten vk16g
        // pixels give 10.
        MergeRow<uint16_t>(s, d, len * bpp / 2, MergeMethod, MergePercent, 65535);
        break;
      case vk32f:
        // A vk32f pixel is a single sample, so the count is len itself; 1.0 is the ceiling for
        // vkmmAdd.
        MergeRow<float>(s, d, len, MergeMethod, MergePercent, 1.0);
        break;
      default:
        MergeRow<uint8_t>(s, d, len * bpp, MergeMethod, MergePercent, 255);
        break;
    }
  }
  ReleaseWorkingMap();
  Dest.ReleaseWorkingMap();
  Dest.fFull = false;
  Dest.Changed();
}

void TVkBitmap::MergeAlphaRectTo(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY,
                                 int RectWidth, int RectHeight, TVkMergeMethod MergeMethod,
                                 int MergePercent, bool EllipticalMerge) {
  // A bitmap that is itself an alpha channel stands for its own alpha; for others AlphaChannel
  // creates a missing channel. The source can therefore gain a channel by this call.
  TVkBitmap* sa = fIsAlpha ? this : AlphaChannel();
  TVkBitmap* da = Dest.fIsAlpha ? &Dest : Dest.AlphaChannel();
  if (!sa || !da) return;
  sa->MergeRectTo(*da, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, MergeMethod, MergePercent,
                  EllipticalMerge);
  Dest.Changed();
}

// Draws Bitmap onto this image, weighting each pixel by its alpha, Transparency and Opacity. A
// negative target size means the bitmap's own size; zero draws nothing. Alpha comes from the
// fourth byte if it is held there, else from the channel, else it is 255.
void TVkBitmap::MergeWithAlpha(TVkBitmap& Bitmap, int DstX, int DstY, int DstWidth, int DstHeight,
                               int Transparency, bool Resample, TResampleFilter ResampleFilter,
                               TVkRenderOperation /*Operation*/, double Opacity) {
  if (&Bitmap == this || Bitmap.IsEmpty() || IsEmpty()) return;
  if (DstWidth < 0) DstWidth = Bitmap.Width();
  if (DstHeight < 0) DstHeight = Bitmap.Height();
  if (DstWidth < 1 || DstHeight < 1) return;
  TVkBitmap scaled;
  TVkBitmap* src = &Bitmap;
  // The filter is used only on request. Otherwise src stays the original bitmap and the loop below
  // scales it by picking one source pixel for each target pixel.
  if (Resample && (DstWidth != Bitmap.Width() || DstHeight != Bitmap.Height())) {
    ResampleBitmapTo(Bitmap, scaled, DstWidth, DstHeight, ResampleFilter);
    // The scaled copy needs a channel scaled to the same size, because the loop reads colour and
    // alpha at the same sx and sy.
    if (Bitmap.fAlphaChannel) {
      auto a = std::make_unique<TVkBitmap>();
      a->fIsAlpha = true;
      ResampleBitmapTo(*Bitmap.fAlphaChannel, *a, DstWidth, DstHeight, ResampleFilter);
      scaled.fAlphaChannel = std::move(a);
    }
    src = &scaled;
  }
  const bool srcRGBA = src->fPixelFormat == vk32RGB && src->fAlphaLocation == iaRGBA;
  TVkBitmap* sa = src->fAlphaChannel.get();
  TVkBitmap* da = fAlphaChannel.get();
  // Despite its name, a Transparency of 255 gives full strength and 0 makes the bitmap invisible.
  // Both factors are clamped, so the weight a below stays within 0..1.
  const double cap = std::clamp(Transparency, 0, 255) * std::clamp(Opacity, 0.0, 1.0);
  const int sw = src->Width(), sh = src->Height();
  for (int y = std::max(DstY, 0); y < std::min(DstY + DstHeight, fHeight); ++y) {
    // Maps a target row to a source row: row 10 of a 50-row target takes row 20 of a 100-row
    // source. The product is formed in 64 bits so that large sizes do not overflow.
    const int sy = static_cast<int>(static_cast<int64_t>(y - DstY) * sh / DstHeight);
    for (int x = std::max(DstX, 0); x < std::min(DstX + DstWidth, fWidth); ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x - DstX) * sw / DstWidth);
      const int srcAlpha = srcRGBA ? src->GetScanline(sy)[4 * sx + 3]
                           : sa    ? sa->Pixels_vk8(sx, sy)
                                   : 255;
      // Dividing by 255 twice brings both factors to 0..1. With srcAlpha 255, Transparency 255 and
      // Opacity 0.5, cap is 127.5 and a is 0.5.
      const double a = srcAlpha * cap / 255.0 / 255.0;
      if (a <= 0) continue;
      const TRGB s = src->Pixels(sx, sy);
      const TRGB d = Pixels(x, y);
      auto mix = [a](uint8_t sv, uint8_t dv) {
        return static_cast<uint8_t>(Round(sv * a + dv * (1.0 - a)));
      };
      SetPixels(x, y, {mix(s.b, d.b), mix(s.g, d.g), mix(s.r, d.r)});
      if (da) {
        const int old = da->Pixels_vk8(x, y);
        // The target's alpha moves toward 255 by the same weight: with a = 0.2 and old = 100 it
        // becomes 51 + 80 = 131. An image without a channel gets none.
        da->SetPixels_vk8(x, y, static_cast<uint8_t>(Round(a * 255 + old * (1.0 - a))));
      }
    }
  }
  Changed();
}

// ---- Masks -----------------------------------------------------------------------------------

void TVkBitmap::CopyFromTVkMask(const TVkMask* Source) {
  // No mask means nothing is masked out, so the bitmap keeps its size and format and is filled
  // with 255.
  if (!Source || Source->IsEmpty()) {
    Fill(255.0);
    return;
  }
  const TVkPixelFormat pf = Source->BitsPerPixel() == 1 ? vk1g : vk8g;
  if (!Allocate(Source->Width(), Source->Height(), pf, -1, 255)) return;
  {
    // The scope ends with this block, so write access is over before the conversion below works on
    // the pixels.
    TAccessScope dst(*this, {vkdWrite});
    const int64_t n = std::min(fRowLen, Source->RowLen());
    for (int r = 0; r < fHeight; ++r)
      std::memcpy(GetScanline(r), Source->ScanLine(r), static_cast<size_t>(n));
    ReleaseWorkingMap();
  }
  fFull = Source->Full();
  if (fIsAlpha && pf != vk8g) {
    // An alpha channel stays vk8g: a 1-bit mask becomes alpha 0 or 255.
    TVkBitmap bits;
    // The one-bit pixels move to bits first, because Allocate replaces this bitmap's storage with
    // vk8g rows.
    SwitchTo(bits);
    Allocate(bits.Width(), bits.Height(), vk8g, -1, 255);
    for (int y = 0; y < fHeight; ++y) {
      uint8_t* row = GetScanline(y);
      for (int x = 0; x < fWidth; ++x) row[x] = bits.Pixels_vk1g(x, y) ? 255 : 0;
    }
    ReleaseWorkingMap();
    // Set again after the new allocation; turning bits into 0 or 255 does not change whether the
    // mask is full.
    fFull = Source->Full();
  }
  Changed();
}

// One-bit and 8-bit gray images are copied as they are, and vk24RGB is reduced to gray. Other
// formats, an empty image or a failed allocation end the call before the mask's full flag is set.
void TVkBitmap::CopyToTVkMask(TVkMask& Dest) {
  if (IsEmpty()) return;
  if (fPixelFormat == vk1g || fPixelFormat == vk8g) {
    if (!Dest.Allocate(fWidth, fHeight, fPixelFormat == vk1g ? 1 : 8)) return;
    TAccessScope src(*this, {vkdRead});
    const int64_t n = std::min(fRowLen, Dest.RowLen());
    for (int r = 0; r < fHeight; ++r)
      std::memcpy(Dest.ScanLine(r), GetScanline(r), static_cast<size_t>(n));
    ReleaseWorkingMap();
  } else if (fPixelFormat == vk24RGB) {
    if (!Dest.Allocate(fWidth, fHeight, 8)) return;
    for (int y = 0; y < fHeight; ++y) {
      const auto* row = reinterpret_cast<const TRGB*>(GetScanline(y));
      uint8_t* m = Dest.ScanLine(y);
      // Dividing by 4 brings GrayOf's result down to a byte, which holds for values up to 1023.
      for (int x = 0; x < fWidth; ++x) m[x] = static_cast<uint8_t>(GrayOf(row[x]) / 4);
    }
    ReleaseWorkingMap();
  } else {
    return;
  }
  Dest.SetFull(fFull);
}

}  // namespace tessaly
