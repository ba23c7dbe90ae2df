// Frame editing: where insertion puts the new frame, one loop extension, replacing and deleting,
// the refusals, and tessaly-cli frames with its exit statuses over real files (a failed edit
// leaves the file byte for byte as it was).
#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "gif/gif_fixture.h"

namespace tessaly::testing {
namespace {

// Frame sizes in file order (each frame read alone).
std::vector<int> FrameWidths(const std::vector<uint8_t>& file) {
  // Reads ever higher indices until one fails, so a damaged frame ends the list just as the end of
  // the file does. GIF_RAWLoad makes the bitmap the frame itself; a composed frame would have the
  // screen's width and hide the order the tests check.
  std::vector<int> widths;
  for (int k = 0;; ++k) {
    TVkBitmap bmp;
    TIOParams p;
    p.GIF_ImageIndex = k;
    p.GIF_RAWLoad = true;
    int count = 0;
    if (!ReadGif(file, bmp, p, nullptr, &count)) break;
    widths.push_back(bmp.Width());
  }
  return widths;
}

int LoopExtensions(const std::vector<uint8_t>& file) {
  // The text is built from iterators because the file holds zero bytes. The search includes the
  // extension's introducer, label and length byte 11, so the bare name elsewhere is not counted.
  // The \x0B escape ends at N, which is no hex digit.
  const std::string text(file.begin(), file.end()), id = "\x21\xFF\x0BNETSCAPE2.0";
  int n = 0;
  for (size_t at = text.find(id); at != std::string::npos; at = text.find(id, at + 1)) ++n;
  return n;
}

std::vector<uint8_t> OneFrame(int width) {
  TVkBitmap bmp = Pattern(width, 3, 5);
  TIOParams p;
  std::vector<uint8_t> file;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and needs a void
  // function.
  EXPECT_TRUE(WriteGif(bmp, p, file));
  return file;
}

TEST(GifFrames, InsertionPutsTheFrameBeforeFrameIndexAndKeepsOneLoopExtension) {
  std::vector<uint8_t> file = OneFrame(10);
  EXPECT_EQ(LoopExtensions(file), 0);
  // The widths go from 10 to 10 20, then 30 10 20, then 30 40 10 20. Index 4 equals the frame
  // count by then, so 50 is appended.
  for (auto [index, width] : {std::pair{1, 20}, {0, 30}, {1, 40}, {4, 50}}) {
    TVkBitmap bmp = Pattern(width, 2, 7);
    TIOParams p;
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(InsertGif(file, bmp, p, index, out, &error)) << error;
    // The edit also reports the new frame count through the params, checked here against an
    // independent walk of the output.
    EXPECT_EQ(p.ImageCount(), int(FrameWidths(out).size()));
    file = out;
  }
  EXPECT_EQ(FrameWidths(file), (std::vector<int>{30, 40, 10, 20, 50}));
  EXPECT_EQ(LoopExtensions(file), 1);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
  // The screen grew to the widest frame.
  EXPECT_EQ(file[6] | (file[7] << 8), 50);
}

TEST(GifFrames, AnExistingLoopCountIsKept) {
  std::vector<uint8_t> file = OneFrame(4);
  // Three loops, right after the 256-entry global table.
  const std::vector<uint8_t> loop = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                     'E',  '2',  '.', '0', 3,   1,   3,   0,   0};
  // The table starts after the 6-byte signature and the 7-byte screen descriptor, so the block
  // goes in at 13 + 768 = 781. Another table size would put it in the middle of other data.
  file.insert(file.begin() + 13 + 3 * 256, loop.begin(), loop.end());
  TVkBitmap bmp = Pattern(4, 4, 3);
  TIOParams p;
  std::vector<uint8_t> out;
  ASSERT_TRUE(InsertGif(file, bmp, p, 1, out));
  EXPECT_EQ(LoopExtensions(out), 1);
  const std::string text(out.begin(), out.end());
  // The explicit length 16, 11 for the name and 5 for the sub-block with its terminator, keeps the
  // two zero bytes in the search text.
  EXPECT_NE(text.find(std::string("NETSCAPE2.0\x03\x01\x03\x00\x00", 16)), std::string::npos);
}

TEST(GifFrames, ReplaceAndDeleteAndWhatTheyRefuse) {
  std::vector<uint8_t> file = OneFrame(10), two, replaced, deleted;
  TVkBitmap bmp = Pattern(20, 2, 7);
  TIOParams p;
  ASSERT_TRUE(InsertGif(file, bmp, p, 1, two));
  TVkBitmap other = Pattern(30, 2, 9);
  // two holds widths 10 and 20. Replacing frame 0 gives 30 and 20, and deleting frame 1 then
  // leaves the single 30 that the first refusal below needs.
  ASSERT_TRUE(ReplaceGif(two, other, p, 0, replaced));
  EXPECT_EQ(p.ImageCount(), 2);
  EXPECT_EQ(FrameWidths(replaced), (std::vector<int>{30, 20}));
  ASSERT_TRUE(DeleteGif(replaced, 1, deleted));
  EXPECT_EQ(FrameWidths(deleted), (std::vector<int>{30}));

  std::string error;
  std::vector<uint8_t> out;
  EXPECT_FALSE(DeleteGif(deleted, 0, out, &error));
  EXPECT_EQ(error, "GIF frame 0 is the only frame and cannot be deleted");
  EXPECT_FALSE(DeleteGif(two, 2, out, &error));
  EXPECT_EQ(error, "GIF frame 2 does not exist, the file holds 2 frame(s)");
  // Insertion accepts an index equal to the count, which appends, so 3 is the first one refused
  // for two frames; deletion already refuses 2.
  EXPECT_FALSE(InsertGif(two, bmp, p, 3, out, &error));
  EXPECT_EQ(error, "GIF frame cannot be inserted at 3, the file holds 2 frame(s)");
  // A block running past the end of a damaged file.
  std::vector<uint8_t> cut(two.begin(), two.end() - 20);
  // The cut lies at the end while the insertion point is frame 0, so this shows that an edit
  // checks the blocks behind its own position too.
  EXPECT_FALSE(InsertGif(cut, bmp, p, 0, out, &error));
  EXPECT_NE(error.find("runs past the end of the file"), std::string::npos) << error;
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  EXPECT_FALSE(InsertGif(png, bmp, p, 0, out, &error));
  EXPECT_EQ(error, "not a GIF file (no \"GIF\" signature)");
}

TEST(GifFrames, CliEditsInPlaceAndLeavesTheFileAsItWasOnFailure) {
  if (std::string(TESSALY_CLI).empty()) GTEST_SKIP() << "tessaly-cli is not built";
  using testing::Cli;
  testing::ScratchDir dir;
  const std::string anim = dir.Write("anim.gif", OneFrame(10));
  // The image to insert, as a PNG through the I/O component.
  {
    TVkBitmap frame = Pattern(20, 2, 7);
    ASSERT_TRUE(frame.SaveToFile(dir.File("frame.png")));
  }
  // The frame count runs 1, 2, 3, 3, 2 over these four commands. The final widths 20 and 20 show
  // that the 10-wide original is gone.
  EXPECT_EQ(Cli(dir, "frames insert " + anim + " " + dir.File("frame.png")).status, 0);
  EXPECT_EQ(Cli(dir, "frames insert --at 0 " + anim + " " + dir.File("frame.png")).status, 0);
  EXPECT_EQ(Cli(dir, "frames replace --at 1 " + anim + " " + dir.File("frame.png")).status, 0);
  EXPECT_EQ(Cli(dir, "frames delete --at 2 " + anim).status, 0);
  // These bytes are the baseline for the failing commands below, each of which must leave the file
  // equal to them.
  const std::vector<uint8_t> edited = ReadFile(anim);
  EXPECT_EQ(FrameWidths(edited), (std::vector<int>{20, 20}));
  // info --json lists each frame with its position, size, delay and disposal.
  const testing::Result info = Cli(dir, "info --json " + anim);
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\"image_count\":2,"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"frames\":[{\"left\":0,\"top\":0,\"width\":20,\"height\":2,"
                          "\"delay\":0,\"disposal\":\"ioGIF_DrawBackground\""),
            std::string::npos)
      << info.out;

  const testing::Result beyond = Cli(dir, "frames delete --at 5 " + anim);
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.err,
            anim + ": GIF frame 5 does not exist, the file holds 2 frame(s) (invalid)\n");
  EXPECT_EQ(ReadFile(anim), edited);
  const testing::Result missing = Cli(dir, "frames insert " + anim + " " + dir.File("none.png"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(testing::Lines(missing.err), 1);
  EXPECT_EQ(ReadFile(anim), edited);
  const std::string cut =
      dir.Write("cut.gif", std::vector<uint8_t>(edited.begin(), edited.end() - 9));
  const std::vector<uint8_t> cutBytes = ReadFile(cut);
  // The input is already damaged here, and the failed edit must still neither repair nor shorten
  // it.
  EXPECT_EQ(Cli(dir, "frames insert " + cut + " " + dir.File("frame.png")).status, 1);
  EXPECT_EQ(ReadFile(cut), cutBytes);
  EXPECT_EQ(Cli(dir, "frames delete --at 0 " + dir.File("frame.png")).status, 1);

  // A malformed command line exits with 2, where a failed edit exits with 1. Delete and replace
  // need --at, while insert was accepted without it above.
  for (const char* usage : {"frames", "frames shuffle x.gif", "frames delete x.gif",
                            "frames insert x.gif", "frames replace x.gif y.png"})
    EXPECT_EQ(Cli(dir, usage).status, 2) << usage;
}

}  // namespace
}  // namespace tessaly::testing
