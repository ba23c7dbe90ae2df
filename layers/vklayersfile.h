// On-disk facts of the layers file and the bounds-checked binary reader and writer that every
// part of it (header, thumbnail, layer records) goes through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/codecs/lyr/lyrfacts.h"
#include "platform/vkcolors.h"
#include "platform/vkguid.h"
#include "platform/vkrect.h"
#include "platform/vkstreams.h"

namespace tessaly {

class TIOParams;

namespace layersfile {

constexpr const char* kMagic = kLayersFileMagic;  // no terminator on disk
constexpr int kMagicSize = kLayersFileMagicSize;
constexpr int kHeadBlockSize = 25;  // magic, Version, CompressionFormat, LayerCount

// Versions: the one this writer produces and the gates of the fields it reads.
constexpr int32_t kCurrentVersion = 13600;
constexpr int32_t kMinSaveVersion = 9010;     // older requests are written as current
constexpr int32_t kMinRecordVersion = 6400;   // older records use a layout not read here
constexpr int32_t kMaxRecordVersion = 99999;  // above: not a record version at all
constexpr int32_t kVerHeaderExtras = 7000;    // MaxLayerWidth/Height, description, thumbnail
constexpr int32_t kVerThumbBlockSize = 7003;  // thumbnail preceded by its BlockSize
constexpr int32_t kVerHasLayer0 = 8002;
constexpr int32_t kVerJpegThumbnail = 9030;

// CompressionFormat values beyond the file types.
constexpr int32_t kRawZlib = -1;       // zlib stream of the raw bitmap record
constexpr int32_t kRawPlain = -2;      // raw bitmap record as it is
constexpr int32_t kAlphaAware = 9998;  // 9998, 9999, 10000 + f: choose by the alpha channel
constexpr int32_t kAlphaAwareBase = 10000;
constexpr int32_t kTiffAsRaw = 10001;

// The fixed part of a record that tells its size and kind before the layer exists.
constexpr int kRecordHeadSize = 4 + 4 + 4 + 16;  // RecordSize, Version, Kind, Guid

constexpr const char* kMsgNewerVersion =
    "Unsupported VKN file version. Update software to newer version";
constexpr const char* kMsgCorrupt = "File stream is corrupt";
constexpr const char* kMsgIntRange = "Integer out of range";
// Largest magnitude of a stored double (TVkLayersReader::Double refuses others, and NaN).
constexpr double kMaxRecordNumber = 2147483647.0;

// The 25-byte block that opens a layers file, followed by the fields of later versions.
struct TVknHeader {
  int32_t Version = kCurrentVersion;
  int32_t CompressionFormat = kRawZlib;
  int32_t LayerCount = 0;
  int32_t MaxLayerWidth = 0;   // >= 7000
  int32_t MaxLayerHeight = 0;  // >= 7000
  std::string Description;     // >= 7000
  bool HasLayer0 = true;       // >= 8002; older files: true
  bool HasThumbnail = false;   // >= 7000
};

}  // namespace layersfile

// Writes the little-endian fields of the layers file at the stream's position.
class TVkLayersWriter {
 public:
  explicit TVkLayersWriter(TStream& s) : fS(s) {}
  TStream& Stream() { return fS; }
  int64_t Position() { return fS.Position(); }

  void Bytes(const void* data, int64_t n) { fS.WriteBuffer(data, n); }
  void Int32(int32_t v) { Bytes(&v, 4); }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Double(double v) { Bytes(&v, 8); }
  void Colour(TColor v) { Int32(v); }
  void String(const std::string& utf8);
  void Guid(const TGUID& g);
  void Rect(const TRect& r);
  // An int32 that must hold a 64-bit length or position ("Integer out of range" otherwise).
  void Length(int64_t v) { Int32(CheckedInt32(v)); }
  // Puts a length into a placeholder written earlier at pos; the position is kept.
  void PatchLength(int64_t pos, int64_t v);
  static int32_t CheckedInt32(int64_t v);

 private:
  TStream& fS;
};

// Reads the fields of the layers file, never past a limit (the end of the current record or of
// the stream): a field that does not fit raises "File stream is corrupt" with where it failed.
class TVkLayersReader {
 public:
  explicit TVkLayersReader(TStream& s);
  TStream& Stream() { return fS; }
  int64_t Position() { return fS.Position(); }
  int64_t Limit() const { return fLimit; }
  // Narrows the readable range to [position, end); end must lie inside the current range.
  void SetLimit(int64_t end);
  int64_t Left() { return fLimit - fS.Position(); }
  // Raises unless n more bytes can be read.
  void Need(int64_t n, const char* what);
  void Seek(int64_t pos);

  void Bytes(void* data, int64_t n, const char* what);
  int32_t Int32(const char* what = "integer");
  uint8_t U8(const char* what = "byte");
  bool Bool(const char* what = "flag") { return U8(what) != 0; }
  double Double(const char* what = "number");
  TColor Colour(const char* what = "colour") { return Int32(what); }
  std::string String(const char* what = "string");
  TGUID Guid();
  TRect Rect(const char* what = "rectangle");
  // An enumeration ordinal; values past Last read as Default (tables index by them).
  template <typename E>
  E Enum(E Last, E Default, const char* what = "enumeration") {
    const uint8_t v = U8(what);
    return v <= static_cast<uint8_t>(Last) ? static_cast<E>(v) : Default;
  }

 private:
  [[noreturn]] void Fail(const char* what, int64_t need);
  TStream& fS;
  int64_t fLimit;
};

namespace layersfile {

// Writes the header up to and including HasLayer0 (the thumbnail flag comes after it is known).
void WriteHeader(TVkLayersWriter& w, const TVknHeader& h);
// Reads the header including HasThumbnail. False, with the position restored, when the stream
// does not start with the magic; a header cut short raises "File stream is corrupt".
bool ReadHeader(TVkLayersReader& r, TVknHeader& h);
// Reads (keep) or skips the thumbnail block that follows a header with HasThumbnail; answers the
// picture bytes when kept (JPEG from 9030, PNG below).
std::vector<uint8_t> ReadThumbnail(TVkLayersReader& r, int32_t version, bool keep);
// What a read found, in the I/O parameters: VKN_Compression, VKN_Version, VKN_LayerCount,
// VKN_Description, one image and (from 7000) the size of all layers as width and height.
void StoreHeaderInParams(TIOParams& p, const TVknHeader& h);
}  // namespace layersfile

class TVkBitmap;
// The ImageFormat an image layer stores for a requested CompressionFormat (ftTIFF and 10001 give
// -1; 9998, 9999 and 10000 + f choose by the bitmap's alpha channel, else ftJPEG).
int32_t ResolveLayerImageFormat(TVkBitmap* bmp, int32_t CompressionFormat);

}  // namespace tessaly
