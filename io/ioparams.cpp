/*
 * Gives an image parameter record its starting values and brings it back to them, either in full
 * or just for what a reader reports. The full reset sets the read and write options, then calls
 * the partial one, which in turn clears the EXIF group. Both take the default resolution from a
 * process-wide defaults object that callers can change, and the full reset also takes JPEG
 * settings from it. The frame index and count are held once privately and copied into per-format
 * fields, so they should be changed through their setters.
 */
#include "io/ioparams.h"

#include <ctime>

namespace tessaly {

namespace {
constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};
}  // namespace

// The C library counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
// year 2024, month 1.
TIODateTime TIODateTime::Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The object is built on the first call, so a TIOParams constructed during static initialisation
// still finds it ready. A change made through the reference reaches an existing TIOParams only
// when that is next reset.
TIODefaults& IODefaults() {
  static TIODefaults defaults;
  return defaults;
}

// The copying goes one way: assigning TIFF_ImageIndex directly leaves ImageIndex() and the other
// formats' copies as they were. The value is stored without a range check.
void TIOParams::SetImageIndex(int value) {
  fImageIndex = value;
  TIFF_ImageIndex = value;
  GIF_ImageIndex = value;
  ICO_ImageIndex = value;
  CUR_ImageIndex = value;
}

void TIOParams::SetImageCount(int value) {
  fImageCount = value;
  TIFF_ImageCount = value;
  GIF_ImageCount = value;
}

// Each axis is tested on its own: with DefaultDPI at 300, a pair of 1 and 72 becomes 300 and 72.
void TIOParams::FixDpi() {
  if (DpiX < 2) DpiX = IODefaults().DefaultDPI;
  if (DpiY < 2) DpiY = IODefaults().DefaultDPI;
}

// The list is kept by hand, so a new EXIF field must be added here, or it would carry one image's
// value over to the next.
void TIOParams::ResetEXIF() {
  EXIF_HasEXIFData = false;
  EXIF_ImageDescription.clear();
  EXIF_Make.clear();
  EXIF_Model.clear();
  EXIF_Orientation = 0;
  EXIF_XResolution = 0;
  EXIF_YResolution = 0;
  EXIF_ResolutionUnit = 0;
  EXIF_Software.clear();
  EXIF_DateTime.clear();
  EXIF_Artist.clear();
  EXIF_Copyright.clear();
  EXIF_WhitePoint.clear();
  EXIF_PrimaryChromaticities.clear();
  EXIF_YCbCrCoefficients.clear();
  EXIF_YCbCrPositioning = 0;
  EXIF_ReferenceBlackWhite.clear();
  EXIF_Rating = 0;
  EXIF_XPTitle.clear();
  EXIF_XPComment.clear();
  EXIF_XPAuthor.clear();
  EXIF_XPKeywords.clear();
  EXIF_XPSubject.clear();
  EXIF_ExposureTime = 0;
  EXIF_FNumber = 0;
  EXIF_ExposureProgram = 0;
  EXIF_ISOSpeedRatings = 0;
  EXIF_ExifVersion.clear();
  EXIF_DateTimeOriginal.clear();
  EXIF_DateTimeDigitized.clear();
  EXIF_ShutterSpeedValue = 0;
  EXIF_ApertureValue = 0;
  EXIF_ExposureBiasValue = 0;
  EXIF_MaxApertureValue = 0;
  EXIF_MeteringMode = 0;
  EXIF_LightSource = 0;
  EXIF_Flash = 0;
  EXIF_FocalLength = 0;
  EXIF_UserComment.clear();
  EXIF_ColorSpace = 0;
  EXIF_ExifImageWidth = 0;
  EXIF_ExifImageHeight = 0;
  EXIF_WhiteBalance = 0;
  EXIF_ImageUniqueID.clear();
  EXIF_GPSVersionID.clear();
  EXIF_GPSLatitudeRef.clear();
  EXIF_GPSLatitudeDegrees = 0;
  EXIF_GPSLatitudeMinutes = 0;
  EXIF_GPSLatitudeSeconds = 0;
  EXIF_GPSLongitudeRef.clear();
  EXIF_GPSLongitudeDegrees = 0;
  EXIF_GPSLongitudeMinutes = 0;
  EXIF_GPSLongitudeSeconds = 0;
  EXIF_GPSAltitudeRef = 0;
  EXIF_GPSAltitude = 0;
  EXIF_GPSDateStamp.clear();
  EXIF_GPSMapDatum.clear();
}

void TIOParams::ResetInfo() {
  HeaderPixelFormat = vkNull;
  HeaderHasAlpha = false;
  Width = 0;
  Height = 0;
  OriginalWidth = 0;
  OriginalHeight = 0;
  DpiX = IODefaults().DefaultDPI;
  DpiY = IODefaults().DefaultDPI;
  ColorMap.clear();
  ColorMapCount = 0;
  // Goes through the setter so that the TIFF and GIF copies drop to 0 too.
  SetImageCount(0);
  GIF_Comments.clear();
  PNG_TextKeys.clear();
  PNG_TextValues.clear();
  PNG_Chunks.clear();
  JPEG_MarkerList.clear();
  JPEG_WarningTot = 0;
  JPEG_WarningCode = 0;
  TIFF_DocumentName.clear();
  TIFF_ImageDescription.clear();
  TIFF_PageName.clear();
  TIFF_PhotoshopImageResources.clear();
  TIFF_PhotoshopImageSourceData.clear();
  PXM_Comments.clear();
  ResetEXIF();
  IPTC_Info.clear();
  IPTC_UserChanged = false;
  XMP_Info.clear();
  InputICCProfile.clear();
}

// The constructor relies on this to initialise the many members declared without a value, so a new
// number, flag or enumeration needs a line here or in ResetInfo.
void TIOParams::SetDefaultParams() {
  const TIODefaults& d = IODefaults();
  FileType = ftUnknown;
  Filename.clear();
  BitsPerSample = 8;
  SamplesPerPixel = 3;
  NativePixelFormat = false;
  VKN_Compression = -1;
  VKN_SaveAsVersion = -1;
  VKN_StoreBackground = true;
  VKN_Description.clear();
  VKN_GetThumbnail = false;
  VKN_Version = 0;
  VKN_LayerCount = 0;
  LoadToWidth = 0;
  LoadToHeight = 0;
  AutoScaleImport = false;
  IsResource = false;
  GetMetaData = true;

  BMP_Version = ioBMP_BM3;
  BMP_Compression = ioBMP_UNCOMPRESSED;
  BMP_HandleTransparency = false;

  ICO_Sizes.fill(TIOSize{});
  ICO_BitCount.fill(0);
  ICO_BitCount[0] = 8;
  ICO_Background = kWhite;
  ICO_Format = vkifAuto;

  CUR_XHotSpot = 0;
  CUR_YHotSpot = 0;
  CUR_Background = kWhite;

  GIF_Version = "GIF89a";
  GIF_XPos = 0;
  GIF_YPos = 0;
  GIF_DelayTime = 0;
  GIF_WinWidth = 0;
  GIF_WinHeight = 0;
  GIF_Ratio = 0;
  GIF_FlagTranspColor = false;
  GIF_TranspColor = kBlack;
  GIF_Background = kBlack;
  GIF_Interlaced = false;
  GIF_RAWLoad = false;
  GIF_Action = ioGIF_DrawBackground;

  PNG_Interlaced = false;
  PNG_Background = kBlack;
  PNG_Filter = ioPNG_FILTER_NONE;
  PNG_Compression = 5;

  JPEG_ColorSpace = ioJPEG_YCbCr;
  JPEG_Quality = d.JPEG_Quality;
  JPEG_DCTMethod = d.JPEG_DCTMethod;
  JPEG_CromaSubsampling = ioJPEG_HIGH;
  JPEG_OptimalHuffman = false;
  JPEG_Smooth = 0;
  JPEG_Progressive = false;
  JPEG_Scale = d.JPEG_Scale;
  JPEG_ScaleUsed = 1;
  JPEG_GetExifThumbnail = false;
  JPEG_EnableAdjustOrientation = false;

  TIFF_Compression = ioTIFF_UNCOMPRESSED;
  TIFF_PhotometInterpret = ioTIFF_RGB;
  TIFF_PlanarConf = 1;
  TIFF_SubIndex = -1;
  TIFF_NewSubfileType = 0;
  TIFF_XPos = 0;
  TIFF_YPos = 0;
  TIFF_GetTile = -1;
  TIFF_PageNumber = -1;
  TIFF_PageCount = -1;
  TIFF_Orientation = 1;
  TIFF_EnableAdjustOrientation = false;
  TIFF_JPEGQuality = d.JPEG_Quality;
  TIFF_JPEGColorSpace = ioJPEG_YCbCr;
  TIFF_FillOrder = 1;
  TIFF_ZIPCompression = 1;
  TIFF_ByteOrder = ioLittleEndian;
  TIFF_StripCount = 0;
  TIFF_BigTIFF = false;
  TIFF_Normalize32fImages = false;

  TGA_XPos = 0;
  TGA_YPos = 0;
  TGA_Compressed = true;
  TGA_Descriptor.clear();
  TGA_Author.clear();
  TGA_ImageName.clear();
  // Taken at the moment of the reset, so two records reset at different times can differ in this
  // field.
  TGA_Date = TIODateTime::Now();
  TGA_Background = kBlack;
  TGA_AspectRatio = 1.0;
  TGA_Gamma = 2.2;
  TGA_GrayLevel = false;

  PCX_Version = 5;
  PCX_Compression = ioPCX_RLE;

  SetImageIndex(0);
  // Supplies the remaining fields, such as Width, Height and the resolution, which are not set
  // above.
  ResetInfo();
}

}  // namespace tessaly
