/*
 * Loads and saves pictures between files or streams and the bitmap bound at the moment, which
 * belongs to a view, to the caller or to the component. A load settles the format from the
 * extension or the content, then runs a built-in codec through LoadOwnFromStream or a plug-in
 * function through LoadFromStream; saving splits the same way. Codecs report through a
 * TProgressRec that points at fAborting, fLastError and fLastErrorCause, so these three members
 * carry the outcome of each run. The first reason recorded stays until ClearError, which is why
 * the entry points clear before they start. FinishWork closes a run and tells the listeners, after
 * failures too.
 */
#include "io/varnokeio.h"

#include <filesystem>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/vkcodecdispatch.h"
#include "io/vkimagestream.h"
#include "io/vkiolimits.h"
#include "io/vksafefile.h"
#include "layers/varnokeview.h"
#include "platform/vkgraphics.h"
#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// Cuts a trailing "::N" and answers N (0 when it is not a number); -1 without a suffix.
int CutFrameSuffix(std::string& name) {
  const size_t colons = name.rfind("::");
  // A slash after the colons means they belong to a folder name, so "a::b/c.gif" has no suffix and
  // stays whole.
  if (colons == std::string::npos || name.find('/', colons) != std::string::npos) return -1;
  const std::string suffix = name.substr(colons + 2);
  name.erase(colons);
  int n = 0;
  for (char c : suffix) {
    // The limit is tested before the multiplication: n is at most 100,000,000 there, and ten times
    // that plus 9 still fits an int. The name has already been cut when 0 is answered.
    if (c < '0' || c > '9' || n > 100000000) return 0;
    n = n * 10 + (c - '0');
  }
  // "a.gif::" is cut to "a.gif" and answers 0, while "a.gif::12" answers 12.
  return suffix.empty() ? 0 : n;
}

// Consulted for types without a registry row, so that a video gets its own message instead of
// "unknown file format".
bool IsMediaName(const std::string& name) {
  return ExtensionMatches(ExtractFileExt(name), "*.AVI;*.MPEG;*.MPG;*.MP4;*.MKV;*.WMV");
}

// An id without a row still gives a usable message, with the number in place of the name.
std::string FormatName(TIOFileType ft) {
  const TVkFileFormatInfo* row = FindFormatById(ft);
  return row != nullptr ? row->FullName : "format " + std::to_string(ft);
}

// A reader or writer that throws instead of failing: out of memory means the image was too large.
TIOErrorCause CauseOf(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
                 dynamic_cast<const EVkTooLarge*>(&e) != nullptr
             ? iecTooLarge
             : iecInvalid;
}

// Resamples so that the smaller resolution is raised to the larger one.
void AdjustDpi(TVkBitmap& bitmap, TIOParams& params) {
  if (params.DpiX == params.DpiY || bitmap.IsEmpty()) return;
  int w = bitmap.Width(), h = bitmap.Height();
  if (params.DpiX < params.DpiY) {
    // The printed size stays the same: 300 pixels at 100 dpi across, with 200 dpi down, become 600
    // pixels at 200 dpi.
    w = static_cast<int>(Round(static_cast<double>(w) * params.DpiY / params.DpiX));
    params.DpiX = params.DpiY;
  } else {
    h = static_cast<int>(Round(static_cast<double>(h) * params.DpiX / params.DpiY));
    params.DpiY = params.DpiX;
  }
  bitmap.Resample(w, h, rfFastLinear);
}

}  // namespace

// The component starts with a bitmap and parameters of its own, so it can load before anything is
// attached.
TVarnokeIO::TVarnokeIO()
    : fOwnBitmap(std::make_unique<TVkBitmap>()), fParams(std::make_unique<TIOParams>()) {}

// A null Bitmap is allowed and leaves the component working on its own bitmap.
TVarnokeIO::TVarnokeIO(TVkBitmap* Bitmap) : TVarnokeIO() {
  SetAttachedVkBitmap(Bitmap);
}

TVarnokeIO::~TVarnokeIO() {
  DetachView();
}

// ---- Binding ------------------------------------------------------------------------------------

TVkBitmap* TVarnokeIO::VkBitmap() const {
  // A view takes precedence over an attached bitmap, and that over the own one. With a view bound
  // the answer may be null, because there is no fallback to the other two; callers have to test
  // for it.
  if (fView != nullptr) return fViewBitmap;
  return fAttachedVkBitmap != nullptr ? fAttachedVkBitmap : fOwnBitmap.get();
}

void TVarnokeIO::SetAttachedVkBitmap(TVkBitmap* Value) {
  // Setting null while a view is bound changes nothing, so clearing a bitmap property does not cut
  // the view off.
  if (Value == nullptr && fView != nullptr) return;
  DetachView();
  fAttachedVkBitmap = Value;
  // The two kinds of attachment exclude each other. Null clears only this one and leaves an
  // attached TBitmap in place.
  if (Value != nullptr) fAttachedBitmap = nullptr;
}

void TVarnokeIO::SetAttachedBitmap(TBitmap* Value) {
  if (Value == nullptr && fView != nullptr) return;
  // Null stops after this assignment: the attached TVkBitmap and the own bitmap stay as they are.
  fAttachedBitmap = Value;
  if (Value == nullptr) return;
  DetachView();
  fAttachedVkBitmap = nullptr;
  // A device-dependent bitmap has no fixed pixel layout to work on, so it is given 24 bits before
  // it is wrapped.
  if (Value->PixelFormat() == pfDevice) Value->SetPixelFormat(pf24bit);
  if (!fOwnBitmap) fOwnBitmap = std::make_unique<TVkBitmap>();
  // The own bitmap now stands for the TBitmap. VkBitmap() falls through to it because the view and
  // the attached TVkBitmap were let go above.
  fOwnBitmap->EncapsulateTBitmap(Value, true);
}

TIOParams& TVarnokeIO::Params() {
  TVkBitmap* target = VkBitmap();
  // Parameters travel with a bitmap that has its own, so the reference answered here can change
  // when another bitmap is bound. Fetch it again after binding.
  if (target != nullptr && target->HasParams()) return target->Params();
  return *fParams;
}

TVkBitmap& TVarnokeIO::Target(bool forSaving) {
  TVkBitmap* target = VkBitmap();
  // Throws instead of recording an error, and callers run it outside their try blocks, so the
  // exception reaches the application. An empty bitmap is accepted for loading but not for saving.
  if (fView != nullptr && (target == nullptr || (forSaving && target->IsEmpty())))
    throw EVkException("Active layer does not contain a bitmap");
  if (target == nullptr || (forSaving && target->IsEmpty()))
    throw EVkException("Bitmap is not valid");
  return *target;
}

// ---- Progress protocol --------------------------------------------------------------------------

void TVarnokeIO::FillProgress(TProgressRec& progress) {
  // OnProgress is looked up at each call, so a handler changed during the work takes effect. The
  // record captures this and must not outlive the component.
  progress.OnProgress = [this](void* sender, int per) {
    if (OnProgress) OnProgress(sender, per);
  };
  progress.Sender = this;
  progress.val = 0;
  progress.tot = 0;
  // The record points at the component's own members, so a failure inside a codec shows up here
  // directly and a load can answer with !fAborting.
  progress.Aborting = &fAborting;
  progress.ErrorText = &fLastError;
  progress.ErrorCause = &fLastErrorCause;
}

void TVarnokeIO::StartWork(TVkTask task) {
  fProgressTask = task;
}

void TVarnokeIO::BeginWork(TProgressRec& progress, TVkTask task, bool aborting) {
  // Savers pass true, so a run that ends before the writer starts counts as failed. They clear the
  // flag right before writing.
  fAborting = aborting;
  ClearError();
  FillProgress(progress);
  StartWork(task);
}

void TVarnokeIO::FinishWork() {
  // An abort without a recorded reason counts as a plain stop. This is settled before the handlers
  // run, so they read the final cause.
  if (fAborting && fLastErrorCause == iecNone) fLastErrorCause = iecAborted;
  if (fView != nullptr && fView->OnFinishWork) fView->OnFinishWork(fView);
  // Sent after failures as well, so a progress display always reaches its end.
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
  // Reset last, so the handlers above can still see which task has ended.
  fProgressTask = vktUnknown;
}

// Runs after a failed read too, so the view shows whatever part of the picture arrived.
void TVarnokeIO::RefreshAfterLoad(TVkBitmap& bitmap) {
  if (fAttachedBitmap != nullptr) {
    bitmap.RemoveAlphaChannel(false);
    fAttachedBitmap->SetModified(true);
  }
  // A freshly loaded picture has no unsaved changes, even though the attached TBitmap was just
  // marked as modified.
  bitmap.SetModified(false);
  if (fView != nullptr) {
    fView->Update();
    fView->ImageChange();
  }
}

bool TVarnokeIO::FailLoad(TIOErrorCause cause, const std::string& reason) {
  // For failures found outside a codec's run. FinishWork is still called, so listeners get their
  // end signal, and the constant false lets callers return the result directly.
  fAborting = true;
  SetError(cause, reason);
  FinishWork();
  return false;
}

void TVarnokeIO::SetError(TIOErrorCause cause, const std::string& reason) {
  // The first reason wins, because it is the closest to the cause; later and more general ones are
  // dropped.
  if (!fLastError.empty()) return;
  fLastError = reason;
  fLastErrorCause = cause;
}

void TVarnokeIO::ClearError() {
  fLastError.clear();
  fLastErrorCause = iecNone;
}

// ---- Loading ------------------------------------------------------------------------------------

bool TVarnokeIO::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
  // Counts as failed until a load has really started, so an early exit cannot look like success.
  fAborting = true;
  ClearError();
  std::string name = FileName;
  const int frame = CutFrameSuffix(name);
  if (frame >= 0) Params().SetImageIndex(frame);

  const std::string ext = ExtractFileExt(name);
  TIOFileType a = ftUnknown;
  // AVI has no registry row, so it is tested by name before the registry is asked.
  if (ExtensionMatches(ext, "*.AVI"))
    a = ftAVI;
  else if (const TVkFileFormatInfo* row = FindFormatByExtension(ext))
    a = row->FileType;
  else if (ExtensionMatches(ext, "*.MPEG;*.MPG;*.MP4;*.MKV"))
    a = ftMPEG;
  else if (ExtensionMatches(ext, "*.WMV"))
    a = ftWMV;

  bool result = false;
  if (a != ftUnknown) result = LoadFromFile(name, a);
  TIOFileType b = ftUnknown;
  // The content decides when the extension misled: a PNG named .jpg fails as ftJPEG, is detected
  // as ftPNG and is loaded again. When detection agrees with the extension there is no second try,
  // and the first error stands.
  if (!result && bCheckUnknown) {
    b = DetectFileFormat(name, 0);
    if (b != a && b != ftUnknown) {
      ClearError();
      result = LoadFromFile(name, b);
    }
  }
  // Neither the extension nor the content gave a type, so no load was tried and nobody has called
  // FinishWork yet.
  if (a == ftUnknown && (!bCheckUnknown || b == ftUnknown)) {
    fAborting = true;
    std::error_code ec;
    if (std::filesystem::exists(name, ec))
      SetError(iecInvalid, "unknown file format");
    else
      SetError(iecIOError, "file not found");
    FinishWork();
    return false;
  }
  return result;
}

bool TVarnokeIO::LoadFromFile(const std::string& FileName, TIOFileType FileType) {
  if (VkBitmap() == nullptr) return false;
  std::string name = FileName;
  // A name that arrives already cut gives -1, which leaves the index set by the caller untouched.
  const int frame = CutFrameSuffix(name);
  if (frame >= 0) Params().SetImageIndex(frame);
  ClearError();
  if (name.empty()) return FailLoad(iecInvalid, "no file name");
  std::error_code ec;
  // The error_code form does not throw. A folder fails this test too and is reported as "file not
  // found".
  if (!std::filesystem::is_regular_file(name, ec)) return FailLoad(iecIOError, "file not found");
  if (FileType == ftUnknown) FileType = DetectFileFormat(name, 0);
  if (FileType == ftUnknown) return FailLoad(iecInvalid, "unknown file format");
  if (FileType != ftLYR) Target(false);
  const TVkFileFormatInfo* row = FindFormatById(FileType);
  if (FileType == ftAVI || (row == nullptr && IsMediaName(name)))
    return FailLoad(iecUnsupported, "video files are not supported");
  if (row == nullptr) return FailLoad(iecInvalid, "unknown file format");
  // Built-in formats go to their codec directly, and plug-in rows take the registry path with its
  // ReadFunction.
  if (row->InternalFormat) return LoadOwnFromFile(name, FileType);
  return LoadThroughRegistry(name, *row);
}

bool TVarnokeIO::LoadFromFileFormat(const std::string& FileName, TIOFileType FileFormat) {
  fAborting = true;
  // An unknown format is refused without detection, whereas LoadFromFile would look at the
  // content.
  if (FileFormat == ftUnknown) return false;
  return LoadFromFile(FileName, FileFormat);
}

bool TVarnokeIO::LoadFromFileAuto(const std::string& FileName) {
  std::string name = FileName;
  const int frame = CutFrameSuffix(name);
  if (frame >= 0) Params().SetImageIndex(frame);
  const TIOFileType ft = DetectFileFormat(name, 2);
  ClearError();
  if (ft == ftUnknown) return FailLoad(iecInvalid, "unknown file format");
  return LoadFromFile(name, ft);
}

bool TVarnokeIO::LoadFromStream(TStream& Stream, TIOFileType FileType) {
  ClearError();
  // A stream has no name to go by, so only its content can tell the format.
  if (FileType == ftUnknown) FileType = DetectStreamFormat(Stream);
  const TVkFileFormatInfo* row = FindFormatById(FileType);
  if (row == nullptr) return FailLoad(iecInvalid, "unknown file format");
  if (FileType != ftLYR) Target(false);
  if (row->InternalFormat) return LoadOwnFromStream(Stream, "", FileType);
  // A plug-in row reads from the stream the same way it reads from a file.
  TVkBitmap& bitmap = Target(false);
  TIOParams& params = Params();
  TProgressRec progress;
  FillProgress(progress);
  // Cleared before the reader starts, since a codec that polls the flag would otherwise stop at
  // once.
  fAborting = false;
  StartWork(vktLoading);
  params.ResetInfo();
  params.Filename.clear();
  params.FileType = FileType;
  try {
    if (row->ReadFunction)
      row->ReadFunction(Stream, bitmap, params, false, progress);
    else
      progress.Fail(iecUnsupported, row->FullName + " reading is not supported");
    params.FixDpi();
    // Resampling may run out of memory, so it sits inside the try and turns into a failed load.
    if (fAutoAdjustDPI && !fAborting) AdjustDpi(bitmap, params);
  } catch (const std::exception& e) {
    progress.Fail(CauseOf(e), e.what());
  }
  // Repeated for the case where an exception skipped the call inside the try.
  params.FixDpi();
  RefreshAfterLoad(bitmap);
  FinishWork();
  return !fAborting;
}

bool TVarnokeIO::LoadOwnFromFile(const std::string& FileName, TIOFileType FileType, int* Count) {
  std::unique_ptr<TFileStream> file;
  try {
    // Other programs may read the file during the load but not write to it.
    file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception& e) {
    ClearError();
    return FailLoad(iecIOError, e.what());
  }
  return LoadOwnFromStream(*file, FileName, FileType, Count);
}

bool TVarnokeIO::LoadOwnFromStream(TStream& Stream, const std::string& FileName,
                                   TIOFileType FileType, int* Count) {
  // Layers are not read into one bitmap, so they leave before Target. Count is not written on this
  // path.
  if (FileType == ftLYR) return LoadLayers(Stream, FileName, false);
  TVkBitmap& bitmap = Target(false);
  TIOParams& params = Params();
  TProgressRec progress;
  BeginWork(progress, vktLoading, false);
  int count = 0;
  try {
    // fParamsOnly takes effect on this path only; the plug-in reader in LoadFromStream is called
    // with false.
    count = ReadImageStream(FileType, Stream, bitmap, params, progress, fParamsOnly);
    if (fAutoAdjustDPI && !fAborting) AdjustDpi(bitmap, params);
  } catch (const std::exception& e) {
    progress.Fail(CauseOf(e), e.what());
  }
  params.FixDpi();
  // Name and type are recorded after a failed load as well, unlike on saving.
  params.Filename = FileName;
  params.FileType = FileType;
  bitmap.SetFilename(FileName);
  bitmap.SetFileType(FileType);
  RefreshAfterLoad(bitmap);
  FinishWork();
  // A failed load answers -1 even if the codec had already counted the images.
  if (Count != nullptr) *Count = fAborting ? -1 : count;
  return !fAborting;
}

bool TVarnokeIO::LoadThroughRegistry(const std::string& FileName, const TVkFileFormatInfo& Row) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception& e) {
    return FailLoad(iecIOError, e.what());
  }
  if (!Row.ReadFunction)
    return FailLoad(iecUnsupported, Row.FullName + " reading is not supported");
  const bool ok = LoadFromStream(*file, Row.FileType);
  // Has to follow LoadFromStream, which clears the file name because a stream has none.
  Params().Filename = FileName;
  return ok;
}

// ---- Saving -------------------------------------------------------------------------------------

void TVarnokeIO::SaveToFile(const std::string& FileName, TIOFileType FileType) {
  if (FileName.empty()) return;
  ClearError();
  FileType = ChooseSaveFormat(FileName, FileType, Params().FileType);
  // PDF, layer and SVG files can be saved without a filled bitmap; the other formats throw here
  // when it is missing or empty.
  if (FileType != ftPDF && FileType != ftLYR && FileType != ftSVG) Target(true);
  if (HasOwnSaver(FileType)) {
    SaveOwnToFile(FileName, FileType);
    return;
  }
  SaveThroughRegistry(FileName, FileType);
}

void TVarnokeIO::SaveToStream(TStream& Stream, TIOFileType FileType) {
  ClearError();
  if (HasOwnSaver(FileType)) {
    SaveOwnToStream(Stream, FileType);
    return;
  }
  // The early return below must count as a failure, so the flag stays set until just before the
  // writer runs.
  fAborting = true;
  const TVkFileFormatInfo* row = FindFormatById(FileType);
  if (row == nullptr || !row->WriteFunction) {
    SetError(iecUnsupported, "no writer for " + FormatName(FileType));
    return;
  }
  TVkBitmap& bitmap = Target(true);
  TProgressRec progress;
  FillProgress(progress);
  StartWork(vktSaving);
  // A plug-in writer gets 1-bit or 24-bit pixels. The conversion works on the bound bitmap itself,
  // not on a copy.
  ConvertUnless1Or24(bitmap);
  fAborting = false;
  try {
    row->WriteFunction(Stream, bitmap, Params(), progress);
  } catch (const std::exception& e) {
    progress.Fail(CauseOf(e), e.what());
  }
  FinishWork();
}

void TVarnokeIO::SaveOwnToStream(TStream& Stream, TIOFileType FileType) {
  if (FileType == ftLYR) {
    SaveLayers(Stream, "", false);
    return;
  }
  TVkBitmap& bitmap = Target(true);
  TIOParams& params = Params();
  TProgressRec progress;
  BeginWork(progress, vktSaving, true);
  fAborting = false;
  try {
    // fStreamHeaders applies to streams only; SaveOwnToFile passes false in its place and true for
    // the file target.
    RunWriter(FileType, Stream, bitmap, params, progress, fStreamHeaders, false);
  } catch (const std::exception& e) {
    progress.Fail(CauseOf(e), e.what());
  }
  params.FileType = FileType;
  FinishWork();
}

void TVarnokeIO::SaveOwnToFile(const std::string& FileName, TIOFileType FileType) {
  if (FileType == ftLYR) {
    WriteFileSafely(
        FileName, [&](TStream& s) { SaveLayers(s, FileName, false); }, false);
    return;
  }
  TVkBitmap& bitmap = Target(true);
  TIOParams& params = Params();
  TProgressRec progress;
  BeginWork(progress, vktSaving, true);
  WriteFileSafely(
      FileName,
      [&](TStream& s) {
        // Cleared inside the callback, so if the output cannot be opened and the callback never
        // runs, the save still counts as failed.
        fAborting = false;
        RunWriter(FileType, s, bitmap, params, progress, false, true);
      },
      false);
  // A failed save must not tie the picture to a file that was not written, so the old name and
  // type stay.
  if (!fAborting) {
    params.Filename = FileName;
    params.FileType = FileType;
    bitmap.SetFilename(FileName);
    bitmap.SetFileType(FileType);
  }
  FinishWork();
}

void TVarnokeIO::SaveThroughRegistry(const std::string& FileName, TIOFileType FileType) {
  fAborting = true;
  // A type below 1 names no format, so the extension picks the row.
  const TVkFileFormatInfo* row =
      FileType < 1 ? FindFormatByExtension(ExtractFileExt(FileName)) : FindFormatById(FileType);
  if (row == nullptr || !row->WriteFunction) {
    SetError(iecUnsupported,
             (row != nullptr ? row->FullName : FormatName(FileType)) + " writing is not supported");
    return;
  }
  if (row->InternalFormat) {
    // A built-in format of this registry whose writer is not part of this build.
    SetError(iecUnsupported, row->FullName + " writing is not supported by this build");
    return;
  }
  TVkBitmap& bitmap = Target(true);
  TProgressRec progress;
  FillProgress(progress);
  StartWork(vktSaving);
  ConvertUnless1Or24(bitmap);
  // The true at the end makes empty output a failure, so a plug-in writer that produces nothing
  // does not pass as saved.
  WriteFileSafely(
      FileName,
      [&](TStream& s) {
        fAborting = false;
        row->WriteFunction(s, bitmap, Params(), progress);
      },
      true);
  FinishWork();
}

void TVarnokeIO::WriteFileSafely(const std::string& FileName,
                                 const std::function<void(TStream&)>& Write, bool EmptyIsFailure) {
  std::string error;
  // fAborting is handed over so that an aborted writer does not replace the existing file.
  const bool ok = WriteThroughTemporary(FileName, Write, EmptyIsFailure, &fAborting, &error);
  if (!ok) {
    // The save's own reason (a full disk, say) explains more than the codec's "write failed".
    fAborting = true;
    if (!error.empty()) ClearError();
    // Without a text from the save, a reason left by the codec survives, because SetError keeps
    // the first. The general sentence appears only when none was recorded.
    SetError(iecIOError, error.empty() ? "the image could not be written" : error);
  }
}

// ---- Per format ---------------------------------------------------------------------------------

// The per-format methods are the generic own-format load and save with the file type fixed;
// the multi-image formats answer the image count of the file (-1 when the load failed).
#define TESSALY_LOAD_AS(Name, Type)                           \
  bool TVarnokeIO::LoadFromFile##Name(const std::string& f) { \
    return LoadOwnFromFile(f, Type);                          \
  }                                                           \
  bool TVarnokeIO::LoadFromStream##Name(TStream& s) {         \
    return LoadOwnFromStream(s, "", Type);                    \
  }
// The count starts at -1 because LoadOwnFromFile does not touch it when the file cannot be opened.
#define TESSALY_LOAD_COUNT_AS(Name, Type)                    \
  int TVarnokeIO::LoadFromFile##Name(const std::string& f) { \
    int count = -1;                                          \
    LoadOwnFromFile(f, Type, &count);                        \
    return count;                                            \
  }                                                          \
  int TVarnokeIO::LoadFromStream##Name(TStream& s) {         \
    int count = -1;                                          \
    LoadOwnFromStream(s, "", Type, &count);                  \
    return count;                                            \
  }
// Savers answer nothing, so success has to be read from the component's error state afterwards.
#define TESSALY_SAVE_AS(Name, Type)                         \
  void TVarnokeIO::SaveToFile##Name(const std::string& f) { \
    SaveOwnToFile(f, Type);                                 \
  }                                                         \
  void TVarnokeIO::SaveToStream##Name(TStream& s) {         \
    SaveOwnToStream(s, Type);                               \
  }

// CUR has no save line because it is never written. TIFF and GIF use the counting form, as one
// file may hold several images.
TESSALY_LOAD_AS(BMP, ftBMP)
TESSALY_SAVE_AS(BMP, ftBMP)
TESSALY_LOAD_AS(ICO, ftICO)
TESSALY_SAVE_AS(ICO, ftICO)
TESSALY_LOAD_AS(CUR, ftCUR)
TESSALY_LOAD_AS(PNG, ftPNG)
TESSALY_SAVE_AS(PNG, ftPNG)
TESSALY_LOAD_AS(Jpeg, ftJPEG)
TESSALY_SAVE_AS(Jpeg, ftJPEG)
TESSALY_LOAD_COUNT_AS(TIFF, ftTIFF)
TESSALY_SAVE_AS(TIFF, ftTIFF)
TESSALY_LOAD_AS(TGA, ftTGA)
TESSALY_SAVE_AS(TGA, ftTGA)
TESSALY_LOAD_AS(PCX, ftPCX)
TESSALY_SAVE_AS(PCX, ftPCX)
TESSALY_LOAD_COUNT_AS(GIF, ftGIF)
TESSALY_SAVE_AS(GIF, ftGIF)
TESSALY_LOAD_AS(PXM, ftPXM)
TESSALY_SAVE_AS(PXM, ftPXM)
TESSALY_LOAD_AS(WBMP, ftWBMP)
TESSALY_SAVE_AS(WBMP, ftWBMP)
TESSALY_LOAD_AS(DCX, ftDCX)
TESSALY_SAVE_AS(DCX, ftDCX)

#undef TESSALY_LOAD_AS
#undef TESSALY_LOAD_COUNT_AS
#undef TESSALY_SAVE_AS

bool TVarnokeIO::LoadFromFileVKN(const std::string& f, bool Append) {
  std::unique_ptr<TFileStream> file;
  ClearError();
  try {
    file = std::make_unique<TFileStream>(f, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception& e) {
    return FailLoad(iecIOError, e.what());
  }
  // Append reaches LoadLayers only through the two VKN loaders; the generic path replaces it with
  // false.
  return LoadLayers(*file, f, Append);
}
bool TVarnokeIO::LoadFromStreamVKN(TStream& s, bool Append) {
  return LoadLayers(s, "", Append);
}
void TVarnokeIO::SaveToFileVKN(const std::string& f, bool SelectedOnly) {
  ClearError();
  // An empty result is not treated as a failure here, unlike for plug-in writers.
  WriteFileSafely(
      f, [&](TStream& s) { SaveLayers(s, f, SelectedOnly); }, false);
}
void TVarnokeIO::SaveToStreamVKN(TStream& s, bool SelectedOnly) {
  ClearError();
  SaveLayers(s, "", SelectedOnly);
}

void TVarnokeIO::InsertToFileDCX(const std::string& FileName) {
  TVkBitmap& bitmap = Target(true);
  TIOParams& params = Params();
  TProgressRec progress;
  // Starts as aborted, so a file that cannot be read below ends as a failure without setting the
  // flag again.
  BeginWork(progress, vktSaving, true);
  // The existing file is read whole and replaced only by a complete new one.
  TMemoryStream dcx, result;
  const TVkCodecRow* row = FindCodecRow(ftDCX);
  try {
    dcx.LoadFromFile(FileName);
  } catch (const std::exception& e) {
    SetError(iecIOError, e.what());
    FinishWork();
    return;
  }
  try {
    fAborting = false;
    // The image index is the 0-based place of the new page, and an index equal to the page count
    // appends it.
    if (row != nullptr && row->InsertFrame != nullptr)
      row->InsertFrame(dcx, result, bitmap, params, params.ImageIndex(), progress);
    else
      FailMissingEntry(ftDCX, progress, true);
  } catch (const std::exception& e) {
    progress.Fail(CauseOf(e), e.what());
  }
  // The file is touched only after the codec has built the complete new content in memory.
  if (!fAborting) {
    WriteFileSafely(
        FileName,
        [&](TStream& s) {
          // The codec leaves the position behind the data it wrote, and CopyFrom reads from the
          // current position, so it has to be rewound first.
          result.SetPosition(0);
          s.CopyFrom(result, result.Size());
        },
        false);
  }
  // Tested again because WriteFileSafely sets the flag when the file could not be replaced.
  if (!fAborting) {
    params.Filename = FileName;
    params.FileType = ftDCX;
  }
  FinishWork();
}

}  // namespace tessaly
