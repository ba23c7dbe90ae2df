// The JPEG writer: round trips, markers written back, alpha flattened onto white, gray and CMYK
// output, subsampling, resolution, and files read by peer tools.
#include <gtest/gtest.h>

#include "io/codecs/jpeg/jpeg_private.h"
#include "io/codecs/jpeg/jpegfilt.h"
#include "io/vkiptc.h"
#include "jpeg/jpeg_fixture.h"

namespace tessaly::testing {
namespace {

void ExpectNear(const TRGB& a, const TRGB& b, int tol) {
  EXPECT_NEAR(a.r, b.r, tol);
  EXPECT_NEAR(a.g, b.g, tol);
  EXPECT_NEAR(a.b, b.b, tol);
}

// The SOF0/SOF2 component count and the first component's sampling factors.
struct TFrameInfo {
  int components = 0, h = 0, v = 0;
  bool progressive = false;
};
// Offsets count from the marker's 0xFF: 9 is the component count, 10 the first component's id, 11
// its sampling factors with horizontal in the high four bits. A byte of 0x21 gives h = 2 and v =
// 1. Without a frame header the result is all zeros, which the callers' checks then reject.
TFrameInfo FrameOf(const std::vector<uint8_t>& j) {
  for (size_t i = 2; i + 12 < j.size(); ++i)
    if (j[i] == 0xFF && (j[i + 1] == 0xC0 || j[i + 1] == 0xC2))
      return {j[i + 9], j[i + 11] >> 4, j[i + 11] & 15, j[i + 1] == 0xC2};
  return {};
}

TEST(JpegWrite, RoundTripWithSettings) {
  struct TCase {
    TIOJPEGCromaSubsampling sub;
    bool progressive;
    int h, v;
  };
  // The factors are those of luma, relative to chroma at 1 x 1: 2 x 2 halves chroma both ways, 2 x
  // 1 only across, 1 x 1 not at all.
  for (const TCase c : {TCase{ioJPEG_HIGH, false, 2, 2}, TCase{ioJPEG_MEDIUM, true, 2, 1},
                        TCase{ioJPEG_NONE, false, 1, 1}}) {
    TVkBitmap bmp = Flat24(20, 10, TRGB{40, 120, 200});
    TIOParams p;
    p.JPEG_CromaSubsampling = c.sub;
    p.JPEG_Progressive = c.progressive;
    p.JPEG_Quality = 90;
    // Different values per axis reveal a swap of the two densities.
    p.DpiX = 150, p.DpiY = 75;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteJpeg(bmp, p, bytes));
    const TFrameInfo f = FrameOf(bytes);
    EXPECT_EQ(f.components, 3);
    EXPECT_EQ(f.h, c.h);
    EXPECT_EQ(f.v, c.v);
    EXPECT_EQ(f.progressive, c.progressive);
    TVkBitmap back;
    TIOParams q;
    ASSERT_TRUE(ReadJpeg(bytes, back, q));
    // A flat colour has no chroma edges, so subsampling costs nothing and the small tolerance
    // holds for the three settings alike.
    ExpectNear(back.Pixels(7, 5), TRGB{40, 120, 200}, 3);
    EXPECT_EQ(q.DpiX, 150);
    EXPECT_EQ(q.DpiY, 75);
    EXPECT_EQ(q.JPEG_Progressive, c.progressive);
  }
}

TEST(JpegWrite, GrayOutputFromAColourBitmap) {
  // TRGB is initialised blue first, so this is pure red: 0.299 * 255 = 76.2, the gray level
  // expected below.
  TVkBitmap bmp = Flat24(8, 8, TRGB{0, 0, 255});
  TIOParams p;
  p.JPEG_ColorSpace = ioJPEG_GRAYLEV;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteJpeg(bmp, p, bytes));
  EXPECT_EQ(FrameOf(bytes).components, 1);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(bytes, back, q));
  EXPECT_EQ(q.JPEG_ColorSpace, ioJPEG_GRAYLEV);
  EXPECT_NEAR(back.Pixels(1, 1).r, 76, 3);  // libjpeg's luma of pure red
}

TEST(JpegWrite, CmykAndRgbFiles) {
  if (!CmykConversionBuilt()) GTEST_SKIP() << "CMYK colour conversion is not built yet";
  TVkBitmap bmp = Flat24(8, 8, TRGB{255, 0, 0});  // blue
  for (TIOJPEGColorspace cs : {ioJPEG_CMYK, ioJPEG_YCbCrK, ioJPEG_RGB}) {
    SCOPED_TRACE(int(cs));
    TIOParams p;
    p.JPEG_ColorSpace = cs;
    p.JPEG_Quality = 100;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteJpeg(bmp, p, bytes));
    // Both CMYK variants store four components, so the count alone cannot tell them apart; the
    // colour space reported by the reader does that further down.
    EXPECT_EQ(FrameOf(bytes).components, cs == ioJPEG_RGB ? 3 : 4);
    TVkBitmap back;
    TIOParams q;
    ASSERT_TRUE(ReadJpeg(bytes, back, q));
    EXPECT_EQ(q.JPEG_ColorSpace, cs);
    // Through the CMYK profile pure blue comes back as the printable blue nearest to it.
    const TRGB c = back.Pixels(3, 3);
    // RGB storage involves no ink conversion, so its bounds are tight; the CMYK cases need room
    // for the loss in going to ink and back.
    EXPECT_GT(c.b, cs == ioJPEG_RGB ? 250 : 120);
    EXPECT_LT(c.r, cs == ioJPEG_RGB ? 5 : 80);
    EXPECT_GT(c.b, c.g + 40);
  }
}

TEST(JpegWrite, AlphaIsFlattenedOntoWhiteAndKept) {
  TVkBitmap bmp = Flat24(8, 8, TRGB{0, 0, 0});
  // Columns 0 to 3 are fully transparent and columns 4 to 7 half opaque, over black pixels. Any
  // white in the result can therefore come only from the background.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bmp.SetAlpha(x, y, x < 4 ? 0 : 128);
  TIOParams p;
  p.JPEG_Quality = 100;
  p.JPEG_CromaSubsampling = ioJPEG_NONE;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteJpeg(bmp, p, bytes));
  // Flattening must not leak into the caller's bitmap: after the save its alpha values and black
  // pixels have to be what they were.
  ASSERT_NE(bmp.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(bmp.Alpha(0, 0), 0);
  EXPECT_EQ(bmp.Alpha(6, 0), 128);
  EXPECT_EQ(bmp.Pixels(0, 0), (TRGB{0, 0, 0}));
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(bytes, back, q));
  ExpectNear(back.Pixels(1, 1), TRGB{255, 255, 255}, 2);
  ExpectNear(back.Pixels(6, 6), TRGB{127, 127, 127}, 2);  // 255 + floor(-255 * 128 / 256)
}

TEST(JpegWrite, ExifAndOtherMarkersSurviveALoadAndSave) {
  TJpegSpec s;
  const auto exif = MakeExifBody(300, 300, 2, 1);
  // EXIF and XMP share marker type 0xE1 and differ only in the identifier at the start of the
  // data, so the packet needs this prefix to be recognised. XMP_Info is then expected to hold the
  // packet without it.
  std::vector<uint8_t> xmp(kJpegXmpIdentifier, kJpegXmpIdentifier + kJpegXmpHeaderSize);
  const std::string packet = "<x:xmpmeta>glyph</x:xmpmeta>";
  xmp.insert(xmp.end(), packet.begin(), packet.end());
  const std::vector<uint8_t> iptc = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', 0};
  s.markers = {{0xE1, exif},
               {0xE1, xmp},
               {0xED, iptc},
               {0xFE, {'c', 'o', 'm'}},
               {0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1}}};
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
  EXPECT_EQ(p.XMP_Info, packet);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(WriteJpeg(bmp, p, saved));
  auto markers = ListMarkers(saved);
  // Matches type and complete data, so a count of 1 shows both that the block came through
  // unchanged and that it was not written twice.
  auto has = [&](int type, const std::vector<uint8_t>& data) {
    return std::count(markers.begin(), markers.end(), std::make_pair(type, data));
  };
  EXPECT_EQ(has(0xE1, exif), 1);
  EXPECT_EQ(has(0xE1, xmp), 1);
  EXPECT_EQ(has(0xED, iptc), 1);
  EXPECT_EQ(has(0xFE, {'c', 'o', 'm'}), 1);
  // The Adobe marker describes how the loaded file encoded its colours. It must not be copied to a
  // new file, whose encoding may differ.
  EXPECT_EQ(std::count_if(markers.begin(), markers.end(), [](auto& m) { return m.first == 0xEE; }),
            0);
  EXPECT_EQ(std::count_if(markers.begin(), markers.end(), [](auto& m) { return m.first == 0xE0; }),
            1);  // our own JFIF header

  // A changed EXIF field is written, the rest of the block stays.
  TVkBitmap again;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(saved, again, q));
  // One field is edited in an otherwise untouched block; the resolution of 300 read back at the
  // end shows that its neighbours survived the update.
  q.EXIF_Orientation = 3;
  ASSERT_TRUE(WriteJpeg(again, q, saved));
  TVkBitmap third;
  TIOParams r;
  ASSERT_TRUE(ReadJpeg(saved, third, r));
  EXPECT_EQ(r.EXIF_Orientation, 3);
  EXPECT_EQ(r.EXIF_XResolution, 300);
}

TEST(JpegWrite, ProfileWrittenOnceAndReadBack) {
  std::vector<uint8_t> profile(1000, 7);
  TJpegSpec s;
  // 1000 bytes fit into one segment, so one APP2 marker is expected after the save. A second would
  // mean the loaded marker was copied alongside the profile.
  for (auto& chunk : JpegSplitIccProfile(profile)) s.markers.push_back({0xE2, chunk});
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
  std::vector<uint8_t> saved;
  ASSERT_TRUE(WriteJpeg(bmp, p, saved));
  auto markers = ListMarkers(saved);
  EXPECT_EQ(std::count_if(markers.begin(), markers.end(), [](auto& m) { return m.first == 0xE2; }),
            1);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(saved, back, q));
  EXPECT_EQ(q.InputICCProfile, profile);
}

TEST(JpegWrite, EmptyBitmapAndShortWriteAbort) {
  TVkBitmap empty;
  TIOParams p;
  std::vector<uint8_t> bytes;
  // An empty bitmap has to fail before any byte goes out, not leave a header behind.
  EXPECT_FALSE(WriteJpeg(empty, p, bytes));
  EXPECT_TRUE(bytes.empty());
  // The quantisation tables alone take more than 100 bytes, so the stream is full before any image
  // data arrives, whatever the picture compresses to.
  TShortStream shortStream(100);  // accepts only 100 bytes
  TVkBitmap bmp = Flat24(300, 300, TRGB{1, 2, 3});
  TTestProgress prog;
  // Called directly because WriteJpeg brings its own stream; the failure therefore shows up in the
  // progress record instead of a return value.
  JPEGWriteStream(shortStream, bmp, p, prog.rec);
  EXPECT_TRUE(prog.aborting);
}

TEST(JpegWrite, PeerToolsAgree) {
  if (!HaveTool("djpeg") || !HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
  TVkBitmap bmp = Flat24(16, 16, TRGB{10, 200, 30});
  TIOParams p;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteJpeg(bmp, p, bytes));
  const std::string ours = TempPath("ours.jpg"), ppm = TempPath("ours.ppm");
  WriteFile(ours, bytes);
  ASSERT_EQ(RunCommand("djpeg -pnm " + ours + " > " + ppm), 0);
  const auto data = ReadFile(ppm);
  ASSERT_GE(data.size(), 16u * 16 * 3);
  // Counted from the end to skip the PPM header. PPM has red first, so the expected 30, 200, 10 is
  // the TRGB value reversed.
  const uint8_t* px = &data[data.size() - 16 * 16 * 3];
  EXPECT_NEAR(px[0], 30, 4);
  EXPECT_NEAR(px[1], 200, 4);
  EXPECT_NEAR(px[2], 10, 4);
  // cjpeg's own file reads back like djpeg decodes it.
  const std::string theirs = TempPath("theirs.jpg");
  // The input is the picture already decoded from our file, so the colour has been through two
  // lossy encodings by the time it is compared; hence 5 instead of 4.
  ASSERT_EQ(RunCommand("cjpeg -quality 90 -outfile " + theirs + " " + ppm), 0);
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(ReadFile(theirs), back, q));
  ExpectNear(back.Pixels(8, 8), TRGB{10, 200, 30}, 5);
  if (HaveTool("/usr/bin/convert") && CmykConversionBuilt()) {
    const std::string cmyk = TempPath("im-cmyk.jpg");
    // Here the four-channel file comes from a different encoder, so the reader is not merely
    // checked against the output of this project's own writer. The bounds are wide because the two
    // sides may convert ink differently.
    ASSERT_EQ(RunCommand("/usr/bin/convert -size 8x8 xc:'rgb(255,0,0)' -colorspace CMYK " + cmyk),
              0);
    TVkBitmap c;
    TIOParams r;
    ASSERT_TRUE(ReadJpeg(ReadFile(cmyk), c, r));
    EXPECT_EQ(r.SamplesPerPixel, 4);
    const TRGB px2 = c.Pixels(4, 4);
    EXPECT_GT(px2.r, 180);
    EXPECT_LT(px2.g, 80);
    EXPECT_LT(px2.b, 80);
  }
}

TEST(JpegWrite, IptcRecordsReadEditedAndWritten) {
  // An APP13 block with a thumbnail resource (kept) and the IPTC resource.
  std::vector<uint8_t> app13(kPhotoshopIdentifier, kPhotoshopIdentifier + 14);
  // Lays out one resource: signature, big-endian id, an empty name padded to two bytes, a
  // four-byte length and the data. Odd data gets a zero byte that the length does not count: 3
  // bytes are stored as length 3 followed by 4 bytes. The upper half of the length is fixed at
  // zero, so data must stay below 65536 bytes.
  auto resource = [&](uint16_t id, const std::vector<uint8_t>& data) {
    app13.insert(app13.end(), {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), 0, 0, 0, 0,
                               uint8_t(data.size() >> 8), uint8_t(data.size())});
    app13.insert(app13.end(), data.begin(), data.end());
    if (data.size() & 1) app13.push_back(0);
  };
  resource(0x0409, {1, 2, 3});
  // An item is 0x1C, record, dataset, a two-byte length and the text, so 1C 02 05 00 05 "Title"
  // becomes {2, 5, "Title"}. The two items take 10 + 7 = 17 bytes, another odd size that needs
  // padding.
  resource(0x0404, {0x1C, 2, 5, 0, 5, 'T', 'i', 't', 'l', 'e', 0x1C, 2, 120, 0, 2, 'O', 'K'});
  TJpegSpec s;
  s.markers = {{0xED, app13}};
  TVkBitmap bmp;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(MakeJpeg(s), bmp, p));
  ASSERT_EQ(p.IPTC_Info.size(), 2u);
  EXPECT_EQ(p.IPTC_Info[0], (TIPTCItem{2, 5, "Title"}));
  EXPECT_EQ(p.IPTC_Info[1], (TIPTCItem{2, 120, "OK"}));
  std::vector<uint8_t> saved;
  ASSERT_TRUE(WriteJpeg(bmp, p, saved));  // unchanged: the marker goes back byte for byte
  auto markers = ListMarkers(saved);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), std::make_pair(0xED, app13)), 1);

  // The new text is longer than the old, 9 bytes against 5, so the item, resource and marker
  // lengths must all be computed anew. Set together with the edit, IPTC_UserChanged marks the list
  // as changed; the save above ran without it and returned the original block.
  p.IPTC_Info[0].Data = "New title";
  p.IPTC_UserChanged = true;
  ASSERT_TRUE(WriteJpeg(bmp, p, saved));
  TVkBitmap back;
  TIOParams q;
  ASSERT_TRUE(ReadJpeg(saved, back, q));
  ASSERT_EQ(q.IPTC_Info.size(), 2u);
  EXPECT_EQ(q.IPTC_Info[0].Data, "New title");
  const auto& block = q.JPEG_MarkerList;
  auto app = std::find_if(block.begin(), block.end(), [](auto& m) { return m.Type == 0xED; });
  ASSERT_NE(app, block.end());
  // Signature plus id 0x0409: finding it in the rewritten block shows that the other resource was
  // carried over when the IPTC part was rebuilt.
  const std::vector<uint8_t> thumb = {'8', 'B', 'I', 'M', 4, 9};
  EXPECT_NE(std::search(app->Data.begin(), app->Data.end(), thumb.begin(), thumb.end()),
            app->Data.end());
  // Hostile lengths do not read past the block.
  std::vector<TIPTCItem> items;
  // Cuts the 60-byte block at every length from 0 to 59, so the end falls inside the identifier,
  // the resource headers and the items in turn. The parsed items are not compared.
  for (size_t n = 0; n < app13.size(); ++n) ParseIptcApp13(app13.data(), n, items);
}

TEST(JpegRead, OrientationAppliedOnRequest) {
  // Four 16 x 16 blocks (red, green / blue, white) stored with orientation 6.
  TJpegSpec s;
  s.width = 32, s.height = 32, s.quality = 100;
  // These are red-first bytes for libjpeg, unlike the blue-first TRGB values in the checks below.
  // The index (y / 16) * 2 + x / 16 picks the block: x = 20, y = 5 gives 1, green. Samples are
  // taken near block centres, away from edges blurred by chroma subsampling.
  const uint8_t colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t* c = colors[(y / 16) * 2 + x / 16];
      s.pixels.insert(s.pixels.end(), c, c + 3);
    }
  s.markers = {{0xE1, MakeExifBody(72, 72, 2, 6)}};
  const auto jpeg = MakeJpeg(s);
  TVkBitmap plain;
  TIOParams p;
  ASSERT_TRUE(ReadJpeg(jpeg, plain, p));
  EXPECT_EQ(p.EXIF_Orientation, 6);
  TVkBitmap upright;
  TIOParams q;
  q.JPEG_EnableAdjustOrientation = true;
  ASSERT_TRUE(ReadJpeg(jpeg, upright, q));
  // Once the pixels are turned, the orientation must read 1, or whoever uses it next would turn
  // the picture again.
  EXPECT_EQ(q.EXIF_Orientation, 1);
  // Turned 90 degrees clockwise: blue top left, red top right, white bottom left.
  ExpectNear(upright.Pixels(8, 8), TRGB{255, 0, 0}, 8);
  // A stored pixel (x, y) moves to (31 - y, x), so the red block around (8, 8) lands around (23,
  // 8), top right.
  ExpectNear(upright.Pixels(24, 8), TRGB{0, 0, 255}, 8);
  ExpectNear(upright.Pixels(8, 24), TRGB{255, 255, 255}, 8);
  ExpectNear(upright.Pixels(24, 24), TRGB{0, 255, 0}, 8);
  if (HaveTool("/usr/bin/convert")) {
    const std::string in = TempPath("orient.jpg"), out = TempPath("orient.ppm");
    WriteFile(in, jpeg);
    ASSERT_EQ(RunCommand("/usr/bin/convert " + in + " -auto-orient " + out), 0);
    const auto ppm = ReadFile(out);
    // Pixel (24, 8) lies (8 * 32 + 24) * 3 = 840 bytes into the 3072 bytes of pixel data, again
    // located from the end of the file.
    const uint8_t* tr = &ppm[ppm.size() - 32 * 32 * 3 + (8 * 32 + 24) * 3];
    ExpectNear(upright.Pixels(24, 8), TRGB{tr[2], tr[1], tr[0]}, 8);
  }
}

}  // namespace
}  // namespace tessaly::testing
