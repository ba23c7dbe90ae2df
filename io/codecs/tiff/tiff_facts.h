// On-disk facts of TIFF files: header sizes, directory entries, field types, tags, compression
// and photometric codes.
#pragma once

#include <cstdint>

namespace tessaly {

// ---- Header ----
constexpr uint8_t kTiffLittleMark[2] = {'I', 'I'};
constexpr uint8_t kTiffBigMark[2] = {'M', 'M'};
constexpr uint16_t kTiffVersionClassic = 42;
constexpr uint16_t kTiffVersionBig = 43;
constexpr int kTiffClassicHeaderSize = 8;   // mark, version, 4-byte first IFD offset
constexpr int kTiffBigHeaderSize = 16;      // mark, 43, offset size 8, 0, 8-byte offset
constexpr uint16_t kTiffBigOffsetSize = 8;  // the word after version 43
constexpr int kTiffClassicEntrySize = 12;   // tag 2, type 2, count 4, value or offset 4
constexpr int kTiffBigEntrySize = 20;       // tag 2, type 2, count 8, value or offset 8

// The header as read: byte order, variant and the first directory's offset.
struct TTiffHeader {
  bool LittleEndian = true;
  bool BigTIFF = false;
  uint64_t FirstIFD = 0;
};

// One directory entry, values in host order. Value holds the entry's value field as stored
// (the data itself when it fits, else its offset).
struct TTiffEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint64_t Count = 0;
  uint8_t Value[8] = {};  // raw bytes of the value field, in the file's byte order
  uint64_t Offset = 0;    // the value field read as an offset
};

// ---- Field types ----
enum TTiffFieldType : uint16_t {
  kTiffByte = 1,
  kTiffAscii = 2,
  kTiffShort = 3,
  kTiffLong = 4,
  kTiffRational = 5,
  kTiffSByte = 6,
  kTiffUndefined = 7,
  kTiffSShort = 8,
  kTiffSLong = 9,
  kTiffSRational = 10,
  kTiffFloat = 11,
  kTiffDouble = 12,
  kTiffIFD = 13,
  kTiffLong8 = 16,
  kTiffSLong8 = 17,
  kTiffIFD8 = 18,
};
// Bytes of one value of a type; 0 for an unknown type.
constexpr int TiffTypeSize(uint16_t type) {
  switch (type) {
    case kTiffByte:
    case kTiffAscii:
    case kTiffSByte:
    case kTiffUndefined:
      return 1;
    case kTiffShort:
    case kTiffSShort:
      return 2;
    case kTiffLong:
    case kTiffSLong:
    case kTiffFloat:
    case kTiffIFD:
      return 4;
    case kTiffRational:
    case kTiffSRational:
    case kTiffDouble:
    case kTiffLong8:
    case kTiffSLong8:
    case kTiffIFD8:
      return 8;
    default:
      return 0;
  }
}

// ---- Tags ----
enum TTiffTag : uint16_t {
  kTagNewSubfileType = 254,
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagFillOrder = 266,
  kTagDocumentName = 269,
  kTagImageDescription = 270,
  kTagMake = 271,
  kTagModel = 272,
  kTagStripOffsets = 273,
  kTagOrientation = 274,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagPlanarConfig = 284,
  kTagPageName = 285,
  kTagXPosition = 286,
  kTagYPosition = 287,
  kTagT4Options = 292,
  kTagT6Options = 293,
  kTagResolutionUnit = 296,
  kTagPageNumber = 297,
  kTagTransferFunction = 301,
  kTagSoftware = 305,
  kTagDateTime = 306,
  kTagArtist = 315,
  kTagWhitePoint = 318,
  kTagPrimaryChromaticities = 319,
  kTagPredictor = 317,
  kTagColorMap = 320,
  kTagTileWidth = 322,
  kTagTileLength = 323,
  kTagTileOffsets = 324,
  kTagTileByteCounts = 325,
  kTagBadFaxLines = 326,
  kTagCleanFaxData = 327,
  kTagSubIFDs = 330,
  kTagInkSet = 332,
  kTagExtraSamples = 338,
  kTagSampleFormat = 339,
  kTagJPEGTables = 347,
  kTagJPEGProc = 512,
  kTagJPEGInterchangeFormat = 513,
  kTagJPEGInterchangeFormatLength = 514,
  kTagJPEGRestartInterval = 515,
  kTagJPEGLosslessPredictors = 517,
  kTagJPEGPointTransforms = 518,
  kTagJPEGQTables = 519,
  kTagJPEGDCTables = 520,
  kTagJPEGACTables = 521,
  kTagYCbCrCoefficients = 529,
  kTagYCbCrSubSampling = 530,
  kTagYCbCrPositioning = 531,
  kTagReferenceBlackWhite = 532,
  kTagXMP = 700,
  kTagRating = 18246,
  kTagCopyright = 33432,
  kTagExposureTime = 33434,
  kTagFNumber = 33437,
  kTagIPTC = 33723,
  kTagPhotoshop = 34377,
  kTagExifIFD = 34665,
  kTagICCProfile = 34675,
  kTagExposureProgram = 34850,
  kTagGpsIFD = 34853,
  kTagISOSpeedRatings = 34855,
  kTagExifVersion = 36864,
  kTagDateTimeOriginal = 36867,
  kTagDateTimeDigitized = 36868,
  kTagShutterSpeedValue = 37377,
  kTagApertureValue = 37378,
  kTagExposureBiasValue = 37380,
  kTagMaxApertureValue = 37381,
  kTagMeteringMode = 37383,
  kTagLightSource = 37384,
  kTagFlash = 37385,
  kTagFocalLength = 37386,
  kTagImageSourceData = 37724,
  kTagUserComment = 37510,
  kTagXPTitle = 40091,
  kTagXPComment = 40092,
  kTagXPAuthor = 40093,
  kTagXPKeywords = 40094,
  kTagXPSubject = 40095,
  kTagColorSpace = 40961,
  kTagExifImageWidth = 40962,
  kTagExifImageHeight = 40963,
  kTagInteropIFD = 40965,
  kTagWhiteBalance = 41987,
  kTagImageUniqueID = 42016,
};

// GPS directory tags.
enum TTiffGpsTag : uint16_t {
  kGpsVersionID = 0,
  kGpsLatitudeRef = 1,
  kGpsLatitude = 2,
  kGpsLongitudeRef = 3,
  kGpsLongitude = 4,
  kGpsAltitudeRef = 5,
  kGpsAltitude = 6,
  kGpsMapDatum = 18,
  kGpsDateStamp = 29,
};

// ---- Compression codes ----
enum TTiffCompressionCode : uint16_t {
  kCompNone = 1,
  kCompCCITTRLE = 2,  // modified Huffman
  kCompCCITTFax3 = 3,
  kCompCCITTFax4 = 4,
  kCompLZW = 5,
  kCompOJPEG = 6,
  kCompJPEG = 7,
  kCompAdobeDeflate = 8,
  kCompPackBits = 32773,
  kCompDeflate = 32946,
};
constexpr uint32_t kT4Options2D = 1;            // bit 0 of T4Options: 2-D coding
constexpr uint32_t kT4OptionsUncompressed = 2;  // bit 1: uncompressed mode allowed

// ---- Photometric interpretation codes ----
enum TTiffPhotometricCode : uint16_t {
  kPhotoWhiteIsZero = 0,
  kPhotoBlackIsZero = 1,
  kPhotoRGB = 2,
  kPhotoPalette = 3,
  kPhotoMask = 4,
  kPhotoSeparated = 5,  // CMYK
  kPhotoYCbCr = 6,
  kPhotoCIELab = 8,
};

// ---- Other field values ----
constexpr uint16_t kPredictorNone = 1;
constexpr uint16_t kPredictorHorizontal = 2;
constexpr uint16_t kPredictorFloat = 3;
constexpr uint16_t kSampleFormatUInt = 1;
constexpr uint16_t kSampleFormatInt = 2;
constexpr uint16_t kSampleFormatFloat = 3;
constexpr uint16_t kExtraUnspecified = 0;
constexpr uint16_t kExtraAssociatedAlpha = 1;
constexpr uint16_t kExtraUnassociatedAlpha = 2;
constexpr uint16_t kResUnitInch = 2;
constexpr uint16_t kResUnitCentimetre = 3;
constexpr int kMaxExtraSamples = 10;  // ExtraSamples values kept
constexpr int kMaxOJpegComponents = 7;

}  // namespace tessaly
