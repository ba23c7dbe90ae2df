#include "io/vkcodecdispatch.h"

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/bmp/bmpfilt.h"
#include "io/codecs/dcx/dcxfilter.h"
#include "io/codecs/gif/giffilter.h"
#include "io/codecs/ico/icofilter.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "io/codecs/png/pngfilt.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "io/codecs/tga/vktgafil.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/codecs/wbmp/wbmpfilter.h"
#include "io/vkformats.h"
#include "io/vkstreamheader.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

const char* StreamHeaderId(TIOFileType ft) {
  switch (ft) {
    case ftJPEG:
      return kStreamHeaderJPEG;
    case ftTIFF:
      return kStreamHeaderTIFF;
    case ftPCX:
      return kStreamHeaderPCX;
    default:
      return nullptr;
  }
}

void WriteIcon(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress) {
  ConvertUnless1Or24(bitmap);
  if (bitmap.PixelFormat() == vk1g) {
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
  }
  size_t n = 0;
  while (n < p.ICO_Sizes.size() && p.ICO_Sizes[n].cx > 0) ++n;
  ICOWriteStream(s, bitmap, p, std::span<const int>(p.ICO_BitCount.data(), n),
                 std::span<const TIOSize>(p.ICO_Sizes.data(), n), progress);
}

// A one-page DCX, built in memory so that the destination only ever receives a whole file.
void WriteDcx(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress) {
  TMemoryStream page;
  DCXInsertStream(page, bitmap, p, progress);
  if (progress.IsAborting()) return;
  page.SetPosition(0);
  s.CopyFrom(page, page.Size());
}

}  // namespace

void ConvertUnless1Or24(TVkBitmap& bitmap, bool keep48) {
  const TVkPixelFormat f = bitmap.PixelFormat();
  if (f == vk1g || f == vk24RGB || (keep48 && f == vk48RGB)) return;
  bitmap.SetPixelFormat(vk24RGB);
}

bool HasOwnSaver(TIOFileType ft) {
  switch (ft) {
    case ftTIFF:
    case ftGIF:
    case ftJPEG:
    case ftPCX:
    case ftBMP:
    case ftICO:
    case ftPNG:
    case ftTGA:
    case ftPXM:
    case ftWBMP:
    case ftDCX:
    case ftLYR:
      return true;
    default:
      return false;
  }
}

int RunReader(TIOFileType ft, TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress,
              TIOMaskPtr& mask) {
  const int64_t start = s.Position();
  int64_t headerLength = 0;
  const char* id = StreamHeaderId(ft);
  const bool header = id != nullptr && PeekStreamHeader(s, id, &headerLength);
  if (header) s.Seek(kStreamHeaderSize, soCurrent);
  int count = 1;
  switch (ft) {
    case ftBMP: {
      BMPReadStream(s, bitmap, 0, false, mask, false, false, progress, p);
      if (mask) p.BMP_HandleTransparency = true;
      break;
    }
    case ftICO:
      ICOReadStream(s, bitmap, p, 0, false, mask, progress, false);
      break;
    case ftCUR:
      CURReadStream(s, bitmap, p, false, mask, progress, false);
      break;
    case ftPNG:
      PNGReadStream(s, bitmap, p, false, progress);
      break;
    case ftJPEG:
      JPEGReadStream(s, bitmap, p, p.NativePixelFormat, -1, true, true, false, true, false, false,
                     progress);
      break;
    case ftTIFF: {
      TIFFReadStream(bitmap, s, count, nullptr, false, false, false, false, mask, false, progress,
                     p);
      if (p.TIFF_Compression == ioTIFF_UNKNOWN) progress.Fail("TIFF compression not supported");
      break;
    }
    case ftGIF: {
      count = GIFReadStream(s, bitmap, p, false, progress);
      if (count <= 0) progress.Fail("GIF file holds no image");
      break;
    }
    case ftTGA:
      TGAReadStream(s, bitmap, p, false, mask, false, progress);
      break;
    case ftPCX:
      PCXReadStream(s, bitmap, p, false, progress, header ? headerLength : s.Size() - s.Position());
      break;
    case ftPXM:
      PXMReadStream(s, bitmap, p, false, progress);
      break;
    case ftWBMP:
      WBMPReadStream(s, bitmap, p, false, progress);
      break;
    case ftDCX:
      DCXReadStream(s, bitmap, p, false, progress);
      break;
    default: {
      const TVkFileFormatInfo* row = FindFormatById(ft);
      FailUnsupportedFormat(progress, row ? row->FullName : "format " + std::to_string(ft), false);
      break;
    }
  }
  if (header) s.SetPosition(start + kStreamHeaderSize + headerLength);
  return count;
}

void RunWriter(TIOFileType ft, TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress,
               bool streamHeader, bool toFile) {
  const char* id = streamHeader ? StreamHeaderId(ft) : nullptr;
  std::unique_ptr<TStreamHeaderWriter> header;
  if (id != nullptr) header = std::make_unique<TStreamHeaderWriter>(s, id);
  switch (ft) {
    case ftBMP:
      BMPWriteStream(s, bitmap, p, p.BMP_HandleTransparency, progress);
      break;
    case ftICO:
      WriteIcon(s, bitmap, p, progress);
      break;
    case ftPNG:
      PNGWriteStream(s, bitmap, p, progress);
      break;
    case ftJPEG:
      ConvertUnless1Or24(bitmap);
      JPEGWriteStream(s, bitmap, p, progress);
      break;
    case ftTIFF:
      TIFFWriteStream(s, false, bitmap, progress, p);
      break;
    case ftGIF:
      GIFWriteStream(s, bitmap, p, progress);
      break;
    case ftTGA:
      ConvertUnless1Or24(bitmap);
      TGAWriteStream(s, bitmap, p, bitmap.AlphaChannelOpt(), progress);
      break;
    case ftPCX:
      ConvertUnless1Or24(bitmap);
      PCXWriteStream(s, bitmap, p, progress);
      break;
    case ftPXM:
      ConvertUnless1Or24(bitmap, toFile);
      PXMWriteStream(s, bitmap, p, progress);
      break;
    case ftWBMP:
      ConvertUnless1Or24(bitmap);
      WBMPWriteStream(s, bitmap, p, progress);
      break;
    case ftDCX:
      WriteDcx(s, bitmap, p, progress);
      break;
    default: {
      const TVkFileFormatInfo* row = FindFormatById(ft);
      FailUnsupportedFormat(progress, row ? row->FullName : "format " + std::to_string(ft), true);
      break;
    }
  }
  if (header && !progress.IsAborting()) header->Finish();
}

}  // namespace tessaly
