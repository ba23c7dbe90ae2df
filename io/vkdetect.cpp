/*
 * Finds a file's format by trying content tests one after another, then weighs the answer against
 * the extension. The built-in tests are sorted once into a single chain, while plug-in tests are
 * taken from the live registry at each call, so later registrations count. Each test starts at the
 * same stream position and the first match wins. Exceptions from a test or from opening the file
 * end as ftUnknown content.
 */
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
    // The sort is stable, so tests of equal order keep the sequence of their rows.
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
  // The loop leaves step at the first late test: one of order 26 runs ahead of the plug-ins, one
  // of 27 after them in the last loop.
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
    // A test that throws is caught while restore still exists; the outer handler covers an
    // exception from creating restore itself.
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
  // Under a RAW extension, TIFF content answers ftRAW in every mode, but ftOTHER content does so
  // only when Mode is not 0.
  if (r != nullptr && r->FileType == ftRAW && c == ftTIFF) return ftRAW;
  if (r != nullptr && r->FileType == ftRAW && c == ftOTHER && Mode != 0) return ftRAW;
  if (r != nullptr && !r->InternalFormat) return r->FileType;
  // JPEG content under the extension of another built-in format answers ftUnknown here. Unknown
  // content skips this block and is returned as it is at the end.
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
  // The build's engine constant decides for PDF, not the functions of its row.
  if (r != nullptr && r->FileType == ftPDF) return kPDFEngineAvailable;
  return r != nullptr && r->CanRead();
}

int64_t FindJPEGStartMarker(TStream& Stream) {
  return JpegFindStartMarker(Stream);
}

}  // namespace tessaly
