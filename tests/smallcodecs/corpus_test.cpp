// The public suites: every TGA, PCX, DCX, Netpbm and WBMP file with a reference decodes to it.
// References: generated/MANIFEST.tsv, image-rs tests/reference, Pillow's tga/common, same-name
// PNGs (image-extras) and the peer consensus of oracle-refs. Where this system's rules differ
// from a reference, the rule decides and the case says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

namespace fs = std::filesystem;

// How a reference pixel becomes what this system's rules give.
enum TRule {
  ruleExact,
  ruleInverted,  // ImageMagick writes 1-bit PCX pages inverted against their palette
};
struct TCase {
  std::string file;       // relative to the corpus
  std::string reference;  // relative to the corpus
  int frame = 0;
  TRule rule = ruleExact;
};

bool IsOurs(const fs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = char(std::tolower(c));
  return e == ".tga" || e == ".pcx" || e == ".dcx" || e == ".wbmp" || e == ".pbm" || e == ".pgm" ||
         e == ".ppm" || e == ".pnm";
}

std::vector<TCase> Cases(const fs::path& root) {
  std::vector<TCase> cases;
  std::map<std::string, bool> listed;
  // The generated variants, with their own notes.
  std::ifstream manifest(root / "generated" / "MANIFEST.tsv");
  for (std::string line; std::getline(manifest, line);) {
    std::stringstream ss(line);
    std::string fmt, label, file, expected, frame;
    std::getline(ss, fmt, '\t'), std::getline(ss, label, '\t'), std::getline(ss, file, '\t');
    std::getline(ss, expected, '\t'), std::getline(ss, frame, '\t');
    if (fmt != "pcx" && fmt != "dcx" && fmt != "tga" && fmt != "pnm" && fmt != "wbmp") continue;
    if (file.size() > 4 && file.substr(file.size() - 4) == ".pam") continue;  // P7: not read here
    TCase c;
    c.file = "generated/" + file;
    c.frame = frame == "-" ? 0 : std::atoi(frame.c_str());
    listed[c.file] = true;
    if (expected == "-") {
      c.reference = "oracle-refs/" + c.file + ".png";  // the consensus, where there is one
    } else {
      c.reference = "generated/" + expected.substr(0, expected.find('|'));
    }
    if (file == "dcx/im_3pages.dcx" && c.frame == 2) c.rule = ruleInverted;
    cases.push_back(c);
  }
  // The other suites.
  for (const char* dir : {"image-rs/tests/images", "pillow/Tests/images", "image-extras/tests"}) {
    if (!fs::is_directory(root / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      if (!e.is_regular_file() || !IsOurs(e.path())) continue;
      const std::string rel = fs::relative(e.path(), root).string();
      TCase c;
      c.file = rel;
      const std::string imageRs = "image-rs/tests/reference/" +
                                  fs::relative(e.path(), root / "image-rs/tests/images").string() +
                                  ".png";
      const fs::path same = fs::path(e.path()).replace_extension(".png");
      std::string common;  // Pillow's tga/common: 200x32_rgba_bl_raw.tga -> 200x32_rgba.png
      if (rel.find("tga/common/") != std::string::npos) {
        const std::string n = e.path().stem().string();
        common = (e.path().parent_path() / (n.substr(0, n.rfind('_', n.rfind('_') - 1)) + ".png"))
                     .string();
      }
      const std::string consensus = "oracle-refs/" + rel + ".png";
      if (fs::exists(root / imageRs))
        c.reference = imageRs;
      else if (fs::exists(root / consensus))
        c.reference = consensus;
      else if (!common.empty() && fs::exists(common))
        c.reference = fs::relative(common, root).string();
      else
        c.reference = fs::relative(same, root).string();
      cases.push_back(c);
    }
  }
  return cases;
}

// Targa files with 5-5-5 pixels or colour maps: references replicate the bits of each 5-bit
// channel, this system shifts them (x 8).
bool FiveBitTarga(const Bytes& f, const std::string& name) {
  if (name.size() < 4 || name.substr(name.size() - 4) != ".tga" || f.size() < 18) return false;
  const bool map555 = f[1] == 1 && (f[7] == 15 || f[7] == 16);
  const bool pixels555 = (f[2] == 2 || f[2] == 10) && (f[16] == 15 || f[16] == 16);
  return map555 || pixels555;
}

// A PNG of 16 bits per channel: peers reduce it to 8 bits with rounding, this system truncates.
bool SixteenBitPng(const Bytes& png) {
  return png.size() > 24 && png[24] == 16;
}

bool AllAlphaZero(TVkBitmap& b) {
  if (!b.HasAlphaChannel()) return false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Alpha(x, y) != 0) return false;
  return true;
}

// The reference as 8-bit RGBA in a 24-bit bitmap with alpha; 16-bit references are reduced with
// this system's rule, v x 255 / 65535 truncated.
bool LoadReference(const std::string& path, TVkBitmap& out) {
  TLoaded r = LoadFile(path, ftPNG, [](TIOParams& p) { p.NativePixelFormat = true; });
  if (!r.ok) return false;
  TVkBitmap& b = r.bitmap;
  out.Allocate(b.Width(), b.Height(), vk24RGB);
  const bool alpha = b.HasAlphaChannel();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      TRGB c;
      if (b.PixelFormat() == vk48RGB) {
        const TRGB48 w = b.Pixels_vk48RGB(x, y);
        c = TRGB{uint8_t(w.b * 255 / 65535), uint8_t(w.g * 255 / 65535),
                 uint8_t(w.r * 255 / 65535)};
      } else if (b.PixelFormat() == vk16g) {
        const uint8_t v = uint8_t(b.Pixels_vk16g(x, y) * 255 / 65535);
        c = TRGB{v, v, v};
      } else {
        c = b.Pixels(x, y);
      }
      out.SetPixels(x, y, c);
      if (alpha) out.SetAlpha(x, y, b.Alpha(x, y));
    }
  return true;
}

TEST(SmallCodecsCorpus, EveryFileWithAReferenceDecodesToIt) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "no corpus (../shared/corpus or $TESSALY_CORPUS)";
  std::map<std::string, int> compared;
  std::vector<std::string> without;
  for (const TCase& c : Cases(root)) {
    SCOPED_TRACE(c.file + " frame " + std::to_string(c.frame) + " against " + c.reference);
    TVkBitmap ref;
    if (!fs::exists(fs::path(root) / c.reference) ||
        !LoadReference(root + "/" + c.reference, ref)) {
      without.push_back(c.file);
      continue;
    }
    TLoaded r =
        LoadFile(root + "/" + c.file, ftUnknown, [&](TIOParams& p) { p.SetImageIndex(c.frame); });
    EXPECT_TRUE(r.ok) << r.error;
    if (!r.ok) continue;
    const bool fiveBits = FiveBitTarga(ReadFile(root + "/" + c.file), c.file);
    // A Targa whose alpha bytes are all 0 loads opaque.
    const bool opaque = AllAlphaZero(ref) && fs::path(c.file).extension() == ".tga";
    auto map = [&](TRGBA e) {
      if (fiveBits) e.r &= 0xF8, e.g &= 0xF8, e.b &= 0xF8;
      if (c.rule == ruleInverted) e.r = 255 - e.r, e.g = 255 - e.g, e.b = 255 - e.b;
      if (opaque) e.a = 255;
      return e;
    };
    const int tolerance = SixteenBitPng(ReadFile(root + "/" + c.reference)) ? 1 : 0;
    EXPECT_EQ(SamePixels(r.bitmap, ref, map, tolerance), "");
    ++compared[fs::path(c.file).extension().string()];
  }
  for (const char* ext : {".tga", ".pcx", ".dcx", ".wbmp", ".pbm", ".pgm", ".ppm"})
    EXPECT_GT(compared[ext], 0) << "no " << ext << " file was compared";
  // Files without any reference (no consensus among peers, or bad files) are covered by the
  // corpus-wide loading test of tests/io.
  std::string list;
  for (const std::string& f : without) list += " " + f;
  RecordProperty("without_reference", list);
}

}  // namespace
}  // namespace tessaly::smalltest
