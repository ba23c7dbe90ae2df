// The raw bitmap record: layout, round trips with palette and alpha, old versions, refusals,
// truncated and hostile records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/vkrawformat.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

using Bytes = std::vector<uint8_t>;

// Saves through the stream form, checks that the returned count is the stream's size, and copies
// the bytes out before the local stream frees its memory.
Bytes SaveRaw(TVkBitmap& bmp) {
  TMemoryStream ms;
  const int64_t n = bmp.SaveRawToBufferOrStream(nullptr, &ms, false);
  EXPECT_EQ(n, ms.Size());
  return Bytes(ms.Memory(), ms.Memory() + ms.Size());
}

// Loads from a stream over a heap block of exactly the record's length, so that AddressSanitizer
// sees any read past its end.
bool LoadRaw(TVkBitmap& bmp, const Bytes& record) {
  // An empty record still gets a block of one byte, while the stream is told a length of 0.
  std::unique_ptr<uint8_t[]> block(new uint8_t[record.size() + (record.empty() ? 1 : 0)]);
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for 0 bytes.
  if (!record.empty()) std::memcpy(block.get(), record.data(), record.size());
  TBufferStream stream(block.get(), static_cast<int64_t>(record.size()));
  return bmp.LoadRawFromBufferOrStream(nullptr, &stream);
}

// Every used byte of every row, top row first.
Bytes Rows(TVkBitmap& bmp) {
  Bytes out;
  // Padding is left out, so two images with the same pixels compare equal even when their row
  // lengths differ.
  const int64_t used = VkUsedRowBytes(bmp.Width(), bmp.BitCount());
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* row = bmp.GetScanline(y);
    out.insert(out.end(), row, row + used);
  }
  return out;
}

// Gives neighbouring bytes and rows different values, so swapped rows or shifted bytes show up in
// a comparison. With seed 3, byte 2 of row 1 is 3 + 7 + 26 = 36; sums above 255 wrap. Padding is
// filled too.
void FillPattern(TVkBitmap& bmp, int seed) {
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* row = bmp.GetScanline(y);
    for (int64_t i = 0; i < bmp.RowLen(); ++i) row[i] = static_cast<uint8_t>(seed + 7 * y + 13 * i);
  }
}

// Reads a field by copying it, because the record is packed and fields such as the double at
// offset 34 are not aligned. The caller must leave sizeof(T) bytes after the offset.
template <typename T>
T At(const Bytes& b, size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// The 88 bytes are a header of 71, two rows of 8 (6 used, 2 padding) and one byte that says
// whether alpha follows.
TEST(RawRecord, TwoByTwoRgbIsEightyEightBytesInTableOrder) {
  TVkBitmap bmp(2, 2, vk24RGB, 0.0);
  bmp.SetPixels(1, 0, {1, 2, 3});
  bmp.SetBlackValue(0.25);
  bmp.SetWhiteValue(0.75);
  bmp.SetChannelOffset(0, -1);
  bmp.SetChannelOffset(2, 9);
  bmp.SetEnableChannelOffset(true);
  bmp.SetContrast(-5);
  ASSERT_EQ(bmp.CalcRawSize(), 88);

  // The filler makes a skipped byte visible: it would stay 0xEE here and differ from the stream's
  // copy.
  Bytes buffer(88, 0xEE);
  // Writing to a buffer returns 0, not a length, so the caller has to size the buffer with
  // CalcRawSize first.
  EXPECT_EQ(bmp.SaveRawToBufferOrStream(buffer.data(), nullptr, false), 0);
  EXPECT_EQ(SaveRaw(bmp), buffer);

  EXPECT_EQ(std::memcmp(buffer.data(), "TVKBITMAPRAW", 12), 0);
  EXPECT_EQ(At<int32_t>(buffer, 12), 13610);
  EXPECT_EQ(At<int32_t>(buffer, 16), 0);  // palette count
  EXPECT_EQ(At<int32_t>(buffer, 20), 2);
  EXPECT_EQ(At<int32_t>(buffer, 24), 2);
  EXPECT_EQ(buffer[28], vk24RGB);
  EXPECT_EQ(buffer[29], 0);                 // full
  // This field is 256 even though the palette count at offset 16 is 0 and no palette is stored.
  EXPECT_EQ(At<int32_t>(buffer, 30), 256);  // palette used
  EXPECT_EQ(At<double>(buffer, 34), 0.25);
  EXPECT_EQ(At<double>(buffer, 42), 0.75);
  EXPECT_EQ(At<int32_t>(buffer, 50), -1);
  EXPECT_EQ(At<int32_t>(buffer, 54), 0);
  EXPECT_EQ(At<int32_t>(buffer, 58), 9);
  EXPECT_EQ(buffer[62], 1);
  EXPECT_EQ(At<int32_t>(buffer, 63), -5);
  // Row alignment in bits. It is the last header field, so the rows start at 67 + 4 = 71.
  EXPECT_EQ(At<int32_t>(buffer, 67), 32);
  // Row 0 (top) first, 8 bytes with padding; pixel 1 is blue, green, red = 1, 2, 3.
  EXPECT_EQ(Bytes(buffer.begin() + 71 + 3, buffer.begin() + 71 + 6), (Bytes{1, 2, 3}));
  EXPECT_EQ(buffer[87], 0);  // has alpha

  TVkBitmap back;
  // Set beforehand, so that the check after the load proves that loading clears the flag.
  back.SetModified(true);
  ASSERT_TRUE(back.LoadRawFromBufferOrStream(buffer.data(), nullptr));
  EXPECT_FALSE(back.Modified());
  EXPECT_TRUE(back.IsSize(2, 2, vk24RGB));
  EXPECT_EQ(Rows(back), Rows(bmp));
  EXPECT_EQ(back.BlackValue(), 0.25);
  EXPECT_EQ(back.ChannelOffset(0), -1);
  EXPECT_EQ(back.ChannelOffset(2), 9);
  EXPECT_TRUE(back.EnableChannelOffset());
  EXPECT_EQ(back.Contrast(), -5);
}

TEST(RawRecord, RoundTripsEveryFormatWithPaletteAndAlignment) {
  for (int f = vk1g; f <= vk32RGB; ++f) {
    TVkBitmap bmp;
    // With 8-bit alignment the 5 one-bit pixels take one byte per row instead of four, which tests
    // that the alignment travels with the record.
    bmp.SetBitAlignment(f == vk1g ? 8 : 32);
    ASSERT_TRUE(bmp.Allocate(5, 3, static_cast<TVkPixelFormat>(f)));
    FillPattern(bmp, f);
    if (f == vk8p)
      for (int i = 0; i < 256; ++i)
        bmp.SetPalette(i, {static_cast<uint8_t>(i), 1, static_cast<uint8_t>(255 - i)});
    const Bytes record = SaveRaw(bmp);
    EXPECT_EQ(static_cast<int64_t>(record.size()), bmp.CalcRawSize()) << f;

    // Starts with another size and format, so the load has to replace both.
    TVkBitmap back(9, 9, vk8g, 0.0);
    ASSERT_TRUE(LoadRaw(back, record)) << f;
    EXPECT_TRUE(back.IsSize(5, 3, static_cast<TVkPixelFormat>(f))) << f;
    EXPECT_EQ(back.BitAlignment(), bmp.BitAlignment()) << f;
    EXPECT_EQ(back.RowLen(), bmp.RowLen()) << f;
    EXPECT_EQ(Rows(back), Rows(bmp)) << f;
    EXPECT_EQ(back.PaletteVector(), bmp.PaletteVector()) << f;
  }
}

TEST(RawRecord, LoadsIntoATemporaryFileImage) {
  TVkBitmap src(5, 4, vk24RGB, 0.0, 60);
  FillPattern(src, 3);
  TVkBitmap target;
  target.SetMinFileSize(0);  // every raster goes to a temporary file
  ASSERT_TRUE(LoadRaw(target, SaveRaw(src)));
  EXPECT_EQ(target.Location(), vkFile);
  EXPECT_EQ(Rows(target), Rows(src));
  EXPECT_EQ(Rows(*target.AlphaChannelOpt()), Rows(*src.AlphaChannelOpt()));
  // Saving gives the same bytes whether the rows live in memory or in a file.
  EXPECT_EQ(SaveRaw(target), SaveRaw(src));
}

TEST(RawRecord, WrongMagicOrNegativeVersionChangesNothing) {
  TVkBitmap src(2, 2, vk24RGB, 0.0);
  Bytes record = SaveRaw(src);

  TVkBitmap target(3, 1, vk8g, 77.0);
  target.SetModified(true);
  Bytes wrongMagic = record;
  // Only the case of the last letter changes, so the comparison has to cover all 12 bytes and be
  // case-sensitive.
  wrongMagic[11] = 'w';
  EXPECT_FALSE(LoadRaw(target, wrongMagic));
  EXPECT_TRUE(target.IsSize(3, 1, vk8g));
  EXPECT_EQ(Rows(target), (Bytes{77, 77, 77}));
  // A refused load must leave the modified flag as it was; only a successful one clears it.
  EXPECT_TRUE(target.Modified());
  EXPECT_FALSE(LoadRaw(target, Bytes(record.begin(), record.begin() + 11)));

  Bytes negative = record;
  const int32_t v = -1;
  std::memcpy(negative.data() + 12, &v, 4);
  EXPECT_FALSE(LoadRaw(target, negative));
  EXPECT_TRUE(target.IsSize(3, 1, vk8g));
  EXPECT_EQ(Rows(target), (Bytes{77, 77, 77}));
}

TEST(RawRecord, AlphaIsKeptExactlyAndRemovedWhenTheRecordHasNone) {
  TVkBitmap withAlpha(3, 2, vk24RGB, 0.0);
  // Each value encodes its position, for example 21 at x = 2, y = 1, so a misplaced alpha byte is
  // noticed.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) withAlpha.SetAlpha(x, y, static_cast<uint8_t>(10 * x + y));
  const Bytes record = SaveRaw(withAlpha);
  // The 72 is the header plus the alpha flag, followed by two image rows of 12, two alpha rows of
  // 3 bytes padded to 4, and one closing byte: 105 in all.
  EXPECT_EQ(static_cast<int64_t>(record.size()), 72 + 12 * 2 + 4 * 2 + 1);

  // A bitmap with a channel of another size ends with exactly the stored channel.
  TVkBitmap target(7, 5, vk24RGB, 0.0, 200);
  ASSERT_TRUE(LoadRaw(target, record));
  ASSERT_TRUE(target.HasAlphaChannel());
  TVkBitmap* a = target.AlphaChannelOpt();
  EXPECT_TRUE(a->IsSize(3, 2, vk8g));
  EXPECT_EQ(Rows(*a), (Bytes{0, 10, 20, 1, 11, 21}));
  EXPECT_FALSE(a->Full());

  // The same when only the channel's size differs (the image itself is not reallocated).
  TVkBitmap sameSize(3, 2, vk24RGB, 0.0);
  sameSize.AlphaChannel()->Allocate(7, 5, vk8g, 200.0);
  ASSERT_TRUE(LoadRaw(sameSize, record));
  EXPECT_TRUE(sameSize.AlphaChannelOpt()->IsSize(3, 2, vk8g));
  EXPECT_EQ(Rows(*sameSize.AlphaChannelOpt()), (Bytes{0, 10, 20, 1, 11, 21}));

  // An opaque channel keeps its full flag.
  TVkBitmap opaque(2, 2, vk24RGB, 0.0);
  // The call alone creates the channel, and a new one is fully opaque. AlphaChannelOpt, in
  // contrast, only hands out a channel that exists.
  opaque.AlphaChannel();
  ASSERT_TRUE(opaque.AlphaChannelOpt()->Full());
  TVkBitmap opaqueBack;
  ASSERT_TRUE(LoadRaw(opaqueBack, SaveRaw(opaque)));
  EXPECT_TRUE(opaqueBack.AlphaChannelOpt()->Full());

  // A record without alpha removes the channel.
  TVkBitmap plain(3, 2, vk24RGB, 0.0);
  // The target still carries the channel from the first load, which gives this load something to
  // remove.
  ASSERT_TRUE(LoadRaw(target, SaveRaw(plain)));
  EXPECT_FALSE(target.HasAlphaChannel());
}

// Builds an old record from a new one: the version is patched and four bytes are inserted at 62,
// behind the offsets at 50, 54 and 58. The loader must skip them according to the version.
TEST(RawRecord, OlderVersionsCarrySixteenBytesOfChannelOffsets) {
  TVkBitmap src(2, 1, vk24RGB, 0.0);
  src.SetPixels(0, 0, {9, 8, 7});
  src.SetChannelOffset(0, 4);
  src.SetChannelOffset(1, 5);
  src.SetChannelOffset(2, 6);
  src.SetContrast(12);
  Bytes record = SaveRaw(src);
  const int32_t oldVersion = 13000;
  std::memcpy(record.data() + 12, &oldVersion, 4);
  // Nonzero on purpose: if they were not skipped, every later field would be read four bytes early
  // and the contrast and pixel checks would fail.
  const Bytes unused{0xAB, 0xCD, 0xEF, 0x01};
  record.insert(record.begin() + 62, unused.begin(), unused.end());  // after the three offsets

  TVkBitmap back;
  ASSERT_TRUE(LoadRaw(back, record));
  EXPECT_EQ(back.ChannelOffset(0), 4);
  EXPECT_EQ(back.ChannelOffset(1), 5);
  EXPECT_EQ(back.ChannelOffset(2), 6);
  EXPECT_EQ(back.Contrast(), 12);
  EXPECT_EQ(back.Pixels(0, 0), (TRGB{9, 8, 7}));
}

// Records the sizes asked for, and can refuse them, to show when the writer reserves room in the
// stream.
class CountingStream : public TMemoryStream {
 public:
  std::vector<int64_t> sizes;
  bool failGrow = false;
  void SetSize(int64_t n) override {
    // Noted before the possible throw, so refused requests are listed as well.
    sizes.push_back(n);
    if (failGrow) throw EStreamError("no room");
    TMemoryStream::SetSize(n);
  }
};

TEST(RawRecord, StreamIsGrownBeforeRowsAndAlphaRowsAndGrowingErrorsAreIgnored) {
  TVkBitmap bmp(4, 3, vk24RGB, 0.0, 100);
  const int64_t header = 71;
  CountingStream s;
  const uint8_t lead[5] = {1, 2, 3, 4, 5};
  // The record starts at position 5, so the requested sizes must count from the stream's start,
  // not the record's.
  s.Write(lead, 5);
  EXPECT_EQ(bmp.SaveRawToBufferOrStream(nullptr, &s, true), bmp.CalcRawSize());
  ASSERT_EQ(s.sizes.size(), 2u);
  EXPECT_EQ(s.sizes[0], 5 + header + 12 * 3);
  // The second request covers the alpha flag and three alpha rows of 4 bytes. The closing byte is
  // not included; writing it makes the stream one byte longer.
  EXPECT_EQ(s.sizes[1], 5 + header + 12 * 3 + 1 + 4 * 3);
  EXPECT_EQ(s.Size(), 5 + bmp.CalcRawSize());

  CountingStream failing;
  failing.failGrow = true;
  // The refused request is swallowed, and the writes themselves then extend the stream to the full
  // length.
  EXPECT_EQ(bmp.SaveRawToBufferOrStream(nullptr, &failing, true), bmp.CalcRawSize());
  EXPECT_EQ(failing.Size(), bmp.CalcRawSize());

  CountingStream unsized;
  bmp.SaveRawToBufferOrStream(nullptr, &unsized, false);
  EXPECT_TRUE(unsized.sizes.empty());
}

// Every prefix of a valid record loads without reading past its end; what the record does not
// hold counts as 0, so the rows are the record's bytes followed by zeros.
TEST(RawRecord, EveryTruncationLoadsWithinItsBytesAndZeroFillsTheRest) {
  // A paletted image with alpha makes the prefixes end inside every part of the record, the
  // palette included.
  TVkBitmap src;
  ASSERT_TRUE(src.Allocate(3, 2, vk8p));
  FillPattern(src, 40);
  for (int i = 0; i < 256; ++i) src.SetPalette(i, {static_cast<uint8_t>(i), 2, 3});
  for (int x = 0; x < 3; ++x) src.SetAlpha(x, 1, static_cast<uint8_t>(50 + x));
  const Bytes record = SaveRaw(src);
  // Magic and version take 16 bytes, the palette count 4, the palette 768 and the remaining header
  // fields 51, so the rows start at 839.
  const size_t rowsAt = 16 + 4 + 3 * 256 + 51;
  const size_t rowBytes = 4 * 2;

  for (size_t len = 0; len <= record.size(); ++len) {
    const Bytes prefix(record.begin(), record.begin() + len);
    TVkBitmap target(5, 5, vk24RGB, 0.0);
    target.SetModified(true);
    const bool ok = LoadRaw(target, prefix);
    // Fewer than 12 bytes cannot hold the magic, so the load is refused. From 12 on, a missing
    // version counts as 0, which is accepted because only negative versions are refused.
    if (len < 12) {
      EXPECT_FALSE(ok) << len;
      EXPECT_TRUE(target.IsSize(5, 5, vk24RGB)) << len;
      continue;
    }
    EXPECT_TRUE(ok) << len;
    EXPECT_FALSE(target.Modified()) << len;
    if (len < rowsAt) continue;  // the header was cut: its missing fields count as 0
    ASSERT_TRUE(target.IsSize(3, 2, vk8p)) << len;
    Bytes expected(record.begin() + rowsAt, record.begin() + rowsAt + rowBytes);
    // Clears what the prefix lacks. When it ends 5 bytes into the rows, expected[5] to expected[7]
    // become 0; once all 8 row bytes are present the loop does nothing.
    for (size_t i = len - rowsAt; i < rowBytes && len < rowsAt + rowBytes; ++i) expected[i] = 0;
    Bytes got;
    // Takes all 4 bytes of each row, unlike Rows, because the cut can also fall on the padding
    // byte.
    for (int y = 0; y < 2; ++y)
      got.insert(got.end(), target.GetScanline(y), target.GetScanline(y) + 4);
    EXPECT_EQ(got, expected) << len;
    if (len == record.size()) {
      EXPECT_EQ(Rows(*target.AlphaChannelOpt()), Rows(*src.AlphaChannelOpt()));
    } else if (len > rowsAt + rowBytes && target.HasAlphaChannel()) {
      // Alpha rows that are missing are 0 and the channel is not full.
      EXPECT_FALSE(target.AlphaChannelOpt()->Full()) << len;
    }
  }
}

// Overwrites a header field in place without changing the record's length; at + 4 must lie within
// the record.
void Put32(Bytes& b, size_t at, int32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}

TEST(RawRecord, HeadersOutOfProportionToTheDataAreRefusedWithoutAllocating) {
  TVkBitmap src(2, 2, vk24RGB, 0.0);
  const Bytes record = SaveRaw(src);
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  // Each case damages one field: 16 is the palette count, 20 the width and 67 the alignment.
  const Case cases[] = {
      {"huge width and height", 20, 100000},  // with the height below: 30 GB from 88 bytes
      {"negative palette count", 16, -3},       {"palette of a billion entries", 16, 1 << 30},
      {"alignment not in whole bytes", 67, 12}, {"negative alignment", 67, -32},
  };
  for (const Case& c : cases) {
    Bytes bad = record;
    Put32(bad, c.at, c.value);
    if (c.at == 20) Put32(bad, 24, 100000);
    TVkBitmap target(3, 1, vk8g, 5.0);
    EXPECT_FALSE(LoadRaw(target, bad)) << c.what;
    // An unchanged target shows that the header was judged before the old image was given up.
    EXPECT_TRUE(target.IsSize(3, 1, vk8g)) << c.what;
    EXPECT_EQ(Rows(target), (Bytes{5, 5, 5})) << c.what;
  }
  Bytes badFormat = record;
  // The format is a single byte; Put32 here would also overwrite the full flag and half of the
  // next field.
  badFormat[28] = 11;
  TVkBitmap target;
  EXPECT_FALSE(LoadRaw(target, badFormat));

  // A claimed size slightly beyond the data is a truncated record and still loads.
  Bytes taller = record;
  // Forty rows of 8 bytes claim 320 bytes where only 17 follow the header. That is still accepted,
  // and the missing rows read as 0.
  Put32(taller, 24, 40);
  ASSERT_TRUE(LoadRaw(target, taller));
  EXPECT_TRUE(target.IsSize(2, 40, vk24RGB));
  EXPECT_EQ(target.Pixels(0, 39), (TRGB{0, 0, 0}));
}

}  // namespace
}  // namespace tessaly
