/*
 * Sets one field of TIOParams from its name and a text value, and lists the names it accepts. A
 * table built on first use pairs each listed name with a setter, a function that parses the text,
 * checks it and stores the result in the member. Small factories make the setters, one for each
 * kind of value, and macros write most of the rows from the member's own name. A lookup finds the
 * row, runs its setter and puts the row's name in front of the reason when the value is refused. A
 * field can be reached by name only if it has a row.
 */
#include "io/ioparamfields.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <span>

namespace tessaly {

namespace {

using Setter = std::function<bool(TIOParams&, const std::string&, std::string&)>;

// The name points at a string literal, so a row owns no text. The setter returns False and puts
// the reason in its third argument when it refuses a value.
struct Field {
  const char* name;
  Setter set;
};

// Succeeds only when the whole text is one decimal integer. from_chars skips no blanks and takes
// no plus sign, and ptr must reach the end, so "12" and "-3" pass while " 12", "+3" and "12px"
// fail. A number too large for long long is reported through ec.
bool ParseInt(const std::string& v, long long& out) {
  const char* end = v.data() + v.size();
  auto [ptr, ec] = std::from_chars(v.data(), end, out);
  return ec == std::errc() && ptr == end && !v.empty();
}

bool ParseDouble(const std::string& v, double& out) {
  // strtod converts nothing from empty text and leaves end at the end of the string, which the
  // last test would take for success.
  if (v.empty()) return false;
  char* end = nullptr;
  out = std::strtod(v.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.5" reaches the end and "1.5x" does
  // not.
  return end == v.c_str() + v.size();
}

// ref picks the member out of whichever TIOParams the setter is given, so the setter itself is
// tied to a field but not to an object.
Setter Int(std::function<int&(TIOParams&)> ref) {
  return [ref](TIOParams& p, const std::string& v, std::string& err) {
    long long n = 0;
    // Parsing into long long lets a value just outside int be seen and refused instead of cut down
    // by the cast: 2147483648 parses but exceeds INT32_MAX.
    if (!ParseInt(v, n) || n < INT32_MIN || n > INT32_MAX) {
      err = "not an integer: \"" + v + "\"";
      return false;
    }
    ref(p) = static_cast<int>(n);
    return true;
  };
}

// For fields that must be changed through a member function of TIOParams, not by writing to the
// member. The parsing and range rules are those of Int.
Setter IntVia(void (TIOParams::*set)(int)) {
  return [set](TIOParams& p, const std::string& v, std::string& err) {
    long long n = 0;
    if (!ParseInt(v, n) || n < INT32_MIN || n > INT32_MAX) {
      err = "not an integer: \"" + v + "\"";
      return false;
    }
    (p.*set)(static_cast<int>(n));
    return true;
  };
}

Setter Real(std::function<double&(TIOParams&)> ref) {
  return [ref](TIOParams& p, const std::string& v, std::string& err) {
    double d = 0;
    if (!ParseDouble(v, d)) {
      err = "not a number: \"" + v + "\"";
      return false;
    }
    ref(p) = d;
    return true;
  };
}

// Takes just the two words, in upper or lower case. "1" and "yes" are refused and leave the field
// as it was.
Setter Bool(std::function<bool&(TIOParams&)> ref) {
  return [ref](TIOParams& p, const std::string& v, std::string& err) {
    if (strcasecmp(v.c_str(), "true") == 0)
      ref(p) = true;
    else if (strcasecmp(v.c_str(), "false") == 0)
      ref(p) = false;
    else {
      err = "not a Boolean (true or false): \"" + v + "\"";
      return false;
    }
    return true;
  };
}

// Accepts whatever it is given, empty text included, so the error argument is left unnamed.
Setter Text(std::function<std::string&(TIOParams&)> ref) {
  return [ref](TIOParams& p, const std::string& v, std::string&) {
    ref(p) = v;
    return true;
  };
}

// Splits the value at each bar and replaces the old list. There is no escape, so an entry cannot
// itself contain a bar.
Setter List(std::function<std::vector<std::string>&(TIOParams&)> ref) {
  return [ref](TIOParams& p, const std::string& v, std::string&) {
    std::vector<std::string>& list = ref(p);
    list.clear();
    size_t start = 0;
    // Empty text gives an empty list; otherwise the loop ends at the break after the last entry.
    // "a|b" gives "a" and "b", and "a|" gives "a" and an empty entry, because start may equal the
    // length in substr.
    while (!v.empty()) {
      const size_t bar = v.find('|', start);
      list.push_back(v.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    return true;
  };
}

Setter Color(std::function<TRGB&(TIOParams&)> ref) {
  return [ref](TIOParams& p, const std::string& v, std::string& err) {
    std::string hex = (!v.empty() && v[0] == '#') ? v.substr(1) : v;
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // The length test is needed because from_chars alone would accept a shorter number such as
    // "FFF". Reaching the end rules out stray characters, including a second # or a 0x prefix.
    if (hex.size() != 6 || ec != std::errc() || ptr != hex.data() + hex.size()) {
      err = "not a colour (RRGGBB): \"" + v + "\"";
      return false;
    }
    // TRGB is filled from the lowest byte up, the reverse of the written order: "FF8000" becomes
    // 0x00, 0x80, 0xFF.
    ref(p) = TRGB{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16)};
    return true;
  };
}

// A name's position in the list is the enum value stored, so the list must follow the enum's
// numbering without gaps. The span does not own the names; they must outlive the setter, as the
// constant arrays below do.
template <typename E>
Setter Enum(std::function<E&(TIOParams&)> ref, std::span<const char* const> names) {
  return [ref, names](TIOParams& p, const std::string& v, std::string& err) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (strcasecmp(v.c_str(), names[i]) == 0) {
        ref(p) = static_cast<E>(i);
        return true;
      }
    }
    // A value that matches no name may still be the number itself, within the list: with two
    // names, "0" and "1" pass and "2" is refused.
    long long n = 0;
    if (ParseInt(v, n) && n >= 0 && n < static_cast<long long>(names.size())) {
      ref(p) = static_cast<E>(n);
      return true;
    }
    // The message lists the accepted names, so it stays in step with the table.
    err = "not one of";
    for (const char* name : names) err += std::string(" ") + name;
    err += ": \"" + v + "\"";
    return false;
  };
}

// "16x16,32x32" into ICO_Sizes (the rest cleared).
bool SetIcoSizes(TIOParams& p, const std::string& v, std::string& err) {
  // Clearing first keeps entries of an earlier, longer list from remaining behind a shorter one.
  // Empty text therefore just clears the sizes.
  p.ICO_Sizes.fill(TIOSize{});
  size_t start = 0, i = 0;
  while (start < v.size()) {
    size_t comma = v.find(',', start);
    if (comma == std::string::npos) comma = v.size();
    const std::string item = v.substr(start, comma - start);
    const size_t x = item.find_first_of("xX");
    long long w = 0, h = 0;
    // The tests run left to right: the index is checked before anything is stored, and the x is
    // known to exist before the text is cut there. Only the first x divides the item, so
    // "16x16x16" leaves "16x16" as the height, which ParseInt refuses.
    if (i >= p.ICO_Sizes.size() || x == std::string::npos || !ParseInt(item.substr(0, x), w) ||
        !ParseInt(item.substr(x + 1), h) || w < 1 || w > 256 || h < 1 || h > 256) {
      err = "not a list of sizes WxH (1 to 256, at most 32): \"" + v + "\"";
      return false;
    }
    p.ICO_Sizes[i++] = TIOSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
    // Steps past the comma, or past the end after the last item. A single trailing comma thus ends
    // the loop without an empty item.
    start = comma + 1;
  }
  return true;
}

// Reads a list such as "8,32" into the front of the array and leaves 0 in the rest.
bool SetIcoBitCounts(TIOParams& p, const std::string& v, std::string& err) {
  p.ICO_BitCount.fill(0);
  size_t start = 0, i = 0;
  while (start < v.size()) {
    size_t comma = v.find(',', start);
    if (comma == std::string::npos) comma = v.size();
    long long n = 0;
    // Unlike a size, a count may be 0, the same value that fills the unused entries.
    if (i >= p.ICO_BitCount.size() || !ParseInt(v.substr(start, comma - start), n) || n < 0 ||
        n > 32) {
      err = "not a list of bit counts (0 to 32, at most 32): \"" + v + "\"";
      return false;
    }
    p.ICO_BitCount[i++] = static_cast<int>(n);
    start = comma + 1;
  }
  return true;
}

// In these arrays the position is the value handed to the enum, so entries must not be sorted or
// inserted out of step with the enum.
constexpr const char* kBMPVersion[] = {"ioBMP_BM", "ioBMP_BM3", "ioBMP_BMOS2V1", "ioBMP_BMOS2V2",
                                       "ioBMP_V3", "ioBMP_V4",  "ioBMP_V5"};
constexpr const char* kBMPCompression[] = {"ioBMP_UNCOMPRESSED", "ioBMP_RLE"};
constexpr const char* kICOFormat[] = {"vkifICO", "vkifPNG", "vkifAuto"};
constexpr const char* kGIFAction[] = {"ioGIF_None", "ioGIF_DontRemove", "ioGIF_DrawBackground",
                                      "ioGIF_RestorePrev"};
constexpr const char* kPNGFilter[] = {"ioPNG_FILTER_NONE", "ioPNG_FILTER_SUB", "ioPNG_FILTER_PAETH",
                                      "ioPNG_FILTER_UP",   "ioPNG_FILTER_AVG", "ioPNG_FILTER_ALL"};
// Shared by the JPEG and TIFF colour space fields, which have the same enum type.
constexpr const char* kJPEGColorspace[] = {"ioJPEG_RGB", "ioJPEG_GRAYLEV", "ioJPEG_YCbCr",
                                           "ioJPEG_CMYK", "ioJPEG_YCbCrK"};
constexpr const char* kJPEGDct[] = {"ioJPEG_ISLOW", "ioJPEG_IFAST", "ioJPEG_FLOAT"};
constexpr const char* kJPEGCroma[] = {"ioJPEG_MEDIUM", "ioJPEG_HIGH", "ioJPEG_NONE"};
constexpr const char* kJPEGScale[] = {"ioJPEG_AUTOCALC", "ioJPEG_FULLSIZE", "ioJPEG_HALF",
                                      "ioJPEG_QUARTER", "ioJPEG_EIGHTH"};
constexpr const char* kTIFFCompression[] = {
    "ioTIFF_UNCOMPRESSED", "ioTIFF_CCITT1D", "ioTIFF_G3FAX1D", "ioTIFF_G3FAX2D",
    "ioTIFF_G4FAX",        "ioTIFF_LZW",     "ioTIFF_OLDJPEG", "ioTIFF_JPEG",
    "ioTIFF_PACKBITS",     "ioTIFF_ZIP",     "ioTIFF_DEFLATE", "ioTIFF_UNKNOWN"};
constexpr const char* kTIFFPhotomet[] = {"ioTIFF_WHITEISZERO", "ioTIFF_BLACKISZERO", "ioTIFF_RGB",
                                         "ioTIFF_RGBPALETTE",  "ioTIFF_TRANSPMASK",  "ioTIFF_CMYK",
                                         "ioTIFF_YCBCR",       "ioTIFF_CIELAB"};
constexpr const char* kByteOrder[] = {"ioBigEndian", "ioLittleEndian"};
constexpr const char* kPCXCompression[] = {"ioPCX_UNCOMPRESSED", "ioPCX_RLE"};

// #f turns the member's name into the row's name, so the two cannot drift apart. The lambda
// returns a reference, so a member of another type than the macro expects fails to compile.
#define F_INT(f)                                      \
  {                                                   \
#f, Int([](TIOParams& p) -> int& { return p.f; }) \
  }
#define F_REAL(f)                                         \
  {                                                       \
#f, Real([](TIOParams& p) -> double& { return p.f; }) \
  }
#define F_BOOL(f)                                       \
  {                                                     \
#f, Bool([](TIOParams& p) -> bool& { return p.f; }) \
  }
#define F_TEXT(f)                                              \
  {                                                            \
#f, Text([](TIOParams& p) -> std::string& { return p.f; }) \
  }
#define F_LIST(f)                                                            \
  {                                                                          \
#f, List([](TIOParams& p) -> std::vector <std::string>& { return p.f; }) \
  }
#define F_COLOR(f)                                       \
  {                                                      \
#f, Color([](TIOParams& p) -> TRGB& { return p.f; }) \
  }
// Takes the enum type as well, since the setter casts to it, and the array of names in enum order.
#define F_ENUM(f, T, names)                                                                     \
  {                                                                                             \
#f, Enum < T>([](TIOParams& p) -> T& { return p.f; }, std::span <const char* const>(names)) \
  }

// Built once, on the first call, and constant afterwards, so pointers to its rows stay valid. The
// row order is also the order of the names listed to callers.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      F_INT(FileType),
      F_TEXT(Filename),
      F_INT(BitsPerSample),
      F_INT(SamplesPerPixel),
      F_INT(Width),
      F_INT(Height),
      F_INT(DpiX),
      F_INT(DpiY),
      {"ImageIndex", IntVia(&TIOParams::SetImageIndex)},
      {"ImageCount", IntVia(&TIOParams::SetImageCount)},
      F_BOOL(NativePixelFormat),
      F_INT(LoadToWidth),
      F_INT(LoadToHeight),
      F_BOOL(AutoScaleImport),
      F_INT(OriginalWidth),
      F_INT(OriginalHeight),
      F_BOOL(IsResource),
      F_BOOL(GetMetaData),
      F_ENUM(BMP_Version, TIOBMPVersion, kBMPVersion),
      F_ENUM(BMP_Compression, TIOBMPCompression, kBMPCompression),
      F_BOOL(BMP_HandleTransparency),
      F_INT(ICO_ImageIndex),
      {"ICO_Sizes", SetIcoSizes},
      {"ICO_BitCount", SetIcoBitCounts},
      F_COLOR(ICO_Background),
      F_ENUM(ICO_Format, TIOICOFormat, kICOFormat),
      F_INT(CUR_ImageIndex),
      F_INT(CUR_XHotSpot),
      F_INT(CUR_YHotSpot),
      F_COLOR(CUR_Background),
      F_TEXT(GIF_Version),
      F_INT(GIF_ImageIndex),
      F_INT(GIF_ImageCount),
      F_INT(GIF_XPos),
      F_INT(GIF_YPos),
      F_INT(GIF_DelayTime),
      F_INT(GIF_WinWidth),
      F_INT(GIF_WinHeight),
      F_INT(GIF_Ratio),
      F_BOOL(GIF_FlagTranspColor),
      F_COLOR(GIF_TranspColor),
      F_COLOR(GIF_Background),
      F_BOOL(GIF_Interlaced),
      F_BOOL(GIF_RAWLoad),
      F_ENUM(GIF_Action, TVkGIFAction, kGIFAction),
      F_LIST(GIF_Comments),
      F_BOOL(PNG_Interlaced),
      F_COLOR(PNG_Background),
      F_ENUM(PNG_Filter, TIOPNGFilter, kPNGFilter),
      F_INT(PNG_Compression),
      F_LIST(PNG_TextKeys),
      F_LIST(PNG_TextValues),
      F_ENUM(JPEG_ColorSpace, TIOJPEGColorspace, kJPEGColorspace),
      F_INT(JPEG_Quality),
      F_ENUM(JPEG_DCTMethod, TIOJPEGDctMethod, kJPEGDct),
      F_ENUM(JPEG_CromaSubsampling, TIOJPEGCromaSubsampling, kJPEGCroma),
      F_BOOL(JPEG_OptimalHuffman),
      F_INT(JPEG_Smooth),
      F_BOOL(JPEG_Progressive),
      F_ENUM(JPEG_Scale, TIOJPEGScale, kJPEGScale),
      F_BOOL(JPEG_GetExifThumbnail),
      F_BOOL(JPEG_EnableAdjustOrientation),
      F_ENUM(TIFF_Compression, TIOTIFFCompression, kTIFFCompression),
      F_ENUM(TIFF_PhotometInterpret, TIOTIFFPhotometInterpret, kTIFFPhotomet),
      F_INT(TIFF_PlanarConf),
      F_INT(TIFF_ImageIndex),
      F_INT(TIFF_SubIndex),
      F_INT(TIFF_NewSubfileType),
      F_INT(TIFF_XPos),
      F_INT(TIFF_YPos),
      F_INT(TIFF_GetTile),
      F_TEXT(TIFF_DocumentName),
      F_TEXT(TIFF_ImageDescription),
      F_TEXT(TIFF_PageName),
      F_INT(TIFF_PageNumber),
      F_INT(TIFF_PageCount),
      F_INT(TIFF_Orientation),
      F_BOOL(TIFF_EnableAdjustOrientation),
      F_INT(TIFF_JPEGQuality),
      F_ENUM(TIFF_JPEGColorSpace, TIOJPEGColorspace, kJPEGColorspace),
      F_INT(TIFF_FillOrder),
      F_INT(TIFF_ZIPCompression),
      F_ENUM(TIFF_ByteOrder, TIOByteOrder, kByteOrder),
      F_INT(TIFF_StripCount),
      F_BOOL(TIFF_BigTIFF),
      F_BOOL(TIFF_Normalize32fImages),
      F_INT(TGA_XPos),
      F_INT(TGA_YPos),
      F_BOOL(TGA_Compressed),
      F_TEXT(TGA_Descriptor),
      F_TEXT(TGA_Author),
      F_TEXT(TGA_ImageName),
      F_COLOR(TGA_Background),
      F_REAL(TGA_AspectRatio),
      F_REAL(TGA_Gamma),
      F_BOOL(TGA_GrayLevel),
      F_INT(PCX_Version),
      F_ENUM(PCX_Compression, TIOPCXCompression, kPCXCompression),
      F_LIST(PXM_Comments),
      F_TEXT(XMP_Info),
  };
  return fields;
}

}  // namespace

// Returns False with the reason in Error when the name is unknown or the value is refused; on
// success Error is not touched.
bool SetIOParamField(TIOParams& Params, const std::string& Name, const std::string& Value,
                     std::string& Error) {
  const Field* found = nullptr;
  for (const Field& f : Fields())
    if (Name == f.name) found = &f;
  // Case is ignored only after no exact match was found, so an exact spelling takes precedence.
  if (found == nullptr)
    for (const Field& f : Fields())
      if (strcasecmp(Name.c_str(), f.name) == 0) found = &f;
  if (found == nullptr) {
    Error = "unknown parameter \"" + Name + "\"";
    return false;
  }
  std::string why;
  if (!found->set(Params, Value, why)) {
    // Uses the table's spelling, not the caller's: "jpeg_quality" with "abc" gives JPEG_Quality:
    // not an integer: "abc".
    Error = std::string(found->name) + ": " + why;
    return false;
  }
  return true;
}

// Returns copies in table order, each a name that SetIOParamField finds by exact match.
std::vector<std::string> IOParamFieldNames() {
  std::vector<std::string> names;
  for (const Field& f : Fields()) names.emplace_back(f.name);
  return names;
}

}  // namespace tessaly
