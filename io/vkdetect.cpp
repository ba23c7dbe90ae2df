#include "io/vkdetect.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "io/vkformats.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// Reads at offsets from the position where it was made and puts the position back when done.
class Peeker {
 public:
  explicit Peeker(TStream& stream)
      : fStream(stream), fStart(stream.Position()), fSize(stream.Size()) {}
  ~Peeker() { fStream.SetPosition(fStart); }
  Peeker(const Peeker&) = delete;
  Peeker& operator=(const Peeker&) = delete;

  TStream& Stream() { return fStream; }
  void Rewind() { fStream.SetPosition(fStart); }
  int64_t Size() const { return fSize; }  // of the whole stream
  int64_t Available() const { return fSize - fStart; }

  bool Read(int64_t offset, void* buffer, int64_t count) {
    if (offset < 0 || count < 0 || offset + count > Available()) return false;
    fStream.SetPosition(fStart + offset);
    return fStream.Read(buffer, count) == count;
  }
  // An unsigned value of n bytes (1..8) in the given byte order.
  bool Value(int64_t offset, int n, bool little, uint64_t* v) {
    uint8_t b[8];
    if (!Read(offset, b, n)) return false;
    *v = 0;
    for (int i = 0; i < n; ++i) *v |= uint64_t(b[little ? i : n - 1 - i]) << (8 * i);
    return true;
  }
  uint64_t LE(int64_t offset, int n) {
    uint64_t v = 0;
    return Value(offset, n, true, &v) ? v : ~uint64_t(0);
  }
  uint64_t BE(int64_t offset, int n) {
    uint64_t v = 0;
    return Value(offset, n, false, &v) ? v : ~uint64_t(0);
  }
  bool Match(int64_t offset, const char* literal) {
    const int64_t n = static_cast<int64_t>(std::strlen(literal));
    std::vector<char> b(n);
    return Read(offset, b.data(), n) && std::memcmp(b.data(), literal, n) == 0;
  }
  // The bytes up to the first zero, at most n, as characters.
  std::string Text(int64_t offset, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      uint8_t c;
      if (!Read(offset + i, &c, 1) || c == 0) break;
      s += static_cast<char>(c);
    }
    return s;
  }

 private:
  TStream& fStream;
  int64_t fStart;
  int64_t fSize;
};

// ---- TIFF header and first directory ----

struct IfdEntry {
  uint16_t type;
  uint64_t count;
  uint64_t value;  // first element when stored in the entry, else 0
};
using Ifd = std::map<uint16_t, IfdEntry>;

int TiffTypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
      return 8;
    default:
      return 0;
  }
}

constexpr uint64_t kMaxDetectEntries = 65535;

// Reads the directory at offset; false when it does not fit in the stream.
bool ReadIfd(Peeker& p, uint64_t offset, bool little, bool big, Ifd* out) {
  const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, fieldSize = big ? 8 : 4;
  uint64_t n = 0;
  if (!p.Value(static_cast<int64_t>(offset), countSize, little, &n) || n > kMaxDetectEntries)
    return false;
  const int64_t first = static_cast<int64_t>(offset) + countSize;
  if (first + static_cast<int64_t>(n) * entrySize > p.Available()) return false;
  std::vector<uint8_t> raw(n * entrySize);
  if (!p.Read(first, raw.data(), static_cast<int64_t>(raw.size()))) return false;
  auto get = [&](const uint8_t* b, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(b[little ? i : bytes - 1 - i]) << (8 * i);
    return v;
  };
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* e = raw.data() + i * entrySize;
    IfdEntry entry{static_cast<uint16_t>(get(e + 2, 2)), get(e + 4, big ? 8 : 4), 0};
    const int ts = TiffTypeSize(entry.type);
    const uint8_t* field = e + (big ? 12 : 8);
    if (ts > 0 && entry.count > 0 && entry.count * ts <= static_cast<uint64_t>(fieldSize))
      entry.value = get(field, ts);
    (*out)[static_cast<uint16_t>(get(e, 2))] = entry;
  }
  return true;
}

// Classic or BigTIFF header followed by a readable first directory with tags 256 and 257.
bool TryTiff(Peeker& p, Ifd* ifd) {
  if (p.Size() <= 20) return false;
  bool little;
  if (p.Match(0, "II"))
    little = true;
  else if (p.Match(0, "MM"))
    little = false;
  else
    return false;
  uint64_t version = 0, offset = 0;
  if (!p.Value(2, 2, little, &version)) return false;
  const bool big = version == 43;
  if (big) {
    uint64_t w1 = 0, w2 = 0;
    if (!p.Value(4, 2, little, &w1) || !p.Value(6, 2, little, &w2) || w1 != 8 || w2 != 0)
      return false;
    if (!p.Value(8, 8, little, &offset)) return false;
  } else if (!p.Value(4, 4, little, &offset)) {
    return false;
  }
  if (offset == 0 || offset >= static_cast<uint64_t>(p.Size())) return false;
  if (!ReadIfd(p, offset, little, big, ifd)) return false;
  return ifd->count(256) && ifd->count(257);
}

bool IsTiffRaw(const Ifd& ifd) {
  auto has = [&](uint16_t tag) { return ifd.count(tag) != 0; };
  if (has(50706) && ifd.at(50706).type == 1 && ifd.at(50706).count == 4) return true;
  if (has(262)) {
    const IfdEntry& e = ifd.at(262);
    if (e.type == 3 && e.count == 1 && (e.value == 32803 || e.value == 34892)) return true;
  }
  return has(330) && has(37398) && ifd.at(256).value < 200 && ifd.at(257).value < 200;
}

bool TryHDPhoto(Peeker& p) {
  if (p.Size() <= 8 || !p.Match(0, "II")) return false;
  uint64_t offset = 0;
  Ifd ifd;
  if (!p.Value(4, 4, true, &offset) || offset == 0 || !ReadIfd(p, offset, true, false, &ifd))
    return false;
  for (uint16_t tag : {48256, 48257, 48129, 48320, 48321})
    if (!ifd.count(tag)) return false;
  return true;
}

// ---- smaller header tests ----

bool TryMetafile(Peeker& p) {
  const int64_t h = p.LE(0, 4) == 0x9AC6CDD7u ? 22 : 0;
  return p.LE(h, 2) == 1 && p.LE(h + 2, 2) == 9 && p.LE(h + 16, 2) == 0;
}

bool TryPSD(Peeker& p) {
  if (!p.Match(0, "8BPS")) return false;
  const uint64_t version = p.BE(4, 2), channels = p.BE(12, 2), depth = p.BE(22, 2),
                 mode = p.BE(24, 2);
  return (version == 1 || version == 2) && channels >= 1 && channels <= 24 &&
         ((depth >= 1 && depth <= 16) || depth == 32) && mode < 10;
}

bool TryLayersFile(Peeker& p) {
  if (!p.Match(0, "VEDIZUDIZOVEV")) return false;
  const uint64_t v = p.LE(13, 4);
  return v != ~uint64_t(0) && static_cast<int32_t>(v) > 0;
}

bool TrySvg(Peeker& p) {
  const int64_t n = p.Available() < 500 ? p.Available() : 500;
  std::string head(static_cast<size_t>(n), '\0');
  return p.Read(0, head.data(), n) && head.find("<svg") != std::string::npos;
}

bool CameraRawHeader(Peeker& p) {
  if (p.Size() <= 16) return false;
  uint8_t b[16];
  if (!p.Read(0, b, 16)) return false;
  auto at = [&](int off, const char* s) { return std::memcmp(b + off, s, std::strlen(s)) == 0; };
  const bool order = at(0, "II") || at(0, "MM");
  return (order && (at(2, "RO") || at(2, "OR") || at(2, "RS"))) || at(0, "FUJIFILM") ||
         at(1, "MRM") || (order && at(8, "CR")) || (order && at(6, "H") && at(11, "CDR"));
}

int64_t JpegMarkerOffset(Peeker& p) {
  uint8_t b[152];
  const int64_t n = p.Available() < 152 ? p.Available() : 152;
  if (n < 3 || !p.Read(0, b, n)) return -1;
  for (int64_t i = 0; i < 150 && i + 2 < n; ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xD8 && b[i + 2] == 0xFF) return i;
  return -1;
}

bool IconDirectory(Peeker& p, int type, int* count) {
  if (p.Available() < 23) return false;
  if (p.LE(0, 2) != 0 || p.LE(2, 2) != static_cast<uint64_t>(type)) return false;
  const uint64_t n = p.LE(4, 2);
  if (n == 0) return false;
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t entry = 6 + static_cast<int64_t>(i) * 16;
    uint8_t e[16];
    if (!p.Read(entry, e, 16)) return false;
    const uint32_t bytes = e[8] | e[9] << 8 | e[10] << 16 | uint32_t(e[11]) << 24;
    const uint32_t offset = e[12] | e[13] << 8 | e[14] << 16 | uint32_t(e[15]) << 24;
    if (e[3] != 0 || bytes == 0 || offset < static_cast<uint64_t>(entry + 16)) return false;
  }
  if (count != nullptr) *count = static_cast<int>(n);
  return true;
}

bool TargaHeader(Peeker& p) {
  uint8_t h[18];
  if (!p.Read(0, h, 18)) return false;
  const uint8_t type = h[2], depth = h[16];
  const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depthOk =
      depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  const int width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
  return typeOk && depthOk && h[1] <= 1 && width != 0 && height != 0;
}

// Magic "P1".."P6", then a positive width and height; "#" lines are skipped, at most 501 lines
// (and 64 KiB) are scanned.
bool PXMHeader(Peeker& p) {
  uint8_t m[2];
  if (!p.Read(0, m, 2) || m[0] != 'P' || m[1] < '1' || m[1] > '6') return false;
  constexpr int64_t kMaxScan = 65536;
  const int64_t n = p.Available() < kMaxScan ? p.Available() : kMaxScan;
  std::vector<uint8_t> b(static_cast<size_t>(n));
  if (!p.Read(0, b.data(), n)) return false;
  int64_t i = 2;
  int lines = 0;
  long long numbers[2] = {0, 0};
  int found = 0;
  while (i < n && found < 2 && lines <= 501) {
    const uint8_t c = b[i];
    if (c == '#') {
      while (i < n && b[i] != '\n' && b[i] != '\r') ++i;
    } else if (c == '\n') {
      ++lines;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      long long v = 0;
      while (i < n && b[i] >= '0' && b[i] <= '9' && v < 1000000000LL) v = v * 10 + (b[i++] - '0');
      numbers[found++] = v;
    } else {
      return false;
    }
  }
  return found == 2 && numbers[0] > 0 && numbers[1] > 0;
}

constexpr uint32_t kDCXMagic = 0x3ADE68B1;
constexpr int kDCXMaxPages = 1024;

// Page offsets of a DCX table (before the 0 entry, at most 1024); false without the magic.
bool DCXTable(Peeker& p, std::vector<uint32_t>* offsets) {
  if (p.LE(0, 4) != kDCXMagic) return false;
  for (int i = 0; i < kDCXMaxPages; ++i) {
    uint64_t v = 0;
    if (!p.Value(4 + 4 * i, 4, true, &v) || v == 0) break;
    offsets->push_back(static_cast<uint32_t>(v));
  }
  return true;
}

TIOFileType DetectWith(Peeker& p) {
  const int64_t size = p.Size();
  if (size > 12 && p.Text(0, 5) == "JFIF") return ftJPEG;
  if (size > 13 && p.Match(0, "GIF")) return ftGIF;
  if (size > 12 && p.Text(0, 5) == "PCX2") return ftPCX;
  if (size > 4 && p.Text(0, 4) == "PCX") return ftPCX;
  if (size > 128 && p.LE(0, 1) == 0x0A && p.LE(1, 1) <= 5) return ftPCX;
  if (size > 12 && p.Text(0, 5) == "TIFF") return ftTIFF;
  if (TryHDPhoto(p)) return ftHDP;
  {
    Ifd ifd;
    if (TryTiff(p, &ifd) && !IsTiffRaw(ifd) && !p.Match(128, "DICM"))
      return CameraRawHeader(p) ? ftRAW : ftTIFF;
  }
  if (size > 8 && p.LE(0, 1) == 0x89 && p.Match(1, "PNG")) return ftPNG;
  if (p.Match(128, "DICM")) return ftDICOM;
  if (IconDirectory(p, 1, nullptr)) return ftICO;
  if (IconDirectory(p, 2, nullptr)) return ftCUR;
  if (TargaHeader(p)) return ftTGA;
  if (PXMHeader(p)) return ftPXM;
  if (p.BE(0, 4) == 12 && p.BE(4, 4) == 0x6A502020 && p.BE(8, 4) == 0x0D0A870A) return ftJP2;
  if (p.BE(0, 2) == 0xFF4F && p.BE(2, 2) == 0xFF51) return ftJ2K;
  if (p.Match(0, "RIFF") && p.Match(8, "AVI ")) return ftAVI;
  {
    std::vector<uint32_t> pages;
    if (DCXTable(p, &pages)) {
      bool below = true;
      for (uint32_t o : pages) below = below && o < size;
      if (below) return ftDCX;
    }
  }
  if (TryMetafile(p)) return ftWMF;
  if (p.LE(0, 4) == 1 && p.LE(40, 4) == 0x464D4520) return ftEMF;
  if (TryPSD(p)) return ftPSD;
  // The vector objects file needs a vector component this system does not have.
  if (TryLayersFile(p)) return ftLYR;
  // The vector advanced file likewise.
  if (!CameraRawHeader(p) && JpegMarkerOffset(p) >= 0) return ftJPEG;
  if (size > 14 && p.Match(0, "BM")) return ftBMP;
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    if (!row.TryFunction) continue;
    p.Rewind();
    const bool yes = row.TryFunction(p.Stream());
    if (yes) return row.FileType;
  }
  // Nothing matched: of the late tests only SVG has no engine behind it to be absent.
  if (TrySvg(p)) return ftSVG;
  return ftUnknown;
}

}  // namespace

TIOFileType DetectStreamFormat(TStream& Stream) {
  try {
    Peeker p(Stream);
    try {
      return DetectWith(p);
    } catch (const std::exception&) {
      return ftUnknown;
    }
  } catch (const std::exception&) {
    return ftUnknown;
  }
}

TIOFileType DetectFileFormat(const std::string& FileName, int Mode) {
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) return ftUnknown;
  TIOFileType c = ftUnknown;
  try {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    c = DetectStreamFormat(f);
  } catch (const std::exception&) {
    c = ftUnknown;
  }
  const std::string ext = ExtractFileExt(FileName);
  const TVkFileFormatInfo* r = FindFormatByExtension(ext);
  if (r != nullptr && r->FileType == ftRAW && c == ftTIFF) return ftRAW;
  if (r != nullptr && r->FileType == ftRAW && c == ftOTHER && Mode != 0) return ftRAW;
  if (r != nullptr && !r->InternalFormat) return r->FileType;
  if (Mode == 1 && c != ftUnknown) {
    if (r != nullptr) {
      if (c == r->FileType) return c;
      if (c == ftICO || c == ftCUR) return r->FileType;
      return ftUnknown;
    }
    return (c == ftAVI && ExtensionMatches(ext, "*.AVI")) ? c : ftUnknown;
  }
  if (Mode == 2 && c == ftUnknown && r != nullptr) return r->FileType;
  return c;
}

bool CanReadFile(const std::string& FileName, bool MediaAnswer) {
  const std::string ext = ExtractFileExt(FileName);
  if (ExtensionMatches(ext, "*.AVI;*.MPEG;*.MPG;*.MP4;*.MKV;*.WMV")) return MediaAnswer;
  const TVkFileFormatInfo* r = FindFormatByExtension(ext);
  if (r != nullptr && r->FileType == ftPDF) return kPDFEngineAvailable;
  return r != nullptr && r->CanRead();
}

bool TryIconDirectory(TStream& Stream, int Type, int* Count) {
  Peeker p(Stream);
  return IconDirectory(p, Type, Count);
}

int IconHeaderCount(TStream& Stream) {
  Peeker p(Stream);
  const uint64_t n = p.LE(4, 2);
  return n == ~uint64_t(0) ? -1 : static_cast<int>(n);
}

bool TryTargaHeader(TStream& Stream) {
  Peeker p(Stream);
  return TargaHeader(p);
}

bool TryPXMHeader(TStream& Stream) {
  Peeker p(Stream);
  return PXMHeader(p);
}

bool TryDCXHeader(TStream& Stream) {
  Peeker p(Stream);
  std::vector<uint32_t> pages;
  if (!DCXTable(p, &pages)) return false;
  for (uint32_t o : pages)
    if (o >= p.Size()) return false;
  return true;
}

int DCXTablePageCount(TStream& Stream) {
  Peeker p(Stream);
  std::vector<uint32_t> pages;
  return DCXTable(p, &pages) ? static_cast<int>(pages.size()) : -1;
}

int64_t FindJPEGStartMarker(TStream& Stream) {
  const int64_t start = Stream.Position();
  Peeker p(Stream);
  const int64_t offset = JpegMarkerOffset(p);
  return offset < 0 ? -1 : start + offset;
}

bool IsCameraRawHeader(TStream& Stream) {
  Peeker p(Stream);
  return CameraRawHeader(p);
}

}  // namespace tessaly
