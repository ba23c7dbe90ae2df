// The libpng error trampoline lives here and nowhere else: the error callback records the
// message and jumps back to the setjmp of the adapter operation running libpng (Call), which
// raises EVkPngError from C++ code. No C++ object with a destructor lives in a frame that the
// jump skips: the callbacks finish their C++ work before they call png_error.
#include "io/codecs/png/vknativepng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace tessaly {

// libpng 1.6 still accepts the 1.2-series calls used here; its own version is asked for, as
// png_create_*_struct rejects a different major/minor version.
const char* const kVkPngLibVersion = PNG_LIBPNG_VER_STRING;

// These are the functions libpng calls back, made static so that they can be passed as plain C
// function pointers. Both the error pointer and the io pointer hold the adapter itself, which is
// how each callback finds fError, fRead or fWrite. The adapters befriend this struct to give it
// access to those private fields.
struct TVkPngCallbacks {
  // The message is copied into fError first because control does not come back after the jump;
  // Call then reads it from there.
  template <class Adapter>
  [[noreturn]] static void Error(png_structp png, png_const_charp message) {
    auto* self = static_cast<Adapter*>(png_get_error_ptr(png));
    self->fError = message ? message : "libpng error";
    png_longjmp(png, 1);
  }
  // Warnings are dropped. Installing an empty handler also keeps libpng from using its default
  // one, which prints to stderr.
  static void Warning(png_structp, png_const_charp) {}

  // A missing callback counts as zero bytes, and an exception from the callback is reduced to a
  // flag, since it must not unwind through libpng's C frames. The caller therefore sees only the
  // fixed read message, not the original exception. png_error is called outside the catch block,
  // so the caught exception is already released when the jump happens.
  static void Read(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<TVkNativePngR*>(png_get_io_ptr(png));
    size_t got = 0;
    bool failed = false;
    try {
      got = self->fRead ? self->fRead(data, length) : 0;
    } catch (...) {
      failed = true;
    }
    if (failed || got < length) png_error(png, kPngReadErrorMessage);
  }

  static void Write(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<TVkNativePngW*>(png_get_io_ptr(png));
    bool ok = false;
    try {
      ok = self->fWrite && self->fWrite(data, length);
    } catch (...) {
      ok = false;
    }
    if (!ok) png_error(png, kPngWriteErrorMessage);
  }
  // Nothing is buffered here, but the function must exist: given a null flush callback, libpng
  // falls back to one that treats the io pointer as a FILE*, and here that pointer is the adapter.
  static void Flush(png_structp) {}
};

// Runs f, which calls libpng; a libpng error comes back here through longjmp and is raised.
template <class F>
void TVkNativePngR::Call(F&& f) {
  if (!fPng) throw EVkPngError("PNG reader not created");
  // The jump target is set again for every operation, because the frame of the previous Call is
  // gone once it returns. A libpng function that can fail must therefore run inside Call. Whatever
  // f had stored in its caller's locals before an error is never used, as the throw leaves that
  // caller too.
  if (setjmp(png_jmpbuf(fPng))) throw EVkPngError(fError);
  f();
}

template <class F>
void TVkNativePngW::Call(F&& f) {
  if (!fPng) throw EVkPngError("PNG writer not created");
  if (setjmp(png_jmpbuf(fPng))) throw EVkPngError(fError);
  f();
}

// ---------------------------------------------------------------------------------------------
// Reader

TVkNativePngR::~TVkNativePngR() {
  Decomp_destroy();
}

// This can be called repeatedly. fText points into memory owned by the info structure, so the text
// cursor is reset with it; fPalette is a copy and stays readable.
void TVkNativePngR::Decomp_destroy() {
  if (fPng) png_destroy_read_struct(&fPng, fInfo ? &fInfo : nullptr, nullptr);
  fPng = nullptr;
  fInfo = nullptr;
  fText = nullptr;
  fTextCount = fTextIndex = 0;
}

bool TVkNativePngR::Decomp_create() {
  Decomp_destroy();
  // libpng keeps this as its error pointer, so the adapter must stay at one address while the
  // structure exists; that is why copying is deleted.
  fPng = png_create_read_struct(kVkPngLibVersion, this, TVkPngCallbacks::Error<TVkNativePngR>,
                                TVkPngCallbacks::Warning);
  if (!fPng) return false;
  fInfo = png_create_info_struct(fPng);
  if (!fInfo) {
    Decomp_destroy();
    return false;
  }
  // Recoverable faults such as extra compressed data after the image are warnings, as the
  // reader ignores them and goes on.
  png_set_benign_errors(fPng, 1);
  return true;
}

// Call this after each successful Decomp_create: fRead survives a destroy, but a new libpng
// structure does not know the callback.
void TVkNativePngR::Decomp_setReadFunction(TReadFunction read) {
  fRead = std::move(read);
  png_set_read_fn(fPng, this, TVkPngCallbacks::Read);
}

// This has to come before Decomp_readInfo, which already reads the chunks in front of the image.
// Plain tEXt chunks are still read.
void TVkNativePngR::Decomp_ignoreCompressedText() {
  static const png_byte kChunks[] = "zTXt\0iTXt";  // two names, each ending in 0
  Call([&] { png_set_keep_unknown_chunks(fPng, PNG_HANDLE_CHUNK_NEVER, kChunks, 2); });
}

void TVkNativePngR::Decomp_readInfo() {
  Call([&] { png_read_info(fPng, fInfo); });
}

// The values go through locals since the argument order differs from libpng's; the caller's
// variables stay untouched if the call raises.
void TVkNativePngR::Decomp_getIHDR(uint32_t& width, uint32_t& height, int& filterType,
                                   int& compressionType, int& interlaceType, int& colorType,
                                   int& bitDepth) {
  png_uint_32 w = 0, h = 0;
  int depth = 0, color = 0, interlace = 0, compression = 0, filter = 0;
  Call([&] {
    png_get_IHDR(fPng, fInfo, &w, &h, &depth, &color, &interlace, &compression, &filter);
  });
  width = w, height = h, bitDepth = depth, colorType = color, interlaceType = interlace;
  compressionType = compression, filterType = filter;
}

// The cursor is emptied first, so a raised error leaves no stale entries. The array belongs to
// libpng. Decomp_readEnd may add text chunks and move it, so call this again afterwards before
// using the cursor.
int TVkNativePngR::Decomp_getText() {
  fText = nullptr;
  fTextCount = 0;
  fTextIndex = 0;
  png_textp text = nullptr;
  int count = 0;
  Call([&] { png_get_text(fPng, fInfo, &text, &count); });
  fText = text;
  fTextCount = text ? count : 0;
  return fTextCount;
}

std::string TVkNativePngR::getTextKey() const {
  if (fTextIndex >= fTextCount || !fText[fTextIndex].key) return {};
  return fText[fTextIndex].key;
}

std::string TVkNativePngR::getTextText() const {
  if (fTextIndex >= fTextCount || !fText[fTextIndex].text) return {};
  const png_text& t = fText[fTextIndex];
  // iTXt entries carry their length in a separate field. A stored length of 0 falls back to the
  // terminating zero, and strnlen also stops at a zero byte inside the text.
  size_t len = t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
  return std::string(t.text, strnlen(t.text, len ? len : std::strlen(t.text)));
}

// The index stops at the count: with two chunks the first call answers true, and later calls
// answer false.
bool TVkNativePngR::getTextNext() {
  if (fTextIndex < fTextCount) ++fTextIndex;
  return fTextIndex < fTextCount;
}

// Call this before Decomp_readUpdateInfo, which replaces the colour type and depth in the info
// structure with the transformed ones while the bKGD sample keeps the file's scale.
TRGB TVkNativePngR::Decomp_getBackground(const TRGB& def) {
  png_color_16p bk = nullptr;
  int color = 0, depth = 0;
  Call([&] {
    if (!png_get_bKGD(fPng, fInfo, &bk)) bk = nullptr;
    color = png_get_color_type(fPng, fInfo);
    depth = png_get_bit_depth(fPng, fInfo);
  });
  if (!bk) return def;
  if (color == PNG_COLOR_TYPE_PALETTE) {
    // libpng stores the palette entry's 8-bit colour for palette images.
    return TRGB{static_cast<uint8_t>(bk->blue), static_cast<uint8_t>(bk->green),
                static_cast<uint8_t>(bk->red)};
  }
  // Samples are in the range of the bit depth: bring them to 8 bits.
  auto to8 = [depth](uint16_t v) -> uint8_t {
    if (depth == 16) return static_cast<uint8_t>(v >> 8);
    if (depth == 8) return static_cast<uint8_t>(v);
    const unsigned max = (1u << depth) - 1;
    // At depth 4 a sample of 9 becomes 9 * 255 / 15 = 153. Clamping first keeps an out-of-range
    // sample such as 200 at 255 instead of wrapping in the cast.
    return static_cast<uint8_t>((std::min<unsigned>(v, max) * 255u) / max);
  };
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
    uint8_t g = to8(bk->gray);
    return TRGB{g, g, g};
  }
  return TRGB{to8(bk->blue), to8(bk->green), to8(bk->red)};
}

// Like the other transformation setters below, this only records a request; it must come before
// Decomp_readUpdateInfo to be reflected in the row size.
void TVkNativePngR::Decomp_setExpand() {
  Call([&] { png_set_expand(fPng); });
}
void TVkNativePngR::Decomp_setStrip16() {
  Call([&] { png_set_strip_16(fPng); });
}
void TVkNativePngR::Decomp_setPacking() {
  Call([&] { png_set_packing(fPng); });
}
void TVkNativePngR::Decomp_setGrayToRGB() {
  Call([&] { png_set_gray_to_rgb(fPng); });
}
void TVkNativePngR::Decomp_setBGR() {
  Call([&] { png_set_bgr(fPng); });
}
// PNG stores 16-bit samples high byte first; swapping delivers them low byte first.
void TVkNativePngR::Decomp_setSwap() {
  Call([&] { png_set_swap(fPng); });
}
void TVkNativePngR::Decomp_setTRNStoAlpha() {
  Call([&] { png_set_tRNS_to_alpha(fPng); });
}

// The answer is 7 for an interlaced image and 1 otherwise. The caller reads all rows that many
// times.
int TVkNativePngR::Decomp_setInterlaceHandling() {
  int passes = 1;
  Call([&] { passes = png_set_interlace_handling(fPng); });
  return passes;
}

// After this, the channel count and row bytes describe the transformed rows, so size the row
// buffers afterwards.
void TVkNativePngR::Decomp_readUpdateInfo() {
  Call([&] { png_read_update_info(fPng, fInfo); });
}

uint32_t TVkNativePngR::Decomp_getXPixelsPerMeter() {
  uint32_t v = 0;
  Call([&] { v = png_get_x_pixels_per_meter(fPng, fInfo); });
  return v;
}

uint32_t TVkNativePngR::Decomp_getYPixelsPerMeter() {
  uint32_t v = 0;
  Call([&] { v = png_get_y_pixels_per_meter(fPng, fInfo); });
  return v;
}

// The entries are copied in blue, green, red order, so the cursor does not depend on libpng's
// memory. Without a PLTE chunk the count is 0 and getPalette answers black.
int TVkNativePngR::Decomp_getPalette() {
  png_colorp palette = nullptr;
  int count = 0;
  Call([&] {
    if (!png_get_PLTE(fPng, fInfo, &palette, &count)) count = 0;
  });
  fPalette.clear();
  for (int i = 0; i < count; ++i)
    fPalette.push_back(TRGB{palette[i].blue, palette[i].green, palette[i].red});
  fPaletteCount = count;
  fPaletteIndex = 0;
  return count;
}

TRGB TVkNativePngR::getPalette() const {
  return fPaletteIndex < fPaletteCount ? fPalette[fPaletteIndex] : TRGB{0, 0, 0};
}

bool TVkNativePngR::getPaletteNext() {
  if (fPaletteIndex < fPaletteCount) ++fPaletteIndex;
  return fPaletteIndex < fPaletteCount;
}

int TVkNativePngR::Decomp_getInterlaceType() {
  int v = 0;
  Call([&] { v = png_get_interlace_type(fPng, fInfo); });
  return v;
}

int TVkNativePngR::Decomp_getChannels() {
  int v = 0;
  Call([&] { v = png_get_channels(fPng, fInfo); });
  return v;
}

size_t TVkNativePngR::Decomp_getRowBytes() {
  size_t v = 0;
  Call([&] { v = png_get_rowbytes(fPng, fInfo); });
  return v;
}

// For interlaced images each pass fills in only some pixels, so pass the same buffers again with
// their contents kept.
void TVkNativePngR::Decomp_readRows(uint8_t** rows, uint32_t count) {
  Call([&] { png_read_rows(fPng, rows, nullptr, count); });
}

void TVkNativePngR::Decomp_readEnd() {
  Call([&] { png_read_end(fPng, fInfo); });
}

// The list may be shorter than the palette; PNG treats the remaining entries as opaque. For other
// colour types libpng returns a null alpha pointer, which gives false.
bool TVkNativePngR::Decomp_getTRNS(std::vector<uint8_t>& alphas) {
  png_bytep trans = nullptr;
  int count = 0;
  bool present = false;
  Call([&] {
    present = png_get_valid(fPng, fInfo, PNG_INFO_tRNS) &&
              png_get_tRNS(fPng, fInfo, &trans, &count, nullptr) && trans;
  });
  alphas.clear();
  if (!present) return false;
  alphas.assign(trans, trans + count);
  return true;
}

// The level is at the file's bit depth, so 0 to 15 for a 4-bit image, and is left unchanged when
// the answer is false.
bool TVkNativePngR::Decomp_getTRNSGray(int& level) {
  png_color_16p color = nullptr;
  bool present = false;
  Call([&] {
    present = png_get_valid(fPng, fInfo, PNG_INFO_tRNS) &&
              png_get_tRNS(fPng, fInfo, nullptr, nullptr, &color) && color;
  });
  if (present) level = color->gray;
  return present;
}

bool TVkNativePngR::sigCmp(const uint8_t* sig, size_t start, size_t num) {
  return png_sig_cmp(sig, start, num) == 0;
}

// ---------------------------------------------------------------------------------------------
// Writer

TVkNativePngW::~TVkNativePngW() {
  Comp_destroy();
}

void TVkNativePngW::Comp_destroy() {
  if (fPng) png_destroy_write_struct(&fPng, fInfo ? &fInfo : nullptr);
  fPng = nullptr;
  fInfo = nullptr;
}

bool TVkNativePngW::Comp_create() {
  Comp_destroy();
  fPng = png_create_write_struct(kVkPngLibVersion, this, TVkPngCallbacks::Error<TVkNativePngW>,
                                 TVkPngCallbacks::Warning);
  if (!fPng) return false;
  fInfo = png_create_info_struct(fPng);
  if (!fInfo) {
    Comp_destroy();
    return false;
  }
  return true;
}

// Like the read side, this is needed again after each Comp_create.
void TVkNativePngW::Comp_setWriteFunction(TWriteFunction write) {
  fWrite = std::move(write);
  png_set_write_fn(fPng, this, TVkPngCallbacks::Write, TVkPngCallbacks::Flush);
}

void TVkNativePngW::setPalette(const std::vector<TRGB>& palette) {
  // The vector lives in this frame, outside Call, so the jump does not skip its destructor. libpng
  // copies the palette, so it may go afterwards.
  std::vector<png_color> colors;
  for (const TRGB& c : palette) colors.push_back(png_color{c.r, c.g, c.b});
  Call([&] { png_set_PLTE(fPng, fInfo, colors.data(), static_cast<int>(colors.size())); });
}

void TVkNativePngW::setTRNS(const std::vector<uint8_t>& alphas) {
  std::vector<png_byte> trans(alphas.begin(), alphas.end());
  Call([&] { png_set_tRNS(fPng, fInfo, trans.data(), static_cast<int>(trans.size()), nullptr); });
}

// The colour type and depth are remembered because setBackground scales by them; call this first.
void TVkNativePngW::setIHDR(uint32_t width, uint32_t height, int filterType, int compressionType,
                            int interlaceType, int colorType, int bitDepth) {
  fColorType = colorType;
  fBitDepth = bitDepth;
  Call([&] {
    png_set_IHDR(fPng, fInfo, width, height, bitDepth, colorType, interlaceType, compressionType,
                 filterType);
  });
}

void TVkNativePngW::setPHYS(uint32_t x, uint32_t y, int unit) {
  Call([&] { png_set_pHYs(fPng, fInfo, x, y, unit); });
}

void TVkNativePngW::setFilter(int method, int filterMask) {
  Call([&] { png_set_filter(fPng, method, filterMask); });
}

void TVkNativePngW::setBackground(int paletteIndex, const TRGB& color) {
  png_color_16 bk{};
  bk.index = static_cast<png_byte>(paletteIndex);
  bk.red = static_cast<png_uint_16>(color.r * 257);
  bk.green = static_cast<png_uint_16>(color.g * 257);
  bk.blue = static_cast<png_uint_16>(color.b * 257);
  // A gray sample must fit the bit depth: take the red component at that depth.
  bk.gray =
      fBitDepth == 16 ? bk.red : static_cast<png_uint_16>(color.r >> (8 - std::min(fBitDepth, 8)));
  if (fColorType == PNG_COLOR_TYPE_RGB || fColorType == PNG_COLOR_TYPE_RGB_ALPHA) {
    // libpng refuses a bKGD colour with high bytes set when the depth is 8, so the components go
    // in unscaled.
    if (fBitDepth == 8) bk.red = color.r, bk.green = color.g, bk.blue = color.b;
  }
  Call([&] { png_set_bKGD(fPng, fInfo, &bk); });
}

void TVkNativePngW::setCompressionLevel(int level) {
  // Memory level 9, as pngcrush uses: a little faster and a little smaller at every level.
  Call([&] {
    png_set_compression_level(fPng, level);
    png_set_compression_mem_level(fPng, 9);
  });
}

// This affects row data only; palette and background are passed by named component.
void TVkNativePngW::setBGR() {
  Call([&] { png_set_bgr(fPng); });
}

// Header, palette, transparency, background and resolution must be set before this, as it writes
// them out.
void TVkNativePngW::Comp_writeInfo() {
  Call([&] { png_write_info(fPng, fInfo); });
}

int TVkNativePngW::Comp_setInterlaceHandling() {
  int passes = 1;
  Call([&] { passes = png_set_interlace_handling(fPng); });
  return passes;
}

void TVkNativePngW::Comp_writeRows(uint8_t** rows, uint32_t count) {
  Call([&] { png_write_rows(fPng, rows, count); });
}

// Text handed over after Comp_writeInfo is written here.
void TVkNativePngW::Comp_writeEnd() {
  Call([&] { png_write_end(fPng, fInfo); });
}

// A negative count gives an empty list. Slots never filled keep an empty key, so Comp_setText
// skips them.
void TVkNativePngW::createTextList(int count) {
  fTextList.assign(static_cast<size_t>(std::max(count, 0)), TTextItem{});
}

void TVkNativePngW::textListSet(int index, int compression, const std::string& text,
                                const std::string& key) {
  if (index < 0 || static_cast<size_t>(index) >= fTextList.size()) return;
  // Keys and texts are UTF-8 throughout the engine: the code-page conversion is the identity.
  fTextList[static_cast<size_t>(index)] = TTextItem{compression, key, text};
}

void TVkNativePngW::destroyTextList() {
  fTextList.clear();
}

namespace {

// libpng keeps the keyword's Latin-1 printable bytes (33..126, 161..255, single inner spaces)
// and ends the whole write when none is left; a text whose keyword has none (a file may bring
// any keyword) is left out so that the image still saves.
bool KeywordLibpngWrites(const std::string& key) {
  for (const char c : key) {
    // char may be signed; without the cast, bytes from 161 up would compare as negative and be
    // missed.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return false;  // the keyword ends there
    if ((b > 32 && b <= 126) || b >= 161) return true;
  }
  return false;
}

}  // namespace

// The png_text entries point into the strings of fTextList, so the list must stay unchanged until
// png_set_text has copied them. After that destroyTextList may run.
void TVkNativePngW::Comp_setText() {
  std::vector<png_text> texts;
  for (auto& item : fTextList) {
    if (!KeywordLibpngWrites(item.key)) continue;
    png_text t{};
    t.compression = item.compression;
    t.key = item.key.data();
    t.text = item.text.data();
    t.text_length = item.text.size();
    texts.push_back(t);
  }
  if (texts.empty()) return;
  Call([&] { png_set_text(fPng, fInfo, texts.data(), static_cast<int>(texts.size())); });
}

}  // namespace tessaly
