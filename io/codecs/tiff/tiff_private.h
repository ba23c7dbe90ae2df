// What the TIFF reader, its row conversion, its JPEG path and the writer share: the reader's
// per-page context and the helpers between a directory and TIOParams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/codecs/tiff/tiff_facts.h"
#include "io/codecs/tiff/vkxClasses.h"
#include "io/ioparams.h"
#include "io/vkprogress.h"

namespace tessaly {

class TVkBitmap;
class TStream;

// The fields of one page that decoding needs, with the defaults of a missing tag applied.
struct TTIFFReaderContext {
  int64_t ImageWidth = 0;
  int64_t ImageHeight = 0;
  int SamplesPerPixel = 1;
  int BitsPerSample = 1;
  int64_t RowsPerStrip = 0;
  int64_t TileWidth = -1;
  int64_t TileLength = -1;
  int PhotometricInterpretation = kPhotoRGB;
  int PlanarConfiguration = 1;
  int Orientation = 1;
  int Compression = kCompNone;
  int SampleFormat = kSampleFormatUInt;
  std::vector<int64_t> StripOffsets, StripByteCounts, TileOffsets, TileByteCounts;
  std::vector<uint16_t> ColorMap;  // all red, then green, then blue
  int Predictor = kPredictorNone;
  std::vector<uint8_t> JPEGTables;
  uint32_t T4Options = 0;
  uint32_t T6Options = 0;
  int FillOrder = 1;
  std::string Software;
  int YCbCrSubSampling[2] = {2, 2};
  // Old-style JPEG.
  int JPEGProc = 1;
  int64_t JPEGInterchangeFormat = 0;
  int64_t JPEGInterchangeFormatLength = 0;
  int JPEGRestartInterval = 0;
  std::vector<int64_t> JPEGQTables, JPEGDCTables, JPEGACTables;
  bool LittleEndian = true;
  bool IgnoreAlpha = false;
  int ExtraSamples = 0;       // the first value
  int ExtraSamplesCount = 0;  // values given
  int ExtraSamplesVal[kMaxExtraSamples] = {};
  uint64_t MainIFD = 0, ExifIFD = 0, GpsIFD = 0, InteropIFD = 0;
  const TVkTIFFIFDReader* Ifd = nullptr;  // the page's directory, for data the tags point to
};

// Reads the tags of the loaded directory into Ctx; False (with Progress failed) when they are
// inconsistent (BitsPerSample values that differ).
bool ReadTIFFContext(const TVkTIFFIFDReader& Ifd, TTIFFReaderContext& Ctx,
                     const TProgressRec& Progress);

// The EXIF fields of the main directory, the EXIF directory, its interoperability directory and
// the GPS directory into Params (EXIF_HasEXIFData when an EXIF directory exists).
void ReadTIFFExif(const TVkTIFFIFDReader& Main, TTIFFReaderContext& Ctx, TIOParams& Params);
// Raw IPTC data sets (tag 33723) into Params.IPTC_Info.
void ReadTIFFIptc(const std::vector<uint8_t>& Raw, TIOParams& Params);
// Writes the EXIF main-directory tags into Ifd and, when there are any, an EXIF and a GPS
// sub-directory (their data goes to the stream at once; Base as for the directory writer).
// False when a write fell short.
bool WriteTIFFExif(TVkTIFFIFDWriter& Ifd, TStream& Stream, int64_t Base, const TIOParams& Params);

// Photometric code and TIOTIFFPhotometInterpret, compression code and TIOTIFFCompression.
TIOTIFFPhotometInterpret TIFFPhotometricOf(int Code);
TIOTIFFCompression TIFFCompressionOf(int Code, uint32_t T4Options);

// Decodes one JPEG-compressed strip or tile (compression 7, with the JPEGTables) or an old-style
// JPEG strip (compression 6 built from its tables) into Out: Width x Rows pixels of Samples
// 8-bit samples (RGB, gray or CMYK ink amounts) in chunky order. False when it cannot.
bool DecodeTIFFJpegChunk(const TTIFFReaderContext& Ctx, const uint8_t* Data, size_t Size, int Width,
                         int Rows, int Samples, uint8_t* Out, std::string& Error);
// Decodes a whole old-style JPEG page whose strips are the pieces of one scan, built from the
// table tags; False (nothing changed) when the page is not of that form or does not decode.
bool DecodeTIFFOJpegScan(const TTIFFReaderContext& Ctx, TVkBitmap& Bitmap, TIOParams& Params);
// Decodes a whole old-style JPEG page held as one interchange-format stream.
// Strips outside that stream hold the scan's data and are appended to it.
bool DecodeTIFFOJpegStream(const TTIFFReaderContext& Ctx, TStream& Stream, int64_t Offset,
                           int64_t Length, TVkBitmap& Bitmap, TIOParams& Params,
                           TProgressRec& Progress);

}  // namespace tessaly
