// The cause the I/O component keeps beside its last error: a caller can tell a file cut short
// from one that is not an image, a size beyond the guard, a missing codec, a failed medium and
// a stop asked for by the caller.
#include <gtest/gtest.h>

#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"
#include "support/iofixtures.h"

namespace tessaly {
namespace {

using namespace tessaly::testing;

TEST(ErrorCause, LoadsSayWhyTheyFailed) {
  ScratchDir dir;
  const Bytes png = PngFile();
  const Bytes cut(png.begin(), png.begin() + static_cast<long>(png.size()) - 20);
  struct Case {
    const char* name;
    std::string file;
    TIOErrorCause cause;
  } cases[] = {
      {"cut short", dir.Write("cut.png", cut), iecTruncated},
      {"not an image", dir.Write("junk.xyz", Filled(300, 'x')), iecInvalid},
      {"missing", dir.File("missing.png"), iecIOError},
      {"no codec here", dir.Write("scan.dcm", Filled(300, 'x')), iecUnsupported},
  };
  for (const Case& c : cases) {
    TVarnokeIO io;
    EXPECT_FALSE(io.LoadFromFile(c.file, true)) << c.name;
    EXPECT_EQ(io.LastErrorCause(), c.cause) << c.name << ": " << io.LastError();
    EXPECT_FALSE(io.LastError().empty()) << c.name;
  }
  TVarnokeIO ok;
  ASSERT_TRUE(ok.LoadFromFile(dir.Write("dot.png", png), true)) << ok.LastError();
  EXPECT_EQ(ok.LastErrorCause(), iecNone);
}

TEST(ErrorCause, TheAllocationGuardSaysTooLarge) {
  ScratchDir dir;
  const std::string file = dir.Write("dot.png", PngFile());
  const int64_t limit = MaxImagePixels();
  SetMaxImagePixels(0);
  TVarnokeIO io;
  const bool ok = io.LoadFromFile(file, true);
  SetMaxImagePixels(limit);
  EXPECT_FALSE(ok);
  EXPECT_EQ(io.LastErrorCause(), iecTooLarge) << io.LastError();
}

TEST(ErrorCause, AStopFromTheProgressEventIsAborted) {
  TVkBitmap b(64, 64, vk24RGB);
  TVarnokeIO io(&b);
  io.OnProgress = [&io](void*, int) { io.SetAborting(true); };
  TMemoryStream out;
  io.SaveToStream(out, ftPNG);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastErrorCause(), iecAborted) << io.LastError();
}

TEST(ErrorCause, WritingToAFullDeviceIsAnIOError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TVkBitmap b(8, 8, vk24RGB);
  TVarnokeIO io(&b);
  io.SaveToFile("/dev/full", ftPNG);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastErrorCause(), iecIOError) << io.LastError();
}

}  // namespace
}  // namespace tessaly
