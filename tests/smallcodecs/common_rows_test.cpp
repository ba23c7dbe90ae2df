// The shared run-length, palette and row helpers of io/codecs/common: runs that cross the rows
// they are decoded into, data that ends early, and encoders that read back to their input.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/common/vkrunlength.h"
#include "platform/vkstreams.h"

namespace tessaly {
namespace {

using Bytes = std::vector<uint8_t>;

// Decodes total bytes (units) in pieces of step, as rows of a codec would ask for them.
template <class Decoder>
Bytes DecodeInPieces(const Bytes& coded, Decoder dec, size_t total, size_t step, int unit,
                     bool* complete) {
  TBufferStream s(coded.data(), int64_t(coded.size()));
  TVkByteReader in(s);
  Bytes out(total * unit);
  *complete = true;
  for (size_t at = 0; at < total; at += step)
    if (!dec.Decode(in, out.data() + at * unit, std::min(step, total - at))) *complete = false;
  return out;
}

template <class Encode>
Bytes Encoded(Encode encode) {
  TMemoryStream m;
  {
    TVkByteWriter w(m);
    encode(w);
  }
  return Bytes(m.Memory(), m.Memory() + m.Size());
}

TEST(CommonRunLength, RunsCrossRowEndsAndShortDataZeroFills) {
  bool complete;
  // Marker runs: a run of 5 x 0x22 split over rows of 3, then a literal.
  const Bytes marker = {0xC5, 0x22, 0x07};
  EXPECT_EQ(DecodeInPieces(marker, TVkMarkerRunDecoder(), 6, 3, 1, &complete),
            (Bytes{0x22, 0x22, 0x22, 0x22, 0x22, 0x07}));
  EXPECT_TRUE(complete);
  // A run whose marker is the last byte of the reader's 64 KB buffer and its value the first
  // of the next; then a marker without its value at the end.
  Bytes split(65535, 0x11);
  split.insert(split.end(), {0xC3, 0x22, 0xC4});
  Bytes want(65535, 0x11);
  want.insert(want.end(), {0x22, 0x22, 0x22, 0, 0});
  EXPECT_EQ(DecodeInPieces(split, TVkMarkerRunDecoder(), want.size(), 4000, 1, &complete), want);
  EXPECT_FALSE(complete);
  // Packets of 3-byte units: a run of 3 then a raw packet of 2, over rows of 2 units.
  const Bytes packets = {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(DecodeInPieces(packets, TVkPacketRunDecoder(3), 5, 2, 3, &complete),
            (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(complete);
  // A raw packet promising more units than the data holds: the rest is zero.
  const Bytes cut = {0x03, 1, 2};
  EXPECT_EQ(DecodeInPieces(cut, TVkPacketRunDecoder(1), 4, 4, 1, &complete), (Bytes{1, 2, 0, 0}));
  EXPECT_FALSE(complete);
  // PackBits: -2 repeats 3 times, 1 copies 2 bytes, -128 is skipped.
  const Bytes pb = {0xFE, 9, 0x80, 0x01, 4, 5};
  EXPECT_EQ(DecodeInPieces(pb, TVkPackBitsDecoder(), 5, 2, 1, &complete), (Bytes{9, 9, 9, 4, 5}));
  EXPECT_TRUE(complete);
}

TEST(CommonRunLength, EncodersReadBack) {
  Bytes src;
  for (int i = 0; i < 100; ++i) src.push_back(0xC8);  // equal bytes above the marker range
  for (int i = 0; i < 300; ++i) src.push_back(uint8_t(i * 7 % 251));
  for (int i = 0; i < 200; ++i) src.push_back(0);
  bool complete;
  const Bytes m = Encoded([&](TVkByteWriter& w) { EncodeMarkerRuns(w, src.data(), src.size()); });
  EXPECT_EQ(DecodeInPieces(m, TVkMarkerRunDecoder(), src.size(), src.size(), 1, &complete), src);
  // 100 equal bytes: runs of 63 and 37.
  EXPECT_EQ((Bytes{m[0], m[1], m[2], m[3]}), (Bytes{0xFF, 0xC8, 0xC0 | 37, 0xC8}));
  for (int unit : {1, 3, 4}) {
    const size_t units = src.size() / unit;
    const Bytes p =
        Encoded([&](TVkByteWriter& w) { EncodePacketRuns(w, src.data(), units, unit); });
    const Bytes back = DecodeInPieces(p, TVkPacketRunDecoder(unit), units, 7, unit, &complete);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), src.begin())) << "unit " << unit;
    EXPECT_LT(p.size(), src.size());
  }
  const Bytes pb = Encoded([&](TVkByteWriter& w) { EncodePackBits(w, src.data(), src.size()); });
  EXPECT_EQ(DecodeInPieces(pb, TVkPackBitsDecoder(), src.size(), 64, 1, &complete), src);
}

TEST(CommonRows, PaletteEntriesAndLookupBeyondTheTable) {
  const uint8_t bgra[] = {1, 2, 3, 4};
  const uint8_t rgb[] = {1, 2, 3};
  const uint8_t x555[] = {0x1F, 0x7C};  // red 31, green 0, blue 31
  TRGB c;
  uint8_t a;
  DecodePaletteEntries(bgra, 1, pelBGRA, &c, &a);
  EXPECT_EQ(c, (TRGB{1, 2, 3}));
  EXPECT_EQ(a, 4);
  DecodePaletteEntries(rgb, 1, pelRGB, &c, &a);
  EXPECT_EQ(c, (TRGB{3, 2, 1}));
  EXPECT_EQ(a, 255);
  DecodePaletteEntries(x555, 1, pelRGB555, &c);
  EXPECT_EQ(c, (TRGB{248, 0, 248}));
  const TRGB two[2] = {{10, 10, 10}, {20, 20, 20}};
  TVkPaletteLookup lookup(two, 2);
  EXPECT_EQ(lookup[1], two[1]);
  EXPECT_EQ(lookup[200], (TRGB{0, 0, 0}));
}

TEST(CommonRows, PackingPlanesAndMirroring) {
  for (int bits : {1, 2, 4, 8}) {
    Bytes idx;
    for (int x = 0; x < 13; ++x) idx.push_back(uint8_t(x % (1 << bits)));
    Bytes packed(size_t(PackedRowBytes(13, bits))), back(13);
    PackIndices(idx.data(), bits, 13, packed.data());
    UnpackIndices(packed.data(), bits, 13, back.data());
    EXPECT_EQ(back, idx) << bits << " bits";
  }
  // Planes of 1 bit: pixel 0 has bits in planes 0 and 2 (index 5), pixel 9 in plane 1 (index 2).
  const Bytes planes = {0x80, 0x00, 0x00, 0x40, 0x80, 0x00};
  Bytes merged(10);
  MergeBitPlanes(planes.data(), 3, 2, 10, merged.data());
  EXPECT_EQ(merged[0], 5);
  EXPECT_EQ(merged[9], 2);
  // Component order and planes at widths around the 16-pixel blocks, in place, and into image
  // rows at every alignment (the image forms align their stores themselves).
  for (int w : {1, 5, 15, 16, 17, 33, 50}) {
    Bytes rgb(size_t(w) * 3), r(w), g(w), b(w);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37 + 11);
    Bytes swapped(rgb.size()), inPlace = rgb;
    SwapRedBlue(rgb.data(), w, swapped.data());
    SwapRedBlue(inPlace.data(), w, inPlace.data());
    for (int x = 0; x < w; ++x)
      EXPECT_EQ((Bytes{swapped[3 * x], swapped[3 * x + 1], swapped[3 * x + 2]}),
                (Bytes{rgb[3 * x + 2], rgb[3 * x + 1], rgb[3 * x]}))
          << "width " << w << " pixel " << x;
    EXPECT_EQ(inPlace, swapped) << "width " << w;
    const auto* px = reinterpret_cast<const TRGB*>(rgb.data());
    BGRToPlanes(px, w, r.data(), g.data(), b.data());
    for (int x = 0; x < w; ++x)
      EXPECT_EQ((Bytes{r[x], g[x], b[x]}), (Bytes{px[x].r, px[x].g, px[x].b})) << "width " << w;
    for (int offset = 0; offset < 16; ++offset) {
      alignas(16) uint8_t image[16 + 50 * 3];
      SwapRedBlueIntoImage(rgb.data(), w, image + offset);
      EXPECT_TRUE(std::equal(swapped.begin(), swapped.end(), image + offset))
          << "width " << w << " at offset " << offset;
      PlanesToBGR(r.data(), g.data(), b.data(), w, reinterpret_cast<TRGB*>(image + offset));
      EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), image + offset))
          << "planes, width " << w << " at offset " << offset;
    }
  }
  uint8_t bits[2] = {0x80, 0x00};  // 10 pixels, the first set
  MirrorBits(bits, 10);
  EXPECT_EQ(bits[0], 0x00);
  EXPECT_EQ(bits[1], 0x40);
}

}  // namespace
}  // namespace tessaly
