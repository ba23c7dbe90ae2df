// TVkDibbitmap: a bare device-independent bitmap of 1 or 24 bits per pixel on our own memory,
// with the DIB header and a fixed two-entry colour table (black, white). Rows are bottom-up in
// one block, padded to 32 bits; GetScanline(r) = bits + (Height - 1 - r) * RowLen. No alpha
// channel, no palette beyond the two entries. A canvas draws on it like on a DIB section.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "platform/vkcanvas.h"
#include "platform/vkgraphics.h"

namespace tessaly {

#pragma pack(push, 1)
struct TBitmapInfoHeader {     // BITMAPINFOHEADER, 40 bytes
  uint32_t biSize = 40;        // size of this header
  int32_t biWidth = 0;         // pixels
  int32_t biHeight = 0;        // pixels; positive: bottom-up rows
  uint16_t biPlanes = 1;       // always 1
  uint16_t biBitCount = 0;     // bits per pixel
  uint32_t biCompression = 0;  // BI_RGB
  uint32_t biSizeImage = 0;    // bytes of the rows
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;  // colour table entries in use
  uint32_t biClrImportant = 0;
};
struct TBitmapInfo {  // the header followed by the two-entry colour table
  TBitmapInfoHeader bmiHeader;
  TRGBQuad bmiColors[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfoHeader) == 40 && sizeof(TBitmapInfo) == 48);

class TVkDibbitmap : public TVkBaseBitmap {
 public:
  TVkDibbitmap() = default;
  TVkDibbitmap(const TVkDibbitmap&) = delete;
  TVkDibbitmap& operator=(const TVkDibbitmap&) = delete;
  ~TVkDibbitmap() override = default;

  // Creates the pixel block (contents 0) and its header; False when a size is not positive, the
  // bit count is not 1 or 24, or the memory cannot be had (the bitmap is then empty).
  bool AllocateBits(int BmpWidth, int BmpHeight, int BmpBitCount);
  void FreeBits();

  uint8_t* GetScanline(int row) override;
  int GetBitCount() const override { return fBitCount; }
  int GetHeight() const override { return fHeight; }
  int GetWidth() const override { return fWidth; }
  // Reallocate at the new size; the overlapping top-left pixels are kept.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  TVkPixelFormat GetPixelFormat() const override;
  int64_t GetRowLen() const override { return fRowLen; }
  TRGB* GetPaletteBuffer() override { return fBitCount == 1 ? fPalette : nullptr; }
  TRGB GetPalette(int index) const override;
  void SetPalette(int index, const TRGB& value) override;
  int GetPaletteLength() const override { return fBitCount == 1 ? 2 : 0; }
  int GetPaletteUsed() const override { return GetPaletteLength(); }
  void SetPaletteUsed(int) override {}
  // Only vk1g and vk24RGB; FillValue as TVkBitmap's Fill (vk1g: 0 or all set; vk24RGB: a colour),
  // -1 no fill. Alpha is ignored (there is no alpha channel).
  bool Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat = vk24RGB,
                double FillValue = -1, int Alpha = 255) override;
  bool Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha = 255) override;
  // Size and pixels of a vk1g or vk24RGB source (a TVkBitmap of another format goes through a
  // 24-bit copy); other sources raise "Invalid Source".
  void Assign(const TVkBaseBitmap& Source) override;
  void AssignImage(const TVkBaseBitmap& Source) override { Assign(Source); }
  void CopyPaletteTo(TVkBaseBitmap& Dest) const override;

  const TBitmapInfo& BitmapInfo() const { return fInfo; }
  uint8_t* Bits() { return fBits.get(); }
  // A canvas over the rows (created on first use).
  TCanvas& Canvas();

 private:
  void Fill(double value);
  void Resize(int w, int h);

  int fWidth = 0;
  int fHeight = 0;
  int fBitCount = 0;
  int64_t fRowLen = 0;
  TBitmapInfo fInfo;
  TRGB fPalette[2] = {{0, 0, 0}, {255, 255, 255}};
  std::unique_ptr<uint8_t[]> fBits;
  std::unique_ptr<TCanvas> fCanvas;
};

}  // namespace tessaly
