#include "io/vkdetect.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "io/codecs/jpeg/jpeg_private.h"
#include "io/vkformats.h"
#include "io/vkpeek.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

using Peeker = TVkPeeker;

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

// The place of the plug-in rows' tests in the chain: after every built-in test but the late ones
// of formats whose engines may be absent.
constexpr int kPluginTestsOrder = 27;

struct Step {
  int order;
  TVkSniffFn sniff;
};

// Every built-in row's tests in chain order.
const std::vector<Step>& Chain() {
  static const std::vector<Step> chain = [] {
    std::vector<Step> steps;
    for (const TVkCodecRow* row : BuiltInCodecRows())
      for (const TVkDetectStep& d : row->Detect)
        if (d.Sniff != nullptr) steps.push_back({d.Order, d.Sniff});
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.order < b.order; });
    return steps;
  }();
  return chain;
}

TIOFileType DetectWith(TStream& s) {
  const int64_t start = s.Position();
  auto run = [&](TVkSniffFn sniff) {
    s.SetPosition(start);
    const TIOFileType ft = sniff(s);
    s.SetPosition(start);
    return ft;
  };
  const std::vector<Step>& chain = Chain();
  auto step = chain.begin();
  for (; step != chain.end() && step->order < kPluginTestsOrder; ++step)
    if (const TIOFileType ft = run(step->sniff)) return ft;
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    if (!row.TryFunction) continue;
    s.SetPosition(start);
    const bool yes = row.TryFunction(s);
    s.SetPosition(start);
    if (yes) return row.FileType;
  }
  for (; step != chain.end(); ++step)
    if (const TIOFileType ft = run(step->sniff)) return ft;
  return ftUnknown;
}

}  // namespace

TIOFileType DetectStreamFormat(TStream& Stream) {
  try {
    Peeker restore(Stream);
    try {
      return DetectWith(Stream);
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
  return JpegFindStartMarker(Stream);
}

}  // namespace tessaly
