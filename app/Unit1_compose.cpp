// TForm1: composition by drag and drop. The object library of the Objects tab, the view's
// drag-over and drop handlers (objects, layer rows, files from the file list or from a desktop
// file manager), the object button and the icon-size previews.
#include <QCoreApplication>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <filesystem>

#include "app/Unit1.h"
#include "app/view/vkcursors.h"
#include "app/view/vkiconpreview.h"
#include "app/view/vkqtimage.h"
#include "io/vkdetect.h"
#include "proc/varnokeproc.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// A picture for an image list that takes black as its mask colour: black pixels are left out.
QPixmap MaskedBlack(QImage Image) {
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < Image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(Image.scanLine(y));
    for (int x = 0; x < Image.width(); ++x)
      if ((row[x] & 0xFFFFFF) == 0) row[x] = 0;
  }
  return QPixmap::fromImage(Image);
}

// A row of a list view of this window, dragged without a Qt drag source (a synthetic or
// cross-process event): the item-model rows format and no files.
bool IsListRowDrag(const TVkDragSource& S) {
  return S.Files.isEmpty() && S.Formats.contains("application/x-qabstractitemmodeldatalist");
}

// The object rows hold the object's full path; they show its file name beside the picture.
class ObjectRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    Option->text = QString::fromStdString(ExtractFileName(Option->text.toStdString()));
  }
};

}  // namespace

void TForm1::BuildComposeControls() {
  AddObject1 = new QPushButton("Add Object");
  AddObject1->setToolTip("Add selected object as a layer or drag and drop the object to the image");
  ListViewObjects1->setItemDelegate(new ObjectRowDelegate(ListViewObjects1));
  // A drag copies: a row must never leave its list when the view takes it.
  ListViewObjects1->setDefaultDropAction(Qt::CopyAction);
  ListViewLayers1->setDefaultDropAction(Qt::CopyAction);
  ListViewLayers1->setColumnCount(4);
  ListViewLayers1->headerItem()->setText(3, "Position");
  auto* objects = qobject_cast<QVBoxLayout*>(PageControl1->widget(2)->layout());
  IconPreview1 = new TVkIconPreview;
  IconPreview2 = new TVkIconPreview;
  if (objects) {
    objects->insertWidget(1, AddObject1);
    objects->insertWidget(3, IconPreview1);
  }
  if (auto* layers = qobject_cast<QVBoxLayout*>(PageControl1->widget(1)->layout()))
    layers->addWidget(IconPreview2);
  connect(AddObject1, &QPushButton::clicked, this, [this] { AddObject1Click(); });
  VarnokeView1->OnDragOver = [this](const TVkDragSource& s, int x, int y, bool& accept) {
    VarnokeView1DragOver(s, x, y, accept);
  };
  VarnokeView1->OnDragDrop = [this](const TVkDragSource& s, int x, int y) {
    VarnokeView1DragDrop(s, x, y);
  };
}

void TForm1::RefreshIconPreviews() {
  const QImage& glyph = VarnokeView1->Composition();
  for (TVkIconPreview* p : {IconPreview1, IconPreview2})
    if (p) p->SetImage(glyph);
}

// ---------- the object library ----------

void TForm1::LoadObjectLibrary(const std::string& Folder) {
  AObjectsFolder = !Folder.empty()
                       ? Folder
                       : QCoreApplication::applicationDirPath().toStdString() + "/SmallObjects";
  ListViewObjects1->setUpdatesEnabled(false);
  ListViewObjects1->clear();
  ObjectsImageList1.clear();
  if (!fs::is_directory(AObjectsFolder)) {
    fPlatform->MessageBox("The folder " + AObjectsFolder + "\r\n does not exist.",
                          "Folder Does Not Exist", mtError, mbOK);
    fPlatform->Beep(bpError);
  } else {
    TVkBitmap bmp;
    TVarnokeIO io(&bmp);
    TVarnokeProc proc;
    std::vector<std::string> files;
    FindFilesInFolder(AObjectsFolder, "*.png", files);
    std::sort(files.begin(), files.end());  // the directory's order is arbitrary
    for (size_t i = 0; i < files.size(); ++i) {
      if (!fs::exists(files[i])) continue;
      io.LoadFromFile(files[i], true);
      proc.SetVkBitmap(&bmp);
      if (bmp.Width() != 16 && bmp.Height() != 16) proc.Resample(16, 16, rfNone, false);
      // An unreadable file keeps its row with an empty picture.
      const QImage picture = bmp.Width() > 0 ? ToQImage(bmp) : QImage();
      ObjectsImageList1.push_back(picture.isNull() ? QPixmap() : MaskedBlack(picture));
      auto* row = new QListWidgetItem(QString::fromStdString(files[i]));
      row->setIcon(QIcon(ObjectsImageList1.back()));
      row->setToolTip(QString::fromStdString(files[i]));
      ListViewObjects1->addItem(row);
    }
  }
  ListViewObjects1->setUpdatesEnabled(true);
  LabelObjectsCount1->setText(
      QString::fromStdString("Objects: " + FormatThousands(ListViewObjects1->count())));
}

// ---------- drag-over and drop ----------

bool TForm1::IsObjectSource(const TVkDragSource& S) const {
  if (S.Source == ShellListView1 || S.Source == ShellTreeView1) return false;
  return S.Source == ListViewObjects1 || S.Source == ListViewLayers1 ||
         (S.Source && qobject_cast<QAbstractItemView*>(S.Source)) ||
         (!S.Source && IsListRowDrag(S));
}

void TForm1::VarnokeView1DragOver(const TVkDragSource& Source, int, int, bool& Accept) {
  if (IsObjectSource(Source)) {
    Accept = true;
    // The object's thumbnail is one 16 x 16 cell of the image list; without a selected object
    // there is nothing to compare.
    const bool selected = ListViewObjects1->currentRow() >= 0;
    const int w = selected ? 16 : 0, h = selected ? 16 : 0;
    TVkBitmap* base = VarnokeView1->View().Layer(0)->Bitmap();
    AObjectBitmapToLarge = base && (base->Width() < w || base->Height() < h);
  } else if (Source.Source == ShellListView1 || !Source.Files.isEmpty()) {
    Accept = true;
    ResetLayerLabels();
  }
}

int TForm1::StartImageLayer() {
  VarnokeView1->CancelInteraction();
  VarnokeView1->SetViewCursor(kCursorLayers);
  VarnokeView1->SetAutoCursors(true);
  VarnokeView1->IO().Params().BMP_HandleTransparency = true;
  return VarnokeView1->View().LayersAdd(vklkImage, -1, -1, 0, 0);
}

void TForm1::NameNewLayer(const std::string& Name, int X, int Y) {
  TVarnokeView& v = VarnokeView1->View();
  TVkLayer* l = v.CurrentLayer();
  l->SetCropped(true);
  l->SetName(Name);
  l->SetPosX(X);
  l->SetPosY(Y);
  l->SetVisibleBox(true);
  l->SetSelectable(true);
  v.SetLayersDrawBox(true);
}

void TForm1::SetLayerThumbnail(int Row) {
  QTreeWidgetItem* item = ListViewLayers1->topLevelItem(Row);
  if (!item) return;
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  if (bmp.Width() <= 0 || bmp.Height() <= 0) return;
  TVkBitmap copy;
  copy.Assign(bmp);
  TVarnokeProc proc;
  proc.SetVkBitmap(&copy);
  proc.Resample(16, 16, rfNone, false);
  const QPixmap thumb = MaskedBlack(ToQImage(copy));
  if (Row >= int(LayersImageList1.size())) LayersImageList1.resize(Row + 1);
  LayersImageList1[Row] = thumb;
  item->setIcon(0, thumb);
}

void TForm1::NewLayerLabels(int L) {
  TVarnokeView& v = VarnokeView1->View();
  SelectedLayer1->setText(QString::fromStdString("Selected Layer: " + std::to_string(L)));
  LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
  LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(v.LayersCount() - 1)));
}

void TForm1::ShowNewLayer() {
  for (TVkImageView* view : {VarnokeView1, Preview1, Preview2}) view->SetEnableAlphaChannel(true);
  VarnokeView1->VkBitmap().SetModified(true);
  VarnokeView1->Update();
  RefreshPreviews();
}

// Loads the file into the new current layer L and completes its row: size text, position
// text when a drop placed it, the layer's display size and the thumbnail.
void TForm1::LoadNewLayer(int L, const std::string& Path, bool WithPosition) {
  TVarnokeView& v = VarnokeView1->View();
  const int row = ListViewLayers1->topLevelItemCount() - 1;
  VarnokeView1->IO().LoadFromFile(Path, true);
  AObjectWidth = VarnokeView1->VkBitmap().Width();
  AObjectHeight = VarnokeView1->VkBitmap().Height();
  TVkLayer* l = v.Layer(L);
  if (QTreeWidgetItem* item = ListViewLayers1->topLevelItem(row)) {
    item->setText(2, QString::fromStdString(SizeText(l->Width(), l->Height())));
    if (WithPosition) item->setText(3, QString::fromStdString(LayerPositionText(L)));
  }
  SelectLayerRow(row);
  l->SetWidth(AObjectWidth);
  l->SetHeight(AObjectHeight);
  SetLayerThumbnail(row);
}

void TForm1::DropEnd() {
  TVarnokeView& v = VarnokeView1->View();
  VarnokeView1->VkBitmap().SetModified(true);
  UpdateCommandStates();
  SetStatus(7, v.LayersCurrent() != 0 ? v.CurrentLayer()->Name() : "");
}

std::string TForm1::SelectedObjectPath() const {
  QListWidgetItem* row = ListViewObjects1->currentItem();
  return row ? row->text().toStdString() : std::string();
}

void TForm1::DropObject(int X, int Y) {
  TVarnokeView& v = VarnokeView1->View();
  const std::string P = SelectedObjectPath();
  if (P.empty()) return;  // no object selected: nothing to add
  TVkBusy busy(*fPlatform);
  const std::string N = BaseNameUpToDot(P);
  const int L = StartImageLayer();
  v.SetLayersCurrent(L);
  TVkLayer* l = v.Layer(L);
  NameNewLayer(N, l->ConvXScr2Bmp(X), l->ConvYScr2Bmp(Y));
  AddLayerRow(FormatThousands(ListViewLayers1->topLevelItemCount() + 1), N, "");
  TVarnokeProc& proc = VarnokeView1->Proc();
  proc.Fill(clWhite, 1.0);
  proc.SetTransparentColors(TRGB{255, 255, 255}, TRGB{255, 255, 255}, 0);
  LoadNewLayer(L, P, true);
  NewLayerLabels(L);
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers, mlResizeLayers});
  ShowNewLayer();
  SetStatus(4, "Layers: " + FormatThousands(v.LayersCount() - 1));
  SetStatus(6, BitDepthText());
  DropEnd();
}

void TForm1::DropFileAsLayer(const std::string& F, int X, int Y) {
  TVarnokeView& v = VarnokeView1->View();
  const int L = StartImageLayer();
  TVkLayer* l = v.Layer(L);
  l->SetCropped(true);
  const std::string N = BaseNameUpToDot(F);
  NameNewLayer(N, l->ConvXScr2Bmp(X), l->ConvYScr2Bmp(Y));
  AddLayerRow(FormatThousands(ListViewLayers1->topLevelItemCount() + 1), N, "");
  {
    TVkBusy busy(*fPlatform);
    LoadNewLayer(L, F, true);
    // The colour of the bottom-left pixel is the layer's background: it becomes transparent.
    TVkBitmap* b = v.Layer(L)->Bitmap();
    if (b && b->Width() > 0 && b->Height() > 0) {
      const TRGB c = b->Pixels(0, b->Height() - 1);
      VarnokeView1->Proc().SetTransparentColors(c, c, 0);
    }
  }
  NewLayerLabels(L);
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers});
  ShowNewLayer();
  SetStatus(4, "Layers: " + FormatThousands(v.LayersCount() - 1));
  const int K = FileFrameCount(F);
  if (K > 1 && AskMultiFrame(F, K)) {
    // The multi-frame file replaces the whole stack as its only, base layer.
    TVkBusy busy(*fPlatform);
    v.SetLayersCurrent(0);
    ListViewLayers1->clear();
    LayersImageList1.clear();
    VarnokeView1->Blank();
    v.LayersClear(true);
    AFilename = F;
    LoadFileIntoBase(F);
  }
}

void TForm1::LoadFileIntoBase(const std::string& F) {
  TVarnokeView& v = VarnokeView1->View();
  v.SetLayersCurrent(0);
  TVkLayer* base = v.CurrentLayer();
  base->SetName(F);
  base->SetPosX(0);
  base->SetPosY(0);
  base->SetVisibleBox(true);
  base->SetSelectable(true);
  v.SetLayersDrawBox(true);
  if (!fs::exists(F)) return;
  TVkBusy busy(*fPlatform);
  VarnokeView1->IO().LoadFromFile(F, true);
  AddRecent(F);
  VarnokeView1->Update();
  if (Fit1->isChecked()) VarnokeView1->Fit(true);
  RefreshPreviews();
  ShowTheFile(F);
  SetStatus(2, ImageSizePanel());
  SetStatus(6, BitDepthText());
}

void TForm1::DropFileAsBase(const std::string& F) {
  AFilename = F;
  const int K = FileFrameCount(F);
  if (K > 1)
    fPlatform->MessageBox("The image is a multiframe image and contains " + std::to_string(K) +
                              " frames.  Only the first frame will be loaded.",
                          "Warning", mtWarning, mbOK);
  LoadFileIntoBase(F);
}

// Files dropped from the file list (one) or from a desktop file manager (one or more): one
// question for the drop; Yes adds one layer per file, No makes the first file the base image
// and adds the others as layers above it. Only a file that becomes the base image becomes the
// current file: Save after a merge would otherwise write the glyph over a dropped layer's file.
void TForm1::DropFiles(const QStringList& Files, int X, int Y) {
  bool asked = false, asLayers = false, handled = false;
  for (const QString& file : Files) {
    const std::string F = file.toStdString();
    if (!CanReadFile(F, false)) {
      fPlatform->MessageBox("The image " + F + " is not a supported file format.", "Warning",
                            mtWarning, mbOK);
      continue;
    }
    if (!asked) {
      asked = true;
      fPlatform->Beep(bpWarning);
      asLayers = fPlatform->MessageBox(
                     "Add a layer to load an image as an object in a transparent layer?  \n\r"
                     "Select Yes to load into a layer or select No to load the image into layer "
                     "0 (use the image as a base bitmap).",
                     "Add A Layer", mtQuestion, mbYesNo) == mrYes;
      if (!asLayers) {
        DropFileAsBase(F);
        handled = true;
        continue;
      }
    }
    DropFileAsLayer(F, X, Y);
    handled = true;
  }
  if (handled) DropEnd();
}

void TForm1::VarnokeView1DragDrop(const TVkDragSource& Source, int X, int Y) {
  if (IsObjectSource(Source)) {
    if (AObjectBitmapToLarge) {
      fPlatform->MessageBox("The dropped image dimensions are larger than the baseimage.",
                            "Image Is To Large", mtWarning, mbOK);
      return;
    }
    DropObject(X, Y);
    return;
  }
  if (Source.Source == ShellListView1) {
    const std::string F = ShellListView1->SelectedFilename();
    if (!F.empty()) {
      DropFiles({QString::fromStdString(F)}, X, Y);
      return;
    }
  }
  if (!Source.Files.isEmpty()) {
    DropFiles(Source.Files, X, Y);
    return;
  }
  DropEnd();
}

void TForm1::AddObject1Click() {
  if (AObjectBitmapToLarge) {
    fPlatform->MessageBox(
        "The dropped image dimensions are larger than the base image.  Load smaller objects, "
        "then try dropping smaller images.",
        "Image Is To Large", mtWarning, mbOK);
    return;
  }
  const std::string P = SelectedObjectPath();
  if (P.empty()) return;
  TVarnokeView& v = VarnokeView1->View();
  TVkBusy busy(*fPlatform);
  const std::string N = BaseNameUpToDot(P);
  const int L = StartImageLayer();
  NameNewLayer(N, 0, 0);
  AddLayerRow(FormatThousands(ListViewLayers1->topLevelItemCount() + 1), N, "");
  LoadNewLayer(L, P, false);
  NewLayerLabels(L);
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers});
  ShowNewLayer();
  SetStatus(4, "Layers: " + FormatThousands(v.LayersCount() - 1));
  UpdateCommandStates();
}

}  // namespace tessaly
