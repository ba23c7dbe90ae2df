/*
 * Copies pictures between TVkBitmap and QImage, converts colours between TColor and QColor, and
 * hashes a bitmap's content. The engine's pixels hold blue first, with alpha in a bitmap of its
 * own or in a fourth byte, while Qt packs all four channels into one 32-bit value. ToQImage
 * multiplies the colours by alpha, and FromQImage stores them unmultiplied. BitmapFingerprint lets
 * a caller notice changed content without keeping a copy of the pixels.
 */
#include "app/view/vkqtimage.h"

#include <algorithm>
#include <cstring>

namespace tessaly {

namespace {

inline QRgb Premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a == 255) return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  if (a == 0) return 0;
  // Rounded division by 255, as Qt's own premultiplication does.
  auto mul = [a](uint8_t c) {
    // With c = 200 and a = 128, t is 25728 and the result is (25728 + 100) >> 8 = 100, the rounded
    // value of 100.39.
    const uint32_t t = uint32_t(c) * a + 128;
    return (t + (t >> 8)) >> 8;
  };
  return (uint32_t(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

}  // namespace

QImage ToQImage(TVkBitmap& Bitmap, bool UseAlpha) {
  const int w = Bitmap.Width(), h = Bitmap.Height();
  if (w <= 0 || h <= 0 || Bitmap.PixelFormat() == vkNull) return {};
  TVkBitmap* src = &Bitmap;
  TVkBitmap converted;
  const TVkPixelFormat fmt = Bitmap.PixelFormat();
  if (fmt != vk24RGB && fmt != vk32RGB) {
    converted.Assign(Bitmap);
    converted.SetPixelFormat(vk24RGB);
    src = &converted;
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  // Alpha is read from the source bitmap, not from the vk24RGB copy, so it does not depend on what
  // the conversion keeps.
  TVkBitmap* alpha = UseAlpha ? Bitmap.AlphaChannelOpt() : nullptr;
  // The loop copies w alpha bytes for each of h rows, so a channel of another size is ignored
  // rather than read out of step.
  if (alpha && (alpha->Width() != w || alpha->Height() != h)) alpha = nullptr;
  const bool rgba = UseAlpha && !alpha && fmt == vk32RGB && Bitmap.AlphaLocation() == iaRGBA;
  std::vector<uint8_t> alphaRow(w, 255);
  for (int y = 0; y < h; ++y) {
    if (alpha) std::memcpy(alphaRow.data(), alpha->Scanline(y), w);
    const uint8_t* row = src->Scanline(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    if (src->PixelFormat() == vk24RGB) {
      for (int x = 0; x < w; ++x, row += 3)
        dst[x] = Premultiplied(row[2], row[1], row[0], alphaRow[x]);
    } else {
      for (int x = 0; x < w; ++x, row += 4)
        dst[x] = Premultiplied(row[2], row[1], row[0], rgba ? row[3] : alphaRow[x]);
    }
  }
  return out;
}

bool FromQImage(const QImage& Image, TVkBitmap& Bitmap) {
  // Plain ARGB32 undoes any premultiplication, so the full colours are stored.
  const QImage img = Image.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  if (!Bitmap.Allocate(w, h, vk24RGB)) return false;
  bool opaque = true;
  // One pixel that is not opaque settles the question, so the scan stops there.
  for (int y = 0; y < h && opaque; ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (qAlpha(s[x]) != 255) {
        opaque = false;
        break;
      }
  }
  TVkBitmap* alpha = opaque ? nullptr : Bitmap.AlphaChannel();
  if (opaque) Bitmap.RemoveAlphaChannel();
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* d = Bitmap.Scanline(y);
    for (int x = 0; x < w; ++x, d += 3) {
      d[0] = qBlue(s[x]);
      d[1] = qGreen(s[x]);
      d[2] = qRed(s[x]);
    }
    if (alpha) {
      uint8_t* a = alpha->Scanline(y);
      for (int x = 0; x < w; ++x) a[x] = qAlpha(s[x]);
    }
  }
  return true;
}

QColor ToQColor(TColor Color) {
  const TColor c = ColorToRGB(Color);
  // Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color) {
  return TColor(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

namespace {

inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v * 0x9E3779B97F4A7C15ull;
  h = (h << 27) | (h >> 37);
  return h * 0xC2B2AE3D27D4EB4Full;
}

uint64_t HashBytes(uint64_t h, const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    h = Mix(h, v);
  }
  uint64_t tail = 0;
  // The last 0 to 7 bytes go in padded with zeros and combined with n, so trailing zero bytes do
  // not hash like a shorter input.
  std::memcpy(&tail, p + i, n - i);
  return Mix(h, tail ^ n);
}

}  // namespace

uint64_t BitmapFingerprint(TVkBitmap& Bitmap) {
  const int w = Bitmap.Width(), h = Bitmap.Height();
  // Size and format go in first, so a 2x8 and an 8x2 bitmap with equal bytes start from different
  // values.
  uint64_t hash = Mix(0x243F6A8885A308D3ull,
                      (uint64_t(w) << 32) ^ uint64_t(h) ^ (uint64_t(Bitmap.PixelFormat()) << 56));
  if (w <= 0 || h <= 0 || Bitmap.PixelFormat() == vkNull) return hash;
  // Only the bytes that hold pixels: the row padding is not part of the picture.
  const size_t rowBytes =
      std::min<int64_t>(Bitmap.RowLen(), (int64_t(w) * Bitmap.BitCount() + 7) / 8);
  for (int y = 0; y < h; ++y) hash = HashBytes(hash, Bitmap.Scanline(y), rowBytes);
  if (TVkBitmap* alpha = Bitmap.AlphaChannelOpt()) {
    hash = Mix(hash, 0xA1FA);
    for (int y = 0; y < alpha->Height(); ++y)
      hash =
          HashBytes(hash, alpha->Scanline(y), std::min<int64_t>(alpha->RowLen(), alpha->Width()));
  }
  return hash;
}

}  // namespace tessaly
