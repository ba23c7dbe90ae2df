// The view binding of TVarnokeIO and the layers file, which is read into and written from the
// attached view.
#include <vector>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "io/vkiolimits.h"
#include "layers/varnokeview.h"
#include "layers/vklayersfile.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// The layers file row's reader and writer for callers without a view: every layer merged into
// the bitmap, and the bitmap stored as the background of a file of one layer.
int ReadLayersFile(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr&,
                   int64_t, bool) {
  TVarnokeIO io(&bitmap);
  io.Params() = p;
  if (!io.LoadFromStreamVKN(s))
    progress.Fail(io.LastErrorCause(),
                  io.LastError().empty() ? "not a layers file" : io.LastError());
  p = io.Params();
  return 1;
}

void WriteLayersFile(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  TVarnokeIO io(&bitmap);
  io.Params() = p;
  io.SaveToStreamVKN(s);
  if (io.Aborting())
    progress.Fail(io.LastErrorCause(),
                  io.LastError().empty() ? "the layers file could not be written" : io.LastError());
}

// The layers file code sits above the codecs, so the I/O component hands it to the row.
[[maybe_unused]] const bool kLayersRowAttached =
    (AttachCodecEntries(ftLYR, ReadLayersFile, WriteLayersFile), true);

}  // namespace

void TVarnokeIO::SetAttachedVarnokeView(TVarnokeView* Value) {
  if (Value == fView) return;
  if (Value != nullptr && Value->VkBitmap() == nullptr) throw EVkException("VkBitmap invalid!");
  DetachView();
  if (Value == nullptr) {
    if (!fOwnBitmap) fOwnBitmap = std::make_unique<TVkBitmap>();
    return;
  }
  fOwnBitmap.reset();
  fAttachedVkBitmap = nullptr;
  fAttachedBitmap = nullptr;
  fView = Value;
  fViewBitmap = Value->VkBitmap();
  Value->SetIOComponent(this, [this] { return &Params(); });
  fViewBitmapListener = Value->AddBitmapChangeListener([this] { fViewBitmap = fView->VkBitmap(); });
  fViewDestroyListener = Value->AddDestroyListener([this] {
    // The view is going away: keep working on a bitmap of our own.
    fView = nullptr;
    fViewBitmap = nullptr;
    fOwnBitmap = std::make_unique<TVkBitmap>();
  });
}

void TVarnokeIO::DetachView() {
  if (fView == nullptr) return;
  if (fView->IOComponent() == this) fView->SetIOComponent(nullptr);
  fView->RemoveBitmapChangeListener(fViewBitmapListener);
  fView->RemoveDestroyListener(fViewDestroyListener);
  fView = nullptr;
  fViewBitmap = nullptr;
  if (!fOwnBitmap) fOwnBitmap = std::make_unique<TVkBitmap>();
}

bool TVarnokeIO::LoadLayers(TStream& Stream, const std::string& FileName, bool Append) {
  fAborting = false;
  ClearError();
  StartWork(vktLoading);
  const int64_t start = Stream.Position();
  try {
    TIOParams& params = Params();
    if (params.VKN_GetThumbnail && LoadLayersThumbnail(Stream)) {
      // Only the stored picture was wanted.
    } else if (!params.VKN_GetThumbnail && fView != nullptr) {
      if (!fView->LayersLoadFromStream(Stream, Append, OnProgress)) {
        fAborting = true;
        SetError(iecInvalid, "not a layers file");
      } else {
        // The size the layers really span, not the one the header claims.
        const TVkRectangle extent = fView->LayersRect();
        params.Width = params.OriginalWidth = extent.width;
        params.Height = params.OriginalHeight = extent.height;
      }
    } else {
      Stream.SetPosition(start);
      LoadLayersFlattened(Stream);
    }
  } catch (const std::exception& e) {
    fAborting = true;
    SetError(dynamic_cast<const EVkTooLarge*>(&e) != nullptr ? iecTooLarge : iecInvalid, e.what());
  }
  if (!fAborting) {
    if (fView != nullptr) fViewBitmap = fView->VkBitmap();
    TIOParams& params = Params();
    if (!(Append && !params.Filename.empty())) params.Filename = FileName;
    params.FileType = ftLYR;
  }
  FinishWork();
  return !fAborting;
}

bool TVarnokeIO::LoadLayersThumbnail(TStream& Stream) {
  TVkLayersReader r(Stream);
  layersfile::TVknHeader h;
  if (!layersfile::ReadHeader(r, h)) throw EVkException("not a layers file");
  layersfile::StoreHeaderInParams(Params(), h);
  Params().FileType = ftLYR;
  if (!h.HasThumbnail) return false;
  std::vector<uint8_t> picture = layersfile::ReadThumbnail(r, h.Version, true);
  TBufferStream in(picture.data(), static_cast<int64_t>(picture.size()));
  TVkBitmap& bitmap = Target(false);
  TVarnokeIO decoder(&bitmap);
  decoder.LoadFromStream(in, h.Version >= layersfile::kVerJpegThumbnail ? ftJPEG : ftPNG);
  return !decoder.Aborting() && bitmap.Width() > 1;
}

void TVarnokeIO::LoadLayersFlattened(TStream& Stream) {
  const int64_t start = Stream.Position();
  {
    TVkLayersReader r(Stream);
    layersfile::TVknHeader h;
    if (!layersfile::ReadHeader(r, h)) throw EVkException("not a layers file");
    layersfile::StoreHeaderInParams(Params(), h);
  }
  Stream.SetPosition(start);
  TVarnokeView view;
  if (!view.LayersLoadFromStream(Stream, false, nullptr)) throw EVkException("not a layers file");
  // Layers placed far apart would merge into a picture out of all proportion to the file.
  const TVkRectangle extent = view.LayersRect();
  if (extent.width > 0 && extent.height > 0)
    RequireImageAllocation("The merged picture", extent.width, extent.height);
  view.LayersMergeAll(true);
  TVkBitmap& bitmap = Target(false);
  bitmap.AssignEx(*view.Layer(0)->Bitmap(), false);
  // The size the layers really make, not the one the header claims.
  TIOParams& params = Params();
  params.Width = params.OriginalWidth = bitmap.Width();
  params.Height = params.OriginalHeight = bitmap.Height();
  RefreshAfterLoad(bitmap);
}

void TVarnokeIO::SaveLayers(TStream& Stream, const std::string& FileName, bool SelectedOnly) {
  fAborting = false;
  StartWork(vktSaving);
  try {
    TIOParams& params = Params();
    const int version = params.VKN_SaveAsVersion >= layersfile::kMinSaveVersion
                            ? params.VKN_SaveAsVersion
                            : layersfile::kCurrentVersion;
    const bool excludeLayer0 = !params.VKN_StoreBackground;
    if (fView != nullptr) {
      fView->LayersSaveToStream(Stream, params.VKN_Compression, SelectedOnly, excludeLayer0, false,
                                true, OnProgress, version);
    } else {
      // A transient view whose background is the bitmap.
      TVarnokeView view;
      view.Layer(0)->Bitmap()->AssignEx(Target(true), false);
      view.SyncCurrentLayerBitmap();
      view.SetIOComponent(this, [this] { return &Params(); });
      view.LayersSaveToStream(Stream, params.VKN_Compression, SelectedOnly, excludeLayer0, false,
                              true, OnProgress, version);
      view.SetIOComponent(nullptr);
    }
  } catch (const std::exception& e) {
    fAborting = true;
    SetError(dynamic_cast<const EVkTooLarge*>(&e) != nullptr ? iecTooLarge : iecInvalid, e.what());
  }
  if (!fAborting) {
    Params().Filename = FileName;
    Params().FileType = ftLYR;
  }
  FinishWork();
}

}  // namespace tessaly
