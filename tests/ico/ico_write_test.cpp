// The icon and cursor writer: one entry per size and depth, DIB or PNG by ICO_Format, the
// transparent index 0 of palette entries, hot spots; files that read back here and list and
// extract in icotool to the pixels we meant.
#include <gtest/gtest.h>

#include <filesystem>

#include "ico/ico_fixture.h"
#include "io/varnokeio.h"

namespace tessaly::icotest {
namespace {

namespace fs = std::filesystem;
using testing::HaveTool;
using testing::RunCommand;
using testing::TempPath;

using testing::GetLE;

// A 64 x 64 glyph: a disc of few colours with soft and hard alpha edges.
TVkBitmap Glyph(int side = 64) {
  TVkBitmap b(side, side, vk24RGB, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Coordinates are doubled to measure from the centre in whole numbers. For side 64, d is 0
      // at (32, 32) and 8192 at the corner (0, 0); below 2048 a pixel is opaque, below 4096 half
      // transparent, and from there on clear.
      const int dx = 2 * x - side, dy = 2 * y - side, d = dx * dx + dy * dy;
      b.SetPixels(x, y,
                  TRGB{uint8_t(x < side / 2 ? 200 : 30), 90, uint8_t(y < side / 2 ? 250 : 10)});
      b.SetAlpha(x, y, d < side * side / 2 ? 255 : d < side * side ? 128 : 0);
    }
  return b;
}

void SetEntries(TIOParams& p, std::vector<TIOSize> sizes, std::vector<int> bits) {
  // The first empty size ends the list, so entries left over from before must be cleared. The bit
  // counts need no clearing, but bits must be at least as long as sizes.
  p.ICO_Sizes.fill(TIOSize{});
  for (size_t i = 0; i < sizes.size(); ++i) {
    p.ICO_Sizes[i] = sizes[i];
    p.ICO_BitCount[i] = bits[i];
  }
}

TEST(IcoWrite, EntriesFollowTheSizesAndBitCounts) {
  TVkBitmap glyph = Glyph();
  TIOParams p;
  SetEntries(p, {{16, 16}, {32, 32}, {48, 48}, {256, 256}, {24, 24}}, {1, 4, 8, 32, 24});
  Bytes file;
  ASSERT_TRUE(WriteIcon(glyph, p, file));
  ASSERT_EQ(GetLE(file, 4, 2), 5u);
  struct Want {
    int side, colors, planes, bits;
    bool png;
  } want[] = {{16, 2, 0, 0, false},
              {32, 16, 0, 0, false},
              {48, 255, 0, 0, false},
              {0, 0, 1, 32, true},  // 256 pixels: a PNG stream under vkifAuto
              {24, 0, 1, 24, false}};
  // A side of 256 does not fit in a byte and is stored as 0. Palette entries state their colour
  // count and leave planes and bit count 0; the 24 and 32-bit entries do the reverse.
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The directory header takes 6 bytes and each entry 16; the offset of the image data is at
    // byte 12 of the entry.
    const size_t e = 6 + 16 * i;
    EXPECT_EQ(file[e], want[i].side);
    EXPECT_EQ(file[e + 2], want[i].colors);
    EXPECT_EQ(GetLE(file, e + 4, 2), uint32_t(want[i].planes));
    EXPECT_EQ(GetLE(file, e + 6, 2), uint32_t(want[i].bits));
    // A PNG stream starts with 0x89 and a DIB with its header size, 40, so the first byte tells
    // them apart.
    EXPECT_EQ(file[GetLE(file, e + 12, 4)] == 0x89, want[i].png);
  }
  // Read back: the set of entries is kept, and saving again writes the same set.
  for (int index = 0; index < 5; ++index) {
    TVkBitmap back;
    TIOParams q;
    q.SetImageIndex(index);
    TIOMaskPtr mask;
    std::string error;
    ASSERT_TRUE(ReadIcon(file, back, q, mask, &error)) << error;
    EXPECT_EQ(back.Width(), want[index].side == 0 ? 256 : want[index].side);
    EXPECT_EQ(q.ImageCount(), 5);
    EXPECT_EQ(q.ICO_Sizes[4], (TIOSize{24, 24}));
    // The empty size after the fifth ends the list; without it a later save would not know where
    // to stop.
    EXPECT_EQ(q.ICO_Sizes[5], (TIOSize{0, 0}));
    EXPECT_EQ(q.ICO_Format, vkifAuto);  // the file mixes DIB and PNG entries
    // The decoded image is just the 48 x 48 entry, but q describes the whole set, so saving it
    // yields five entries again, the third still with 8 bits.
    if (index == 2) {
      Bytes again;
      ASSERT_TRUE(WriteIcon(back, q, again));
      EXPECT_EQ(GetLE(again, 4, 2), 5u);
      EXPECT_EQ(again[6 + 16 * 2 + 2], 255);
    }
  }
  TVkBitmap back;
  TIOParams q;
  // Indices start at 0, so 5 is the first one past the end.
  q.SetImageIndex(5);
  TIOMaskPtr mask;
  EXPECT_FALSE(ReadIcon(file, back, q, mask));
}

TEST(IcoWrite, PaletteEntriesKeepIndexZeroForTransparency) {
  TVkBitmap glyph = Glyph(32);
  TIOParams p;
  SetEntries(p, {{32, 32}}, {8});
  Bytes file;
  ASSERT_TRUE(WriteIcon(glyph, p, file));
  EXPECT_EQ(file[6 + 2], 255);
  // Entry 0 starts at 6, which puts its data offset at 18. The colour rows follow the 40-byte
  // header and 256 palette entries of 4 bytes.
  const size_t dib = GetLE(file, 18, 4);
  const size_t rows = dib + 40 + 256 * 4;
  EXPECT_EQ(GetLE(file, dib + 40, 4), 0u);  // palette entry 0
  // Corner pixels (alpha 0) are index 0 with their AND bit set; the centre is opaque.
  EXPECT_EQ(file[rows], 0);
  // Rows are stored from the bottom, so this is x 16, y 15, right beside the centre of the disc.
  EXPECT_NE(file[rows + 16 * 32 + 16], 0);
  // The 32 colour rows of 32 bytes need no padding, so the AND mask follows directly. Its top bit
  // belongs to the leftmost pixel, here the clear bottom left corner.
  const size_t andRow0 = rows + 32 * 32;
  EXPECT_EQ(file[andRow0] & 0x80, 0x80);
}

TEST(IcoWrite, FormatChoosesDibOrPngEntries) {
  struct Case {
    TIOICOFormat format;
    bool smallPng, bigPng;
  } cases[] = {{vkifAuto, false, true}, {vkifICO, false, false}, {vkifPNG, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    TVkBitmap glyph = Glyph();
    TIOParams p;
    p.ICO_Format = c.format;
    SetEntries(p, {{16, 16}, {256, 256}}, {32, 32});
    Bytes file;
    ASSERT_TRUE(WriteIcon(glyph, p, file));
    EXPECT_EQ(file[GetLE(file, 6 + 12, 4)] == 0x89, c.smallPng);
    // The second directory entry starts at 6 + 16 = 22.
    EXPECT_EQ(file[GetLE(file, 22 + 12, 4)] == 0x89, c.bigPng);
  }
}

TEST(IcoWrite, WithoutSizesTheImageIsWrittenAtItsOwnSize) {
  TVkBitmap glyph = Glyph(40);
  TIOParams p;  // defaults: no sizes, ICO_BitCount[0] = 8
  Bytes file;
  ASSERT_TRUE(WriteIcon(glyph, p, file));
  ASSERT_EQ(GetLE(file, 4, 2), 1u);
  EXPECT_EQ(file[6], 40);
  EXPECT_EQ(file[8], 255);
  TVkBitmap big(1000, 500, vk24RGB, 0);
  // The same params are used again, so the first save must not have left 40 x 40 behind in
  // ICO_Sizes. The longer side is reduced to 256 and the other in proportion: 500 * 256 / 1000 =
  // 128.
  ASSERT_TRUE(WriteIcon(big, p, file));
  EXPECT_EQ(file[6], 0);  // fitted into 256 x 128
  EXPECT_EQ(file[7], 128);
}

TEST(IcoWrite, SizesBeyondAnEntryFail) {
  TVkBitmap glyph = Glyph(8);
  TIOParams p;
  SetEntries(p, {{512, 512}}, {32});
  Bytes file;
  testing::TTestProgress progress;
  TMemoryStream s;
  const std::vector<int> bits = {32};
  const std::vector<TIOSize> sizes = {{512, 512}};
  // The writer is called directly because WriteIcon reports only success or failure, while this
  // test also needs the message.
  ICOWriteStream(s, glyph, p, bits, sizes, progress.rec);
  EXPECT_TRUE(progress.aborting);
  EXPECT_NE(progress.error.find("512 x 512"), std::string::npos) << progress.error;
}

TEST(CurWrite, HotSpotsAreScaledToEachEntry) {
  TVkBitmap glyph = Glyph(64);
  TIOParams p;
  // The hot spot is given in pixels of the 64 x 64 source. In the 32 x 32 entry it is halved to
  // (16, 4); the 64 x 64 entry keeps (32, 8).
  p.CUR_XHotSpot = 32;
  p.CUR_YHotSpot = 8;
  SetEntries(p, {{32, 32}, {64, 64}}, {32, 1});
  Bytes file;
  ASSERT_TRUE(WriteIcon(glyph, p, file, true));
  EXPECT_EQ(GetLE(file, 2, 2), 2u);
  for (int index : {0, 1}) {
    TVkBitmap back;
    // Fresh params make sure that the hot spot checked below comes from the file.
    TIOParams q;
    q.SetImageIndex(index);
    TIOMaskPtr mask;
    std::string error;
    ASSERT_TRUE(ReadIcon(file, back, q, mask, &error, true)) << error;
    EXPECT_EQ(q.CUR_XHotSpot, index == 0 ? 16 : 32);
    EXPECT_EQ(q.CUR_YHotSpot, index == 0 ? 4 : 8);
    EXPECT_EQ(back.Width(), index == 0 ? 32 : 64);
  }
}

// What we meant an entry to hold: our own decoding of it, with fully transparent pixels
// zeroed (the colour under alpha 0 is not significant).
std::vector<uint8_t> Meant(const Bytes& file, int index, bool cursor, int* w) {
  TVkBitmap back;
  TIOParams q;
  q.SetImageIndex(index);
  TIOMaskPtr mask;
  // On failure *w is left alone; the caller starts it at 0, so its width check fails as well.
  if (!ReadIcon(file, back, q, mask, nullptr, cursor)) return {};
  // The mask supplies the alpha when the reader returns one; otherwise Rgba falls back on the
  // bitmap's own channel.
  std::vector<uint8_t> rgba = Rgba(back, mask.get());
  for (size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  *w = back.Width();
  return rgba;
}

TEST(IcoWrite, IcotoolListsAndExtractsWhatWeWrote) {
  if (!HaveTool("icotool") || !HaveTool("/usr/bin/convert"))
    GTEST_SKIP() << "icotool (icoutils) or ImageMagick is not installed";
  for (bool cursor : {false, true}) {
    SCOPED_TRACE(cursor ? "cursor" : "icon");
    TVkBitmap glyph = Glyph();
    TIOParams p;
    p.CUR_XHotSpot = 10;
    SetEntries(p, {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}, {1, 4, 8, 24, 32});
    Bytes file;
    ASSERT_TRUE(WriteIcon(glyph, p, file, cursor));
    const std::string path = TempPath(cursor ? "peer.cur" : "peer.ico");
    testing::WriteFile(path, file);
    const std::string list = TempPath("list.txt");
    ASSERT_EQ(RunCommand("icotool -l " + path + " > " + list + " 2>/dev/null"), 0);
    const std::vector<uint8_t> text = testing::ReadFile(list);
    const std::string listed(text.begin(), text.end());
    const char* depth[] = {"1", "4", "8", "24", "32"};
    const int side[] = {16, 24, 32, 48, 256};
    for (int i = 0; i < 5; ++i) {
      const std::string w = std::to_string(side[i]);
      // icotool counts images from 1, our reader from 0.
      std::string line = std::string(cursor ? "--cursor" : "--icon") +
                         " --index=" + std::to_string(i + 1) + " --width=" + w + " --height=" + w +
                         " --bit-depth=" + depth[i];
      // The scaled hot spot is rounded down: 10 * 16 / 64 gives 2 and 10 * 48 / 64 gives 7.
      if (cursor) line += " --hotspot-x=" + std::to_string(10 * side[i] / 64) + " --hotspot-y=0";
      // The size and depth are searched for without the hot spot, which is then looked up from
      // that place on, so other fields may stand between the two.
      const size_t at = listed.find(line.substr(0, line.find(" --hotspot")));
      EXPECT_NE(at, std::string::npos) << line << "\nin\n" << listed;
      if (cursor && at != std::string::npos) {
        const std::string hot = line.substr(line.find(" --hotspot"));
        EXPECT_NE(listed.find(hot, at), std::string::npos) << hot;
      }
    }
    const fs::path out = TempPath(cursor ? "xcur" : "xico");
    // Files left by an earlier run would upset the count of five below.
    fs::remove_all(out);
    fs::create_directories(out);
    ASSERT_EQ(RunCommand("icotool -x -o " + out.string() + " " + path + " 2>/dev/null"), 0);
    std::vector<fs::path> pngs;
    for (const auto& e : fs::directory_iterator(out)) pngs.push_back(e.path());
    // A directory iterator has no defined order, so the files are sorted by the index in their
    // names to line up with side[]. The comparison is numeric and starts after the first
    // underscore, so the base name must not contain one: peer_1_16x16x1.png gives 1.
    std::sort(pngs.begin(), pngs.end(), [](const fs::path& a, const fs::path& b) {
      auto n = [](const fs::path& p) {  // name_<index>_<w>x<h>x<bits>.png
        const std::string s = p.filename().string();
        const size_t u = s.find('_');
        return std::stoi(s.substr(u + 1));
      };
      return n(a) < n(b);
    });
    ASSERT_EQ(pngs.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(pngs[size_t(i)].string());
      int w = 0;
      const std::vector<uint8_t> meant = Meant(file, i, cursor, &w);
      const std::string raw = TempPath("x.rgba");
      ASSERT_EQ(
          RunCommand("/usr/bin/convert " + pngs[size_t(i)].string() + " -depth 8 rgba:" + raw), 0);
      std::vector<uint8_t> got = testing::ReadFile(raw);
      // The same clearing as in Meant; both sides need it before they can be compared byte for
      // byte.
      for (size_t k = 0; k < got.size(); k += 4)
        if (got[k + 3] == 0) got[k] = got[k + 1] = got[k + 2] = 0;
      EXPECT_EQ(w, side[i]);
      // Compared as one truth value, since a mismatch would otherwise print vectors of up to
      // 262144 bytes.
      EXPECT_TRUE(got == meant) << "icotool extracts other pixels";
    }
  }
}

// The CLI builds a multi-size icon from a glyph and reports its entries.
TEST(IcoCli, ConvertWritesAMultiSizeIconAndInfoListsIt) {
  const std::string cli = TESSALY_CLI;
  if (cli.empty()) GTEST_SKIP() << "tessaly-cli is not built";
  TVkBitmap glyph = Glyph();
  const std::string png = TempPath("glyph.png"), ico = TempPath("app.ico");
  {
    TVarnokeIO io(&glyph);
    // The alpha has to reach the PNG, since the CLI commands below get the glyph only from this
    // file.
    io.Params().SamplesPerPixel = 4;
    io.SaveToFile(png);
    ASSERT_FALSE(io.Aborting()) << io.LastError();
  }
  ASSERT_EQ(RunCommand(cli +
                       " convert --set ICO_Sizes=16x16,32x32,48x48,256x256 --set "
                       "ICO_BitCount=32,32,32,32 " +
                       png + " " + ico),
            0);
  TVarnokeIO io;
  // The index must be set before loading because it selects the entry to decode; 3 is the last of
  // the four.
  io.Params().SetImageIndex(3);
  ASSERT_TRUE(io.LoadFromFile(ico, true)) << io.LastError();
  EXPECT_EQ(io.VkBitmap()->Width(), 256);
  EXPECT_EQ(io.Params().ImageCount(), 4);
  const std::string frame = TempPath("frame.png");
  // Frames count from 0 on the command line too, so frame 1 is the 32 x 32 entry.
  ASSERT_EQ(RunCommand(cli + " convert --frame 1 " + ico + " " + frame), 0);
  TVarnokeIO one;
  ASSERT_TRUE(one.LoadFromFile(frame, true));
  EXPECT_EQ(one.VkBitmap()->Width(), 32);

  const std::string json = TempPath("info.json");
  ASSERT_EQ(RunCommand(cli + " info --json " + ico + " > " + json), 0);
  const std::vector<uint8_t> text = testing::ReadFile(json);
  const std::string info(text.begin(), text.end());
  EXPECT_NE(info.find("\"image_count\":4"), std::string::npos) << info;
  // No format was requested, so the small entry is a DIB and the 256 x 256 one a PNG. The opening
  // bracket in this text and the closing one in the next pin them as the first and last frames.
  EXPECT_NE(
      info.find("\"frames\":[{\"width\":16,\"height\":16,\"bit_count\":32,\"format\":\"bmp\"},"),
      std::string::npos)
      << info;
  EXPECT_NE(info.find("{\"width\":256,\"height\":256,\"bit_count\":32,\"format\":\"png\"}]"),
            std::string::npos)
      << info;

  const std::string composed = TempPath("composed.cur");
  // Nothing but the .cur extension of the output names the format here.
  ASSERT_EQ(
      RunCommand(cli + " compose --base 32x32 --layer " + png +
                 " --set ICO_Sizes=16x16,32x32 --set ICO_BitCount=32,1 --set CUR_XHotSpot=8 " +
                 composed),
      0);
  TVarnokeIO cur;
  cur.Params().SetImageIndex(1);
  ASSERT_TRUE(cur.LoadFromFile(composed, true)) << cur.LastError();
  EXPECT_EQ(cur.Params().ImageCount(), 2);
  // Depths are matched to sizes by position, so the second entry has 1 bit.
  EXPECT_EQ(cur.Params().BitsPerSample, 1);
}

}  // namespace
}  // namespace tessaly::icotest
