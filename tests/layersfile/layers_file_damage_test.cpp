// Damaged layers files: every cut of a small file, hostile counts and sizes, records that do not
// fit, unknown magic, and the re-synchronisation of file-type records by their size.
#include <gtest/gtest.h>

#include "io/varnokeio.h"
#include "tests/layersfile/layersfile_fixtures.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A small stack of every kind; image pixels as asked.
void BuildStack(TVarnokeView& v, int32_t imageLayers = 1) {
  Paint(*v.Layer(0)->Bitmap(), 6, 5, 0, true);
  v.Layer(0)->SetName("base");
  for (int32_t i = 0; i < imageLayers; ++i) {
    auto* bmp = new TVkBitmap();
    Paint(*bmp, 4, 3, i + 1, true);
    v.LayersAdd(bmp, false, 1, 1);
  }
  for (TVkLayerKind k : {vklkShape, vklkLine, vklkPolyline, vklkText, vklkAngle})
    v.LayersAddEx(k, 0, 0, 5, 5, nullptr, false, false, true, true);
  static_cast<TVkPolylineLayer*>(v.Layer(v.LayersCount() - 3))->SetPoints({{1, 1}, {4, 2}});
  static_cast<TVkTextLayer*>(v.Layer(v.LayersCount() - 2))->SetText("text");
}

// Loads a damaged file: it either fails cleanly or succeeds; the view stays usable.
void ExpectCleanFailure(const std::vector<uint8_t>& bytes, const std::string& what,
                        const char* message = nullptr) {
  TVarnokeView v;
  Paint(*v.Layer(0)->Bitmap(), 3, 3, 7, false);
  bool threw = false;
  try {
    LoadStack(v, bytes);
  } catch (const EVkException& e) {
    threw = true;
    if (message != nullptr) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << what << ": " << e.what();
    }
  }
  EXPECT_TRUE(threw) << what;
  EXPECT_EQ(v.UpdateLockCount(), 0) << what;
  EXPECT_GE(v.LayersCount(), 1);
  for (int32_t i = 0; i < v.LayersCount(); ++i) (void)v.Layer(i)->Name();
  // The stack read so far can still be written.
  TMemoryStream s;
  v.LayersSaveToStream(s, -1, false, false, false, false, nullptr, 13600);
}

TEST(LayersFileDamage, EveryCutFailsCleanly) {
  for (int32_t fmt : {-1, -2, static_cast<int32_t>(ftPNG)}) {
    TVarnokeView v;
    BuildStack(v);
    const std::vector<uint8_t> file = SaveStack(v, fmt, true);
    for (size_t n = 0; n < file.size(); ++n) {
      const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
      if (n < 13) {
        TVarnokeView w;
        EXPECT_FALSE(LoadStack(w, cut)) << n;  // no magic: not a layers file
        continue;
      }
      ExpectCleanFailure(cut, "format " + std::to_string(fmt) + " cut at " + std::to_string(n));
    }
  }
}

TEST(LayersFileDamage, LayersReadBeforeTheDamageStay) {
  TVarnokeView v;
  BuildStack(v, 2);
  std::vector<uint8_t> file = SaveStack(v, -2);
  const size_t first = FirstRecordOffset(file);
  const size_t second = first + static_cast<size_t>(Int32At(file, first));
  const size_t third = second + static_cast<size_t>(Int32At(file, second));
  SetInt32At(file, third + 4, 99999);  // the third record claims a newer version
  TVarnokeView back;
  try {
    LoadStack(back, file);
    FAIL() << "the newer record was read";
  } catch (const EVkException& e) {
    EXPECT_STREQ(e.what(), layersfile::kMsgNewerVersion);
  }
  EXPECT_EQ(back.LayersCount(), 3);  // layer 0, the first image layer, the one being read
  EXPECT_TRUE(SamePixels(*back.Layer(1)->Bitmap(), *v.Layer(1)->Bitmap()));
  EXPECT_EQ(back.UpdateLockCount(), 0);
}

TEST(LayersFileDamage, HostileCountsAndSizesAreCheckedFirst) {
  TVarnokeView v;
  Paint(*v.Layer(0)->Bitmap(), 6, 5, 0, true);
  const uint8_t ud[] = {1, 2, 3};
  v.Layer(0)->SetUserData(ud, 3);
  v.Layer(0)->SetName("n");
  const std::vector<uint8_t> raw = SaveStack(v, -2);
  const std::vector<uint8_t> zipped = SaveStack(v, -1);
  const size_t rec = FirstRecordOffset(raw);
  // Offsets inside the record: user data length at 86, the name's count after the 3 bytes.
  const size_t userLen = rec + 86, nameLen = rec + 93;
  ASSERT_EQ(Int32At(raw, userLen), 3);
  ASSERT_EQ(Int32At(raw, nameLen), 1);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* base;
    size_t offset;
    int32_t value;
    const char* message;
  } cases[] = {
      {"record size past the end", &raw, rec, 0x7FFFFFF0, layersfile::kMsgCorrupt},
      {"record size below its head", &raw, rec, 8, layersfile::kMsgCorrupt},
      {"user data past the record", &raw, userLen, 0x40000000, "user data"},
      {"name longer than the record", &raw, nameLen, 0x3FFFFFFF, "name"},
      {"negative name length", &raw, nameLen, -2, "name"},
      {"layer count past the file", &raw, 21, 1000000, layersfile::kMsgCorrupt},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = *c.base;
    SetInt32At(bad, c.offset, c.value);
    ExpectCleanFailure(bad, c.what, c.message);
  }
  // The pixel data sizes: the last int32 before the raw record ("TVKBITMAPRAW") in -2, the one
  // before the zlib stream in -1.
  for (const std::vector<uint8_t>* f : {&raw, &zipped}) {
    const bool plain = f == &raw;
    size_t at = 0;
    for (size_t i = rec; i + 12 <= f->size(); ++i)
      if (plain ? std::memcmp(f->data() + i, "TVKBITMAPRAW", 12) == 0
                : ((*f)[i] == 0x78 && ((*f)[i] * 256 + (*f)[i + 1]) % 31 == 0 && i > rec + 200)) {
        at = i - 4;
        break;
      }
    ASSERT_NE(at, 0u);
    std::vector<uint8_t> bad = *f;
    SetInt32At(bad, at, 0x7FFFFFFF);
    ExpectCleanFailure(bad, plain ? "raw data size" : "zlib data size", layersfile::kMsgCorrupt);
    bad = *f;
    bad[at + 12] ^= 0x5A;  // damaged pixel data
    if (!plain) ExpectCleanFailure(bad, "damaged zlib data", layersfile::kMsgCorrupt);
  }
}

TEST(LayersFileDamage, PointCountsAreCheckedAgainstTheRecord) {
  TVarnokeView v;
  Paint(*v.Layer(0)->Bitmap(), 6, 5, 0, false);
  const int32_t i = v.LayersAddEx(vklkPolyline, 0, 0, 5, 5, nullptr, false, false, true, true);
  static_cast<TVkPolylineLayer*>(v.Layer(i))->SetPoints({{1, 1}, {4, 2}});
  std::vector<uint8_t> file = SaveStack(v, -2);
  // Two points of 16 bytes follow their count: find the count by its value and the first X.
  size_t at = 0;
  for (size_t k = file.size() - 60; k + 12 < file.size(); ++k) {
    double x;
    std::memcpy(&x, file.data() + k + 4, 8);
    if (Int32At(file, k) == 2 && x == 1.0) at = k;
  }
  ASSERT_NE(at, 0u);
  SetInt32At(file, at, 0x10000000);
  ExpectCleanFailure(file, "point count", "point list");
}

TEST(LayersFileDamage, WrongMagicChangesNothing) {
  TVarnokeView v;
  BuildStack(v);
  std::vector<uint8_t> file = SaveStack(v);
  file[3] = 'X';
  TVarnokeView back;
  Paint(*back.Layer(0)->Bitmap(), 3, 3, 9, false);
  back.LayersAdd(vklkShape, 0, 0, 4, 4);
  TBufferStream s(file.data(), static_cast<int64_t>(file.size()));
  EXPECT_FALSE(back.LayersLoadFromStream(s));
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(back.LayersCount(), 2);
  EXPECT_EQ(back.Layer(0)->Bitmap()->Width(), 3);

  TVarnokeIO io;
  io.SetAttachedVarnokeView(&back);
  s.SetPosition(0);
  EXPECT_FALSE(io.LoadFromStreamVKN(s));
  EXPECT_TRUE(io.Aborting());
}

TEST(LayersFileDamage, FileTypeRecordsResynchroniseBySize) {
  TVarnokeView v;
  Paint(*v.Layer(0)->Bitmap(), 6, 5, 0, true);
  auto* bmp = new TVkBitmap();
  Paint(*bmp, 7, 4, 3, true);
  v.LayersAdd(bmp, false, 2, 2);
  const int32_t t = v.LayersAddEx(vklkText, 0, 0, 5, 5, nullptr, false, false, true, true);
  static_cast<TVkTextLayer*>(v.Layer(t))->SetText("after");
  std::vector<uint8_t> file = SaveStack(v, ftPNG);
  // Twelve bytes of padding after the PNG stream of the image layer, inside its record.
  const size_t first = FirstRecordOffset(file);
  const size_t second = first + static_cast<size_t>(Int32At(file, first));
  const size_t end = second + static_cast<size_t>(Int32At(file, second));
  file.insert(file.begin() + static_cast<long>(end), 12, 0xEE);
  SetInt32At(file, second, Int32At(file, second) + 12);
  TVarnokeView back;
  ASSERT_TRUE(LoadStack(back, file));
  ASSERT_EQ(back.LayersCount(), 3);
  EXPECT_TRUE(SamePixels(*back.Layer(1)->Bitmap(), *v.Layer(1)->Bitmap()));
  ASSERT_EQ(back.Layer(2)->Kind(), vklkText);
  EXPECT_EQ(static_cast<TVkTextLayer*>(back.Layer(2))->Text(), "after");
}

TEST(LayersFileDamage, FlatteningRefusesLayersSpreadFarApart) {
  TVarnokeView v;
  Paint(*v.Layer(0)->Bitmap(), 6, 5, 0, false);
  auto* bmp = new TVkBitmap();
  Paint(*bmp, 4, 4, 1, false);
  const int32_t i = v.LayersAdd(bmp, false, 0, 0);
  v.Layer(i)->SetPosXD(2000000000);
  v.Layer(i)->SetPosYD(2000000000);
  const std::vector<uint8_t> file = SaveStack(v);
  TVarnokeIO io;
  TBufferStream s(file.data(), static_cast<int64_t>(file.size()));
  EXPECT_FALSE(io.LoadFromStreamVKN(s));
  EXPECT_EQ(io.LastError(),
            "The merged picture of 2000000004 x 2000000004 pixels is above the "
            "limit of 268435456 pixels");
}

}  // namespace

namespace {

// Files of 7000..7002 carry no HasLayer0 byte and a bare PNG thumbnail: the reader finds its end
// by its chunks.
TEST(LayersFileOldHeaders, BarePngThumbnailIsSkippedByItsChunks) {
  TVarnokeView v;
  Paint(*v.Layer(0)->Bitmap(), 30, 20, 0, false);
  auto* bmp = new TVkBitmap();
  Paint(*bmp, 4, 3, 1, true);
  v.LayersAdd(bmp, false, 1, 1);
  std::vector<uint8_t> file = SaveStack(v, -1, true, false, 9010);
  ASSERT_EQ(file[38], 1);
  ASSERT_EQ(file[43], 0x89);                                  // PNG below 9030
  std::vector<uint8_t> old(file.begin(), file.begin() + 37);  // up to the description
  SetInt32At(old, 13, 7002);
  old.push_back(1);                                      // HasThumbnail
  old.insert(old.end(), file.begin() + 43, file.end());  // PNG without BlockSize, records
  TVarnokeView back;
  ASSERT_TRUE(LoadStack(back, old));
  ASSERT_EQ(back.LayersCount(), 2);
  EXPECT_TRUE(SamePixels(*back.Layer(1)->Bitmap(), *v.Layer(1)->Bitmap()));

  old[46] ^= 0x7F;  // the first chunk's length now runs past the file
  ExpectCleanFailure(old, "bare PNG thumbnail", "thumbnail");
}

}  // namespace
