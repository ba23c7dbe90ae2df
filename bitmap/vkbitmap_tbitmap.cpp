// TVkBitmap and the framework's graphics: wrapping, copying to and from TBitmap, importing
// pictures and graphics, AssignTo, and the drawing canvas.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/vkbitmap_util.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkcanvas.h"
#include "platform/vkgraphics.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

TRGB ToRGB(const TRGBQuad& q) {
  return {q.rgbBlue, q.rgbGreen, q.rgbRed};
}

// The framework format a TVkBitmap format lives in, for the formats that have one.
bool FrameworkFormatOf(TPixelFormat pf, TVkPixelFormat& f) {
  switch (pf) {
    case pf1bit:
      f = vk1g;
      return true;
    case pf8bit:
      f = vk8p;
      return true;
    case pf24bit:
      f = vk24RGB;
      return true;
    case pf32bit:
      f = vk32RGB;
      return true;
    default:
      return false;
  }
}

// One byte per pixel of a 1- or 4-bit row, indexes unpacked (high bits first).
void UnpackIndexes(const uint8_t* src, uint8_t* dst, int width, int bits) {
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    dst[x] = static_cast<uint8_t>((src[x / perByte] >> shift) & mask);
  }
}

// Size that fits width x height into a box, aspect kept (see AssignTo).
void FitSize(int width, int height, int maxW, int maxH, int& outW, int& outH) {
  outW = width;
  outH = height;
  if (maxW < 0 && maxH < 0) {
    outW = -maxW;
    outH = -maxH;
    return;
  }
  if (maxW < 1 || maxH < 1 || width < 1 || height < 1) return;
  const double rw = static_cast<double>(width) / maxW, rh = static_cast<double>(height) / maxH;
  // The other side is rounded to nearest, and kept at one pixel at least.
  auto scaled = [](int side, int box, int limiting) {
    return static_cast<int>(
        std::max<int64_t>(1, Round(static_cast<double>(side) * box / limiting)));
  };
  if (rw >= rh) {
    if (width > maxW) {
      outW = maxW;
      outH = scaled(height, maxW, width);
    }
  } else if (height > maxH) {
    outH = maxH;
    outW = scaled(width, maxH, height);
  }
}

}  // namespace

// ---- Wrapping a caller's TBitmap ---------------------------------------------------------------

void TVkBitmap::EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage) {
  if (DoFreeImage) FreeImage(true);
  if (!obj) return;
  TVkPixelFormat f = fPixelFormat;
  const bool known = FrameworkFormatOf(obj->PixelFormat(), f);
  if (obj == fBitmap && obj->Width() == fWidth && obj->Height() == fHeight &&
      (!known || f == fPixelFormat)) {
    return;
  }
  fWidth = obj->Width();
  fHeight = obj->Height();
  fPixelFormat = f;
  if (known && f == vk8p) {
    fRGBPalette.assign(256, TRGB{0, 0, 0});
    const auto& table = obj->ColorTable();
    for (size_t i = 0; i < table.size() && i < 256; ++i) fRGBPalette[i] = ToRGB(table[i]);
  }
  UpdateFormatFields();
  if (fPixelFormat != vkNull) fRowLen = obj->RowLen();
  fLocation = vkTBitmap;
  fBitmap = obj;
  fEncapsulatedFromTBitmap = true;
  fSeenTBitmapFormat = static_cast<int>(obj->PixelFormat());
  UpdateBitmapScanlines();
  Changed();
}

// ---- Copying into a TBitmap --------------------------------------------------------------------

void TVkBitmap::CopyToTBitmap(TBitmap& Dest, bool AlphaToRGBA) {
  const TVkPixelFormat f = PixelFormat();
  // Refused before Dest is touched, so that it keeps what it held.
  if (f == vkCMYK) throw EVkException("CMYK to TBitmap not supported");
  if (f == vk48RGB) throw EVkException("RGB48 to TBitmap not supported");
  if (f == vkCIELab) throw EVkException("CIELab to TBitmap not supported");
  if (fLocation == vkTBitmap && &Dest == fBitmap) return;  // the rows are already there
  if (AlphaToRGBA && f == vk24RGB && HasAlphaChannel()) SynchronizeRGBA(false, true);

  const int w = Width(), h = Height();
  Dest.SetSize(1, 1);
  switch (PixelFormat()) {
    case vk1g:
      Dest.SetPixelFormat(pf1bit);
      Dest.SetColorTable(BlackWhiteColorTable());
      break;
    case vk8p:
      Dest.SetPixelFormat(pf8bit);
      Dest.SetColorTable(PaletteColorTable(fRGBPalette));
      break;
    case vk8g:
    case vk16g:
    case vk32f:
      Dest.SetPixelFormat(pf8bit);
      Dest.SetColorTable(GrayColorTable());
      break;
    case vk24RGB:
      Dest.SetPixelFormat(pf24bit);
      break;
    case vk32RGB:
      Dest.SetPixelFormat(pf32bit);
      break;
    default:
      break;  // an empty image
  }
  Dest.SetSize(w, h);
  if (w <= 0 || h <= 0) return;

  const TVkDataAccess access = fAccess;
  fAccess = {vkdRead};
  if (f == vk16g) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = GetScanline(y);
      uint8_t* dst = Dest.ScanLine(y);
      for (int x = 0; x < w; ++x) dst[x] = src[2 * x + 1];  // high byte of the little-endian word
    }
  } else if (f == vk32f) {
    for (int y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const float*>(GetScanline(y));
      uint8_t* dst = Dest.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        // Trunc(v * 255); values outside 0..1 (and NaN) are held to the byte range.
        const float v = src[x] * 255.0f;
        dst[x] = v >= 255.0f ? 255 : v > 0.0f ? static_cast<uint8_t>(Trunc(v)) : 0;
      }
    }
  } else {
    const int64_t n = std::min(RowLen(), Dest.RowLen());
    for (int y = 0; y < h; ++y)
      std::memcpy(Dest.ScanLine(y), GetScanline(y), static_cast<size_t>(n));
  }
  ReleaseWorkingMap();
  fAccess = access;
}

// ---- Importing a TBitmap -----------------------------------------------------------------------

void TVkBitmap::CopyFromTBitmap(const TBitmap& Source, bool SyncRGBA) {
  const int w = Source.Width(), h = Source.Height();
  const TPixelFormat spf = Source.PixelFormat();

  if (fLocation == vkTBitmap && fBitmap) {
    // The wrapped TBitmap takes a copy of the source (in 24 bits unless it is 1, 24 or 32 bits);
    // the caller's bitmap is left as it is.
    *fBitmap = Source;
    if (spf != pf1bit && spf != pf24bit && spf != pf32bit) fBitmap->SetPixelFormat(pf24bit);
    fAlphaChannel.reset();
    fSeenTBitmapFormat = -1;
    UpdateFromTBitmap();
    if (fPixelFormat == vk32RGB) fAlphaLocation = iaRGBA;
  } else {
    if (spf != pf1bit && spf != pf4bit && spf != pf8bit && spf != pf15bit && spf != pf16bit &&
        spf != pf24bit && spf != pf32bit) {
      // Device and custom formats: through a 24-bit copy.
      TBitmap copy(Source);
      copy.SetPixelFormat(pf24bit);
      CopyFromTBitmap(copy, SyncRGBA);
      return;
    }
    const bool mono = spf == pf1bit && Source.Monochrome();
    TVkPixelFormat f = vk24RGB;
    if (mono)
      f = vk1g;
    else if (spf == pf1bit || spf == pf4bit || spf == pf8bit)
      f = vk8p;
    else if (spf == pf32bit)
      f = vk32RGB;

    fFullReallocate = true;  // a previous alpha channel does not belong to the new pixels
    if (!Allocate(w, h, f, -1, 255)) return;
    if (f == vk8p) {
      const auto& table = Source.ColorTable();
      for (size_t i = 0; i < table.size() && i < fRGBPalette.size(); ++i)
        fRGBPalette[i] = ToRGB(table[i]);
    }
    const TVkDataAccess access = fAccess;
    fAccess = {vkdWrite};
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = Source.ScanLine(y);
      uint8_t* dst = GetScanline(y);
      switch (spf) {
        case pf1bit:
          if (mono)
            std::memcpy(dst, src, static_cast<size_t>(std::min(RowLen(), Source.RowLen())));
          else
            UnpackIndexes(src, dst, w, 1);
          break;
        case pf4bit:
          UnpackIndexes(src, dst, w, 4);
          break;
        case pf15bit:
        case pf16bit: {
          auto* px = reinterpret_cast<TRGB*>(dst);
          for (int x = 0; x < w; ++x) {
            const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
            px[x] = ToRGB(spf == pf15bit ? Unpack15(v) : Unpack16(v));
          }
          break;
        }
        default:  // 8, 24 and 32 bits: the rows as they are
          std::memcpy(dst, src, static_cast<size_t>(std::min(RowLen(), Source.RowLen())));
          break;
      }
    }
    ReleaseWorkingMap();
    fAccess = access;
    if (f == vk32RGB) fAlphaLocation = iaRGBA;
  }
  if (SyncRGBA && PixelFormat() == vk32RGB) SynchronizeRGBA(true, true);
  fFull = false;
  Changed();
}

// ---- AssignTo ----------------------------------------------------------------------------------

void TVkBitmap::AssignToSize(TBitmap& Dest, int w, int h, TResampleFilter Filter) {
  const int iw = Width(), ih = Height();
  if (w == iw && h == ih) {
    Dest.SetSize(w, h);
    Dest.SetPixelFormat(pf24bit);
    CopyToTBitmap(Dest, false);
  } else {
    TVkBitmap scaled;
    ResampleBitmapTo(*this, scaled, w, h, Filter);
    if (scaled.PixelFormat() != vk24RGB) scaled.SetPixelFormat(vk24RGB);
    Dest.SetSize(w, h);
    Dest.SetPixelFormat(pf24bit);
    const int64_t n = std::min(scaled.RowLen(), Dest.RowLen());
    for (int y = 0; y < h && y < scaled.Height(); ++y)
      std::memcpy(Dest.ScanLine(y), scaled.GetScanline(y), static_cast<size_t>(n));
    scaled.ReleaseWorkingMap();
  }
  Dest.SetModified(true);
}

void TVkBitmap::AssignToSize(TVkBitmap& Dest, int w, int h, TResampleFilter Filter) {
  if (&Dest == this) {
    if (w == Width() && h == Height()) return;
    TVkBitmap scaled;
    ResampleBitmapTo(*this, scaled, w, h, Filter);
    scaled.SwitchTo(*this);
    Changed();
    return;
  }
  if (w == Width() && h == Height()) {
    Dest.AssignEx(*this, true);
  } else {
    ResampleBitmapTo(*this, Dest, w, h, Filter);
  }
}

void TVkBitmap::AssignTo(TGraphic* Dest, int MaxW, int MaxH, TResampleFilter Filter) {
  if (!Dest) return;
  auto* bmp = dynamic_cast<TBitmap*>(Dest);
  if (!bmp) throw EVkException("Invalid Destination");
  int w, h;
  FitSize(Width(), Height(), MaxW, MaxH, w, h);
  AssignToSize(*bmp, w, h, Filter);
}

void TVkBitmap::AssignTo(TPicture* Dest, int /*MaxW*/, int /*MaxH*/, TResampleFilter Filter) {
  // A picture takes the image at its own size, whatever box was asked for.
  if (Dest) AssignTo(&Dest->Bitmap(), 0, 0, Filter);
}

void TVkBitmap::AssignTo(TVkBitmap* Dest, int MaxW, int MaxH, TResampleFilter Filter) {
  if (!Dest) return;
  int w, h;
  FitSize(Width(), Height(), MaxW, MaxH, w, h);
  AssignToSize(*Dest, w, h, Filter);
}

namespace {
int ScaledSide(int side, double scale) {
  // Round(side * Scale); a side below one pixel is kept at one.
  return static_cast<int>(std::max<int64_t>(1, Round(static_cast<double>(side) * scale)));
}
}  // namespace

void TVkBitmap::AssignTo(TGraphic* Dest, double Scale, TResampleFilter Filter) {
  if (!Dest) return;
  AssignTo(Dest, -ScaledSide(Width(), Scale), -ScaledSide(Height(), Scale), Filter);
}

void TVkBitmap::AssignTo(TPicture* Dest, double Scale, TResampleFilter Filter) {
  AssignTo(Dest, 0, 0, Filter);
  (void)Scale;
}

void TVkBitmap::AssignTo(TVkBitmap* Dest, double Scale, TResampleFilter Filter) {
  if (!Dest) return;
  AssignTo(Dest, -ScaledSide(Width(), Scale), -ScaledSide(Height(), Scale), Filter);
}

// ---- Drawing canvas ----------------------------------------------------------------------------

TBitmap* TVkBitmap::VclBitmap() {
  if (PixelFormat() == vkNull) {  // nothing to convert: the format is only recorded
    fPixelFormat = vk24RGB;
    UpdateFormatFields();
  }
  SetLocation(vkTBitmap);
  if (!fBitmap) {
    // The pixels could not move into a framework bitmap (vk32f, vkCMYK, vk48RGB, vkCIELab stay
    // where they are): there is nothing a canvas could draw on.
    if (!IsEmpty()) {
      throw EVkException(std::string("No canvas for a ") + PixelFormatName(fPixelFormat) +
                         " image");
    }
    // An empty image still gets a (0 x 0, 24-bit) framework bitmap to draw on.
    fLocation = vkTBitmap;
    fOwnedBitmap = std::make_unique<TBitmap>();
    fOwnedBitmap->SetPixelFormat(pf24bit);
    fBitmap = fOwnedBitmap.get();
    fSeenTBitmapFormat = -1;
  }
  AdjustCanvasOrientation();
  return fBitmap;
}

TCanvas* TVkBitmap::Canvas() {
  return &VclBitmap()->Canvas();
}

void TVkBitmap::AdjustCanvasOrientation() {
  if (fLocation != vkTBitmap || !fBitmap) return;
  TCanvas& canvas = fBitmap->Canvas();
  if (fOrigin == vkboTOPLEFT) {
    canvas.SetGraphicsMode(GM_ADVANCED);
    canvas.SetWorldTransform({1, 0, 0, -1, 0, static_cast<float>(Height() - 1)});
  } else {
    canvas.ResetWorldTransform();
  }
}

}  // namespace tessaly
