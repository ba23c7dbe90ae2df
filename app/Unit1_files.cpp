// TForm1: the image and layer file commands and the recent files.
#include <QTimer>
#include <filesystem>

#include "app/Unit1.h"
#include "io/vkdetect.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {
// Paths match as whole strings with case ignored, so "C:/pics/A.bmp" equals "c:/pics/a.BMP".
// Nothing is normalised: a relative and an absolute spelling of one file count as two files.
bool SameFile(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}
}  // namespace

// Display only: the path comes in as an argument and AFilename is not touched. A caller that
// changes the current file has to assign AFilename as well, or the caption and the Save target
// drift apart.
void TForm1::ShowTheFile(const std::string& Path) {
  setWindowTitle(QString::fromStdString("Tessaly -" + Path));
  const QFontMetrics fm(font());
  SetStatus(0, FitTextToWidth(true, ExtractFilePath(Path), fm, StatusBar1->PanelWidth(0)));
  SetStatus(1, FitTextToWidth(false, ExtractFileName(Path), fm, StatusBar1->PanelWidth(1)));
}

// AFilename must already hold the new file, because the base layer takes its name from it. Layer 0
// is made current first since the lines below reach the base through CurrentLayer.
void TForm1::PrepareBaseLayer() {
  TVarnokeView& v = VarnokeView1->View();
  v.SetLayersCurrent(0);
  VarnokeView1->IO().Params().BMP_HandleTransparency = true;
  TVkLayer* l = v.CurrentLayer();
  l->SetName(AFilename);
  l->SetPosX(0);
  l->SetPosY(0);
  l->SetVisibleBox(true);
  l->SetSelectable(true);
  v.SetLayersDrawBox(true);
}

// A path already in the list keeps its old place and spelling, and nothing moves to the front. New
// paths go to the end, so the list runs from the oldest to the newest, and no length limit is
// applied here.
void TForm1::AddRecent(const std::string& Path) {
  for (const std::string& s : AMostRecentFiles)
    if (SameFile(s, Path)) return;
  AMostRecentFiles.push_back(Path);
}

bool TForm1::AskMultiFrame(const std::string&, int Frames) {
  const std::string text = "The image is a multiframe image and contains " +
                           std::to_string(Frames) +
                           " frames.  Only the first frame will be loaded.\r\nLoad the image?";
  return fPlatform->MessageBox(text, "Warning", mtWarning, mbYesNo) == mrYes;
}

// Expects AFilename to be set to the same path beforehand, since PrepareBaseLayer reads it. The
// zoom fit comes after the load so that it works with the new image size, and ZoomPanel is read
// after the fit for the same reason.
void TForm1::LoadIntoBase(const std::string& Path) {
  TVkBusy busy(*fPlatform);
  PrepareBaseLayer();
  if (CanReadFile(Path, false)) VarnokeView1->IO().LoadFromFile(Path, true);
  VarnokeView1->Update();
  if (Fit1->isChecked()) VarnokeView1->Fit(true);
  ShowTheFile(Path);
  SetStatus(2, ImageSizePanel());
  SetStatus(5, ZoomPanel());
  RefreshPreviews();
}

// Replaces the document with a 32 x 32 canvas. The list, the main stack and both preview stacks
// are emptied before the bitmap is allocated, so no row is left that points to a removed layer.
void TForm1::New1Click() {
  ListViewLayers1->clear();
  TVarnokeView& v = VarnokeView1->View();
  v.LayersClear(true);
  Preview1->View().LayersClear(true);
  Preview2->View().LayersClear(true);
  ClearStatusPanels();
  TVkBitmap& bmp = VarnokeView1->VkBitmap();
  bmp.Allocate(32, 32, vk24RGB);
  bmp.Fill(0.0);
  bmp.AlphaFill(0);
  VarnokeView1->Update();
  VarnokeView1->Fit(true);
  v.Layer(0)->SetName("Base Image");
  // Rebuilds the previews at once instead of queueing the work as RefreshPreviews does.
  RefreshPreviewsNow();
  ResetLayerLabels();
  // This only makes up a name; no file is created. Until one exists at that path Save1Click
  // returns without doing anything, and SaveAs1Click is the way to write the picture.
  AFilename = DesktopPath() + "Untitled" + FileTypeExtension(8);
  ShowTheFile(AFilename);
  SetStatus(2, ImageSizePanel());
  SetStatus(5, ZoomPanel());
  PageControl1->setCurrentIndex(2);
  UpdateCommandStates();
}

void TForm1::OpenBaseImage(const std::string& Path) {
  // A multi-frame file the user declines to load does not become the current file: Save would
  // otherwise write the picture on screen over it.
  const int frames = FileFrameCount(Path);
  // The question is put only for two or more frames; a count of 0 or 1 goes straight to loading
  // because the left side of the test is already true.
  if (frames < 2 || AskMultiFrame(Path, frames)) {
    // Has to come before LoadIntoBase, which names the base layer from AFilename.
    AFilename = Path;
    LoadIntoBase(Path);
  }
  // Runs after a refusal too, so a declined multi-frame file can still be picked from the recent
  // list later.
  AddRecent(Path);
  SetStatus(6, BitDepthText());
  UpdateCommandStates();
}

void TForm1::Open1Click() {
  if (!fPlatform->OpenFileDialog(OpenPictureDialog1)) return;
  if (!fs::exists(OpenPictureDialog1.FileName)) return;
  OpenBaseImage(OpenPictureDialog1.FileName);
}

// Shared by Save1Click and SaveAs1Click once the user agrees to merge. Besides merging, it brings
// the list, thumbnails, previews and labels back in line with a stack that holds nothing but the
// base.
void TForm1::MergeBeforeSaving() {
  TVkBusy busy(*fPlatform);
  MergeAllLayers();
  TVarnokeView& v = VarnokeView1->View();
  // MergeAllLayers leaves layer 0 current, so this names the merged base. In SaveAs1Click
  // AFilename is already the newly chosen path by this time.
  v.CurrentLayer()->SetName(AFilename);
  ListViewLayers1->clear();
  TVkLayer* base = v.Layer(0);
  AddLayerRow("1", base->Name(), SizeText(base->Width(), base->Height()));
  LayersImageList1.clear();
  RefreshPreviews();
  VarnokeView1->VkBitmap().SetModified(false);
  VarnokeView1->SetViewCursor(Qt::ArrowCursor);
  LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(v.LayersCount() - 1)));
  SelectedLayer1->setText(
      QString::fromStdString("Selected Layer: " + std::to_string(v.LayersCurrent() + 1)));
  LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
}

// Overwrites an existing file only. Answering no to the merge question does not cancel the save;
// refusing the options dialog does.
void TForm1::Save1Click() {
  if (!fs::exists(AFilename)) return;
  TVarnokeView& v = VarnokeView1->View();
  // LayersCount includes the base, so one added layer gives 2 and the message says 2 layers, while
  // the layer panel would say 1.
  if (v.LayersCount() > 1) {
    const std::string q = "The image contains \r\n" + std::to_string(v.LayersCount()) +
                          " layers.  Merge the Layers before saving the file?";
    if (fPlatform->MessageBox(q, "Warning ", mtWarning, mbYesNo) == mrYes) MergeBeforeSaving();
  }
  if (fPlatform->IOOptionsDialog(VarnokeView1->IO(), AFilename))
    VarnokeView1->IO().SaveToFile(AFilename, 0);
  UpdateCommandStates();
}

void TForm1::SaveAs1Click() {
  if (!fPlatform->SaveFileDialog(SavePictureDialog1) || SavePictureDialog1.FileName.empty()) return;
  // Assigned before the merge, because MergeBeforeSaving gives this name to the base layer.
  AFilename = SavePictureDialog1.FileName;
  // The caption and panels 0 and 1 name the file that Save now writes, merged or not.
  ShowTheFile(AFilename);
  TVarnokeView& v = VarnokeView1->View();
  if (v.LayersCount() != 1) {
    fPlatform->Beep(bpWarning);
    const std::string q = "The image contains \r\n" + std::to_string(v.LayersCount()) +
                          " layers.  Merge the Layers before saving the file?";
    if (fPlatform->MessageBox(q, "Warning ", mtWarning, mbYesNo) == mrYes) MergeBeforeSaving();
  }
  TIOParams& p = VarnokeView1->IO().Params();
  // Eight bits for each of four samples makes 32 bits per pixel. The values are set before the
  // options dialog gets the IO object, so they are in place when it opens.
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 4;
  p.GIF_TranspColor = {0, 0, 0};
  p.PNG_Background = {0, 0, 0};
  p.TGA_Background = {0, 0, 0};
  p.BMP_HandleTransparency = true;
  p.ICO_Background = {0, 0, 0};
  if (fPlatform->IOOptionsDialog(VarnokeView1->IO(), AFilename))
    VarnokeView1->IO().SaveToFile(AFilename, 0);
  UpdateCommandStates();
}

void TForm1::SaveAll1Click() {
  SavePictureDialog1.FileName = BaseNameUpToDot(AFilename) + ".all";
  SavePictureDialog1.DefaultExt = ".all";
  SavePictureDialog1.Filter = "All (ALL)|*.all|";
  if (!fPlatform->SaveFileDialog(SavePictureDialog1) || SavePictureDialog1.FileName.empty()) return;
  TVkBusy busy(*fPlatform);
  AFilename = SavePictureDialog1.FileName;
  ShowTheFile(AFilename);
  VarnokeView1->IO().SaveToFile(AFilename, 0);  // no writer for "all": nothing is written
}

void TForm1::OpenLayers1Click() {
  // A cancelled dialog leaves the list as it was: it keeps mirroring the stack.
  if (!fPlatform->OpenFileDialog(OpenDialog1)) return;
  OpenLayersFile(OpenDialog1.FileName);
}

// Loads a layers file and rebuilds the list from the resulting stack. Layer 0 is the base and has
// no row, so layer i sits in row i - 1. If the path does not exist, the load is skipped and the
// rows are rebuilt from the stack already in the view.
void TForm1::OpenLayersFile(const std::string& Path) {
  TVarnokeView& v = VarnokeView1->View();
  LayersImageList1.clear();
  ListViewLayers1->clear();
  TVkBusy busy(*fPlatform);
  if (fs::exists(Path)) VarnokeView1->IO().LoadFromFileVKN(Path, false);
  const std::string B = v.Layer(0)->Name();
  if (!B.empty() && fs::exists(B)) AFilename = B;
  // Caption and panels name the current file: the base layer's file when it exists, else the
  // file that was current (a base name that is no file would be shown, and saved to, in vain).
  for (int i = 0; i < v.LayersCount(); ++i) {
    TVkLayer* l = v.Layer(i);
    l->SetVisibleBox(true);
    l->SetSelectable(true);
    v.SetLayersDrawBox(true);
    if (i < 1) continue;
    // The thumbnail must be stored before the row is added: AddLayerRow picks the icon whose index
    // equals the present row count. For i = 1 the count is 0 and the icon just pushed is number 0.
    LayersImageList1.push_back(Thumbnail(*l->Bitmap()));
    AddLayerRow(std::to_string(i), l->Name(), SizeText(l->Width(), l->Height()));
    SelectLayerRow(i - 1);
    ShowTheFile(AFilename);
    SetStatus(2, ImageSizePanel());
    SetStatus(5, ZoomPanel());
  }
  // The loop leaves the last row selected, so the first is chosen here. LayerRowIndex() + 1 then
  // gives 1 for the label, or 0 when there are no rows, since no selection yields -1.
  if (ListViewLayers1->topLevelItemCount() > 0) SelectLayerRow(0);
  SelectedLayer1->setText(
      QString::fromStdString("Selected Layer: " + std::to_string(LayerRowIndex() + 1)));
  LayerName1->setText(QString::fromStdString("Layer Name: " + v.CurrentLayer()->Name()));
  LayersCount1->setText(QString::fromStdString("Layers: " + std::to_string(v.LayersCount() - 1)));
  VarnokeView1->SetMouseInteractLayers({mlMoveLayers});
  for (TVkImageView* view : {VarnokeView1, Preview1, Preview2}) view->SetEnableAlphaChannel(true);
  VarnokeView1->VkBitmap().SetModified(true);
  VarnokeView1->Update();
  if (Fit1->isChecked()) VarnokeView1->Fit(true);
  RefreshPreviews();
  PageControl1->setCurrentIndex(1);
  UpdateCommandStates();
}

// The count includes the base, so at least one layer on top of it is needed before the save dialog
// is offered.
void TForm1::SaveLayers1Click() {
  if (VarnokeView1->View().LayersCount() < 2) {
    fPlatform->MessageBox(
        "The image only contains one layer... the base image.  When you save layers to a file "
        "there "
        "should be more than one layer.  Add more layers by dropping additional objects on the "
        "base "
        "image and try again.",
        "Warning", mtWarning, mbOK);
    return;
  }
  if (!fPlatform->SaveFileDialog(SaveDialog1)) return;
  TVkBusy busy(*fPlatform);
  VarnokeView1->IO().SaveToFileVKN(SaveDialog1.FileName, false);
}

// The menu is rebuilt from AMostRecentFiles each time it pops up, so changes to the list need no
// menu update of their own. With an empty list it stays empty, without the clear command.
void TForm1::MRFPopupMenu1Popup() {
  MRFPopupMenu1->clear();
  if (AMostRecentFiles.empty()) return;
  for (size_t k = 0; k < AMostRecentFiles.size(); ++k) {
    const std::string caption = AMostRecentFiles[k];
    // Qt takes a single "&" in an action's text as a shortcut mark, so it is doubled: "a&b.png"
    // becomes "a&&b.png" and is displayed with one.
    QAction* a = MRFPopupMenu1->addAction(QString::fromStdString(caption).replace("&", "&&"));
    a->setData(int(k));
    // The unescaped path is captured by value, so the click gets the real file name and does not
    // depend on the list staying unchanged.
    connect(a, &QAction::triggered, this, [this, caption] { RecentFileClick(caption); });
  }
  MRFPopupMenu1->addSeparator();
  MRFPopupMenu1->addAction("Clear Recent", this, [this] { ClearRecentClick(); });
}

void TForm1::ClearRecentClick() {
  AMostRecentFiles.clear();
}

// An existing file is loaded much as in OpenBaseImage, but without AddRecent because the path came
// from that list. A path that no longer exists leads to the offer to remove it.
void TForm1::RecentFileClick(const std::string& P) {
  if (!P.empty() && fs::exists(P)) {
    const int frames = FileFrameCount(P);
    if (frames >= 2 && !AskMultiFrame(P, frames)) return;  // declined: as in OpenBaseImage
    AFilename = P;
    LoadIntoBase(P);
    SetStatus(6, BitDepthText());
    UpdateCommandStates();
    return;
  }
  const std::string q =
      "The file " + P + " does not exist." + "Remove the missing file from the list?";
  if (fPlatform->MessageBox(q, "Warning", mtWarning, mbYesNo) == mrYes) {
    // Exact comparison is enough here, since P is a copy of the list entry itself.
    std::erase(AMostRecentFiles, P);
    for (QAction* a : MRFPopupMenu1->actions())
      if (a->text() == QString::fromStdString(P).replace("&", "&&")) delete a;
  }
}

// Repeats the rule for declined multi-frame files: returning before AFilename is assigned keeps
// the earlier file current. An empty selection or a path that does not exist is ignored.
void TForm1::ShellListView1DblClick() {
  const std::string S = ShellListView1->SelectedFilename();
  if (S.empty() || !fs::exists(S)) return;
  const int frames = FileFrameCount(S);
  if (frames >= 2 && !AskMultiFrame(S, frames)) return;
  TVkBusy busy(*fPlatform);
  // Comes before PrepareBaseLayer, which copies this name into the base layer.
  AFilename = S;
  PrepareBaseLayer();
  ShowTheFile(AFilename);
  VarnokeView1->IO().LoadFromFile(AFilename, true);
  SetStatus(2, ImageSizePanel());
  AddRecent(AFilename);
  VarnokeView1->Update();
  if (Fit1->isChecked()) VarnokeView1->Fit(true);
  PageControl1->setCurrentIndex(2);
  RefreshPreviews();
}

void TForm1::ShellTreeView1MouseDown() {
  ShellTreeView1->ScrollSelectedToTop();
}

}  // namespace tessaly
