// From decoded TIFF samples to bitmap rows: unpacking of 1 to 64-bit samples, the conversion by
// photometric interpretation, and alpha from extra samples.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/vkpixeltypes.h"
#include "io/codecs/tiff/tiff_private.h"

namespace tessaly {

class TVkBitmap;

// The form of the decoded samples handed to the row writer (after JPEG decoding and YCbCr
// expansion the photometric interpretation may differ from the directory's).
struct TTiffSampleLayout {
  int Photometric = kPhotoRGB;
  int Samples = 3;
  int Bits = 8;
  int SampleFormat = kSampleFormatUInt;
  bool LittleEndian = true;  // byte order of multi-byte samples
};

class TTiffRowWriter {
 public:
  // Alpha (a vk8g mask of the image size) may be null; AlphaSample is the sample that carries
  // alpha (-1 none), Associated says the colours are premultiplied by it.
  TTiffRowWriter(const TTIFFReaderContext& Ctx, const TTiffSampleLayout& Layout, TVkBitmap& Bitmap,
                 TVkBitmap* Alpha, int AlphaSample, bool Associated,
                 const std::vector<TRGB>& Palette);
  // Converts N pixels of image row Y from X0 on; Src holds them in chunky order, the first
  // pixel starting at the first bit.
  void Put(int Y, int X0, int N, const uint8_t* Src);

 private:
  void Unpack(int N, const uint8_t* Src);
  void PutBits(int Y, int X0, int N, const uint8_t* Src);

  const TTIFFReaderContext& fCtx;
  TTiffSampleLayout fL;
  TVkBitmap& fBitmap;
  TVkBitmap* fAlpha;
  int fAlphaSample;
  bool fAssociated;
  std::vector<TRGB> fPalette;  // 2^bits entries at least, black where the file has none
  bool fGray, fInvert, fScaleLow, fMolli, fLargeImage;
  std::vector<uint8_t> fS8;    // 8-bit form of every sample
  std::vector<uint16_t> fS16;  // 16-bit form, for 16-bit bitmaps
  std::vector<float> fF;       // float form, for float bitmaps
  std::vector<uint8_t> fTmp;
  const uint8_t* fP8 = nullptr;  // the 8-bit samples of the current row
};

// The pixel format a page is decoded into (after the rules for NativePixelFormat).
TVkPixelFormat TIFFTargetFormat(const TTiffSampleLayout& L, bool Native);

// YCbCr data units (SubH x SubV luma samples, then Cb and Cr) of a chunk of Width x Rows pixels
// into 8-bit RGB samples, 3 a pixel.
void ExpandYCbCr(const uint8_t* In, size_t InSize, int Width, int Rows, int SubH, int SubV,
                 uint8_t* Out);

}  // namespace tessaly
