// Our GIF files in the peers: what this writer and the frame editing make reads back the same
// in ImageMagick (every composed frame, convert -coalesce) and giflib (gif2rgb's screen of a
// single frame, giftext's delays and disposals) as in this reader.
#include <gtest/gtest.h>

#include <regex>

#include "gif/gif_fixture.h"

namespace tessaly::testing {
namespace {

bool HavePeers() {
  return HaveTool("/usr/bin/convert") && HaveTool("gif2rgb") && HaveTool("giftext");
}
// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on.
#define SKIP_WITHOUT_PEERS() \
  if (!HavePeers()) GTEST_SKIP() << "ImageMagick or giflib-tools are not installed"

// Every frame of the file composed by this reader matches ImageMagick's coalesced frame.
void ExpectMagickAgrees(const std::vector<uint8_t>& file, const std::string& name) {
  // The file stays at TempPath(name), where the tests hand it to giflib's tools afterwards, so
  // this call has to come before those.
  const std::string path = TempPath(name);
  WriteFile(path, file);
  const std::vector<TRgba> magick = MagickFrames(path);
  // Without this check an empty list would run the loop zero times and pass.
  ASSERT_FALSE(magick.empty()) << "ImageMagick could not read " << path;
  for (size_t k = 0; k < magick.size(); ++k) {
    SCOPED_TRACE(name + " frame " + std::to_string(k));
    TVkBitmap bmp;
    TIOParams p;
    p.GIF_ImageIndex = int(k);
    int count = 0;
    std::string error, why;
    ASSERT_TRUE(ReadGif(file, bmp, p, &error, &count)) << error;
    EXPECT_EQ(count, int(magick.size()));
    EXPECT_TRUE(SameVisible(ToRgba(bmp), magick[k], &why)) << why;
  }
}

TEST(GifPeers, OneFrameAndTransparencyReadTheSameInImageMagickAndGiflib) {
  SKIP_WITHOUT_PEERS();
  // 200 colours fit a GIF palette of 256, so the pixels can be compared exactly with the source.
  TVkBitmap photo = Pattern(61, 47, 200);
  TIOParams p;
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteGif(photo, p, file));
  ExpectMagickAgrees(file, "one.gif");
  const std::string path = TempPath("one.gif");
  std::string why;
  // A failed gif2rgb gives a 0 x 0 image, which fails here by its size.
  EXPECT_TRUE(SameVisible(Gif2Rgb(path), ToRgba(photo), &why)) << why;

  TVkBitmap glyph = Pattern(32, 32, 100);
  // Clears alpha outside a circle of radius about 14 around (16, 16): (16, 2) gives 196 and stays,
  // (16, 1) gives 225 and is cleared.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - 16) * (x - 16) + (y - 16) * (y - 16) > 200) glyph.AlphaChannel()->Scanline(y)[x] = 0;
  TIOParams q;
  q.GIF_Interlaced = true;
  ASSERT_TRUE(WriteGif(glyph, q, file));
  ExpectMagickAgrees(file, "glyph.gif");
  EXPECT_NE(GifText(TempPath("glyph.gif")).find("Transparency on: yes"), std::string::npos);
}

TEST(GifPeers, InsertedReplacedAndDeletedFramesReadTheSame) {
  SKIP_WITHOUT_PEERS();
  TVkBitmap base = Pattern(40, 30, 60);
  TIOParams p;
  p.GIF_Action = ioGIF_None;
  p.GIF_DelayTime = 5;
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteGif(base, p, file));
  // Each frame has its own disposal and lies inside the 40 x 30 screen; the second reaches x = 35
  // and y = 25.
  struct {
    int x, y, w, h, delay;
    TVkGIFAction disposal;
    bool holes;
  } frames[] = {
      {5, 4, 12, 10, 10, ioGIF_DontRemove, true},
      {20, 10, 15, 15, 20, ioGIF_DrawBackground, false},
      {2, 2, 30, 20, 30, ioGIF_RestorePrev, true},
      {0, 0, 8, 8, 40, ioGIF_None, false},
  };
  int colors = 3;
  for (const auto& f : frames) {
    TVkBitmap bmp = Pattern(f.w, f.h, colors += 17);
    // Clears one pixel in every second row, on a diagonal that wraps at the frame's width.
    if (f.holes)
      for (int y = 0; y < f.h; y += 2) bmp.AlphaChannel()->Scanline(y)[y % f.w] = 0;
    TIOParams q;
    q.GIF_XPos = f.x, q.GIF_YPos = f.y, q.GIF_DelayTime = f.delay, q.GIF_Action = f.disposal;
    std::vector<uint8_t> out;
    std::string error;
    // f is a reference into the array, so the subtraction gives its position. Adding 1 appends
    // each frame behind the base and those before it.
    ASSERT_TRUE(InsertGif(file, bmp, q, int(&f - frames) + 1, out, &error)) << error;
    file = out;
  }
  ExpectMagickAgrees(file, "inserted.gif");
  const std::regex delay("DelayTime: (\\d+)");
  const std::string text = GifText(TempPath("inserted.gif"));
  std::vector<std::string> delays;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), delay);
       it != std::sregex_iterator(); ++it)
    delays.push_back((*it)[1]);
  EXPECT_EQ(delays, (std::vector<std::string>{"5", "10", "20", "30", "40"}));

  TVkBitmap replacement = Pattern(10, 10, 33);
  TIOParams r;
  r.GIF_XPos = 25, r.GIF_YPos = 15, r.GIF_Action = ioGIF_DrawBackground;
  std::vector<uint8_t> replaced, deleted;
  // Index 2 is the 15 x 15 frame, since the base is frame 0. The deletion below then removes the
  // 12 x 10 one.
  ASSERT_TRUE(ReplaceGif(file, replacement, r, 2, replaced));
  ExpectMagickAgrees(replaced, "replaced.gif");
  ASSERT_TRUE(DeleteGif(replaced, 1, deleted));
  ExpectMagickAgrees(deleted, "deleted.gif");
}

}  // namespace
}  // namespace tessaly::testing
