/*
 * Stores pixels, converts them between formats and keeps colour tables, icons and the one graphic
 * a picture holds. Pixel access goes through ScanLine, which turns a top-based row number into an
 * address in the bottom-up block, and then through ReadQuad or WriteQuad, which know the bit
 * layout of the formats. SetSize and SetPixelFormat copy the bitmap, rebuild the block and refill
 * it from the copy, so row addresses taken before such a change are no longer valid. Indexed
 * formats need fColorTable both for reading and for choosing the nearest entry.
 */
#include "platform/vkgraphics.h"

#include <algorithm>
#include <cstring>

#include "platform/vkrowbit.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

TRGBQuad QuadOf(TColor c) {
  c = ColorToRGB(c);
  return {GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

}  // namespace

TBitmap::TBitmap(int width, int height, TPixelFormat pf) {
  // The format is set while the bitmap is still empty, so no pixels are converted and SetSize
  // allocates rows of the right length.
  SetPixelFormat(pf);
  SetSize(width, height);
}

int TBitmap::BitsOf(TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    default:
      return 32;  // pf32bit, and the device and custom formats
  }
}

int64_t TBitmap::RowLenOf(int width, TPixelFormat pf) {
  // Bits are rounded up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, 8 words, 32
  // bytes. The 64-bit product keeps a large width from overflowing.
  return ((static_cast<int64_t>(width) * BitsOf(pf) + 31) / 32) * 4;
}

bool TBitmap::Monochrome() const {
  return fPixelFormat == pf1bit && fColorTable == BlackWhiteColorTable();
}

void TBitmap::SetMonochrome(bool v) {
  if (v == Monochrome()) return;
  if (v) {
    SetPixelFormat(pf1bit);
    SetColorTable(BlackWhiteColorTable());
  } else {
    SetPixelFormat(pfDevice);
  }
}

const std::vector<TRGBQuad>& BlackWhiteColorTable() {
  static const std::vector<TRGBQuad> table{{0, 0, 0, 0}, {255, 255, 255, 0}};
  return table;
}

const std::vector<TRGBQuad>& GrayColorTable() {
  static const std::vector<TRGBQuad> table = [] {
    std::vector<TRGBQuad> t(256);
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      t[i] = {v, v, v, 0};
    }
    return t;
  }();
  return table;
}

std::vector<TRGBQuad> TBitmap::DefaultColorTable(TPixelFormat pf) {
  std::vector<TRGBQuad> t;
  if (pf == pf1bit) {
    t = BlackWhiteColorTable();
  } else if (pf == pf4bit) {
    static constexpr TColor kVga[16] = {clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                                        clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                                        clBlue,  clFuchsia, clAqua,  clWhite};
    for (TColor c : kVga) t.push_back(QuadOf(c));
  } else if (pf == pf8bit) {
    // A 6 x 6 x 6 colour cube followed by a ramp of 40 grays.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          t.push_back({static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                       static_cast<uint8_t>(r * 51), 0});
    // The cube fills entries 0 to 215 and the ramp 216 to 255; i * 255 / 39 runs from 0 to exactly
    // 255.
    for (int i = 0; i < 40; ++i) {
      const uint8_t v = static_cast<uint8_t>(i * 255 / 39);
      t.push_back({v, v, v, 0});
    }
  }
  return t;
}

void TBitmap::SetColorTable(const std::vector<TRGBQuad>& table) {
  // Formats above 8 bits get size 0, so a table given to them is dropped.
  const size_t n = (fPixelFormat == pf1bit)   ? 2
                   : (fPixelFormat == pf4bit) ? 16
                   : (fPixelFormat == pf8bit) ? 256
                                              : 0;
  fColorTable = table;
  fColorTable.resize(n, TRGBQuad{0, 0, 0, 0});
}

void TBitmap::SetColorTableEntry(int index, TRGBQuad value) {
  if (index >= 0 && index < static_cast<int>(fColorTable.size())) fColorTable[index] = value;
}

uint8_t* TBitmap::ScanLine(int row) {
  if (fBits.empty() || row < 0 || row >= fHeight) return nullptr;
  // With fHeight 3, row 0 starts 2 * RowLen() bytes into the block and row 2 at its beginning.
  return fBits.data() + static_cast<int64_t>(fHeight - 1 - row) * RowLen();
}

const uint8_t* TBitmap::ScanLine(int row) const {
  return const_cast<TBitmap*>(this)->ScanLine(row);
}

// The squared distance over the three channels decides; on a tie the lower index wins, and
// rgbReserved plays no part. With black and white entries, gray 127 gives index 0 and gray 128
// gives 1.
int TBitmap::NearestIndex(TRGBQuad q) const {
  int best = 0;
  int bestDist = 1 << 30;
  for (size_t i = 0; i < fColorTable.size(); ++i) {
    const TRGBQuad& e = fColorTable[i];
    const int db = e.rgbBlue - q.rgbBlue, dg = e.rgbGreen - q.rgbGreen, dr = e.rgbRed - q.rgbRed;
    const int d = db * db + dg * dg + dr * dr;
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Does no range check: callers must pass x and y inside a bitmap that has pixels.
TRGBQuad TBitmap::ReadQuad(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  auto entry = [&](int index) {
    return index < static_cast<int>(fColorTable.size()) ? fColorTable[index] : TRGBQuad{0, 0, 0, 0};
  };
  switch (fPixelFormat) {
    case pf1bit:
      return entry(RowBit(row, x) ? 1 : 0);
    case pf4bit:
      return entry((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
    case pf8bit:
      return entry(row[x]);
    case pf15bit:
      return Unpack15(row[2 * x] | (row[2 * x + 1] << 8));
    case pf16bit:
      return Unpack16(row[2 * x] | (row[2 * x + 1] << 8));
    case pf24bit:
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default:
      return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  }
}

void TBitmap::WriteQuad(int x, int y, TRGBQuad q) {
  uint8_t* row = ScanLine(y);
  switch (fPixelFormat) {
    case pf1bit:
      SetRowBit(row, x, NearestIndex(q) != 0);
      break;
    case pf4bit: {
      const uint8_t i = static_cast<uint8_t>(NearestIndex(q));
      uint8_t& b = row[x >> 1];
      // Only one nibble may change, as the other belongs to the neighbouring pixel: index 5
      // written at x = 3 turns 0xAB into 0xA5.
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | i)
                  : static_cast<uint8_t>((b & 0x0F) | (i << 4));
      break;
    }
    case pf8bit:
      row[x] = static_cast<uint8_t>(NearestIndex(q));
      break;
    case pf15bit: {
      const unsigned w = (q.rgbBlue >> 3) | ((q.rgbGreen >> 3) << 5) | ((q.rgbRed >> 3) << 10);
      row[2 * x] = static_cast<uint8_t>(w);
      row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
      break;
    }
    case pf16bit: {
      // Green keeps 6 bits here against 5 in the 15-bit form, so red starts at bit 11: pure red
      // packs to 0xF800.
      const unsigned w = (q.rgbBlue >> 3) | ((q.rgbGreen >> 2) << 5) | ((q.rgbRed >> 3) << 11);
      row[2 * x] = static_cast<uint8_t>(w);
      row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
      break;
    }
    case pf24bit:
      row[3 * x] = q.rgbBlue;
      row[3 * x + 1] = q.rgbGreen;
      row[3 * x + 2] = q.rgbRed;
      break;
    default:
      std::memcpy(row + 4 * x, &q, 4);
      break;
  }
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight || fBits.empty()) return clBlack;
  const TRGBQuad q = ReadQuad(x, y);
  return RGBToColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight || fBits.empty()) return;
  WriteQuad(x, y, QuadOf(color));
}

void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == fWidth && h == fHeight) return;
  TBitmap old(*this);
  fWidth = w;
  fHeight = h;
  fBits.assign(static_cast<size_t>(RowLen() * h), 0);
  if (old.fBits.empty() || fBits.empty()) return;
  // A width change can alter the row length, so only the shorter one is copied. Going row by row
  // through ScanLine keeps the image anchored at the top, which a plain copy of the bottom-up
  // block would not.
  const int64_t n = std::min(RowLen(), old.RowLen());
  for (int r = 0; r < std::min(h, old.fHeight); ++r) std::memcpy(ScanLine(r), old.ScanLine(r), n);
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  // An indexed format without a table goes on even when pf is unchanged, so that it receives one.
  if (pf == fPixelFormat && !(fColorTable.empty() && BitsOf(pf) <= 8)) return;
  TBitmap old(*this);
  fPixelFormat = pf;
  if (BitsOf(pf) > 8) {
    fColorTable.clear();
  } else if (old.fColorTable.size() != DefaultColorTable(pf).size()) {
    fColorTable = DefaultColorTable(pf);
  }
  fBits.assign(static_cast<size_t>(RowLen() * fHeight), 0);
  if (old.fBits.empty()) return;
  // old still has the previous format and table, so each pixel is decoded by the old rules and
  // encoded by the new.
  for (int y = 0; y < fHeight; ++y)
    for (int x = 0; x < fWidth; ++x) WriteQuad(x, y, old.ReadQuad(x, y));
}

void TBitmap::FreeImage() {
  fWidth = fHeight = 0;
  fBits.clear();
}

// One byte cannot hold 256, so the ICO format stores it as 0. Fewer than 22 bytes cannot contain
// the 6-byte header and the first 16-byte directory entry, and count as no image.
int TIcon::Width() const {
  if (fData.size() < 22) return 0;
  return fData[6] ? fData[6] : 256;
}

int TIcon::Height() const {
  if (fData.size() < 22) return 0;
  return fData[7] ? fData[7] : 256;
}

void TIcon::LoadFromStream(TStream& stream) {
  const int64_t n = stream.Remaining();
  fData.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
  if (n > 0) stream.ReadBuffer(fData.data(), n);
}

void TIcon::SaveToStream(TStream& stream) const {
  if (!fData.empty()) stream.WriteBuffer(fData.data(), static_cast<int64_t>(fData.size()));
}

TBitmap& TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(fGraphic.get())) return *b;
  // This destroys a graphic of another kind, so references to it taken earlier end here.
  fGraphic = std::make_unique<TBitmap>();
  return *static_cast<TBitmap*>(fGraphic.get());
}

TIcon& TPicture::Icon() {
  if (auto* i = dynamic_cast<TIcon*>(fGraphic.get())) return *i;
  fGraphic = std::make_unique<TIcon>();
  return *static_cast<TIcon*>(fGraphic.get());
}

}  // namespace tessaly
