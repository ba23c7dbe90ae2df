// A PNG that loads also saves: resolutions beyond the format's range are clamped where they are
// read and written, and texts whose keyword libpng refuses are left out instead of failing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "cli/cli_run.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly::testing {
namespace {

Bytes Chunk(const std::string& type, const Bytes& data) {
  Bytes c;
  PutBE(c, data.size(), 4);
  PutText(c, type);
  c.insert(c.end(), data.begin(), data.end());
  PutBE(c, crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4)), 4);
  return c;
}

// The dot PNG with chunks inserted after its header.
Bytes PngWith(const std::vector<Bytes>& chunks) {
  const Bytes dot = PngFile();
  Bytes out(dot.begin(), dot.begin() + 33);  // signature and IHDR
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  out.insert(out.end(), dot.begin() + 33, dot.end());
  return out;
}

// The first chunk of that type in a PNG file, or nothing.
Bytes FindChunk(const Bytes& png, const std::string& type) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type)
      return Bytes(png.begin() + at + 8, png.begin() + at + 8 + n);
    at += 12 + n;
  }
  return {};
}

uint32_t BE32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST(PngSave, AHugeResolutionIsClampedToTheFormatsRangeOnReadAndWrite) {
  Bytes phys;
  PutBE(phys, 4294913571u, 4);
  PutBE(phys, 4294913571u, 4);
  phys.push_back(1);  // metres
  const Bytes file = PngWith({Chunk("pHYs", phys)});
  TBufferStream in(file.data(), static_cast<int64_t>(file.size()));
  TVarnokeIO io;
  ASSERT_TRUE(io.LoadFromStream(in)) << io.LastError();
  EXPECT_EQ(io.Params().DpiX, 54546085);  // (2^31 - 1) pixels per metre
  TMemoryStream out;
  io.SaveToStream(out, ftPNG);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  const Bytes saved(out.Memory(), out.Memory() + out.Size());
  const Bytes written = FindChunk(saved, "pHYs");
  ASSERT_EQ(written.size(), 9u);
  EXPECT_EQ(BE32(written, 0), 2147483647u);
  EXPECT_EQ(BE32(written, 4), 2147483647u);
}

TEST(PngSave, TextWithAKeywordLibpngRefusesIsLeftOutAndTheImageSaves) {
  Bytes bad, good;
  PutText(bad, std::string("\x01\x02") + '\0' + "lost");
  PutText(good, std::string("Title") + '\0' + "kept");
  ScratchDir dir;
  const std::string in = dir.Write("text.png", PngWith({Chunk("tEXt", bad), Chunk("tEXt", good)}));
  const std::string outName = dir.File("out.png");
  Result r = Cli(dir, "convert " + in + " " + outName);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes saved = ReadFile(outName);
  const Bytes text = FindChunk(saved, "tEXt");
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("Title") + '\0' + "kept");
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "no identify";
  EXPECT_EQ(std::system(("identify " + outName + " >/dev/null 2>&1").c_str()), 0)
      << "ImageMagick refuses the saved file";
}

}  // namespace
}  // namespace tessaly::testing
