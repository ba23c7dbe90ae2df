// TVkBitmap: fills, canvas resizing, cropping and moving regions.
#include <algorithm>
#include <cstring>

#include "bitmap/vkbitmap_util.h"
#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// The bytes of one pixel filled with Value (as the format reads it) and whether such a fill
// makes the image Full. vk1g is handled by its callers.
struct TFillPixel {
  // Large enough for the widest pixel built below, the 6 bytes of vk48RGB; just the first size
  // bytes are meaningful.
  uint8_t bytes[8] = {};
  int size = 0;
  bool full = false;
};

// Builds one pixel so that FillRows can repeat it. Value is read per format: the integer gray
// formats take the truncated number, vk32f takes the double itself, and the colour formats treat
// the integer as a TColor and split it with ColorBytes.
TFillPixel MakeFillPixel(TVkPixelFormat pf, double Value) {
  TFillPixel p;
  const int64_t v = Trunc(Value);
  // Going through uint32_t keeps the low 32 bits, so -1 and 4294967295 give the same colour.
  const auto color = static_cast<TColor>(static_cast<uint32_t>(v));
  auto isWhite = [](const TRGB& c) { return c.r == 255 && c.g == 255 && c.b == 255; };
  switch (pf) {
    case vk8p:
    case vk8g:
      p.size = 1;
      p.bytes[0] = static_cast<uint8_t>(v & 0xFF);
      // The untruncated integer is compared, not the stored byte: 511 is stored as 255 but does
      // not report full.
      p.full = v == 255;
      break;
    case vk16g: {
      p.size = 2;
      const auto w = static_cast<uint16_t>(v & 0xFFFF);
      std::memcpy(p.bytes, &w, 2);
      p.full = v == 65535;
      break;
    }
    case vk24RGB: {
      const TRGB c = ColorBytes(color);
      p.size = 3;
      std::memcpy(p.bytes, &c, 3);
      p.full = isWhite(c);
      break;
    }
    case vk32f: {
      const auto f = static_cast<float>(Value);
      p.size = 4;
      std::memcpy(p.bytes, &f, 4);
      // For float gray, white is 1.0, so a Value of 255 is not full here.
      p.full = Value == 1.0;
      break;
    }
    case vkCMYK: {
      const TRGB c = ColorBytes(color);
      const TCMYK k = RGB2CMYK(c);
      p.size = 4;
      std::memcpy(p.bytes, &k, 4);
      p.full = isWhite(c);
      break;
    }
    case vk48RGB: {
      const TRGB c = ColorBytes(color);
      // Multiplying by 257 repeats the byte in both halves of the word: 255 becomes 65535 and 128
      // becomes 32896 (0x8080).
      const TRGB48 w{static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                     static_cast<uint16_t>(c.b * 257)};
      p.size = 6;
      std::memcpy(p.bytes, &w, 6);
      p.full = isWhite(c);
      break;
    }
    case vkCIELab: {
      const TCIELab l = RGB2CIELab(ColorBytes(color));
      p.size = 3;
      std::memcpy(p.bytes, &l, 3);
      // A Lab fill does not claim Full, in line with SetPixels_vkCIELab, which clears the flag on
      // every write.
      p.full = false;
      break;
    }
    case vk32RGB: {
      // A system colour is resolved (its top byte then is 0); otherwise the top byte is kept.
      const uint32_t raw = static_cast<uint32_t>(color);
      const TRGB c = ColorBytes(color);
      // For example 0x80000005 gets a top byte of 0, while 0x40FFFFFF keeps 0x40 and still counts
      // as full, because isWhite looks at the three colours alone.
      const auto top = static_cast<uint8_t>((raw & 0xFF000000u) == 0x80000000u ? 0 : raw >> 24);
      const TRGBA q{c.b, c.g, c.r, top};
      p.size = 4;
      std::memcpy(p.bytes, &q, 4);
      p.full = isWhite(c);
      break;
    }
    default:
      break;
  }
  return p;
}

}  // namespace

// Shared by Fill and FillRect. Both ends of each range are inclusive and must already lie inside
// the image, as nothing is clipped here. Setting Full and calling Changed is left to the callers.
void TVkBitmap::FillRows(int x1, int y1, int x2, int y2, double Value) {
  const bool wholeRows = x1 == 0 && x2 == fWidth - 1;
  // The access mode is put back at the end. For partial rows it is not changed at all, because the
  // bytes beside the filled part must survive.
  const TVkDataAccess access = fAccess;
  if (wholeRows) fAccess = {vkdWrite};  // rows are written whole: no need to read them first
  if (fPixelFormat == vk1g) {
    const bool on = Trunc(Value) != 0;
    for (int y = y1; y <= y2; ++y) {
      uint8_t* row = GetScanline(y);
      if (wholeRows) {
        // A full row can be set bytewise, padding included, which is much cheaper than going bit
        // by bit.
        std::memset(row, on ? 255 : 0, static_cast<size_t>(fRowLen));
        continue;
      }
      // A partial row may share its first and last byte with pixels outside the range, so the bits
      // are set one at a time.
      for (int x = x1; x <= x2; ++x) SetRowBit(row, x, on);
    }
  } else {
    const TFillPixel p = MakeFillPixel(fPixelFormat, Value);
    const int n = x2 - x1 + 1;
    if (p.size == 1 && wholeRows) {
      for (int y = y1; y <= y2; ++y)
        std::memset(GetScanline(y), p.bytes[0], static_cast<size_t>(fRowLen));
    } else {
      // One prepared row segment copied to every row.
      std::vector<uint8_t> seg(static_cast<size_t>(n) * p.size);
      // The pixel is repeated n times in memory once, so the loop over the rows needs a single
      // copy per row.
      for (int i = 0; i < n; ++i)
        std::memcpy(seg.data() + static_cast<size_t>(i) * p.size, p.bytes, p.size);
      // For vk24RGB with x1 = 10 and x2 = 13 the segment has 12 bytes and lands at byte 30 of each
      // row.
      for (int y = y1; y <= y2; ++y)
        std::memcpy(GetScanline(y) + static_cast<int64_t>(x1) * p.size, seg.data(), seg.size());
    }
  }
  // With vkFile storage the last row is still mapped at this point; without this it would stay
  // mapped after the fill.
  ReleaseWorkingMap();
  fAccess = access;
}

void TVkBitmap::Fill(double Value) {
  if (IsEmpty()) return;
  FillRows(0, 0, fWidth - 1, fHeight - 1, Value);
  // Every pixel now has the same value, so Full can be set either way, whereas the pixel setters
  // may merely clear it.
  fFull = fPixelFormat == vk1g ? Trunc(Value) != 0 : MakeFillPixel(fPixelFormat, Value).full;
  Changed();
}

// In vk32RGB the whole pixel, alpha byte included, is written as given. Other formats take the
// colour through the double overload, and the alpha value goes to the separate channel below.
void TVkBitmap::Fill(const TRGBA& Value) {
  if (!IsEmpty()) {
    if (fPixelFormat == vk32RGB) {
      const TVkDataAccess access = fAccess;
      fAccess = {vkdWrite};
      std::vector<TRGBA> row(static_cast<size_t>(fWidth), Value);
      for (int y = 0; y < fHeight; ++y) std::memcpy(GetScanline(y), row.data(), row.size() * 4);
      ReleaseWorkingMap();
      fAccess = access;
      fFull = Value.r == 255 && Value.g == 255 && Value.b == 255;
    } else {
      Fill(static_cast<double>(RGBToColor(Value.r, Value.g, Value.b)));
    }
  }
  // An alpha bitmap gets no alpha of its own. With iaRGBA and no separate channel the byte inside
  // the pixels is enough; an existing channel is filled in either case.
  if (!fIsAlpha && (fAlphaChannel || AlphaLocation() != iaRGBA))
    AlphaChannel()->Fill(static_cast<double>(Value.a));
  Changed();
}

// The corners may come in any order and are inclusive. The rectangle is clipped to the image, and
// if nothing remains the call returns without reporting a change.
void TVkBitmap::FillRect(int x1, int y1, int x2, int y2, double Value) {
  if (IsEmpty()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, fWidth - 1);
  y2 = std::min(y2, fHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  FillRows(x1, y1, x2, y2, Value);
  const bool full =
      fPixelFormat == vk1g ? Trunc(Value) != 0 : MakeFillPixel(fPixelFormat, Value).full;
  // Covering the whole image decides Full outright. A smaller patch that is not white clears it,
  // and a smaller white patch leaves it alone, since the other pixels were not looked at.
  if (x1 == 0 && y1 == 0 && x2 == fWidth - 1 && y2 == fHeight - 1)
    fFull = full;
  else if (!full)
    fFull = false;
  Changed();
}

// ---- Resizing the canvas ---------------------------------------------------------------------

void TVkBitmap::AdoptPixels(TVkBitmap& nb) {
  // The alpha channel is detached first: SetSizeKeepingPixels would resize it along with the
  // image, and SwapStorage would hand it over to nb.
  auto alpha = std::move(fAlphaChannel);
  // Storage in a TBitmap is not exchanged. The same TBitmap object is resized and gets the rows
  // copied in, so fBitmap keeps pointing to it.
  if (fLocation == vkTBitmap && fBitmap) {
    SetSizeKeepingPixels(nb.fWidth, nb.fHeight);
    if (!IsEmpty()) CopyRowsFrom(nb, fHeight);
  } else {
    // These values belong to the image, not to its pixels. They are saved here because FreeImage
    // clears some of them and SwapStorage replaces them all with those of nb.
    const std::vector<TRGB> palette = fRGBPalette;
    const int usedPalette = fPaletteUsed;
    const TVkICC profile = fColorProfile;
    const TVkAlphaLocation alphaLoc = fAlphaLocation;
    const bool modified = fModified;
    FreeImage(false);
    SwapStorage(nb);
    fRGBPalette = palette;
    fPaletteUsed = usedPalette;
    fColorProfile = profile;
    fAlphaLocation = alphaLoc;
    fModified = modified;
    fFullReallocate = false;
  }
  fAlphaChannel = std::move(alpha);
}

// Changes the canvas without scaling: a new bitmap filled with the background receives the
// overlapping part, and its pixels are then adopted. The image and its alpha channel go through
// the same steps with the same offsets, so they stay aligned.
void TVkBitmap::Resize(int NewWidth, int NewHeight, double BackgroundValue, int FillAlpha,
                       TVkHAlign HorizAlign, TVkVAlign VertAlign) {
  if (NewWidth < 0 || NewHeight < 0) throw EVkException("Invalid size");
  if (BackgroundValue == kVkFillTransparentWhite) FillAlpha = 0;
  const int oldW = Width(), oldH = Height();
  const bool grows = NewWidth > oldW || NewHeight > oldH;
  const bool growsTransparent = grows && FillAlpha < 255 && !fIsAlpha;
  // Called for its effect: the channel has to exist at the old size before the rebuild, so that
  // the old area keeps its alpha and the added border gets FillAlpha.
  if (growsTransparent) AlphaChannel();
  // A missing channel counts as opaque. This is read now because rebuild resets the channel's
  // fFull.
  const bool wasOpaque = fAlphaChannel ? (fAlphaChannel->fFull || fAlphaChannel->SyncFull()) : true;
  if (NewWidth == oldW && NewHeight == oldH) return;

  // Offset of the old picture in the new canvas, per axis: positive when growing, negative when
  // shrinking (the kept part moves to the top-left corner).
  auto offset = [](int oldSize, int newSize, bool centre, bool far) {
    const int d = newSize - oldSize;
    // Centred, 100 to 151 gives d = 51 and an offset of 25, and 151 to 100 gives -25; the odd
    // pixel falls on the right or bottom side.
    if (centre) return d >= 0 ? d / 2 : -((-d) / 2);
    return far ? d : 0;
  };
  const int dx = offset(oldW, NewWidth, HorizAlign == vkhCenter, HorizAlign == vkhRight);
  const int dy = offset(oldH, NewHeight, VertAlign == vkvCenter, VertAlign == vkvBottom);

  auto rebuild = [&](TVkBitmap& img, double background) {
    TVkBitmap nb;
    nb.fBitAlignment = img.fBitAlignment;
    nb.fIsAlpha = img.fIsAlpha;
    // An image held in a TBitmap is rebuilt in memory first; AdoptPixels then copies the rows into
    // the TBitmap.
    nb.fLocation = img.fLocation == vkTBitmap ? vkMemory : img.fLocation;
    nb.fRGBPalette = img.fRGBPalette;
    if (NewWidth == 0 || NewHeight == 0 || img.fPixelFormat == vkNull) {
      img.SetSizeKeepingPixels(NewWidth, NewHeight);
      return;
    }
    if (!nb.Allocate(NewWidth, NewHeight, img.fPixelFormat, background, 255)) return;
    // A negative offset becomes the start in the source and a positive one the start in the
    // target. Going from 100 to 60 columns aligned right gives dx = -40: reading starts at column
    // 40, writing at column 0.
    img.CopyToEx(nb, std::max(-dx, 0), std::max(-dy, 0), std::max(dx, 0), std::max(dy, 0),
                 std::min(oldW, NewWidth), std::min(oldH, NewHeight), false);
    img.AdoptPixels(nb);
    img.fFull = false;
  };
  // Detached because for a zero size rebuild calls SetSizeKeepingPixels, which would otherwise
  // resize the channel a first time.
  auto alpha = std::move(fAlphaChannel);
  rebuild(*this, BackgroundValue);
  if (alpha) {
    rebuild(*alpha, static_cast<double>(std::clamp(FillAlpha, 0, 255)));
    alpha->fFull = wasOpaque && !growsTransparent;
  }
  fAlphaChannel = std::move(alpha);
  Changed();
}

// Adds or, with negative amounts, cuts margins in two passes. For a width of 100 with AddLeft = 10
// and AddRight = -20, the first pass gives 110 with the picture at column 10, the second cuts the
// right side down to 90.
void TVkBitmap::Resize(int AddLeft, int AddTop, int AddRight, int AddBottom, double BackgroundValue,
                       int FillAlpha) {
  const int w = Width(), h = Height();
  if (w + AddLeft <= 0 || h + AddTop <= 0) {
    // The left or top amount removes the whole picture: a new canvas of the summed size.
    const TVkPixelFormat pf = fPixelFormat;
    Clear();
    const int nw = std::max(w + AddLeft + AddRight, 0), nh = std::max(h + AddTop + AddBottom, 0);
    if (BackgroundValue == kVkFillTransparentWhite) FillAlpha = 0;
    Allocate(nw, nh, pf == vkNull ? vk24RGB : pf, BackgroundValue, std::clamp(FillAlpha, 0, 255));
    return;
  }
  // Right and bottom alignment pins the old picture to the far edges, so this pass changes the
  // left and top margins alone.
  Resize(w + AddLeft, h + AddTop, BackgroundValue, FillAlpha, vkhRight, vkvBottom);
  Resize(w + AddLeft + AddRight, h + AddTop + AddBottom, BackgroundValue, FillAlpha, vkhLeft,
         vkvTop);
}

// The bounds are inclusive and may reach outside the image, which enlarges it. An inverted
// rectangle, an empty image or the exact image bounds change nothing.
void TVkBitmap::Crop(int x1, int y1, int x2, int y2, TColor FillColor) {
  if (x2 < x1 || y2 < y1 || IsEmpty()) return;
  if (x1 == 0 && y1 == 0 && x2 == fWidth - 1 && y2 == fHeight - 1) return;
  // Computed in 64 bits, since x2 - x1 + 1 can exceed an int when x1 is far below zero.
  const int64_t w64 = static_cast<int64_t>(x2) - x1 + 1, h64 = static_cast<int64_t>(y2) - y1 + 1;
  if (w64 > INT32_MAX || h64 > INT32_MAX) return;
  const int w = static_cast<int>(w64), h = static_cast<int>(h64);
  auto build = [&](TVkBitmap& img, double fill) {
    TVkBitmap nb;
    nb.fBitAlignment = img.fBitAlignment;
    nb.fIsAlpha = img.fIsAlpha;
    nb.fLocation = img.fLocation == vkTBitmap ? vkMemory : img.fLocation;
    nb.fRGBPalette = img.fRGBPalette;
    // Areas outside the source without a fill colour are zeroed rather than left undefined.
    if (!nb.Allocate(w, h, img.fPixelFormat, fill, 255)) return;
    img.CopyToEx(nb, x1, y1, 0, 0, w, h, false);
    img.AdoptPixels(nb);
    img.fFull = false;
  };
  auto alpha = std::move(fAlphaChannel);
  build(*this, FillColor == clNone ? 0.0 : static_cast<double>(FillColor));
  if (alpha) {
    // Area gained outside the old image becomes opaque.
    build(*alpha, 255.0);
    // build left Full false, although the crop may have removed the transparent parts, so the flag
    // is worked out again.
    alpha->SyncFull();
  }
  fAlphaChannel = std::move(alpha);
  Changed();
}

void TVkBitmap::MoveRegion(int x1, int y1, int x2, int y2, int DstX, int DstY,
                           double BackgroundValue, bool FillSource) {
  if (IsEmpty()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Only the part of the rectangle inside the image moves; the target shifts with it.
  if (x1 < 0) {
    // x1 is negative here, so the target moves right: x1 = -5 with DstX = 10 gives 15.
    DstX -= x1;
    x1 = 0;
  }
  if (y1 < 0) {
    DstY -= y1;
    y1 = 0;
  }
  x2 = std::min(x2, fWidth - 1);
  y2 = std::min(y2, fHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  TVkBitmap tmp;
  tmp.fRGBPalette = fRGBPalette;
  if (!tmp.Allocate(w, h, fPixelFormat, -1, 255)) return;
  // The region goes through a separate bitmap, so source and target may overlap.
  CopyRectTo(tmp, x1, y1, 0, 0, w, h, false);
  // The source must be cleared before the region is pasted; the other way round would erase the
  // pasted pixels where the two overlap.
  if (FillSource) FillRect(x1, y1, x2, y2, BackgroundValue);
  tmp.CopyRectTo(*this, 0, 0, DstX, DstY, w, h, false);
  Changed();
}

}  // namespace tessaly
