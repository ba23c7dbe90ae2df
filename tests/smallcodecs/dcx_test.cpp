// DCX: pages by index, saving a one-page file, inserting and removing pages, and refusing streams
// that are not DCX without touching them.
#include <gtest/gtest.h>

#include "io/codecs/dcx/dcxfilter.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"
#include "smallcodecs/small_support.h"

namespace tessaly::smalltest {
namespace {

// A DCX whose page i is a flat image of colour Page(i), built by inserting at the end.
TRGB PageColour(int i) {
  // The TRGB fields stand in the order blue, green, red, so page 2 is blue 12, green 102, red 202.
  // No channel wraps up to i = 55.
  return TRGB{uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i)};
}
TVkBitmap Flat(int w, int h, TRGB c) {
  TVkBitmap b;
  b.Allocate(w, h, vk24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixels(x, y, c);
  return b;
}

// Works on a copy: dcx goes into a memory stream, DCXInsertStream edits that stream in place, and
// its whole content is returned. An empty dcx starts a new file. A refused insert shows only in
// the returned bytes and in error, so a caller that passes no error must check the result.
Bytes Insert(const Bytes& dcx, const TVkBitmap& page, int index, std::string* error = nullptr) {
  TMemoryStream m;
  m.WriteBuffer(dcx.data(), int64_t(dcx.size()));
  TVkBitmap copy;
  copy.Assign(page);
  TIOParams p;
  p.SetImageIndex(index);
  // The progress record holds only pointers to the flag and the text, so both must outlive the
  // insert.
  bool aborting = false;
  std::string text;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.ErrorText = &text;
  DCXInsertStream(m, copy, p, progress);
  if (error) *error = text;
  return Bytes(m.Memory(), m.Memory() + m.Size());
}

Bytes ThreePages() {
  Bytes dcx;
  // The index equals the number of pages already there, so each insert appends. The widths 3, 4
  // and 5 let a test tell the pages apart by size as well as by colour.
  for (int i = 0; i < 3; ++i) dcx = Insert(dcx, Flat(3 + i, 2, PageColour(i)), i);
  return dcx;
}

TEST(Dcx, PagesByIndexWithTheCountAndTheIndexClamped) {
  const Bytes dcx = ThreePages();
  // Pairs of requested index and page expected: with 3 pages, 7 clamps to page 2 and -3 to page 0.
  for (auto [index, page] : {std::pair{0, 0}, {2, 2}, {7, 2}, {-3, 0}}) {
    TLoaded r = Load(dcx, ftUnknown, [&](TIOParams& p) { p.SetImageIndex(index); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.params.FileType, ftDCX);
    EXPECT_EQ(r.params.ImageCount(), 3);
    EXPECT_EQ(r.params.ImageIndex(), page);
    EXPECT_EQ(r.bitmap.Width(), 3 + page);
    EXPECT_EQ(r.bitmap.Pixels(1, 1), PageColour(page));
  }
  // The same stream serves the count, the type check and the description with no rewind between
  // them; the position check at the end expects it back at 0.
  TBufferStream s(dcx.data(), int64_t(dcx.size()));
  EXPECT_EQ(DCXPageCount(s), 3);
  EXPECT_TRUE(DCXTryStream(s));
  const std::vector<TVkFrameFacts> facts = DCXDescribeStream(s);
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[2][0].Key, "width");
  EXPECT_EQ(facts[2][0].Json, "5");
  EXPECT_EQ(s.Position(), 0);
}

TEST(Dcx, InsertingAtZeroPutsTheNewPageFirst) {
  // The inner call makes a one-page file from nothing and the outer one appends at index 1.
  // Inserting colour 9 at 0 then moves both along, giving 9, 0, 1.
  Bytes two = Insert(Insert({}, Flat(2, 2, PageColour(0)), 0), Flat(2, 2, PageColour(1)), 1);
  const Bytes three = Insert(two, Flat(4, 4, PageColour(9)), 0);
  TBufferStream s(three.data(), int64_t(three.size()));
  ASSERT_EQ(DCXPageCount(s), 3);
  for (auto [index, colour] : {std::pair{0, 9}, {1, 0}, {2, 1}}) {
    TLoaded r = Load(three, ftDCX, [&](TIOParams& p) { p.SetImageIndex(index); });
    EXPECT_EQ(r.bitmap.Pixels(1, 1), PageColour(colour)) << index;
  }
  // An index past the last page appends.
  const Bytes four = Insert(three, Flat(1, 1, PageColour(5)), 40);
  // Index 3 exists only if the page was appended. Otherwise it would clamp to page 2, which has
  // colour 1.
  TLoaded last = Load(four, ftDCX, [](TIOParams& p) { p.SetImageIndex(3); });
  EXPECT_EQ(last.bitmap.Pixels(0, 0), PageColour(5));
}

TEST(Dcx, SavingWritesAOnePageFileAndInsertToFileAddsPages) {
  const std::string path = TempPath("pages.dcx");
  TVkBitmap first = Flat(5, 3, PageColour(1));
  TVarnokeIO io(&first);
  io.Params().SetImageIndex(0);
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  TFileStream f(path, fmOpenRead);
  EXPECT_EQ(DCXPageCount(f), 1);
  TVkBitmap second = Flat(2, 2, PageColour(2));
  TVarnokeIO io2(&second);
  // Index 0 puts the second bitmap in front, so the page saved first is looked for at index 1
  // below.
  io2.Params().SetImageIndex(0);
  io2.InsertToFileDCX(path);
  ASSERT_FALSE(io2.Aborting()) << io2.LastError();
  TLoaded r = LoadFile(path, ftUnknown, [](TIOParams& p) { p.SetImageIndex(1); });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.params.ImageCount(), 2);
  EXPECT_EQ(r.bitmap.Pixels(0, 0), PageColour(1));
}

TEST(Dcx, DeletingPages) {
  const Bytes dcx = ThreePages();
  TBufferStream in(dcx.data(), int64_t(dcx.size()));
  TMemoryStream out;
  bool aborting = false;
  std::string error;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.ErrorText = &error;
  // The result goes to a separate stream. Removing the middle page leaves colours 0 and 2, so
  // index 1 must now show colour 2.
  DCXDeletePage(in, out, 1, progress);
  ASSERT_FALSE(aborting) << error;
  const Bytes two(out.Memory(), out.Memory() + out.Size());
  TLoaded r = Load(two, ftDCX, [](TIOParams& p) { p.SetImageIndex(1); });
  EXPECT_EQ(r.params.ImageCount(), 2);
  EXPECT_EQ(r.bitmap.Pixels(0, 0), PageColour(2));
  // Index 5 of 3 pages, and the only page of a file, stay.
  for (auto [bytes, index, message] :
       {std::tuple{dcx, 5, "DCX page 5 does not exist (the file holds 3)"},
        {Insert({}, Flat(1, 1, PageColour(0)), 0), 0,
         "DCX page 0 is the file's only page; a DCX holds at least one"}}) {
    TBufferStream s(bytes.data(), int64_t(bytes.size()));
    TMemoryStream o;
    // The flag and the text are shared through progress and still hold the previous outcome, so
    // each case must clear them to prove its own refusal.
    aborting = false;
    error.clear();
    DCXDeletePage(s, o, index, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(error, message);
    // A refused delete writes nothing at all, not even a partial file.
    EXPECT_EQ(o.Size(), 0);
  }
}

TEST(Dcx, AStreamThatIsNotADcxKeepsItsContent) {
  const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
  std::string error;
  EXPECT_EQ(Insert(png, Flat(1, 1, PageColour(0)), 0, &error), png);
  EXPECT_EQ(error, "DCX magic 0x3ADE68B1 not found: not a multi-page PCX file");
  TLoaded r = Load(png, ftDCX);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "DCX magic 0x3ADE68B1 not found: not a multi-page PCX file");
}

TEST(Dcx, FramesCommandInsertsReplacesAndDeletesPages) {
  const std::string dcx = TempPath("cli.dcx"), png = TempPath("page.png");
  WriteFile(dcx, ThreePages());
  WriteFile(png, Save(Flat(6, 2, PageColour(7)), ftPNG));
  const std::string cli = TESSALY_CLI;
  // Loads the file afresh on each call, so it sees what the last command wrote.
  auto page = [&](int index) {
    return LoadFile(dcx, ftDCX, [&](TIOParams& p) { p.SetImageIndex(index); });
  };
  // The page colours go from 0, 1, 2 to 0, 7, 1, 2 here, to 0, 7, 1, 7 after the replace and to 7,
  // 1, 7 after the delete.
  ASSERT_EQ(RunCommand(cli + " frames insert " + dcx + " --at 1 " + png), 0);
  EXPECT_EQ(page(0).params.ImageCount(), 4);
  // Pixel (5, 1) is the last one of the 6 x 2 page; the pages of ThreePages are at most 5 wide.
  EXPECT_EQ(page(1).bitmap.Pixels(5, 1), PageColour(7));
  EXPECT_EQ(page(2).bitmap.Pixels(0, 0), PageColour(1));
  ASSERT_EQ(RunCommand(cli + " frames replace " + dcx + " --at 3 " + png), 0);
  EXPECT_EQ(page(3).bitmap.Pixels(0, 0), PageColour(7));
  ASSERT_EQ(RunCommand(cli + " frames delete " + dcx + " --at 0"), 0);
  TLoaded first = page(0);
  EXPECT_EQ(first.params.ImageCount(), 3);
  EXPECT_EQ(first.bitmap.Pixels(0, 0), PageColour(7));
  // A page that is not there: exit 1, the file as it was.
  const Bytes before = ReadFile(dcx);
  EXPECT_EQ(RunCommand(cli + " frames delete " + dcx + " --at 9 2> /dev/null"), 1);
  EXPECT_EQ(ReadFile(dcx), before);
}

}  // namespace
}  // namespace tessaly::smalltest
