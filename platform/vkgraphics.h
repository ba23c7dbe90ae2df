// The framework's graphics: TGraphic, the DIB-style TBitmap, TIcon and TPicture.
// TBitmap rows are stored bottom-up (the last row first), each padded to a multiple of 4 bytes,
// as in a device-independent bitmap; ScanLine(0) is still the top row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vkcanvas.h"
#include "platform/vkcolors.h"
#include "platform/vkrect.h"

namespace tessaly {

class TStream;

enum TPixelFormat : uint8_t {
  pfDevice = 0,
  pf1bit = 1,
  pf4bit = 2,
  pf8bit = 3,
  pf15bit = 4,
  pf16bit = 5,
  pf24bit = 6,
  pf32bit = 7,
  pfCustom = 8,
};

#pragma pack(push, 1)
struct TRGBQuad {  // colour table entry, DIB order
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
  bool operator==(const TRGBQuad&) const = default;
};
#pragma pack(pop)

// The colour table of a two-colour bitmap: black, then white.
const std::vector<TRGBQuad>& BlackWhiteColorTable();
// The 256-level gray ramp colour table (entry i is gray level i).
const std::vector<TRGBQuad>& GrayColorTable();

// A 15-bit (x1r5g5b5) or 16-bit (r5g6b5) little-endian pixel word as a colour, each field
// widened by a shift.
inline TRGBQuad Unpack15(unsigned w) {
  return {static_cast<uint8_t>((w & 31) << 3), static_cast<uint8_t>(((w >> 5) & 31) << 3),
          static_cast<uint8_t>(((w >> 10) & 31) << 3), 0};
}
inline TRGBQuad Unpack16(unsigned w) {
  return {static_cast<uint8_t>((w & 31) << 3), static_cast<uint8_t>(((w >> 5) & 63) << 2),
          static_cast<uint8_t>(((w >> 11) & 31) << 3), 0};
}

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  // Draws the graphic into rect of a canvas; one that cannot draw raises EInvalidGraphic.
  virtual void Draw(TCanvas& canvas, const TRect& rect) const;

  bool Modified() const { return fModified; }
  void SetModified(bool v) { fModified = v; }
  bool Transparent() const { return fTransparent; }
  void SetTransparent(bool v) { fTransparent = v; }

 private:
  bool fModified = false;
  bool fTransparent = false;
};

class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat pf = pfDevice);
  TBitmap(const TBitmap& other) = default;
  TBitmap& operator=(const TBitmap& other) = default;

  int Width() const override { return fWidth; }
  int Height() const override { return fHeight; }
  // Size changes keep the pixels at their places (top-left anchored); new areas are black.
  void SetWidth(int w) { SetSize(w, fHeight); }
  void SetHeight(int h) { SetSize(fWidth, h); }
  void SetSize(int w, int h);

  TPixelFormat PixelFormat() const { return fPixelFormat; }
  // Converts the pixels to the new format as a DIB would: indexed targets take their default
  // colour table (or keep the current one when it has the right size) and the nearest entry.
  void SetPixelFormat(TPixelFormat pf);
  bool Monochrome() const;
  void SetMonochrome(bool v);

  // Bits per pixel of the rows: pfDevice and pfCustom rows hold 32 bits.
  int BitsPerPixel() const { return BitsOf(fPixelFormat); }
  static int BitsOf(TPixelFormat pf);
  // Bytes per row including padding.
  int64_t RowLen() const { return RowLenOf(fWidth, fPixelFormat); }
  static int64_t RowLenOf(int width, TPixelFormat pf);

  // Address of row `row` (0 = top); nullptr when the bitmap is empty.
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  // The pixel block, bottom row first (the DIB order).
  uint8_t* Bits() { return fBits.empty() ? nullptr : fBits.data(); }

  // Colour table: 2, 16 or 256 entries for pf1bit, pf4bit, pf8bit; empty otherwise.
  const std::vector<TRGBQuad>& ColorTable() const { return fColorTable; }
  // Replaces the entries (cut or padded with black to the format's size); pixels keep their
  // indexes.
  void SetColorTable(const std::vector<TRGBQuad>& table);
  void SetColorTableEntry(int index, TRGBQuad value);

  // One pixel as a colour (0x00BBGGRR), for any format.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // The canvas that draws on the rows (created on first use, owned; copies get their own).
  TCanvas& Canvas();
  void Draw(TCanvas& canvas, const TRect& rect) const override;

  // Releases the pixels; the format stays.
  void FreeImage();

 private:
  TRGBQuad ReadQuad(int x, int y) const;
  void WriteQuad(int x, int y, TRGBQuad q);
  int NearestIndex(TRGBQuad q) const;
  static std::vector<TRGBQuad> DefaultColorTable(TPixelFormat pf);

  int fWidth = 0;
  int fHeight = 0;
  TPixelFormat fPixelFormat = pfDevice;
  std::vector<uint8_t> fBits;
  std::vector<TRGBQuad> fColorTable;
  TCanvasSlot fCanvas;
};

// An icon held as the bytes of an ICO file; its size is that of its first image.
class TIcon : public TGraphic {
 public:
  int Width() const override;
  int Height() const override;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  const std::vector<uint8_t>& Data() const { return fData; }
  void SetData(std::vector<uint8_t> data) { fData = std::move(data); }

 private:
  std::vector<uint8_t> fData;
};

// A picture holds one graphic of any kind; Bitmap() replaces it by an empty TBitmap when it
// holds something else.
class TPicture {
 public:
  TGraphic* Graphic() const { return fGraphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { fGraphic = std::move(graphic); }
  TBitmap& Bitmap();
  TIcon& Icon();
  int Width() const { return fGraphic ? fGraphic->Width() : 0; }
  int Height() const { return fGraphic ? fGraphic->Height() : 0; }

 private:
  std::unique_ptr<TGraphic> fGraphic;
};

}  // namespace tessaly
