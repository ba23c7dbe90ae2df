// The PNG reader: transformations per colour type and depth, native formats, tRNS, resolution,
// text chunks and the pre-scan, and damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include "io/codecs/png/png_private.h"
#include "io/codecs/png/pngfilt.h"
#include "png/png_fixture.h"

namespace tessaly::testing {
namespace {

// Builds the file from the spec and reads it in full. The caller sets options such as
// NativePixelFormat in params beforehand and finds the file's properties there afterwards. The
// check is an EXPECT, so a failed read is reported with its error text but the test goes on with
// whatever bitmap came back.
TVkBitmap Load(const TPngSpec& spec, TIOParams& params) {
  TVkBitmap bmp;
  std::string error;
  EXPECT_TRUE(ReadPng(MakePng(spec), bmp, params, &error)) << error;
  return bmp;
}

// What a header-only read says of the bitmap a full read gives.
TIOParams ReadHeader(const TPngSpec& fixture) {
  const std::vector<uint8_t> bytes = MakePng(fixture);
  TBufferStream stream(bytes.data(), int64_t(bytes.size()));
  TVkBitmap bmp;
  TIOParams params;
  // PNGReadStream returns no status here; a failure shows up through the flag that
  // progress.Aborting points to, so the flag has to be set up before the call.
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  // The fourth argument asks for the parameters only; the local bitmap is just there to satisfy
  // the signature.
  PNGReadStream(stream, bmp, params, true, progress);
  EXPECT_FALSE(aborting);
  return params;
}

// The spec holds samples in PNG order (red, green, blue, alpha) while TRGB is initialised as blue,
// green, red. The last pixel 10, 20, 30, 40 therefore comes back as TRGB{30, 20, 10} with alpha
// 40. SamplesPerPixel stays 4 because it describes the file, although the bitmap itself is 24-bit
// plus a separate alpha channel.
TEST(PngRead, RgbaLoadsAs24BitWithAlphaChannel) {
  TPngSpec s;
  s.colorType = 6;
  s.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  TIOParams p;
  TVkBitmap bmp = Load(s, p);
  ASSERT_EQ(bmp.PixelFormat(), vk24RGB);
  ASSERT_NE(bmp.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(bmp.Pixels(1, 1), (TRGB{30, 20, 10}));
  EXPECT_EQ(bmp.Alpha(0, 0), 255);
  EXPECT_EQ(bmp.Alpha(1, 0), 128);
  EXPECT_EQ(bmp.Alpha(0, 1), 0);
  EXPECT_EQ(bmp.Alpha(1, 1), 40);
  EXPECT_EQ(p.SamplesPerPixel, 4);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.Width, 2);
  EXPECT_EQ(p.ImageCount(), 1);
}

// Both modes must give the same colours and alphas; only the pixel format differs, vk8p against
// vk24RGB. The parameters describe the file in both cases: three palette entries and one 8-bit
// sample per pixel.
TEST(PngRead, PaletteWithTrnsNativeAndNot) {
  TPngSpec s;
  s.colorType = 3;
  s.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  s.trns = {0, 100};  // index 2 lies beyond tRNS: opaque
  s.pixels = {0, 1, 2, 1};
  for (bool native : {false, true}) {
    SCOPED_TRACE(native);
    TIOParams p;
    p.NativePixelFormat = native;
    TVkBitmap bmp = Load(s, p);
    ASSERT_EQ(bmp.PixelFormat(), native ? vk8p : vk24RGB);
    ASSERT_NE(bmp.AlphaChannelOpt(), nullptr);
    EXPECT_EQ(bmp.Alpha(0, 0), 0);
    EXPECT_EQ(bmp.Alpha(1, 0), 100);
    EXPECT_EQ(bmp.Alpha(0, 1), 255);
    // Index 2 is the blue palette entry, and blue comes first in TRGB.
    EXPECT_EQ(bmp.Pixels(0, 1), (TRGB{255, 0, 0}));
    EXPECT_EQ(bmp.Pixels(1, 1), (TRGB{0, 255, 0}));
    EXPECT_EQ(p.ColorMapCount, 3);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 1);
  }
}

// Without NativePixelFormat each big-endian 16-bit sample keeps only its first byte: 0x1234
// becomes 0x12, 0xABCD becomes 0xAB and 0xFF01 becomes 0xFF. BitsPerSample still reports the 16
// bits of the file.
TEST(PngRead, SixteenBitRgbIsStrippedToHighBytes) {
  TPngSpec s;
  s.width = 1, s.height = 1, s.colorType = 2, s.bitDepth = 16;
  s.pixels = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01};
  TIOParams p;
  TVkBitmap bmp = Load(s, p);
  EXPECT_EQ(bmp.PixelFormat(), vk24RGB);
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0xFF, 0xAB, 0x12}));
  EXPECT_EQ(p.BitsPerSample, 16);
  EXPECT_EQ(p.SamplesPerPixel, 3);
  EXPECT_EQ(bmp.AlphaChannelOpt(), nullptr);
}

// A native read joins the two big-endian bytes into one sample, so 0x12, 0x34 must come back as
// 0x1234. The value 0xFFFE would show a loss of the low byte.
TEST(PngRead, NativeGrayKeepsDepth) {
  TPngSpec s;
  s.width = 2, s.height = 1, s.colorType = 0, s.bitDepth = 16;
  s.pixels = {0x12, 0x34, 0xFF, 0xFE};
  TIOParams p;
  p.NativePixelFormat = true;
  TVkBitmap bmp = Load(s, p);
  ASSERT_EQ(bmp.PixelFormat(), vk16g);
  EXPECT_EQ(bmp.Pixels_vk16g(0, 0), 0x1234);
  EXPECT_EQ(bmp.Pixels_vk16g(1, 0), 0xFFFE);
  s.bitDepth = 8;
  s.pixels = {7, 200};
  // The same parameters serve a second read, so this also needs NativePixelFormat to survive the
  // first one and the format to be chosen anew from the 8-bit file.
  TVkBitmap gray8 = Load(s, p);
  ASSERT_EQ(gray8.PixelFormat(), vk8g);
  EXPECT_EQ(gray8.Pixels_vk8(1, 0), 200);
}

// Read natively, 16-bit samples of every colour type stay 16-bit (alpha in the 8-bit alpha
// channel: the sample's high byte), a gray or colour key (tRNS) becomes alpha, the header read
// says so, and the writer gives back the same pixels at the file's own parameters.
TEST(PngRead, NativeSixteenBitSamplesAndKeysSurviveARoundTrip) {
  struct TCase {
    // colorType, bitDepth, pixels and trns go into the spec as they are; format, words and alpha
    // are what each read must give.
    int colorType, bitDepth;
    std::vector<uint8_t> pixels, trns;
    TVkPixelFormat format;
    std::vector<uint16_t> words;  // per pixel: its samples (gray, or red, green, blue)
    std::vector<int> alpha;       // per pixel, -1 without an alpha channel
  };
  // In the second case the key 5, 6, 7 equals the samples of the second pixel, so its alpha is 0
  // and the first pixel stays at 255. In the gray-alpha case the second alpha sample is 0x0009,
  // whose high byte is 0, so that pixel counts as fully transparent.
  const TCase cases[] = {
      {2,
       16,
       {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01, 0, 5, 0, 6, 0, 7},
       {},
       vk48RGB,
       {0x1234, 0xABCD, 0xFF01, 5, 6, 7},
       {-1, -1}},
      {2,
       16,
       {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01, 0, 5, 0, 6, 0, 7},
       {5, 6, 7},
       vk48RGB,
       {0x1234, 0xABCD, 0xFF01, 5, 6, 7},
       {255, 0}},
      {6,
       16,
       {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01, 0x80, 0x7F, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF},
       {},
       vk48RGB,
       {0x1234, 0xABCD, 0xFF01, 0x0102, 0x0304, 0x0506},
       {0x80, 255}},
      {4, 16, {0x12, 0x34, 0xC0, 0x01, 0xFE, 0xDC, 0, 9}, {}, vk16g, {0x1234, 0xFEDC}, {0xC0, 0}},
      {0, 16, {0x00, 0x07, 0x12, 0x35}, {7}, vk16g, {7, 0x1235}, {0, 255}},
      {0, 8, {7, 200}, {7}, vk8g, {7, 200}, {0, 255}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "colour type " << c.colorType << ", " << c.bitDepth
                                      << " bits, " << c.trns.size() << " key samples");
    TPngSpec s;
    s.width = 2, s.height = 1, s.colorType = c.colorType, s.bitDepth = c.bitDepth;
    s.pixels = c.pixels, s.trns = c.trns;
    TIOParams header;
    header.NativePixelFormat = true;
    {
      const std::vector<uint8_t> bytes = MakePng(s);
      TBufferStream stream(bytes.data(), int64_t(bytes.size()));
      // The header is read into a bitmap of its own, so the format and alpha checked below come
      // from the header fields alone.
      TVkBitmap none;
      bool aborting = false;
      TProgressRec progress;
      progress.Aborting = &aborting;
      PNGReadStream(stream, none, header, true, progress);
    }
    EXPECT_EQ(header.HeaderPixelFormat, c.format);
    // Looking at the first pixel is enough, since a case has -1 for both pixels or for neither.
    EXPECT_EQ(header.HeaderHasAlpha, c.alpha[0] >= 0);
    TIOParams p;
    p.NativePixelFormat = true;
    TVkBitmap bmp = Load(s, p);
    std::vector<uint8_t> written;
    // p still holds what the read found, so the writer works at the file's own depth and sample
    // count without further settings.
    ASSERT_TRUE(WritePng(bmp, p, written));
    // The original and the rewritten file go through the same checks, which tells a reader error
    // from a writer error: if only the second pass fails, the write lost something.
    for (const std::vector<uint8_t>& file : {MakePng(s), written}) {
      TIOParams q;
      q.NativePixelFormat = true;
      TVkBitmap back;
      ASSERT_TRUE(ReadPng(file, back, q));
      // An 8-bit gray picture with alpha is written as a palette with alpha.
      if (c.bitDepth == 16) {
        ASSERT_EQ(back.PixelFormat(), c.format);
      }
      std::vector<uint16_t> words;
      std::vector<int> alpha;
      for (int x = 0; x < 2; ++x) {
        // -1 keeps a missing alpha channel apart from a channel holding 0.
        alpha.push_back(back.AlphaChannelOpt() ? back.AlphaChannelOpt()->GetScanline(0)[x] : -1);
        const size_t n = c.format == vk48RGB ? 3 : 1;
        if (alpha.back() == 0) {  // the colour of a transparent pixel is not part of the picture
          // Copies the expected samples so that this pixel cannot fail the comparison. For x = 1
          // and n = 3 these are words 3 to 5.
          words.insert(words.end(), c.words.begin() + x * n, c.words.begin() + (x + 1) * n);
        } else if (c.format == vk48RGB) {
          const TRGB48 w = back.Pixels_vk48RGB(x, 0);
          words.insert(words.end(), {w.r, w.g, w.b});
        } else {
          // The 8-bit gray case may come back in another format, so it is read through Pixels; red
          // stands for gray because the three channels are equal.
          words.push_back(c.format == vk16g ? back.Pixels_vk16g(x, 0) : back.Pixels(x, 0).r);
        }
      }
      EXPECT_EQ(words, c.words);
      EXPECT_EQ(alpha, c.alpha);
    }
  }
}

// Packed pixels start at the highest bit. 0b01000000 is read as indices 0, 1, 0, hence red, green,
// red, and 0b10100000 as gray samples 1, 0, 1, where a set bit is white. The 1-bit palette is
// expanded to 24 bits, but 1-bit gray stays vk1g even without NativePixelFormat.
TEST(PngRead, OneBitPaletteAndGray) {
  TPngSpec s;
  s.width = 3, s.height = 1, s.colorType = 3, s.bitDepth = 1;
  s.palette = {255, 0, 0, 0, 255, 0};
  s.pixels = {0b01000000};
  TIOParams p;
  TVkBitmap pal = Load(s, p);
  ASSERT_EQ(pal.PixelFormat(), vk24RGB);
  EXPECT_EQ(pal.Pixels(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(pal.Pixels(1, 0), (TRGB{0, 255, 0}));
  EXPECT_EQ(pal.Pixels(2, 0), (TRGB{0, 0, 255}));

  s.colorType = 0;
  // A gray PNG may not carry a palette chunk, so the entries of the first half are removed.
  s.palette.clear();
  s.pixels = {0b10100000};
  TIOParams q;
  TVkBitmap gray = Load(s, q);
  ASSERT_EQ(gray.PixelFormat(), vk1g);
  EXPECT_TRUE(gray.Pixels_vk1g(0, 0));
  EXPECT_FALSE(gray.Pixels_vk1g(1, 0));
  EXPECT_TRUE(gray.Pixels_vk1g(2, 0));
}

// libpng leaves 1-bit images packed and does not turn their tRNS into alpha; the reader does.
TEST(PngRead, OneBitTransparencyBecomesAlpha) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    TPngSpec s;
    // Nine pixels need two bytes per row, so pixel 8 sits in the top bit of the second byte. Row 0
    // has pixels 1 and 8 set, row 1 has pixels 0 to 7 set, and the alpha checks on x = 8 catch a
    // loop that stops after the first byte.
    s.width = 9, s.height = 2, s.colorType = 3, s.bitDepth = 1, s.interlaced = interlaced;
    s.palette = {255, 0, 0, 0, 0, 255};
    s.trns = {0, 200};  // index 0 transparent, index 1 partly
    s.pixels = {0b01000000, 0b10000000, 0b11111111, 0b00000000};
    TIOParams p;
    TVkBitmap pal = Load(s, p);
    ASSERT_NE(pal.AlphaChannelOpt(), nullptr);
    EXPECT_EQ(pal.Alpha(0, 0), 0);
    EXPECT_EQ(pal.Alpha(1, 0), 200);
    EXPECT_EQ(pal.Alpha(8, 0), 200);
    EXPECT_EQ(pal.Alpha(7, 1), 200);
    EXPECT_EQ(pal.Alpha(8, 1), 0);
    EXPECT_EQ(pal.Pixels(1, 0), (TRGB{255, 0, 0}));
    // The palette image is expanded to 24 bits while the gray one below stays vk1g; the header
    // read has to report the same difference, and alpha for both.
    EXPECT_EQ(ReadHeader(s).HeaderPixelFormat, vk24RGB);
    EXPECT_TRUE(ReadHeader(s).HeaderHasAlpha);

    s.colorType = 0;
    s.palette.clear();
    s.trns = {1};  // white is transparent
    TIOParams q;
    TVkBitmap gray = Load(s, q);
    ASSERT_EQ(gray.PixelFormat(), vk1g);
    ASSERT_NE(gray.AlphaChannelOpt(), nullptr);
    EXPECT_EQ(gray.Alpha(0, 0), 255);
    EXPECT_EQ(gray.Alpha(1, 0), 0);
    // Pixel 8 of row 1 is 0, black, so the key 1 does not match and it stays opaque.
    EXPECT_EQ(gray.Alpha(8, 1), 255);
    EXPECT_EQ(ReadHeader(s).HeaderPixelFormat, vk1g);
    EXPECT_TRUE(ReadHeader(s).HeaderHasAlpha);
  }
}

// The byte 0b00011011 holds the 2-bit samples 0, 1, 2, 3, which scale by 85 to 0, 85, 170, 255.
// The key is given in the file's own range, so 2 has to match the sample before scaling; matched
// against the scaled values it would hit nothing.
TEST(PngRead, LowDepthGrayAndColourKeyBecomeRgbAndAlpha) {
  TPngSpec s;
  s.width = 4, s.height = 1, s.colorType = 0, s.bitDepth = 2;
  s.pixels = {0b00011011};
  s.trns = {2};  // gray 2 (of 0..3) is transparent
  TIOParams p;
  TVkBitmap bmp = Load(s, p);
  ASSERT_EQ(bmp.PixelFormat(), vk24RGB);
  EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{85, 85, 85}));
  EXPECT_EQ(bmp.Pixels(3, 0), (TRGB{255, 255, 255}));
  ASSERT_NE(bmp.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(bmp.Alpha(2, 0), 0);
  EXPECT_EQ(bmp.Alpha(3, 0), 255);
}

// Neither 13 nor 11 is a multiple of 8, so the Adam7 passes end in partly filled blocks at the
// right and bottom edges. The same pixels are stored both ways, and every colour and alpha must
// agree.
TEST(PngRead, InterlacedEqualsProgressive) {
  TPngSpec s;
  s.width = 13, s.height = 11, s.colorType = 6;
  for (int i = 0; i < 13 * 11 * 4; ++i) s.pixels.push_back(uint8_t(i * 7));
  TIOParams p1, p2;
  TVkBitmap a = Load(s, p1);
  s.interlaced = true;
  TVkBitmap b = Load(s, p2);
  EXPECT_FALSE(p1.PNG_Interlaced);
  EXPECT_TRUE(p2.PNG_Interlaced);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) {
      // ASSERT ends the test at the first differing pixel instead of printing up to 143 of them.
      ASSERT_EQ(a.Pixels(x, y), b.Pixels(x, y)) << x << "," << y;
      ASSERT_EQ(a.Alpha(x, y), b.Alpha(x, y)) << x << "," << y;
    }
}

// Without a pHYs chunk the resolution comes out as 300. With one, pixels per metre are converted
// and rounded: 2835 * 0.0254 = 72.009, so 72.
TEST(PngRead, ResolutionFromPhysOrDefault) {
  TPngSpec s;
  s.pixels.assign(16, 0);
  TIOParams p;
  Load(s, p);
  EXPECT_EQ(p.DpiX, 300);
  EXPECT_EQ(p.DpiY, 300);
  s.ppm = 2835;  // 72.009 dpi
  TIOParams q;
  Load(s, q);
  EXPECT_EQ(q.DpiX, 72);
  EXPECT_EQ(q.DpiY, 72);
}

// A parameters-only read fills in the size yet must not allocate: the width of the bitmap stays 0.
TEST(PngRead, ParamsOnlyLeavesTheBitmapAlone) {
  TPngSpec s;
  s.width = 5, s.height = 3;
  s.pixels.assign(5 * 3 * 4, 9);
  auto bytes = MakePng(s);
  TBufferStream st(bytes.data(), int64_t(bytes.size()));
  TVkBitmap bmp;
  TIOParams p;
  TTestProgress prog;
  PNGReadStream(st, bmp, p, true, prog.rec);
  EXPECT_FALSE(prog.aborting);
  EXPECT_EQ(p.Width, 5);
  EXPECT_EQ(p.Height, 3);
  EXPECT_EQ(bmp.Width(), 0);
}

std::vector<uint8_t> Deflate(const std::string& text) {
  // compressBound gives the worst-case size for the buffer; compress then sets n to the bytes
  // really used, and the resize drops the rest.
  uLongf n = compressBound(uLong(text.size()));
  std::vector<uint8_t> out(n);
  compress(out.data(), &n, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  out.resize(n);
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) {
  // Copies by length, so the zero bytes inside the chunk data survive; going through a C string
  // would stop at the first one.
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Plain text is kept twice, in the parallel key and value lists and as "key=value" in PNG_Chunks.
// XMP, the colour profile and EXIF go to their own fields.
TEST(PngRead, TextChunksAndPreScan) {
  TPngSpec s;
  s.pixels.assign(16, 0);
  s.texts = {{"Title", "Glyph"}, {"Author", "Me"}};
  // zTXt, iTXt with XMP, an iCCP profile and an eXIf block, as other writers store them.
  std::vector<uint8_t> ztxt = Bytes(std::string("Comment") + '\0' + '\0');
  auto z = Deflate("compressed words");
  // The two zeros before this data end the keyword and name compression method 0, which means a
  // zlib stream follows.
  ztxt.insert(ztxt.end(), z.begin(), z.end());
  // The five zeros are the end of the keyword, the compression flag (0, plain text), the
  // compression method, and the ends of an empty language tag and an empty translated keyword. One
  // too few would shift the start of the XMP text.
  std::vector<uint8_t> itxt =
      Bytes(std::string("XML:com.adobe.xmp") + '\0' + '\0' + '\0' + '\0' + '\0' + "<x:xmpmeta/>");
  std::vector<uint8_t> iccp = Bytes(std::string("icc") + '\0' + '\0');
  auto zp = Deflate("PROFILEBYTES");
  iccp.insert(iccp.end(), zp.begin(), zp.end());
  std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0,
                               3,   0,   0, 0,  1, 0, 8, 0, 0, 0, 0,    0,    0};
  s.extraChunks = {{"zTXt", ztxt}, {"iTXt", itxt}, {"iCCP", iccp}, {"eXIf", exif}};
  TIOParams p;
  Load(s, p);
  ASSERT_EQ(p.PNG_TextKeys.size(), p.PNG_TextValues.size());
  // The entries are searched for instead of indexed, so the test does not depend on the order in
  // which chunks are collected.
  EXPECT_NE(std::find(p.PNG_TextKeys.begin(), p.PNG_TextKeys.end(), "Title"), p.PNG_TextKeys.end());
  EXPECT_NE(std::find(p.PNG_TextValues.begin(), p.PNG_TextValues.end(), "Glyph"),
            p.PNG_TextValues.end());
  EXPECT_NE(std::find(p.PNG_Chunks.begin(), p.PNG_Chunks.end(), "Title=Glyph"), p.PNG_Chunks.end());
  EXPECT_NE(std::find(p.PNG_Chunks.begin(), p.PNG_Chunks.end(), "Comment=compressed words"),
            p.PNG_Chunks.end());
  EXPECT_EQ(p.XMP_Info, "<x:xmpmeta/>");
  // The profile must come out inflated and without its name "icc".
  EXPECT_EQ(p.InputICCProfile, Bytes("PROFILEBYTES"));
  EXPECT_TRUE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_Orientation, 8);
}

TEST(PngRead, RawExifProfileText) {
  // ImageMagick's form: "\nexif\n   <length>\n<hex>".
  std::string hex =
      "457869660000"
      "49492A000800000001001201030001000000060000000000";
  // The length line has to match the data: 60 hex digits make 30 bytes, as the next check
  // confirms.
  std::string text = "\nexif\n      30\n" + hex + "\n";
  EXPECT_EQ(DecodeRawProfile(text).size(), 30u);
  TPngSpec s;
  s.pixels.assign(16, 0);
  s.texts = {{"Raw profile type exif", text}};
  TIOParams p;
  Load(s, p);
  EXPECT_EQ(p.EXIF_Orientation, 6);
  // The profile is taken as EXIF data and must not also be listed as ordinary text.
  EXPECT_TRUE(p.PNG_Chunks.empty());
  EXPECT_TRUE(DecodeRawProfile("no profile").empty());
  // A claimed length far beyond the single byte of hex that follows must give an empty result.
  EXPECT_TRUE(DecodeRawProfile("\nexif\n 999999999\n00").empty());
}

// For an RGB file bKGD stores two bytes per channel even at 8 bits, so 0, 10 means red 10 and the
// result in TRGB order is {30, 20, 10}. For a palette file it is a single index: entry 1 is 40,
// 50, 60 and comes back as TRGB{60, 50, 40}.
TEST(PngRead, BackgroundFromBkgdInEightBits) {
  TPngSpec s;
  s.colorType = 2;
  s.pixels.assign(12, 0);
  s.extraChunks = {{"bKGD", {0, 10, 0, 20, 0, 30}}};
  TIOParams p;
  Load(s, p);
  EXPECT_EQ(p.PNG_Background, (TRGB{30, 20, 10}));
  TPngSpec pal;
  pal.colorType = 3;
  pal.palette = {1, 2, 3, 40, 50, 60};
  pal.pixels.assign(4, 0);
  pal.extraChunks = {{"bKGD", {1}}};
  TIOParams q;
  Load(pal, q);
  EXPECT_EQ(q.PNG_Background, (TRGB{60, 50, 40}));
}

TEST(PngRead, RgbaIntoAnAlphaChannelFails) {
  TPngSpec s;
  s.pixels.assign(16, 1);
  // The target has the same 2 x 2 size as the image, so the size cannot be what makes the read
  // fail.
  auto alpha = TVkBitmap::CreateAsAlphaChannel(2, 2, vkMemory);
  TIOParams p;
  std::string error;
  EXPECT_FALSE(ReadPng(MakePng(s), *alpha, p, &error));
  EXPECT_NE(error.find("Cannot load PNG into alpha channel"), std::string::npos) << error;
}

TEST(PngRead, DamagedFilesAbortAndKeepWhatWasRead) {
  TPngSpec s;
  s.width = 64, s.height = 64, s.colorType = 2;
  // The pattern varies from byte to byte, so rows kept from a cut file can be told from blank
  // ones.
  for (int i = 0; i < 64 * 64 * 3; ++i) s.pixels.push_back(uint8_t((i * 31) ^ (i >> 7)));
  const auto good = MakePng(s);
  {
    TVkBitmap bmp;
    TIOParams p;
    ASSERT_TRUE(ReadPng(good, bmp, p));
    // Pixel 1 takes bytes 3, 4 and 5 as red, green, blue, which TRGB lists in reverse. The
    // undamaged file is checked first so that the failures below can only come from the damage.
    EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{s.pixels[5], s.pixels[4], s.pixels[3]}));
  }
  // Bad signature, every truncation, a CRC error in IHDR, a flipped byte in the image data.
  std::vector<std::vector<uint8_t>> bad;
  auto sig = good;
  sig[1] = 'X';
  bad.push_back(sig);
  // 0 and 7 cut the 8-byte signature, 20 cuts IHDR, and 40 cuts the header of the chunk after it,
  // as IHDR ends at byte 33. Half the size cuts the image data; 13 bytes off the end removes the
  // 12-byte IEND and the last byte of the chunk before it.
  for (size_t n : {size_t(0), size_t(7), size_t(20), size_t(40), good.size() / 2, good.size() - 13})
    bad.emplace_back(good.begin(), good.begin() + long(n));
  auto crc = good;
  // The signature takes 8 bytes, the chunk's length and type another 8 and the IHDR data 13, so
  // its CRC starts at byte 29.
  crc[29] ^= 1;  // IHDR CRC
  bad.push_back(crc);
  auto idat = good;
  idat[idat.size() / 2] ^= 0x55;
  bad.push_back(idat);
  for (size_t i = 0; i < bad.size(); ++i) {
    // A fresh bitmap and error string for each case keep one failure from hiding a missing message
    // in the next.
    TVkBitmap bmp;
    TIOParams p;
    std::string error;
    EXPECT_FALSE(ReadPng(bad[i], bmp, p, &error)) << "case " << i;
    EXPECT_FALSE(error.empty()) << "case " << i;
  }
  // A file cut inside the image data keeps the rows decoded before the cut.
  std::vector<uint8_t> half(good.begin(), good.begin() + long(good.size() / 2));
  TVkBitmap bmp;
  TIOParams p;
  // The read reports failure and still leaves the bitmap at full size, so callers can show the
  // part that was decoded.
  EXPECT_FALSE(ReadPng(half, bmp, p));
  ASSERT_EQ(bmp.Width(), 64);
  EXPECT_EQ(bmp.Pixels(1, 0), (TRGB{s.pixels[5], s.pixels[4], s.pixels[3]}));
}

TEST(PngRead, HugeClaimedSizeFailsBeforeAllocating) {
  TPngSpec s;
  s.pixels.assign(16, 0);
  auto bytes = MakePng(s);
  // The CRC is corrected along with the size, so the read has to fail on the size itself and not
  // on a damaged header. At three bytes per pixel this image would need 2.7 GB.
  SetIhdrSize(bytes, 30000, 30000);
  TVkBitmap bmp;
  TIOParams p;
  std::string error;
  EXPECT_FALSE(ReadPng(bytes, bmp, p, &error));
  EXPECT_NE(error.find("30000"), std::string::npos) << error;
  EXPECT_EQ(bmp.Width(), 0);
}

}  // namespace
}  // namespace tessaly::testing
