// The PixelFormat setter and CopyAndConvertFormat: the conversion matrix between pixel formats.
#include <algorithm>
#include <vector>

#include "bitmap/neurquant.h"
#include "bitmap/vkconvert_bw.h"
#include "bitmap/vkconvert_rows.h"
#include "bitmap/vkconvert_tbitmap.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"

namespace tessaly {

namespace {

// Source read-only and destination write-only while rows are converted, so that a file-backed
// source window is never written back and a destination window is never read from the file.
class TAccessScope {
 public:
  TAccessScope(TVkBitmap& src, TVkBitmap& dst)
      : fSrc(src), fDst(dst), fSrcAccess(src.Access()), fDstAccess(dst.Access()) {
    src.SetAccess(TVkDataAccess{vkdRead});
    dst.SetAccess(TVkDataAccess{vkdWrite});
  }
  ~TAccessScope() {
    fSrc.SetAccess(fSrcAccess);
    fDst.SetAccess(fDstAccess);
  }

 private:
  TVkBitmap& fSrc;
  TVkBitmap& fDst;
  TVkDataAccess fSrcAccess, fDstAccess;
};

// The source palette padded to 256 entries, so that any index byte finds an entry.
std::vector<TRGB> Palette256(const TVkBitmap& bmp) {
  std::vector<TRGB> pal = bmp.PaletteVector();
  pal.resize(256, TRGB{0, 0, 0});
  return pal;
}

std::vector<TRGB> GrayRamp() {
  std::vector<TRGB> pal(256);
  for (int i = 0; i < 256; ++i) pal[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  return pal;
}

void ConvertPixels(TVkBitmap& src, TVkBitmap& dst);

// Converts src to vk24RGB in place, then src into dst.
void ViaRGB24(TVkBitmap& src, TVkBitmap& dst) {
  src.SetPixelFormat(vk24RGB);
  if (src.PixelFormat() == vk24RGB) ConvertPixels(src, dst);
}

void ToBlackAndWhite(TVkBitmap& src, TVkBitmap& dst) {
  const TVkDitherMethod method = dst.DefaultDitherMethod();
  if (!BinarizeReads(src.PixelFormat(), method)) {
    ViaRGB24(src, dst);
    return;
  }
  const std::vector<TRGB> pal = Palette256(src);
  TBWSource bw;
  bw.format = src.PixelFormat();
  bw.width = src.Width();
  bw.height = src.Height();
  bw.palette = pal.data();
  bw.row = [&src](int y) { return src.GetScanline(y); };
  TAccessScope access(src, dst);
  BinarizeRows(
      bw, [&dst](int y) { return dst.GetScanline(y); }, method, TGrayWeights::Current());
}

// The quantizer's palette of PaletteUsed colours (at most 256) and each pixel's index in it.
void Quantize(TVkBitmap& src, TVkBitmap& dst) {
  const int colours = std::clamp(dst.PaletteUsed(), 1, 256);
  std::vector<TRGB> map(256, TRGB{0, 0, 0});
  TAccessScope access(src, dst);
  TVkQuantizer quantizer(&src, map.data(), colours, false);
  dst.SetPaletteBuffer(map);
  const int w = src.Width();
  TRGB last{0, 0, 0};
  int lastIndex = std::max(quantizer.GetRGBIndex(last), 0);
  for (int y = 0; y < src.Height(); ++y) {
    const TRGB* s = reinterpret_cast<const TRGB*>(src.GetScanline(y));
    uint8_t* d = dst.GetScanline(y);
    for (int x = 0; x < w; ++x) {
      if (!(s[x] == last)) {
        last = s[x];
        lastIndex = std::max(quantizer.GetRGBIndex(last), 0);  // -1 only for foreign colours
      }
      d[x] = static_cast<uint8_t>(lastIndex);
    }
  }
}

void ConvertPixels(TVkBitmap& src, TVkBitmap& dst) {
  const TVkPixelFormat from = src.PixelFormat(), to = dst.PixelFormat();
  if (to == vk1g) {
    ToBlackAndWhite(src, dst);
    return;
  }
  if (from == vk24RGB && to == vk8p) {
    Quantize(src, dst);
    return;
  }
  const TRowConverter fn = FindRowConverter(from, to);
  if (!fn) {
    if (from != vk24RGB) ViaRGB24(src, dst);
    return;
  }

  if (to == vk8p) {
    if (from == vk1g) {
      dst.SetPalette(0, TRGB{0, 0, 0});
      dst.SetPalette(1, TRGB{255, 255, 255});
    } else {
      dst.SetPaletteBuffer(GrayRamp());
    }
  }
  const std::vector<TRGB> pal = Palette256(src);
  TRowContext ctx;
  ctx.width = src.Width();
  ctx.palette = pal.data();
  ctx.weights = TGrayWeights::Current();
  const bool window = (from == vk8g || from == vk16g) && to == vk24RGB;
  if (window) {
    ctx.blackValue = dst.BlackValue();
    ctx.whiteValue = dst.WhiteValue();
  }
  {
    TAccessScope access(src, dst);
    for (int y = 0; y < src.Height(); ++y) {
      const uint8_t* s = src.GetScanline(y);
      fn(s, dst.GetScanline(y), ctx);
    }
  }
  if (window) {
    dst.SetBlackValue(0);
    dst.SetWhiteValue(0);
  }
}

}  // namespace

void TVkBitmap::SetPixelFormat(TVkPixelFormat value) {
  if (value == GetPixelFormat()) return;
  if (IsVirtual()) {
    fPixelFormat = value;
    return;
  }
  if (value != vk32RGB) SetAlphaLocation(iaAlphaChannel);

  if (fLocation == vkTBitmap && fBitmap) {
    ReshapeWrappedTBitmap(*fBitmap, value, fDefaultDitherMethod, TGrayWeights::Current());
    // The format is read back from the TBitmap: a pair it could not take leaves it unchanged.
    fSeenTBitmapFormat = -1;
    UpdateFromTBitmap();
    Changed();
    return;
  }

  // The pixels move to a scratch bitmap and come back converted into fresh storage.
  const int paletteUsed = fPaletteUsed;
  const TVkICC profile = fColorProfile;
  TVkBitmap scratch;
  SwitchTo(scratch);
  Allocate(scratch.Width(), scratch.Height(), value, -1, 255);
  fPixelFormat = value;  // kept even when no storage could be had
  fPaletteUsed = paletteUsed;
  if (scratch.PixelFormat() != vkNull) CopyAndConvertFormat(scratch);
  fColorProfile = profile;
  Changed();
}

void TVkBitmap::CopyAndConvertFormat(TVkBitmap& Source) {
  if (Source.Width() != Width() || Source.Height() != Height()) return;
  if (IsEmpty() || Source.IsEmpty()) return;
  if (Source.PixelFormat() == PixelFormat()) {
    CopyRowsFrom(Source, Height());
    if (PixelFormat() == vk8p) Source.CopyPaletteTo(*this);
  } else {
    ConvertPixels(Source, *this);
  }
  if (TVkBitmap* alpha = Source.AlphaChannelOpt()) AlphaChannel()->AssignEx(*alpha, false);
  if (PixelFormat() == vk8p && fLocation == vkTBitmap && fBitmap) {
    std::vector<TRGBQuad> table(256);
    for (int i = 0; i < 256; ++i) {
      const TRGB c = GetPalette(i);
      table[i] = TRGBQuad{c.b, c.g, c.r, 0};
    }
    fBitmap->SetColorTable(table);
  }
  Changed();
}

}  // namespace tessaly
