// TForm1: controls, start-up and shut-down, the settings file, zoom, command states and the
// window's helpers.
#include "app/Unit1.h"

#include <fnmatch.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/view/vkelidedlabel.h"
#include "app/view/vkqtplatform.h"
#include "io/vkformats.h"
#include "platform/vkinifile.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace fs = std::filesystem;

// ---------- helpers ----------

namespace {

// An empty path becomes "/", the root; a path that already ends in a slash is unchanged.
std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string Home() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) throw std::runtime_error("Could not find Desktop folder location.");
  return h;
}

}  // namespace

// Follows the XDG rule that a relative XDG_CONFIG_HOME is ignored, then falls back to .config in
// the home folder. The result ends in a slash, so callers append names directly. Throws when
// neither variable gives a folder.
std::string LocalAppDataPath() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  if (x && *x == '/') return WithSlash(x);
  const char* h = std::getenv("HOME");
  if (!h || !*h) throw std::runtime_error("Could not find AppData folder location.");
  return WithSlash(std::string(h) + "/.config");
}

// Tries the user's XDG setting, then Desktop in the home folder, then the home folder itself. The
// result ends in a slash. Home() throws before any of this if HOME is unset or empty.
std::string DesktopPath() {
  const std::string home = Home();
  // XDG_DESKTOP_DIR in user-dirs.dirs, as xdg-user-dir DESKTOP reads it.
  const char* x = std::getenv("XDG_CONFIG_HOME");
  const std::string config = x && *x == '/' ? std::string(x) : home + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    // Accepts only lines that begin with the key, which also passes over comment lines.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // The file writes paths relative to the home folder as "$HOME/Name". The quotes are already
    // gone, so cutting the five characters of $HOME leaves "/Name" to append to the home path.
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    // A relative or vanished folder isn't accepted; the search goes on with the next line and
    // finally the fallbacks below.
    if (!v.empty() && v[0] == '/' && fs::is_directory(v)) return WithSlash(v);
  }
  if (fs::is_directory(home + "/Desktop")) return WithSlash(home + "/Desktop");
  return WithSlash(home);
}

void FileTypeExtension(int FileType, std::string& Out) {
  static const char* const kExt[] = {
      ".tif",  ".gif", ".jpg",  ".pcx", ".bmp", ".ico",  ".cur", ".png", ".wmf", ".emf",
      ".tga",  ".ppm", ".jp2",  ".j2k", ".avi", ".wbmp", ".ps",  ".pdf", ".dcx", ".raw",
      ".braw", ".wmv", ".mpeg", ".psd", ".vkv", ".lyr",  ".all", ".dcm", ".wdp"};
  // Type numbers start at 1, so 8 reads kExt[7], ".png". For a number outside 1 to 29 Out keeps
  // its old value. The upper bound must grow with the table.
  if (FileType >= 1 && FileType <= 29) Out = kExt[FileType - 1];
}

// Returns an empty string for an unknown type, because the variant above then leaves the fresh
// string untouched.
std::string FileTypeExtension(int FileType) {
  std::string s;
  FileTypeExtension(FileType, s);
  return s;
}

// Appends to List without clearing it, and the result is the length of the whole list, including
// entries that were there before the call.
int FindFilesInFolder(const std::string& Folder, const std::string& Pattern,
                      std::vector<std::string>& List) {
  std::error_code ec;
  // With the error code, a folder that can't be opened gives an empty loop instead of an
  // exception. Entries come in no particular order.
  for (const auto& e : fs::directory_iterator(Folder, ec)) {
    const std::string name = e.path().filename().string();
    // Without flags the match is case sensitive, and a star also matches names that start with a
    // dot. Subfolders match as well as files.
    if (fnmatch(Pattern.c_str(), name.c_str(), 0) == 0) List.push_back(WithSlash(Folder) + name);
  }
  return int(List.size());
}

// A Separator of 0 means the group separator of the current locale, which may take more than one
// byte in UTF-8; hence a string rather than a char.
std::string FormatThousands(long long Value, char Separator) {
  const std::string sep =
      Separator ? std::string(1, Separator) : QLocale().groupSeparator().toStdString();
  const bool negative = Value < 0;
  // The magnitude is taken in unsigned arithmetic, because the lowest long long has no positive
  // counterpart and negating it directly would overflow.
  std::string digits =
      std::to_string(negative ? -(unsigned long long)Value : (unsigned long long)Value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits is left: in 1234567 before the 2 and
    // before the 5, giving 1,234,567 with a comma. The test on i keeps 123456 from starting with
    // one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string FitTextToWidth(bool IsPath, const std::string& Text, const QFontMetrics& Metrics,
                           int Width) {
  if (Text.empty()) return {};
  // A path is shortened in the middle, so its start and the file name stay readable; other text
  // loses its end. Width is in pixels of the given font, and the single ellipsis character is
  // written out as three dots.
  return Metrics
      .elidedText(QString::fromStdString(Text), IsPath ? Qt::ElideMiddle : Qt::ElideRight, Width)
      .replace(QChar(0x2026), "...")
      .toStdString();
}

// Cuts at the first dot, not the last: "/a/photo.tar.gz" gives "photo", and a name that starts
// with a dot gives an empty string.
std::string BaseNameUpToDot(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Blends the colour towards white: Alpha 255 keeps it and 0 gives white. A value outside 0 to 255
// throws before anything is computed.
TColor DitheredColor(TColor Color, int Alpha) {
  if (Alpha < 0 || Alpha > 255) throw std::range_error("Range check error");
  const TColor c = ColorToRGB(Color);
  auto ch = [Alpha](int v) {
    // Scales the channel and adds the missing share of white. With Alpha 128 a channel of 100
    // becomes 50 + 127 = 177. The two parts add up to at most 255, so the later cast to a byte
    // loses nothing.
    return int(Trunc(static_cast<long double>(v) * (static_cast<long double>(Alpha) / 255))) +
           (255 - Alpha);
  };
  return RGBToColor(uint8_t(ch(c & 0xFF)), uint8_t(ch((c >> 8) & 0xFF)),
                    uint8_t(ch((c >> 16) & 0xFF)));
}

// Keeps the trailing slash, and is empty for a bare name, so this result followed by that of
// ExtractFileName always gives back the original path.
std::string ExtractFilePath(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// ---------- construction ----------

TForm1::TForm1(TVkPlatform* Platform, QWidget* Parent) : QMainWindow(Parent) {
  // A caller may supply its own platform, which the form then only points to. Without one the form
  // creates the Qt platform and owns it through fOwnPlatform.
  if (!Platform) {
    fOwnPlatform = std::make_unique<TVkQtPlatform>(this);
    Platform = fOwnPlatform.get();
  }
  fPlatform = Platform;
  setWindowTitle("Tessaly");
  resize(991, 729);
  setMinimumWidth(839);
  // The order matters: BuildMenus connects to Undo1 and VarnokeView1, which BuildControls creates,
  // and FormCreate works on the finished controls.
  BuildControls();
  BuildMenus();
  qApp->installEventFilter(this);  // the form sees every key first
  FormCreate();
}

// Stops the key filter first, then saves the settings in case no close event did so. The view is a
// child widget and is deleted only after this class's own members are gone, so the handlers that
// capture this are cleared while the form is still whole.
TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  FormDestroy();
  VarnokeView1->View().OnLayerNotify = nullptr;
  VarnokeView1->View().OnImageChange = nullptr;
}

// Widgets are created without a parent; adding them to a layout, splitter or tab and finally
// calling setCentralWidget hands them to Qt, which deletes them with the window.
void TForm1::BuildControls() {
  auto* central = new QWidget;
  auto* mainLayout = new QVBoxLayout(central);
  mainLayout->setContentsMargins(4, 4, 4, 4);
  // Top tool strip.
  auto* strip = new QHBoxLayout;
  // Buttons appear from left to right in the order of these calls. A null tip sets no tool tip.
  auto button = [&](const char* caption, const char* tip) {
    auto* b = new QToolButton;
    b->setText(caption);
    if (tip) b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(30);
    strip->addWidget(b);
    return b;
  };
  New2 = button("New", "Create a new image");
  Open2 = button("Open", "Open a base image into layer 0");
  MRFPopupMenu1 = new QMenu(this);
  Open2->setMenu(MRFPopupMenu1);
  // The button itself opens the dialog, while the arrow beside it drops the recent files menu.
  Open2->setPopupMode(QToolButton::MenuButtonPopup);
  Save2 = button("Save", "Save the image in the base layer (layer 0) to a file");
  SaveAs2 =
      button("SaveAs", "Save the image in the base layer (layer 0) to a file with a new filename");
  OpenLayers1 = button("Open Layers", "Open a layer file (*.lyr)");
  SaveLayers1 = button("Save Layers", "Save all layers to a layer file (*.lyr)");
  SaveLayers1->setEnabled(false);
  DeleteAllLayers1 = button("Delete All Layers", nullptr);
  Merge1 = button("Merge All", "Merge all layers into the base image");
  Undo1 = button("Undo", "Undo the last change");
  Button1 = button("Exit", nullptr);
  strip->addStretch();
  mainLayout->addLayout(strip);

  // Left: the tabs; right: the main view.
  auto* splitter = new QSplitter(Qt::Horizontal);
  PageControl1 = new QTabWidget;
  PageControl1->setMinimumWidth(300);
  // Files.
  auto* filesSplit = new QSplitter(Qt::Vertical);
  ShellTreeView1 = new TVkFolderTree;
  ShellListView1 = new TVkFileListBox;
  ShellTreeView1->SetFileList(ShellListView1);
  filesSplit->addWidget(ShellTreeView1);
  filesSplit->addWidget(ShellListView1);
  PageControl1->addTab(filesSplit, "Files");
  // Layers.
  auto* layersTab = new QWidget;
  auto* layersLayout = new QVBoxLayout(layersTab);
  auto* layersGroup = new QGroupBox("Layers");
  auto* lg = new QVBoxLayout(layersGroup);
  ListViewLayers1 = new QTreeWidget;
  ListViewLayers1->setColumnCount(3);
  ListViewLayers1->setHeaderLabels({"#", "Name", "Dimensions"});
  ListViewLayers1->setRootIsDecorated(false);
  ListViewLayers1->setColumnWidth(1, 100);
  // The number, size and position columns take the width of what they hold.
  ListViewLayers1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  ListViewLayers1->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  ListViewLayers1->header()->setStretchLastSection(true);
  ListViewLayers1->setMinimumHeight(6 * 20);
  ListViewLayers1->setIconSize(QSize(16, 16));
  ListViewLayers1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewLayers1->setDragEnabled(true);
  ListViewLayers1->setContextMenuPolicy(Qt::CustomContextMenu);
  lg->addWidget(ListViewLayers1);
  auto* lb = new QGridLayout;
  auto pbutton = [&](const char* caption, const char* tip, int r, int c) {
    auto* b = new QPushButton(caption);
    if (tip) b->setToolTip(tip);
    lb->addWidget(b, r, c);
    return b;
  };
  BringToFront1 = pbutton("Bring To Front", "Bring the selected layer to the front", 0, 0);
  SendToBack1 = pbutton("Send To Back", "Send the selected layer back", 0, 1);
  Delete1 = pbutton("Delete (DEL)", "Delete the selected layer", 0, 2);
  ClearLayers1 = pbutton("Delete All", "Delete all the layers", 1, 0);
  MergeLayers2 = pbutton("Merge", "Merge all layers into the base image", 1, 1);
  AddShadow1 = pbutton("Add Shadow", "Add a shadow to the layer", 1, 2);
  AddShadows1 = pbutton("Add Shadow", "Add soft shadow to all layers", 2, 0);
  DeleteShadows1 = pbutton("Remove Shadow", "Remove softshadows from all layers", 2, 1);
  // These start disabled; UpdateCommandStates later sets them from the selected row and the number
  // of layers.
  for (QPushButton* b : {BringToFront1, SendToBack1, Delete1, ClearLayers1, MergeLayers2})
    b->setEnabled(false);
  lg->addLayout(lb);
  auto* note = new QLabel(
      "The first layer is the bottommost layer.  The last layer is the topmost layer.  Press and "
      "hold the shift key to move all layers.");
  note->setWordWrap(true);
  lg->addWidget(note);
  layersLayout->addWidget(layersGroup, 1);
  auto* info = new QGroupBox("Information");
  auto* ig = new QHBoxLayout(info);
  auto* labels = new QVBoxLayout;
  auto label = [&](const char* t) {
    auto* l = new TVkElidedLabel(t);
    labels->addWidget(l);
    return l;
  };
  LayerName1 = label("Layer Name:");
  SelectedLayer1 = label("Selected Layer:");
  LayerDimensions1 = label("Layer Dimensions:");
  LayersCount1 = label("Layers:");
  LayerPosition1 = label("Layer Position:");
  ImageDimensions1 = label("Image Dimensions:");
  ig->addLayout(labels, 1);
  Preview2 = new TVkImageView;
  Preview2->setFixedSize(44, 47);
  ig->addWidget(Preview2);
  layersLayout->addWidget(info);
  PageControl1->addTab(layersTab, "Layers");
  // Objects (the library itself is loaded by LoadObjectLibrary at start-up step 14).
  auto* objectsTab = new QWidget;
  auto* ol = new QVBoxLayout(objectsTab);
  ListViewObjects1 = new QListWidget;
  ListViewObjects1->setIconSize(QSize(16, 16));
  ListViewObjects1->setDragEnabled(true);
  ol->addWidget(ListViewObjects1, 1);
  LabelObjectsCount1 = new QLabel("Objects:");
  QFont bold = LabelObjectsCount1->font();
  bold.setBold(true);
  LabelObjectsCount1->setFont(bold);
  ol->addWidget(LabelObjectsCount1);
  Preview1 = new TVkImageView;
  Preview1->setFixedSize(64, 64);
  ol->addWidget(Preview1);
  auto* help = new QLabel(
      "Objects are added to TVarnokeView as a layer.  Drag and Drop image objects to TVarnokeView, "
      "move the objects around with the mouse(press and hold the SHIFT key to move all layers), "
      "merge the layers then save the image to a file.  See the layers tab to see a description "
      "of the layers and to modify layers after they are created.  Delete a object with the DEL "
      "Key.");
  help->setWordWrap(true);
  ol->addWidget(help);
  PageControl1->addTab(objectsTab, "Objects");
  // Notes.
  auto* notes = new QPlainTextEdit;
  notes->setPlainText(
      "Tessaly composes glyphs from layers.\n\nOpen or create a base image, drop objects or image "
      "files on it, arrange them, merge the layers and save the result.\n\nKeys: Delete removes "
      "the current layer; Ctrl+Z undoes; the mouse wheel zooms about the cursor.");
  PageControl1->addTab(notes, "Notes");
  splitter->addWidget(PageControl1);
  VarnokeView1 = new TVkImageView;
  VarnokeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  splitter->addWidget(VarnokeView1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({498, 493});
  mainLayout->addWidget(splitter, 1);

  // Bottom strip.
  auto* bottom = new QHBoxLayout;
  LabelZoomCaption = new QLabel("Zoom");
  TrackBar1 = new QSlider(Qt::Horizontal);
  // One step is one percent of zoom. VarnokeView1ViewChange clamps to the same limits, so both
  // places have to change together.
  TrackBar1->setRange(0, 4000);
  TrackBar1->setValue(100);
  TrackBar1->setTickPosition(QSlider::NoTicks);
  LabelZoom1 = new QLabel("100%");
  Grid1 = new QCheckBox("Grid");
  Grid1->setChecked(true);
  Grid1->setToolTip("Display a grid over the image");
  Fit1 = new QCheckBox("Fit");
  Fit1->setChecked(true);
  Fit1->setToolTip("Fit the image to the image dimensions");
  CheckBoxAlphaChannel1 = new QCheckBox("AlphaChannel");
  CheckBoxAlphaChannel1->setChecked(true);
  AllowOutOfBitmapMoving1 = new QCheckBox("Allow out of bitmap moving");
  AllowOutOfBitmapMoving1->setToolTip("Allow objects to be moved off the background bitmap");
  auto* exit2 = new QPushButton("Exit");
  bottom->addWidget(LabelZoomCaption);
  bottom->addWidget(TrackBar1, 1);
  bottom->addWidget(LabelZoom1);
  // The element type is written out because these pointers have different widget types, from which
  // a braced list can't deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{Grid1, Fit1, CheckBoxAlphaChannel1,
                                                    AllowOutOfBitmapMoving1, exit2})
    bottom->addWidget(w);
  mainLayout->addLayout(bottom);
  setCentralWidget(central);

  // Status bar: 11 panels.
  StatusBar1 = new TVkStatusPanels({200, 150, 150, 75, 75, 100, 75, 100, 150, 125, 50});
  statusBar()->addWidget(StatusBar1, 1);
  // The folder and the file name are shortened anyway: they give up width first.
  StatusBar1->SetShrinkable(0, 100, Qt::ElideMiddle);
  StatusBar1->SetShrinkable(1, 90, Qt::ElideRight);

  // Wiring.
  connect(New2, &QToolButton::clicked, this, [this] { New1Click(); });
  connect(Open2, &QToolButton::clicked, this, [this] { Open1Click(); });
  connect(MRFPopupMenu1, &QMenu::aboutToShow, this, [this] { MRFPopupMenu1Popup(); });
  connect(Save2, &QToolButton::clicked, this, [this] { Save1Click(); });
  connect(SaveAs2, &QToolButton::clicked, this, [this] { SaveAs1Click(); });
  connect(OpenLayers1, &QToolButton::clicked, this, [this] { OpenLayers1Click(); });
  connect(SaveLayers1, &QToolButton::clicked, this, [this] { SaveLayers1Click(); });
  connect(DeleteAllLayers1, &QToolButton::clicked, this, [this] { DeleteAllLayers1Click(); });
  connect(Merge1, &QToolButton::clicked, this, [this] { MergeLayers1Click(); });
  connect(Button1, &QToolButton::clicked, this, [this] { Exit1Click(); });
  connect(exit2, &QPushButton::clicked, this, [this] { Exit1Click(); });
  connect(BringToFront1, &QPushButton::clicked, this, [this] { BringToFront1Click(); });
  connect(SendToBack1, &QPushButton::clicked, this, [this] { SendToBack1Click(); });
  connect(Delete1, &QPushButton::clicked, this, [this] { Delete1Click(); });
  connect(ClearLayers1, &QPushButton::clicked, this, [this] { ClearLayers1Click(); });
  connect(MergeLayers2, &QPushButton::clicked, this, [this] { MergeLayers1Click(); });
  connect(AddShadow1, &QPushButton::clicked, this, [this] { AddShadow1Click(); });
  connect(AddShadows1, &QPushButton::clicked, this, [this] { AddShadows1Click(); });
  connect(DeleteShadows1, &QPushButton::clicked, this, [this] { DeleteShadows1Click(); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(Grid1, &QCheckBox::toggled, this,
          [this](bool on) { VarnokeView1->SetDisplayGridKind(on ? vkdgPixelGrid : vkdgNone); });
  connect(Fit1, &QCheckBox::toggled, this, [this](bool on) {
    VarnokeView1->SetAutoShrink(on);
    VarnokeView1->Invalidate();
    if (on)
      VarnokeView1->Fit(true);
    else
      VarnokeView1->SetZoom(100);
    // Set after the zoom calls, because VarnokeView1ViewChange enables these same three controls
    // and would undo an earlier setting. While Fit is on, the zoom can't be set by hand.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelZoomCaption, TrackBar1, LabelZoom1})
      w->setEnabled(!on);
    SetStatus(5, ZoomPanel());
  });
  connect(CheckBoxAlphaChannel1, &QCheckBox::toggled, this,
          [this](bool on) { VarnokeView1->SetEnableAlphaChannel(on); });
  // Handles only the case where no current row is left, and reports the previous row as
  // deselected. Newly selected rows are reported by the connection below, so a plain change of row
  // isn't reported here.
  connect(ListViewLayers1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) {
            if (prev && !cur)
              ListViewLayers1SelectItem(ListViewLayers1->indexOfTopLevelItem(prev), false);
          });
  connect(ListViewLayers1, &QTreeWidget::itemSelectionChanged, this, [this] {
    // A negative index means that no row is selected, and then there is nothing to report.
    const int row = LayerRowIndex();
    if (row >= 0) ListViewLayers1SelectItem(row, true);
  });
  PopupMenu1 = new QMenu(this);
  Hide1 = PopupMenu1->addAction("Hide", this, [this] { Hide1Click(); });
  Show1 = PopupMenu1->addAction("Show", this, [this] { Show1Click(); });
  connect(ListViewLayers1, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
    PopupMenu1Popup();
    // An item view gives the position relative to its viewport, not to the whole widget, so it is
    // mapped from there; otherwise the menu would be off by the height of the header.
    PopupMenu1->popup(ListViewLayers1->viewport()->mapToGlobal(p));
  });
  ShellListView1->OnDblClick = [this] { ShellListView1DblClick(); };
  connect(ShellTreeView1, &QTreeView::pressed, this, [this] { ShellTreeView1MouseDown(); });

  TVarnokeView& v = VarnokeView1->View();
  // These handlers capture the form. The layer and image handlers may still be called while the
  // view is being torn down, so the destructor clears them.
  v.OnLayerNotify = [this](TVarnokeView*, int i, TVkLayerEvent e) {
    VarnokeView1LayerNotify(i, e);
  };
  v.OnImageChange = [this](TVarnokeView*) { VarnokeView1ImageChange(); };
  VarnokeView1->OnViewChange = [this] { VarnokeView1ViewChange(); };
  VarnokeView1->OnDrawLayer = [this] { RefreshPreviews(); };
  for (TVkImageView* view : {VarnokeView1, Preview1, Preview2}) {
    view->SetBackgroundStyle(vkbsChessboard);
    view->SetAutoShrink(true);
  }
  VarnokeView1->SetSelectionBase(vksbBitmap);
  VarnokeView1->SetAutoStretch(true);
  VarnokeView1->SetViewCursor(kCursorLayers);
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers, mlResizeLayers});

  OpenDialog1.DefaultExt = "lyr";
  // A filter is a list of description and pattern pairs separated by bars. The picture dialogs get
  // theirs in FormCreate, built from the format registry.
  OpenDialog1.Filter = "Layers|*.lyr|All|*.*";
  SaveDialog1.DefaultExt = "lyr";
  SaveDialog1.Filter = "Layers|*.lyr";
  SaveDialog1.OverwritePrompt = true;
  SavePictureDialog1.OverwritePrompt = true;
  BuildComposeControls();
}

void TForm1::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&New", QKeySequence::New, this, [this] { New1Click(); });
  file->addAction("&Open...", QKeySequence::Open, this, [this] { Open1Click(); });
  // Actions kept in a member are the ones whose state is changed later, such as Save, Save As and
  // Merge in UpdateCommandStates.
  FileSave = file->addAction("&Save", QKeySequence::Save, this, [this] { Save1Click(); });
  FileSaveAs = file->addAction("Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                               [this] { SaveAs1Click(); });
  file->addAction("Save A&ll", this, [this] { SaveAll1Click(); });
  file->addSeparator();
  file->addAction("E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { Exit1Click(); });
  QMenu* edit = menuBar()->addMenu("&Edit");
  EditUndo = edit->addAction("&Undo", QKeySequence::Undo, this, [this] { Undo1Click(); });
  // The tool button, the Edit menu and the view's context menu all trigger this one action, so
  // there is a single route to Undo1Click. The connection is made here because the action doesn't
  // exist yet in BuildControls.
  connect(Undo1, &QToolButton::clicked, EditUndo, &QAction::trigger);
  QMenu* layers = menuBar()->addMenu("&Layers");
  layers->addAction("&Open", this, [this] { OpenLayers1Click(); });
  layers->addAction("&Save", this, [this] { SaveLayers1Click(); });
  layers->addAction("Bring To Front", this, [this] { BringToFront1Click(); });
  layers->addAction("Send To Back", this, [this] { SendToBack1Click(); });
  layers->addAction("Delete", this, [this] { Delete1Click(); });
  layers->addAction("Delete All", this, [this] { DeleteAllLayers1Click(); });
  LayersMerge = layers->addAction("Merge", this, [this] { MergeLayers1Click(); });
  layers->addAction("Add Shadow", this, [this] { AddShadow1Click(); });
  layers->addAction("Add Shadow To All", this, [this] { AddShadows1Click(); });
  // The view's context menu.
  PopupMenuVarnokeView1 = new QMenu(this);
  ViewUndo = PopupMenuVarnokeView1->addAction("Undo", EditUndo, &QAction::trigger);
  PopupMenuVarnokeView1->addSeparator();
  PopupMenuVarnokeView1->addAction("New", this, [this] { New1Click(); });
  PopupMenuVarnokeView1->addAction("Open", this, [this] { Open1Click(); });
  PopupMenuVarnokeView1->addAction("Save", this, [this] { Save1Click(); });
  PopupMenuVarnokeView1->addAction("SaveAs", this, [this] { SaveAs1Click(); });
  PopupMenuVarnokeView1->addAction("Save Layers", this, [this] { SaveLayers1Click(); });
  PopupMenuVarnokeView1->addSeparator();
  ViewDelete = PopupMenuVarnokeView1->addAction("Delete", this, [this] { Delete1Click(); });
  ViewDeleteAll =
      PopupMenuVarnokeView1->addAction("Delete All", this, [this] { DeleteAllLayers1Click(); });
  ViewBringToFront =
      PopupMenuVarnokeView1->addAction("Bring To Front", this, [this] { BringToFront1Click(); });
  ViewSendToBack =
      PopupMenuVarnokeView1->addAction("Send To Back", this, [this] { SendToBack1Click(); });
  ViewMerge = PopupMenuVarnokeView1->addAction("Merge", this, [this] { MergeLayers1Click(); });
  PopupMenuVarnokeView1->addAction("Add Shadow", this, [this] { AddShadow1Click(); });
  PopupMenuVarnokeView1->addSeparator();
  QMenu* viewFlip = PopupMenuVarnokeView1->addMenu("Flip");
  viewFlip->addAction("Horzontally", this, [this] { Horzontally1Click(); });
  viewFlip->addAction("Vertically", this, [this] { Vertically1Click(); });
  connect(VarnokeView1, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
    // Runs before the menu opens, so that its entries can match the current state.
    PopupMenuVarnokeView1Popup();
    PopupMenuVarnokeView1->popup(VarnokeView1->mapToGlobal(p));
  });
  BuildPixelControls();
}

// ---------- start-up and shut-down ----------

void TForm1::FormCreate() {
  AMostRecentFiles.clear();
  AUnditheredColor = clBlack;
  TVarnokeProc& proc = VarnokeView1->Proc();
  proc.SetAutoUndo(false);
  proc.SetUndoLimit(99);
  VarnokeView1->Blank();
  AIniFilename = LocalAppDataPath() + "Brennoch/Tessaly/" + "Tessaly.ini";
  // With the error code, failing to create the settings folder doesn't throw and start-up goes on.
  std::error_code ec;
  fs::create_directories(LocalAppDataPath() + "Brennoch/Tessaly", ec);
  // On a first start there is no file, and the window keeps the size set in the constructor. This
  // has to come before the folder tree is set up below, which uses the ADefaultFolder read here.
  if (fs::exists(AIniFilename)) ReadWindowSettings(AIniFilename);
  LoadRecentFiles(AIniFilename, "MRF");
  // The 32 x 32 transparent base.
  TVarnokeIO& io = VarnokeView1->IO();
  io.Params().BMP_HandleTransparency = true;
  VarnokeView1->SetHighlightedPixelColor(clBlue);
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  bmp.Allocate(32, 32, vk24RGB);
  bmp.Fill(0.0);
  // The colour was just filled with 0, so only this zero alpha makes the base transparent instead
  // of black.
  bmp.AlphaFill(0);
  // Eight bits in four samples is the combination that BitDepthText reports as RGBA.
  io.Params().BitsPerSample = 8;
  io.Params().SamplesPerPixel = 4;
  proc.SetAutoUndo(false);
  proc.SetUndoLimit(99);
  for (TVkImageView* p : {Preview1, Preview2}) {
    p->SetBackgroundStyle(vkbsChessboard);
    p->SetChessboardSize(4);
    p->IO().Params().BMP_HandleTransparency = true;
    p->SetEnableAlphaChannel(true);
    p->VkBitmap().Allocate(32, 32, vk24RGB);
    p->VkBitmap().Fill(0.0);
    p->VkBitmap().AlphaFill(0);
    p->Update();
  }
  VarnokeView1->Update();
  // The saved folder may have been deleted or unmounted since the last run, in which case the
  // desktop is shown.
  ShellTreeView1->SetFolder(fs::is_directory(ADefaultFolder) ? ADefaultFolder : DesktopPath());
  VarnokeView1->SetDisplayGridLyr(0);
  // Type 8 is ".png", so the default is Untitled.png on the desktop. The file needn't exist;
  // UpdateCommandStates checks for it and keeps Save disabled until it does.
  AFilename = DesktopPath() + "Untitled" + FileTypeExtension(8);
  VarnokeView1->View().Layer(0)->SetName(AFilename);
  // The caption names the current file from the start, as every command keeps it.
  ShowTheFile(AFilename);
  SetStatus(2, ImageSizePanel());
  SetStatus(5, ZoomPanel());
  VarnokeView1->SetEnableAlphaChannel(true);
  VarnokeView1->SetBackgroundStyle(vkbsChessboard);
  VarnokeView1->SetChessboardSize(4);
  // This is a local copy, so the changed options must be handed back to the view to take effect.
  TVkSelectionOptions opts = VarnokeView1->SelectionOptions();
  VarnokeView1->SetSelectionOptions(opts.Include(vksoSelectTranspLayers));
  // Picture dialogs: every format the registry can read or write.
  QStringList all;
  std::string filter;
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    // A format that can be neither read nor written would be a dead entry in the dialogs.
    if (!row.CanRead() && !row.CanWrite()) continue;
    QStringList pats;
    // Turns an extension list such as "tif;tiff" into "*.tif" and "*.tiff". Skipping empty parts
    // keeps a stray semicolon from producing the pattern "*.".
    for (const QString& e : QString::fromStdString(row.Extensions).split(';', Qt::SkipEmptyParts))
      pats << "*." + e.toLower();
    all << pats;
    // Each entry starts with its own bar, so the collected text can be appended straight after the
    // "All images" pair below.
    filter += "|" + row.FullName + "|" + pats.join(';').toStdString();
  }
  OpenPictureDialog1.Filter = SavePictureDialog1.Filter =
      "All images|" + all.join(';').toStdString() + filter;
  // Step 14: the object library.
  LoadObjectLibrary();
  VarnokeView1->Gestures().Pan.Enabled = true;
  VarnokeView1->Gestures().Zoom.Enabled = true;
  VarnokeView1->View().Layer(0)->SetName("Base Image");
}

// A window is shown again each time it returns from being hidden, but FormShow should run once.
// The flag also tells resizeEvent that the first fit has been made.
void TForm1::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!fShown) {
    fShown = true;
    FormShow();
  }
}

void TForm1::FormShow() {
  VarnokeView1->SetAutoShrink(false);
  VarnokeView1->Fit(true);
  // setChecked emits toggled only when the state changes, and the box is normally checked already.
  // The calls on the view are therefore made directly instead of relying on the handlers.
  Fit1->setChecked(true);
  VarnokeView1->SetDisplayGridKind(vkdgPixelGrid);
  Grid1->setChecked(true);
  UpdateCommandStates();
  SetStatus(6, BitDepthText());
}

void TForm1::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // Refits only while Fit is checked and after FormShow has run, so size changes during
  // construction don't touch the zoom.
  if (Fit1 && Fit1->isChecked() && fShown) VarnokeView1->Fit(true);
}

void TForm1::closeEvent(QCloseEvent* e) {
  // Saves while the window is still open, so the geometry and state written are those the user
  // sees.
  FormDestroy();
  QMainWindow::closeEvent(e);
}

void TForm1::FormDestroy() {
  // Both closeEvent and the destructor come here, and only the first call writes. The destructor's
  // call matters when the form is deleted without having been closed.
  if (fDestroyed) return;
  fDestroyed = true;
  SaveRecentFiles(AIniFilename, "MRF");
  WriteWindowSettings(AIniFilename);
}

void TForm1::Exit1Click() {
  close();
}

// ---------- settings ----------

void TForm1::ReadWindowSettings(const std::string& FileName) {
  TIniFile ini(FileName);
  // State codes are 0 for normal, 1 for minimized and 2 for maximized, the same as
  // WriteWindowSettings stores.
  const int state = ini.ReadInteger("Window", "State", 0);
  if (state == 1) {
    show();
    showMinimized();
  } else if (state == 2) {
    setWindowState(Qt::WindowMaximized);
  }
  // For a maximized window the stored position and size are ignored, since applying them would
  // work against the maximized state.
  if (state != 2) {
    const int left = ini.ReadInteger("Window", "Left", 0),
              top = ini.ReadInteger("Window", "Top", 0);
    const int height = ini.ReadInteger("Window", "Height", 768),
              width = ini.ReadInteger("Window", "Width", 1024);
    move(left, top);
    resize(width, height);
  }
  ADefaultFolder = ini.ReadString("Default", "Path", DesktopPath());
}

void TForm1::WriteWindowSettings(const std::string& FileName) {
  TIniFile ini(FileName);
  const QRect r = frameGeometry();
  ini.WriteInteger("Window", "Left", r.left());
  ini.WriteInteger("Window", "Top", r.top());
  ini.WriteInteger("Window", "Width", r.width());
  ini.WriteInteger("Window", "Height", r.height());
  ini.WriteInteger("Window", "State", isMinimized() ? 1 : isMaximized() ? 2 : 0);
  // Remembers the folder shown in the tree, which FormCreate opens again on the next start.
  ADefaultFolder = ShellTreeView1->Folder();
  ini.WriteString("Default", "Path", ADefaultFolder);
}

void TForm1::LoadRecentFiles(const std::string& FileName, const std::string& Section) {
  TIniFile ini(FileName);
  AMostRecentFiles.clear();
  // Files are stored under the keys 1, 2, 3 and so on. Reading stops at the first missing or empty
  // key, so a gap hides everything after it, and no key above 99 is read.
  for (int n = 1; n <= 99; ++n) {
    const std::string v = ini.ReadString(Section, std::to_string(n), "");
    if (v.empty()) break;
    // Paths that differ only in upper and lower case count as the same file, and the first one
    // keeps its place.
    const bool known =
        std::any_of(AMostRecentFiles.begin(), AMostRecentFiles.end(), [&](const std::string& s) {
          return QString::fromStdString(s).compare(QString::fromStdString(v),
                                                   Qt::CaseInsensitive) == 0;
        });
    if (!known) AMostRecentFiles.push_back(v);
  }
}

void TForm1::SaveRecentFiles(const std::string& FileName, const std::string& Section) {
  // These two strings are menu entries, not files; left in, they would be written out and come
  // back as recent files.
  std::erase(AMostRecentFiles, std::string("-"));
  std::erase(AMostRecentFiles, std::string("Clear Recent"));
  TIniFile ini(FileName);
  // Old keys must go first. If the list shrank from five files to three, keys 4 and 5 would
  // otherwise remain and be loaded again.
  ini.EraseSection(Section);
  for (size_t k = 1; k <= AMostRecentFiles.size(); ++k)
    ini.WriteString(Section, std::to_string(k), AMostRecentFiles[k - 1]);
  if (AMostRecentFiles.empty()) ini.AddSection(Section);  // the section stays, empty
}

// ---------- zoom and states ----------

void TForm1::TrackBar1Change() {
  // Setting the zoom can come back through VarnokeView1ViewChange, which may move the slider and
  // call this again. The flag ends that loop.
  if (fInTrackBar) return;
  fInTrackBar = true;
  VarnokeView1->SetZoom(TrackBar1->value());
  LabelZoom1->setText(QString::fromStdString(FormatThousands(TrackBar1->value()) + "%"));
  fInTrackBar = false;
}

void TForm1::VarnokeView1ViewChange() {
  // A view change switches the zoom controls on, so code that wants them disabled has to do so
  // after its own zoom calls, as the Fit handler does.
  for (QWidget* w : std::initializer_list<QWidget*>{LabelZoomCaption, TrackBar1, LabelZoom1})
    w->setEnabled(true);
  const long long z = Round(VarnokeView1->Zoom());
  // Setting the position runs the change handler when the value changes: a zoom that is not a
  // whole percent snaps to one, and one above 4000 % comes back to 4000 %.
  const int clamped = int(std::clamp<long long>(z, 0, 4000));
  // At a zoom of 33.4 the slider moves to 33, and TrackBar1Change then sets the view to exactly
  // 33. If the slider already stands at the value nothing is set, so the exchange comes to rest.
  if (TrackBar1->value() != clamped) TrackBar1->setValue(clamped);
  SetStatus(5, "Zoom: " + FormatThousands(z) + "%");
}

// Derives the state of the commands from the selected row I, the layer count N including the base
// layer, the modified flag M and the undo state U. It keeps no state of its own, so it can be
// called after any change.
void TForm1::UpdateCommandStates() {
  const int I = LayerRowIndex();
  const int N = VarnokeView1->View().LayersCount();
  const bool M = VarnokeView1->VkBitmap().Modified();
  const bool U = VarnokeView1->Proc().CanUndo();
  BringToFront1->setEnabled(I + 1 < N - 1 && N > 1);
  SendToBack1->setEnabled(I > 0);
  // More than one layer means that something lies above the base for these commands to work on.
  for (QWidget* w : std::initializer_list<QWidget*>{SaveLayers1, DeleteAllLayers1, Merge1, Flip1,
                                                    Delete1, MergeLayers2, ClearLayers1, AddShadow1,
                                                    AddShadows1, DeleteShadows1})
    w->setEnabled(N > 1);
  LayersMerge->setEnabled(N > 1);
  // Saving in place needs a file that already exists, unsaved changes and no layers above the
  // base, so layers have to be merged or deleted first. Save As drops only the condition on the
  // file.
  const bool saveable = fs::exists(AFilename) && M && N == 1;
  FileSave->setEnabled(saveable);
  Save2->setEnabled(saveable);
  FileSaveAs->setEnabled(M && N == 1);
  SaveAs2->setEnabled(M && N == 1);
  Undo1->setEnabled(U);
  ViewUndo->setEnabled(U);
}

// Only 8 bits in 4 samples is named RGBA. Everything else shows the product, so 8 bits in 3
// samples reads "RGB-24bit" and 16 bits in 3 samples "RGB-48bit".
std::string TForm1::BitDepthText() {
  const TIOParams& p = VarnokeView1->IO().Params();
  if (p.BitsPerSample == 8 && p.SamplesPerPixel == 4) return "RGBA-32bit";
  return "RGB-" + std::to_string(p.BitsPerSample * p.SamplesPerPixel) + "bit";
}

std::string TForm1::StatusText(int Panel) const {
  return StatusBar1->Text(Panel);
}

void TForm1::SetStatus(int Panel, const std::string& Text) {
  StatusBar1->SetText(Panel, Text);
}

void TForm1::ClearStatusPanels() {
  StatusBar1->Clear();
}

// With a comma as the locale's separator, 1024 by 768 gives "1,024 pixels x 768 pixels".
std::string TForm1::SizeText(int W, int H) const {
  return FormatThousands(W) + " pixels x " + FormatThousands(H) + " pixels";
}

std::string TForm1::ImageSizePanel() const {
  TVkBitmap& b = VarnokeView1->VkBitmap();
  return "Image: " + SizeText(b.Width(), b.Height());
}

// Rounds to a whole percent and words the text as VarnokeView1ViewChange does, so panel 5 reads
// the same whichever of them wrote it.
std::string TForm1::ZoomPanel() const {
  return "Zoom: " + FormatThousands(Round(VarnokeView1->Zoom())) + "%";
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application and sees the events of every object in it. Keys pressed
  // while a dialog or another window is active are left alone.
  if (event->type() == QEvent::KeyPress && isActiveWindow()) {
    auto* k = static_cast<QKeyEvent*>(event);
    // A key that no widget takes travels up through the parents: the form handles it where it
    // starts, at the focused widget (or the form itself when nothing has the focus).
    QWidget* focus = QApplication::focusWidget();
    auto* w = qobject_cast<QWidget*>(watched);
    // The same key press passes through here again for each parent it travels up to. Accepting
    // only the focused widget, or the form when nothing has the focus, makes FormKeyDown run once
    // per press.
    if (w && w->window() == this && (w == focus || (!focus && w == this))) FormKeyDown(k->key());
  }
  // The base class returns false, so the key still reaches the focused widget after the form has
  // seen it, and typing in a field keeps working.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessaly
