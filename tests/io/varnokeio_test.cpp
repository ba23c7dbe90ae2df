/*
 * Drives TVarnokeIO from end to end: choosing a format by extension, content or last use, loading
 * and saving files and streams, and handing the result to an attached bitmap or view. Small
 * formats registered by the PluginFormats fixture let success, failure and empty output be
 * triggered at will, without relying on a real codec. Most failures are read from Aborting and
 * LastError rather than caught as exceptions. Where a built-in codec may be absent, a test accepts
 * the stated error or skips.
 */
#include "io/varnokeio.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/vkiolimits.h"
#include "io/vkstreamheader.h"
#include "layers/varnokeview.h"
#include "layers/vkxLayers.h"
#include "platform/vkgraphics.h"
#include "platform/vkstreams.h"
#include "support/iofixtures.h"

using namespace tessaly;
using namespace tessaly::testing;
namespace fs = std::filesystem;

namespace {

// A tiny plug-in format for exercising the component: "TPX", width, height, then RGB bytes.
constexpr TIOFileType kTpx = 5001;
// The writer of this format puts out four bytes and then reports failure, so a save breaks off
// with partial output.
constexpr TIOFileType kFailing = 5002;
// The writer of this format returns without writing or reporting anything, so the component has to
// notice the empty output itself.
constexpr TIOFileType kSilent = 5003;

// Errors go through progress.Fail and a plain return, which is how the component learns of them.
// On success exactly 5 + 3 * width * height bytes have been consumed.
void TpxRead(TStream& s, TVkBitmap& bitmap, TIOParams& params, bool, TProgressRec& progress) {
  uint8_t h[5];
  if (s.Read(h, 5) != 5 || h[0] != 'T' || h[1] != 'P' || h[2] != 'X') {
    progress.Fail("not a TPX file");
    return;
  }
  // A pixel takes three bytes, hence a third of a pixel per byte. The check comes before Allocate
  // so that a false header cannot cause a large allocation; after the header of a 2 x 1 picture, 6
  // bytes must remain.
  if (!CheckImageAllocation(progress, "TPX", h[3], h[4], s.Remaining(), 1.0 / 3)) return;
  bitmap.Allocate(h[3], h[4], vk24RGB);
  for (int y = 0; y < h[4]; ++y)
    for (int x = 0; x < h[3]; ++x) {
      uint8_t rgb[3];
      s.ReadBuffer(rgb, 3);
      // The stream holds red, green, blue, but TRGB is initialised blue first, so the bytes are
      // swapped here.
      bitmap.SetPixels_vk24RGB(x, y, TRGB{rgb[2], rgb[1], rgb[0]});
    }
  params.Width = h[3];
  params.Height = h[4];
}

// Each side is stored in one byte, so the bitmap must be at most 255 pixels wide and high. Alpha
// is not written.
void TpxWrite(TStream& s, TVkBitmap& bitmap, TIOParams&, TProgressRec&) {
  const uint8_t h[5] = {'T', 'P', 'X', static_cast<uint8_t>(bitmap.Width()),
                        static_cast<uint8_t>(bitmap.Height())};
  s.WriteBuffer(h, 5);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRGB p = bitmap.Pixels_vk24RGB(x, y);
      const uint8_t rgb[3] = {p.r, p.g, p.b};
      s.WriteBuffer(rgb, 3);
    }
}

// Adds three rows to the registry before each test and takes them out afterwards. Since the
// registry is shared by the process, rows left behind would show up in other tests that look
// formats up or walk through it.
class PluginFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    Register(kTpx, "TPX", TpxWrite);
    Register(kFailing, "TPF", [](TStream& s, TVkBitmap&, TIOParams&, TProgressRec& p) {
      s.WriteBuffer("half", 4);
      p.Fail("disk on fire");
    });
    Register(kSilent, "TPS", [](TStream&, TVkBitmap&, TIOParams&, TProgressRec&) {});
  }
  void TearDown() override {
    for (TIOFileType id : {kTpx, kFailing, kSilent}) UnregisterFileFormat(id);
  }
  // The three rows share TpxRead and differ in extension and writer. Just kTpx gets a content
  // test, so detection of the "TPX" signature cannot land on one of the two rows whose writers
  // misbehave.
  static void Register(TIOFileType id, const char* ext, TIOWriteFunction write) {
    TVkFileFormatInfo row;
    row.FileType = id;
    row.FullName = std::string("Test ") + ext;
    row.Extensions = ext;
    row.ReadFunction = TpxRead;
    row.WriteFunction = std::move(write);
    if (id == kTpx)
      row.TryFunction = [](TStream& s) {
        char m[3];
        return s.Read(m, 3) == 3 && m[0] == 'T' && m[1] == 'P' && m[2] == 'X';
      };
    RegisterFileFormat(row);
  }
  // Six different channel values make a swapped channel or pixel visible: written as red, green,
  // blue they come out as 1 2 3 4 5 6.
  static TVkBitmap TwoPixels() {
    TVkBitmap b(2, 1, vk24RGB);
    b.SetPixels_vk24RGB(0, 0, TRGB{3, 2, 1});
    b.SetPixels_vk24RGB(1, 0, TRGB{6, 5, 4});
    return b;
  }
  // Temporary files a save left behind in the folder.
  static int Leftovers(const ScratchDir& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) ++n;
    return n;
  }
  // A folder of its own for each test, because the framework builds a new fixture object every
  // time.
  ScratchDir dir;
};

}  // namespace

TEST_F(PluginFormats, FileRoundTripThroughTheRegistryRows) {
  TVkBitmap source = TwoPixels();
  TVarnokeIO out(&source);
  out.SaveToFile(dir.File("a.tpx"));
  ASSERT_FALSE(out.Aborting()) << out.LastError();
  // Three signature bytes, two for the size and six for the pixels make 11 bytes.
  EXPECT_EQ(ReadFile(dir.File("a.tpx")), (Bytes{'T', 'P', 'X', 2, 1, 1, 2, 3, 4, 5, 6}));

  TVarnokeIO in;
  ASSERT_TRUE(in.LoadFromFile(dir.File("a.tpx"), true)) << in.LastError();
  EXPECT_EQ(in.VkBitmap()->Width(), 2);
  EXPECT_EQ(in.VkBitmap()->Pixels_vk24RGB(1, 0), (TRGB{6, 5, 4}));
  EXPECT_EQ(in.Params().FileType, kTpx);
  EXPECT_EQ(in.Params().Filename, dir.File("a.tpx"));

  // Content detection asks the row's test when the name says nothing.
  fs::copy_file(dir.File("a.tpx"), dir.File("b.dat"));
  TVarnokeIO detect;
  EXPECT_TRUE(detect.LoadFromFile(dir.File("b.dat"), true)) << detect.LastError();
  // With false, content detection is off, and the extension dat leads to no reader, so the same
  // file is refused.
  EXPECT_FALSE(detect.LoadFromFile(dir.File("b.dat"), false));
}

TEST_F(PluginFormats, StreamRoundTripAndTheBitmapsOwnMethods) {
  TVkBitmap source = TwoPixels();
  TMemoryStream m;
  EXPECT_TRUE(source.SaveToStream(m, kTpx));
  EXPECT_EQ(m.Size(), 11);
  // Saving leaves the position at the end, so the stream is rewound before it is read. No format
  // is passed to the load, so the row's content test has to find it.
  m.SetPosition(0);
  TVkBitmap back;
  EXPECT_TRUE(back.LoadFromStream(m));
  EXPECT_EQ(back.Params().FileType, kTpx);
  EXPECT_EQ(back.Pixels_vk24RGB(0, 0), (TRGB{3, 2, 1}));
  TVkBitmap fromBuffer;
  EXPECT_TRUE(fromBuffer.LoadFromBuffer(m.Memory(), m.Size()));
  EXPECT_EQ(fromBuffer.Width(), 2);
  EXPECT_TRUE(source.SaveToFile(dir.File("c.tpx")));
  TIOParams params;
  TVkBitmap read;
  EXPECT_TRUE(read.Read(dir.File("c.tpx"), &params));
  EXPECT_EQ(params.FileType, kTpx);
}

TEST_F(PluginFormats, FailedSaveLeavesTheOldFileByteIdentical) {
  const Bytes old = {'o', 'l', 'd', 0, 1, 2};
  TVkBitmap source = TwoPixels();
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {{"keep.tpf", "disk on fire"}, {"keep.tps", "the writer produced no data"}};
  // The extension picks the misbehaving writer. Even though "half" has been written by the time
  // the first one fails, the target must still hold its old bytes, so new data may not reach it
  // before the writer has succeeded.
  for (const Case& c : cases) {
    const std::string file = dir.Write(c.name, old);
    TVarnokeIO io(&source);
    io.SaveToFile(file);
    EXPECT_TRUE(io.Aborting()) << c.name;
    EXPECT_EQ(io.LastError(), c.reason);
    EXPECT_EQ(ReadFile(file), old) << c.name;
  }
  // A failed save to a new name leaves nothing behind either.
  TVarnokeIO io(&source);
  io.SaveToFile(dir.File("new.tpf"));
  EXPECT_FALSE(fs::exists(dir.File("new.tpf")));
  EXPECT_EQ(Leftovers(dir), 0);
}

TEST_F(PluginFormats, SuccessfulSaveReplacesTheFileKeepingItsPermissions) {
  const std::string file = dir.Write("replace.tpx", Bytes{'x'});
  // An owner and group mix such as 0640 is used because a freshly created file would rarely get it
  // by default, so losing the old permissions in the replacement shows up.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TVkBitmap source = TwoPixels();
  TVarnokeIO io(&source);
  io.SaveToFile(file);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(ReadFile(file).size(), 11u);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Leftovers(dir), 0);
}

TEST_F(PluginFormats, SaveToMissingFolderFailsCleanly) {
  TVkBitmap source = TwoPixels();
  TVarnokeIO io(&source);
  // A missing folder is an ordinary failure: it is reported through Aborting and LastError, and no
  // exception may escape.
  EXPECT_NO_THROW(io.SaveToFile(dir.File("missing/a.tpx")));
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastError().find("does not exist"), std::string::npos) << io.LastError();
}

TEST_F(PluginFormats, UnknownExtensionWritesTheFormatLastRead) {
  TVkBitmap source = TwoPixels();
  TVarnokeIO io(&source);
  io.Params().FileType = kTpx;  // as after opening a TPX file
  io.SaveToFile(dir.File("out.xyz"));
  EXPECT_FALSE(io.Aborting()) << io.LastError();
  EXPECT_EQ(ReadFile(dir.File("out.xyz"))[0], 'T');
}

TEST_F(PluginFormats, AttachedFrameworkBitmapReceivesTheImageWithoutAlpha) {
  TVkBitmap source = TwoPixels();
  // TpxWrite stores colour bytes alone, so this alpha value never reaches the file and the loaded
  // bitmap must have no alpha channel.
  source.AlphaChannel()->SetPixels_vk8(0, 0, 10);
  ASSERT_TRUE(source.SaveToFile(dir.File("a.tpx")));
  TBitmap framework;
  TVarnokeIO io;
  try {
    io.SetAttachedBitmap(&framework);
  } catch (const EVkException& e) {
    GTEST_SKIP() << e.what();  // wrapping framework bitmaps comes with the interchange
  }
  ASSERT_TRUE(io.LoadFromFile(dir.File("a.tpx"), true)) << io.LastError();
  EXPECT_EQ(framework.Width(), 2);
  EXPECT_EQ(framework.Height(), 1);
  EXPECT_EQ(framework.PixelFormat(), pf24bit);
  EXPECT_TRUE(framework.Modified());
  EXPECT_FALSE(io.VkBitmap()->HasAlphaChannel());
}

// Registers a further reader that takes the same TPX bytes but reports 150 x 300 DPI. Loading by
// the explicit id 5004 is what selects it, as the file itself was saved through the ordinary row.
TEST_F(PluginFormats, AutoAdjustDpiRaisesTheSmallerResolution) {
  TVkFileFormatInfo row;
  row.FileType = 5004;
  row.FullName = "Test half DPI";
  row.Extensions = "TPH";
  row.ReadFunction = [](TStream& s, TVkBitmap& b, TIOParams& p, bool pre, TProgressRec& r) {
    TpxRead(s, b, p, pre, r);
    p.DpiX = 150;
    p.DpiY = 300;
  };
  RegisterFileFormat(row);
  TVkBitmap source = TwoPixels();
  ASSERT_TRUE(source.SaveToFile(dir.File("a.tpx")));
  TVarnokeIO io;
  TMemoryStream m;
  m.LoadFromFile(dir.File("a.tpx"));
  ASSERT_TRUE(io.LoadFromStream(m, 5004));
  EXPECT_EQ(io.VkBitmap()->Width(), 2);  // off by default
  m.SetPosition(0);
  io.SetAutoAdjustDPI(true);
  const bool ok = io.LoadFromStream(m, 5004);
  // TearDown does not cover this id, so the row is removed here, before the skip and assertions
  // below can leave the test.
  UnregisterFileFormat(5004);
  if (!ok && io.LastError() == "Resample is not available yet") GTEST_SKIP() << io.LastError();
  ASSERT_TRUE(ok) << io.LastError();
  EXPECT_EQ(io.Params().DpiX, 300);
  // Raising 150 to 300 DPI doubles the width from 2 to 4; the vertical value is already 300, so
  // the height stays 1.
  EXPECT_EQ(io.VkBitmap()->Width(), 4);
  EXPECT_EQ(io.VkBitmap()->Height(), 1);
}

TEST(VarnokeIO, UnknownExtensionOnAFreshComponentWritesJpeg) {
  ScratchDir dir;
  TVkBitmap source(2, 2, vk24RGB, 0);
  TVarnokeIO io(&source);
  io.SaveToFile(dir.File("out.xyz"));
  // Either outcome proves the choice of format: an error that names JPEG, or a file that starts
  // with the JPEG marker FF D8.
  if (io.Aborting()) {
    EXPECT_EQ(io.LastError(), "JPEG writing is not available yet");
  } else {
    const Bytes b = ReadFile(dir.File("out.xyz"));
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xD8);
  }
}

// Cursors are written (the original system had no cursor writer); metafiles are not.
TEST(VarnokeIO, CursorFilesAreWrittenMetafilesAreNot) {
  ScratchDir dir;
  TVkBitmap source(2, 2, vk24RGB, 0);
  TVarnokeIO io(&source);
  io.SaveToFile(dir.File("pointer.CUR"));
  EXPECT_FALSE(io.Aborting()) << io.LastError();
  EXPECT_TRUE(fs::exists(dir.File("pointer.CUR")));
  io.SaveToFile(dir.File("picture.WMF"));
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastError(), "Windows Metafile writing is not supported");
  EXPECT_FALSE(fs::exists(dir.File("picture.WMF")));
}

// Saving with no image is treated as misuse by the caller and raises, unlike file and codec
// failures, which set Aborting. The exception comes before any output, so the path is not meant to
// be created.
TEST(VarnokeIO, SavingAnEmptyBitmapRaises) {
  TVarnokeIO io;
  try {
    io.SaveToFile("/tmp/never.png");
    FAIL() << "no exception";
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), "Bitmap is not valid");
  }
}

// The reader chosen for a file shows in Params().FileType whether or not its codec is built.
TEST(VarnokeIO, ContentDecidesWhenTheExtensionsReaderFails) {
  ScratchDir dir;
  struct Case {
    std::string file;
    TIOFileType reached;
    int width;
  } cases[] = {{dir.Write("picture.png", BmpFile()), ftBMP, 1},
               {dir.Write("picture.xyz", PngFile()), ftPNG, 1}};
  // The first file has BMP content under a png name, so the extension's reader must fail before
  // content decides. The second has an extension without a reader, so content decides at once.
  for (const Case& c : cases) {
    TVarnokeIO io;
    const bool ok = io.LoadFromFile(c.file, true);
    EXPECT_EQ(io.Params().FileType, c.reached) << c.file;
    if (ok)
      EXPECT_EQ(io.VkBitmap()->Width(), c.width);
    else
      EXPECT_NE(io.LastError(), "") << c.file;
  }
}

TEST(VarnokeIO, UnreadableFilesFailWithAReason) {
  ScratchDir dir;
  TVarnokeIO io;
  EXPECT_FALSE(io.LoadFromFile(dir.Write("junk.xyz", Filled(300, 'x')), true));
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastError(), "unknown file format");
  // The same component is reused after a failure, so the new reason must replace the old one.
  EXPECT_FALSE(io.LoadFromFile(dir.File("missing.png"), true));
  EXPECT_EQ(io.LastError(), "file not found");
  // The file exists from the step above; the load fails because ftUnknown names no reader.
  EXPECT_FALSE(io.LoadFromFileFormat(dir.File("junk.xyz"), ftUnknown));
}

TEST(VarnokeIO, FrameSuffixSelectsTheImageIndex) {
  ScratchDir dir;
  const std::string tif = dir.Write("scan.tif", TiffFile({{256, 3, 1, 4}, {257, 3, 1, 4}}));
  TVarnokeIO io;
  // The part after "::" is cut from the name and becomes the image index, so Filename holds the
  // bare path. The result of the load is not asserted, since the test is about how the name is
  // taken apart.
  io.LoadFromFile(tif + "::2", true);
  EXPECT_EQ(io.Params().ImageIndex(), 2);
  EXPECT_EQ(io.Params().TIFF_ImageIndex, 2);
  EXPECT_EQ(io.Params().FileType, ftTIFF);
  EXPECT_EQ(io.Params().Filename, tif);
  io.LoadFromFile(tif + "::x", true);
  // A suffix that is not a number gives index 0, and the 2 from the previous load must not linger.
  EXPECT_EQ(io.Params().ImageIndex(), 0);
}

TEST(VarnokeIO, FinishWorkRunsOnEveryPath) {
  ScratchDir dir;
  const std::string png = dir.Write("a.png", PngFile());
  TVarnokeIO io;
  int finished = 0, last = -1;
  io.OnFinishWork = [&](void* sender) {
    EXPECT_EQ(sender, &io);
    ++finished;
  };
  io.OnProgress = [&](void*, int per) { last = per; };
  io.LoadFromFile(png, true);
  // The first load may signal the end more than once, while the junk load must do so exactly once.
  // Code that releases a busy state in this handler can therefore count on it after a failure too.
  EXPECT_GE(finished, 1);
  EXPECT_EQ(last, 100);
  EXPECT_EQ(io.ProgressTask(), vktUnknown);
  finished = 0;
  io.LoadFromFile(dir.Write("junk.xyz", Filled(300, 'x')), true);
  EXPECT_EQ(finished, 1);
}

TEST(FileFrameCount, CountsIconsPagesAndSingleImages) {
  ScratchDir dir;
  Bytes dcx;
  // A DCX page table by hand: the signature, two page offsets and a closing zero, four bytes each.
  // Both offsets point to byte 16, right behind the table, and the count is the number of entries
  // before the zero, here 2.
  PutLE(dcx, 0x3ADE68B1, 4);
  PutLE(dcx, 16, 4);
  PutLE(dcx, 16, 4);
  PutLE(dcx, 0, 4);
  dcx.resize(300, 0);
  EXPECT_EQ(FileFrameCount(dir.Write("three.ico", IconFile(1, 3))), 3);
  EXPECT_EQ(FileFrameCount(dir.Write("two.cur", IconFile(2, 2))), 2);
  EXPECT_EQ(FileFrameCount(dir.Write("one.png", PngFile())), 1);
  EXPECT_EQ(FileFrameCount(dir.Write("pages.dcx", dcx)), 2);
  // A file that cannot be opened counts as 0 frames rather than raising.
  EXPECT_EQ(FileFrameCount(dir.File("missing.png")), 0);
}

TEST_F(PluginFormats, ViewBindingFollowsTheCurrentLayer) {
  TVkBitmap source = TwoPixels();
  ASSERT_TRUE(source.SaveToFile(dir.File("a.tpx")));
  TVarnokeIO io;
  {
    // The view lives in an inner scope so that it is destroyed while the component still refers to
    // it, which the checks after the scope depend on.
    TVarnokeView view;
    int viewFinished = 0;
    view.OnFinishWork = [&](void*) { ++viewFinished; };
    io.SetAttachedVarnokeView(&view);
    EXPECT_EQ(io.VkBitmap(), view.VkBitmap());
    io.SetAttachedVkBitmap(nullptr);  // attaching nothing keeps the view
    EXPECT_EQ(io.AttachedVarnokeView(), &view);
    TVkBitmap layerImage(5, 5, vk24RGB, 0);
    view.LayersAdd(&layerImage);
    // Adding a layer makes it current, so from here on the component must work on the 5 x 5 layer
    // and not on the background.
    ASSERT_EQ(view.LayersCurrent(), 1);
    EXPECT_EQ(io.VkBitmap(), view.VkBitmap());
    ASSERT_TRUE(io.LoadFromFile(dir.File("a.tpx"), true)) << io.LastError();
    // The 2 x 1 picture replaces the current layer's content, size included.
    EXPECT_EQ(view.VkBitmap()->Width(), 2);
    EXPECT_EQ(view.Layer(0)->Bitmap()->Width(), 1);  // the background is untouched
    EXPECT_EQ(viewFinished, 1);                      // the view hears when the work ends
  }
  // The view is gone: the component works on a bitmap of its own again.
  ASSERT_NE(io.VkBitmap(), nullptr);
  EXPECT_EQ(io.AttachedVarnokeView(), nullptr);
  EXPECT_TRUE(io.LoadFromFile(dir.File("a.tpx"), true));
}

TEST(VarnokeIO, LayersFileNeedsAViewAndFailsCleanly) {
  ScratchDir dir;
  TVarnokeIO io;
  // With no view attached there are no layers to fill, so the load must fail with a reason.
  EXPECT_FALSE(io.LoadFromFileVKN(dir.Write("a.lyr", Filled(40, 0))));
  EXPECT_NE(io.LastError(), "");
  TVarnokeView view;
  io.SetAttachedVarnokeView(&view);
  const Bytes old = {'o', 'l', 'd'};
  const std::string file = dir.Write("keep.lyr", old);
  io.SaveToFile(file);
  // Saving may succeed or fail here; what is fixed is that a failed save leaves the old bytes in
  // place.
  if (io.Aborting()) {
    EXPECT_EQ(ReadFile(file), old);
  }
}

TEST(VarnokeIO, StreamHeadersWrapJpegImagesInStreams) {
  TVkBitmap source(8, 8, vk24RGB, 0x336699);
  TVarnokeIO out(&source);
  out.SetStreamHeaders(true);
  TMemoryStream m;
  // Bytes in front of the image put the header at offset 3, which shows that it is written at the
  // current position.
  m.WriteBuffer("pre", 3);
  out.SaveToStream(m, ftJPEG);
  if (out.LastError() == "JPEG writing is not available yet") GTEST_SKIP() << out.LastError();
  ASSERT_FALSE(out.Aborting()) << out.LastError();
  // The end of the image is noted before more bytes follow, so that it can be told apart from the
  // end of the stream.
  const int64_t end = m.Position();
  m.WriteBuffer("post", 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()) + 3, 4), "JFIF");
  int64_t length = 0;
  m.SetPosition(3);
  ASSERT_TRUE(PeekStreamHeader(m, kStreamHeaderJPEG, &length));
  // The recorded length covers the image alone: 3 bytes in front, 12 of header and the length add
  // up to the noted end.
  EXPECT_EQ(3 + 12 + length, end);

  TVarnokeIO in;
  m.SetPosition(3);
  ASSERT_TRUE(in.LoadFromStream(m)) << in.LastError();  // detection sees the header
  EXPECT_EQ(in.Params().FileType, ftJPEG);
  EXPECT_EQ(in.VkBitmap()->Width(), 8);
  // Loading must stop at the recorded end and leave "post" unread, so that a caller can go on with
  // its own data.
  EXPECT_EQ(m.Position(), end);  // left right after the image
}
