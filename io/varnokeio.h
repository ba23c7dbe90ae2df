// TVarnokeIO: binds to a target bitmap, chooses a reader or writer (by content, extension or a
// given format) and runs it with the parameters and the progress record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "io/ioparams.h"
#include "io/vkdetect.h"
#include "io/vkformats.h"
#include "io/vkiotypes.h"
#include "io/vkprogress.h"

namespace tessaly {

class TBitmap;
class TStream;
class TVarnokeView;
class TVkBitmap;

class TVarnokeIO {
 public:
  // A component with its own empty bitmap.
  TVarnokeIO();
  // A component whose target is Bitmap (not owned).
  explicit TVarnokeIO(TVkBitmap* Bitmap);
  ~TVarnokeIO();
  TVarnokeIO(const TVarnokeIO&) = delete;
  TVarnokeIO& operator=(const TVarnokeIO&) = delete;

  // ---- Binding: exactly one target is in force ----------------------------------------------
  // The target of every load and the source of every save (null only while bound to nothing).
  TVkBitmap* VkBitmap() const;
  TBitmap* AttachedBitmap() const { return fAttachedBitmap; }
  // Wraps a framework bitmap (24 bits when it has no format) in the component's own TVkBitmap.
  void SetAttachedBitmap(TBitmap* Value);
  TVkBitmap* AttachedVkBitmap() const { return fAttachedVkBitmap; }
  // Attaching a bitmap drops a view binding; attaching nothing while a view is bound keeps it.
  void SetAttachedVkBitmap(TVkBitmap* Value);
  TVarnokeView* AttachedVarnokeView() const { return fView; }
  // Follows the view's current layer bitmap (through its bitmap-change notification); frees the
  // component's own bitmap. Raises "VkBitmap invalid!" when the view has no bitmap. Null
  // detaches and gives the component a new bitmap of its own.
  void SetAttachedVarnokeView(TVarnokeView* Value);

  // The target bitmap's own parameters when it has them, else the component's.
  TIOParams& Params();

  bool Aborting() const { return fAborting; }
  void SetAborting(bool Value) { fAborting = Value; }
  // Why the last load or save failed ("" after a success or when no reason was given), and the
  // kind of failure (iecNone after a success; iecAborted when stopped without a reason).
  const std::string& LastError() const { return fLastError; }
  TIOErrorCause LastErrorCause() const { return fLastErrorCause; }
  bool AutoAdjustDPI() const { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool Value) { fAutoAdjustDPI = Value; }
  // With ParamsOnly the built-in readers fill Params from the file's header and leave the
  // bitmap empty (HeaderPixelFormat and HeaderHasAlpha tell what a full read would give).
  bool ParamsOnly() const { return fParamsOnly; }
  void SetParamsOnly(bool Value) { fParamsOnly = Value; }
  bool StreamHeaders() const { return fStreamHeaders; }
  void SetStreamHeaders(bool Value) { fStreamHeaders = Value; }
  TVkTask ProgressTask() const { return fProgressTask; }

  TVkProgressEvent OnProgress;
  std::function<void(void* Sender)> OnFinishWork;

  // ---- Loading (True when the load ends with Aborting False) --------------------------------
  // The program's entry (bCheckUnknown True): format from the extension, then from the content.
  bool LoadFromFile(const std::string& FileName, bool bCheckUnknown);
  // With a given format; 0 detects by content. A "::N" suffix selects frame N.
  bool LoadFromFile(const std::string& FileName, TIOFileType FileType = ftUnknown);
  bool LoadFromFileFormat(const std::string& FileName, TIOFileType FileFormat);
  bool LoadFromFileAuto(const std::string& FileName);
  // From the current position; 0 detects by content.
  bool LoadFromStream(TStream& Stream, TIOFileType FileType = ftUnknown);

  // ---- Saving (failures set Aborting; an existing file is kept when a save fails) ------------
  // FileType below 1 chooses by extension, then the last format read, then JPEG.
  void SaveToFile(const std::string& FileName, TIOFileType FileType = ftUnknown);
  void SaveToStream(TStream& Stream, TIOFileType FileType);

  // ---- Per format ---------------------------------------------------------------------------
  bool LoadFromFileBMP(const std::string& FileName);
  bool LoadFromStreamBMP(TStream& Stream);
  void SaveToFileBMP(const std::string& FileName);
  void SaveToStreamBMP(TStream& Stream);
  bool LoadFromFileICO(const std::string& FileName);
  bool LoadFromStreamICO(TStream& Stream);
  void SaveToFileICO(const std::string& FileName);
  void SaveToStreamICO(TStream& Stream);
  bool LoadFromFileCUR(const std::string& FileName);
  bool LoadFromStreamCUR(TStream& Stream);
  bool LoadFromFilePNG(const std::string& FileName);
  bool LoadFromStreamPNG(TStream& Stream);
  void SaveToFilePNG(const std::string& FileName);
  void SaveToStreamPNG(TStream& Stream);
  bool LoadFromFileJpeg(const std::string& FileName);
  bool LoadFromStreamJpeg(TStream& Stream);
  void SaveToFileJpeg(const std::string& FileName);
  void SaveToStreamJpeg(TStream& Stream);
  // The page count, or -1 when the load failed.
  int LoadFromFileTIFF(const std::string& FileName);
  int LoadFromStreamTIFF(TStream& Stream);
  void SaveToFileTIFF(const std::string& FileName);
  void SaveToStreamTIFF(TStream& Stream);
  bool LoadFromFileTGA(const std::string& FileName);
  bool LoadFromStreamTGA(TStream& Stream);
  void SaveToFileTGA(const std::string& FileName);
  void SaveToStreamTGA(TStream& Stream);
  bool LoadFromFilePCX(const std::string& FileName);
  bool LoadFromStreamPCX(TStream& Stream);
  void SaveToFilePCX(const std::string& FileName);
  void SaveToStreamPCX(TStream& Stream);
  // The frame count, or -1 when the load failed.
  int LoadFromFileGIF(const std::string& FileName);
  int LoadFromStreamGIF(TStream& Stream);
  void SaveToFileGIF(const std::string& FileName);
  void SaveToStreamGIF(TStream& Stream);
  bool LoadFromFilePXM(const std::string& FileName);
  bool LoadFromStreamPXM(TStream& Stream);
  void SaveToFilePXM(const std::string& FileName);
  void SaveToStreamPXM(TStream& Stream);
  bool LoadFromFileWBMP(const std::string& FileName);
  bool LoadFromStreamWBMP(TStream& Stream);
  void SaveToFileWBMP(const std::string& FileName);
  void SaveToStreamWBMP(TStream& Stream);
  bool LoadFromFileDCX(const std::string& FileName);
  bool LoadFromStreamDCX(TStream& Stream);
  // A one-page DCX holding the bitmap.
  void SaveToFileDCX(const std::string& FileName);
  void SaveToStreamDCX(TStream& Stream);
  // Inserts the bitmap as page ImageIndex of an existing DCX file.
  void InsertToFileDCX(const std::string& FileName);
  // The layers file. With an attached view the stack is read into (Append: added to) and
  // written from the view; without one, writing stores the bitmap as the background and reading
  // merges every layer into the bitmap. VKN_GetThumbnail reads only the stored thumbnail when
  // there is one. Parameters: VKN_Compression, VKN_SaveAsVersion, VKN_StoreBackground,
  // VKN_Description; a read sets VKN_Version and VKN_LayerCount.
  bool LoadFromFileVKN(const std::string& FileName, bool Append = false);
  bool LoadFromStreamVKN(TStream& Stream, bool Append = false);
  void SaveToFileVKN(const std::string& FileName, bool SelectedOnly = false);
  void SaveToStreamVKN(TStream& Stream, bool SelectedOnly = false);

 private:
  struct FormatOps;
  friend struct FormatOps;

  TVkBitmap& Target(bool forSaving);
  void FillProgress(TProgressRec& progress);
  void StartWork(TVkTask task);
  // The opening steps of a load or save: Aborting set, the last error cleared, progress
  // filled in and the task started.
  void BeginWork(TProgressRec& progress, TVkTask task, bool aborting);
  void FinishWork();
  void RefreshAfterLoad(TVkBitmap& bitmap);

  // The common steps around a format's own reader and writer.
  bool LoadOwnFromStream(TStream& Stream, const std::string& FileName, TIOFileType FileType,
                         int* Count = nullptr);
  bool LoadOwnFromFile(const std::string& FileName, TIOFileType FileType, int* Count = nullptr);
  void SaveOwnToStream(TStream& Stream, TIOFileType FileType);
  void SaveOwnToFile(const std::string& FileName, TIOFileType FileType);
  // The layers file (read into and written from the attached view).
  bool LoadLayers(TStream& Stream, const std::string& FileName, bool Append);
  void SaveLayers(TStream& Stream, const std::string& FileName, bool SelectedOnly);
  bool LoadLayersThumbnail(TStream& Stream);
  void LoadLayersFlattened(TStream& Stream);
  // Plug-in rows.
  bool LoadThroughRegistry(const std::string& FileName, const TVkFileFormatInfo& Row);
  void SaveThroughRegistry(const std::string& FileName, TIOFileType FileType);
  // Runs Write into a temporary file beside FileName and moves it over FileName only when the
  // writer succeeded; otherwise the temporary is removed and an existing file stays as it was.
  void WriteFileSafely(const std::string& FileName, const std::function<void(TStream&)>& Write,
                       bool EmptyIsFailure);
  bool FailLoad(TIOErrorCause cause, const std::string& reason);
  // Keeps the first reason (and its cause) of the operation.
  void SetError(TIOErrorCause cause, const std::string& reason);
  void ClearError();

  void DetachView();

  std::unique_ptr<TVkBitmap> fOwnBitmap;
  TVarnokeView* fView = nullptr;
  TVkBitmap* fViewBitmap = nullptr;
  int fViewBitmapListener = 0;
  int fViewDestroyListener = 0;
  TVkBitmap* fAttachedVkBitmap = nullptr;
  TBitmap* fAttachedBitmap = nullptr;
  std::unique_ptr<TIOParams> fParams;
  bool fAborting = false;
  bool fAutoAdjustDPI = false;
  bool fParamsOnly = false;
  bool fStreamHeaders = false;
  TVkTask fProgressTask = vktUnknown;
  std::string fLastError;
  TIOErrorCause fLastErrorCause = iecNone;
};

}  // namespace tessaly
