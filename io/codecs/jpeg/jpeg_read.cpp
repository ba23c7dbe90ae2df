// JPEG reader: start-marker search, libjpeg with saved markers, resolution from JFIF and EXIF,
// colour spaces mapped to pixel formats, optional scaling on load.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/jpeg/jpeg_private.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/codecs/jpeg/vknativejpeg.h"
#include "io/exif_params.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "io/vkiptc.h"
#include "io/vkorientation.h"
#include "io/vkpeek.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {

// Most pixels one byte of a file can describe, checked before allocating: a baseline scan
// spends at least a bit per 8 x 8 block of each component. A progressive file describes runs
// of empty blocks in its AC scans in a few bytes, but its first DC scan of a component still
// spends a bit per block, and a block of the least-sampled component covers at most 64 x 16
// pixels. (libjpeg fills what a short scan leaves out with zeros, so the bound is checked
// before decoding rather than found by it.)
constexpr double kJpegBaselinePixelsPerByte = 512.0;
constexpr double kJpegProgressivePixelsPerByte = 64.0 * 16 * 8;

int ScaleDenominator(const TIOParams& Params, int width, int height) {
  switch (Params.JPEG_Scale) {
    case ioJPEG_FULLSIZE:
      return 1;
    case ioJPEG_HALF:
      return 2;
    case ioJPEG_QUARTER:
      return 4;
    case ioJPEG_EIGHTH:
      return 8;
    case ioJPEG_AUTOCALC: {
      // The largest reduction whose result still covers the requested size.
      if (Params.LoadToWidth <= 0 && Params.LoadToHeight <= 0) return 1;
      for (int d : {8, 4, 2}) {
        const int w = (width + d - 1) / d, h = (height + d - 1) / d;
        if (w >= Params.LoadToWidth && h >= Params.LoadToHeight) return d;
      }
      return 1;
    }
  }
  return 1;
}

void ReadDensity(const TVkNativeJPEG& jpeg, TIOParams& Params) {
  const int unit = jpeg.Decomp_GetDensityUnit();
  if (unit == 2) {  // dots per centimetre
    Params.DpiX = static_cast<int>(Trunc(jpeg.Decomp_GetXDensity() * 2.54));
    Params.DpiY = static_cast<int>(Trunc(jpeg.Decomp_GetYDensity() * 2.54));
  } else {
    Params.DpiX = jpeg.Decomp_GetXDensity();
    Params.DpiY = jpeg.Decomp_GetYDensity();
  }
}

// The saved markers in file order, without the first APP0 (the JFIF header libjpeg rewrites).
void ReadMarkerList(TVkNativeJPEG& jpeg, TIOParams& Params) {
  Params.JPEG_MarkerList.clear();
  bool firstApp0 = true;
  for (jpeg.Decomp_GetMarkerList(); jpeg.HasMarkers(); jpeg.GetMarkerNext()) {
    const int id = jpeg.GetMarkerID();
    if (id == kJpegMarkerAPP0 && firstApp0) {
      firstApp0 = false;
      continue;
    }
    const uint8_t* data = jpeg.GetMarkerData();
    TIOMarker m{static_cast<uint8_t>(id), {}};
    if (data) m.Data.assign(data, data + jpeg.GetMarkerLength());
    Params.JPEG_MarkerList.push_back(std::move(m));
  }
}

// EXIF, IPTC and XMP from the saved markers. JFIF densities of 1 x 1 mean "unset": the
// resolution then comes from EXIF (this is the only place that rule is applied).
void ReadMetaData(TIOParams& Params) {
  const auto& list = Params.JPEG_MarkerList;
  const bool jfifUnset = Params.DpiX == 1 && Params.DpiY == 1;
  auto exif = std::find_if(list.begin(), list.end(), JpegMarkerIsExif);
  if (exif != list.end() && ReadExifIntoParams(exif->Data.data(), exif->Data.size(), Params) &&
      jfifUnset) {
    const double f = Params.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
    Params.DpiX = static_cast<int>(Trunc(Params.EXIF_XResolution * f));
    Params.DpiY = static_cast<int>(Trunc(Params.EXIF_YResolution * f));
  }
  for (const auto& m : list)
    if (m.Type == kJpegMarkerAPP13 &&
        ParseIptcApp13(m.Data.data(), m.Data.size(), Params.IPTC_Info))
      break;
  auto xmp = std::find_if(list.begin(), list.end(), JpegMarkerIsXmp);
  if (xmp != list.end())
    Params.XMP_Info.assign(xmp->Data.begin() + kJpegXmpHeaderSize, xmp->Data.end());
}

void CopyGrayToRGB(const uint8_t* gray, uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = gray[x];
}

// Files with an Adobe marker store CMYK inverted (255 = no ink), as the bitmap does; others
// store ink amounts and are complemented. InvertCMYK flips the result once more.
void CmykToBitmap(uint8_t* row, int width, bool complement) {
  if (!complement) return;
  for (int i = 0; i < width * 4; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
}

// One call per row: with the CMYK profile in use, the colour engine transforms the whole row.
void CmykRowToRGB(const uint8_t* cmyk, uint8_t* rgb, int width) {
  CMYK2RGBRow(reinterpret_cast<const TCMYK*>(cmyk), reinterpret_cast<TRGB*>(rgb),
              static_cast<size_t>(width));
}

}  // namespace

int JPEGReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool NativePixelFormat,
                   int MaxLines, bool ReadColourProfile, bool /*ApplyColourProfile*/,
                   bool InvertCMYK, bool ReadMetaDataFlag, bool KeepRawColours, bool ParamsOnly,
                   TProgressRec& Progress) {
  Params.JPEG_WarningTot = 0;
  Params.JPEG_WarningCode = 0;
  const int64_t start = JpegFindStartMarker(Stream);
  if (start < 0) {
    Progress.Fail("JPEG: no start marker within the first 150 bytes");
    return 0;
  }
  Stream.SetPosition(start);

  TVkNativeJPEG jpeg;
  int rowsRead = 0;
  try {
    jpeg.CreateErrorManager();
    jpeg.Decomp_AllocDecompStruct();
    jpeg.Decomp_SetErrorManager();
    jpeg.Decomp_CreateDecompress();
    jpeg.Decomp_SetupReadStream(Stream);
    jpeg.Decomp_SaveMarkers(kJpegMarkerCOM, 0xFFFF);
    for (int m = kJpegMarkerAPP0; m <= kJpegMarkerAPP0 + 15; ++m)
      jpeg.Decomp_SaveMarkers(m, 0xFFFF);
    jpeg.Decomp_ReadHeader();

    ReadDensity(jpeg, Params);
    ReadMarkerList(jpeg, Params);
    if (ReadColourProfile) Params.InputICCProfile = JpegJoinIccChunks(Params.JPEG_MarkerList);
    if (ReadMetaDataFlag && Params.GetMetaData) ReadMetaData(Params);
    Params.FixDpi();

    Params.SetImageCount(1);
    Params.BitsPerSample = 8;
    const TVkJpegColorSpace space = jpeg.Decomp_GetJpegColorSpace();
    switch (space) {
      case vkjcsGrayscale:
        Params.JPEG_ColorSpace = ioJPEG_GRAYLEV;
        Params.SamplesPerPixel = 1;
        break;
      case vkjcsRGB:
        // libjpeg-turbo reorders RGB files into blue, green, red itself.
        Params.JPEG_ColorSpace = ioJPEG_RGB;
        Params.SamplesPerPixel = 3;
        jpeg.Decomp_SetOutColorSpace(vkjcsExtBGR);
        break;
      case vkjcsYCbCr:
        Params.JPEG_ColorSpace = ioJPEG_YCbCr;
        Params.SamplesPerPixel = 3;
        if (!KeepRawColours) jpeg.Decomp_SetOutColorSpace(vkjcsExtBGR);
        break;
      case vkjcsCMYK:
        Params.JPEG_ColorSpace = ioJPEG_CMYK;
        Params.SamplesPerPixel = 4;
        break;
      case vkjcsYCCK:
        Params.JPEG_ColorSpace = ioJPEG_YCbCrK;
        Params.SamplesPerPixel = 4;
        jpeg.Decomp_SetOutColorSpace(vkjcsCMYK);
        break;
      default:
        break;
    }
    jpeg.Decomp_SetDCTMethod(static_cast<int>(Params.JPEG_DCTMethod));
    Params.JPEG_Progressive = jpeg.Decomp_GetProgressiveMode();
    const int fullW = jpeg.Decomp_GetImageWidth(), fullH = jpeg.Decomp_GetImageHeight();
    Params.OriginalWidth = fullW;
    Params.OriginalHeight = fullH;
    const int denom = ScaleDenominator(Params, fullW, fullH);
    jpeg.Decomp_SetScale(1, denom);
    Params.JPEG_ScaleUsed = denom;
    const double perByte =
        Params.JPEG_Progressive ? kJpegProgressivePixelsPerByte : kJpegBaselinePixelsPerByte;
    if (ParamsOnly) {
      Params.Width = fullW;
      Params.Height = fullH;
      // The bitmap a full read gives, from the output colours; nothing for a file the full
      // read would refuse, nor for one that does not end in EOI (a cut file is left to the full
      // read, which reports it).
      const TVkJpegColorSpace out = jpeg.Decomp_GetOutColorSpace();
      const bool known = out == vkjcsGrayscale || out == vkjcsRGB || out == vkjcsExtBGR ||
                         out == vkjcsYCbCr || out == vkjcsCMYK;
      Stream.SetPosition(start);  // libjpeg may have read ahead to the end
      TVkPeeker peek(Stream);
      if (known && peek.Match(peek.Available() - 2, kJpegEndMarker, 2) &&
          CheckImageAllocation(TProgressRec{}, "JPEG", fullW, fullH, Stream.Size() - start,
                               perByte)) {
        Params.HeaderPixelFormat = NativePixelFormat && out == vkjcsGrayscale ? vk8g
                                   : NativePixelFormat && out == vkjcsCMYK    ? vkCMYK
                                                                              : vk24RGB;
        Params.HeaderHasAlpha = false;
      }
      return 0;
    }
    if (!CheckImageAllocation(Progress, "JPEG", fullW, fullH, Stream.Size() - start, perByte))
      return 0;
    if (!jpeg.Decomp_StartDecompress()) {
      Progress.Fail("JPEG: decompression could not start");
      return 0;
    }
    const int w = jpeg.Decomp_GetOutputWidth(), h = jpeg.Decomp_GetOutputHeight();
    Params.Width = w;
    Params.Height = h;
    const int comps = jpeg.Decomp_GetOutputComponents();
    if (comps != 1 && comps != 3 && comps != 4) {
      Progress.Fail(iecUnsupported,
                    "JPEG: " + std::to_string(comps) + " colour components are not supported");
      return 0;
    }
    const TVkJpegColorSpace out = jpeg.Decomp_GetOutColorSpace();
    TVkPixelFormat format = vk24RGB;
    if (NativePixelFormat && out == vkjcsGrayscale) format = vk8g;
    if (NativePixelFormat && out == vkjcsCMYK) format = vkCMYK;
    if (!Bitmap.Allocate(w, h, format)) {
      Progress.Fail(iecTooLarge, "JPEG: cannot allocate " + std::to_string(w) + " x " +
                                     std::to_string(h) + " pixels");
      return 0;
    }
    const bool complementCmyk = !jpeg.Decomp_GetSawAdobeMarker() != InvertCMYK;
    const bool direct = (format == vk24RGB && comps == 3) || format == vk8g || format == vkCMYK;
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * static_cast<size_t>(comps));
    const int wanted = MaxLines < 0 ? h : std::min(MaxLines, h);

    while (rowsRead < wanted && !Progress.IsAborting()) {
      uint8_t* row = Bitmap.GetScanline(rowsRead);
      uint8_t* target = direct ? row : buffer.data();
      if (jpeg.Decomp_ReadScanlines(&target, 1) != 1) break;
      if (comps == 4) {
        CmykToBitmap(target, w, complementCmyk);
        if (!direct) CmykRowToRGB(target, row, w);
      } else if (comps == 1 && !direct) {
        CopyGrayToRGB(target, row, w);
      }
      ++rowsRead;
      Progress.Report(static_cast<int>(int64_t(rowsRead) * 100 / h));
    }
    if (Progress.IsAborting()) return rowsRead;
    if (rowsRead < wanted) {
      Progress.Fail(iecTruncated, "JPEG: only " + std::to_string(rowsRead) + " of " +
                                      std::to_string(wanted) + " rows could be read");
      return rowsRead;
    }
    if (jpeg.Decomp_GetInputEnded()) {
      // libjpeg filled the missing part of a truncated file with gray: keep the rows, but the
      // file is damaged.
      Progress.Fail(iecTruncated, "JPEG: the file ends before the image data does");
      return rowsRead;
    }
    if (Params.JPEG_EnableAdjustOrientation && wanted == h &&
        ApplyExifOrientation(Bitmap, Params.EXIF_Orientation)) {
      Params.EXIF_Orientation = 1;
      Params.Width = Bitmap.Width();
      Params.Height = Bitmap.Height();
    }
    if (!Params.InputICCProfile.empty())
      Bitmap.ColorProfile().LoadFromBuffer(Params.InputICCProfile.data(),
                                           Params.InputICCProfile.size());
    if (wanted == h) {
      jpeg.DisableAbortings();  // errors in the trailing data no longer matter
      jpeg.Decomp_FinishDecompress();
    }
  } catch (const EVkJpegError& e) {
    Progress.Fail(IsJpegInputEndError(e.Code()) ? iecTruncated : iecInvalid,
                  std::string("JPEG: ") + e.what());
  } catch (const std::exception& e) {
    Progress.Fail(std::string("JPEG: ") + e.what());
  }
  if (jpeg.GetNumWarnings() > 0) {
    Params.JPEG_WarningTot = jpeg.GetNumWarnings();
    Params.JPEG_WarningCode = jpeg.GetErrMsgCode();
  }
  jpeg.Decomp_CleanupReadStream();
  return rowsRead;
}

}  // namespace tessaly
