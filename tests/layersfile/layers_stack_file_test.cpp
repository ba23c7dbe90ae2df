// Whole stacks through the layers file: the header, the thumbnail, the image data forms, the
// choice of format per layer, layer 0 and Append.
#include <gtest/gtest.h>

#include "io/varnokeio.h"
#include "support/iofixtures.h"
#include "tests/layersfile/layersfile_fixtures.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct StackFile : ::testing::Test {
  TVarnokeView view;
  void SetUp() override { Paint(*view.Layer(0)->Bitmap(), 20, 16, 0, false); }
  // Adds an image layer painted with seed, alpha as asked.
  TVkImageLayer& AddImage(int w, int h, int seed, bool alpha, int x = 0, int y = 0) {
    auto* bmp = new TVkBitmap();
    Paint(*bmp, w, h, seed, alpha);
    const int32_t i = view.LayersAdd(bmp, false, 0, 0);
    view.Layer(i)->SetPosX(x);
    view.Layer(i)->SetPosY(y);
    view.Layer(i)->SetName("layer " + std::to_string(seed));
    return static_cast<TVkImageLayer&>(*view.Layer(i));
  }
  // The ImageFormat stored for every image record of the file.
  std::vector<int32_t> StoredFormats(const std::vector<uint8_t>& file) {
    std::vector<int32_t> out;
    size_t pos = FirstRecordOffset(file);
    for (int32_t i = 0; i < Int32At(file, 21); ++i) {
      const int32_t size = Int32At(file, pos);
      TVkLayer* l = nullptr;
      for (int32_t j = 0; j < view.LayersCount() && !l; ++j)
        if (std::memcmp(&view.Layer(j)->Guid(), file.data() + pos + 12, 16) == 0) l = view.Layer(j);
      if (l != nullptr && l->Kind() == vklkImage) {
        // The image tail ends with HasImage and ImageFormat when written without pixels.
        TMemoryStream meta;
        l->SaveToStream(meta, true, -1, Int32At(file, 13));
        out.push_back(Int32At(file, pos + static_cast<size_t>(meta.Size()) - 4));
      }
      pos += static_cast<size_t>(size);
    }
    return out;
  }
};

TEST_F(StackFile, EveryImageDataFormKeepsEveryPixel) {
  AddImage(9, 7, 1, true, 3, 2);
  AddImage(5, 6, 2, false, -2, 4);
  view.Layer(2)->SetRotate(10);
  // Reading makes layer 0 current and deselects the others: start from that state.
  view.SetLayersCurrentEx(0, false, true, true);
  for (int32_t fmt : {-1, -2, static_cast<int32_t>(ftPNG)}) {
    const std::vector<uint8_t> file = SaveStack(view, fmt);
    TVarnokeView back;
    ASSERT_TRUE(LoadStack(back, file)) << fmt;
    ASSERT_EQ(back.LayersCount(), 3) << fmt;
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(SamePixels(*view.Layer(i)->Bitmap(), *back.Layer(i)->Bitmap()))
          << "format " << fmt << " layer " << i;
      EXPECT_EQ(back.Layer(i)->Name(), view.Layer(i)->Name());
      EXPECT_EQ(back.Layer(i)->PosX(), view.Layer(i)->PosX());
      EXPECT_EQ(back.Layer(i)->Rotate(), view.Layer(i)->Rotate());
      EXPECT_EQ(back.Layer(i)->Guid(), view.Layer(i)->Guid());
    }
    EXPECT_EQ(back.LayersCurrent(), 0);
    EXPECT_EQ(back.VkBitmap(), back.Layer(0)->Bitmap());
    // Written again, the copy gives the same file.
    const std::vector<uint8_t> again = SaveStack(back, fmt);
    ASSERT_EQ(again.size(), file.size()) << fmt;
    for (size_t k = 0; k < file.size(); ++k)
      ASSERT_EQ(again[k], file[k]) << "format " << fmt << " offset " << k;
  }
}

TEST_F(StackFile, FormatIsChosenPerLayer) {
  AddImage(6, 6, 1, true);  // partly transparent
  TVkImageLayer& opaque = AddImage(6, 6, 2, true);
  opaque.Bitmap()->AlphaFill(255);  // alpha channel present, 255 everywhere
  AddImage(6, 6, 3, false);         // no alpha channel
  struct Case {
    int32_t requested;
    std::vector<int32_t> stored;  // layer 0 (no alpha), then the three above
  } cases[] = {
      {10008, {ftJPEG, ftPNG, ftJPEG, ftJPEG}},
      {9999, {ftJPEG, -1, ftJPEG, ftJPEG}},
      {9998, {ftJPEG, -2, ftJPEG, ftJPEG}},
      {ftTIFF, {-1, -1, -1, -1}},
      {10001, {-1, -1, -1, -1}},
      {-2, {-2, -2, -2, -2}},
      {ftJPEG, {ftJPEG, ftJPEG, ftJPEG, ftJPEG}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = SaveStack(view, c.requested);
    EXPECT_EQ(Int32At(file, 17), c.requested);
    EXPECT_EQ(StoredFormats(file), c.stored) << c.requested;
    TVarnokeView back;
    ASSERT_TRUE(LoadStack(back, file)) << c.requested;
    ASSERT_EQ(back.LayersCount(), 4);
    // The partly transparent layer keeps its alpha exactly in every lossless form.
    if (c.stored[1] != ftJPEG) {
      EXPECT_TRUE(SamePixels(*view.Layer(1)->Bitmap(), *back.Layer(1)->Bitmap())) << c.requested;
    }
    EXPECT_EQ(back.Layer(3)->Bitmap()->Width(), 6);
  }
}

TEST_F(StackFile, BackgroundOnlyWithAndWithoutAppend) {
  view.Layer(0)->SetName("base");
  const std::vector<uint8_t> file = SaveStack(view);
  TVarnokeView back;
  Paint(*back.Layer(0)->Bitmap(), 4, 4, 9, false);
  back.LayersAdd(vklkShape, 0, 0, 5, 5);
  ASSERT_TRUE(LoadStack(back, file));
  ASSERT_EQ(back.LayersCount(), 1);
  EXPECT_TRUE(SamePixels(*back.Layer(0)->Bitmap(), *view.Layer(0)->Bitmap()));
  EXPECT_EQ(back.Layer(0)->Name(), "base");

  ASSERT_TRUE(LoadStack(back, file, true));
  ASSERT_EQ(back.LayersCount(), 2);
  EXPECT_EQ(back.Layer(1)->Kind(), vklkImage);
  EXPECT_TRUE(SamePixels(*back.Layer(1)->Bitmap(), *view.Layer(0)->Bitmap()));
}

TEST_F(StackFile, OnePixelWideLayerIsStoredWithoutPixels) {
  AddImage(1, 9, 4, true, 2, 2);
  const std::vector<uint8_t> file = SaveStack(view, -2);
  const size_t second =
      FirstRecordOffset(file) + static_cast<size_t>(Int32At(file, FirstRecordOffset(file)));
  const int32_t size = Int32At(file, second);
  // HasImage 0, then the format, and nothing after it.
  EXPECT_EQ(file[second + size - 5], 0);
  EXPECT_EQ(Int32At(file, second + size - 4), -2);
  EXPECT_EQ(second + static_cast<size_t>(size), file.size());

  TVarnokeView back;
  ASSERT_TRUE(LoadStack(back, file));
  ASSERT_EQ(back.LayersCount(), 2);
  // The new layer keeps the 1 x 1 bitmap it starts with (not one at the size of the layer
  // before it, which a hostile file could make arbitrarily large).
  EXPECT_EQ(back.Layer(1)->Bitmap()->Width(), 1);
  EXPECT_EQ(back.Layer(1)->Bitmap()->Height(), 1);
  EXPECT_EQ(back.Layer(1)->PosX(), 2);
}

TEST_F(StackFile, ExcludedLayer0KeepsTheReadersBackground) {
  AddImage(4, 4, 5, true, 1, 1);
  AddImage(3, 3, 6, false, 2, 2);
  const std::vector<uint8_t> file = SaveStack(view, -1, false, true);
  EXPECT_EQ(Int32At(file, 21), 2);
  EXPECT_EQ(file[37], 0);  // HasLayer0, after the empty description

  TVarnokeView back;
  Paint(*back.Layer(0)->Bitmap(), 7, 7, 8, false);
  TVkBitmap own;
  own.AssignEx(*back.Layer(0)->Bitmap());
  ASSERT_TRUE(LoadStack(back, file));
  ASSERT_EQ(back.LayersCount(), 3);
  EXPECT_TRUE(SamePixels(*back.Layer(0)->Bitmap(), own));
  EXPECT_TRUE(SamePixels(*back.Layer(1)->Bitmap(), *view.Layer(1)->Bitmap()));
  EXPECT_TRUE(SamePixels(*back.Layer(2)->Bitmap(), *view.Layer(2)->Bitmap()));
}

TEST_F(StackFile, HeaderOfTheDefaultFile) {
  Paint(*view.Layer(0)->Bitmap(), 300, 600, 0, false);
  AddImage(40, 40, 1, true, 10, 10);
  TVarnokeIO io;
  io.SetAttachedVarnokeView(&view);
  TMemoryStream s;
  io.SaveToStreamVKN(s);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  const std::vector<uint8_t> file = Contents(s);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 13), "VEDIZUDIZOVEV");
  EXPECT_EQ(Int32At(file, 13), 13600);
  EXPECT_EQ(Int32At(file, 17), -1);
  EXPECT_EQ(Int32At(file, 21), 2);
  EXPECT_EQ(Int32At(file, 25), 300);
  EXPECT_EQ(Int32At(file, 29), 600);
  EXPECT_EQ(Int32At(file, 33), 0);  // empty description: the count alone
  EXPECT_EQ(file[37], 1);           // HasLayer0
  ASSERT_EQ(file[38], 1);           // HasThumbnail
  const int32_t block = Int32At(file, 39);
  EXPECT_EQ(file[43], 0xFF);  // a JPEG stream
  EXPECT_EQ(file[44], 0xD8);
  EXPECT_EQ(FirstRecordOffset(file), 39u + block);

  // The thumbnail alone, through the I/O parameters.
  TVarnokeIO thumb;
  thumb.Params().VKN_GetThumbnail = true;
  TBufferStream in(file.data(), static_cast<int64_t>(file.size()));
  ASSERT_TRUE(thumb.LoadFromStreamVKN(in));
  EXPECT_EQ(thumb.VkBitmap()->Width(), 250);  // taller than wide: width brought to 250
  EXPECT_EQ(thumb.VkBitmap()->Height(), 500);
  EXPECT_EQ(thumb.Params().VKN_Version, 13600);
  EXPECT_EQ(thumb.Params().VKN_LayerCount, 2);
  EXPECT_EQ(thumb.Params().FileType, ftLYR);
}

TEST_F(StackFile, ThumbnailsFollowSizeAndVersion) {
  struct Case {
    int w, h, version;
    bool thumbnail;
    int tw, th;
    uint8_t first;  // first byte of the picture
  } cases[] = {
      {20, 4, 13600, false, 0, 0, 0},  // lower than 5 pixels
      {4, 20, 13600, false, 0, 0, 0},  // narrower than 5 pixels
      {600, 300, 13600, true, 500, 250, 0xFF}, {100, 60, 13600, true, 100, 60, 0xFF},
      {100, 60, 9010, true, 100, 60, 0x89},  // PNG below 9030
  };
  for (const Case& c : cases) {
    Paint(*view.Layer(0)->Bitmap(), c.w, c.h, 0, false);
    const std::vector<uint8_t> file = SaveStack(view, -1, true, false, c.version);
    ASSERT_EQ(file[38], c.thumbnail ? 1 : 0) << c.w << "x" << c.h;
    TVarnokeIO io;
    io.Params().VKN_GetThumbnail = true;
    TBufferStream in(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(io.LoadFromStreamVKN(in));
    if (!c.thumbnail) {
      // Without a thumbnail the picture is the flattened stack.
      EXPECT_EQ(io.VkBitmap()->Width(), c.w);
      continue;
    }
    EXPECT_EQ(file[43], c.first);
    EXPECT_EQ(io.VkBitmap()->Width(), c.tw);
    EXPECT_EQ(io.VkBitmap()->Height(), c.th);
  }
}

TEST_F(StackFile, SingleLayerWithoutBackgroundShowsThatLayerInTheThumbnail) {
  AddImage(40, 20, 1, false, 3, 3);
  view.SetLayersCurrentEx(1, false, true, true);
  const std::vector<uint8_t> file = SaveStack(view, -1, true, true);
  ASSERT_EQ(file[38], 1);
  TVarnokeIO io;
  io.Params().VKN_GetThumbnail = true;
  TBufferStream in(file.data(), static_cast<int64_t>(file.size()));
  ASSERT_TRUE(io.LoadFromStreamVKN(in));
  // The layer alone in a square of the thumbnail size, not the 20 x 16 merge.
  EXPECT_EQ(io.VkBitmap()->Width(), 250);
  EXPECT_EQ(io.VkBitmap()->Height(), 250);
}

TEST_F(StackFile, ComponentWithoutViewFlattensAndSavesItsBitmap) {
  AddImage(4, 4, 1, false, 18, 14);  // reaches past the background
  const std::vector<uint8_t> file = SaveStack(view);
  TVarnokeIO io;
  TBufferStream in(file.data(), static_cast<int64_t>(file.size()));
  ASSERT_TRUE(io.LoadFromStreamVKN(in)) << io.LastError();
  EXPECT_EQ(io.VkBitmap()->Width(), 22);
  EXPECT_EQ(io.VkBitmap()->Height(), 18);
  EXPECT_EQ(io.Params().VKN_LayerCount, 2);
  EXPECT_EQ(io.Params().Width, 22);

  // Saved from a component without a view: its bitmap becomes the background.
  io.Params().VKN_Description = "flat";
  TMemoryStream out;
  io.SaveToStreamVKN(out);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  TVarnokeView back;
  TVarnokeIO reader;
  reader.SetAttachedVarnokeView(&back);
  out.SetPosition(0);
  ASSERT_TRUE(reader.LoadFromStreamVKN(out));
  EXPECT_EQ(back.LayersCount(), 1);
  EXPECT_TRUE(SamePixels(*back.Layer(0)->Bitmap(), *io.VkBitmap()));
  EXPECT_EQ(reader.Params().VKN_Description, "flat");
}

TEST_F(StackFile, FailedFileSaveKeepsTheOldFile) {
  ScratchDir dir;
  const std::string name = dir.File("old.lyr");
  view.LayersSaveToFile(name);
  const std::vector<uint8_t> before = ReadFile(name);
  TVarnokeIO io;
  io.SetAttachedVarnokeView(&view);
  io.Params().VKN_Compression = ftWMF;  // there is no metafile writer: the save fails midway
  io.SaveToFileVKN(name);
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastError().find("file type 9"), std::string::npos) << io.LastError();
  EXPECT_EQ(ReadFile(name), before);
  // The view's own file form keeps it too.
  EXPECT_THROW(view.LayersSaveToFile(name, ftWMF), EVkException);
  EXPECT_EQ(ReadFile(name), before);
}

}  // namespace
