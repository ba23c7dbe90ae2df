/*
 * Checks compression streams and the conversions between UTF-8 and UTF-16. Compressed blocks are
 * set between marker bytes, cut short or damaged before they are inflated, so that a wrong end
 * position or an unnoticed error shows up. The text case converts in both directions and feeds in
 * malformed units, which must turn into U+FFFD.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "platform/vkutf16.h"
#include "platform/vkzlib.h"

using namespace tessaly;

namespace {
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // The low byte of i * 7 repeats every 256 bytes and i >> 9 alters it every 512, so the data
  // compresses well without being one plain repetition.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
  return v;
}
}  // namespace

TEST(Zlib, RoundTripsAndLeavesTheSourceRightAfterTheBlock) {
  const auto data = Pattern(300000);
  TMemoryStream packed;
  packed.WriteBuffer("HEAD", 4);
  {
    TCompressionStream z(packed);
    z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  }
  // Measured after the inner scope, because z completes the block only when it is destroyed.
  const int64_t blockSize = packed.Size() - 4;
  packed.WriteBuffer("TAIL", 4);

  // The block is a plain RFC 1950 stream: zlib's own uncompress agrees.
  std::vector<uint8_t> check(data.size());
  uLongf checkLen = check.size();
  ASSERT_EQ(uncompress(check.data(), &checkLen, packed.Memory() + 4, blockSize), Z_OK);
  EXPECT_EQ(check, data);

  packed.SetPosition(4);
  TMemoryStream out;
  InflateToStream(packed, blockSize, out, 1 << 20);
  ASSERT_EQ(out.Size(), static_cast<int64_t>(data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.Memory()));
  char tail[4];
  packed.ReadBuffer(tail, 4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(Zlib, CorruptTruncatedAndOversizedStreamsFail) {
  const auto data = Pattern(100000);
  TMemoryStream packed;
  {
    TCompressionStream z(packed);
    z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  }
  const int64_t size = packed.Size();
  struct Case {
    const char* what;
    int64_t srcSize;
    int64_t limit;
    int corruptAt;
  } cases[] = {
      {"truncated", size / 2, 1 << 20, -1},
      {"over the output limit", size, 1000, -1},
      {"corrupt", size, 1 << 20, 2},
      {"claims more than the stream holds", size + 10, 1 << 20, -1},
  };
  for (const auto& c : cases) {
    TMemoryStream src;
    src.WriteBuffer(packed.Memory(), size);
    // Byte 2 is the first after the two-byte zlib header, so the header stays valid and the damage
    // hits the compressed data.
    if (c.corruptAt >= 0) src.Memory()[c.corruptAt] ^= 0xFF;
    src.SetPosition(0);
    TMemoryStream out;
    EXPECT_THROW(InflateToStream(src, c.srcSize, out, c.limit), EReadError) << c.what;
  }
}

TEST(Utf16, ConvertsBothWaysIncludingSurrogatesAndBadInput) {
  const std::string text = "Glyph \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // é € 😀
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"Glyph \u00E9\u20AC\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  // The literal is split because the letter a would otherwise be read as another digit of the hex
  // escape.
  EXPECT_EQ(Utf8ToUtf16("\xFF"
                        "a"),
            u"\uFFFDa");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
