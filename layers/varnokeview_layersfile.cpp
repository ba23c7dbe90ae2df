// The view's layers file: the whole stack (or a chosen part of it) written to and read from one
// stream, with a header and an optional thumbnail of the composed picture.
#include <cstring>

#include "bitmap/vkglobals.h"
#include "io/ioparams.h"
#include "io/vkimagestream.h"
#include "io/vksafefile.h"
#include "layers/varnokeview.h"
#include "layers/vklayersettings.h"
#include "layers/vklayersfile.h"

namespace tessaly {

using namespace layersfile;

namespace {

int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
  return c == 0 ? -1 : static_cast<int32_t>((a * b + c / 2) / c);
}

void Report(const TVkProgressEvent& progress, void* sender, int32_t percent) {
  if (progress) progress(sender, percent);
}

// The thumbnail picture: narrower or lower than 5 pixels means none; otherwise its shorter
// side is brought down to T at most.
constexpr int kMinThumbnailSide = 5;

bool FitThumbnail(TVkBitmap& pic, int32_t t) {
  const int w = pic.Width(), h = pic.Height();
  if (w < kMinThumbnailSide || h < kMinThumbnailSide) return false;
  if (h > w && w > t)
    pic.Resample(t, static_cast<int>(int64_t{h} * t / w), rfFastLinear);
  else if (h > t)
    pic.Resample(static_cast<int>(int64_t{w} * t / h), t, rfFastLinear);
  return true;
}

// A picture as the codec of the file type writes it, parameters from its pixel format.
void WritePicture(TVkLayersWriter& w, TVkBitmap& pic, int fileType) {
  TIOParams params;
  const TVkPixelFormat pf = pic.PixelFormat();
  params.BitsPerSample = pf == vk1g ? 1 : 8;
  params.SamplesPerPixel = pf == vk1g || pf == vk8g ? 1 : 3;
  if (!EncodeImage(fileType, w.Stream(), pic, params, nullptr))
    throw EVkException("The thumbnail of the layers file cannot be written");
}

// Restores the current layer and the selection constraint flag on every way out.
class SaveStateGuard {
 public:
  explicit SaveStateGuard(TVarnokeView& v)
      : fView(v), fCurrent(v.LayersCurrent()), fConstrains(v.LayersSelectConstrains()) {
    v.SetLayersSelectConstrains(false);
  }
  ~SaveStateGuard() {
    try {
      if (fView.LayersCurrent() != fCurrent && fCurrent < fView.LayersCount())
        fView.SetLayersCurrent(fCurrent);
    } catch (...) {
    }
    fView.SetLayersSelectConstrains(fConstrains);
  }

 private:
  TVarnokeView& fView;
  int32_t fCurrent;
  bool fConstrains;
};

class UpdateLockGuard {
 public:
  explicit UpdateLockGuard(TVarnokeView& v) : fView(v) { v.LockUpdate(); }
  ~UpdateLockGuard() { fView.UnlockUpdate(); }

 private:
  TVarnokeView& fView;
};

// Swaps the process-wide default JPEG quality for the view's while layers are written as JPEG.
class JpegQualityGuard {
 public:
  JpegQualityGuard(bool active, int quality) : fActive(active), fSaved(IODefaults().JPEG_Quality) {
    if (fActive) IODefaults().JPEG_Quality = quality;
  }
  ~JpegQualityGuard() {
    if (fActive) IODefaults().JPEG_Quality = fSaved;
  }

 private:
  bool fActive;
  int fSaved;
};

}  // namespace

void TVarnokeView::LayersSaveToStream(TStream& Stream, int32_t CompressionFormat, bool SelectedOnly,
                                      bool ExcludeLayer0, bool ExcludeImageLayers,
                                      bool SaveThumbnail, TVkProgressEvent ProgressEvent,
                                      int32_t VKNVersion) {
  void* sender = fIOComponent;
  Report(ProgressEvent, sender, 0);
  if (VKNVersion < kMinSaveVersion) VKNVersion = kCurrentVersion;
  // No operating-system imaging service here, so PNG requests stay as they are.
  SaveStateGuard state(*this);

  std::vector<int32_t> written;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVkLayer* l = Layer(i);
    if (SelectedOnly && !l->Selected()) continue;
    if (ExcludeImageLayers && l->Kind() == vklkImage) continue;
    if (ExcludeLayer0 && i == 0) continue;
    written.push_back(i);
  }

  TVkLayersWriter w(Stream);
  TVknHeader h;
  h.Version = VKNVersion;
  h.CompressionFormat = CompressionFormat;
  h.LayerCount = static_cast<int32_t>(written.size());
  h.MaxLayerWidth = MaxLayerWidth();
  h.MaxLayerHeight = MaxLayerHeight();
  if (TIOParams* params = IOParams()) h.Description = params->VKN_Description;
  h.HasLayer0 = !ExcludeLayer0;
  WriteHeader(w, h);

  const int32_t t = LayerSettings().LayersThumbnailSize;
  TVkBitmap thumb;
  bool hasThumb = false;
  if (SaveThumbnail && t >= 1) {
    if (ExcludeLayer0 && written.size() == 1) {
      TVkLayer* l = FirstSelectedLayer();
      if (l == nullptr) l = Layer(written[0]);
      l->CopyToBitmap(thumb, t, t, true, true);
    } else {
      LayersSaveMergedTo(&thumb, t < 1000);
    }
    hasThumb = FitThumbnail(thumb, t);
  }
  w.Bool(hasThumb);
  if (hasThumb) {
    const int64_t p = w.Position();
    w.Int32(0);
    WritePicture(w, thumb, VKNVersion >= kVerJpegThumbnail ? ftJPEG : ftPNG);
    w.PatchLength(p, w.Position() - p);
  }

  JpegQualityGuard quality(CompressionFormat == ftJPEG, IOParams() != nullptr
                                                            ? IOParams()->JPEG_Quality
                                                            : IODefaults().JPEG_Quality);
  for (int32_t i : written) {
    Report(ProgressEvent, sender, MulDiv(i + 1, 100, static_cast<int64_t>(written.size()) + 1));
    Layer(i)->SaveToStream(Stream, false, CompressionFormat, VKNVersion);
  }
}

bool TVarnokeView::LayersLoadFromStream(TStream& Stream, bool Append,
                                        TVkProgressEvent ProgressEvent) {
  UpdateLockGuard lock(*this);
  void* sender = fIOComponent;
  Report(ProgressEvent, sender, 0);
  TVkLayersReader r(Stream);
  TVknHeader h;
  if (!ReadHeader(r, h)) return false;
  if (h.HasThumbnail) ReadThumbnail(r, h.Version, false);

  if (TIOParams* params = IOParams()) StoreHeaderInParams(*params, h);

  if (h.Version > 0) {
    if (!Append)
      for (int32_t i = LayersCount() - 1; i >= 1; --i)
        LayersRemoveEx(i, false, false, false, false);
    for (int32_t i = 0; i < h.LayerCount; ++i) {
      Report(ProgressEvent, sender, MulDiv(i + 1, 100, int64_t{h.LayerCount} + 1));
      // The record's kind, from its head, before the layer exists.
      const int64_t start = r.Position();
      r.Need(kRecordHeadSize, "layer record");
      (void)r.Int32("record size");
      (void)r.Int32("version");
      const int32_t kind = r.Int32("kind");
      r.Seek(start);
      if (kind < vklkImage || kind > vklkAngle)
        throw EVkException(std::string(kMsgCorrupt) + ": unknown layer kind " +
                           std::to_string(kind));
      // The first record of a file with layer 0, read without Append, lands in our layer 0.
      // A new image layer starts at 1 x 1, not at the current layer's size: its record brings the
      // pixels, and a record without pixels (stored only for bitmaps at most 1 pixel wide) could
      // otherwise have every following layer allocated at a size it merely claims.
      int32_t target = 0;
      const int32_t side = kind == vklkImage ? 1 : 0;
      if (!(i == 0 && h.HasLayer0 && !Append))
        target = LayersAddEx(static_cast<TVkLayerKind>(kind), 0, 0, side, side, nullptr, false,
                             false, false, true);
      Layer(target)->LoadFromStream(Stream);
    }
  }

  if (h.Version < kVerHeaderExtras && IOParams() != nullptr && Layer(0)->Bitmap() != nullptr) {
    TIOParams& p = *IOParams();
    p.Width = p.OriginalWidth = Layer(0)->Bitmap()->Width();
    p.Height = p.OriginalHeight = Layer(0)->Bitmap()->Height();
  }
  if (!Append) SetLayersCurrentEx(0, false, true, true);
  SyncCurrentLayerBitmap();
  CallBitmapChangeEvents();
  Update();
  return true;
}

void TVarnokeView::LayersSaveToFile(const std::string& FileName, int32_t CompressionFormat) {
  // Written beside the target and moved over it only when complete, so that a failed save
  // leaves an existing file as it was.
  std::string error;
  const bool ok = WriteThroughTemporary(
      FileName,
      [&](TStream& file) {
        LayersSaveToStream(file, CompressionFormat, false, false, false, false, nullptr,
                           kCurrentVersion);
      },
      false, nullptr, &error);
  if (!ok) throw EVkException(error.empty() ? FileName + ": cannot be written" : error);
}

bool TVarnokeView::LayersLoadFromFile(const std::string& FileName, bool Append) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return LayersLoadFromStream(file, Append, nullptr);
}

}  // namespace tessaly
