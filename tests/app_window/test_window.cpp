// The main window driven through its handlers on the offscreen platform, a scripted user
// answering the message boxes and dialogs; settings in a temporary XDG_CONFIG_HOME.
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/Unit1.h"
#include "app/view/vkelidedlabel.h"
#include "io/vkdetect.h"
#include "platform/vkinifile.h"
#include "scripted_platform.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// A home with a Desktop folder and an empty configuration folder.
struct Home {
  QTemporaryDir dir;
  std::string home, config, desktop, ini;
  Home() {
    home = dir.path().toStdString();
    config = home + "/config";
    desktop = home + "/Desktop";
    fs::create_directories(desktop);
    qputenv("HOME", QByteArray::fromStdString(home));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
    ini = config + "/Brennoch/Tessaly/Tessaly.ini";
  }
};

// A 32-bit PNG of w x h filled with one colour, written by the engine.
std::string WritePng(const std::string& path, int w, int h, TColor color) {
  TVkBitmap b(w, h, vk24RGB);
  b.Fill(double(color));
  b.AlphaFill(255);
  TVarnokeIO io(&b);
  io.SaveToFile(path, ftPNG);
  return path;
}

// Adds an image layer the way a drop does (row, name, size) for the layer-panel tests.
int AddLayer(TForm1& f, int x, int y, int w, int h, TColor color) {
  TVarnokeView& v = f.VarnokeView1->View();
  const int l = v.LayersAdd(vklkImage, x, y, w, h);
  v.Layer(l)->Bitmap()->Fill(double(color));
  v.Layer(l)->SetName("layer" + std::to_string(l));
  f.AddLayerRow(std::to_string(f.ListViewLayers1->topLevelItemCount() + 1), v.Layer(l)->Name(),
                std::to_string(w) + " pixels x " + std::to_string(h) + " pixels");
  f.ListViewLayers1->topLevelItem(f.ListViewLayers1->topLevelItemCount() - 1)
      ->setText(3, QString::fromStdString(f.LayerPositionText(l)));
  f.VarnokeView1->Update();
  return l;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT
 private slots:
  void firstStartWithoutSettings();
  void recentFilesReadingRules();
  void windowStateMaximisedKeepsStoredBoundsOut();
  void helpers();
  void openMultiFrameAnsweredNo();
  void openKeepsLayersAndSaveOnUntitledDoesNothing();
  void saveAsOneLayerAndCancelledOptions();
  void saveAsThreeLayersMerges();
  void saveAllWritesNothing();
  void openLayersAndCancelKeepsTheList();
  void layerCommandsAndLabels();
  void clampingAndShiftMoves();
  void previewsCopyTheStackAndCoalesce();
  void deleteKeyRemovesTheCurrentLayerOnce();
  void statusTextsFitTheirPanels();
  void fileCommandsShowTheCurrentFile();
  void controlsAndMenusCarryTheirTexts();
};

void WindowTest::firstStartWithoutSettings() {
  Home h;
  TScriptedPlatform user;
  {
    TForm1 f(&user);
    f.show();
    QVERIFY(fs::is_directory(h.config + "/Brennoch/Tessaly"));
    QVERIFY(f.AMostRecentFiles.empty());
    QCOMPARE(f.AFilename, h.desktop + "/Untitled.png");
    QCOMPARE(f.windowTitle(), QString::fromStdString("Tessaly -" + f.AFilename));
    QCOMPARE(f.StatusText(1), std::string("Untitled.png"));
    QCOMPARE(f.VarnokeView1->View().Layer(0)->Name(), std::string("Base Image"));
    TVkBitmap& b = f.VarnokeView1->VkBitmap();
    QCOMPARE(b.Width(), 32);
    QCOMPARE(int(b.Alpha(5, 5)), 0);
    QCOMPARE(f.StatusText(2), std::string("Image: 32 pixels x 32 pixels"));
    QCOMPARE(f.StatusText(6), std::string("RGBA-32bit"));
    QVERIFY(f.Grid1->isChecked() && f.Fit1->isChecked());
    QCOMPARE(f.VarnokeView1->DisplayGridKind(), vkdgPixelGrid);
    f.Exit1Click();
  }
  TIniFile ini(h.ini);
  QCOMPARE(ini.Sections(), (std::vector<std::string>{"MRF", "Window", "Default"}));
  QCOMPARE(ini.ReadString("Default", "Path", ""), h.desktop + "/");
}

void WindowTest::recentFilesReadingRules() {
  Home h;
  fs::create_directories(fs::path(h.ini).parent_path());
  {
    TIniFile ini(h.ini);
    ini.WriteString("MRF", "1", "/a/One.png");
    ini.WriteString("MRF", "2", "/a/one.PNG");  // differs only in case
    ini.WriteString("MRF", "3", "/a/three.png");
    ini.WriteString("MRF", "5", "/a/five.png");  // after the gap at 4
  }
  TScriptedPlatform user;
  {
    TForm1 f(&user);
    QCOMPARE(f.AMostRecentFiles, (std::vector<std::string>{"/a/One.png", "/a/three.png"}));
    f.AMostRecentFiles.clear();
    for (int i = 1; i <= 120; ++i) f.AMostRecentFiles.push_back("/r/" + std::to_string(i) + ".png");
  }
  TIniFile ini(h.ini);
  QCOMPARE(ini.ReadString("MRF", "120", ""), std::string("/r/120.png"));
  TForm1 again(&user);
  QCOMPARE(again.AMostRecentFiles.size(), size_t(99));
}

void WindowTest::windowStateMaximisedKeepsStoredBoundsOut() {
  Home h;
  fs::create_directories(fs::path(h.ini).parent_path());
  {
    TIniFile ini(h.ini);
    ini.WriteInteger("Window", "State", 2);
    ini.WriteInteger("Window", "Width", 333);
  }
  TScriptedPlatform user;
  TForm1 f(&user);
  QVERIFY(f.windowState() & Qt::WindowMaximized);
  QVERIFY(f.width() != 333);
}

void WindowTest::helpers() {
  QCOMPARE(FormatThousands(1234567, ','), std::string("1,234,567"));
  QCOMPARE(FormatThousands(999, ','), std::string("999"));
  QCOMPARE(FormatThousands(-100, ','), std::string("-100"));
  QCOMPARE(FormatThousands(-1234, ','), std::string("-1,234"));
  QCOMPARE(BaseNameUpToDot("/glyphs/star.small.png"), std::string("star"));
  QCOMPARE(BaseNameUpToDot("star"), std::string("star"));
  QCOMPARE(BaseNameUpToDot("star.png"), std::string("star"));
  QCOMPARE(FileTypeExtension(8), std::string(".png"));
  std::string keep = "x";
  FileTypeExtension(99, keep);
  QCOMPARE(keep, std::string("x"));
  // 85 x 147 / 255 = 49.0, which a double factor would make 48.
  QCOMPARE(DitheredColor(RGBToColor(85, 85, 85), 147), RGBToColor(49 + 108, 49 + 108, 49 + 108));
  QCOMPARE(DitheredColor(clRed, 128), RGBToColor(255, 127, 127));
  QVERIFY_THROWS_EXCEPTION(std::range_error, DitheredColor(clRed, 256));
}

void WindowTest::openMultiFrameAnsweredNo() {
  Home h;
  const std::string gif = h.home + "/three.gif";
  const std::string cmd = "convert -size 8x8 xc:red xc:lime xc:blue '" + gif + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0 || FileFrameCount(gif) < 3)
    QSKIP("ImageMagick's convert or the GIF frame count is not available");
  TScriptedPlatform user;
  TForm1 f(&user);
  user.Files = {gif};
  user.Answers = {mrNo};
  f.Open1Click();
  QCOMPARE(user.Messages.size(), size_t(1));
  QCOMPARE(user.Messages[0].Text,
           std::string("The image is a multiframe image and contains 3 frames.  "
                       "Only the first frame will be loaded.\r\nLoad the image?"));
  QCOMPARE(f.AMostRecentFiles, std::vector<std::string>{gif});
  QCOMPARE(f.VarnokeView1->VkBitmap().Width(), 32);  // nothing loaded
  // The declined file does not become the current one, so Save cannot write over it.
  QCOMPARE(f.AFilename, h.desktop + "/Untitled.png");
  QCOMPARE(f.windowTitle(), QString::fromStdString("Tessaly -" + h.desktop + "/Untitled.png"));
  const auto size = fs::file_size(gif);
  f.VarnokeView1->VkBitmap().SetModified(true);
  f.Save1Click();
  QCOMPARE(user.OptionsShown, 0);
  QCOMPARE(fs::file_size(gif), size);
  QCOMPARE(FileFrameCount(gif), 3);
  // A recent file declined the same way.
  user.Answers = {mrNo};
  f.RecentFileClick(gif);
  QCOMPARE(f.AFilename, h.desktop + "/Untitled.png");
}

void WindowTest::openKeepsLayersAndSaveOnUntitledDoesNothing() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.show();
  f.Save1Click();  // the untitled file does not exist
  QVERIFY(user.Messages.empty() && user.OptionsShown == 0);
  AddLayer(f, 1, 1, 4, 4, clRed);
  AddLayer(f, 5, 5, 4, 4, clBlue);
  const std::string png = WritePng(h.home + "/base.png", 20, 10, clLime);
  user.Files = {png};
  f.Open1Click();
  QCOMPARE(f.VarnokeView1->View().LayersCount(), 3);
  QCOMPARE(f.VarnokeView1->View().Layer(0)->Width(), 20);
  QCOMPARE(f.VarnokeView1->View().Layer(2)->PosX(), 5);
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 2);
  QCOMPARE(f.windowTitle(), QString::fromStdString("Tessaly -" + png));
  QCOMPARE(f.StatusText(1), std::string("base.png"));
  QCOMPARE(f.StatusText(2), std::string("Image: 20 pixels x 10 pixels"));
  QCOMPARE(user.BusyMax, 1);
  QCOMPARE(user.Busy, 0);
}

void WindowTest::saveAsOneLayerAndCancelledOptions() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  const std::string out = h.home + "/out.png";
  user.Files = {out};
  user.OptionsAnswers = {false};
  f.SaveAs1Click();
  QVERIFY(user.Messages.empty());  // one layer: no merge question
  QCOMPARE(user.OptionsShown, 1);
  QVERIFY(!fs::exists(out));
  const TIOParams& p = f.VarnokeView1->IO().Params();
  QCOMPARE(p.BitsPerSample * p.SamplesPerPixel, 32);
  QVERIFY(p.BMP_HandleTransparency);
  user.Files = {out};
  f.SaveAs1Click();
  QVERIFY(fs::exists(out));
  QCOMPARE(f.AFilename, out);
  // Save now writes to the existing file after the options dialog.
  fs::remove(out);
  std::ofstream(out) << "x";
  f.VarnokeView1->VkBitmap().SetModified(true);
  f.Save1Click();
  QCOMPARE(user.OptionsShown, 3);
  QVERIFY(fs::file_size(out) > 1);
}

void WindowTest::saveAsThreeLayersMerges() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  AddLayer(f, 0, 0, 8, 8, clRed);
  AddLayer(f, 4, 4, 8, 8, clBlue);
  user.Files = {h.home + "/merged.png"};
  user.Answers = {mrYes};
  f.SaveAs1Click();
  QCOMPARE(user.Beeps, 1);
  QCOMPARE(
      user.Messages[0].Text,
      std::string("The image contains \r\n3 layers.  Merge the Layers before saving the file?"));
  QCOMPARE(user.Messages[0].Caption, std::string("Warning "));
  TVarnokeView& v = f.VarnokeView1->View();
  QCOMPARE(v.LayersCount(), 1);
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 1);
  QCOMPARE(f.ListViewLayers1->topLevelItem(0)->text(0), QString("1"));
  // The higher layer lies above the lower one where they overlap, as the view showed it.
  const TRGB overlap = v.Layer(0)->Bitmap()->Pixels(5, 5);
  QCOMPARE(int(overlap.b), 255);
  QCOMPARE(int(overlap.r), 0);
}

void WindowTest::saveAllWritesNothing() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.AFilename = h.home + "/star.small.png";
  user.Files = {h.home + "/star.all"};
  f.SaveAll1Click();
  QCOMPARE(user.FileDialogs.back().FileName, std::string("star.all"));
  QCOMPARE(user.FileDialogs.back().Filter, std::string("All (ALL)|*.all|"));
  QVERIFY(!fs::exists(h.home + "/star.all"));
  QCOMPARE(f.SavePictureDialog1.DefaultExt, std::string(".all"));
}

void WindowTest::openLayersAndCancelKeepsTheList() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.SaveLayers1Click();  // one layer only
  QCOMPARE(user.Messages.back().Caption, std::string("Warning"));
  QVERIFY(user.Messages.back().Text.rfind("The image only contains one layer...", 0) == 0);
  AddLayer(f, 2, 2, 6, 6, clRed);
  AddLayer(f, 10, 10, 6, 6, clBlue);
  const std::string lyr = h.home + "/two.lyr";
  user.Files = {lyr};
  f.SaveLayers1Click();
  QVERIFY(fs::exists(lyr));
  f.New1Click();
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 0);
  user.Files = {lyr};
  f.OpenLayers1Click();
  QCOMPARE(f.VarnokeView1->View().LayersCount(), 3);
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 2);
  QCOMPARE(f.ListViewLayers1->topLevelItem(1)->text(0), QString("2"));
  QCOMPARE(f.LayersCount1->text(), QString("Layers: 2"));
  QCOMPARE(f.VarnokeView1->MouseInteractLayers(), TVkMouseInteractLayers({mlMoveLayers}));
  QCOMPARE(f.PageControl1->currentIndex(), 1);
  // A cancelled dialog leaves the list mirroring the stack.
  user.Files = {std::nullopt};
  f.OpenLayers1Click();
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 2);
}

void WindowTest::layerCommandsAndLabels() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  TVarnokeView& v = f.VarnokeView1->View();
  const int a = AddLayer(f, 0, 0, 4, 4, clRed);
  AddLayer(f, 0, 0, 4, 4, clBlue);
  AddLayer(f, 0, 0, 4, 4, clLime);
  TVkLayer* first = v.Layer(a);
  f.SelectLayerRow(0);
  QCOMPARE(v.LayersCurrent(), 1);
  QCOMPARE(f.SelectedLayer1->text(), QString("Selected Layer: 1"));
  QCOMPARE(f.LayerDimensions1->text(), QString("Layer Dimensions: 4 pixels x 4 pixels"));
  QVERIFY(f.BringToFront1->isEnabled() && !f.SendToBack1->isEnabled());
  f.BringToFront1Click();
  QCOMPARE(v.Layer(2), first);
  QCOMPARE(f.LayerRowIndex(), 1);
  QCOMPARE(f.ListViewLayers1->topLevelItem(1)->text(1), QString("layer1"));
  QCOMPARE(f.ListViewLayers1->topLevelItem(0)->text(0), QString("1"));
  f.SelectLayerRow(0);
  f.SendToBack1Click();  // from the first row: only the selection goes
  QCOMPARE(f.LayerRowIndex(), -1);
  QCOMPARE(v.Layer(2), first);
  f.SelectLayerRow(1);
  f.Delete1Click();
  QCOMPARE(v.LayersCount(), 3);
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 2);
  QCOMPARE(f.StatusText(4), std::string("Layers: 2"));
  f.DeleteAllLayers1Click();
  QCOMPARE(v.LayersCount(), 1);
  // The base state of the labels; the delete-all commands empty the position.
  QCOMPARE(f.SelectedLayer1->text(), QString("Base Image Is Selected"));
  QCOMPARE(f.LayersCount1->text(), QString("Layers: 0"));
  QCOMPARE(f.LayerPosition1->text(), QString(""));
  QCOMPARE(f.ImageDimensions1->text(), QString("Image Dimensions: 32 x 32 pixels"));
  // Merge with only the base: black pixels become transparent, the base state shows.
  v.Layer(0)->Bitmap()->AlphaFill(255);
  f.MergeLayers1Click();
  QCOMPARE(int(v.Layer(0)->Bitmap()->Alpha(3, 3)), 0);
  QCOMPARE(f.SelectedLayer1->text(), QString("Base Image Is Selected"));
  // "Delete All" on the tab resets the file name; "Delete All Layers" kept it.
  f.AFilename = "/x/y.png";
  f.ClearLayers1Click();
  QCOMPARE(f.AFilename, h.desktop + "/Untitled.png");
}

void WindowTest::clampingAndShiftMoves() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  TVarnokeView& v = f.VarnokeView1->View();
  const int l1 = AddLayer(f, 1, 1, 4, 4, clRed);
  const int l2 = AddLayer(f, 2, 2, 10, 4, clBlue);
  const int l3 = AddLayer(f, 3, 3, 4, 4, clLime);
  v.SetLayersCurrent(l2);
  f.VarnokeView1LayerNotify(l2, vklSelected);
  v.Layer(l2)->SetPosX(30);
  f.VarnokeView1LayerNotify(l2, vklMoving);
  QCOMPARE(v.Layer(l2)->PosX(), 22);  // 32 - 10
  v.Layer(l2)->SetPosY(-5);
  f.VarnokeView1LayerNotify(l2, vklMoved);
  QCOMPARE(v.Layer(l2)->PosY(), 0);
  auto row = [&](int r, int c) { return f.ListViewLayers1->topLevelItem(r)->text(c); };
  QCOMPARE(row(1, 3), QString("X: 22 Y: 0"));  // where the clamp put it
  // Allowed out of the bitmap, a layer whose left edge passes the right edge comes back.
  f.AllowOutOfBitmapMoving1->setChecked(true);
  v.Layer(l2)->SetPosX(40);
  f.VarnokeView1LayerNotify(l2, vklMoving);
  QCOMPARE(v.Layer(l2)->PosX(), 22);
  // The left Shift key moves the others by the same offset from where they were at selection.
  f.VarnokeView1LayerNotify(l2, vklSelected);  // positions now: 1, 22, 3
  user.LeftShift = true;
  v.Layer(l2)->SetPosX(25);
  f.VarnokeView1LayerNotify(l2, vklMoving);
  QCOMPARE(v.Layer(l1)->PosX(), 4);
  QCOMPARE(v.Layer(l3)->PosX(), 6);
  QCOMPARE(v.Layer(0)->PosX(), 0);
  QCOMPARE(row(0, 3), QString("X: 4 Y: 1"));  // the rows of the layers moved along
  QCOMPARE(row(2, 3), QString("X: 6 Y: 3"));
  user.LeftShift = false;  // the right Shift key: only the dragged layer moves
  v.Layer(l2)->SetPosX(20);
  f.VarnokeView1LayerNotify(l2, vklMoving);
  QCOMPARE(v.Layer(l1)->PosX(), 4);
  QCOMPARE(f.StatusText(9), std::string("Layer Pos: 21 x 1"));
  // A resize from the left edge changes the size and the position.
  v.Layer(l2)->SetBounds(18, 0, 14, 6);
  f.VarnokeView1LayerNotify(l2, vklResized);
  QCOMPARE(row(1, 2), QString("14 pixels x 6 pixels"));
  QCOMPARE(row(1, 3), QString("X: 18 Y: 0"));
}

void WindowTest::previewsCopyTheStackAndCoalesce() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  AddLayer(f, 3, 4, 5, 6, clRed);
  QApplication::processEvents();
  const int before = f.PreviewRefreshCount();
  for (int i = 0; i < 10; ++i) f.RefreshPreviews();
  QApplication::processEvents();
  QCOMPARE(f.PreviewRefreshCount(), before + 1);
  for (TVkImageView* p : {f.Preview1, f.Preview2}) {
    TVarnokeView& pv = p->View();
    QCOMPARE(pv.LayersCount(), 2);
    QCOMPARE(pv.Layer(1)->PosX(), 3);
    QCOMPARE(pv.Layer(1)->Height(), 6);
    QCOMPARE(pv.Layer(0)->Width(), 32);
    QVERIFY(pv.Layer(1)->Bitmap() != f.VarnokeView1->View().Layer(1)->Bitmap());
  }
}

void WindowTest::deleteKeyRemovesTheCurrentLayerOnce() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.show();
  f.activateWindow();
  if (!QTest::qWaitForWindowActive(&f)) QSKIP("the platform does not activate windows");
  for (int i = 0; i < 3; ++i) AddLayer(f, i, i, 4, 4, clRed);
  TVarnokeView& v = f.VarnokeView1->View();
  QCOMPARE(v.LayersCurrent(), 3);
  f.VarnokeView1->setFocus();
  QTest::keyClick(f.VarnokeView1, Qt::Key_Delete);
  QCOMPARE(v.LayersCount(), 3);
  QCOMPARE(f.ListViewLayers1->topLevelItemCount(), 2);
  // Any other key only refreshes the labels; with the base alone they show its state.
  f.DeleteAllLayers1Click();
  QTest::keyClick(f.VarnokeView1, Qt::Key_A);
  QCOMPARE(f.SelectedLayer1->text(), QString("Base Image Is Selected"));
  QCOMPARE(f.LayerPosition1->text(), QString("Layer Position:"));
}

// At the default window size the panels hold their whole texts: those of the start and those
// a layer writes (its size, the zoom, the layer count, its number); the folder and the file
// name, shortened anyway, may give up width for them.
void WindowTest::statusTextsFitTheirPanels() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QCOMPARE(f.width(), 991);
  TVkStatusPanels* bar = f.StatusBar1;
  auto fitted = [&](std::initializer_list<int> panels) {
    for (int panel : panels) {
      const QString text = QString::fromStdString(f.StatusText(panel));
      const QRect r = bar->TextRect(panel);
      if (r.right() >= bar->width() || r.width() < 40) return false;
      if (panel >= 2 && (text.isEmpty() ||
                         bar->fontMetrics().elidedText(text, Qt::ElideRight, r.width()) != text))
        return false;
    }
    return true;
  };
  QVERIFY(fitted({0, 1, 2, 5, 6}));
  TVarnokeView& v = f.VarnokeView1->View();
  const int l = AddLayer(f, 0, 0, 1200, 1200, clRed);
  v.SetLayersCurrent(l);
  f.VarnokeView1LayerNotify(l, vklSelected);
  f.VarnokeView1LayerNotify(l, vklMoving);
  QCOMPARE(f.StatusText(2),
           "Layer: " + FormatThousands(1200) + " pixels x " + FormatThousands(1200) + " pixels");
  QVERIFY(fitted({0, 1, 2, 5, 6, 7}));
  // A long name is shortened to its panel, and the whole text still shows.
  v.Layer(l)->SetName("a-layer-name-far-longer-than-its-status-panel");
  f.ListViewLayers1SelectItem(0, true);
  QVERIFY(f.StatusText(7).ends_with("..."));
  QVERIFY(fitted({0, 1, 2, 5, 6, 7}));
}

// Caption and panels 0 and 1 name AFilename after every command that changes it.
void WindowTest::fileCommandsShowTheCurrentFile() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.show();
  // Panel 0 holds the folder, or its middle shortened with "..." when it is long.
  auto shows = [&](const std::string& path) {
    const std::string folder = ExtractFilePath(path), panel0 = f.StatusText(0);
    const std::string tail = fs::path(folder).parent_path().filename().string() + "/";
    return f.AFilename == path && f.windowTitle() == QString::fromStdString("Tessaly -" + path) &&
           (panel0 == folder ||
            (panel0.find("...") != std::string::npos && panel0.ends_with(tail))) &&
           f.StatusText(1) == ExtractFileName(path);
  };
  const std::string untitled = h.desktop + "/Untitled.png";
  QVERIFY(shows(untitled));
  // Save As with one layer, the options dialog cancelled and then accepted.
  fs::create_directories(h.home + "/g");
  const std::string out = h.home + "/g/out.png";
  user.Files = {out};
  user.OptionsAnswers = {false};
  f.SaveAs1Click();
  QVERIFY(shows(out));
  const std::string second = h.home + "/g/second.png";
  user.Files = {second};
  f.SaveAs1Click();
  QVERIFY(fs::exists(second));
  QVERIFY(shows(second));
  // Save As of two layers, the merge declined.
  AddLayer(f, 0, 0, 4, 4, clRed);
  const std::string third = h.home + "/g/third.png";
  user.Files = {third};
  user.Answers = {mrNo};
  f.SaveAs1Click();
  QVERIFY(shows(third));
  f.New1Click();
  QVERIFY(shows(untitled));
  user.Files = {second};
  f.Open1Click();
  QVERIFY(shows(second));
  // A layers file whose base names no file keeps the current file in view.
  AddLayer(f, 0, 0, 4, 4, clBlue);
  f.VarnokeView1->View().Layer(0)->SetName(h.home + "/gone.png");
  const std::string lyr = h.home + "/g/two.lyr";
  user.Files = {lyr};
  f.SaveLayers1Click();
  f.New1Click();
  user.Files = {lyr};
  f.OpenLayers1Click();
  QCOMPARE(f.VarnokeView1->View().LayersCount(), 2);
  QVERIFY(shows(untitled));
}

// Captions and tool tips of the buttons (the two shadow buttons share their caption and are
// told apart by their tips), the entries of the menus and the long labels shortened on screen.
void WindowTest::controlsAndMenusCarryTheirTexts() {
  Home h;
  TScriptedPlatform user;
  TForm1 f(&user);
  f.show();
  const struct {
    QAbstractButton* Button;
    const char *Caption, *Tip;
  } buttons[] = {
      {f.New2, "New", "Create a new image"},
      {f.Save2, "Save", "Save the image in the base layer (layer 0) to a file"},
      {f.SaveAs2, "SaveAs",
       "Save the image in the base layer (layer 0) to a file with a new filename"},
      {f.DeleteAllLayers1, "Delete All Layers", ""},
      {f.Merge1, "Merge All", "Merge all layers into the base image"},
      {f.Select1, "Select", ""},
      {f.SpeedSelect1, "Layer", "Select layer or no selection"},
      {f.Flip1, "Flip", "Flip the image"},
      {f.Convert1, "Convert", ""},
      {f.Paint1, "Paint", "Paint pixel color and alpha"},
      {f.MergeLayers2, "Merge", "Merge all layers into the base image"},
      {f.AddShadow1, "Add Shadow", "Add a shadow to the layer"},
      {f.AddShadows1, "Add Shadow", "Add soft shadow to all layers"},
      {f.DeleteShadows1, "Remove Shadow", "Remove softshadows from all layers"},
      {f.AddObject1, "Add Object",
       "Add selected object as a layer or drag and drop the object to the image"},
  };
  for (const auto& b : buttons) {
    QCOMPARE(b.Button->text(), QString(b.Caption));
    QCOMPARE(b.Button->toolTip(), QString(b.Tip));
  }
  QCOMPARE(f.Shape1->toolTip(), QString("Dithered Color"));
  QCOMPARE(f.UpDown1->toolTip(), QString("Alpha value"));
  auto entries = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
  };
  QCOMPARE(entries(f.PopupMenuVarnokeView1),
           QStringList({"Undo", "-", "New", "Open", "Save", "SaveAs", "Save Layers", "-", "Delete",
                        "Delete All", "Bring To Front", "Send To Back", "Merge", "Add Shadow", "-",
                        "Flip"}));
  QCOMPARE(entries(f.PopupMenuSelect1),
           QStringList({"Select None", "-", "Select", "Zoom", "Scroll", "Polygon", "Circle",
                        "Zoom Selection", "Magic Wand", "Lasso", "Move Layers", "Rotate Layers"}));
  QCOMPARE(entries(f.PopupMenuFlip1), QStringList({"Horzontally", "Vertically"}));
  QMenu* select = nullptr;
  for (QAction* a : f.menuBar()->actions())
    if (a->text() == "&Select") select = a->menu();
  QVERIFY(select);
  QCOMPARE(entries(select),
           QStringList({"None", "-", "Select", "Zoom", "Scroll", "Polygon", "Circle", "Zoom Select",
                        "Magic Wand", "Lasso", "Move Layers", "Rotate Layers"}));
  // Its checks follow the drop-down's.
  auto checked = [&] {
    QStringList out;
    for (QAction* a : select->actions())
      if (a->isChecked()) out << a->text();
    return out;
  };
  QCOMPARE(checked(), QStringList({"Move Layers"}));
  f.SelectMagicWand1->trigger();
  QCOMPARE(checked(), QStringList({"Magic Wand"}));
  f.SelectNone1->trigger();
  QCOMPARE(checked(), QStringList());
  QCOMPARE(entries(f.PopupMenuConvert1), QStringList({"32-Bit", "24-Bit", "8-Bit"}));
  // Flip and the layer commands wait for a layer above the base.
  QVERIFY(!f.Flip1->isEnabled());
  AddLayer(f, 0, 0, 4, 4, clRed);
  f.UpdateCommandStates();
  QVERIFY(f.Flip1->isEnabled());
  // A name longer than the label is shortened on screen; the label keeps the whole text.
  const QString name = "Layer Name: " + QString(60, 'n') + ".png";
  f.LayerName1->setText(name);
  f.PageControl1->setCurrentIndex(1);
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QCoreApplication::processEvents();
  auto* label = static_cast<TVkElidedLabel*>(f.LayerName1);
  QCOMPARE(label->text(), name);
  QVERIFY(label->ShownText().contains(QChar(0x2026)));
  QVERIFY(label->fontMetrics().horizontalAdvance(label->ShownText()) <=
          label->contentsRect().width());
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
