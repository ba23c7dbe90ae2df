// Hostile GIF files, one per failure class (tests/data/gif/hostile, made by make_hostile.py):
// each gives exactly its stated outcome through the codec and the I/O component, and a file of
// ten thousand one-pixel frames reads its last frame in one walk.
#include <gtest/gtest.h>

#include "gif/gif_fixture.h"
#include "io/codecs/gif/gif_lzw.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

struct THostileCase {
  const char* file;
  bool loads;
  int frame;           // the frame read
  int width, height;   // of the image delivered
  int count;           // frames counted
  const char* reason;  // part of the failure reason
};

const THostileCase kCases[] = {
    {"lzw-code-beyond-table.gif", false, 0, 0, 0, 0,
     "LZW code 7 is beyond the table (next free code 6)"},
    {"first-code-not-clear.gif", true, 0, 2, 2, 1, ""},
    {"code-size-12-overflow.gif", true, 0, 100, 50, 1, ""},
    {"lzw-code-size-zero.gif", false, 0, 0, 0, 0, "LZW code size 0 (1 to 11 allowed)"},
    {"lzw-code-size-12.gif", false, 0, 0, 0, 0, "LZW code size 12 (1 to 11 allowed)"},
    {"frame-larger-than-screen.gif", true, 1, 4, 4, 2, ""},
    {"frame-outside-screen.gif", true, 1, 2, 2, 2, ""},
    {"tiny-file-claims-65535x65535-screen.gif", false, 1, 0, 0, 0, "65535 x 65535 pixels"},
    {"tiny-file-claims-16000x16000-screen.gif", false, 1, 0, 0, 0,
     "16000 x 16000 pixels but the data holds only 72 bytes"},
    {"frame-claims-65535x65535-from-six-bytes.gif", false, 0, 0, 0, 0, "65535 x 65535 pixels"},
    {"missing-trailer.gif", true, 0, 2, 2, 1, ""},
    {"missing-block-terminator.gif", true, 0, 2, 2, 1, ""},
    {"comment-runs-past-end.gif", true, 0, 2, 2, 1, ""},
};

TEST(GifHostile, EveryClassGivesItsOutcome) {
  const fs::path dir = fs::path(TESSALY_SOURCE_DIR) / "tests" / "data" / "gif" / "hostile";
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".gif";
  EXPECT_EQ(files, std::size(kCases)) << "a fixture without a case, or a case without a fixture";
  for (const THostileCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = (dir / c.file).string();
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    TVkBitmap bmp;
    TIOParams p;
    p.GIF_ImageIndex = c.frame;
    std::string error;
    int count = 0;
    EXPECT_EQ(ReadGif(bytes, bmp, p, &error, &count), c.loads) << error;
    if (c.loads) {
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(bmp.Width(), c.width);
      EXPECT_EQ(bmp.Height(), c.height);
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The same through the I/O component, by content.
    TVarnokeIO io;
    io.Params().SetImageIndex(c.frame);
    TFileStream stream(path, fmOpenRead);
    EXPECT_EQ(io.LoadFromStream(stream), c.loads) << io.LastError();
    if (!c.loads) {
      EXPECT_NE(io.LastError().find(c.reason), std::string::npos) << io.LastError();
    }
  }
}

// Ten thousand one-pixel frames, each a different colour index, on a 100 x 100 screen.
std::vector<uint8_t> TenThousandFrames() {
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a', 100, 0, 100, 0, 0xF7, 0, 0};
  for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  for (int i = 0; i < 10000; ++i) {
    const int x = i % 100, y = i / 100;
    f.insert(f.end(), {0x21, 0xF9, 4, 4, 0, 0, 0, 0});  // disposal: do not remove
    f.insert(f.end(), {0x2C, uint8_t(x), 0, uint8_t(y), 0, 1, 0, 1, 0, 0});
    gif::TLzwEncoder lzw(8);
    const uint8_t index = uint8_t(i);
    lzw.Add(&index, 1);
    lzw.Finish();
    f.push_back(8);
    f.push_back(uint8_t(lzw.Bytes().size()));
    f.insert(f.end(), lzw.Bytes().begin(), lzw.Bytes().end());
    f.push_back(0);
  }
  f.push_back(0x3B);
  return f;
}

TEST(GifHostile, TenThousandOnePixelFramesComposeInOneWalk) {
  const std::vector<uint8_t> file = TenThousandFrames();
  TVkBitmap bmp;
  TIOParams p;
  p.GIF_ImageIndex = 9999;
  int count = 0;
  std::string error;
  ASSERT_TRUE(ReadGif(file, bmp, p, &error, &count)) << error;
  EXPECT_EQ(count, 10000);
  ASSERT_EQ(bmp.Width(), 100);
  // Every frame stays on the screen: pixel (x, y) shows frame y * 100 + x.
  for (int i : {0, 1, 4242, 9999}) {
    const int c = i % 256;
    EXPECT_EQ(bmp.Pixels(i % 100, i / 100), (TRGB{uint8_t(c / 2), uint8_t(255 - c), uint8_t(c)}))
        << i;
  }
  TBufferStream s(file.data(), int64_t(file.size()));
  EXPECT_EQ(GIFFrameCount(s), 10000);
}

}  // namespace
}  // namespace tessaly::testing
