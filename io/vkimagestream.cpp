/*
 * Runs a codec on a stream and turns its outcome into a result and a reason. DecodeImage and
 * EncodeImage build an OwnProgress, pick the built-in or plug-in route for the format, and let
 * codec failures and exceptions alike end in its Fail; Done then reports them. Built-in reads go
 * through ReadImageStream, which also serves callers that bring their own progress record.
 */
#include "io/vkimagestream.h"

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/vkcodecdispatch.h"
#include "io/vkformats.h"

namespace tessaly {

namespace {

// rec points at the sibling members, so a copy would still report into the original object; keep
// it where it was built.
struct OwnProgress {
  bool aborting = false;
  std::string error;
  TIOErrorCause cause = iecNone;
  TProgressRec rec;
  OwnProgress() {
    rec.Aborting = &aborting;
    rec.ErrorText = &error;
    rec.ErrorCause = &cause;
  }
  bool Done(std::string* Error) const {
    if (Error != nullptr) *Error = error;
    return !aborting;
  }
};

}  // namespace

int ReadImageStream(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                    TProgressRec& Progress, bool ParamsOnly) {
  Params.ResetInfo();
  Bitmap.RemoveAlphaChannel(false);
  TIOMaskPtr mask;
  const int count = RunReader(FileType, Stream, Bitmap, Params, Progress, mask, ParamsOnly);
  // A failed read sets the abort flag, so its mask is dropped, as is one whose size differs from
  // the bitmap's.
  if (mask && !Progress.IsAborting() && mask->Width() == Bitmap.Width() &&
      mask->Height() == Bitmap.Height())
    Bitmap.ReplaceAlphaChannel(std::move(mask));
  Params.FixDpi();
  return count;
}

bool DecodeImage(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                 std::string* Error) {
  OwnProgress p;
  const TVkFileFormatInfo* row = FindFormatById(FileType);
  try {
    if (row == nullptr) {
      p.rec.Fail(iecInvalid, "unknown file format");
    } else if (row->InternalFormat) {
      ReadImageStream(FileType, Stream, Bitmap, Params, p.rec);
    } else if (row->ReadFunction) {
      Params.ResetInfo();
      row->ReadFunction(Stream, Bitmap, Params, false, p.rec);
      Params.FixDpi();
    } else {
      p.rec.Fail(iecUnsupported, row->FullName + " reading is not supported");
    }
  } catch (const std::exception& e) {
    // Fail keeps the first reason, so one the codec reported before throwing is not overwritten
    // here.
    p.rec.Fail(e.what());
  }
  return p.Done(Error);
}

bool EncodeImage(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                 std::string* Error) {
  // Raised outside the try, so this reaches the caller instead of *Error.
  if (Bitmap.IsEmpty()) throw EVkException("Bitmap is not valid");
  OwnProgress p;
  try {
    if (HasOwnSaver(FileType)) {
      RunWriter(FileType, Stream, Bitmap, Params, p.rec, false, false);
    } else if (const TVkFileFormatInfo* row = FindFormatById(FileType);
               row != nullptr && row->WriteFunction) {
      // Works on the caller's own bitmap, not on a copy.
      ConvertUnless1Or24(Bitmap);
      row->WriteFunction(Stream, Bitmap, Params, p.rec);
    } else {
      p.rec.Fail(iecUnsupported, "no writer for format " + std::to_string(FileType));
    }
  } catch (const std::exception& e) {
    p.rec.Fail(e.what());
  }
  return p.Done(Error);
}

}  // namespace tessaly
