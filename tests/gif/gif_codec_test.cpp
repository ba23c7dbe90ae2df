// The GIF reader and writer on files of our own: the stated edge cases of reading (a bare
// GIF87a frame, composed against raw frames, 1-bit tables), and what the writer stores (the
// transparent entry, the extensions it always writes, interlacing, every code size), each read
// back by this reader and, where giflib is installed, by gif2rgb.
#include <gtest/gtest.h>

#include "gif/gif_fixture.h"
#include "io/codecs/gif/gif_lzw.h"
#include "platform/vkstreams.h"

namespace tessaly::testing {
namespace {

// A GIF87a file of one 3 x 2 frame and no extension at all.
std::vector<uint8_t> BareGif87a() {
  // After the signature come the screen size 3 x 2, low byte first, and the packed byte 0x81: its
  // top bit announces a global table and its low bits, 1, give 2^(1 + 1) = 4 entries. Background
  // index and aspect ratio are 0.
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '7', 'a', 3, 0, 2, 0, 0x81, 0, 0};
  // The file stores red, green, blue, so entries 0 to 3 are black, red, green and blue.
  f.insert(f.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  // The image descriptor puts a 3 x 2 frame at (0, 0). Its last byte, 0, means no local table and
  // no interlacing.
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0});
  const uint8_t px[6] = {1, 2, 3, 3, 2, 1};
  // The code size given here must equal the byte stored before the data below, or a reader would
  // start with the wrong code width. Two bits cover the four entries.
  gif::TLzwEncoder lzw(2);
  lzw.Add(px, 6);
  lzw.Finish();
  f.push_back(2);
  // One length byte suffices because six pixels compress to far less than the 255 bytes a
  // sub-block can hold. The 0 that follows ends the chain, and 0x3B ends the file.
  f.push_back(uint8_t(lzw.Bytes().size()));
  f.insert(f.end(), lzw.Bytes().begin(), lzw.Bytes().end());
  f.insert(f.end(), {0, 0x3B});
  return f;
}

TEST(GifRead, BareGif87aFrameHasNoDelayNoTransparencyAndNoDisposal) {
  TVkBitmap bmp;
  TIOParams p;
  std::string error;
  int count = 0;
  ASSERT_TRUE(ReadGif(BareGif87a(), bmp, p, &error, &count)) << error;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(p.GIF_Version, "GIF87a");
  EXPECT_EQ(p.GIF_DelayTime, 0);
  EXPECT_FALSE(p.GIF_FlagTranspColor);
  EXPECT_EQ(p.GIF_Action, ioGIF_None);
  EXPECT_EQ(bmp.PixelFormat(), vk24RGB);
  EXPECT_FALSE(bmp.HasAlphaChannel());
  // Pixels are held as blue, green, red, so index 1, stored as 255, 0, 0 in the file, reads back
  // as {0, 0, 255}.
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(bmp.Pixels(2, 0), (TRGB{255, 0, 0}));
  EXPECT_EQ(bmp.Pixels(0, 1), (TRGB{255, 0, 0}));
  EXPECT_EQ(p.BitsPerSample, 2);
  EXPECT_EQ(p.ColorMapCount, 4);
}

TEST(GifRead, ParamsOnlyFillsTheParametersWithoutPixels) {
  const std::vector<uint8_t> file = BareGif87a();
  TBufferStream in(file.data(), int64_t(file.size()));
  TVkBitmap bmp;
  TIOParams p;
  TTestProgress progress;
  // The fourth argument asks for parameters only; the result is still the number of frames.
  EXPECT_EQ(GIFReadStream(in, bmp, p, true, progress.rec), 1);
  EXPECT_FALSE(progress.aborting) << progress.error;
  EXPECT_TRUE(bmp.IsEmpty());
  EXPECT_EQ(p.Width, 3);
  EXPECT_EQ(p.GIF_WinHeight, 2);
  // The reader goes through the whole file even without decoding pixels, which leaves the stream
  // ready for whatever follows.
  EXPECT_EQ(in.Position(), int64_t(file.size()));  // after the trailer
}

// Three frames: a 6 x 4 red screen, then a 2 x 2 blue frame at (1, 1) whose index 0 is
// transparent, then a 1 x 1 green frame at (5, 3).
std::vector<uint8_t> ThreeFrames() {
  TVkBitmap base = Flat24(6, 4, TRGB{0, 0, 255});
  TIOParams p;
  p.GIF_Action = ioGIF_None;
  std::vector<uint8_t> file;
  EXPECT_TRUE(WriteGif(base, p, file));
  TVkBitmap blue = Flat24(2, 2, TRGB{255, 0, 0});
  // Alpha 0 on the top-left pixel makes it the transparent one; at offset (1, 1) that is screen
  // pixel (1, 1).
  blue.AlphaChannel()->Scanline(0)[0] = 0;
  TIOParams q;
  q.GIF_XPos = 1, q.GIF_YPos = 1, q.GIF_DelayTime = 7, q.GIF_Action = ioGIF_DontRemove;
  std::vector<uint8_t> two, three;
  EXPECT_TRUE(InsertGif(file, blue, q, 1, two));
  TVkBitmap green = Flat24(1, 1, TRGB{0, 255, 0});
  TIOParams r;
  r.GIF_XPos = 5, r.GIF_YPos = 3;
  EXPECT_TRUE(InsertGif(two, green, r, 2, three));
  return three;
}

TEST(GifRead, FrameOneOfThreeIsComposedOrRaw) {
  const std::vector<uint8_t> file = ThreeFrames();
  TVkBitmap composed;
  TIOParams p;
  p.GIF_ImageIndex = 1;
  int count = 0;
  std::string error;
  ASSERT_TRUE(ReadGif(file, composed, p, &error, &count)) << error;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(p.ImageCount(), 3);
  EXPECT_EQ(p.GIF_DelayTime, 7);
  ASSERT_EQ(composed.Width(), 6);
  ASSERT_EQ(composed.Height(), 4);
  // Frame 0 was written with ioGIF_None, so its red is still on the screen when frame 1 is drawn
  // over it.
  EXPECT_EQ(composed.Pixels(1, 1), (TRGB{0, 0, 255}));  // transparent: frame 0 shows through
  EXPECT_EQ(composed.Pixels(2, 1), (TRGB{255, 0, 0}));
  EXPECT_EQ(composed.Pixels(0, 0), (TRGB{0, 0, 255}));
  // A composed frame covers the whole screen, so it reports offset 0 and its own disposal, not the
  // (1, 1) and ioGIF_DontRemove stored with the frame.
  EXPECT_EQ(p.GIF_XPos, 0);
  EXPECT_EQ(p.GIF_Action, ioGIF_DrawBackground);

  TVkBitmap raw;
  TIOParams q;
  q.GIF_ImageIndex = 1;
  // A raw load returns the frame as stored: its own 2 x 2 size, offset and disposal, with the
  // transparent pixel kept in the alpha channel.
  q.GIF_RAWLoad = true;
  ASSERT_TRUE(ReadGif(file, raw, q, &error)) << error;
  EXPECT_EQ(raw.Width(), 2);
  EXPECT_EQ(q.GIF_XPos, 1);
  EXPECT_EQ(q.GIF_Action, ioGIF_DontRemove);
  ASSERT_TRUE(raw.HasAlphaChannel());
  EXPECT_EQ(raw.AlphaChannel()->Scanline(0)[0], 0);
  EXPECT_EQ(raw.AlphaChannel()->Scanline(0)[1], 255);

  TIOParams beyond;
  // Indexes count from 0, so 3 is the first one past the end of a three-frame file.
  beyond.GIF_ImageIndex = 3;
  EXPECT_FALSE(ReadGif(file, raw, beyond, &error));
  EXPECT_EQ(error, "GIF frame 3 asked for, the file holds 3 frame(s)");
}

TEST(GifRead, OneBitTablesGiveBlackAndWhiteOrColour) {
  // Black and white stays one bit deep with or without NativePixelFormat. For two other colours
  // the flag decides between keeping the palette (vk8p) and expanding to vk24RGB.
  struct {
    TRGB dark, light;
    bool native;
    TVkPixelFormat expected;
  } cases[] = {
      {{0, 0, 0}, {255, 255, 255}, false, vk1g},
      {{0, 0, 0}, {255, 255, 255}, true, vk1g},
      {{255, 0, 0}, {0, 0, 255}, false, vk24RGB},
      {{255, 0, 0}, {0, 0, 255}, true, vk8p},
  };
  for (const auto& c : cases) {
    TVkBitmap bmp = Flat24(5, 3, c.light);
    bmp.SetPixels(2, 1, c.dark);
    TIOParams w;
    w.BitsPerSample = 1;
    std::vector<uint8_t> file;
    ASSERT_TRUE(WriteGif(bmp, w, file));
    // Byte 10 is the packed screen byte, after 6 bytes of signature and 4 of size. Its low three
    // bits n mean 2^(n + 1) entries, so 0 is two.
    EXPECT_EQ(file[10] & 7, 0);  // a two-entry global table
    TVkBitmap back;
    TIOParams r;
    r.NativePixelFormat = c.native;
    std::string error;
    ASSERT_TRUE(ReadGif(file, back, r, &error)) << error;
    EXPECT_EQ(back.PixelFormat(), c.expected);
    std::string why;
    EXPECT_TRUE(SameVisible(ToRgba(back), ToRgba(bmp), &why)) << why;
  }
}

TEST(GifWrite, AlphaReservesTheLastEntryAsTransparentBlack) {
  TVkBitmap bmp = Pattern(20, 20, 300);
  // Alpha runs from 0 to 19 * 12 = 228, so all of row 3 is below 255 and must become transparent,
  // the nearly opaque pixels included.
  for (int x = 0; x < 20; ++x) bmp.AlphaChannel()->Scanline(3)[x] = uint8_t(x * 12);
  TIOParams p;
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteGif(bmp, p, file));
  // The writer reports back through the same parameters: the flag was not set by the caller.
  EXPECT_TRUE(p.GIF_FlagTranspColor);
  ASSERT_EQ(file[10], 0xF7);  // global table of 256 entries, 8-bit colour resolution
  // The table starts after the 6-byte signature and the 7-byte screen descriptor, which puts entry
  // 255 at 13 + 765 = 778.
  const size_t table = 13, last = table + 3 * 255;
  EXPECT_EQ(file[last] | file[last + 1] | file[last + 2], 0);
  const size_t gce = table + 3 * 256;
  ASSERT_EQ(file[gce], 0x21);
  ASSERT_EQ(file[gce + 1], 0xF9);
  // The extension is 0x21, 0xF9, a length, the packed flags, two delay bytes and the transparent
  // index. Bit 0 of the flags says that index is in use.
  EXPECT_EQ(file[gce + 3] & 1, 1);
  EXPECT_EQ(file[gce + 6], 255);
  // Every pixel whose alpha is below 255 is index 255; no other pixel is.
  TVkBitmap indices;
  TIOParams r;
  // Only the native format keeps the stored indexes visible; a converted image would show colours.
  r.NativePixelFormat = true;
  std::string error;
  ASSERT_TRUE(ReadGif(file, indices, r, &error)) << error;
  ASSERT_EQ(indices.PixelFormat(), vk8p);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(indices.Scanline(y)[x] == 255, y == 3 && x * 12 < 255) << x << "," << y;
}

TEST(GifWrite, ControlExtensionAlwaysAndCommentsOnlyWithText) {
  TVkBitmap bmp = Flat24(2, 2, TRGB{1, 2, 3});
  TIOParams p;
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteGif(bmp, p, file));
  const std::string text(file.begin(), file.end());
  EXPECT_NE(text.find("\x21\xF9\x04"), std::string::npos);
  // A comment extension without sub-blocks is invalid (giflib refuses the file): none then.
  EXPECT_EQ(text.find("\x21\xFE"), std::string::npos);

  // A sub-block's length is one byte, so 300 characters split into 255 and 45. A length of 0 would
  // end the extension early, hence no block for the empty line.
  p.GIF_Comments = {"first", std::string(300, 'x'), "", "last"};
  ASSERT_TRUE(WriteGif(bmp, p, file));
  TVkBitmap back;
  TIOParams r;
  ASSERT_TRUE(ReadGif(file, back, r));
  // Each line is a sub-block; a line longer than a sub-block takes two, an empty one none.
  EXPECT_EQ(r.GIF_Comments, (std::vector<std::string>{"first", std::string(255, 'x'),
                                                      std::string(45, 'x'), "last"}));
}

TEST(GifWrite, EveryDepthRoundTripsWithinItsPaletteAndGiflibAgrees) {
  for (bool interlaced : {false, true}) {
    for (int bits = 1; bits <= 8; ++bits) {
      SCOPED_TRACE("bits " + std::to_string(bits) + (interlaced ? " interlaced" : ""));
      // One bit gets a white image with a black diagonal, so both entries are in use; the other
      // depths take a pattern made for 2^bits colours.
      TVkBitmap bmp = bits == 1 ? Flat24(37, 23, TRGB{255, 255, 255}) : Pattern(37, 23, 1 << bits);
      if (bits == 1)
        for (int i = 0; i < 23; ++i) bmp.SetPixels(i, i, TRGB{0, 0, 0});
      TIOParams p;
      p.BitsPerSample = bits;
      p.GIF_Interlaced = interlaced;
      std::vector<uint8_t> file;
      ASSERT_TRUE(WriteGif(bmp, p, file));
      // The offset passes the header, the table, the 8-byte control extension and the 10-byte
      // image descriptor, so it holds only while nothing else is written between them. With 1 bit
      // it is 13 + 6 + 18 = 37, and the byte there is 2, the smallest code size GIF allows.
      EXPECT_EQ(file[13 + 3 * (1 << bits) + 8 + 10], std::max(bits, 2));  // LZW code size
      TVkBitmap back;
      TIOParams r;
      std::string error, why;
      ASSERT_TRUE(ReadGif(file, back, r, &error)) << error;
      EXPECT_EQ(r.GIF_Interlaced, interlaced);
      EXPECT_TRUE(SameVisible(ToRgba(back), ToRgba(bmp), &why)) << why;
      if (!HaveTool("gif2rgb")) continue;
      const std::string path = TempPath("depth.gif");
      WriteFile(path, file);
      EXPECT_TRUE(SameVisible(Gif2Rgb(path), ToRgba(bmp), &why)) << why;
    }
  }
  // The skip comes last so that the checks with this reader have run for each depth even where the
  // tool is absent.
  if (!HaveTool("gif2rgb")) GTEST_SKIP() << "gif2rgb (giflib-tools) is not installed";
}

TEST(GifWrite, PaletteImagesKeepTheirIndicesAndLargeImagesAreRefused) {
  TVkBitmap pal = Pattern(16, 16, 40);
  pal.SetPixelFormat(vk8p);
  TIOParams p;
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteGif(pal, p, file));
  TVkBitmap back;
  TIOParams r;
  r.NativePixelFormat = true;
  ASSERT_TRUE(ReadGif(file, back, r));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(back.Scanline(y)[x], pal.Scanline(y)[x]);

  // GIF stores sizes and offsets in 16 bits, at most 65535, so a width of 70000 has no encoding.
  TVkBitmap wide = Flat24(70000, 1, TRGB{0, 0, 0});
  std::vector<uint8_t> none;
  TIOParams w;
  EXPECT_FALSE(WriteGif(wide, w, none));
  TVkBitmap offset = Flat24(10, 10, TRGB{0, 0, 0});
  TIOParams o;
  // The offset fits by itself, but 65530 + 10 = 65540 puts the right edge past the limit.
  o.GIF_XPos = 65530;
  EXPECT_FALSE(WriteGif(offset, o, none));
}

}  // namespace
}  // namespace tessaly::testing
