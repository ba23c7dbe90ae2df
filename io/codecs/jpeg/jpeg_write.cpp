// JPEG writer: 24-bit rows (flattened onto white when the bitmap has alpha) through libjpeg with
// the quality, subsampling, progression and colour space of the parameters; the kept markers
// and the colour profile are written back.
#include <algorithm>
#include <memory>
#include <vector>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/jpeg/jpeg_private.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/codecs/jpeg/vknativejpeg.h"
#include "io/ioparams.h"
#include "platform/vkrowbit.h"

namespace tessaly {

namespace {

// Turns a bitmap into a JPEG stream by driving TVkNativeJPEG through one fixed sequence: error
// manager, compressor, destination, settings, markers, rows, finish. JPEGWriteStream picks the
// pixels to read, either the caller's bitmap or a 24-bit copy, and SpacesOf decides how many
// channels each row hands to libjpeg. Each row passes through SourceRow, and for four-channel
// files also through RgbRowToCmyk, before it is compressed. Failures arrive as exceptions and end
// up in Progress, so callers must look there.
struct TJpegSpaces {
  TVkJpegColorSpace in, file;
  int components;
};

// The component count describes the rows handed in, not the file: grey output still takes 3,
// because libjpeg derives the grey from BGR itself. It must agree with the input space, or libjpeg
// rejects the settings.
TJpegSpaces SpacesOf(TIOJPEGColorspace space) {
  switch (space) {
    case ioJPEG_GRAYLEV:
      return {vkjcsExtBGR, vkjcsGrayscale, 3};
    case ioJPEG_YCbCr:
      return {vkjcsExtBGR, vkjcsYCbCr, 3};
    case ioJPEG_CMYK:
      return {vkjcsCMYK, vkjcsCMYK, 4};
    case ioJPEG_YCbCrK:
      return {vkjcsCMYK, vkjcsYCCK, 4};
    case ioJPEG_RGB:
      return {vkjcsExtBGR, vkjcsRGB, 3};
  }
  return {vkjcsExtBGR, vkjcsYCbCr, 3};
}

// One 24-bit row of the source, blended onto white where an alpha channel says so (the blend
// of TVkBitmap::RemoveAlphaChannel: c + floor((c - 255) * a / 256) towards white).
void SourceRow(TVkBitmap& src, TVkBitmap* alpha, int y, uint8_t* out) {
  const int w = src.Width();
  const uint8_t* row = src.GetScanline(y);
  if (src.PixelFormat() == vk1g) {
    for (int x = 0; x < w; ++x) {
      const uint8_t v = RowBit(row, x) ? 255 : 0;
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
    }
  } else {
    std::copy(row, row + size_t(w) * 3, out);
  }
  if (!alpha) return;
  const uint8_t* a = alpha->GetScanline(y);
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) {
      uint8_t& v = out[3 * x + c];
      // With v = 0 and a = 128, -32640 >> 8 is -128 and the result 127. The floor makes a = 255
      // exact: v = 100 gives -39525 >> 8 = -155, so 100 again, where truncation would give 101.
      v = static_cast<uint8_t>(255 + (((v - 255) * a[x]) >> 8));  // arithmetic shift = floor
    }
}

// One call per row: with the CMYK profile in use, the colour engine transforms the whole row.
void RgbRowToCmyk(const uint8_t* bgr, uint8_t* cmyk, int width) {
  RGB2CMYKRow(reinterpret_cast<const TRGB*>(bgr), reinterpret_cast<TCMYK*>(cmyk),
              static_cast<size_t>(width));
}

// Must run after Comp_StartCompress and before the first row, the only time libjpeg accepts
// markers. The sort reorders the caller's own list.
void WriteMarkers(TVkNativeJPEG& jpeg, TIOParams& Params) {
  const bool profile = !Params.InputICCProfile.empty();
  if (profile)
    for (const auto& chunk : JpegSplitIccProfile(Params.InputICCProfile))
      jpeg.Comp_WriteMarker(kJpegMarkerAPP2, chunk.data(), unsigned(chunk.size()));
  // Stability matters: data split over several markers of one type must keep its sequence.
  std::stable_sort(Params.JPEG_MarkerList.begin(), Params.JPEG_MarkerList.end(),
                   [](const TIOMarker& a, const TIOMarker& b) { return a.Type < b.Type; });
  for (const auto& m : Params.JPEG_MarkerList) {
    // libjpeg writes its own APP14 for the colour spaces that need one, and a kept one could
    // contradict it. Oversized markers are dropped whole, not split.
    if (m.Type == kJpegMarkerAPP14 || m.Data.size() > kJpegMaxMarkerData) continue;
    // The profile written above replaces the chunks it was read from.
    if (profile && m.Type == kJpegMarkerAPP2 && m.Data.size() >= sizeof kJpegIccIdentifier &&
        std::equal(kJpegIccIdentifier, kJpegIccIdentifier + sizeof kJpegIccIdentifier,
                   m.Data.begin()))
      continue;
    jpeg.Comp_WriteMarker(m.Type, m.Data.data(), unsigned(m.Data.size()));
  }
}

}  // namespace

void JPEGWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                     TProgressRec& Progress) {
  const int w = Bitmap.Width(), h = Bitmap.Height();
  if (w <= 0 || h <= 0) {
    Progress.Fail(iecInvalid, "JPEG: cannot write an image of " + std::to_string(w) + " x " +
                                  std::to_string(h) + " pixels");
    return;
  }
  JpegPrepareMarkersForSave(Params);

  // Rows are taken as 24-bit (or 1-bit, expanded per row); other formats go through a copy.
  std::unique_ptr<TVkBitmap> copy;
  TVkBitmap* src = &Bitmap;
  // The conversion works on a copy, so the caller's bitmap keeps its pixel format.
  if (Bitmap.PixelFormat() != vk24RGB && Bitmap.PixelFormat() != vk1g) {
    copy = std::make_unique<TVkBitmap>();
    copy->Assign(Bitmap);
    copy->SetPixelFormat(vk24RGB);
    src = copy.get();
  }
  TVkBitmap* alpha = src->AlphaChannelOpt();
  if (alpha && alpha->SyncFull()) alpha = nullptr;

  TVkNativeJPEG jpeg;
  try {
    jpeg.CreateErrorManager();
    jpeg.Comp_AllocCompStruct();
    jpeg.Comp_SetErrorManager();
    jpeg.Comp_CreateCompress();
    jpeg.Comp_SetupWriteStream(Stream);

    const TJpegSpaces sp = SpacesOf(Params.JPEG_ColorSpace);
    jpeg.Comp_SetImageWidth(w);
    jpeg.Comp_SetImageHeight(h);
    jpeg.Comp_SetInputComponents(sp.components);
    jpeg.Comp_SetInColorSpace(sp.in);
    // The defaults depend on the input colour space and overwrite density, DCT method, Huffman and
    // smoothing settings, so this stays between the input space and all of those.
    jpeg.Comp_SetDefaults();
    jpeg.Comp_SetColorSpace(sp.file);
    jpeg.Comp_SetDensityUnit(1);
    // A missing or negative resolution becomes 300; the upper bound is what the 16-bit density
    // field can hold.
    jpeg.Comp_SetXDensity(std::clamp(Params.DpiX > 0 ? Params.DpiX : 300, 1, 65535));
    jpeg.Comp_SetYDensity(std::clamp(Params.DpiY > 0 ? Params.DpiY : 300, 1, 65535));
    jpeg.Comp_SetDCTMethod(static_cast<int>(Params.JPEG_DCTMethod));
    jpeg.Comp_SetOptimizeCoding(Params.JPEG_OptimalHuffman);
    jpeg.Comp_SetSmoothingFactor(std::clamp(Params.JPEG_Smooth, 0, 100));
    jpeg.Comp_SetQuality(std::clamp(Params.JPEG_Quality, 1, 100), true);
    // Factors are relative to the chroma planes' 1 x 1: luma 2 x 1 halves chroma width, 2 x 2
    // halves width and height, 1 x 1 keeps full chroma.
    if (Params.JPEG_ColorSpace == ioJPEG_YCbCr) {
      switch (Params.JPEG_CromaSubsampling) {
        case ioJPEG_MEDIUM:
          jpeg.Comp_SetSampleFactor(0, 2, 1);
          break;
        case ioJPEG_HIGH:
          jpeg.Comp_SetSampleFactor(0, 2, 2);
          break;
        case ioJPEG_NONE:
          jpeg.Comp_SetSampleFactor(0, 1, 1);
          break;
      }
      jpeg.Comp_SetSampleFactor(1, 1, 1);
      jpeg.Comp_SetSampleFactor(2, 1, 1);
    }
    // Choosing CMYK turned this header off, and the density set above is stored only there.
    if (Params.JPEG_ColorSpace == ioJPEG_CMYK) jpeg.Comp_SetWriteJFIFHeader(true);
    if (Params.JPEG_Progressive) jpeg.Comp_SimpleProgression();

    jpeg.Comp_StartCompress(true);
    WriteMarkers(jpeg, Params);

    std::vector<uint8_t> rgb(size_t(w) * 3), cmyk(sp.components == 4 ? size_t(w) * 4 : 0);
    for (int y = 0; y < h && !Progress.IsAborting(); ++y) {
      SourceRow(*src, alpha, y, rgb.data());
      uint8_t* row = rgb.data();
      if (sp.components == 4) {
        RgbRowToCmyk(rgb.data(), cmyk.data(), w);
        row = cmyk.data();
      }
      jpeg.Comp_WriteScanlines(&row, 1);
      Progress.Report(static_cast<int>(int64_t(y + 1) * 100 / h));
    }
    // After an abort rows are missing, and finishing would raise a libjpeg error; the stream is
    // then left incomplete.
    if (!Progress.IsAborting()) jpeg.Comp_FinishCompress();
  } catch (const EVkJpegError& e) {
    Progress.Fail(IsJpegWriteError(e.Code()) ? iecIOError : iecInvalid,
                  std::string("JPEG: ") + e.what());
  } catch (const std::exception& e) {
    Progress.Fail(std::string("JPEG: ") + e.what());
  }
  // Reached on success, failure and abort alike, which is why jpeg is declared outside the try
  // block.
  jpeg.Comp_CleanupWriteStream();
}

}  // namespace tessaly
