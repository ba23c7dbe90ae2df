/*
 * Loads or saves one image by finding the codec row of a format id and calling the function
 * pointers in it. The reader and writer wrap that call with the steps around it: stream header,
 * preparation and final stream position. When the row or the pointer is absent, both hand over to
 * one routine that picks the failure message for the progress record.
 */
#include "io/vkcodecdispatch.h"

#include <memory>

#include "bitmap/vkxBitmaps.h"
#include "io/vkformats.h"
#include "io/vkstreamheader.h"
#include "platform/vkstreams.h"

namespace tessaly {

void ConvertUnless1Or24(TVkBitmap& bitmap, bool keep48) {
  const TVkPixelFormat f = bitmap.PixelFormat();
  if (f == vk1g || f == vk24RGB || (keep48 && f == vk48RGB)) return;
  bitmap.SetPixelFormat(vk24RGB);
}

bool HasOwnSaver(TIOFileType ft) {
  const TVkCodecRow* row = FindCodecRow(ft);
  return row != nullptr && row->RegistryOrder > 0 && row->RegistryWrite && !row->NoCodec;
}

void FailMissingEntry(TIOFileType ft, const TProgressRec& progress, bool writing) {
  const TVkCodecRow* row = FindCodecRow(ft);
  // The order of the cases matters: a format without the registry flag is reported as unsupported
  // even when NoCodec is set too.
  if (row == nullptr) {
    FailUnsupportedFormat(progress, "format " + std::to_string(ft), writing);
  } else if (!(writing ? row->RegistryWrite : row->RegistryRead)) {
    progress.Fail(iecUnsupported, std::string(row->FullName) + (writing ? " writing" : " reading") +
                                      " is not supported");
  } else if (row->NoCodec) {
    FailUnsupportedFormat(progress, row->FullName, writing);
  } else {
    FailPendingCodec(progress, row->FullName, writing);
  }
}

int RunReader(TIOFileType ft, TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress,
              TIOMaskPtr& mask, bool paramsOnly) {
  const TVkCodecRow* row = FindCodecRow(ft);
  if (row == nullptr || row->Read == nullptr) {
    FailMissingEntry(ft, progress, false);
    return 1;
  }
  const int64_t start = s.Position();
  int64_t headerLength = 0;
  const bool header =
      row->StreamHeaderId != nullptr && PeekStreamHeader(s, row->StreamHeaderId, &headerLength);
  if (header) s.Seek(kStreamHeaderSize, soCurrent);
  const int64_t length = header ? headerLength : s.Size() - s.Position();
  const int count = row->Read(s, bitmap, p, progress, mask, length, paramsOnly);
  // A header at position 100 announcing 5000 bytes leaves the stream at 5112, however far the
  // codec read.
  if (header) s.SetPosition(start + kStreamHeaderSize + headerLength);
  return count;
}

void RunWriter(TIOFileType ft, TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress,
               bool streamHeader, bool toFile) {
  const TVkCodecRow* row = FindCodecRow(ft);
  if (row == nullptr || row->Write == nullptr) {
    FailMissingEntry(ft, progress, true);
    return;
  }
  std::unique_ptr<TStreamHeaderWriter> header;
  if (streamHeader && row->StreamHeaderId != nullptr)
    header = std::make_unique<TStreamHeaderWriter>(s, row->StreamHeaderId);
  // Preparation may convert the bitmap, so it has to come before the writer looks at it.
  if (row->Prepare != nullptr) row->Prepare(bitmap, p, toFile);
  row->Write(s, bitmap, p, progress, toFile);
  // An aborted write leaves the header unfinished.
  if (header && !progress.IsAborting()) header->Finish();
}

}  // namespace tessaly
