// TIOParams: the parameters of the image last read or about to be written, one group per format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkpixeltypes.h"
#include "io/vkiotypes.h"

namespace tessaly {

enum TIOBMPVersion : uint8_t {
  ioBMP_BM,
  ioBMP_BM3,
  ioBMP_BMOS2V1,
  ioBMP_BMOS2V2,
  ioBMP_V3,
  ioBMP_V4,
  ioBMP_V5,
};
enum TIOBMPCompression : uint8_t { ioBMP_UNCOMPRESSED, ioBMP_RLE };
// vkifAuto: entries of 256 pixels as PNG streams, smaller ones as bitmaps.
enum TIOICOFormat : uint8_t { vkifICO, vkifPNG, vkifAuto };
enum TVkGIFAction : uint8_t {
  ioGIF_None,
  ioGIF_DontRemove,
  ioGIF_DrawBackground,
  ioGIF_RestorePrev
};
// PAETH comes before UP.
enum TIOPNGFilter : uint8_t {
  ioPNG_FILTER_NONE,
  ioPNG_FILTER_SUB,
  ioPNG_FILTER_PAETH,
  ioPNG_FILTER_UP,
  ioPNG_FILTER_AVG,
  ioPNG_FILTER_ALL,
};
enum TIOJPEGColorspace : uint8_t {
  ioJPEG_RGB,
  ioJPEG_GRAYLEV,
  ioJPEG_YCbCr,
  ioJPEG_CMYK,
  ioJPEG_YCbCrK
};
enum TIOJPEGDctMethod : uint8_t { ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT };
enum TIOJPEGCromaSubsampling : uint8_t { ioJPEG_MEDIUM, ioJPEG_HIGH, ioJPEG_NONE };
enum TIOJPEGScale : uint8_t {
  ioJPEG_AUTOCALC,
  ioJPEG_FULLSIZE,
  ioJPEG_HALF,
  ioJPEG_QUARTER,
  ioJPEG_EIGHTH,
};
enum TIOTIFFCompression : uint8_t {
  ioTIFF_UNCOMPRESSED,
  ioTIFF_CCITT1D,
  ioTIFF_G3FAX1D,
  ioTIFF_G3FAX2D,
  ioTIFF_G4FAX,
  ioTIFF_LZW,
  ioTIFF_OLDJPEG,
  ioTIFF_JPEG,
  ioTIFF_PACKBITS,
  ioTIFF_ZIP,
  ioTIFF_DEFLATE,
  ioTIFF_UNKNOWN,
};
enum TIOTIFFPhotometInterpret : uint8_t {
  ioTIFF_WHITEISZERO,
  ioTIFF_BLACKISZERO,
  ioTIFF_RGB,
  ioTIFF_RGBPALETTE,
  ioTIFF_TRANSPMASK,
  ioTIFF_CMYK,
  ioTIFF_YCBCR,
  ioTIFF_CIELAB,
};
enum TIOByteOrder : uint8_t { ioBigEndian, ioLittleEndian };
enum TIOPCXCompression : uint8_t { ioPCX_UNCOMPRESSED, ioPCX_RLE };

// A width and height pair (ICO_Sizes).
struct TIOSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const TIOSize&) const = default;
};

// A JPEG marker kept for rewriting: type 0xE0..0xEF (APP0..APP15) or 0xFE (COM), data without
// the marker's own length field (the length is Data.size()).
struct TIOMarker {
  uint8_t Type = 0;
  std::vector<uint8_t> Data;
  bool operator==(const TIOMarker&) const = default;
};

// One IPTC data set (record, data set number, value bytes).
struct TIPTCItem {
  int Record = 0;
  int DataSet = 0;
  std::string Data;
  bool operator==(const TIPTCItem&) const = default;
};

// A calendar date and time (TGA_Date); Now() is the local time.
struct TIODateTime {
  int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0;
  static TIODateTime Now();
  bool operator==(const TIODateTime&) const = default;
};

// Process-wide defaults read whenever a TIOParams is reset.
struct TIODefaults {
  int JPEG_Quality = 80;
  TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
  TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;
  int DefaultDPI = 300;      // replaces any resolution below 2
  int AlphaThreshold = 225;  // PNG palette writing: alpha at or above is opaque
  // File extensions served by the system codec service, "*.ext;..." (none on this platform).
  std::string SystemCodecFileTypes;
};
TIODefaults& IODefaults();

constexpr int kICOMaxEntries = 32;

class TIOParams {
 public:
  TIOParams() { SetDefaultParams(); }

  // Every field to its default.
  void SetDefaultParams();
  // Resets what a reader reports (sizes, palette, counts, metadata and text lists), keeping
  // the fields that say what to read or how to write (ImageIndex, qualities, compressions...).
  void ResetInfo();
  // Values below 2 become the default resolution.
  void FixDpi();

  // What a header-only read (ParamsOnly) found about the bitmap a full read would give:
  // vkNull when the reader cannot tell from the header.
  TVkPixelFormat HeaderPixelFormat = vkNull;
  bool HeaderHasAlpha = false;

  // Common fields.
  TIOFileType FileType;
  std::string Filename;
  int BitsPerSample;
  int SamplesPerPixel;
  int Width;
  int Height;
  int DpiX;
  int DpiY;
  std::vector<TRGB> ColorMap;
  int ColorMapCount;
  bool NativePixelFormat;
  int LoadToWidth;
  int LoadToHeight;
  bool AutoScaleImport;
  int OriginalWidth;
  int OriginalHeight;
  bool IsResource;   // the stream holds a bare resource (no file header)
  bool GetMetaData;  // readers fill EXIF, IPTC and XMP

  // Which frame, page or icon to read; also sets TIFF_, GIF_, ICO_ and CUR_ImageIndex.
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int value);
  // Frames, pages or icons found; also sets TIFF_ImageCount and GIF_ImageCount.
  int ImageCount() const { return fImageCount; }
  void SetImageCount(int value);

  // BMP.
  TIOBMPVersion BMP_Version;
  TIOBMPCompression BMP_Compression;
  bool BMP_HandleTransparency;

  // ICO.
  int ICO_ImageIndex;
  std::array<TIOSize, kICOMaxEntries> ICO_Sizes;
  std::array<int, kICOMaxEntries> ICO_BitCount;
  TRGB ICO_Background;
  TIOICOFormat ICO_Format;

  // CUR.
  int CUR_ImageIndex;
  int CUR_XHotSpot;
  int CUR_YHotSpot;
  TRGB CUR_Background;

  // GIF.
  std::string GIF_Version;
  int GIF_ImageIndex;
  int GIF_ImageCount;
  int GIF_XPos;
  int GIF_YPos;
  int GIF_DelayTime;
  int GIF_WinWidth;
  int GIF_WinHeight;
  int GIF_Ratio;
  bool GIF_FlagTranspColor;
  TRGB GIF_TranspColor;
  TRGB GIF_Background;
  bool GIF_Interlaced;
  bool GIF_RAWLoad;
  TVkGIFAction GIF_Action;
  std::vector<std::string> GIF_Comments;

  // PNG.
  bool PNG_Interlaced;
  TRGB PNG_Background;
  TIOPNGFilter PNG_Filter;
  int PNG_Compression;
  std::vector<std::string> PNG_TextKeys;
  std::vector<std::string> PNG_TextValues;
  std::vector<std::string> PNG_Chunks;

  // JPEG.
  TIOJPEGColorspace JPEG_ColorSpace;
  int JPEG_Quality;
  TIOJPEGDctMethod JPEG_DCTMethod;
  TIOJPEGCromaSubsampling JPEG_CromaSubsampling;
  bool JPEG_OptimalHuffman;
  int JPEG_Smooth;
  bool JPEG_Progressive;
  TIOJPEGScale JPEG_Scale;
  int JPEG_ScaleUsed;
  std::vector<TIOMarker> JPEG_MarkerList;
  int JPEG_WarningTot;
  int JPEG_WarningCode;
  bool JPEG_GetExifThumbnail;
  bool JPEG_EnableAdjustOrientation;

  // TIFF.
  TIOTIFFCompression TIFF_Compression;
  TIOTIFFPhotometInterpret TIFF_PhotometInterpret;
  int TIFF_PlanarConf;
  int TIFF_ImageIndex;
  int TIFF_SubIndex;
  int TIFF_ImageCount;
  int TIFF_NewSubfileType;
  int TIFF_XPos;
  int TIFF_YPos;
  int TIFF_GetTile;
  std::string TIFF_DocumentName;
  std::string TIFF_ImageDescription;
  std::string TIFF_PageName;
  int TIFF_PageNumber;
  int TIFF_PageCount;
  int TIFF_Orientation;
  bool TIFF_EnableAdjustOrientation;
  int TIFF_JPEGQuality;
  TIOJPEGColorspace TIFF_JPEGColorSpace;
  int TIFF_FillOrder;
  int TIFF_ZIPCompression;
  TIOByteOrder TIFF_ByteOrder;
  int TIFF_StripCount;
  bool TIFF_BigTIFF;
  bool TIFF_Normalize32fImages;
  std::vector<uint8_t> TIFF_PhotoshopImageResources;
  std::vector<uint8_t> TIFF_PhotoshopImageSourceData;

  // TGA.
  int TGA_XPos;
  int TGA_YPos;
  bool TGA_Compressed;
  std::string TGA_Descriptor;
  std::string TGA_Author;
  std::string TGA_ImageName;
  TIODateTime TGA_Date;
  TRGB TGA_Background;
  double TGA_AspectRatio;
  double TGA_Gamma;
  bool TGA_GrayLevel;

  // PCX.
  int PCX_Version;
  TIOPCXCompression PCX_Compression;

  // Layers file: what a write asks for (VKN_SaveAsVersion -1: the current version) and what a
  // read found (VKN_Version, VKN_LayerCount).
  int VKN_Compression;
  int VKN_SaveAsVersion;
  bool VKN_StoreBackground;
  std::string VKN_Description;
  bool VKN_GetThumbnail;
  int VKN_Version;
  int VKN_LayerCount;

  // Netpbm.
  std::vector<std::string> PXM_Comments;

  // EXIF (main directory, EXIF directory and GPS directory).
  bool EXIF_HasEXIFData;
  std::string EXIF_ImageDescription;
  std::string EXIF_Make;
  std::string EXIF_Model;
  int EXIF_Orientation;
  double EXIF_XResolution;
  double EXIF_YResolution;
  int EXIF_ResolutionUnit;
  std::string EXIF_Software;
  std::string EXIF_DateTime;
  std::string EXIF_Artist;
  std::string EXIF_Copyright;
  std::vector<double> EXIF_WhitePoint;
  std::vector<double> EXIF_PrimaryChromaticities;
  std::vector<double> EXIF_YCbCrCoefficients;
  int EXIF_YCbCrPositioning;
  std::vector<double> EXIF_ReferenceBlackWhite;
  int EXIF_Rating;
  std::string EXIF_XPTitle;
  std::string EXIF_XPComment;
  std::string EXIF_XPAuthor;
  std::string EXIF_XPKeywords;
  std::string EXIF_XPSubject;
  double EXIF_ExposureTime;
  double EXIF_FNumber;
  int EXIF_ExposureProgram;
  int EXIF_ISOSpeedRatings;
  std::string EXIF_ExifVersion;
  std::string EXIF_DateTimeOriginal;
  std::string EXIF_DateTimeDigitized;
  double EXIF_ShutterSpeedValue;
  double EXIF_ApertureValue;
  double EXIF_ExposureBiasValue;
  double EXIF_MaxApertureValue;
  int EXIF_MeteringMode;
  int EXIF_LightSource;
  int EXIF_Flash;
  double EXIF_FocalLength;
  std::string EXIF_UserComment;
  int EXIF_ColorSpace;
  int EXIF_ExifImageWidth;
  int EXIF_ExifImageHeight;
  int EXIF_WhiteBalance;
  std::string EXIF_ImageUniqueID;
  std::string EXIF_GPSVersionID;
  std::string EXIF_GPSLatitudeRef;
  double EXIF_GPSLatitudeDegrees;
  double EXIF_GPSLatitudeMinutes;
  double EXIF_GPSLatitudeSeconds;
  std::string EXIF_GPSLongitudeRef;
  double EXIF_GPSLongitudeDegrees;
  double EXIF_GPSLongitudeMinutes;
  double EXIF_GPSLongitudeSeconds;
  int EXIF_GPSAltitudeRef;
  double EXIF_GPSAltitude;
  std::string EXIF_GPSDateStamp;
  std::string EXIF_GPSMapDatum;

  // IPTC list; IPTC_UserChanged says the program edited it since the read.
  std::vector<TIPTCItem> IPTC_Info;
  bool IPTC_UserChanged;

  // XMP packet text.
  std::string XMP_Info;

  // The colour profile found in the file (raw ICC bytes), empty when none.
  std::vector<uint8_t> InputICCProfile;

 private:
  void ResetEXIF();

  int fImageIndex;
  int fImageCount;
};

}  // namespace tessaly
