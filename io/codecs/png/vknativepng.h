// Thin adapters over libpng, one for reading and one for writing. Each operation is named after
// the libpng call it makes. A libpng error never unwinds through C code: it returns to the
// adapter operation that made the call, which then raises EVkPngError with libpng's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/vkpixeltypes.h"

// libpng's own types stay out of this header.
struct png_struct_def;
struct png_info_def;
struct png_text_struct;

namespace tessaly {

// A libpng error reported through its error callback (message as libpng wrote it).
class EVkPngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libpng's messages for a failed stream callback.
constexpr const char* kPngReadErrorMessage = "Read Error";
constexpr const char* kPngWriteErrorMessage = "Write Error";

// Version passed to the libpng create calls.
extern const char* const kVkPngLibVersion;

class TVkNativePngR {
 public:
  // Fills buffer with up to count bytes and answers how many arrived.
  using TReadFunction = std::function<size_t(uint8_t* buffer, size_t count)>;

  TVkNativePngR() = default;
  ~TVkNativePngR();
  TVkNativePngR(const TVkNativePngR&) = delete;
  TVkNativePngR& operator=(const TVkNativePngR&) = delete;

  void Decomp_destroy();
  // Creates the read and info structures with the error and warning callbacks; False when
  // either cannot be created.
  bool Decomp_create();
  // Installs the read callback; fewer bytes than asked for is a libpng error.
  void Decomp_setReadFunction(TReadFunction read);
  // zTXt and iTXt chunks are passed over unread (for files whose compressed text is too large).
  void Decomp_ignoreCompressedText();
  void Decomp_readInfo();
  void Decomp_getIHDR(uint32_t& width, uint32_t& height, int& filterType, int& compressionType,
                      int& interlaceType, int& colorType, int& bitDepth);
  // Number of text chunks; starts the getText* cursor at the first one.
  int Decomp_getText();
  // The bKGD colour as 8-bit components (the palette entry for palette images, the sample
  // scaled from the bit depth otherwise), or def when there is no bKGD chunk.
  TRGB Decomp_getBackground(const TRGB& def);
  void Decomp_setExpand();
  void Decomp_setStrip16();
  void Decomp_setPacking();
  void Decomp_setGrayToRGB();
  void Decomp_setBGR();
  void Decomp_setSwap();
  void Decomp_setTRNStoAlpha();
  // Turns on interlace handling; answers the number of passes.
  int Decomp_setInterlaceHandling();
  void Decomp_readUpdateInfo();
  uint32_t Decomp_getXPixelsPerMeter();
  uint32_t Decomp_getYPixelsPerMeter();
  // Number of PLTE entries; starts the getPalette cursor at entry 0.
  int Decomp_getPalette();
  TRGB getPalette() const;
  bool getPaletteNext();
  int Decomp_getInterlaceType();
  int Decomp_getChannels();
  // Bytes per row after the transformations (not one of the 1.2 operations; sizes buffers).
  size_t Decomp_getRowBytes();
  void Decomp_readRows(uint8_t** rows, uint32_t count);
  void Decomp_readEnd();
  // The tRNS alpha values of a palette image; False when there are none.
  bool Decomp_getTRNS(std::vector<uint8_t>& alphas);
  // The transparent gray level of a gray image's tRNS chunk; false when there is none.
  bool Decomp_getTRNSGray(int& level);
  // True when the num bytes of sig from start match the PNG signature.
  static bool sigCmp(const uint8_t* sig, size_t start, size_t num);
  std::string getTextKey() const;
  std::string getTextText() const;
  bool getTextNext();
  // EXIF through libpng is not used: the pre-scan reads eXIf itself.
  void Decomp_getExif() {}

 private:
  friend struct TVkPngCallbacks;
  template <class F>
  void Call(F&& f);

  png_struct_def* fPng = nullptr;
  png_info_def* fInfo = nullptr;
  TReadFunction fRead;
  std::string fError;
  png_text_struct* fText = nullptr;
  int fTextCount = 0, fTextIndex = 0;
  int fPaletteCount = 0, fPaletteIndex = 0;
  std::vector<TRGB> fPalette;
};

class TVkNativePngW {
 public:
  // Writes count bytes; False on a short write (a libpng error then ends the write).
  using TWriteFunction = std::function<bool(const uint8_t* buffer, size_t count)>;

  TVkNativePngW() = default;
  ~TVkNativePngW();
  TVkNativePngW(const TVkNativePngW&) = delete;
  TVkNativePngW& operator=(const TVkNativePngW&) = delete;

  void Comp_destroy();
  bool Comp_create();
  void Comp_setWriteFunction(TWriteFunction write);
  void setPalette(const std::vector<TRGB>& palette);
  void setTRNS(const std::vector<uint8_t>& alphas);
  void setIHDR(uint32_t width, uint32_t height, int filterType, int compressionType,
               int interlaceType, int colorType, int bitDepth);
  void setPHYS(uint32_t x, uint32_t y, int unit);
  void setFilter(int method, int filterMask);
  // bKGD: the palette index for palette images, else the colour (each component × 257).
  void setBackground(int paletteIndex, const TRGB& color);
  void setCompressionLevel(int level);
  void setBGR();
  void Comp_writeInfo();
  int Comp_setInterlaceHandling();
  void Comp_writeRows(uint8_t** rows, uint32_t count);
  void Comp_writeEnd();
  // Hands the text list to libpng.
  void Comp_setText();
  void createTextList(int count);
  void textListSet(int index, int compression, const std::string& text, const std::string& key);
  void destroyTextList();
  void setExif() {}

 private:
  friend struct TVkPngCallbacks;
  template <class F>
  void Call(F&& f);

  png_struct_def* fPng = nullptr;
  png_info_def* fInfo = nullptr;
  TWriteFunction fWrite;
  std::string fError;
  int fColorType = 0;
  int fBitDepth = 0;
  struct TTextItem {
    int compression = -1;
    std::string key, text;
  };
  std::vector<TTextItem> fTextList;
};

}  // namespace tessaly
