// One layer record of every kind: every stored property comes back, at every version this
// writer produces, and the reader ends exactly at the record's end.
#include <gtest/gtest.h>

#include <memory>

#include "layers/vklayerrecord.h"
#include "tests/layersfile/layersfile_fixtures.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Every common property away from its default.
void DecorateCommon(TVkLayer& l) {
  l.SetGuid(NewGuid());
  // Both fractions tell truncation from other rounding: 12.75 has to come back as 12 and not 13,
  // -3.5 as -3 and not the -4 a floor would give.
  l.SetPosXD(12.75);
  l.SetPosYD(-3.5);
  l.SetWidthD(40);
  l.SetHeightD(30);
  l.SetVisible(false);
  l.SetVisibleBox(false);
  l.SetSelectable(false);
  l.SetTransparency(77);
  l.SetOpacity(0.25);
  l.SetFillOpacity(0.5);
  l.SetClientAreaBox(TRect{1, 2, 3, 4});
  l.SetCropped(true);
  l.SetLocked(true);
  l.SetOperation(vklScreen);
  // A zero inside the data and a 255 at its end: the length travels separately as sizeof data, 5,
  // so neither value may cut the block short.
  const uint8_t data[] = {9, 8, 7, 0, 255};
  l.SetUserData(data, sizeof data);
  l.SetName("Ebene \xC3\xBC \xF0\x9F\x98\x80");  // umlaut and a character outside the BMP
  l.SetHint("hint");
  l.SetURL("https://example.org/x");
  l.SetIsMask(true);
  l.SetMaskInverted(true);
  l.SetDrawOuter(true);
  l.SetRotate(33.25);
  l.SetRotateCenterX(0.25);
  l.SetRotateCenterY(0.75);
  l.SetFlip(fdVertical);
  l.SetAlphaEdgeFeathering(3);
  l.SetSelectedFlag(true);
  l.SetGroupIndex(5);
  l.SetAspectRatioLocked(true);
  l.SetAntiAlias(false);
  l.SetOriginalAspectRatio(1.5);
  l.SetTag(-42);
  l.SetBorderColor(0x00112233);
  l.SetBorderWidth(4);
  l.SetFillColor(0x00445566);
  l.SetFillColor2(clBtnFace);
  l.SetFillGradient(gpgDiagCenter);
  l.SoftShadow().Enabled = true;
  l.SoftShadow().Radius = 2.5;
  l.SoftShadow().SetOffsetXD(1.25);
  l.SoftShadow().SetOffsetYD(-2);
  l.SoftShadow().Intensity = 60;
  l.SoftShadow().ShadowColor = {1, 2, 3};
  l.InnerGlow().Enabled = true;
  l.InnerGlow().Radius = 4;
  l.InnerGlow().ShadowColor = {200, 100, 50};
  // This must stay a reference. With a copy the layer would keep its default styling, and the byte
  // comparison would still pass without testing these fields.
  TVkCanvasTextStyling& t = l.TextStyling();
  t.BorderWidth = 2;
  t.BorderColor = 0x000000FF;
  t.BorderLineJoin = vkljBevel;
  t.FillTransparency1 = 10;
  t.FillTransparency2 = 20;
  t.FillColor2 = 0x0000FF00;
  t.FillGradient = gpgTopRight;
  l.SetRulerMode(vkrmLabel);
  l.SetRulerUnits(vkuMillimeters);
  TVkScaleLocking locking;
  locking.Include(vkslFont);
  locking.Include(vkslSize);
  l.SetScaleLocking(locking);
  // Font() may be null, depending on the kind of layer, so the font is changed here and compared
  // later under the same condition.
  if (TVkLayerFont* f = l.Font()) {
    f->Name = "DejaVu Sans";
    f->Charset = 0;
    f->Color = 0x00ABCDEF;
    f->Height = -21;
    f->Style.Include(fsItalic);
    f->Style.Include(fsStrikeOut);
  }
}

// Adds the properties that belong to one kind. Each static_cast is unchecked and relies on Kind()
// naming the real class. There is no default branch, so a kind without a case here would be tested
// with its common properties alone.
void DecorateKind(TVkLayer& l) {
  switch (l.Kind()) {
    case vklkImage: {
      auto& img = static_cast<TVkImageLayer&>(l);
      // The bitmap needs real size: a layer one pixel wide is stored without pixels, and the pixel
      // comparison would then prove nothing.
      Paint(*img.Bitmap(), 6, 5, 1, true);
      img.SetResampleFilter(rfLanczos3);
      img.SetUseResampleFilter(true);
      img.Magnify() = {true, 3.5, vkmEllipse, vkmBackgroundLayer};
      break;
    }
    case vklkShape: {
      auto& s = static_cast<TVkShapeLayer&>(l);
      s.SetShape(static_cast<TVkShape>(117));
      s.SetShapeModifier(9);
      s.SetAutoCurving(2);
      break;
    }
    case vklkLine: {
      auto& s = static_cast<TVkLineLayer&>(l);
      s.SetLinePoints({1.5, 2.5}, {30.25, 40.75});
      s.SetLineColor(0x00102030);
      s.SetLineWidth(3);
      s.SetLineStyle(vkgpDashDot);
      s.SetShapeFillColor(0x00405060);
      s.SetLabelText("label");
      s.SetLabelAlignment(vkjRight);
      s.SetLabelPosition(vklpBelow);
      s.SetLabelShape(static_cast<TVkShape>(101));
      s.SetReadOnly(true);
      s.SetShapeSize(11);
      s.SetStartShape(vkesDiamond);
      s.SetEndShape(vkesArrowBar);
      s.SetCurve(0.3);
      s.SetLabelHorzMargin(1.5);
      s.SetLabelVertMargin(2.5);
      s.SetTextOverflow(vkoShrink);
      s.SetLineOffset(TRect{5, 6, 7, 8});
      break;
    }
    case vklkPolyline: {
      auto& s = static_cast<TVkPolylineLayer&>(l);
      s.SetAutoSize(false);
      s.SetPoints({{1, 2}, {10.5, 3}, {4, 20.25}});
      TVkPointFormat f;
      f.Action = vkpaBezierCurveTo;
      f.ClosePath = true;
      f.CurveX1 = 1;
      f.CurveY1 = 2;
      f.CurveX2 = 3;
      f.CurveY2 = 4;
      f.ArcLarge = true;
      f.ArcSweepCW = true;
      // One format for each of the three points. The changed one stands between two defaults, so
      // entries that are lost or shifted show up in the rewritten bytes.
      s.SetPointFormats(true, {TVkPointFormat(), f, TVkPointFormat()});
      s.SetPolylineClosed(true);
      s.SetLineStyle(vkgpDot);
      s.SetAutoCurving(1);
      break;
    }
    case vklkText: {
      auto& s = static_cast<TVkTextLayer&>(l);
      s.SetText("Hello\r\nWorld");
      s.SetRichText("{\\rtf1 Hello}");
      s.SetEnableFormatting(true);
      s.SetBorderShape(static_cast<TVkShape>(120));
      s.SetAutoSize(true);
      s.SetReadOnly(true);
      s.SetAlignment(vkjCenter);
      s.SetLayout(vklBottom);
      s.SetWordWrap(false);
      s.SetHorzMargin(3.5);
      s.SetVertMargin(4.5);
      s.SetTextOverflow(vkoHide);
      s.SetBorderRotate(12);
      s.SetTextOffsetX(-1.5);
      s.SetTextOffsetY(2.5);
      s.SetMaxWidth(300);
      break;
    }
    case vklkAngle: {
      auto& s = static_cast<TVkAngleLayer&>(l);
      const TPoint pts[3] = {{10, 0}, {0, 0}, {0, 10}};
      s.SetAnglePoints(pts, 3);
      s.SetLabelText("angle");
      s.SetLabelDecimalPlaces(3);
      s.SetAngleMode(vkaLargeOnly);
      // These fields are assigned directly and after the setters, so whatever those setters
      // compute, these values are in place when the record is written.
      s.fRealPosX = 1.5;
      s.fRealPosY = 2.5;
      s.fRealWidth = 30;
      s.fRealHeight = 40;
      s.fWasRotate = 15;
      s.fAngleOffset = TRect{1, 1, 2, 2};
      break;
    }
  }
}

std::vector<uint8_t> Record(TVkLayer& l, int32_t version) {
  TMemoryStream s;
  // The false keeps the pixels in the record, and -1 picks the zlib form for them. That form is
  // lossless, which the later comparisons of pixels and bytes depend on.
  l.SaveToStream(s, false, -1, version);
  return Contents(s);
}

struct Param {
  TVkLayerKind kind;
  int32_t version;
};

class LayerRecord : public ::testing::TestWithParam<Param> {};

// Writes layer a, reads the bytes into a fresh layer b, then writes b again at the same version. A
// stored field the reader skips stays at its default in b and changes the second record, but only
// because the Decorate functions moved it off that default first. New stored properties therefore
// need a value there too.
TEST_P(LayerRecord, ReadsBackWhatWasWritten) {
  const Param p = GetParam();
  std::unique_ptr<TVkLayer> a = TVkLayer::CreateLayer(p.kind, nullptr);
  DecorateCommon(*a);
  DecorateKind(*a);
  // Comes after all other properties, so the fixed date stands even if a setter touches it.
  a->SetModifiedDate(45123.625);
  const std::vector<uint8_t> first = Record(*a, p.version);
  // The record opens with its own length as an int32, and that length includes these four bytes.
  // Saving leaves the same number in fLayerSize.
  EXPECT_EQ(Int32At(first, 0), static_cast<int32_t>(first.size()));
  EXPECT_EQ(a->fLayerSize, static_cast<int32_t>(first.size()));

  std::unique_ptr<TVkLayer> b = TVkLayer::CreateLayer(p.kind, nullptr);
  TBufferStream in(first.data(), static_cast<int64_t>(first.size()));
  b->LoadFromStream(in);
  EXPECT_EQ(in.Position(), in.Size()) << "the reader must end at the record's end";
  // Loading fills in many properties, yet a layer just read must not count as changed.
  EXPECT_FALSE(b->Modified());
  // Everything the record holds comes back: writing the copy gives the same bytes.
  EXPECT_EQ(Record(*b, p.version), first);

  // Direct comparison with the source is limited to the newest version, as older ones may store a
  // substitute: at 9010, shape 110 becomes a rectangle. For those, equal bytes are the whole
  // check.
  if (p.version == 13600) {
    EXPECT_EQ(b->Guid(), a->Guid());
    EXPECT_EQ(b->Name(), a->Name());
    EXPECT_EQ(b->UserData(), a->UserData());
    // Positions are stored truncated toward zero.
    EXPECT_EQ(b->PosXD(), static_cast<double>(static_cast<int64_t>(a->PosXD())));
    EXPECT_EQ(b->PosYD(), static_cast<double>(static_cast<int64_t>(a->PosYD())));
    EXPECT_EQ(b->ModifiedDate(), 45123.625);
    EXPECT_EQ(b->SoftShadow(), a->SoftShadow());
    EXPECT_TRUE(b->SelectedFlag());
    if (a->Font() != nullptr) {
      EXPECT_EQ(*b->Font(), *a->Font());
    }
    if (p.kind == vklkImage) {
      EXPECT_TRUE(SamePixels(*a->Bitmap(), *b->Bitmap()));
    }
    if (p.kind == vklkPolyline) {
      auto& pa = static_cast<TVkPolylineLayer&>(*a);
      auto& pb = static_cast<TVkPolylineLayer&>(*b);
      EXPECT_EQ(pb.Points(), pa.Points());
      EXPECT_TRUE(pb.FormattingActive());
      EXPECT_EQ(pb.PointFormats(), pa.PointFormats());
    }
  }
}

// Six kinds times twelve versions give 72 cases. The list ends at 13600, the newest version the
// reader accepts; 13601 is refused further down.
std::vector<Param> AllKindsAndVersions() {
  std::vector<Param> out;
  for (TVkLayerKind k : {vklkImage, vklkShape, vklkLine, vklkPolyline, vklkText, vklkAngle})
    for (int32_t v :
         {9010, 9030, 10000, 10101, 10310, 11310, 11450, 12200, 13000, 13100, 13500, 13600})
      out.push_back({k, v});
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, LayerRecord, ::testing::ValuesIn(AllKindsAndVersions()),
                         [](const ::testing::TestParamInfo<Param>& i) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores. Kind and version together are unique, giving for example
                           // a name that ends in _v13600.
                           return "kind" + std::to_string(i.param.kind) + "_v" +
                                  std::to_string(i.param.version);
                         });

// Sizes are compared instead of offsets. The count is present for an empty name too, so "ab" adds
// just 2 units x 2 bytes = 4.
TEST(LayerRecordFields, EmptyStringsTakeFourBytes) {
  TVkShapeLayer a(nullptr);
  const size_t empty = Record(a, 13600).size();
  a.SetName("ab");
  EXPECT_EQ(Record(a, 13600).size(), empty + 4);  // two UTF-16 units
  // Strings set back to empty must take no more room than strings never set.
  a.SetName("");
  a.SetHint("");
  a.SetURL("");
  EXPECT_EQ(Record(a, 13600).size(), empty);
}

TEST(LayerRecordFields, OldVersionsStoreOldCodes) {
  TVkShapeLayer a(nullptr);
  a.SetShape(static_cast<TVkShape>(110));
  a.SetFillGradient(gpgNone);
  // The shape is one byte followed by the four of ShapeModifier, which end the record. In a record
  // of 200 bytes the modifier would fill 196 to 199 and the shape sit at 195, which is size - 5.
  std::vector<uint8_t> rec = Record(a, 9010);
  // The shape, the last-but-four byte before ShapeModifier, is written as a rectangle.
  EXPECT_EQ(rec[rec.size() - 5], vksRectangle);
  TVkShapeLayer b(nullptr);
  TBufferStream in(rec.data(), static_cast<int64_t>(rec.size()));
  b.LoadFromStream(in);
  EXPECT_EQ(b.FillGradient(), gpgNone);
  EXPECT_EQ(b.Shape(), vksRectangle);
  // A second gradient, read into the same b, has to replace the gpgNone left by the first load, so
  // a reader that ignores the field cannot pass both checks.
  a.SetFillGradient(gpgHorizontal);
  rec = Record(a, 9010);
  TBufferStream in2(rec.data(), static_cast<int64_t>(rec.size()));
  b.LoadFromStream(in2);
  EXPECT_EQ(b.FillGradient(), gpgHorizontal);
}

TEST(LayerRecordFields, PositionsOutsideInt32AreRefused) {
  TVkShapeLayer a(nullptr);
  // 3e9 is above the int32 maximum of 2147483647. The layer holds positions as doubles and accepts
  // it; the refusal comes when the record is written.
  a.SetPosXD(3e9);
  TMemoryStream s;
  try {
    a.SaveToStream(s, false, -1, 13600);
    FAIL() << "a position beyond int32 was written";
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Integer out of range");
  }
}

TEST(LayerRecordFields, VersionsOutsideTheRangeAreRefused) {
  TVkShapeLayer a(nullptr);
  const std::vector<uint8_t> good = Record(a, 13600);
  // The cases sit on the edges: 13601 and 99999 count as newer versions, while 6399, 100000 and a
  // negative number count as corruption.
  struct Case {
    int32_t version;
    const char* message;
  } cases[] = {{13601, layersfile::kMsgNewerVersion},
               {99999, layersfile::kMsgNewerVersion},
               {6399, layersfile::kMsgCorrupt},
               {100000, layersfile::kMsgCorrupt},
               {-5, layersfile::kMsgCorrupt}};
  for (const Case& c : cases) {
    // Each case starts from an intact copy and changes just the version, the int32 behind the
    // record size, so nothing else can cause the refusal.
    std::vector<uint8_t> rec = good;
    SetInt32At(rec, 4, c.version);
    TVkShapeLayer b(nullptr);
    TBufferStream in(rec.data(), static_cast<int64_t>(rec.size()));
    try {
      b.LoadFromStream(in);
      // ADD_FAILURE, unlike FAIL, does not return from the test, so the remaining versions are
      // still tried.
      ADD_FAILURE() << "version " << c.version << " was read";
    } catch (const EVkException& e) {
      EXPECT_STREQ(e.what(), c.message) << c.version;
    }
  }
}

}  // namespace
