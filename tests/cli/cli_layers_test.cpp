// tessaly-cli layers, flatten and compose: stacks built from files, written as layers files or
// merged, and the errors they end with.
#include <gtest/gtest.h>

#include <string>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "tests/cli/cli_run.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A W x H PNG of one colour, with the given alpha everywhere.
std::string WritePng(const ScratchDir& dir, const std::string& name, int w, int h, TRGB c,
                     int alpha) {
  TVkBitmap bmp;
  bmp.Allocate(w, h, vk24RGB, clBlack, 255);
  // The cast writes whole pixels and relies on the vk24RGB format chosen above. TRGB lists blue
  // first.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) reinterpret_cast<TRGB*>(bmp.GetScanline(y))[x] = c;
  // A fully opaque picture skips the fill.
  if (alpha < 255) bmp.AlphaFill(alpha);
  TVarnokeIO io(&bmp);
  io.SaveToFile(dir.File(name));
  // A failed save is reported here, but the path is returned all the same, so the test goes on and
  // its later steps may fail too.
  EXPECT_FALSE(io.Aborting()) << io.LastError();
  return dir.File(name);
}

struct Picture {
  TVkBitmap bmp;
  bool ok = false;
  // Holds for 24-bit bitmaps only, as it reads the row as an array of three-byte pixels.
  TRGB At(int x, int y) { return reinterpret_cast<TRGB*>(bmp.GetScanline(y))[x]; }
  // A bitmap without an alpha channel counts as opaque, so callers need not know whether the PNG
  // stored one.
  int Alpha(int x, int y) {
    return bmp.HasAlphaChannel() ? bmp.AlphaChannel()->GetScanline(y)[x] : 255;
  }
};

// The codec object works on the caller's bitmap, so the pixels remain after it is gone.
void Load(Picture& p, const std::string& file) {
  TVarnokeIO io(&p.bmp);
  p.ok = io.LoadFromFile(file, true);
}

// Google Test builds a new fixture for each test, so every test starts with its own folder holding
// a half-transparent red square and a smaller opaque blue one.
struct CliLayers : ::testing::Test {
  ScratchDir dir;
  std::string red, blue;
  void SetUp() override {
    red = WritePng(dir, "red.png", 8, 8, {0, 0, 255}, 128);
    blue = WritePng(dir, "blue.png", 4, 4, {255, 0, 0}, 255);
  }
};

// The same stack takes two routes, saved as layers and then flattened, or merged directly, and
// both must give the same picture. Red covers x 2 to 9 and y 3 to 10, blue 10 to 13 both ways, so
// they do not overlap.
TEST_F(CliLayers, ComposedLayersFileListsAndFlattensLikeTheMergedImage) {
  const std::string layers = " --layer " + red + "@2,3 --layer " + blue + "@10,10 ";
  Result made = Cli(dir, "compose --base 16x16" + layers + dir.File("stack.lyr"));
  ASSERT_EQ(made.status, 0) << made.err;
  // A successful compose prints nothing on either stream.
  EXPECT_EQ(made.out + made.err, "");

  Result listed = Cli(dir, "layers --json " + dir.File("stack.lyr"));
  ASSERT_EQ(listed.status, 0) << listed.err;
  // One line for each layer: the base is index 0, so the first --layer is index 1.
  EXPECT_EQ(Lines(listed.out), 3);
  EXPECT_NE(listed.out.find("\"index\":1,\"kind\":\"Image\",\"name\":\"\",\"x\":2,\"y\":3,"
                            "\"width\":8,\"height\":8"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\"x\":10,\"y\":10,\"width\":4,\"height\":4"), std::string::npos);
  Result text = Cli(dir, "layers " + dir.File("stack.lyr"));
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("version 13600, 3 layer(s), 16 x 16"), std::string::npos) << text.out;

  ASSERT_EQ(Cli(dir, "flatten " + dir.File("stack.lyr") + " " + dir.File("flat.png")).status, 0);
  ASSERT_EQ(Cli(dir, "compose --base 16x16" + layers + dir.File("direct.png")).status, 0);
  Picture flat, direct;
  Load(flat, dir.File("flat.png"));
  Load(direct, dir.File("direct.png"));
  ASSERT_TRUE(flat.ok && direct.ok);
  ASSERT_EQ(flat.bmp.Width(), 16);
  ASSERT_EQ(flat.bmp.Height(), 16);
  EXPECT_TRUE(flat.bmp.Equals(direct.bmp));
  // The transparent base shows through, the half-transparent red keeps its alpha, the opaque
  // blue lies on top of it.
  EXPECT_EQ(flat.Alpha(0, 0), 0);
  EXPECT_EQ(flat.At(3, 4), (TRGB{0, 0, 255}));
  // The tolerance of 1 leaves room for rounding when the alpha is merged.
  EXPECT_NEAR(flat.Alpha(3, 4), 128, 1);
  EXPECT_EQ(flat.At(11, 11), (TRGB{255, 0, 0}));
  EXPECT_EQ(flat.Alpha(11, 11), 255);
  EXPECT_EQ(direct.Alpha(11, 11), 255);
}

// The key is written as RRGGBB, so 0000FF picks the blue layer although TRGB would list that
// colour as 255, 0, 0. Red must keep its alpha.
TEST_F(CliLayers, KeyAndShadowChangeTheMergedImage) {
  const std::string layers = " --layer " + red + "@2,3 --layer " + blue + "@10,10 ";
  ASSERT_EQ(Cli(dir, "compose --base 16x16" + layers + "--key 0000FF " + dir.File("k.png")).status,
            0);
  Picture keyed;
  Load(keyed, dir.File("k.png"));
  ASSERT_TRUE(keyed.ok);
  EXPECT_EQ(keyed.Alpha(11, 11), 0);  // the blue was made transparent
  EXPECT_NEAR(keyed.Alpha(3, 4), 128, 1);

  ASSERT_EQ(Cli(dir, "compose --base 16x16" + layers + "--shadow " + dir.File("s.png")).status, 0);
  ASSERT_EQ(Cli(dir, "compose --base 16x16" + layers + dir.File("n.png")).status, 0);
  Picture shadowed, plain;
  Load(shadowed, dir.File("s.png"));
  Load(plain, dir.File("n.png"));
  ASSERT_TRUE(shadowed.ok && plain.ok);
  // A shadow over a transparent base may show in the colours or only in the alpha, so a difference
  // in either is enough.
  EXPECT_FALSE(shadowed.bmp.Equals(plain.bmp) &&
               shadowed.bmp.AlphaChannel()->Equals(*plain.bmp.AlphaChannel()));
}

TEST_F(CliLayers, BaseFileAndErrors) {
  ASSERT_EQ(Cli(dir, "compose --base " + blue + " --layer " + red + " " + dir.File("b.lyr")).status,
            0);
  // The base takes the size of its file, 4 x 4, even though the red layer above it is larger.
  Result listed = Cli(dir, "layers " + dir.File("b.lyr"));
  EXPECT_NE(listed.out.find("0: Image \"\" at 0,0, 4 x 4"), std::string::npos) << listed.out;

  const std::string junk = dir.Write("junk.lyr", Filled(40, 'x'));
  const Bytes whole = ReadFile(dir.File("b.lyr"));
  // The first 60 bytes keep the start of a real layers file, so it is recognised and then ends too
  // early, unlike the junk file, which is refused at once.
  const std::string cut = dir.Write("cut.lyr", Bytes(whole.begin(), whole.begin() + 60));
  // An empty reason is found in every message, so those cases check only the status, the single
  // line and the file it names.
  struct Case {
    std::string args, file, reason;
  } cases[] = {
      {"layers " + junk, junk, "not a layers file"},
      {"flatten " + cut + " " + dir.File("o.png"), cut, "File stream is corrupt"},
      {"layers " + dir.File("none.lyr"), dir.File("none.lyr"), ""},
      {"compose --base " + dir.File("none.png") + " " + dir.File("o.png"), dir.File("none.png"),
       "file not found"},
      {"compose --base 8x8 --layer " + junk + " " + dir.File("o.png"), junk, ""},
      {"compose --base 8x8 " + dir.File("missing/o.lyr"), dir.File("missing/o.lyr"), ""},
  };
  for (const Case& c : cases) {
    Result r = Cli(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
    // The message must begin with the file at fault, which may be an input or the output.
    EXPECT_EQ(r.err.rfind(c.file + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  // The three failing commands that were to write o.png must not leave even a partial one behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.png")));
}

// A target with no writer is refused with status 2, where the failures above end with 1, and the
// file already there must survive byte for byte.
TEST_F(CliLayers, FailedWriteKeepsTheOldOutput) {
  // There is no metafile writer: the merged image cannot be written.
  const Bytes old = Filled(10, 'o');
  const std::string out = dir.Write("keep.wmf", old);
  Result r = Cli(dir, "compose --base 8x8 --layer " + blue + " " + out);
  EXPECT_EQ(r.status, 2);  // no writer for the extension: a usage error
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_EQ(ReadFile(out), old);
}

}  // namespace
