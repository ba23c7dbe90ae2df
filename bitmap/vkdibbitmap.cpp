/*
 * Keeps a 1 or 24 bit image in one owned memory block, together with the header that describes it.
 * AllocateBits is the one place that creates a block, and it sets size, row length and header as a
 * group; Allocate, Assign and the resizing setters go through it. GetScanline turns top-down row
 * numbers into positions in the bottom-up block, and the other methods reach rows through it. The
 * two colours are held in fPalette and again in the header, and SetPalette writes both.
 */
#include "bitmap/vkdibbitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "bitmap/vkglobals.h"

namespace tessaly {

bool TVkDibbitmap::AllocateBits(int BmpWidth, int BmpHeight, int BmpBitCount) {
  // The old block goes first, so a failed call leaves the bitmap empty even when only an argument
  // was wrong.
  FreeBits();
  if (BmpWidth <= 0 || BmpHeight <= 0 || (BmpBitCount != 1 && BmpBitCount != 24)) return false;
  const int64_t rowLen = VkRowLen(BmpWidth, BmpBitCount, 32);
  // The header holds the size in 32 bits, as a DIB's does.
  if (rowLen > std::numeric_limits<uint32_t>::max() / BmpHeight) return false;
  // The check above divides the limit rather than multiplying, so this product is known to fit
  // biSizeImage.
  const int64_t size = rowLen * BmpHeight;
  // The nothrow form gives null instead of an exception, and the trailing parentheses set the
  // bytes to 0.
  fBits.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
  if (!fBits) return false;
  fWidth = BmpWidth;
  fHeight = BmpHeight;
  fBitCount = BmpBitCount;
  fRowLen = rowLen;
  fInfo.bmiHeader.biWidth = BmpWidth;
  fInfo.bmiHeader.biHeight = BmpHeight;
  fInfo.bmiHeader.biBitCount = static_cast<uint16_t>(BmpBitCount);
  fInfo.bmiHeader.biSizeImage = static_cast<uint32_t>(size);
  fInfo.bmiHeader.biClrUsed = BmpBitCount == 1 ? 2 : 0;
  return true;
}

void TVkDibbitmap::FreeBits() {
  fBits.reset();
  fWidth = fHeight = fBitCount = 0;
  fRowLen = 0;
  // Only the header is reset. bmiColors and fPalette keep their entries, so colours set earlier
  // survive a resize.
  fInfo.bmiHeader = TBitmapInfoHeader{};
}

uint8_t* TVkDibbitmap::GetScanline(int row) {
  // With a height of 3 and rows of 32 bytes, row 0 starts at byte 64 and row 2 at byte 0. The row
  // number is not checked.
  return fBits.get() + static_cast<int64_t>(fHeight - 1 - row) * fRowLen;
}

TVkPixelFormat TVkDibbitmap::GetPixelFormat() const {
  return fBitCount == 1 ? vk1g : fBitCount == 24 ? vk24RGB : vkNull;
}

TRGB TVkDibbitmap::GetPalette(int index) const {
  return fBitCount == 1 && index >= 0 && index < 2 ? fPalette[index] : TRGB{0, 0, 0};
}

void TVkDibbitmap::SetPalette(int index, const TRGB& value) {
  if (fBitCount != 1 || index < 0 || index >= 2) return;
  fPalette[index] = value;
  fInfo.bmiColors[index] = {value.b, value.g, value.r, 0};
}

void TVkDibbitmap::CopyPaletteTo(TVkBaseBitmap& Dest) const {
  if (fBitCount != 1) return;
  for (int i = 0; i < 2; ++i) Dest.SetPalette(i, fPalette[i]);
}

void TVkDibbitmap::Resize(int w, int h) {
  if (fBitCount == 0) {  // nothing allocated yet: only the number matters
    fWidth = std::max(w, 0);
    fHeight = std::max(h, 0);
    return;
  }
  const int oldW = fWidth, oldH = fHeight, bits = fBitCount;
  const int64_t oldRowLen = fRowLen;
  // The block is moved out first because AllocateBits begins by freeing fBits, and its rows are
  // still to be copied.
  std::unique_ptr<uint8_t[]> old = std::move(fBits);
  if (!AllocateBits(w, h, bits)) return;
  const int rows = std::min(oldH, fHeight);
  // The shorter row length and the smaller height keep the copy inside both blocks; rows beyond
  // the old height stay 0.
  const int64_t n = std::min(oldRowLen, fRowLen);
  (void)oldW;
  for (int r = 0; r < rows; ++r)  // row r of the old block, bottom-up
    std::memcpy(GetScanline(r), old.get() + static_cast<int64_t>(oldH - 1 - r) * oldRowLen,
                static_cast<size_t>(n));
}

void TVkDibbitmap::SetWidth(int value) {
  if (value != fWidth) Resize(value, fHeight);
}
void TVkDibbitmap::SetHeight(int value) {
  if (value != fHeight) Resize(fWidth, value);
}

void TVkDibbitmap::Fill(double value) {
  const int64_t v = static_cast<int64_t>(value);
  if (fBitCount == 1) {
    // A nonzero value sets the bits of the whole block, row padding included.
    std::memset(fBits.get(), v != 0 ? 0xFF : 0, static_cast<size_t>(fRowLen * fHeight));
    return;
  }
  const TColor c = ColorToRGB(static_cast<TColor>(v));
  for (int y = 0; y < fHeight; ++y) {
    uint8_t* row = GetScanline(y);
    for (int x = 0; x < fWidth; ++x) {
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

bool TVkDibbitmap::Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat,
                            double FillValue, int /*Alpha*/) {
  const int bits = ImagePixelFormat == vk1g ? 1 : ImagePixelFormat == vk24RGB ? 24 : 0;
  if (bits == 0) {
    // An unsupported format also drops the image held so far.
    FreeBits();
    return false;
  }
  if (!AllocateBits(ImageWidth, ImageHeight, bits)) return false;
  if (FillValue != -1) Fill(FillValue);
  return true;
}

bool TVkDibbitmap::Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha) {
  return Allocate(ImageWidth, ImageHeight, vk24RGB, static_cast<double>(FillColor), Alpha);
}

void TVkDibbitmap::Assign(const TVkBaseBitmap& Source) {
  // Without this test AllocateBits would free the very pixels about to be copied.
  if (&Source == this) return;
  auto& src = const_cast<TVkBaseBitmap&>(Source);
  const TVkPixelFormat f = src.PixelFormat();
  if (f != vk1g && f != vk24RGB) {
    const auto* vk = dynamic_cast<const TVkBitmap*>(&Source);
    if (!vk) throw EVkException("Invalid Source");
    // The conversion runs on a copy so that Source keeps its own format.
    TVkBitmap copy(*vk);
    copy.SetPixelFormat(vk24RGB);
    Assign(copy);
    return;
  }
  if (!AllocateBits(src.Width(), src.Height(), f == vk1g ? 1 : 24)) return;
  // The source may pad its rows differently, so only the length common to both is copied.
  const int64_t n = std::min(fRowLen, src.RowLen());
  for (int y = 0; y < fHeight; ++y)
    std::memcpy(GetScanline(y), src.GetScanline(y), static_cast<size_t>(n));
  // This has to follow AllocateBits, since SetPalette ignores calls while the bit count is not 1.
  if (f == vk1g && src.PaletteLength() >= 2) {
    SetPalette(0, src.Palette(0));
    SetPalette(1, src.Palette(1));
  }
}

TCanvas& TVkDibbitmap::Canvas() {
  if (!fCanvas) {
    // The canvas gets a function rather than fixed values, so each call describes the current
    // block, even after a reallocation. With no block it returns a default surface.
    fCanvas = std::make_unique<TCanvas>([this] {
      TCanvasSurface s;
      if (!fBits) return s;
      s.width = fWidth;
      s.height = fHeight;
      s.bitCount = fBitCount;
      s.top = GetScanline(0);
      // Row 0 lies at the end of the block and each next row fRowLen bytes before it, hence the
      // negative stride.
      s.stride = -fRowLen;
      if (fBitCount == 1)
        s.palette = {RGBToColor(fPalette[0].r, fPalette[0].g, fPalette[0].b),
                     RGBToColor(fPalette[1].r, fPalette[1].g, fPalette[1].b)};
      return s;
    });
  }
  return *fCanvas;
}

}  // namespace tessaly
