// Composition in the main window on the offscreen platform: the object library, drags with the
// mime data of the window's list views and of text/uri-list sent to the view, the object
// button, file drops as layer or base, painting with the mouse, the convert commands and the
// mouse modes; a scripted user answers the message boxes.
#include <QApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/Unit1.h"
#include "app_window/scripted_platform.h"
#include "bitmap/vkcolorconv.h"
#include "io/vkdetect.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// Points the home and configuration folders of the process into a fresh temporary directory. Tests
// declare it before Window, so the form is built with these variables already set and is destroyed
// before the directory is removed.
struct Home {
  QTemporaryDir dir;
  std::string home;
  explicit Home() {
    home = dir.path().toStdString();
    fs::create_directories(home + "/Desktop");
    qputenv("HOME", QByteArray::fromStdString(home));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/config"));
  }
};

// A PNG of w x h in one colour (opaque), with an optional square of another colour at (1, 1).
std::string WritePng(const std::string& path, int w, int h, TColor color, TColor inner = clNone,
                     bool alpha = true) {
  TVkBitmap b(w, h, vk24RGB);
  b.Fill(double(color));
  if (alpha) b.AlphaFill(255);
  // The square covers pixels 1 to 3 in both directions, clipped to the picture. In an 8 x 8 file,
  // row 0, column 0 and everything from 4 onwards keep the outer colour, which the pixel checks in
  // the tests rely on.
  if (inner != clNone)
    for (int y = 1; y < std::min(h, 4); ++y)
      for (int x = 1; x < std::min(w, 4); ++x) b.SetPixels(x, y, TColor2TRGB(inner));
  TVarnokeIO io(&b);
  io.SaveToFile(path, ftPNG);
  return path;
}

// A 1 x 1 GIF with two frames (red, then blue): LZW codes clear, 0, end at 2 bits.
std::string WriteTwoFrameGif(const std::string& path) {
  const unsigned char gif[] = {'G',  'I', 'F', '8', '9', 'a',  1,    0,    1,    0, 0x80, 0, 0,
                               0xFF, 0,   0,   0,   0,   0xFF, 0x2C, 0,    0,    0, 0,    1, 0,
                               1,    0,   0,   2,   2,   0x44, 0x01, 0,    0x2C, 0, 0,    0, 0,
                               1,    0,   1,   0,   0,   2,    2,    0x44, 0x01, 0, 0x3B};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
  return path;
}

// The window shown on the offscreen screen with the layer boxes laid out.
struct Window {
  // Declared before the form because the form receives its address on construction; members are
  // destroyed in reverse order, so it also outlives the form.
  TScriptedPlatform user;
  TForm1 f{&user};
  Window() {
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
  }
  TVarnokeView& v() { return f.VarnokeView1->View(); }
  // Viewport point over the centre of pixel (x, y) of layer 0.
  QPointF PixelPoint(int x, int y) {
    // The layer rectangle is in device pixels, while Qt events use logical ones, hence the
    // division by the ratio. With the rectangle at 10, zoom 200 and ratio 2, pixel 5 gives (10 +
    // 5.5 * 2) / 2 = 10.5. The half pixel aims at the centre, so rounding does not slip into a
    // neighbour.
    const QRect r = f.VarnokeView1->LayerScreenRect(0);
    const double z = f.VarnokeView1->Zoom() / 100.0;
    const double dpr = f.VarnokeView1->DevicePixelRatio();
    return QPointF((r.x() + (x + 0.5) * z) / dpr, (r.y() + (y + 0.5) * z) / dpr);
  }
  // Drag-over and drop of Mime on the view's viewport at layer 0 pixel (x, y).
  void Drop(QMimeData* Mime, int x, int y) {
    // The three events are sent synchronously in the order of a real drag, since the drag-over
    // handler sets state that the drop uses. Mime is deleted at the end, so callers pass a heap
    // object and must not use it again.
    QWidget* vp = f.VarnokeView1->viewport();
    const QPointF p = PixelPoint(x, y);
    QDragEnterEvent enter(p.toPoint(), Qt::CopyAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(p.toPoint(), Qt::CopyAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QDropEvent drop(p, Qt::CopyAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    delete Mime;
    QCoreApplication::processEvents();
  }
  // The mime data a drag of the object list's row (or the layer list's row) carries.
  QMimeData* ObjectRowMime(int row) {
    // The row is made current as well as packed into the mime data, because an object drop takes
    // the object from the list's current row.
    f.ListViewObjects1->setCurrentRow(row);
    return f.ListViewObjects1->model()->mimeData({f.ListViewObjects1->model()->index(row, 0)});
  }
  // The caller owns the result; the tests hand it straight to Drop, which deletes it. The order of
  // the files is kept and decides the layer order.
  QMimeData* UriMime(const QStringList& files) {
    auto* m = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : files) urls << QUrl::fromLocalFile(p);
    m->setUrls(urls);
    return m;
  }
  // Compares only the base name up to its dot, as the row text is a full path. The first match
  // wins, and -1 means that no row has the name.
  int RowOf(const std::string& stem) {
    for (int i = 0; i < f.ListViewObjects1->count(); ++i)
      if (BaseNameUpToDot(f.ListViewObjects1->item(i)->text().toStdString()) == stem) return i;
    return -1;
  }
  // A missing row gives a marker text instead of an empty string, so that a check for an empty
  // cell cannot pass just because the row is absent.
  std::string Row(int r, int c) {
    QTreeWidgetItem* item = f.ListViewLayers1->topLevelItem(r);
    return item ? item->text(c).toStdString() : "<no row>";
  }
  // Follows Qt's convention for mouse events: a move has no causing button but reports the left
  // one as held, and a release names the left button but reports none held. A move sent through
  // here therefore looks like part of a drag.
  void Mouse(QEvent::Type type, int x, int y) {
    const QPointF p = PixelPoint(x, y);
    QMouseEvent e(type, p, f.VarnokeView1->viewport()->mapToGlobal(p),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(f.VarnokeView1->viewport(), &e);
  }
};

}  // namespace

// Each slot builds its own Home and Window, so no layers, undo entries or messages carry over from
// one test to the next. Qt Test finds the tests through the private slots section; a method
// declared elsewhere would not run.
class ComposeTest : public QObject {
  Q_OBJECT
 private slots:
  void objectLibraryOfTheProgram();
  void objectLibrarySizesAndMissingFolder();
  void objectDropsAndLayerRowDrops();
  void smallBaseRefusesObjects();
  void objectButtonAddsTwoLayers();
  void fileDropsAsLayer();
  void fileDropAsBaseKeepsLayers();
  void twoFrameGifAsLayerAnsweredYes();
  void desktopDropOfSeveralFiles();
  void paintingRedAtFullAndHalfAlpha();
  void transparentAndDragPainting();
  void convertCommands();
  void mouseModesAndFit();
  void iconPreviewFollowsTheComposition();
};

void ComposeTest::objectLibraryOfTheProgram() {
  Home h;
  Window w;
  // The library drawn at build time lies beside the test program as beside the editor.
  QVERIFY2(w.f.ListViewObjects1->count() >= 32, "the object library beside the program");
  // An empty message list shows that the library folder was found, as a missing folder is reported
  // in a message box.
  QVERIFY(w.user.Messages.empty());
  QCOMPARE(w.f.LabelObjectsCount1->text(),
           QString::fromStdString("Objects: " + FormatThousands(w.f.ListViewObjects1->count())));
  for (const char* name : {"check", "cross", "plus", "star", "heart", "lock", "gear", "folder"})
    QVERIFY2(w.RowOf(name) >= 0, name);
  // The images run parallel to the rows, so one index has to serve both lists.
  QCOMPARE(w.f.ObjectsImageList1.size(), size_t(w.f.ListViewObjects1->count()));
}

void ComposeTest::objectLibrarySizesAndMissingFolder() {
  Home h;
  Window w;
  const std::string dir = h.home + "/objects";
  fs::create_directories(dir);
  WritePng(dir + "/a_tall.png", 16, 40, clRed);
  WritePng(dir + "/b_wide.png", 40, 16, clGreen);
  WritePng(dir + "/c_small.png", 8, 8, clBlue, clYellow);
  WritePng(dir + "/d_mid.png", 24, 24, clAqua);
  std::ofstream(dir + "/e_broken.png") << "not a picture";
  std::ofstream(dir + "/notes.txt") << "ignored";
  w.f.LoadObjectLibrary(dir);
  // Four pictures and the broken PNG are listed and the text file is not: files are chosen by
  // name, not by whether they can be read.
  QCOMPARE(w.f.ListViewObjects1->count(), 5);
  QCOMPARE(w.f.LabelObjectsCount1->text(), QString("Objects: 5"));
  // Rows keep the full path; a side of 16 keeps the picture unscaled, others become 16 x 16.
  QCOMPARE(w.f.ListViewObjects1->item(0)->text().toStdString(), dir + "/a_tall.png");
  // The first two have a side of 16 and stay as they are, 8 x 8 grows and 24 x 24 shrinks. The
  // broken file is left out of this size check.
  const std::vector<QSize> sizes{{16, 40}, {40, 16}, {16, 16}, {16, 16}};
  for (size_t i = 0; i < sizes.size(); ++i) QCOMPARE(w.f.ObjectsImageList1[i].size(), sizes[i]);
  // 8 x 8 enlarged without smoothing: each pixel becomes 2 x 2 of the same colour.
  const QImage small = w.f.ObjectsImageList1[2].toImage();
  // The yellow square at source pixels 1 to 3 lands on 2 to 7 after doubling. Pixel 7 comes from
  // source pixel 3 and is yellow, while pixel 8 comes from source pixel 4 and is blue again.
  QCOMPARE(small.pixel(0, 0), qRgb(0, 0, 255));
  QCOMPARE(small.pixel(2, 2), qRgb(255, 255, 0));
  QCOMPARE(small.pixel(7, 7), qRgb(255, 255, 0));
  QCOMPARE(small.pixel(8, 8), qRgb(0, 0, 255));
  QVERIFY(w.f.ListViewObjects1->item(4)->text().endsWith("e_broken.png"));

  // Loading a missing folder must also empty the list filled above, not just report the error.
  w.f.LoadObjectLibrary(h.home + "/none");
  QCOMPARE(w.f.ListViewObjects1->count(), 0);
  QCOMPARE(w.f.LabelObjectsCount1->text(), QString("Objects: 0"));
  QCOMPARE(w.user.Messages.back().Text, "The folder " + h.home + "/none\r\n does not exist.");
  QCOMPARE(w.user.Messages.back().Caption, std::string("Folder Does Not Exist"));
  QCOMPARE(w.user.Messages.back().Icon, mtError);
  QCOMPARE(w.user.Beeps, 1);
}

void ComposeTest::objectDropsAndLayerRowDrops() {
  Home h;
  Window w;
  const int star = w.RowOf("star");
  QVERIFY(star >= 0);
  w.Drop(w.ObjectRowMime(star), 5, 7);
  QCOMPARE(w.v().LayersCount(), 2);
  TVkLayer* l = w.v().Layer(1);
  QCOMPARE(l->Name(), std::string("star"));
  QCOMPARE(l->PosX(), 5);  // the top-left corner on the pixel under the drop point
  QCOMPARE(l->PosY(), 7);
  QVERIFY(l->Cropped() && l->VisibleBox() && l->Selectable());
  const int ow = w.f.AObjectWidth, oh = w.f.AObjectHeight;
  QCOMPARE(l->Width(), ow);
  QCOMPARE(l->Height(), oh);
  // The base image has no row in the layer list, so row 0 shows layer 1. The status text counts
  // the same way and says 1 while LayersCount is 2.
  QCOMPARE(w.Row(0, 0), std::string("1"));
  QCOMPARE(w.Row(0, 1), std::string("star"));
  QCOMPARE(w.Row(0, 2), FormatThousands(ow) + " pixels x " + FormatThousands(oh) + " pixels");
  QCOMPARE(w.Row(0, 3), std::string("X: 5 Y: 7"));
  QVERIFY(!w.f.ListViewLayers1->topLevelItem(0)->icon(0).isNull());
  QVERIFY(w.f.ListViewLayers1->topLevelItem(0)->isSelected());
  QCOMPARE(w.f.SelectedLayer1->text(), QString("Selected Layer: 1"));
  QCOMPARE(w.f.LayerName1->text(), QString("Layer Name: star"));
  QCOMPARE(w.f.StatusText(4), std::string("Layers: 1"));
  QCOMPARE(w.f.StatusText(7), std::string("star"));
  // A dropped object enables moving and resizing; one added with the button enables moving only.
  QCOMPARE(w.f.VarnokeView1->MouseInteractLayers(),
           TVkMouseInteractLayers({mlMoveLayers, mlResizeLayers}));
  QVERIFY(w.f.VarnokeView1->VkBitmap().Modified());
  QVERIFY(w.f.Merge1->isEnabled());
  // The object's own pixels: the library's PNG with its alpha edge.
  TVkBitmap ref;
  TVarnokeIO(&ref).LoadFromFile(w.f.ListViewObjects1->item(star)->text().toStdString(), true);
  QCOMPARE(l->Bitmap()->Width(), ref.Width());
  for (int y = 0; y < ref.Height(); ++y)
    for (int x = 0; x < ref.Width(); ++x) {
      QCOMPARE(l->Bitmap()->Alpha(x, y), ref.Alpha(x, y));
      // Colours are compared only where alpha is not zero, since the colour of an invisible pixel
      // carries no meaning here.
      if (ref.Alpha(x, y)) QCOMPARE(l->Bitmap()->Pixels(x, y), ref.Pixels(x, y));
    }
  // The preview is refreshed later through the event loop, so this check retries instead of
  // comparing once.
  QTRY_COMPARE(w.f.Preview1->View().LayersCount(), 2);

  // Dragged with the mouse 3 pixels right and 2 down, the row shows where it went.
  // (The star is as large as the base: it may leave the base for this.)
  w.f.AllowOutOfBitmapMoving1->setChecked(true);
  // The press at (6, 8) grabs the layer one pixel inside its corner at (5, 7). The first move goes
  // 2 right and 1 down, giving (7, 8); the second ends 3 right and 2 down, giving (8, 9).
  w.Mouse(QEvent::MouseButtonPress, 6, 8);
  w.Mouse(QEvent::MouseMove, 8, 9);
  QCOMPARE(w.Row(0, 3), std::string("X: 7 Y: 8"));
  w.Mouse(QEvent::MouseMove, 9, 10);
  w.Mouse(QEvent::MouseButtonRelease, 9, 10);
  QCOMPARE(w.Row(0, 3), std::string("X: 8 Y: 9"));
  QCOMPARE(l->PosX(), 8);
  w.f.AllowOutOfBitmapMoving1->setChecked(false);

  // A layer-list row dropped is an object drop of the object list's selected row.
  auto* rowMime =
      w.f.ListViewLayers1->model()->mimeData({w.f.ListViewLayers1->model()->index(0, 0)});
  // The mime data comes from the star's row, yet the heart is selected before the drop. A layer
  // named heart shows that the selection decides and not the dragged row.
  w.f.ListViewObjects1->setCurrentRow(w.RowOf("heart"));
  w.Drop(rowMime, 10, 2);
  QCOMPARE(w.v().LayersCount(), 3);
  QCOMPARE(w.v().Layer(2)->Name(), std::string("heart"));
  QCOMPARE(w.Row(1, 0), std::string("2"));
  QCOMPARE(w.Row(1, 3), std::string("X: 10 Y: 2"));

  // A drop without a selected object adds nothing.
  w.f.ListViewObjects1->setCurrentRow(-1);
  auto* m = new QMimeData;
  // The payload is empty on purpose: the format name alone marks an object drop, and with no
  // current row there is nothing to add.
  m->setData("application/x-qabstractitemmodeldatalist", QByteArray());
  w.Drop(m, 1, 1);
  QCOMPARE(w.v().LayersCount(), 3);
  QVERIFY(w.user.Messages.empty());
}

void ComposeTest::smallBaseRefusesObjects() {
  Home h;
  Window w;
  // At 15 pixels wide this base is too small for the first library object, which is what triggers
  // the refusal.
  const std::string small = WritePng(h.home + "/small.png", 15, 40, clWhite);
  w.f.OpenBaseImage(small);
  QCOMPARE(w.f.VarnokeView1->VkBitmap().Width(), 15);
  w.Drop(w.ObjectRowMime(0), 1, 1);
  // The flag is set during the drag and stays set after the refused drop, which the button click
  // further down depends on.
  QVERIFY(w.f.AObjectBitmapToLarge);
  QCOMPARE(w.v().LayersCount(), 1);
  QCOMPARE(w.user.Messages.back().Text,
           std::string("The dropped image dimensions are larger than the baseimage."));
  QCOMPARE(w.user.Messages.back().Caption, std::string("Image Is To Large"));
  QCOMPARE(w.user.Messages.back().Icon, mtWarning);
  w.f.AddObject1->click();  // the button reads the flag the last drag-over left
  QCOMPARE(w.v().LayersCount(), 1);
  QCOMPARE(w.user.Messages.back().Text,
           std::string("The dropped image dimensions are larger than the base image.  Load "
                       "smaller objects, then try dropping smaller images."));
}

void ComposeTest::objectButtonAddsTwoLayers() {
  Home h;
  Window w;
  w.f.ListViewObjects1->setCurrentRow(w.RowOf("plus"));
  w.f.AddObject1->click();
  w.f.ListViewObjects1->setCurrentRow(w.RowOf("minus"));
  w.f.AddObject1->click();
  QCOMPARE(w.v().LayersCount(), 3);
  QCOMPARE(w.Row(0, 0), std::string("1"));
  QCOMPARE(w.Row(1, 0), std::string("2"));
  QCOMPARE(w.Row(1, 1), std::string("minus"));
  // The row itself exists, as the checks above show, so an empty string here really means an empty
  // cell.
  QCOMPARE(w.Row(1, 3), std::string(""));  // no position text for the button
  QCOMPARE(w.v().Layer(2)->PosX(), 0);
  QCOMPARE(w.v().Layer(2)->PosY(), 0);
  const QImage a = w.f.ListViewLayers1->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
  const QImage b = w.f.ListViewLayers1->topLevelItem(1)->icon(0).pixmap(16, 16).toImage();
  QVERIFY(!a.isNull() && !b.isNull());
  // Differing icons show that each row got the picture of its own object instead of sharing one.
  QVERIFY(a != b);
  QCOMPARE(w.f.VarnokeView1->MouseInteractLayers(), TVkMouseInteractLayers({mlMoveLayers}));
}

void ComposeTest::fileDropsAsLayer() {
  Home h;
  Window w;
  // White background (the bottom-left pixel) around a red square: the white goes transparent.
  const std::string file = WritePng(h.home + "/Desktop/badge.v2.png", 8, 8, clWhite, clRed);
  w.f.ShellTreeView1->SetFolder(h.home + "/Desktop");
  w.f.ShellListView1->SetFolder(h.home + "/Desktop");
  QTRY_VERIFY(w.f.ShellListView1->SelectFile(file));
  w.user.Answers = {mrYes};
  bool accept = false;
  // The handler is called directly with the shell list as the drag source, instead of sending Qt
  // events with mime data as Drop does.
  w.f.VarnokeView1DragOver({w.f.ShellListView1, {}, {}}, 0, 0, accept);
  QVERIFY(accept);
  QCOMPARE(w.f.LayersCount1->text(), QString("Layers Count:"));
  // The drop handler expects device pixels, so the logical viewport point is converted back first.
  const QPoint at = w.f.VarnokeView1->ToDevice(w.PixelPoint(3, 4));
  w.f.VarnokeView1DragDrop({w.f.ShellListView1, {}, {}}, at.x(), at.y());
  QCOMPARE(w.user.Beeps, 1);
  QCOMPARE(w.user.Messages.at(0).Caption, std::string("Add A Layer"));
  QCOMPARE(w.user.Messages.at(0).Icon, mtQuestion);
  QCOMPARE(w.user.Messages.at(0).Text,
           std::string("Add a layer to load an image as an object in a transparent layer?  \n\r"
                       "Select Yes to load into a layer or select No to load the image into "
                       "layer 0 (use the image as a base bitmap)."));
  QCOMPARE(w.v().LayersCount(), 2);
  TVkLayer* l = w.v().Layer(1);
  // The layer name stops at the first dot: badge.v2.png becomes badge.
  QCOMPARE(l->Name(), std::string("badge"));
  QCOMPARE(l->PosX(), 3);
  QCOMPARE(l->PosY(), 4);
  // (0, 7) is the bottom-left pixel whose white is keyed out, and (6, 6) is white as well. (2, 2)
  // lies in the red square and must stay opaque.
  QCOMPARE(int(l->Bitmap()->Alpha(0, 7)), 0);
  QCOMPARE(int(l->Bitmap()->Alpha(6, 6)), 0);
  QCOMPARE(int(l->Bitmap()->Alpha(2, 2)), 255);
  QCOMPARE(w.f.VarnokeView1->MouseInteractLayers(), TVkMouseInteractLayers({mlMoveLayers}));

  // A file no reader takes: the message, nothing added.
  const std::string text = h.home + "/Desktop/readme.txt";
  std::ofstream(text) << "plain text";
  w.Drop(w.UriMime({QString::fromStdString(text)}), 1, 1);
  QCOMPARE(w.user.Messages.back().Text, "The image " + text + " is not a supported file format.");
  QCOMPARE(w.v().LayersCount(), 2);
  // The layer's file does not become the current file: merging and saving leaves it alone.
  QCOMPARE(w.f.AFilename, h.home + "/Desktop/Untitled.png");
  // The size is taken before merging and saving; if the save went to the dropped file, the picture
  // with the merged layer would be written over it.
  const auto size = fs::file_size(file);
  w.f.MergeLayers1Click();
  w.f.Save1Click();
  QCOMPARE(w.user.OptionsShown, 0);
  QCOMPARE(fs::file_size(file), size);
}

void ComposeTest::fileDropAsBaseKeepsLayers() {
  Home h;
  Window w;
  w.f.ListViewObjects1->setCurrentRow(0);
  w.f.AddObject1->click();
  const std::string file = WritePng(h.home + "/base.png", 40, 30, clSilver);
  // The answer No selects the base image path: layer 0 is replaced while the object layer added
  // above stays in place.
  w.user.Answers = {mrNo};
  w.Drop(w.UriMime({QString::fromStdString(file)}), 2, 2);
  QCOMPARE(w.v().LayersCount(), 2);
  QCOMPARE(w.f.ListViewLayers1->topLevelItemCount(), 1);
  QCOMPARE(w.v().Layer(0)->Bitmap()->Width(), 40);
  // As a base image the file keeps its full path as the name, unlike a file added as a layer,
  // which gets the short one.
  QCOMPARE(w.v().Layer(0)->Name(), file);
  QCOMPARE(w.f.windowTitle(), QString::fromStdString("Tessaly -" + file));
  QCOMPARE(w.f.StatusText(2), std::string("Image: 40 pixels x 30 pixels"));
  QCOMPARE(w.f.StatusText(7), std::string(""));
  QCOMPARE(w.f.AMostRecentFiles.back(), file);
}

void ComposeTest::twoFrameGifAsLayerAnsweredYes() {
  Home h;
  Window w;
  w.f.ListViewObjects1->setCurrentRow(0);
  w.f.AddObject1->click();
  const std::string gif = WriteTwoFrameGif(h.home + "/two.gif");
  QCOMPARE(FileFrameCount(gif), 2);
  // Two answers are queued because two questions follow: first whether to add a layer, then
  // whether to load only the first frame.
  w.user.Answers = {mrYes, mrYes};
  w.Drop(w.UriMime({QString::fromStdString(gif)}), 1, 1);
  QCOMPARE(w.user.Messages.back().Text,
           std::string("The image is a multiframe image and contains 2 frames.  Only the first "
                       "frame will be loaded.\r\nLoad the image?"));
  QCOMPARE(w.user.Messages.back().Buttons, mbYesNo);
  // Every layer is gone; the GIF is the base image.
  QCOMPARE(w.v().LayersCount(), 1);
  QCOMPARE(w.f.ListViewLayers1->topLevelItemCount(), 0);
  QCOMPARE(w.v().Layer(0)->Bitmap()->Width(), 1);
  // TRGB lists blue, green, red, so this is red, the colour of the first frame; the second frame
  // is blue.
  QCOMPARE(w.v().Layer(0)->Bitmap()->Pixels(0, 0), (TRGB{0, 0, 255}));
  QCOMPARE(w.f.windowTitle(), QString::fromStdString("Tessaly -" + gif));

  // As the base image the count is only stated.
  w.user.Answers = {mrNo};
  // Answered with No, the frame count comes in a box with only an OK button, so a single queued
  // answer is enough.
  w.Drop(w.UriMime({QString::fromStdString(gif)}), 0, 0);
  QCOMPARE(w.user.Messages.back().Buttons, mbOK);
  QCOMPARE(w.user.Messages.back().Caption, std::string("Warning"));
}

void ComposeTest::desktopDropOfSeveralFiles() {
  Home h;
  Window w;
  const QString a = QString::fromStdString(WritePng(h.home + "/a.png", 6, 6, clWhite, clBlue));
  const QString b = QString::fromStdString(WritePng(h.home + "/b.png", 5, 5, clWhite, clLime));
  w.user.Answers = {mrYes};
  w.Drop(w.UriMime({a, b}), 4, 4);
  QCOMPARE(w.user.Messages.size(), size_t(1));  // one question for the drop
  QCOMPARE(w.v().LayersCount(), 3);
  QCOMPARE(w.Row(0, 1), std::string("a"));
  QCOMPARE(w.Row(1, 1), std::string("b"));
  QCOMPARE(w.Row(1, 0), std::string("2"));
  // No: the first file becomes the base, the others layers above it.
  w.user.Answers = {mrNo};
  // The layers a and b from the first drop survive. File b becomes the base, 5 pixels wide, and
  // file a is added once more: base + a + b + a makes 4, with the new layer in row 2.
  w.Drop(w.UriMime({b, a}), 0, 0);
  QCOMPARE(w.v().Layer(0)->Bitmap()->Width(), 5);
  QCOMPARE(w.v().LayersCount(), 4);
  QCOMPARE(w.Row(2, 1), std::string("a"));
}

void ComposeTest::paintingRedAtFullAndHalfAlpha() {
  Home h;
  Window w;
  w.f.Paint1->click();
  QVERIFY(w.f.Paint2->isChecked());
  w.f.PenColor1->setCurrentIndex(w.f.PenColor1->findText("Red"));
  // Setting the index from code does not send the signal of a user's choice, so the handler is
  // called by hand.
  w.f.PenColor1Select();
  w.Mouse(QEvent::MouseButtonPress, 4, 4);
  w.Mouse(QEvent::MouseButtonRelease, 4, 4);
  TVkBitmap& b = w.f.VarnokeView1->VkBitmap();
  QCOMPARE(b.Pixels(4, 4), (TRGB{0, 0, 255}));
  QCOMPARE(int(b.Alpha(4, 4)), 255);
  // The untouched neighbour still has alpha 0: the base of a new window starts transparent, and
  // the pen covers a single pixel.
  QCOMPARE(int(b.Alpha(5, 4)), 0);
  TVarnokeProc& proc = w.f.VarnokeView1->Proc();
  QCOMPARE(proc.UndoCount(), 1);
  QCOMPARE(proc.UndoCaptions(0), std::string("Paint Color And Alpha 1"));
  QCOMPARE(w.f.VarnokeView1->HighlightedPixel(), QPoint(4, 4));
  QVERIFY(w.f.Undo1->isEnabled());
  w.f.Undo1->click();
  // The bitmap is asked for again after the undo instead of being read through b, so the check
  // sees what the view holds now.
  QCOMPARE(int(w.f.VarnokeView1->VkBitmap().Alpha(4, 4)), 0);
  QCOMPARE(proc.UndoCount(), 0);

  // Alpha 128 blends red with white in the colour box and paints with that alpha.
  w.f.Alpha1->setText("128");
  QCOMPARE(w.f.TrackBar2->value(), 128);
  // Green and blue come from white showing through: 255 * (255 - 128) / 255 = 127, while red stays
  // 255.
  QCOMPARE(w.f.PenColor(), RGBToColor(255, 127, 127));
  QCOMPARE(w.f.SwatchColor(), RGBToColor(255, 127, 127));
  w.Mouse(QEvent::MouseButtonPress, 2, 3);
  w.Mouse(QEvent::MouseButtonRelease, 2, 3);
  TVkBitmap& c = w.f.VarnokeView1->VkBitmap();
  QCOMPARE(c.Pixels(2, 3), (TRGB{127, 127, 255}));
  QCOMPARE(int(c.Alpha(2, 3)), 128);
  // The track bar writes the alpha text.
  w.f.TrackBar2->setValue(200);
  QCOMPARE(w.f.Alpha1->text(), QString("200"));
  // A bad alpha text stops painting with a message.
  w.f.Alpha1->setText("abc");
  // The count is remembered because only an increase matters below: press and release may each
  // raise a message.
  const size_t asked = w.user.Messages.size();
  w.Mouse(QEvent::MouseButtonPress, 6, 6);
  w.Mouse(QEvent::MouseButtonRelease, 6, 6);
  QVERIFY(w.user.Messages.size() > asked);
  QCOMPARE(int(c.Alpha(6, 6)), 0);
}

void ComposeTest::transparentAndDragPainting() {
  Home h;
  Window w;
  TVkBitmap& b = w.f.VarnokeView1->VkBitmap();
  // An opaque navy base makes both effects visible, as the colour must turn white and the alpha
  // must drop from 255 to 0.
  b.Fill(double(clNavy));
  b.AlphaFill(255);
  w.f.Paint1->click();
  w.f.Transparent1->click();
  QCOMPARE(w.f.Alpha1->text(), QString("0"));
  QCOMPARE(w.f.SwatchColor(), clWhite);
  QCOMPARE(w.f.PenColor(), clWhite);
  // Across 5 pixels: one undo entry per mouse event over the bitmap.
  w.Mouse(QEvent::MouseButtonPress, 1, 10);
  for (int x = 2; x <= 5; ++x) w.Mouse(QEvent::MouseMove, x, 10);
  w.Mouse(QEvent::MouseButtonRelease, 5, 10);
  // One press and four moves make five entries; the release may add another, so only the lower
  // limit is checked.
  QVERIFY(w.f.VarnokeView1->Proc().UndoCount() >= 5);
  for (int x = 1; x <= 5; ++x) {
    QCOMPARE(b.Pixels(x, 10), (TRGB{255, 255, 255}));
    QCOMPARE(int(b.Alpha(x, 10)), 0);
  }
  QCOMPARE(int(b.Alpha(6, 10)), 255);
  // The panels count from 1, so the release at pixel (5, 10) reads 6 and 11.
  QCOMPARE(w.f.StatusText(3), std::string("X: 6"));
  QCOMPARE(w.f.StatusText(4), std::string("Y: 11"));
  // Moving without the button paints nothing; leaving empties the panels.
  const int entries = w.f.VarnokeView1->Proc().UndoCount();
  // The event still reports the left button as held; what tells it apart from a drag is the
  // release sent before it.
  w.Mouse(QEvent::MouseMove, 8, 8);
  QCOMPARE(w.f.VarnokeView1->Proc().UndoCount(), entries);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w.f.VarnokeView1, &leave);
  QCOMPARE(w.f.StatusText(3), std::string(""));
  // (-1, -1) stands for no highlighted pixel.
  QCOMPARE(w.f.VarnokeView1->HighlightedPixel(), QPoint(-1, -1));
  // Paint mode off: no painting, the layers move again.
  w.f.Paint1->click();
  QCOMPARE(w.f.SpeedSelect1->text(), QString("Layers"));
  QVERIFY(w.f.MoveLayers1->isChecked());
  w.Mouse(QEvent::MouseButtonPress, 9, 9);
  w.Mouse(QEvent::MouseButtonRelease, 9, 9);
  // The count is unchanged from before, so neither the press nor the release painted with the mode
  // off.
  QCOMPARE(w.f.VarnokeView1->Proc().UndoCount(), entries);
}

void ComposeTest::convertCommands() {
  Home h;
  Window w;
  const std::string file = WritePng(h.home + "/w.png", 8, 8, clWhite, clRed);
  w.f.OpenBaseImage(file);
  TVkBitmap& b = w.f.VarnokeView1->VkBitmap();
  w.f.N32Bit1Click();
  // As with a file dropped as a layer, white becomes transparent and the red square stays opaque.
  QCOMPARE(int(b.Alpha(6, 6)), 0);
  QCOMPARE(int(b.Alpha(2, 2)), 255);
  QCOMPARE(w.f.VarnokeView1->BackgroundStyle(), vkbsChessboard);
  QCOMPARE(w.f.StatusText(6), std::string("RGBA-32bit"));
  QCOMPARE(w.f.VarnokeView1->IO().Params().PNG_Background, (TRGB{255, 255, 255}));
  w.f.N24Bit1Click();
  QVERIFY(!w.f.VarnokeView1->VkBitmap().HasAlphaChannel());
  QCOMPARE(w.f.StatusText(6), std::string("RGB-24bit"));
  QCOMPARE(w.f.ListViewLayers1->topLevelItemCount(), 0);
  // 8-Bit: at most 256 colours (ordered dithering), no alpha channel.
  TVkBitmap& c = w.f.VarnokeView1->VkBitmap();
  // The bitmap is refilled in place with 64 * 64 = 4096 different colours, since each step of 4 in
  // x and y gives a new pair. Without a real reduction the limit of 256 below could not be met.
  // The alpha fill gives the command a channel to remove.
  c.Allocate(64, 64, vk24RGB);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) c.SetPixels(x, y, TRGB{uint8_t(x * 4), uint8_t(y * 4), 90});
  c.AlphaFill(100);
  w.f.N8Bit1Click();
  TVkBitmap& d = w.f.VarnokeView1->VkBitmap();
  QVERIFY(!d.HasAlphaChannel());
  std::set<uint32_t> colours;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const TRGB p = d.Pixels(x, y);
      colours.insert(p.r << 16 | p.g << 8 | p.b);
    }
  // The lower limit rules out a reduction to 16 colours, which would also satisfy the upper one.
  QVERIFY(colours.size() <= 256 && colours.size() > 16);
  QCOMPARE(w.f.StatusText(6), std::string("RGB-8bit"));
  // Flips keep an undo entry.
  const TRGB before = d.Pixels(1, 1);
  w.f.Horzontally1Click();
  // In a width of 64, column 1 moves to 63 - 1 = 62. The vertical flip does the same to row 1, so
  // both flips together put the pixel at (62, 62).
  QCOMPARE(d.Pixels(62, 1), before);
  // Exactly one entry after the first flip means the conversions before it have left none in the
  // store.
  QCOMPARE(w.f.VarnokeView1->Proc().UndoCount(), 1);
  w.f.Vertically1Click();
  QCOMPARE(d.Pixels(62, 62), before);
}

void ComposeTest::mouseModesAndFit() {
  Home h;
  Window w;
  TVkImageView* view = w.f.VarnokeView1;
  // A selection is made up front so that the None command further down has something to clear.
  view->Selection().SelectRect(QRect(1, 1, 4, 4), false);
  QVERIFY(view->Selected());
  w.f.SelectRect1->trigger();
  QCOMPARE(view->MouseInteractGeneral(), TVkMouseInteract({miSelect}));
  QVERIFY(view->Gestures().Pan.Enabled && view->Gestures().Zoom.Enabled);
  QVERIFY(!view->AutoShrink());
  w.f.SelectZoom1->trigger();
  QCOMPARE(view->MouseInteractGeneral(), TVkMouseInteract({miZoom}));
  w.f.ZoomSelection1->trigger();
  QVERIFY(!view->Gestures().Pan.Enabled);
  w.f.SelectMagicWand1->trigger();
  QCOMPARE(view->MouseInteractGeneral(), TVkMouseInteract({miSelectMagicWand}));

  // The button is released first, so that finding it checked afterwards shows that the menu action
  // pressed it.
  w.f.SpeedSelect1->setChecked(false);
  w.f.MoveLayers1->trigger();
  // The menu entries exclude each other: the chosen one is checked and the others are not.
  for (QAction* a : w.f.PopupMenuSelect1->actions()) QCOMPARE(a->isChecked(), a == w.f.MoveLayers1);
  QVERIFY(w.f.SpeedSelect1->isChecked());
  QCOMPARE(view->MouseInteractLayers(), TVkMouseInteractLayers({mlMoveLayers}));
  QVERIFY(view->Gestures().LayerMove.Enabled && !view->Gestures().Pan.Enabled);
  w.f.RotateLayers1->trigger();
  // Rotating keeps moving switched on, so a layer can still be dragged in this mode.
  QCOMPARE(view->MouseInteractLayers(), TVkMouseInteractLayers({mlMoveLayers, mlRotateLayers}));

  w.f.SelectNone1->trigger();
  for (QAction* a : w.f.PopupMenuSelect1->actions()) QVERIFY(!a->isChecked());
  QVERIFY(!view->Selected());
  QVERIFY(!w.f.SpeedSelect1->isChecked());
  QCOMPARE(view->MouseInteractGeneral(), TVkMouseInteract());

  // The two clicks toggle the button. Pressing it gives the move and resize pair, and releasing it
  // empties the layer modes and checks the None entry again.
  w.f.SpeedSelect1->click();  // down
  QCOMPARE(w.f.SpeedSelect1->text(), QString("Layer"));
  QCOMPARE(view->MouseInteractLayers(), TVkMouseInteractLayers({mlMoveLayers, mlResizeLayers}));
  w.f.SpeedSelect1->click();  // up
  QCOMPARE(w.f.SpeedSelect1->text(), QString("None"));
  QCOMPARE(view->MouseInteractLayers(), TVkMouseInteractLayers());
  QVERIFY(w.f.SelectNone1->isChecked());

  w.f.Fit1->setChecked(false);
  QCOMPARE(view->Zoom(), 100.0);
  QCOMPARE(w.f.StatusText(5), std::string("Zoom: 100%"));
  QVERIFY(w.f.TrackBar1->isEnabled());
  w.f.Fit1->setChecked(true);
  // The base is smaller than the view, so fitting enlarges it beyond 100 percent. The zoom track
  // bar is disabled meanwhile, as the zoom then follows the window.
  QVERIFY(view->Zoom() > 100);
  QVERIFY(!w.f.TrackBar1->isEnabled());
  w.f.Grid1->setChecked(false);
  QCOMPARE(view->DisplayGridKind(), vkdgNone);
  w.f.CheckBoxAlphaChannel1->setChecked(false);
  QVERIFY(!view->EnableAlphaChannel());
}

void ComposeTest::iconPreviewFollowsTheComposition() {
  Home h;
  Window w;
  w.Drop(w.ObjectRowMime(w.RowOf("star")), 8, 8);
  // The previews are refreshed through the event loop, so the test waits for a first update before
  // reading icons.
  QTRY_VERIFY(w.f.IconPreview1->Updates() > 0);
  // QImage comparison takes the pixel format into account, so the composition is converted to the
  // format of the icons first.
  const QImage glyph =
      w.f.VarnokeView1->Composition().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QCOMPARE(w.f.IconPreview1->Icon(32), glyph);
  QCOMPARE(w.f.IconPreview2->Icon(32), glyph);
  // Only the size is checked here, as the shrunken pixels depend on the filter.
  QCOMPARE(w.f.IconPreview1->Icon(16).size(), QSize(16, 16));
  // 48: enlarged pixel by pixel, so pixel (10, 10) of the glyph covers (15, 15).
  QCOMPARE(w.f.IconPreview1->Icon(48).pixel(15, 15), glyph.pixel(10, 10));
  // A layer moved with the mouse: the previews follow.
  const int before = w.f.IconPreview1->Updates();
  // The layer dropped at (8, 8) is grabbed one pixel inside its corner and pulled 6 pixels up and
  // to the left.
  w.Mouse(QEvent::MouseButtonPress, 9, 9);
  w.Mouse(QEvent::MouseMove, 3, 3);
  w.Mouse(QEvent::MouseButtonRelease, 3, 3);
  QTRY_VERIFY(w.f.IconPreview1->Updates() > before);
  QCOMPARE(w.f.IconPreview1->Icon(32),
           w.f.VarnokeView1->Composition().convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // The comparison above would also hold if nothing had moved; this one makes sure that the
  // picture really changed.
  QVERIFY(w.f.IconPreview1->Icon(32) != glyph);
}

// Supplies main with a QApplication and runs the slots. The moc include below is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ComposeTest)
#include "test_compose.moc"
