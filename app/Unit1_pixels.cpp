// TForm1: the pixel tools and view modes. Paint mode with its colour box, swatch and alpha
// controls, painting single pixels (one undo entry per mouse event), undo, flips, the 32-, 24-
// and 8-bit commands, the mouse modes of the Select drop-down and menu with their gesture
// flags, and the pixel position in the status bar.
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <array>
#include <stdexcept>

#include "app/Unit1.h"
#include "app/view/vkcursors.h"
#include "bitmap/vkcolorconv.h"
#include "proc/varnokeproc.h"

namespace tessaly {

namespace {

// Builds the pixel tool row and its menu twins, then turns their signals into changes on the view,
// its bitmap and its undo list. Alpha has one path: slider, arrows and check box write the text of
// Alpha1, whose change handler updates the slider, the swatch and the pen. Mouse events reach
// PaintPixel, which writes only while paint mode is on and fPainting marks a left-button stroke.
// Mode commands replace the view's interaction sets and gesture flags, then set the ticks.
// BuildPixelControls must run before the other handlers, since it creates the widgets and actions
// they use.
struct NamedColor {
  const char* Name;
  TColor Color;
};
constexpr std::array<NamedColor, 16> kPenColors{{{"Black", clBlack},
                                                 {"Maroon", clMaroon},
                                                 {"Green", clGreen},
                                                 {"Olive", clOlive},
                                                 {"Navy", clNavy},
                                                 {"Purple", clPurple},
                                                 {"Teal", clTeal},
                                                 {"Gray", clGray},
                                                 {"Silver", clSilver},
                                                 {"Red", clRed},
                                                 {"Lime", clLime},
                                                 {"Yellow", clYellow},
                                                 {"Blue", clBlue},
                                                 {"Fuchsia", clFuchsia},
                                                 {"Aqua", clAqua},
                                                 {"White", clWhite}}};

// TColor keeps red in the low byte and blue in the third, the reverse of the usual RRGGBB order.
// So 0x800000 gives red 0, green 0, blue 128. ColorToRGB comes first because a system colour is an
// index rather than channel bytes.
QColor ToQColor(TColor c) {
  c = ColorToRGB(c);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QIcon ColorIcon(TColor c, int size) {
  QPixmap p(size, size);
  p.fill(ToQColor(c));
  QPainter painter(&p);
  painter.setPen(Qt::darkGray);
  // A one-pixel outline covers one pixel more than the width and height given, so size - 1 keeps
  // it inside the pixmap: for size 12 it runs over pixels 0 to 11.
  painter.drawRect(0, 0, size - 1, size - 1);
  return QIcon(p);
}

}  // namespace

// Needs the view, the menu bar and the central widget to exist already. Start values are set
// before any signal is connected, so filling in the controls doesn't run the change handlers half
// way through the setup.
void TForm1::BuildPixelControls() {
  Paint1 = new QToolButton;
  Paint1->setText("Paint");
  Paint1->setCheckable(true);
  Paint1->setToolTip("Paint pixel color and alpha");
  PenColor1 = new QComboBox;
  // The colour travels with the entry as an unsigned item value. PenColor and SelectPenColor read
  // it back with toUInt, so a new entry has to store the same type.
  for (const NamedColor& c : kPenColors)
    PenColor1->addItem(ColorIcon(c.Color, 12), c.Name, QVariant::fromValue(uint(c.Color)));
  PenColor1->setToolTip("The paint colour");
  Shape1 = new QToolButton;
  Shape1->setToolTip("Dithered Color");
  Shape1->setFixedSize(26, 26);
  Shape1->setIconSize(QSize(20, 20));
  Alpha1 = new QLineEdit("255");
  Alpha1->setFixedWidth(40);
  Alpha1->setToolTip("Alpha of the painted pixels: 0 transparent to 255 opaque");
  UpDown1 = new QWidget;
  auto* ud = new QVBoxLayout(UpDown1);
  ud->setContentsMargins(0, 0, 0, 0);
  ud->setSpacing(0);
  UpDown1Up = new QToolButton;
  UpDown1Up->setArrowType(Qt::UpArrow);
  UpDown1Down = new QToolButton;
  UpDown1Down->setArrowType(Qt::DownArrow);
  UpDown1->setToolTip("Alpha value");
  for (QToolButton* b : {UpDown1Up, UpDown1Down}) {
    b->setToolTip("Alpha value");
    b->setFixedSize(16, 12);
    b->setAutoRepeat(true);
    ud->addWidget(b);
  }
  TrackBar2 = new QSlider(Qt::Horizontal);
  TrackBar2->setRange(0, 255);
  TrackBar2->setValue(255);
  TrackBar2->setFixedWidth(120);
  TrackBar2->setToolTip("Alpha");
  Transparent1 = new QCheckBox("Transparent");
  SpeedSelect1 = new QToolButton;
  SpeedSelect1->setCheckable(true);
  SpeedSelect1->setChecked(true);
  SpeedSelect1->setText("Layer");
  SpeedSelect1->setToolTip("Select layer or no selection");
  PopupMenuSelect1 = new QMenu(this);
  // The handler hangs on triggered, which a plain setChecked doesn't emit. CheckSelectEntry can
  // therefore move the ticks without starting another mode change.
  auto entry = [this](const char* caption, void (TForm1::*handler)()) {
    QAction* a = PopupMenuSelect1->addAction(caption);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  SelectNone1 = entry("Select None", &TForm1::SelectNone1Click);
  PopupMenuSelect1->addSeparator();
  SelectRect1 = entry("Select", &TForm1::SelectRect1Click);
  SelectZoom1 = entry("Zoom", &TForm1::SelectZoom1Click);
  SelectScroll1 = entry("Scroll", &TForm1::SelectScroll1Click);
  SelectPolygon1 = entry("Polygon", &TForm1::SelectPolygon1Click);
  SelectCircle1 = entry("Circle", &TForm1::SelectCircle1Click);
  ZoomSelection1 = entry("Zoom Selection", &TForm1::ZoomSelection1Click);
  SelectMagicWand1 = entry("Magic Wand", &TForm1::SelectMagicWand1Click);
  SelectLasso1 = entry("Lasso", &TForm1::SelectLasso1Click);
  MoveLayers1 = entry("Move Layers", &TForm1::MoveLayers1Click);
  RotateLayers1 = entry("Rotate Layers", &TForm1::RotateLayers1Click);
  MoveLayers1->setChecked(true);
  // The second row of the top strip: Select, Layer, Flip, Convert, Paint, the colour and alpha.
  auto split = [this](const char* caption, QMenu* menu, const char* tip) {
    auto* b = new QToolButton;
    b->setText(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    if (tip) b->setToolTip(tip);
    // MenuButtonPopup opens the menu from the arrow part only; this connection makes a click on
    // the caption open it too.
    connect(b, &QToolButton::clicked, b, &QToolButton::showMenu);
    return b;
  };
  Select1 = split("Select", PopupMenuSelect1, nullptr);
  PopupMenuFlip1 = new QMenu(this);
  PopupMenuFlip1->addAction("Horzontally", this, [this] { Horzontally1Click(); });
  PopupMenuFlip1->addAction("Vertically", this, [this] { Vertically1Click(); });
  Flip1 = split("Flip", PopupMenuFlip1, "Flip the image");
  PopupMenuConvert1 = new QMenu(this);
  // Used for both the drop-down and the Edit menu so that the two stay alike. The inner lambdas
  // capture the form itself, not this local helper, and so remain valid after the function
  // returns.
  auto convertEntries = [this](QMenu* menu) {
    menu->addAction("32-Bit", this, [this] { N32Bit1Click(); });
    menu->addAction("24-Bit", this, [this] { N24Bit1Click(); });
    menu->addAction("8-Bit", this, [this] { N8Bit1Click(); });
  };
  convertEntries(PopupMenuConvert1);
  Convert1 = split("Convert", PopupMenuConvert1, nullptr);
  auto* row = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{
           Select1, SpeedSelect1, Flip1, Convert1, Paint1, new QLabel("Color"), PenColor1, Shape1,
           new QLabel("Alpha"), Alpha1, UpDown1, TrackBar2, Transparent1})
    row->addWidget(w);
  row->addStretch();
  if (auto* main = qobject_cast<QVBoxLayout*>(centralWidget()->layout()))
    main->insertLayout(1, row);
  SetSwatch(AUnditheredColor);

  // Edit: Flip, Convert and Paint after Undo; the Select menu (radio entries).
  QMenu* edit = nullptr;
  // The Edit menu is found by its exact caption, ampersand included. If no menu matches, its
  // entries are skipped and Paint2 isn't created here, which is why SetPaintMode tests the
  // pointer.
  for (QAction* a : menuBar()->actions())
    if (a->menu() && a->text() == "&Edit") edit = a->menu();
  if (edit) {
    edit->addSeparator();
    QMenu* flip = edit->addMenu("Flip");
    flip->addAction("Horzontal", this, [this] { Horzontally1Click(); });
    flip->addAction("Vertical", this, [this] { Vertically1Click(); });
    convertEntries(edit->addMenu("Convert"));
    Paint2 = edit->addAction("Paint");
    Paint2->setCheckable(true);
    connect(Paint2, &QAction::triggered, this, [this] { Paint2Click(); });
  }
  // The Select menu names two entries apart from the drop-down, and its checks follow the
  // drop-down's (none checked after Select None).
  QMenu* selectMenu = menuBar()->addMenu("&Select");
  auto* group = new QActionGroup(this);
  // Plain exclusivity would refuse to untick the last entry, and Select None needs the menu to be
  // able to show no tick at all.
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction* src : PopupMenuSelect1->actions()) {
    if (src->isSeparator()) {
      selectMenu->addSeparator();
      continue;
    }
    const QString caption = src == SelectNone1      ? QString("None")
                            : src == ZoomSelection1 ? QString("Zoom Select")
                                                    : src->text();
    QAction* a = selectMenu->addAction(caption);
    a->setCheckable(true);
    // MoveLayers1 was ticked before the toggled connection below existed, so its twin has to be
    // given the starting state by hand.
    a->setChecked(src == MoveLayers1);
    group->addAction(a);
    // A menu click triggers the drop-down action, which runs the handler; ticks come back through
    // toggled. As setChecked doesn't emit triggered, the two connections can't call each other in
    // a circle.
    connect(a, &QAction::triggered, src, &QAction::trigger);
    connect(src, &QAction::toggled, a, &QAction::setChecked);
  }

  connect(Paint1, &QToolButton::clicked, this, [this] { Paint1Click(); });
  // activated reports a choice by the user, not a setCurrentIndex call. SelectPenColor can thus
  // change the entry without overwriting AUnditheredColor through PenColor1Select.
  connect(PenColor1, &QComboBox::activated, this, [this] { PenColor1Select(); });
  connect(Shape1, &QToolButton::clicked, this, [this] { Shape1MouseDown(); });
  // textChanged also fires when code sets the text, unlike textEdited. The slider, the arrows and
  // the Transparent box depend on that to have their value applied.
  connect(Alpha1, &QLineEdit::textChanged, this, [this] { Alpha1Change(); });
  connect(TrackBar2, &QSlider::valueChanged, this, [this] { TrackBar2Change(); });
  connect(Transparent1, &QCheckBox::clicked, this, [this] { Transparent1Click(); });
  connect(UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1Click(true); });
  connect(UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1Click(false); });
  connect(SpeedSelect1, &QToolButton::clicked, this, [this] { SpeedSelect1Click(); });
  VarnokeView1->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    VarnokeView1MouseDown(b, x, y);
  };
  VarnokeView1->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) {
    VarnokeView1MouseMove(x, y);
  };
  // Releasing the left button ends the stroke, so later moves no longer paint even if another
  // button is still held.
  VarnokeView1->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
    if (b == Qt::LeftButton) fPainting = false;
  };
  VarnokeView1->OnMouseLeave = [this] { VarnokeView1MouseLeave(); };
}

// ---------- colour and alpha ----------

TColor TForm1::PenColor() const {
  return TColor(PenColor1->currentData().toUInt());
}

// Selects a named entry when the colour matches one exactly, otherwise the custom one. The custom
// entry is left out of the search because its stored colour is replaced at each use. Inserting it
// moves the named entries down by one, so don't keep indexes into this list.
void TForm1::SelectPenColor(TColor Color) {
  for (int i = 0; i < PenColor1->count(); ++i)
    if (TColor(PenColor1->itemData(i).toUInt()) == Color && PenColor1->itemText(i) != "Custom") {
      PenColor1->setCurrentIndex(i);
      return;
    }
  // A blended colour is selected as the custom entry, kept first in the list.
  if (PenColor1->itemText(0) != "Custom") PenColor1->insertItem(0, "Custom");
  PenColor1->setItemData(0, QVariant::fromValue(uint(Color)));
  PenColor1->setItemIcon(0, ColorIcon(Color, 12));
  PenColor1->setCurrentIndex(0);
}

void TForm1::SetSwatch(TColor Color) {
  fSwatchColor = Color;
  Shape1->setIcon(ColorIcon(Color, 20));
}

// Checks only that the text is an integer: "300" succeeds and returns 300, so the range is left to
// the callers. On failure the user gets a message and Alpha keeps its old value.
bool TForm1::AlphaValue(int& Alpha) {
  bool ok = false;
  const int a = Alpha1->text().trimmed().toInt(&ok);
  if (!ok) {
    fPlatform->MessageBox("'" + Alpha1->text().toStdString() + "' is not a valid integer value",
                          "Error", mtError, mbOK);
    return false;
  }
  Alpha = a;
  return true;
}

// Turns a range_error from the blend into a message and a false result. Out is not assigned in
// that case, so callers may read it only after true.
bool TForm1::Dithered(TColor Color, int Alpha, TColor& Out) {
  try {
    Out = DitheredColor(Color, Alpha);
    return true;
  } catch (const std::range_error& e) {
    fPlatform->MessageBox(e.what(), "Error", mtError, mbOK);
    return false;
  }
}

// The chosen colour becomes the new base for blending even when the alpha text is bad; only the
// swatch then stays as it was.
void TForm1::PenColor1Select() {
  AUnditheredColor = PenColor();
  int a = 0;
  TColor c;
  if (AlphaValue(a) && Dithered(AUnditheredColor, a, c)) SetSwatch(c);
}

// The dialog starts from the colour the swatch shows, and cancelling it leaves pen and swatch
// untouched.
void TForm1::Shape1MouseDown() {
  TColor c = fSwatchColor;
  if (!fPlatform->ChooseColor(c)) return;
  SelectPenColor(c);
  int a = 0;
  TColor d;
  if (AlphaValue(a) && Dithered(c, a, d)) SetSwatch(d);
}

void TForm1::Alpha1Change() {
  int a = 0;
  if (!AlphaValue(a)) return;
  {
    // Without the blocker the slider would write its clamped value back into the field being typed
    // in. With the text "300" the slider goes to 255 and the text stays 300.
    const QSignalBlocker quiet(TrackBar2);
    TrackBar2->setValue(std::clamp(a, 0, 255));
  }
  TColor c;
  // The blend starts from AUnditheredColor, not from PenColor, because the last step here makes
  // the blended colour the pen. Starting from the pen would blend an already blended colour again
  // at each alpha change.
  if (!Dithered(AUnditheredColor, a, c)) return;
  SetSwatch(c);
  SelectPenColor(c);
}

// Setting the text runs Alpha1Change, which does the real work; its blocked slider update keeps
// this from coming back here.
void TForm1::TrackBar2Change() {
  Alpha1->setText(QString::number(TrackBar2->value()));
}

void TForm1::Transparent1Click() {
  Alpha1->setText(Transparent1->isChecked() ? "0" : "255");
}

// Text that isn't a number counts as 255, without a message: "abc" gives 254 on down, and on up
// 256 clamped to 255. Numbers outside the range return to it, so "300" on down becomes 299 and
// then 255.
void TForm1::UpDown1Click(bool Up) {
  bool ok = false;
  const int a = Alpha1->text().trimmed().toInt(&ok);
  Alpha1->setText(QString::number(std::clamp((ok ? a : 255) + (Up ? 1 : -1), 0, 255)));
}

// ---------- paint mode and painting ----------

void TForm1::SetPaintMode(bool Down) {
  // Setting both checks keeps the button and the menu entry in step whichever was used. Their
  // handlers listen to clicked and triggered, so this doesn't call back into SetPaintMode.
  Paint1->setChecked(Down);
  if (Paint2) Paint2->setChecked(Down);
  if (Down) {
    VarnokeView1->SetViewCursor(kCursorPaint);
    // The layer interactions are emptied so that a drag paints instead of moving the layer;
    // leaving paint mode puts layer moving back.
    VarnokeView1->SetMouseInteractLayers({});
    CheckSelectEntry(SelectNone1, false);
    SpeedSelect1->setChecked(false);
    SpeedSelect1->setText("None");
  } else {
    VarnokeView1->SetViewCursor(kCursorLayers);
    VarnokeView1->SetMouseInteractLayers({mlMoveLayers});
    CheckSelectEntry(MoveLayers1, false);
    SpeedSelect1->setChecked(true);
    SpeedSelect1->setText("Layers");
  }
}

// A checkable button flips before it emits clicked, so isChecked is already the state the user
// asked for. Paint2Click relies on the same order for its action.
void TForm1::Paint1Click() {
  SetPaintMode(Paint1->isChecked());
}

void TForm1::Paint2Click() {
  SetPaintMode(Paint2->isChecked());
}

// Tests everything before touching the bitmap or the undo list, so a rejected event leaves no undo
// entry. Report is true for a press and false for a move. X and Y are view coordinates, converted
// through the current layer.
void TForm1::PaintPixel(int X, int Y, bool Report) {
  if (!Paint1->isChecked() || !VarnokeView1->MouseCapture() || !fPainting) return;
  TVarnokeView& v = VarnokeView1->View();
  TVkLayer* l = v.CurrentLayer();
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  const int x = l->ConvXScr2Bmp(X), y = l->ConvYScr2Bmp(Y);
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
  // A bad alpha text is reported on the press only, not again on every move.
  int a = 0;
  if (Report) {
    if (!AlphaValue(a)) return;
  } else {
    bool ok = false;
    a = Alpha1->text().trimmed().toInt(&ok);
    if (!ok) return;
  }
  // The test has to come before the cast to uint8_t below, which would wrap 256 to 0 and turn an
  // opaque request into a fully transparent pixel.
  if (a < 0 || a > 255) {
    if (Report) fPlatform->MessageBox("Range check error", "Error", mtError, mbOK);
    return;
  }
  TVarnokeProc& proc = VarnokeView1->Proc();
  // The undo entry must be saved before the pixel is written, or it would hold the new colour. The
  // caption numbers it from the current count: with two entries stored, this one ends in 3.
  proc.SaveUndo("Paint Color And Alpha " + std::to_string(proc.UndoCount() + 1), vkuImage, false, 0,
                nullptr);
  // x and y count from the layer's own corner, so the layer position is added for the highlight. A
  // layer at 10 with pixel 3 under the mouse gives 13.
  VarnokeView1->SetHighlightedPixel({x + l->PosX(), y + l->PosY()});
  bmp.AlphaChannel();  // a bitmap without one gets it fully opaque first
  // This writes the colour selected in the list, which after an alpha change is the blended one,
  // while the alpha goes separately into the alpha channel.
  bmp.SetPixels(x, y, TColor2TRGB(PenColor()));
  bmp.SetAlpha(x, y, uint8_t(a));
  VarnokeView1->Update();
  bmp.SetModified(true);
  RefreshPreviews();
  UpdateCommandStates();
}

void TForm1::VarnokeView1MouseDown(Qt::MouseButton Button, int X, int Y) {
  // Assigned on each press rather than only set, so pressing another button also ends a
  // left-button stroke.
  fPainting = Button == Qt::LeftButton;
  PaintPixel(X, Y, true);
}

void TForm1::VarnokeView1MouseMove(int X, int Y) {
  TVarnokeView& v = VarnokeView1->View();
  TVkLayer* l = v.CurrentLayer();
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  const int x = l->ConvXScr2Bmp(X), y = l->ConvYScr2Bmp(Y);
  if (x < 0 || y < 0 || x > bmp.Width() - 1 || y > bmp.Height() - 1) {
    SetStatus(3, "");
    SetStatus(4, "");
    return;
  }
  // Bitmap positions start at 0 and the status bar counts from 1, so the first pixel reads "X: 1"
  // and the last one equals the width.
  SetStatus(3, "X: " + std::to_string(x + 1));
  SetStatus(4, "Y: " + std::to_string(y + 1));
  if (!Paint1->isChecked()) {
    // The position -1, -1 lies outside any bitmap and serves as "no pixel highlighted", here and
    // when the mouse leaves the view.
    VarnokeView1->SetHighlightedPixel({-1, -1});
    return;
  }
  VarnokeView1->SetHighlightedPixel({x + l->PosX(), y + l->PosY()});
  PaintPixel(X, Y, false);
}

void TForm1::VarnokeView1MouseLeave() {
  VarnokeView1->SetHighlightedPixel({-1, -1});
  VarnokeView1->Invalidate();
  SetStatus(3, "");
  SetStatus(4, "");
}

// ---------- undo, flip, convert ----------

void TForm1::Undo1Click() {
  TVarnokeProc& proc = VarnokeView1->Proc();
  // View and previews are refreshed only when something was undone; the command states are updated
  // either way.
  if (proc.CanUndo()) {
    proc.Undo(false);
    proc.ClearUndo();
    VarnokeView1->Update();
    RefreshPreviews();
  }
  UpdateCommandStates();
}

void TForm1::FlipCurrentLayer(TFlipDir Direction) {
  TVarnokeProc& proc = VarnokeView1->Proc();
  // Saved before the flip, so that the entry holds the unflipped image. The command states follow
  // at once because the undo list has just changed.
  proc.SaveUndo(vkuImage, false);
  UpdateCommandStates();
  proc.Flip(Direction);
  VarnokeView1->Update();
  RefreshPreviews();
}

void TForm1::Horzontally1Click() {
  FlipCurrentLayer(fdHorizontal);
}

void TForm1::Vertically1Click() {
  FlipCurrentLayer(fdVertical);
}

void TForm1::N32Bit1Click() {
  TVkBusy busy(*fPlatform);
  TIOParams& p = VarnokeView1->IO().Params();
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 4;
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  // White stands in when the bitmap has no pixels, because c is also stored below as the
  // background or transparent colour of several file formats.
  TRGB c{255, 255, 255};
  if (bmp.Width() > 0 && bmp.Height() > 0) {
    // The key colour is the first pixel of the last row, at 0, 479 in a 640 by 480 image. It is
    // passed as both ends of the colour range, so the range spans that single colour.
    c = bmp.Pixels(0, bmp.Height() - 1);
    VarnokeView1->Proc().SetTransparentColors(c, c, 0);
  }
  if (p.BitsPerSample * p.SamplesPerPixel == 32) {
    VarnokeView1->SetBackgroundStyle(vkbsChessboard);
    VarnokeView1->SetBackground(clBtnFace);
  } else {
    VarnokeView1->SetBackgroundStyle(vkbsSolid);
    VarnokeView1->SetBackground(clWhite);
  }
  p.BMP_HandleTransparency = true;
  p.CUR_Background = p.ICO_Background = p.GIF_TranspColor = p.PNG_Background = p.TGA_Background = c;
  VarnokeView1->Update();
  VarnokeView1->VkBitmap().SetModified(true);
  RefreshPreviews();
  UpdateCommandStates();
  SetStatus(6, BitDepthText());
}

void TForm1::N24Bit1Click() {
  TVkBusy busy(*fPlatform);
  TIOParams& p = VarnokeView1->IO().Params();
  p.BitsPerSample = 8;
  // Three samples of 8 bits make the 24, leaving no room for a fourth alpha sample; the alpha
  // channel is therefore removed as well.
  p.SamplesPerPixel = 3;
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  if (bmp.HasAlphaChannel()) bmp.RemoveAlphaChannel(false);
  VarnokeView1->Update();
  RefreshPreviews();
  SetStatus(6, BitDepthText());
}

void TForm1::N8Bit1Click() {
  TVkBusy busy(*fPlatform);
  std::array<TRGB, 256> palette{};  // asked for, then left unused
  // The count has to match the array length, since the bare pointer carries no size with it.
  VarnokeView1->Proc().ConvertToPalette(256, palette.data(), vkOrdered);
  TIOParams& p = VarnokeView1->IO().Params();
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  if (bmp.HasAlphaChannel()) bmp.RemoveAlphaChannel(false);
  VarnokeView1->Update();
  RefreshPreviews();
  SetStatus(6, BitDepthText());
}

// ---------- mouse modes ----------

void TForm1::CheckSelectEntry(QAction* Entry, bool UncheckOthers) {
  // Without UncheckOthers the earlier ticks in the drop-down stay. The Select menu still shows one
  // at most, as its group unticks the rest when a twin is checked.
  if (UncheckOthers)
    for (QAction* a : PopupMenuSelect1->actions()) a->setChecked(false);
  // Clicking an entry that was already ticked unticks it before its handler runs; this puts the
  // tick back. A null Entry is allowed and ticks nothing.
  if (Entry) Entry->setChecked(true);
}

// Sets all four flags on each call, so nothing carries over from the previous mode. Layer rotation
// by gesture has no parameter and is switched off every time.
void TForm1::SetGestures(bool Pan, bool Zoom, bool LayerMove) {
  TVkGestures& g = VarnokeView1->Gestures();
  g.Pan.Enabled = Pan;
  g.Zoom.Enabled = Zoom;
  g.LayerRotate.Enabled = false;
  g.LayerMove.Enabled = LayerMove;
}

// Replaces the whole general set with the one mode, so two of these modes never run together
// through here. The layer interactions aren't touched, and a single flag drives both pan and zoom.
void TForm1::SetGeneralMode(TVkMouseInteractItem Mode, QAction* Entry, bool PanZoom) {
  VarnokeView1->SetMouseInteractGeneral({Mode});
  SetGestures(PanZoom, PanZoom, false);
  CheckSelectEntry(Entry, false);
}

void TForm1::SelectNone1Click() {
  VarnokeView1->SetMouseInteractGeneral({});
  SetGestures(false, false, false);
  // A null entry together with true clears every tick, including the one the click has just put on
  // Select None itself.
  CheckSelectEntry(nullptr, true);
  VarnokeView1->Deselect();
  SpeedSelect1->setChecked(false);
}

void TForm1::SelectRect1Click() {
  // Written out instead of using SetGeneralMode because this mode also clears the other ticks,
  // which the helper doesn't do.
  VarnokeView1->SetMouseInteractGeneral({miSelect});
  SetGestures(true, true, false);
  CheckSelectEntry(SelectRect1, true);
  VarnokeView1->SetAutoShrink(false);
}

void TForm1::SelectZoom1Click() {
  SetGeneralMode(miZoom, SelectZoom1, true);
  VarnokeView1->SetAutoShrink(false);
}

void TForm1::SelectScroll1Click() {
  SetGeneralMode(miScroll, SelectScroll1, true);
  VarnokeView1->SetAutoShrink(false);
}

void TForm1::SelectPolygon1Click() {
  SetGeneralMode(miSelectPolygon, SelectPolygon1, true);
}

void TForm1::SelectCircle1Click() {
  SetGeneralMode(miSelectCircle, SelectCircle1, true);
}

void TForm1::ZoomSelection1Click() {
  // The one caller of SetGeneralMode that passes false, so pan and zoom gestures are off while a
  // zoom area is being selected.
  SetGeneralMode(miSelectZoom, ZoomSelection1, false);
}

void TForm1::SelectMagicWand1Click() {
  SetGeneralMode(miSelectMagicWand, SelectMagicWand1, true);
}

void TForm1::SelectLasso1Click() {
  SetGeneralMode(miSelectLasso, SelectLasso1, true);
}

void TForm1::MoveLayers1Click() {
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers});
  SetGestures(false, false, true);
  CheckSelectEntry(MoveLayers1, true);
  SpeedSelect1->setChecked(true);
}

void TForm1::RotateLayers1Click() {
  // Moving is listed again because the call replaces the set; with rotation alone, layers could no
  // longer be dragged in this mode.
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers, mlRotateLayers});
  SetGestures(false, false, true);
  CheckSelectEntry(RotateLayers1, false);
}

void TForm1::SpeedSelect1Click() {
  if (SpeedSelect1->isChecked()) {
    // The button allows resizing as well as moving, whereas the Move Layers entry allows moving
    // only, although both tick the same entry.
    VarnokeView1->SetMouseInteractLayers({mlMoveLayers, mlResizeLayers});
    SetGestures(false, false, true);
    SpeedSelect1->setText("Layer");
    CheckSelectEntry(MoveLayers1, false);
  } else {
    VarnokeView1->SetMouseInteractLayers({});
    SetGestures(false, false, false);
    SpeedSelect1->setText("None");
    CheckSelectEntry(SelectNone1, false);
  }
}

}  // namespace tessaly
