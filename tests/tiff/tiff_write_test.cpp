// The writer: every compression and photometric form reads back with this reader exactly (JPEG
// within its loss), and the peers (tiffinfo -D without a warning, tiff2rgba, ImageMagick) read
// the same pixels.
#include <gtest/gtest.h>

#include "io/codecs/tiff/tiff_facts.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/codecs/tiff/vkxClasses.h"
#include "platform/vkstreams.h"
#include "tiff/tiff_fixture.h"

namespace tessaly::tifftest {
namespace {

using testing::HaveTool;
using testing::RunCommand;
using testing::TempPath;

// An odd-sized picture with every kind of neighbour the predictors and run codings meet.
TVkBitmap Picture(int w = 37, int h = 23) {
  // One channel is a smooth ramp, one holds its value for four pixels and then jumps, and one
  // changes by row with a hard edge after x = 20. Some values wrap past 255, for example (28 / 4)
  // * 40 = 280 becomes 24. The width of 37 is no multiple of 4 or 8, so packed rows end inside a
  // byte.
  TVkBitmap b(w, h, vk24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixels(x, y,
                  TRGB{static_cast<uint8_t>(x * 7), static_cast<uint8_t>((x / 4) * 40),
                       static_cast<uint8_t>(y * 11 + (x > 20 ? 100 : 0))});
  return b;
}

// Each row repeats three pixels of index 0 and six of index 1, and every second row the pattern
// moves three pixels to the left. Rows therefore come in equal pairs and in shifted ones, which
// exercises the two-dimensional fax codings. The width of 45 leaves five bits in the last byte,
// and pixels past x = 40 are index 1.
TVkBitmap Bilevel(int w = 45, int h = 19) {
  TVkBitmap b(w, h, vk1g);
  b.SetPalette(0, TRGB{0, 0, 0});
  b.SetPalette(1, TRGB{255, 255, 255});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixels_vk1g(x, y, ((x / 3 + y / 2) % 3) != 0 || x > 40);
  return b;
}

// One way of writing a picture. Compression, Bits, Samples and Photometric are what is asked of
// the writer, while Format and Alpha describe the source bitmap. A Tolerance of 0 also demands
// that the pixel format survives, and 255 switches the pixel comparison off.
struct TForm {
  const char* Name;
  TIOTIFFCompression Compression;
  int Bits, Samples;
  TIOTIFFPhotometInterpret Photometric;
  TVkPixelFormat Format;  // of the bitmap written
  bool Alpha;
  int Tolerance;  // in the read-back
};

// Samples stays 3 in the forms with alpha, since the writer adds the fourth sample itself. Alpha
// is paired only with no compression, LZW and PackBits; the ZIP form drops it, as ParameterRules
// shows.
const TForm kForms[] = {
    {"rgb_none", ioTIFF_UNCOMPRESSED, 8, 3, ioTIFF_RGB, vk24RGB, false, 0},
    {"rgb_lzw", ioTIFF_LZW, 8, 3, ioTIFF_RGB, vk24RGB, false, 0},
    {"rgb_packbits", ioTIFF_PACKBITS, 8, 3, ioTIFF_RGB, vk24RGB, false, 0},
    {"rgb_zip", ioTIFF_ZIP, 8, 3, ioTIFF_RGB, vk24RGB, false, 0},
    {"rgb_deflate", ioTIFF_DEFLATE, 8, 3, ioTIFF_RGB, vk24RGB, false, 0},
    {"rgba_none", ioTIFF_UNCOMPRESSED, 8, 3, ioTIFF_RGB, vk24RGB, true, 0},
    {"rgba_lzw", ioTIFF_LZW, 8, 3, ioTIFF_RGB, vk24RGB, true, 0},
    {"rgba_packbits", ioTIFF_PACKBITS, 8, 3, ioTIFF_RGB, vk24RGB, true, 0},
    {"gray8_lzw", ioTIFF_LZW, 8, 1, ioTIFF_BLACKISZERO, vk8g, false, 0},
    {"gray16_zip", ioTIFF_ZIP, 16, 1, ioTIFF_BLACKISZERO, vk16g, false, 0},
    {"rgb48_lzw", ioTIFF_LZW, 16, 3, ioTIFF_RGB, vk48RGB, false, 0},
    // More colours than a palette holds: the quantizer decides, no exact read-back.
    {"palette_lzw", ioTIFF_LZW, 8, 1, ioTIFF_RGBPALETTE, vk24RGB, false, 255},
    {"palette4_packbits", ioTIFF_PACKBITS, 4, 1, ioTIFF_RGBPALETTE, vk24RGB, false, 255},
    {"bilevel_none", ioTIFF_UNCOMPRESSED, 1, 1, ioTIFF_BLACKISZERO, vk1g, false, 0},
    {"bilevel_packbits", ioTIFF_PACKBITS, 1, 1, ioTIFF_BLACKISZERO, vk1g, false, 0},
    {"bilevel_mh", ioTIFF_CCITT1D, 1, 1, ioTIFF_BLACKISZERO, vk1g, false, 0},
    {"bilevel_g3", ioTIFF_G3FAX1D, 1, 1, ioTIFF_BLACKISZERO, vk1g, false, 0},
    {"bilevel_g3_2d", ioTIFF_G3FAX2D, 1, 1, ioTIFF_BLACKISZERO, vk1g, false, 0},
    {"bilevel_g4", ioTIFF_G4FAX, 1, 1, ioTIFF_BLACKISZERO, vk1g, false, 0},
    {"cmyk_lzw", ioTIFF_LZW, 8, 4, ioTIFF_CMYK, vkCMYK, false, 0},
    // Chroma sampled 2 x 2 across the picture's hard colour edges.
    {"jpeg_ycbcr", ioTIFF_JPEG, 8, 3, ioTIFF_RGB, vk24RGB, false, 110},
    {"jpeg_gray", ioTIFF_JPEG, 8, 1, ioTIFF_BLACKISZERO, vk8g, false, 12},
};

class TiffWriteForms : public ::testing::TestWithParam<TForm> {};

TVkBitmap Source(const TForm& f) {
  TVkBitmap b = f.Format == vk1g ? Bilevel() : Picture();
  if (f.Format != vk1g && f.Format != vk24RGB) b.SetPixelFormat(f.Format);
  // The values run from 0 to 36 * 6 + 22 = 238 without wrapping. The pixel at 0, 0 is fully
  // transparent, so MaxDifference ignores its colour when both sides agree on that.
  if (f.Alpha)
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.SetAlpha(x, y, static_cast<uint8_t>(x * 6 + y));
  return b;
}

// The two resolutions differ so that a swap of the horizontal and vertical values would show up in
// the read-back.
TIOParams ParamsOf(const TForm& f) {
  TIOParams p;
  p.TIFF_Compression = f.Compression;
  p.BitsPerSample = f.Bits;
  p.SamplesPerPixel = f.Samples;
  p.TIFF_PhotometInterpret = f.Photometric;
  p.TIFF_JPEGColorSpace = f.Samples == 1 ? ioJPEG_GRAYLEV : ioJPEG_YCbCr;
  p.DpiX = 150;
  p.DpiY = 72;
  return p;
}

TEST_P(TiffWriteForms, ReadsBackWithThisReader) {
  const TForm& f = GetParam();
  TVkBitmap src = Source(f);
  TIOParams p = ParamsOf(f);
  Bytes file;
  std::string error;
  ASSERT_TRUE(WriteTiff(src, p, file, &error)) << error;
  TVkBitmap back;
  TIOParams q;
  // Asks for the stored format, without which the pixel format check at the end would not be
  // meaningful for gray, 16-bit and CMYK forms.
  q.NativePixelFormat = true;
  ASSERT_TRUE(ReadTiff(file, back, q, &error)) << error;
  EXPECT_EQ(q.DpiX, 150);
  EXPECT_EQ(q.DpiY, 72);
  EXPECT_EQ(back.HasAlphaChannel(), f.Alpha);
  // Both sides go through the same conversion to 24-bit RGB, so the 16-bit forms are compared at 8
  // bits per channel and CMYK after its conversion.
  const std::vector<uint8_t> want = ToRGBA(src), got = ToRGBA(back);
  if (f.Tolerance < 255) {
    EXPECT_LE(MaxDifference(got, want), f.Tolerance);
  }
  // Lossless forms keep the bitmap's own pixel format too.
  if (f.Tolerance == 0) {
    EXPECT_EQ(back.PixelFormat(), src.PixelFormat());
  }
}

// The peers read what we wrote: tiffinfo -D without a word on standard error, tiff2rgba and
// ImageMagick with the pixels this reader sees.
TEST_P(TiffWriteForms, PeersReadTheSamePixels) {
  if (!HaveTool("tiffinfo") || !HaveTool("tiff2rgba") || !HaveTool("/usr/bin/convert"))
    GTEST_SKIP() << "libtiff-tools or ImageMagick not installed";
  const TForm& f = GetParam();
  TVkBitmap src = Source(f);
  TIOParams p = ParamsOf(f);
  Bytes file;
  ASSERT_TRUE(WriteTiff(src, p, file));
  const std::string path = TempPath(std::string(f.Name) + ".tif");
  testing::WriteFile(path, file);
  const std::string warnings = TempPath(std::string(f.Name) + ".err");
  // Standard output is thrown away and standard error kept in a file; a single byte in that file
  // fails the test, even when the exit status is 0.
  EXPECT_EQ(RunCommand("tiffinfo -D " + path + " >/dev/null 2>" + warnings), 0);
  EXPECT_TRUE(testing::ReadFile(warnings).empty())
      << std::string(testing::ReadFile(warnings).begin(), testing::ReadFile(warnings).end());

  TVkBitmap ours;
  TIOParams q;
  ASSERT_TRUE(ReadTiff(file, ours, q));
  // tiff2rgba premultiplies alpha (and says so): both sides are compared premultiplied.
  auto premultiplied = [](std::vector<uint8_t> v) {
    // Adding 127 before dividing by 255 rounds to the nearest value: 200 at alpha 128 gives (25600
    // + 127) / 255 = 100. Alpha itself stays as it is.
    for (size_t i = 0; i < v.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        v[i + c] = static_cast<uint8_t>((v[i + c] * v[i + 3] + 127) / 255);
    return v;
  };
  const std::vector<uint8_t> mine = ToRGBA(ours);

  const std::string rgba = TempPath(std::string(f.Name) + "_rgba.tif");
  ASSERT_EQ(RunCommand("tiff2rgba " + path + " " + rgba + " 2>/dev/null"), 0);
  TVkBitmap peer;
  TIOParams r;
  ASSERT_TRUE(ReadTiff(testing::ReadFile(rgba), peer, r));
  // JPEG decoders may differ slightly in rounding and chroma upsampling, so they get 8 steps. For
  // CMYK, 255 means that the conversions to RGB are not compared; those files need only be
  // readable by the peers.
  const int tolerance = f.Compression == ioTIFF_JPEG ? 8 : f.Photometric == ioTIFF_CMYK ? 255 : 1;
  if (tolerance < 255) {
    // One more step is allowed here than for the PNG, because multiplying by alpha rounds once
    // more.
    EXPECT_LE(MaxDifference(premultiplied(ToRGBA(peer)), premultiplied(mine)), tolerance + 1);
  }

  const std::string png = TempPath(std::string(f.Name) + ".png");
  // The depth option brings 16-bit forms down to 8 bits, so the PNG matches the 8-bit RGBA bytes.
  ASSERT_EQ(RunCommand("/usr/bin/convert " + path + " -depth 8 " + png + " 2>/dev/null"), 0);
  int w = 0, h = 0;
  const std::vector<uint8_t> magick = PngRGBA(png, &w, &h);
  // PngRGBA leaves w at 0 when the PNG cannot be read, so this stops the test before an empty
  // buffer is compared.
  ASSERT_EQ(w, ours.Width());
  if (tolerance < 255) {
    EXPECT_LE(MaxDifference(magick, mine), tolerance);
  }
}

// The form name also goes into the temporary file names, so two forms must not share one.
INSTANTIATE_TEST_SUITE_P(Forms, TiffWriteForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.Name); });

// Strips long enough that the LZW coder fills its table many times over (noise: short strings,
// a clear code every 3838 codes) and also reaches its longest codes on long runs (flat areas),
// in both predictor widths: libtiff reads back every sample exactly.
TEST(TiffWrite, LongLzwStripsReadInLibtiff) {
  if (!HaveTool("tiffinfo") || !HaveTool("tiff2rgba"))
    GTEST_SKIP() << "libtiff-tools not installed";
  for (const TVkPixelFormat format : {vk24RGB, vk8g}) {
    SCOPED_TRACE(format == vk8g ? "gray" : "rgb");
    TVkBitmap b(300, 700, vk24RGB);
    uint32_t seed = 1;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        // A linear congruential generator with a fixed seed gives the same noise on every run; the
        // multiplication wraps modulo 2^32. The top byte is used because the low bits of such a
        // generator repeat after very short periods.
        seed = seed * 1664525u + 1013904223u;
        const uint8_t n = static_cast<uint8_t>(seed >> 24);
        // Rows 0 to 399 are noise. The 300 rows below are three flat bands of 100 pixels, as x /
        // 100 is 0, 1 or 2, and neighbouring pixels within a band have no difference at all.
        b.SetPixels(x, y,
                    y < 400 ? TRGB{n, static_cast<uint8_t>(n * 3), static_cast<uint8_t>(x)}
                            : TRGB{static_cast<uint8_t>(x / 100), 9, 200});
      }
    if (format != vk24RGB) b.SetPixelFormat(format);
    TIOParams p;
    p.TIFF_Compression = ioTIFF_LZW;
    Bytes file;
    ASSERT_TRUE(WriteTiff(b, p, file));
    const std::string path = TempPath("long_lzw.tif"), rgba = TempPath("long_lzw_rgba.tif");
    // Both formats use the same paths, so the second pass overwrites the files of the first.
    testing::WriteFile(path, file);
    const std::string warnings = TempPath("long_lzw.err");
    EXPECT_EQ(RunCommand("tiffinfo -D " + path + " >/dev/null 2>" + warnings), 0);
    EXPECT_TRUE(testing::ReadFile(warnings).empty());
    ASSERT_EQ(RunCommand("tiff2rgba " + path + " " + rgba + " 2>/dev/null"), 0);
    TVkBitmap peer;
    TIOParams r;
    ASSERT_TRUE(ReadTiff(testing::ReadFile(rgba), peer, r));
    // LZW loses nothing, so no difference is allowed. The gray picture is compared as RGB with
    // equal channels.
    EXPECT_EQ(MaxDifference(ToRGBA(peer), ToRGBA(b)), 0);
  }
}

TEST(TiffWrite, ParameterRules) {
  // A 24-bit image asked for 8 bits and one sample becomes a palette of 256 colours; with alpha
  // it becomes uncompressed RGBA.
  TVkBitmap b = Picture();
  TIOParams p;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.TIFF_Compression = ioTIFF_LZW;
  Bytes file;
  ASSERT_TRUE(WriteTiff(b, p, file));
  // Looks up one integer tag in the first directory of a written file, without decoding pixels.
  // The header has to be read before the directory, since it gives the byte order. Passing -1 as
  // the default makes an absent tag fail the comparison instead of resembling a real value.
  auto tags = [](const Bytes& f, uint16_t tag, int64_t def) {
    TBufferStream s(f.data(), static_cast<int64_t>(f.size()));
    TVkTIFFIFDReader r(s);
    int n = 0;
    uint64_t at = 0;
    EXPECT_TRUE(r.ReadHeader() && r.ReadIFD(0, n, at));
    return r.ReadInteger(tag, def);
  };
  EXPECT_EQ(tags(file, kTagPhotometric, -1), kPhotoPalette);
  // Setting the alpha of a single pixel is enough to give the bitmap an alpha channel, and b keeps
  // it for the ZIP case further down.
  b.SetAlpha(3, 3, 10);
  // WriteTiff takes the parameters by non-const reference, so each case starts from a fresh record
  // and nothing carries over from the previous write.
  p = TIOParams();
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.TIFF_Compression = ioTIFF_LZW;
  ASSERT_TRUE(WriteTiff(b, p, file));
  // The alpha channel overrides both requests: one sample becomes four, and LZW gives way to no
  // compression.
  EXPECT_EQ(tags(file, kTagSamplesPerPixel, -1), 4);
  EXPECT_EQ(tags(file, kTagCompression, -1), kCompNone);
  EXPECT_EQ(tags(file, kTagExtraSamples, -1), kExtraUnassociatedAlpha);
  // Deflate keeps no alpha; a colour image asked for Group 4 is written uncompressed.
  p = TIOParams();
  p.TIFF_Compression = ioTIFF_ZIP;
  ASSERT_TRUE(WriteTiff(b, p, file));
  EXPECT_EQ(tags(file, kTagSamplesPerPixel, -1), 3);
  // A new picture without alpha, so that the colour format is the only reason for Group 4 to be
  // replaced.
  TVkBitmap c = Picture();
  p = TIOParams();
  p.TIFF_Compression = ioTIFF_G4FAX;
  ASSERT_TRUE(WriteTiff(c, p, file));
  EXPECT_EQ(tags(file, kTagCompression, -1), kCompNone);
}

// Writes camera, position and page fields and expects them back from the same file. The values
// differ from one another, so a mixed-up field would be noticed.
TEST(TiffWrite, ExifAndPageFieldsRoundTrip) {
  TVkBitmap b = Picture();
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_Make = "Brennoch";
  p.EXIF_Model = "Glyph 1";
  p.EXIF_ExposureTime = 0.004;
  p.EXIF_ISOSpeedRatings = 200;
  p.EXIF_DateTimeOriginal = "2026:12:21 10:00:00";
  p.EXIF_GPSLatitudeRef = "N";
  p.EXIF_GPSLatitudeDegrees = 47;
  p.EXIF_GPSLatitudeMinutes = 30;
  p.EXIF_GPSLatitudeSeconds = 15;
  p.TIFF_DocumentName = "doc";
  p.TIFF_PageName = "page";
  p.TIFF_PageNumber = 0;
  p.TIFF_PageCount = 1;
  Bytes file;
  ASSERT_TRUE(WriteTiff(b, p, file));
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadTiff(file, back, q));
  EXPECT_TRUE(q.EXIF_HasEXIFData);
  EXPECT_EQ(q.EXIF_Make, "Brennoch");
  EXPECT_EQ(q.EXIF_Model, "Glyph 1");
  // Exif stores the exposure time as a fraction of two integers, so it is compared within a small
  // margin and not for equality.
  EXPECT_NEAR(q.EXIF_ExposureTime, 0.004, 1e-6);
  EXPECT_EQ(q.EXIF_ISOSpeedRatings, 200);
  EXPECT_EQ(q.EXIF_DateTimeOriginal, "2026:12:21 10:00:00");
  EXPECT_EQ(q.EXIF_GPSLatitudeRef, "N");
  EXPECT_EQ(q.EXIF_GPSLatitudeDegrees, 47);
  EXPECT_EQ(q.EXIF_GPSLatitudeMinutes, 30);
  EXPECT_EQ(q.EXIF_GPSLatitudeSeconds, 15);
  EXPECT_EQ(q.TIFF_DocumentName, "doc");
  EXPECT_EQ(q.TIFF_PageName, "page");
  EXPECT_EQ(q.TIFF_PageCount, 1);
  // Only this last part depends on the tool; the round trip above is tested everywhere.
  if (HaveTool("tiffinfo")) {
    const std::string path = TempPath("exif.tif");
    testing::WriteFile(path, file);
    const std::string err = TempPath("exif.err");
    EXPECT_EQ(RunCommand("tiffinfo -D " + path + " >/dev/null 2>" + err), 0);
    EXPECT_TRUE(testing::ReadFile(err).empty());
  }
}

}  // namespace
}  // namespace tessaly::tifftest

namespace tessaly::tifftest {
namespace {

// Insert adds a page before page TIFF_ImageIndex of an existing little-endian file (after the
// last one when the index is past the end); the other pages stay as they were.
TEST(TiffWrite, InsertLinksANewPageIntoTheChain) {
  // Every page gets its own width, which later identifies it in the chain.
  auto page = [](int w, uint8_t v) {
    TVkBitmap b(w, 4, vk24RGB);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < w; ++x) b.SetPixels(x, y, TRGB{v, v, v});
    return b;
  };
  TVkBitmap a = page(5, 10), b = page(6, 20), c = page(7, 30);
  TIOParams p;
  p.TIFF_Compression = ioTIFF_LZW;
  Bytes file;
  ASSERT_TRUE(WriteTiff(a, p, file));
  TMemoryStream s;
  s.Write(file.data(), static_cast<int64_t>(file.size()));
  // One record serves both insertions, so the single check after them covers an abort in either.
  testing::TTestProgress progress;
  p.TIFF_ImageIndex = 5;  // past the end: appended
  // The return value is the number of pages after the insertion, 2 here and 3 after the next call.
  EXPECT_EQ(TIFFWriteStream(s, true, b, progress.rec, p), 2);
  p.TIFF_ImageIndex = 0;
  EXPECT_EQ(TIFFWriteStream(s, true, c, progress.rec, p), 3);
  ASSERT_FALSE(progress.aborting) << progress.error;
  const Bytes all(s.Memory(), s.Memory() + s.Size());
  // The file begins as a, becomes a, b after the append and c, a, b after the insertion at 0,
  // which gives the widths 7, 5 and 6.
  const int widths[] = {7, 5, 6};
  for (int i = 0; i < 3; ++i) {
    TVkBitmap bmp;
    TIOParams q;
    q.SetImageIndex(i);
    int count = 0;
    ASSERT_TRUE(ReadTiff(all, bmp, q, nullptr, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bmp.Width(), widths[i]);
  }
  if (HaveTool("tiffinfo")) {
    const std::string path = TempPath("inserted.tif"), err = TempPath("inserted.err");
    testing::WriteFile(path, all);
    EXPECT_EQ(RunCommand("tiffinfo -D " + path + " >/dev/null 2>" + err), 0);
    EXPECT_TRUE(testing::ReadFile(err).empty());
  }
  // A big-endian file is refused.
  Bytes be = all;
  // Only the two byte-order marks change; the rest of the file stays little-endian.
  be[0] = be[1] = 'M';
  TMemoryStream m;
  m.Write(be.data(), static_cast<int64_t>(be.size()));
  // A separate record is needed here, since this abort is the expected outcome.
  testing::TTestProgress refused;
  TIFFWriteStream(m, true, a, refused.rec, p);
  EXPECT_TRUE(refused.aborting);
}

}  // namespace
}  // namespace tessaly::tifftest
