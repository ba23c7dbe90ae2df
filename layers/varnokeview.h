// The engine side of the image view: the layer stack (layer 0 is the background and holds the
// view's working bitmap), the current layer and the selection, the layer notifications, and
// the display state (zoom, visible area, screen/bitmap conversions) that the display widget
// drives. Painting and the mouse tools live in the widget.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/vkprogress.h"
#include "layers/vklayertypes.h"
#include "layers/vkxLayers.h"
#include "platform/vkset.h"
#include "platform/vkstreams.h"

namespace tessaly {

enum TVkLayerOption : uint8_t {
  loAllowMultiSelect,
  loAutoSelectMask,
  loAutoUndoChangesByUser,
  loAutoUndoChangesByCode,
  loAutoPromptForImage,
  loAutoFixBorders,
  loAutoFixRotation,
  loDynamicCanvas,
  loKeyboardShortcuts,
  loDisableTextEditOnDblClick,
  loPreventOutOfBounds,
  loPropsOnDblClick,
  loResizeOnRotate,
  loDragSelection,
  loProtectBackground,
  loSwapBackgroundProps,
  loAutoTextEditing,
  loStampMode,
  loShowRichTextToolbar,
  loAllowReturnsInRichText,
  loAllowReturnsInPlainText,
  loShowRotationGrip,
  loCtrlClickToCopy,
  loPreventLayerDelete,
  loSnapToPos,
  loEdgeSmoothing,
  loPreventDeselection,
  loScaleMultipleLayersAsGroup,
  loAutoMergeNewLayers,
  loCtrlKeyToMultiSelect,
};
using TVkLayerOptions = TSet<TVkLayerOption, uint32_t>;
extern const TVkLayerOptions kDefaultLayerOptions;

enum TVkLayerEvent : uint8_t {
  vklSelected,
  vklMoved,
  vklResized,
  vklMoving,
  vklResizing,
  vklRotating,
  vklRotated,
  vklBeginResizing,
  vklBeginRotating,
  vklBeginMoving,
  vklDeselected,
  vklEdited,
  vklBeginCreating,
  vklCreating,
  vklCreated,
  vklAction,
  vklLeftClicked,
  vklRightClicked,
  vklDblClicked,
  vklMouseOver,
  vklEditedPoints,
  vklAddedPoint,
  vklMovedPoint,
  vklArranged,
  vklBeforeRemove,
  vklRemoved,
  vklEditedProps,
  vklTextEditorClick,
  vklTextEditorChange,
  vklNewLayer,
  vklMerged,
  vklGrouped,
};

class TVarnokeView;
class TVarnokeIO;
class TIOParams;
using TVkLayerNotifyEvent =
    std::function<void(TVarnokeView* Sender, int32_t layer, TVkLayerEvent event)>;
// Sender is the view, or the layer whose Selected was written.
using TVkLayerSelectionChangeEvent = std::function<void(void* Sender)>;
using TVkNewLayerEvent =
    std::function<void(TVarnokeView* Sender, int32_t layer, TVkLayerKind kind)>;
using TVkViewEvent = std::function<void(TVarnokeView* Sender)>;

// Undo support that the processing component installs on the view. The stack operations call
// them with their captions ("New Image Layer", "Remove Layer", "Arrange Layers"...).
struct TVkLayerUndoHooks {
  // Whether the component's automatic undo is on.
  std::function<bool()> AutoUndo;
  // Stores one undo step holding the whole layer stack.
  std::function<void(const std::string& Caption)> SaveLayersUndo;
  // Drops the undo steps recorded for the layer at that index, which is being removed.
  std::function<void(int32_t LayerIndex)> DropLayerUndo;
};

class TVarnokeView {
 public:
  TVarnokeView();
  ~TVarnokeView();
  TVarnokeView(const TVarnokeView&) = delete;
  TVarnokeView& operator=(const TVarnokeView&) = delete;

  // ---------- working bitmap and its listeners ----------
  // The current image layer's bitmap, or layer 0's when the current layer is not an image layer.
  TVkBitmap* VkBitmap() const { return fVkBitmap; }
  // A working bitmap exists and has pixels.
  bool VkBitmapValid() const;
  // Components attached to the view (I/O, processing) register here to follow the current
  // layer's bitmap; the answer is the id to unregister with.
  int AddBitmapChangeListener(std::function<void()> listener);
  void RemoveBitmapChangeListener(int id);
  // Tells the listeners that the working bitmap (object or content) may have changed.
  void CallBitmapChangeEvents();
  // Re-reads the working bitmap from the current layer (after a layer switched bitmap objects).
  void SyncCurrentLayerBitmap();
  // Components that keep a pointer to the view register here to be told of its destruction.
  int AddDestroyListener(std::function<void()> listener);
  void RemoveDestroyListener(int id);

  // ---------- display state (driven by the display widget) ----------
  double Zoom() const { return fZoomX; }
  void SetZoom(double percent);
  double ZoomX() const { return fZoomX; }
  double ZoomY() const { return fZoomY; }
  void SetZoomXY(double x, double y);
  int32_t ClientWidth() const { return fClientWidth; }
  int32_t ClientHeight() const { return fClientHeight; }
  void SetClientSize(int32_t width, int32_t height);
  // Scroll position in screen pixels, and the screen offset of the bitmap's corner (centring).
  int32_t ViewX() const { return fViewX; }
  int32_t ViewY() const { return fViewY; }
  void SetViewXY(int32_t x, int32_t y);
  int32_t OffsetX() const { return fOffsetX; }
  int32_t OffsetY() const { return fOffsetY; }
  void SetDisplayOffset(int32_t x, int32_t y);
  // Visible area in bitmap pixels: client size divided by the zoom.
  double VisibleBitmapWidth() const;
  double VisibleBitmapHeight() const;
  // Screen to background-bitmap coordinates and back.
  int32_t XScr2Bmp(int32_t x) const;
  int32_t YScr2Bmp(int32_t y) const;
  int32_t XBmp2Scr(int32_t x) const;
  int32_t YBmp2Scr(int32_t y) const;
  // Fill colour of new blank image layers; system colours are resolved when used.
  TColor Background() const { return fBackground; }
  void SetBackground(TColor v) { fBackground = v; }
  // The mouse mode that edits layers is active (set by the widget).
  bool LayerEditingMode() const { return fLayerEditingMode; }
  void SetLayerEditingMode(bool v) { fLayerEditingMode = v; }

  // Asks the widget to repaint (held while updates are locked).
  void Update();
  void LockUpdate();
  void UnlockUpdate();
  int32_t UpdateLockCount() const { return fUpdateLock; }
  // Raises the picture-changed signal.
  void ImageChange();
  // Layers flag a change of theirs here; the widget clears the flag when it has repainted.
  void SetLayersChangePending(bool v) { fLayersChangePending = v; }
  bool LayersChangePending() const { return fLayersChangePending; }

  // ---------- events ----------
  TVkLayerNotifyEvent OnLayerNotify;
  TVkLayerNotifyEvent OnLayerNotifyEx;
  TVkLayerSelectionChangeEvent OnLayerSelectionChange;
  TVkNewLayerEvent OnNewLayer;
  TVkViewEvent OnImageChange;  // the picture-changed signal
  TVkViewEvent OnRedraw;       // a repaint is asked for
  TVkProgressEvent OnProgress;
  std::function<void(void* Sender)> OnFinishWork;
  TVkLayerUndoHooks LayerUndoHooks;

  // ---------- stack ----------
  int32_t LayersCount() const { return static_cast<int32_t>(fLayers.size()); }
  // Raises "Index out of bounds (%d)" for an invalid index.
  TVkLayer* Layer(int32_t index) const;
  TVkLayer* CurrentLayer() const { return Layer(fLayersCurrent); }
  int32_t LayersCurrent() const { return fLayersCurrent; }
  void SetLayersCurrent(int32_t v) { SetLayersCurrentEx(v, false, false, true); }
  bool SetLayersCurrentEx(int32_t idx, bool UserAction, bool DeselectOthers, bool DoUpdate);
  // Index of a layer in the stack, -1 when it is not held here.
  int32_t IndexOfLayer(const TVkLayer* layer) const;
  TVkLayer* FirstSelectedLayer() const;
  int32_t LayersSelCount(bool CountBackgroundLayer) const;

  int32_t LayersAdd(TVkLayerKind Kind = vklkImage, int32_t PosX = -1, int32_t PosY = -1,
                    int32_t Width = 0, int32_t Height = 0);
  // DoCopy false hands Bitmap to the new layer, which then owns it.
  int32_t LayersAdd(TVkBitmap* Bitmap, bool DoCopy = true, int32_t PosX = -1, int32_t PosY = -1,
                    int32_t Width = 0, int32_t Height = 0);
  int32_t LayersInsert(int32_t Position, TVkLayerKind Kind = vklkImage, int32_t PosX = -1,
                       int32_t PosY = -1, int32_t Width = 0, int32_t Height = 0);
  int32_t LayersInsert(int32_t Position, TVkBitmap* Bitmap, bool DoCopy = true, int32_t PosX = -1,
                       int32_t PosY = -1, int32_t Width = 0, int32_t Height = 0);
  int32_t LayersAddEx(TVkLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height,
                      TVkBitmap* SrcBitmap, bool DoCopyBitmap, bool DoSaveUndo, bool AssignDefaults,
                      bool SelLayer);
  int32_t LayersInsertEx(int32_t Position, TVkLayerKind Kind, int32_t PosX, int32_t PosY,
                         int32_t Width, int32_t Height, TVkBitmap* SrcBitmap, bool DoCopyBitmap,
                         bool DoSaveUndo, bool AssignDefaults, bool SelLayer);

  // LyrIndex -2: all selected layers; -3: clear the stack.
  void LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps);
  void LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify,
                      bool SwapBackgroundProps, bool UpdateSelection);
  void LayersClear(bool ClearLayer0);

  // CurIndex -2: all selected layers. NewIndex -9 bottom, -8 one down, -7 one up, -6 top.
  void LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps);
  void LayersArrangeEx(int32_t CurIndex, int32_t NewIndex, bool SaveUndo, bool CallLayerNotify,
                       bool SwapBackgroundProps);

  void LayersSelectAll(bool bIncludeLocked = true);
  void LayersDeselectAll();
  void LayersSelectByGroupIndex(int32_t iGroupIndex, bool bSelect, bool bUserAction);
  void LayersSelectMaskOfLayer(int32_t iLayerIndex, bool bSelect, bool bUserAction);

  // Union of the layers' rectangles in background pixels (see the .cpp for the rules).
  TVkDoubleRect LayersRectD(bool SelOnly, bool ExcludeLayer0) const;
  TVkRectangle LayersRect(bool SelOnly = false, bool ExcludeLayer0 = false) const;
  int32_t MaxLayerWidth() const;
  int32_t MaxLayerHeight() const;

  // Dispatches a layer notification to OnLayerNotify/OnLayerNotifyEx and the follow-up signals.
  void DoLayerNotify(int32_t index, TVkLayerEvent event);

  // ---------- options ----------
  TVkLayerOptions LayerOptions() const { return fLayerOptions; }
  void SetLayerOptions(TVkLayerOptions v) { fLayerOptions = v; }
  bool LayersCropped() const { return fLayersCropped; }
  void SetLayersCropped(bool v) { fLayersCropped = v; }
  TResampleFilter LayersMergeFilter() const { return fLayersMergeFilter; }
  void SetLayersMergeFilter(TResampleFilter v) { fLayersMergeFilter = v; }
  TVkAntialiasMode LayersRotationFilter() const { return fLayersRotationFilter; }
  void SetLayersRotationFilter(TVkAntialiasMode v) { fLayersRotationFilter = v; }
  bool LayersSelectConstrains() const { return fLayersSelectConstrains; }
  void SetLayersSelectConstrains(bool v) { fLayersSelectConstrains = v; }
  bool LayersDrawBox() const { return fLayersDrawBox; }
  void SetLayersDrawBox(bool v) { fLayersDrawBox = v; }
  // Property values ("Name=Value") applied to layers inserted with defaults; none by default.
  const std::optional<std::vector<std::string>>& LayerDefaults() const { return fLayerDefaults; }
  void SetLayerDefaults(std::optional<std::vector<std::string>> v) {
    fLayerDefaults = std::move(v);
  }

  // ---------- merging (layer merging module) ----------
  void LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer = true);
  void LayersMerge(const std::vector<int32_t>& LayerList);
  void LayersMerge(bool IncludeBackground);
  void LayersMergeAll(bool AlphaCompositing = true);
  void LayersMergeTo(int32_t Layer1, int32_t Layer2, TVkBitmap* Destination);
  bool LayersSaveMergedTo(TVkBitmap* Destination, bool FastOutput = false);
  void LayersFixRotations(int32_t LayerIndex = -3);
  void LayersFixSizes(int32_t LayerIndex = -3);

  // ---------- layers file (layers file module) ----------
  void LayersSaveToStream(TStream& Stream, int32_t CompressionFormat = -1,
                          bool SelectedOnly = false, bool ExcludeLayer0 = false,
                          bool ExcludeImageLayers = false, bool SaveThumbnail = true,
                          TVkProgressEvent ProgressEvent = nullptr, int32_t VKNVersion = 13600);
  bool LayersLoadFromStream(TStream& Stream, bool Append = false,
                            TVkProgressEvent ProgressEvent = nullptr);
  void LayersSaveToFile(const std::string& FileName, int32_t CompressionFormat = -1);
  bool LayersLoadFromFile(const std::string& FileName, bool Append = false);

  // The I/O component attached to this view (the last one attached), or null. The layers file
  // takes its description from it and reports what it read into its parameters.
  TVarnokeIO* IOComponent() const { return fIOComponent; }
  // The I/O component above the layers binds itself with the way to its parameters, which the
  // layers file reads and writes (description, JPEG quality, header fields).
  void SetIOComponent(TVarnokeIO* v, std::function<TIOParams*()> params = {}) {
    fIOComponent = v;
    fIOParams = v != nullptr ? std::move(params) : nullptr;
  }
  TIOParams* IOParams() const { return fIOParams ? fIOParams() : nullptr; }

  // ---------- low-level list access for the merging and layers-file modules ----------
  // Inserts an owned layer at index (clamped to 0..count) without any other processing.
  void InsertLayerRaw(int32_t index, std::unique_ptr<TVkLayer> layer);
  // Takes the layer at index out of the list (the caller then owns it).
  std::unique_ptr<TVkLayer> ExtractLayerRaw(int32_t index);
  // Sets the current index without any processing (-1 while the list is being rebuilt).
  void SetLayersCurrentRaw(int32_t v);

 private:
  bool MultiSelect() const { return fLayerOptions.Contains(loAllowMultiSelect); }
  void SaveUndoStep(const std::string& caption);
  void DestroyLayer(int32_t index);
  // LayersMergeTo; with InPlace the lower layer's own bitmap may take the composition instead
  // of Destination (answered true), at a cost in proportion to the upper layer.
  bool MergeLayersInto(int32_t Layer1, int32_t Layer2, TVkBitmap& Destination, bool InPlace);
  void MoveLayer(int32_t from, int32_t to);
  int32_t TranslateArrangeIndex(int32_t cur, int32_t newIndex) const;
  void ArrangeOne(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps);
  void ArrangeSelected(int32_t NewIndex, bool SwapBackgroundProps);
  void CascadeLayer(TVkLayer* layer);
  void ApplyLayerDefaults(TVkLayer* layer);
  TVkLayer* CreateInsertedLayer(TVkLayerKind Kind, int32_t& Width, int32_t& Height,
                                TVkBitmap* SrcBitmap, bool DoCopyBitmap);

  std::vector<std::unique_ptr<TVkLayer>> fLayers;
  int32_t fLayersCurrent = 0;
  TVkBitmap* fVkBitmap = nullptr;
  std::vector<std::pair<int, std::function<void()>>> fBitmapListeners;
  std::vector<std::pair<int, std::function<void()>>> fDestroyListeners;
  int fNextListenerId = 1;

  TVkLayerOptions fLayerOptions;
  bool fLayersCropped = false;
  TResampleFilter fLayersMergeFilter = rfLanczos3;
  TVkAntialiasMode fLayersRotationFilter = vkrFast;
  bool fLayersSelectConstrains = true;
  bool fLayersDrawBox = false;
  std::optional<std::vector<std::string>> fLayerDefaults;
  int32_t fCascadePos = 0;
  TColor fBackground = clBtnFace;

  double fZoomX = 100, fZoomY = 100;
  int32_t fClientWidth = 0, fClientHeight = 0;
  int32_t fViewX = 0, fViewY = 0;
  int32_t fOffsetX = 0, fOffsetY = 0;
  bool fLayerEditingMode = false;
  int32_t fUpdateLock = 0;
  bool fUpdatePending = false;
  bool fLayersChangePending = false;
  TVarnokeIO* fIOComponent = nullptr;
  std::function<TIOParams*()> fIOParams;
};

}  // namespace tessaly
