// The EXIF directory reader and writer: both byte orders, hostile blocks, edits that keep the
// rest of the block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/vkexif.h"

namespace tessaly {
namespace {

// Builds "Exif\0\0" + a TIFF block whose first directory holds the given entries
// (tag, type, count, value); rational values are stored after the directory.
struct TEntry {
  uint16_t tag, type;
  uint32_t count, value;  // for type 5: numerator (denominator in den)
  uint32_t den = 1;
};

std::vector<uint8_t> MakeExif(bool little, const std::vector<TEntry>& entries,
                              bool identifier = true) {
  std::vector<uint8_t> b;
  auto p16 = [&](uint16_t v) {
    if (little)
      b.push_back(v & 0xFF), b.push_back(v >> 8);
    else
      b.push_back(v >> 8), b.push_back(v & 0xFF);
  };
  auto p32 = [&](uint32_t v) {
    if (little)
      p16(v & 0xFFFF), p16(v >> 16);
    else
      p16(v >> 16), p16(v & 0xFFFF);
  };
  b.push_back(little ? 'I' : 'M');
  b.push_back(little ? 'I' : 'M');
  p16(42);
  p32(8);
  p16(static_cast<uint16_t>(entries.size()));
  uint32_t extra = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  std::vector<std::pair<uint32_t, uint32_t>> rationals;
  for (const auto& e : entries) {
    p16(e.tag);
    p16(e.type);
    p32(e.count);
    if (e.type == 5) {
      p32(extra + 8 * static_cast<uint32_t>(rationals.size()));
      rationals.push_back({e.value, e.den});
    } else if (e.type == 3) {
      p16(static_cast<uint16_t>(e.value));
      p16(0);
    } else {
      p32(e.value);
    }
  }
  p32(0);
  for (auto [n, d] : rationals) p32(n), p32(d);
  if (identifier) b.insert(b.begin(), kExifIdentifier, kExifIdentifier + 6);
  return b;
}

const std::vector<TEntry> kCamera = {{271, 2, 4, 0x006E6F43},  // Make "Con" inline ASCII
                                     {274, 3, 1, 6},
                                     {282, 5, 1, 300},
                                     {283, 5, 1, 144, 2},
                                     {296, 3, 1, 2}};

TEST(Exif, ParsesBothByteOrdersWithAndWithoutIdentifier) {
  for (bool little : {true, false}) {
    for (bool ident : {true, false}) {
      auto block = MakeExif(little, kCamera, ident);
      TVkExifFields f;
      ASSERT_TRUE(ParseExifBlock(block.data(), block.size(), f)) << little << ident;
      EXPECT_EQ(f.XResolution, 300);
      EXPECT_EQ(f.YResolution, 72);
      EXPECT_EQ(f.ResolutionUnit, 2);
      EXPECT_EQ(f.Orientation, 6);
    }
  }
}

TEST(Exif, RejectsNonTiffAndSurvivesEveryTruncation) {
  TVkExifFields f;
  const uint8_t junk[] = {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 42, 0, 8, 0, 0, 0};
  EXPECT_FALSE(ParseExifBlock(junk, sizeof junk, f));
  EXPECT_FALSE(ParseExifBlock(nullptr, 0, f));
  // Every prefix of a valid block parses or fails without reading past its end (ASan checks).
  auto block = MakeExif(true, kCamera);
  for (size_t n = 0; n < block.size(); ++n) {
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<long>(n));
    TVkExifFields g;
    ParseExifBlock(cut.data(), cut.size(), g);
  }
}

TEST(Exif, HostileOffsetsAndZeroDenominatorsAreSkipped) {
  // Rational offset far outside, a zero denominator, a huge entry count.
  auto block = MakeExif(false, {{282, 5, 1, 300, 0}, {296, 3, 1, 3}});
  TVkExifFields f;
  ASSERT_TRUE(ParseExifBlock(block.data(), block.size(), f));
  EXPECT_EQ(f.XResolution, 0);
  EXPECT_EQ(f.ResolutionUnit, 3);
  // Point the rational at 0xFFFFFFF0.
  block[6 + 10 + 8] = 0xFF, block[6 + 10 + 9] = 0xFF, block[6 + 10 + 10] = 0xFF;
  ASSERT_TRUE(ParseExifBlock(block.data(), block.size(), f));
  EXPECT_EQ(f.XResolution, 0);
  auto many = MakeExif(true, {{296, 3, 1, 2}});
  many[6 + 8] = 0xFF, many[6 + 9] = 0xFF;  // 65535 entries claimed
  ASSERT_TRUE(ParseExifBlock(many.data(), many.size(), f));
  EXPECT_EQ(f.ResolutionUnit, 2);
}

TEST(Exif, BuildKeepsAnUnchangedBlockByteForByte) {
  for (bool little : {true, false}) {
    auto block = MakeExif(little, kCamera);
    TVkExifFields f;
    ASSERT_TRUE(ParseExifBlock(block.data(), block.size(), f));
    EXPECT_EQ(BuildExifBlock(f, block), block);
  }
}

TEST(Exif, BuildChangesOnlyTheEditedTags) {
  for (bool little : {true, false}) {
    auto block = MakeExif(little, kCamera);
    TVkExifFields f{96, 96, 3, 1};
    auto out = BuildExifBlock(f, block);
    TVkExifFields back;
    ASSERT_TRUE(ParseExifBlock(out.data(), out.size(), back));
    EXPECT_EQ(back, f);
    // The original bytes are still there (the new directory is appended) and the Make entry
    // is carried over.
    EXPECT_TRUE(std::equal(block.begin() + 14, block.end(), out.begin() + 14));
    bool makeFound = false;
    for (size_t i = block.size(); i + 2 <= out.size(); ++i)
      if ((little ? out[i] == 0x0F && out[i + 1] == 0x01 : out[i] == 0x01 && out[i + 1] == 0x0F))
        makeFound = true;
    EXPECT_TRUE(makeFound);
  }
}

TEST(Exif, BuildFromFieldsAlone) {
  TVkExifFields f{300, 300, 2, 1};
  auto out = BuildExifBlock(f, {});
  ASSERT_TRUE(HasExifIdentifier(out.data(), out.size()));
  TVkExifFields back;
  ASSERT_TRUE(ParseExifBlock(out.data(), out.size(), back));
  EXPECT_EQ(back, f);
  TVkExifFields frac{72.5, 0, 0, 0};
  out = BuildExifBlock(frac, {});
  ASSERT_TRUE(ParseExifBlock(out.data(), out.size(), back));
  EXPECT_DOUBLE_EQ(back.XResolution, 72.5);
}

}  // namespace
}  // namespace tessaly
