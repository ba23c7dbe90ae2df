// TForm1: the layer panel, the layer commands, the view's events and the previews.
#include <QSignalBlocker>
#include <QTimer>

#include "app/Unit1.h"
#include "app/view/vkqtimage.h"
#include "platform/vkrounding.h"

namespace tessaly {

// The icon is looked up by the number of rows before the append, so LayersImageList1 must already
// hold the thumbnail at that index. If it holds too few, the row simply gets no icon.
void TForm1::AddLayerRow(const std::string& Caption, const std::string& Name,
                         const std::string& Size) {
  auto* item = new QTreeWidgetItem({QString::fromStdString(Caption), QString::fromStdString(Name),
                                    QString::fromStdString(Size)});
  const int image = ListViewLayers1->topLevelItemCount();
  if (image < int(LayersImageList1.size())) item->setIcon(0, LayersImageList1[image]);
  ListViewLayers1->addTopLevelItem(item);
}

// Returns -1 unless the current row is also selected. Qt keeps a current item after
// clearSelection, so asking for currentItem alone would still report a row the user no longer sees
// as chosen. The matching layer index is the result plus 1.
int TForm1::LayerRowIndex() const {
  QTreeWidgetItem* cur = ListViewLayers1->currentItem();
  if (!cur || !cur->isSelected()) return -1;
  return ListViewLayers1->indexOfTopLevelItem(cur);
}

// A row outside the list, such as -1, has no item and clears the selection instead;
// SendToBack1Click relies on this. Selecting a row raises the list's handler, which makes the
// layer at Row + 1 current.
void TForm1::SelectLayerRow(int Row) {
  QTreeWidgetItem* item = ListViewLayers1->topLevelItem(Row);
  if (!item) {
    ListViewLayers1->clearSelection();
    return;
  }
  ListViewLayers1->setCurrentItem(item);
  item->setSelected(true);
}

void TForm1::SwapLayerRows(int I, int J) {
  // The complete rows change places without raising the list's selection handler.
  const QSignalBlocker quiet(ListViewLayers1);
  QTreeWidgetItem* a = ListViewLayers1->topLevelItem(I);
  QTreeWidgetItem* b = ListViewLayers1->topLevelItem(J);
  if (!a || !b) return;
  // The texts include the number in column 0, so the numbers travel with their rows and callers
  // run RenumberLayerRows afterwards to restore 1, 2, 3.
  for (int c = 0; c < ListViewLayers1->columnCount(); ++c) {
    const QString t = a->text(c);
    a->setText(c, b->text(c));
    b->setText(c, t);
  }
  const QIcon icon = a->icon(0);
  a->setIcon(0, b->icon(0));
  b->setIcon(0, icon);
  // Column 1's brush carries the gray that Hide1Click sets, so it must move too or the hidden mark
  // would end up on the wrong layer.
  const QBrush fa = a->foreground(1);
  a->setForeground(1, b->foreground(1));
  b->setForeground(1, fa);
}

// Gives the raw zero-based position, so a layer in the corner reads "X: 0 Y: 0". The status panel
// and the position label in VarnokeView1LayerNotify add 1 to the same values.
std::string TForm1::LayerPositionText(int Layer) const {
  const TVkLayer* l = VarnokeView1->View().Layer(Layer);
  return "X: " + std::to_string(l->PosX()) + " Y: " + std::to_string(l->PosY());
}

// The changed layer's row shows its size and where it is now, and so does every row that
// shows a position (layers moved along with the left Shift key, or put back inside the base).
void TForm1::RefreshLayerRows(int ChangedLayer) {
  TVarnokeView& v = VarnokeView1->View();
  // The base has no row, hence the minus 1. Taking the smaller count keeps both lookups in range
  // while the list and the stack differ in length, for example when a layer exists before its row
  // does.
  const int n = std::min(ListViewLayers1->topLevelItemCount(), v.LayersCount() - 1);
  for (int row = 0; row < n; ++row) {
    QTreeWidgetItem* item = ListViewLayers1->topLevelItem(row);
    if (row + 1 == ChangedLayer) {
      const TVkLayer* l = v.Layer(row + 1);
      item->setText(2, QString::fromStdString(SizeText(l->Width(), l->Height())));
    }
    // Text in column 3 doubles as the mark that a row shows its position. Rows with an empty cell
    // stay empty until their own layer is the changed one.
    if (row + 1 == ChangedLayer || !item->text(3).isEmpty())
      item->setText(3, QString::fromStdString(LayerPositionText(row + 1)));
  }
}

void TForm1::RenumberLayerRows() {
  for (int k = 0; k < ListViewLayers1->topLevelItemCount(); ++k)
    ListViewLayers1->topLevelItem(k)->setText(0, QString::fromStdString(FormatThousands(k + 1)));
}

// Proportions are not kept: a 200 x 100 bitmap is squeezed into 16 x 16. A bitmap that converts to
// a null image gives an empty pixmap, so the list keeps one entry per layer.
QPixmap TForm1::Thumbnail(TVkBitmap& Bitmap) {
  QImage img = ToQImage(Bitmap);
  if (img.isNull()) return {};
  return QPixmap::fromImage(img.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Describes the state in which only the base is left to work on. Panels 7 to 9 are always emptied;
// ClearPanel6 moves the start of the loop from 7 to 6.
void TForm1::BaseStateLabels(bool ClearPanel6, bool ClearPosition) {
  TVarnokeView& v = VarnokeView1->View();
  SelectedLayer1->setText("Base Image Is Selected");
  LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
  LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(v.LayersCount() - 1)));
  LayerDimensions1->setText("Layer Dimensions:");
  LayerPosition1->setText(ClearPosition ? "" : "Layer Position:");
  for (int p = ClearPanel6 ? 6 : 7; p <= 9; ++p) SetStatus(p, "");
  const TVkLayer* base = v.Layer(0);
  ImageDimensions1->setText(
      QString::fromStdString("Image Dimensions: " + FormatThousands(base->Width()) + " x " +
                             FormatThousands(base->Height()) + " pixels"));
}

// ---------- previews ----------

void TForm1::RefreshPreviews() {
  // Many requests collapse into one: while a rebuild is pending further calls return at once, and
  // RefreshPreviewsNow clears the flag. The rebuild runs later from the event loop, so it copies
  // the stack as it is then, not as it was at the call.
  if (fPreviewPending) return;
  fPreviewPending = true;
  // While a stroke is painted the previews follow at most ten times a second, so that every
  // mouse event over the view stays cheap.
  QTimer::singleShot(fPainting ? 100 : 0, this, [this] { RefreshPreviewsNow(); });
}

void TForm1::RefreshPreviewsNow() {
  // Cleared before the copying starts, so a request made during the rebuild queues another one
  // instead of being lost. A direct call does not cancel a timer already running, which then
  // rebuilds once more.
  fPreviewPending = false;
  ++fPreviewRefreshes;
  TVarnokeView& src = VarnokeView1->View();
  // Each preview gets a copy of the whole stack: layer 0's pixels into its own layer 0, every
  // other layer as a copy with the same properties (no layers-file round trip).
  for (TVkImageView* preview : {Preview1, Preview2}) {
    TVarnokeView& dst = preview->View();
    dst.LayersClear(false);
    TVkBitmap* base = src.Layer(0)->Bitmap();
    if (base) preview->VkBitmap().Assign(*base);
    dst.Layer(0)->SetPosXD(src.Layer(0)->PosXD());
    dst.Layer(0)->SetPosYD(src.Layer(0)->PosYD());
    for (int i = 1; i < src.LayersCount(); ++i) {
      TVkLayer* l = src.Layer(i);
      TVkBitmap* b = l->Bitmap();
      // A layer without a bitmap is skipped, so indices in the preview can fall behind those in
      // the source. The copy is therefore reached through the index k that LayersAddEx returns,
      // not through i.
      if (!b) continue;
      const int k = dst.LayersAddEx(vklkImage, 0, 0, 0, 0, b, true, false, false, false);
      TVkLayer* c = dst.Layer(k);
      // The property changes are bracketed by SetUpdating(true) and SetUpdating(false); keep any
      // new property inside the pair.
      c->SetUpdating(true);
      c->SetBounds(l->PosXD(), l->PosYD(), l->WidthD(), l->HeightD());
      c->SetRotate(l->Rotate());
      c->SetVisible(l->Visible());
      c->SetTransparency(l->Transparency());
      c->SetOpacity(l->Opacity());
      c->SetVisibleBox(false);
      c->SetUpdating(false);
    }
    // The current index returns to layer 0 before the sync and the update, so neither works with
    // one of the copied upper layers as the current one.
    dst.SetLayersCurrentRaw(0);
    dst.SyncCurrentLayerBitmap();
    preview->Update();
    preview->Fit(true);
  }
  RefreshIconPreviews();
}

// ---------- commands ----------

void TForm1::BringToFront1Click() {
  const int R = LayerRowIndex();
  // The last row is the topmost layer and has nothing above it to change places with.
  if (R == -1 || R + 1 >= ListViewLayers1->topLevelItemCount()) return;
  TVarnokeView& v = VarnokeView1->View();
  SwapLayerRows(R, R + 1);
  const int C = v.LayersCurrent();
  v.LayersArrange(C, C + 1, false);
  VarnokeView1->Update();
  RenumberLayerRows();
  SelectLayerRow(R + 1);
  ListViewLayers1->setFocus();
  UpdateCommandStates();
}

void TForm1::SendToBack1Click() {
  const int R = LayerRowIndex();
  if (R == -1) return;
  TVarnokeView& v = VarnokeView1->View();
  // Row 0 is layer 1, directly above the base, and a layer may not go below the base, so the stack
  // is left alone. From row 2, layer 3 moves to 2 and row 1 becomes selected.
  if (R > 0) {
    SwapLayerRows(R, R - 1);
    const int C = v.LayersCurrent();
    v.LayersArrange(C, C - 1, false);
    VarnokeView1->Update();
    RenumberLayerRows();
  }
  SelectLayerRow(R - 1);  // from the first row: the selection is removed
  ListViewLayers1->setFocus();
  UpdateCommandStates();
}

void TForm1::Delete1Click() {
  TVarnokeView& v = VarnokeView1->View();
  const int C = v.LayersCurrent();
  // The base is never removed. For any other layer the same offset applies throughout: current
  // layer 2 means row 1 and thumbnail 1.
  if (C != 0) {
    v.LayersRemove(C, false);
    VarnokeView1->Update();
    {
      const QSignalBlocker quiet(ListViewLayers1);  // the list follows the stack, not back
      delete ListViewLayers1->takeTopLevelItem(C - 1);
    }
    if (C - 1 < int(LayersImageList1.size()))
      LayersImageList1.erase(LayersImageList1.begin() + (C - 1));
    // Icons are reassigned by index, so this runs only when there is exactly one thumbnail per
    // row; otherwise the index could run past the end of the list.
    if (int(LayersImageList1.size()) == ListViewLayers1->topLevelItemCount())
      for (int k = 0; k < ListViewLayers1->topLevelItemCount(); ++k) {
        ListViewLayers1->topLevelItem(k)->setText(0, QString::number(k + 1));
        ListViewLayers1->topLevelItem(k)->setIcon(0, LayersImageList1[k]);
      }
  }
  // The row follows whichever layer the stack made current after the removal. If that is the base,
  // no row is chosen.
  if (v.LayersCurrent() > 0) {
    SelectLayerRow(v.LayersCurrent() - 1);
    ListViewLayers1->setFocus();
  }
  RefreshPreviews();
  if (v.LayersCount() == 1) {
    Preview1->Blank();
    Preview2->Blank();
  }
  SetStatus(4, "Layers: " + FormatThousands(v.LayersCount() - 1));
  if (v.LayersCount() == 1) BaseStateLabels(true, false);
  UpdateCommandStates();
}

void TForm1::DeleteAllLayers1Click() {
  ListViewLayers1->clear();
  LayersImageList1.clear();
  TVarnokeView& v = VarnokeView1->View();
  // Counts down so that each removal leaves the lower indices valid; counting up would skip layers
  // as the rest moved down. Stopping at 1 keeps the base.
  for (int i = v.LayersCount() - 1; i >= 1; --i) v.LayersRemove(i, false);
  VarnokeView1->Update();
  RefreshPreviews();
  UpdateCommandStates();
  SetStatus(4, "Layers: " + FormatThousands(v.LayersCount() - 1));
  SetStatus(7, "");
  if (v.LayersCount() == 1) BaseStateLabels(true, true);
}

// The layer panel labels without a layer described.
void TForm1::ResetLayerLabels() {
  SelectedLayer1->setText("Selected Layer:");
  LayerName1->setText("Layer Name:");
  LayerDimensions1->setText("Layer Dimensions:");
  LayerPosition1->setText("Layer Position:");
  LayersCount1->setText("Layers Count:");
  ImageDimensions1->setText("Image Dimensions:");
}

// Removes every layer above the base and drops the link to the current file. The base layer stays
// in the stack, but AFilename becomes an untitled path, so a later Save no longer targets the file
// that was open.
void TForm1::ClearLayers1Click() {
  ListViewLayers1->clear();
  TVarnokeView& v = VarnokeView1->View();
  for (int i = v.LayersCount() - 1; i >= 1; --i) v.LayersRemove(i, false);
  VarnokeView1->Update();
  Preview1->View().LayersClear(true);
  Preview2->View().LayersClear(true);
  LayersImageList1.clear();
  ResetLayerLabels();
  ClearStatusPanels();
  RefreshPreviews();
  AFilename = DesktopPath() + "Untitled" + FileTypeExtension(8);
  ShowTheFile(AFilename);
  SetStatus(2, ImageSizePanel());
  SetStatus(4, "Layers: " + FormatThousands(v.LayersCount() - 1));
  // Comes after ResetLayerLabels and replaces its neutral texts with those for the base, including
  // the real image dimensions.
  if (v.LayersCount() == 1) BaseStateLabels(true, true);
  SetStatus(5, FormatThousands(Round(VarnokeView1->Zoom())) + "%");
  UpdateCommandStates();
}

// The loop ends because each merge takes one layer off the stack, which also brings the next one
// down to index 1. With a base and three layers it runs three times; with the base alone it does
// not run.
void TForm1::MergeAllLayers() {
  // Layer 1 first, each onto the accumulated base, so that higher layers end above lower
  // ones as the view shows them.
  TVarnokeView& v = VarnokeView1->View();
  while (v.LayersCount() > 1) v.LayersMerge(0, 1, true);
  // Callers depend on this: MergeBeforeSaving and MergeLayers1Click both use CurrentLayer
  // afterwards and mean the merged base.
  v.SetLayersCurrent(0);
}

// The menu command for merging. Unlike MergeBeforeSaving it leaves the list without a row for the
// base and marks the bitmap as modified, since no save follows.
void TForm1::MergeLayers1Click() {
  TVkBusy busy(*fPlatform);
  TVarnokeView& v = VarnokeView1->View();
  MergeAllLayers();
  ListViewLayers1->clear();
  v.SetLayersDrawBox(false);
  v.CurrentLayer()->SetVisibleBox(false);
  v.CurrentLayer()->SetSelectable(false);
  VarnokeView1->Update();
  VarnokeView1->VkBitmap().SetModified(true);
  VarnokeView1->SetViewCursor(Qt::ArrowCursor);
  TIOParams& p = VarnokeView1->IO().Params();
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 4;
  VarnokeView1->Proc().SetTransparentColors({0, 0, 0}, {0, 0, 0}, 0);
  VarnokeView1->Update();
  if (Fit1->isChecked()) VarnokeView1->Fit(true);
  LayersImageList1.clear();
  RefreshPreviews();
  SelectedLayer1->setText("Base Image Is Selected");
  // An existing base name is kept; AFilename only fills in for an empty one, so that the label
  // below has something to show.
  if (v.Layer(0)->Name().empty()) v.Layer(0)->SetName(AFilename);
  LayerName1->setText(QString::fromStdString("Layer Name: " + v.Layer(0)->Name()));
  LayersCount1->setText("Layers:");
  LayerDimensions1->setText("Layer Dimensions:");
  LayerPosition1->setText("Layer Position:");
  TVkBitmap& b = VarnokeView1->VkBitmap();
  ImageDimensions1->setText(
      QString::fromStdString("Image Dimensions: " + FormatThousands(b.Width()) + " x " +
                             FormatThousands(b.Height()) + " pixels"));
  SetStatus(2, ImageSizePanel());
  SetStatus(6, BitDepthText());
  // Panels 7 to 9 described a layer that is now part of the base.
  for (int panel = 7; panel <= 9; ++panel) SetStatus(panel, "");
  b.SetModified(true);
  UpdateCommandStates();
}

void TForm1::AddShadow1Click() {
  TVarnokeProc& proc = VarnokeView1->Proc();
  // The undo step is stored before the shadow is drawn, so it holds the image without it.
  proc.SaveUndo(vkuImage, false);
  UpdateCommandStates();
  proc.AddSoftShadow(1.0, 1, 1, false, clBlack, 5, 128);
  RefreshPreviews();
}

void TForm1::AddShadows1Click() {
  TVarnokeProc& proc = VarnokeView1->Proc();
  proc.SaveUndo(vkuImage, false);
  UpdateCommandStates();
  TVarnokeView& v = VarnokeView1->View();
  // AddSoftShadow works on the current layer, so each one is made current in turn. The loop goes
  // down to 0, which gives the base a shadow too and leaves it as the current layer.
  for (int i = v.LayersCount() - 1; i >= 0; --i) {
    v.SetLayersCurrent(i);
    proc.AddSoftShadow(1.0, 1, 1, false, clBlack, 5, 128);
  }
  RefreshPreviews();
}

void TForm1::DeleteShadows1Click() {
  TVarnokeProc& proc = VarnokeView1->Proc();
  proc.SaveUndo(vkuImage, false);
  UpdateCommandStates();
  TVarnokeView& v = VarnokeView1->View();
  for (int i = v.LayersCount() - 1; i >= 0; --i) {
    v.SetLayersCurrent(i);
    TVkBitmap* b = v.Layer(i)->Bitmap();
    // Skips layers without pixels: with a height of 0 the sample below would ask for row -1.
    if (!b || b->Height() <= 0) continue;
    b->RemoveAlphaChannel(false);
    // The first pixel of the last row supplies the colour to turn transparent; for a height of 100
    // that is pixel (0, 99). The alpha channel is removed beforehand, so the transparency is built
    // anew from this colour alone.
    const TRGB c = b->Pixels(0, b->Height() - 1);
    proc.SetTransparentColors(c, c, 0);
  }
  RefreshPreviews();
}

// Works from the selected row, not from the view's current layer. The gray text marks the row as
// hidden, and the box is switched off with the layer so that no empty frame stays behind.
void TForm1::Hide1Click() {
  const int row = LayerRowIndex();
  TVarnokeView& v = VarnokeView1->View();
  if (row < 0 || row + 1 >= v.LayersCount()) return;  // no row selected: nothing to hide
  ListViewLayers1->topLevelItem(row)->setForeground(1, Qt::gray);
  v.Layer(row + 1)->SetVisible(false);
  v.Layer(row + 1)->SetVisibleBox(false);
  VarnokeView1->Update();
}

void TForm1::Show1Click() {
  const int row = LayerRowIndex();
  TVarnokeView& v = VarnokeView1->View();
  if (row < 0 || row + 1 >= v.LayersCount()) return;
  // Undoes the gray from Hide1Click by going back to the palette's text colour, so the row suits
  // the active theme.
  ListViewLayers1->topLevelItem(row)->setForeground(1, palette().text());
  v.Layer(row + 1)->SetVisible(true);
  v.Layer(row + 1)->SetVisibleBox(true);
  VarnokeView1->Update();
}

void TForm1::PopupMenu1Popup() {
  TVarnokeView& v = VarnokeView1->View();
  // With no row selected LayerRowIndex gives -1, which becomes 0, the base. The upper bound covers
  // a list that has more rows than the stack has layers above the base.
  const int idx = std::clamp(LayerRowIndex() + 1, 0, v.LayersCount() - 1);
  const bool visible = v.Layer(idx)->Visible();
  Hide1->setEnabled(visible);
  Show1->setEnabled(!visible);
}

// Carries a choice in the list over to the view; VarnokeView1LayerNotify does the reverse.
// Deselecting resets the labels but does not change which layer is current.
void TForm1::ListViewLayers1SelectItem(int Row, bool Selected) {
  TVarnokeView& v = VarnokeView1->View();
  if (Selected) {
    // Must run before the labels are filled, because the size, position and name in panel 7 are
    // read from CurrentLayer. The test ignores a row whose layer is not in the stack.
    if (Row + 1 < v.LayersCount()) v.SetLayersCurrent(Row + 1);
    SelectedLayer1->setText(QString::fromStdString("Selected Layer: " + std::to_string(Row + 1)));
    LayersCount1->setText(
        QString::fromStdString("Layers: " + std::to_string(ListViewLayers1->topLevelItemCount())));
    if (QTreeWidgetItem* item = ListViewLayers1->topLevelItem(Row))
      LayerName1->setText("Layer Name: " + item->text(1));
    TVkLayer* l = v.CurrentLayer();
    TVkLayer* base = v.Layer(0);
    LayerDimensions1->setText(
        QString::fromStdString("Layer Dimensions: " + SizeText(l->Width(), l->Height())));
    ImageDimensions1->setText(
        QString::fromStdString("Image Dimensions: " + SizeText(base->Width(), base->Height())));
    LayerPosition1->setText(QString::fromStdString("Layer Position: " + FormatThousands(l->PosX()) +
                                                   " x " + FormatThousands(l->PosY())));
    SetStatus(2, "Image: " + SizeText(base->Width(), base->Height()));
    SetStatus(7, "Layer: " + FitTextToWidth(false, l->Name(), QFontMetrics(font()),
                                            StatusBar1->PanelWidth(7) - 10));
    VarnokeView1->Invalidate();
  } else {
    SelectedLayer1->setText("Selected Layer:");
    LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(v.LayersCount() - 1)));
    LayerName1->setText("Layer Name:");
    SetStatus(7, "");
  }
  UpdateCommandStates();
}

// Reacts to events of layer i in the view: it updates labels and panels, selects the matching row,
// keeps the layer inside the base and moves the others along with Shift. The limits come before
// the Shift step and the final texts, so those use the corrected position.
void TForm1::VarnokeView1LayerNotify(int i, TVkLayerEvent e) {
  TVarnokeView& v = VarnokeView1->View();
  const int N = v.LayersCount();
  UpdateCommandStates();
  LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(N - 1)));
  SetStatus(6, "Layers: " + std::to_string(N - 1));
  TVkLayer* base = v.Layer(0);
  const int W0 = base->Width(), H0 = base->Height();
  if (i < 1) {
    for (int p = 7; p <= 9; ++p) SetStatus(p, "");
    SetStatus(2, "Image: " + SizeText(W0, H0));
  } else {
    SetStatus(2, "Layer: " + SizeText(v.Layer(i)->Width(), v.Layer(i)->Height()));
  }
  const QFontMetrics fm(font());
  if (i != 0 && e == vklSelected) {
    SelectedLayer1->setText(QString::fromStdString("Selected Layer: " + std::to_string(i)));
    LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
    // Clearing first means the row is selected afresh even if it was already chosen, so the list's
    // handler runs again and fills in its labels.
    ListViewLayers1->clearSelection();
    if (ListViewLayers1->topLevelItemCount() > 0 && i >= 1) SelectLayerRow(i - 1);
    PageControl1->setCurrentIndex(1);
    ListViewLayers1->setFocus();
  }
  if (i < 0 || i >= N) return;
  TVkLayer* L = v.Layer(i);
  if ((i != 0 && e == vklSelected) || e == vklMoved || e == vklMoving) {
    SetStatus(
        9, "Layer Pos: " + FormatThousands(L->PosX() + 1) + " x " + FormatThousands(L->PosY() + 1));
    // A layer pushed wholly past the right edge is brought back even when moving outside the base
    // is allowed. With a base 100 wide and a layer 30 wide, position 120 becomes 70.
    if (L->PosX() > W0) L->SetPosX(W0 - L->Width());
    LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
    SetStatus(7, "Layer: " + std::to_string(i));
    SetStatus(8, "Name: " + FitTextToWidth(false, v.CurrentLayer()->Name(), fm,
                                           StatusBar1->PanelWidth(8) - 10));
  }
  // Keeps a moved layer within the base unless the option allows otherwise. On a base 200 wide, a
  // layer 50 wide at 180 would end at 230, so it is set to 150; at -5 it is set to 0. The base
  // itself is exempt.
  if (i != 0 && !AllowOutOfBitmapMoving1->isChecked() && (e == vklMoved || e == vklMoving)) {
    if (L->PosX() + L->Width() > W0)
      L->SetPosX(W0 - L->Width());
    else if (L->PosX() < 0)
      L->SetPosX(0);
    if (L->PosY() + L->Height() > H0)
      L->SetPosY(H0 - L->Height());
    else if (L->PosY() < 0)
      L->SetPosY(0);
  }
  if (e == vklSelected) {
    SelectedLayer1->setText(QString::fromStdString(i == 0
                                                       ? "Selected Layer: Base Image Is Selected"
                                                       : "Selected Layer: " + std::to_string(i)));
    if (i >= 1) {
      LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
      LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(N - 1)));
    }
    // Records where every layer stands at the moment of selection. These positions are the
    // starting point for a Shift move, so they must be taken before the drag begins.
    APointArray.assign(N, QPoint());
    for (int k = 0; k < N; ++k) APointArray[k] = QPoint(v.Layer(k)->PosX(), v.Layer(k)->PosY());
    ALastx = v.CurrentLayer()->PosX();
    ALasty = v.CurrentLayer()->PosY();
    LayerDimensions1->setText(
        QString::fromStdString("Layer Dimensions: " + SizeText(L->Width(), L->Height())));
    ImageDimensions1->setText(QString::fromStdString("Image Dimensions: " + SizeText(W0, H0)));
  }
  // The size test drops the group move when layers were added or removed since the snapshot, as
  // its entries would no longer match the indices.
  if (e == vklMoving && fPlatform->LeftShiftDown() && int(APointArray.size()) == N) {
    const int dx = v.CurrentLayer()->PosX() - ALastx, dy = v.CurrentLayer()->PosY() - ALasty;
    for (int k = 1; k < N; ++k) {
      if (k == i) continue;
      // The offset is measured from the start of the drag and added to the stored position, so
      // repeated events do not add up. If the dragged layer went from 100 to 115, a layer stored
      // at 40 lands on 55 however many events came between. The base and the dragged layer are
      // left out.
      v.Layer(k)->SetPosX(APointArray[k].x() + dx);
      v.Layer(k)->SetPosY(APointArray[k].y() + dy);
    }
  }
  if (e == vklMoving || e == vklMoved || e == vklSelected) {
    // Shown one-based, so a layer at 0, 0 reads "1 x 1".
    LayerPosition1->setText(
        QString::fromStdString("Layer Position: " + FormatThousands(L->PosX() + 1) + " x " +
                               FormatThousands(L->PosY() + 1)));
    RefreshPreviews();
  }
  if (e == vklResizing || e == vklResized)
    LayerDimensions1->setText(
        QString::fromStdString("Layer Dimensions: " + SizeText(L->Width(), L->Height())));
  // A resize from the left or top edge moves the layer too.
  if (i >= 1 && (e == vklMoving || e == vklMoved || e == vklResizing || e == vklResized))
    RefreshLayerRows(i);
}

void TForm1::VarnokeView1ImageChange() {
  RefreshPreviews();
  TVarnokeView& v = VarnokeView1->View();
  const int cur = v.LayersCurrent();
  // Brings the selected row back in line with the current layer, but only if some row is selected
  // already; a cleared selection is left cleared.
  if (cur > 0 && LayerRowIndex() >= 0 && cur - 1 < ListViewLayers1->topLevelItemCount())
    SelectLayerRow(cur - 1);
  UpdateCommandStates();
}

void TForm1::PopupMenuVarnokeView1Popup() {
  TVarnokeView& v = VarnokeView1->View();
  const int n = v.LayersCount(), cur = v.LayersCurrent();
  ViewDelete->setEnabled(n > 1);
  ViewDeleteAll->setEnabled(n > 1);
  ViewMerge->setEnabled(n > 1);
  // The topmost layer has index n - 1 and cannot go higher: with three layers in the stack, index
  // 2 switches the command off.
  ViewBringToFront->setEnabled(cur < n - 1 && n > 1);
  ViewSendToBack->setEnabled(cur > 0);
}

void TForm1::FormKeyDown(int Key) {
  TVarnokeView& v = VarnokeView1->View();
  // The Delete key removes the current layer in the same way as Delete1Click, and likewise never
  // the base.
  if (Key == Qt::Key_Delete && v.LayersCurrent() != 0) {
    const int C = v.LayersCurrent();
    v.LayersRemove(C, false);
    VarnokeView1->Update();
    {
      // Without the blocker, taking the row out could raise the selection handler, which would
      // then pick a current layer from rows that are only half updated.
      const QSignalBlocker quiet(ListViewLayers1);
      delete ListViewLayers1->takeTopLevelItem(C - 1);
    }
    if (C - 1 < int(LayersImageList1.size()))
      LayersImageList1.erase(LayersImageList1.begin() + (C - 1));
    // Only the numbers need refreshing, because each remaining item keeps its own icon when the
    // rows close up.
    RenumberLayerRows();
    if (v.LayersCurrent() > 0) SelectLayerRow(v.LayersCurrent() - 1);
    RefreshPreviews();
  }
  // Runs after any key, not just Delete, whenever the base is the only layer. Panel 6 is left as
  // it is, since the first argument is false.
  if (v.LayersCount() == 1) BaseStateLabels(false, false);
  UpdateCommandStates();
}

}  // namespace tessaly
