// A whole editing run under Xvfb with real X input from xdotool: the main window starts, three
// objects are dragged from the Objects tab onto the view at chosen pixels, one is moved with the
// mouse, shadows are added and the layers merged with the buttons, and the glyph is saved as PNG
// (and as ICO with four sizes when the ICO writer is there). A screenshot of the screen is taken
// after each step. The layers' final positions are written to OUT/compose_layers.txt as
// "FILE X Y" lines for the comparison with tessaly-cli compose.
//
// compose_session OUTDIR WORKDIR
#include <QApplication>
#include <QProcess>
#include <QTabBar>
#include <QThread>
#include <cstdio>
#include <fstream>

#include "app/Unit1.h"
#include "app_window/scripted_platform.h"
#include "io/vkdetect.h"

using namespace tessaly;

namespace {

// A user who sets four icon sizes in the ICO options and accepts every dialog.
class IconUser : public TScriptedPlatform {
 public:
  bool IOOptionsDialog(TVarnokeIO& IO, const std::string& FileName) override {
    if (FileName.ends_with(".ico")) {
      const int sizes[] = {16, 24, 32, 48};
      for (int k = 0; k < 4; ++k) {
        IO.Params().ICO_Sizes[k] = {sizes[k], sizes[k]};
        IO.Params().ICO_BitCount[k] = 32;
      }
    }
    return TScriptedPlatform::IOOptionsDialog(IO, FileName);
  }
};

QString gOut;
int gShot = 0;

void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Runs xdotool with the event loop turning (a drag runs its own loop inside it).
bool XDo(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  if (!p.waitForStarted(5000)) return false;
  while (p.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(10);
  }
  return p.exitCode() == 0;
}

void Shot(const char* name) {
  Spin(400);
  const QString file =
      QString("%1/compose_%2_%3.png").arg(gOut).arg(++gShot, 2, 10, QChar('0')).arg(name);
  QProcess p;
  p.start("import", {"-window", "root", file});
  while (p.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(10);
  }
  std::printf("screenshot %s\n", file.toUtf8().constData());
}

QPoint Global(QWidget* w, QPointF local) {
  return w->mapToGlobal(local.toPoint());
}

// The screen point over the centre of pixel (x, y) of layer 0.
QPoint PixelOnScreen(TForm1& f, int x, int y) {
  TVkImageView* view = f.VarnokeView1;
  const QRect r = view->LayerScreenRect(0);
  const double z = view->Zoom() / 100.0, dpr = view->DevicePixelRatio();
  return Global(view->viewport(),
                QPointF((r.x() + (x + 0.5) * z) / dpr, (r.y() + (y + 0.5) * z) / dpr));
}

bool Click(QPoint p) {
  return XDo(
      {"mousemove", QString::number(p.x()), QString::number(p.y()), "sleep", "0.2", "click", "1"});
}

// Press at From, move in steps to To, release: a drag as a hand makes it.
bool Drag(QPoint From, QPoint To) {
  QStringList a{"mousemove",
                QString::number(From.x()),
                QString::number(From.y()),
                "sleep",
                "0.2",
                "mousedown",
                "1"};
  const int steps = 12;
  for (int k = 1; k <= steps; ++k) {
    const QPoint p = From + (To - From) * k / steps;
    a << "sleep"
      << "0.05"
      << "mousemove" << QString::number(p.x()) << QString::number(p.y());
  }
  a << "sleep"
    << "0.3"
    << "mousemove" << QString::number(To.x()) << QString::number(To.y()) << "sleep"
    << "0.3"
    << "mouseup"
    << "1";
  return XDo(a);
}

void ClickTab(TForm1& f, int index) {
  QTabBar* bar = f.PageControl1->tabBar();
  Click(Global(bar, bar->tabRect(index).center()));
  Spin(200);
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "compose_session: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: compose_session OUTDIR WORKDIR");
  QApplication app(argc, argv);
  gOut = argv[1];
  const std::string work = argv[2];
  IconUser user;
  TForm1 f(&user);
  f.move(0, 0);
  f.resize(1200, 860);
  f.show();
  f.activateWindow();
  Spin(1500);
  Shot("start");

  // The object library.
  ClickTab(f, 2);
  Shot("objects_tab");
  struct Drop {
    const char* Name;
    int X, Y;
  };
  const Drop drops[] = {{"badge-round", 1, 1}, {"check", 14, 3}, {"plus", 6, 14}};
  TVarnokeView& v = f.VarnokeView1->View();
  for (const Drop& d : drops) {
    int row = -1;
    for (int i = 0; i < f.ListViewObjects1->count(); ++i)
      if (BaseNameUpToDot(f.ListViewObjects1->item(i)->text().toStdString()) == d.Name) row = i;
    if (row < 0) return Fail(std::string("no object ") + d.Name);
    QListWidgetItem* item = f.ListViewObjects1->item(row);
    f.ListViewObjects1->scrollToItem(item);
    Spin(100);
    const QRect r = f.ListViewObjects1->visualItemRect(item);
    const QPoint from =
        Global(f.ListViewObjects1->viewport(), QPointF(r.left() + 10, r.center().y()));
    // The view shows the layer at the pixel under the pointer; its top-left corner goes there.
    const int before = v.LayersCount();
    Drag(from, PixelOnScreen(f, d.X, d.Y));
    Spin(300);
    if (v.LayersCount() != before + 1)
      return Fail(std::string("the drop of ") + d.Name + " added no layer");
    TVkLayer* l = v.Layer(v.LayersCount() - 1);
    std::printf("dropped %s at %d,%d\n", d.Name, l->PosX(), l->PosY());
    if (l->PosX() != d.X || l->PosY() != d.Y)
      return Fail(std::string(d.Name) + " landed at " + std::to_string(l->PosX()) + "," +
                  std::to_string(l->PosY()));
    Shot((std::string("drop_") + d.Name).c_str());
  }

  // Move the check mark 2 pixels right and 9 down with the mouse.
  TVkLayer* check = v.Layer(2);
  Drag(PixelOnScreen(f, check->PosX() + 8, check->PosY() + 8),
       PixelOnScreen(f, check->PosX() + 10, check->PosY() + 17));
  Spin(300);
  std::printf("moved check to %d,%d\n", check->PosX(), check->PosY());
  if (check->PosX() != 16 || check->PosY() != 12) return Fail("the move did not land at 16,12");
  Shot("moved");

  std::ofstream layers(std::string(argv[1]) + "/compose_layers.txt");
  for (int i = 1; i < v.LayersCount(); ++i) {
    const TVkLayer* l = v.Layer(i);
    std::string file;
    for (int k = 0; k < f.ListViewObjects1->count(); ++k)
      if (BaseNameUpToDot(f.ListViewObjects1->item(k)->text().toStdString()) == l->Name())
        file = f.ListViewObjects1->item(k)->text().toStdString();
    layers << file << " " << l->PosX() << " " << l->PosY() << "\n";
  }
  layers.close();

  ClickTab(f, 1);
  Click(Global(f.AddShadows1, f.AddShadows1->rect().center()));
  Spin(300);
  Shot("shadows");
  Click(Global(f.MergeLayers2, f.MergeLayers2->rect().center()));
  Spin(300);
  if (v.LayersCount() != 1)
    return Fail("merge left " + std::to_string(v.LayersCount()) + " layers");
  Shot("merged");

  const std::string png = work + "/glyph.png", ico = work + "/glyph.ico";
  user.Files = {png};
  Click(Global(f.SaveAs2, f.SaveAs2->rect().center()));
  Spin(300);
  if (!std::ifstream(png)) return Fail("no PNG saved");
  Shot("saved_png");
  user.Files = {ico};
  Click(Global(f.SaveAs2, f.SaveAs2->rect().center()));
  Spin(300);
  if (f.VarnokeView1->IO().Aborting())
    std::printf("ICO: not saved, the writer said: %s\n", f.VarnokeView1->IO().LastError().c_str());
  else
    std::printf("ICO: saved %s\n", ico.c_str());
  Shot("saved_ico");
  f.Exit1Click();
  return 0;
}
