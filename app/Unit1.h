// TForm1: the editor's main window. Start-up, the settings file, the file commands, the layer
// panel and the view's events; the platform services (message boxes, dialogs, the left Shift
// key, the hourglass) come through TVkPlatform so that tests can answer them.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/view/vkfolderwidgets.h"
#include "app/view/vkiconpreview.h"
#include "app/view/vkimageview.h"
#include "app/view/vkplatform.h"
#include "app/view/vkstatuspanels.h"

namespace tessaly {

// ---------- helpers of the window ----------
// The settings folder's parent ($XDG_CONFIG_HOME, else ~/.config) with a trailing "/".
std::string LocalAppDataPath();
// The XDG desktop folder (~/.config/user-dirs.dirs), else ~/Desktop, else the home folder,
// with a trailing "/".
std::string DesktopPath();
// ".png" for 8 and the other format identifiers; Out is left as it was for other values.
void FileTypeExtension(int FileType, std::string& Out);
std::string FileTypeExtension(int FileType);
int FindFilesInFolder(const std::string& Folder, const std::string& Pattern,
                      std::vector<std::string>& List);
// Decimal with the locale's thousands separator (Separator 0: the locale's).
std::string FormatThousands(long long Value, char Separator = 0);
// Text shortened with "..." in the middle (IsPath) or at the end to fit Width pixels.
std::string FitTextToWidth(bool IsPath, const std::string& Text, const QFontMetrics& Metrics,
                           int Width);
// The part after the last "/", cut before its first ".".
std::string BaseNameUpToDot(const std::string& Path);
// trunc(channel x alpha / 255) + 255 - alpha per channel; a range error outside 0..255.
TColor DitheredColor(TColor Color, int Alpha);
// Folder part with its trailing "/" and file-name part of a path.
std::string ExtractFilePath(const std::string& Path);
std::string ExtractFileName(const std::string& Path);

class TForm1 : public QMainWindow {
 public:
  // Platform null: the Qt one. The settings file lives under LocalAppDataPath().
  explicit TForm1(TVkPlatform* Platform = nullptr, QWidget* Parent = nullptr);
  ~TForm1() override;

  // ---------- fields ----------
  std::string ADefaultFolder;
  std::string AFilename;
  std::string AObjectsFolder;
  bool AObjectBitmapToLarge = false;
  int AObjectWidth = 0, AObjectHeight = 0;
  std::vector<std::string> AMostRecentFiles;
  std::string AIniFilename;
  std::vector<QPoint> APointArray;
  int ALastx = 0, ALasty = 0;
  TColor AUnditheredColor = clBlack;

  // ---------- controls ----------
  TVkImageView* VarnokeView1 = nullptr;
  TVkImageView* Preview1 = nullptr;
  TVkImageView* Preview2 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  TVkFolderTree* ShellTreeView1 = nullptr;
  TVkFileListBox* ShellListView1 = nullptr;
  QTreeWidget* ListViewLayers1 = nullptr;
  QListWidget* ListViewObjects1 = nullptr;
  QLabel *LabelObjectsCount1 = nullptr, *LabelZoomCaption = nullptr, *LabelZoom1 = nullptr;
  QLabel *SelectedLayer1 = nullptr, *LayerName1 = nullptr, *LayerDimensions1 = nullptr,
         *LayersCount1 = nullptr, *LayerPosition1 = nullptr, *ImageDimensions1 = nullptr;
  QPushButton *BringToFront1 = nullptr, *SendToBack1 = nullptr, *Delete1 = nullptr,
              *ClearLayers1 = nullptr, *MergeLayers2 = nullptr, *AddShadow1 = nullptr,
              *AddShadows1 = nullptr, *DeleteShadows1 = nullptr;
  QToolButton *New2 = nullptr, *Open2 = nullptr, *Save2 = nullptr, *SaveAs2 = nullptr,
              *OpenLayers1 = nullptr, *SaveLayers1 = nullptr, *DeleteAllLayers1 = nullptr,
              *Merge1 = nullptr, *Undo1 = nullptr, *Button1 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QCheckBox *Grid1 = nullptr, *Fit1 = nullptr, *CheckBoxAlphaChannel1 = nullptr,
            *AllowOutOfBitmapMoving1 = nullptr;
  QMenu* MRFPopupMenu1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenuVarnokeView1 = nullptr;
  QAction *Hide1 = nullptr, *Show1 = nullptr;
  QAction *FileSave = nullptr, *FileSaveAs = nullptr, *EditUndo = nullptr, *LayersMerge = nullptr;
  QAction *ViewDelete = nullptr, *ViewDeleteAll = nullptr, *ViewMerge = nullptr,
          *ViewBringToFront = nullptr, *ViewSendToBack = nullptr, *ViewUndo = nullptr;
  TVkStatusPanels* StatusBar1 = nullptr;
  TVkFileDialog OpenPictureDialog1, SavePictureDialog1, OpenDialog1, SaveDialog1;
  // Thumbnails of the layer rows (16 x 16), index = row image index.
  std::vector<QPixmap> LayersImageList1;
  // The object library's pictures (16 x 16 unless one side already is 16), index = row.
  std::vector<QPixmap> ObjectsImageList1;
  QPushButton* AddObject1 = nullptr;
  // The composition at 16, 24, 32 and 48 pixels (Objects and Layers tabs).
  TVkIconPreview *IconPreview1 = nullptr, *IconPreview2 = nullptr;

  // ---------- start-up, state and settings ----------
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void UpdateCommandStates();
  void ReadWindowSettings(const std::string& FileName);
  void WriteWindowSettings(const std::string& FileName);
  void LoadRecentFiles(const std::string& FileName, const std::string& Section);
  void SaveRecentFiles(const std::string& FileName, const std::string& Section);
  void TrackBar1Change();
  void VarnokeView1ViewChange();
  void Exit1Click();
  // Text of status panel 6 from the I/O parameters.
  std::string BitDepthText();
  std::string StatusText(int Panel) const;
  void SetStatus(int Panel, const std::string& Text);
  void ClearStatusPanels();

  // ---------- image and layer file commands ----------
  void New1Click();
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void SaveAll1Click();
  void OpenLayers1Click();
  // Open Layers after its dialog (also `tessaly FILE.lyr`).
  void OpenLayersFile(const std::string& Path);
  void SaveLayers1Click();
  void MRFPopupMenu1Popup();
  void RecentFileClick(const std::string& Caption);
  void ClearRecentClick();
  void ShellListView1DblClick();
  void ShellTreeView1MouseDown();
  // Opens Path as the base image as Open does after its dialog (program argument).
  void OpenBaseImage(const std::string& Path);

  // ---------- layer panel and layer commands ----------
  void BringToFront1Click();
  void SendToBack1Click();
  void Delete1Click();
  void DeleteAllLayers1Click();
  void ClearLayers1Click();
  void MergeLayers1Click();
  void AddShadow1Click();
  void AddShadows1Click();
  void DeleteShadows1Click();
  void Hide1Click();
  void Show1Click();
  void PopupMenu1Popup();
  void ListViewLayers1SelectItem(int Row, bool Selected);
  void VarnokeView1LayerNotify(int Index, TVkLayerEvent Event);
  void VarnokeView1ImageChange();
  void PopupMenuVarnokeView1Popup();
  void FormKeyDown(int Key);
  // Both previews show a copy of the whole stack; requests made during one event are
  // coalesced into one refresh when the event loop next runs.
  void RefreshPreviews();
  void RefreshPreviewsNow();
  // Number of refreshes actually run (for tests and benchmarks).
  int PreviewRefreshCount() const { return fPreviewRefreshes; }
  // A row of the layer list: caption, name, size text.
  void AddLayerRow(const std::string& Caption, const std::string& Name, const std::string& Size);
  int LayerRowIndex() const;  // -1 without a selected row
  // The row's position text, "X: " PosX " Y: " PosY, and keeping the rows' size and position
  // texts current while layers move and resize.
  std::string LayerPositionText(int Layer) const;
  void RefreshLayerRows(int ChangedLayer);
  void SelectLayerRow(int Row);

  // Pixel tools: paint, colour, alpha, the mouse-mode drop-down.
  QToolButton *Paint1 = nullptr, *Shape1 = nullptr, *SpeedSelect1 = nullptr;
  QToolButton *Select1 = nullptr, *Flip1 = nullptr, *Convert1 = nullptr;
  QMenu *PopupMenuFlip1 = nullptr, *PopupMenuConvert1 = nullptr;
  QToolButton *UpDown1Up = nullptr, *UpDown1Down = nullptr;
  QWidget* UpDown1 = nullptr;
  QAction* Paint2 = nullptr;
  QComboBox* PenColor1 = nullptr;
  QLineEdit* Alpha1 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QCheckBox* Transparent1 = nullptr;
  QMenu* PopupMenuSelect1 = nullptr;
  QAction *SelectNone1 = nullptr, *SelectRect1 = nullptr, *SelectZoom1 = nullptr,
          *SelectScroll1 = nullptr, *SelectPolygon1 = nullptr, *SelectCircle1 = nullptr,
          *ZoomSelection1 = nullptr, *SelectMagicWand1 = nullptr, *SelectLasso1 = nullptr,
          *MoveLayers1 = nullptr, *RotateLayers1 = nullptr;

  // ---------- pixel tools and view modes ----------
  void Paint1Click();
  void Paint2Click();
  void PenColor1Select();
  void Shape1MouseDown();
  void Alpha1Change();
  void TrackBar2Change();
  void Transparent1Click();
  void UpDown1Click(bool Up);
  void VarnokeView1MouseDown(Qt::MouseButton Button, int X, int Y);
  void VarnokeView1MouseMove(int X, int Y);
  void VarnokeView1MouseLeave();
  void Undo1Click();
  void Horzontally1Click();
  void Vertically1Click();
  void N32Bit1Click();
  void N24Bit1Click();
  void N8Bit1Click();
  void SelectNone1Click();
  void SelectRect1Click();
  void SelectZoom1Click();
  void SelectScroll1Click();
  void SelectPolygon1Click();
  void SelectCircle1Click();
  void ZoomSelection1Click();
  void SelectMagicWand1Click();
  void SelectLasso1Click();
  void MoveLayers1Click();
  void RotateLayers1Click();
  void SpeedSelect1Click();
  // The colour the colour box holds, and the swatch's colour.
  TColor PenColor() const;
  TColor SwatchColor() const { return fSwatchColor; }

  // ---------- drag and drop composition ----------
  // Folder empty: SmallObjects in the program's folder.
  void LoadObjectLibrary(const std::string& Folder = "");
  void VarnokeView1DragOver(const TVkDragSource& Source, int X, int Y, bool& Accept);
  void VarnokeView1DragDrop(const TVkDragSource& Source, int X, int Y);
  void AddObject1Click();
  void RefreshIconPreviews();

  TVkPlatform& Platform() { return *fPlatform; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void BuildComposeControls();
  void BuildPixelControls();
  void SelectPenColor(TColor Color);
  void SetSwatch(TColor Color);
  bool AlphaValue(int& Alpha);
  bool Dithered(TColor Color, int Alpha, TColor& Out);
  void SetPaintMode(bool Down);
  void PaintPixel(int X, int Y, bool Report);
  void FlipCurrentLayer(TFlipDir Direction);
  void CheckSelectEntry(QAction* Entry, bool UncheckOthers);
  void SetGestures(bool Pan, bool Zoom, bool LayerMove);
  void SetGeneralMode(TVkMouseInteractItem Mode, QAction* Entry, bool PanZoom);
  bool IsObjectSource(const TVkDragSource& S) const;
  void ResetLayerLabels();
  int StartImageLayer();
  void NameNewLayer(const std::string& Name, int X, int Y);
  void SetLayerThumbnail(int Row);
  void NewLayerLabels(int L);
  void ShowNewLayer();
  void LoadNewLayer(int L, const std::string& Path, bool WithPosition);
  void DropEnd();
  std::string SelectedObjectPath() const;
  void DropObject(int X, int Y);
  void DropFileAsLayer(const std::string& F, int X, int Y);
  void DropFileAsBase(const std::string& F);
  void LoadFileIntoBase(const std::string& F);
  void DropFiles(const QStringList& Files, int X, int Y);
  void ShowTheFile(const std::string& Path);
  void PrepareBaseLayer();
  void MergeAllLayers();
  void MergeBeforeSaving();
  bool AskMultiFrame(const std::string& Path, int Frames);
  void LoadIntoBase(const std::string& Path);
  void AddRecent(const std::string& Path);
  void BaseStateLabels(bool ClearPanel6, bool ClearPosition);
  void RenumberLayerRows();
  void SwapLayerRows(int I, int J);
  QPixmap Thumbnail(TVkBitmap& Bitmap);
  std::string SizeText(int W, int H) const;
  std::string ImageSizePanel() const;
  std::string ZoomPanel() const;

  std::unique_ptr<TVkPlatform> fOwnPlatform;
  TVkPlatform* fPlatform;
  bool fShown = false;
  bool fDestroyed = false;
  bool fPreviewPending = false;
  int fPreviewRefreshes = 0;
  bool fInTrackBar = false;
  TColor fSwatchColor = clBlack;
  bool fPainting = false;  // the left button went down on the view in paint mode
};

}  // namespace tessaly
