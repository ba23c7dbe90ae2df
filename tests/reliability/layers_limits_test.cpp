// Every picture a layers file makes passes the one allocation guard with its settable limit,
// and a merge gives hidden or fully transparent layers no picture of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bitmap/vkxBitmaps.h"
#include "cli/cli_run.h"
#include "io/varnokeio.h"
#include "io/vkiolimits.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"
#include "platform/vkstreams.h"

namespace tessaly::testing {
namespace {

// Returns a copy of the saved bytes, because the stream ends with this function. The tests below
// patch or load that copy.
std::vector<uint8_t> SaveStack(TVarnokeView& v, int32_t format = -1) {
  TMemoryStream m;
  v.LayersSaveToStream(m, format, false, false, false, false, nullptr, 13600);
  return std::vector<uint8_t>(m.Memory(), m.Memory() + m.Size());
}

// The limit the fuzz targets use, for the life of the object.
class TPixelLimit {
 public:
  // fOld is filled before the body changes the limit. The destructor puts it back even when a
  // failed ASSERT leaves the test early, so later tests in the process see the old limit.
  explicit TPixelLimit(int64_t pixels) : fOld(MaxImagePixels()) { SetMaxImagePixels(pixels); }
  ~TPixelLimit() { SetMaxImagePixels(fOld); }

 private:
  int64_t fOld;
};

// The stacks are built and saved under the old limit and only then loaded under 2^20 = 1048576
// pixels. Both sizes used are about twice that: 2048 * 1024 = 2097152 and 8 * 262145 = 2097160.
// The full message is compared, since it tells which check refused the file.
TEST(LayersLimits, EveryPictureAFileMakesPassesTheSettableLimit) {
  struct Case {
    const char* name;
    std::function<void(TVarnokeView&)> build;
    // Passed on to the save: -1 gives the zlib case, -2 the plain one.
    int32_t format;
    const char* error;
  };
  const Case cases[] = {
      {"a text layer claiming 2048 x 1024",
       [](TVarnokeView& v) { v.LayersAddEx(vklkText, 0, 0, 2048, 1024, nullptr, 0, 0, 0, 1); }, -1,
       "The merged picture of 2048 x 1024 pixels is above the limit of 1048576 pixels"},
      {"a cropped text layer claiming 2048 x 1024",
       [](TVarnokeView& v) {
         // Uncropped, the layer widens the merged picture and that is refused. Cropped, the merge
         // keeps to the background, so the size of the layer itself must be checked.
         const int32_t i = v.LayersAddEx(vklkText, 0, 0, 2048, 1024, nullptr, 0, 0, 0, 1);
         v.Layer(i)->SetCropped(true);
       },
       -1, "A layer of 2048 x 1024 pixels is above the limit of 1048576 pixels"},
      {"an image layer of 4 x 4 resized to 8 x 262145",
       [](TVarnokeView& v) {
         // The stored bitmap has only 16 pixels and passes; the size set on the layer afterwards
         // is what exceeds the limit.
         auto* b = new TVkBitmap(4, 4, vk24RGB, 0);
         const int32_t i = v.LayersAdd(b, false, 0, 0);
         v.Layer(i)->SetCropped(true);
         v.Layer(i)->SetWidth(8);
         v.Layer(i)->SetHeight(262145);
       },
       -1, "A layer of 8 x 262145 pixels is above the limit of 1048576 pixels"},
      {"a zlib layer bitmap of 2048 x 1024",
       [](TVarnokeView& v) { v.LayersAdd(new TVkBitmap(2048, 1024, vk8g, 0), false, 0, 0); }, -1,
       "A layer bitmap of 2048 x 1024 pixels is above the limit of 1048576 pixels"},
      {"a plain layer bitmap of 2048 x 1024",
       [](TVarnokeView& v) { v.LayersAdd(new TVkBitmap(2048, 1024, vk8g, 0), false, 0, 0); }, -2,
       "A layer bitmap of 2048 x 1024 pixels is above the limit of 1048576 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVarnokeView v;
    v.VkBitmap()->Allocate(8, 7, vk24RGB, clBlack, 255);
    c.build(v);
    const std::vector<uint8_t> file = SaveStack(v, c.format);
    TPixelLimit limit(int64_t{1} << 20);
    TVarnokeIO io;
    TBufferStream s(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_FALSE(io.LoadFromStreamVKN(s));
    EXPECT_EQ(io.LastError(), c.error);
  }
}

TEST(LayersLimits, AHeaderClaimingANegativeLayerCountIsRefused) {
  TVarnokeView v;
  std::vector<uint8_t> file = SaveStack(v);
  const int32_t minus5 = -5;
  // Offset 21 holds the header's layer count, a 32-bit integer; the two size claims patched in the
  // next test follow it at 25 and 29.
  std::memcpy(&file[21], &minus5, 4);
  TVarnokeView back;
  TBufferStream s(file.data(), static_cast<int64_t>(file.size()));
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the text and throws again, so that EXPECT_THROW still sees the
          // exception.
          back.LayersLoadFromStream(s, false, nullptr);
        } catch (const EVkException& e) {
          EXPECT_STREQ(e.what(), "File stream is corrupt: the header claims -5 layers");
          throw;
        }
      },
      EVkException);
}

TEST(LayersLimits, InfoReportsTheSizeTheLayersSpanNotTheHeaderClaim) {
  TVarnokeView v;
  v.VkBitmap()->Allocate(8, 7, vk24RGB, clBlack, 255);
  std::vector<uint8_t> file = SaveStack(v);
  const int32_t huge = 2147483647;
  std::memcpy(&file[25], &huge, 4);  // MaxLayerWidth
  std::memcpy(&file[29], &huge, 4);  // MaxLayerHeight
  ScratchDir dir;
  const std::string lyr = dir.Write("claims.lyr", file);
  Result r = Cli(dir, "info --json " + lyr);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"width\":8,\"height\":7"), std::string::npos) << r.out;

  TVarnokeView view;
  TVarnokeIO io;
  io.SetAttachedVarnokeView(&view);
  ASSERT_TRUE(io.LoadFromFileVKN(lyr));
  EXPECT_EQ(io.Params().Width, 8);
  EXPECT_EQ(io.Params().Height, 7);
}

TEST(LayersLimits, ComposeSizesAndPositionsPassTheGuard) {
  ScratchDir dir;
  // 65535 * 65535 is 4294836225, which as a signed 32-bit product would be -131071 and pass a
  // limit check, so the guard has to count in 64 bits.
  Result r = Cli(dir, "compose --base 65535x65535 " + dir.File("out.png"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "65535x65535: A base of 65535 x 65535 pixels is above the limit of 268435456 pixels "
            "(too large)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));

  // Layer positions from the command line: the merge extent passes the same guard.
  const std::string dot = dir.Write("dot.png", PngFile());
  // The picture is one pixel wide and high, so at 900000 the extent is 900000 + 1 = 900001 in both
  // directions.
  Result far =
      Cli(dir, "compose --base 8x8 --layer " + dot + "@900000,900000 " + dir.File("out.png"));
  EXPECT_EQ(far.status, 1);
  EXPECT_EQ(far.err, dir.File("out.png") +
                         ": The merged picture of 900001 x 900001 pixels is above the limit of "
                         "268435456 pixels (too large)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature call sits in its own nested #if, because a preprocessor that lacks __has_feature
// could not parse it beside the defined test.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(LayersLimits, HiddenAndTransparentLayersGetNoPictureWhenMerged) {
  // Layers of 16384 x 16384 (1 GiB each as a picture) cropped to an 8 x 7 background: hidden,
  // or with opacity 0, they must flatten within 300 MB of address space. The vector layer is
  // not rendered, and the merge gives it no picture.
  if (kAddressSanitizer) GTEST_SKIP() << "address space limits do not work under ASan";
  ScratchDir dir;
  for (const bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden" : "opacity 0");
    TVarnokeView v;
    v.VkBitmap()->Allocate(8, 7, vk24RGB, clBlack, 255);
    // 16384 * 16384 = 268435456 equals the default pixel limit and is not above it, so the size
    // guard does not refuse the layer and the address space limit decides.
    const int32_t i = v.LayersAddEx(vklkText, 0, 0, 16384, 16384, nullptr, 0, 0, 0, 1);
    v.Layer(i)->SetCropped(true);
    if (hidden)
      v.Layer(i)->SetVisible(false);
    else
      v.Layer(i)->SetOpacity(0);
    const std::string lyr = dir.Write("big.lyr", SaveStack(v));
    // No temporary folder either: a picture may not escape into a spill file.
    const std::string command = "sh -c 'ulimit -v 300000; TMPDIR=/nonexistent-tessaly " +
                                std::string(TESSALY_CLI) + " flatten " + lyr + " " +
                                dir.File("flat.png") + "'";
    // ulimit counts in KiB and binds only the shell and the program it starts, not this test. The
    // status is 0 only if the flatten succeeded.
    EXPECT_EQ(std::system(command.c_str()), 0);
    TVarnokeIO io;
    ASSERT_TRUE(io.LoadFromFile(dir.File("flat.png")));
    EXPECT_EQ(io.Params().Width, 8);
    EXPECT_EQ(io.Params().Height, 7);
  }
}

}  // namespace
}  // namespace tessaly::testing
