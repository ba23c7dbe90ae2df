// FileFrameCount: frames, pages or icons of a file, through each format's counter.
#include <memory>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/dcx/dcxfilter.h"
#include "io/codecs/gif/giffilter.h"
#include "io/codecs/tiff/tiffilt.h"
#include "io/vkdetect.h"
#include "io/vkformats.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

int TiffPageCount(TStream& s) {
  TVkBitmap scratch;
  TIOParams params;
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  TIOMaskPtr mask;
  int count = 0;
  TIFFReadStream(scratch, s, count, nullptr, false, false, false, false, mask, true, progress,
                 params);
  return count;
}

}  // namespace

int FileFrameCount(const std::string& FileName) {
  const TIOFileType ft = DetectFileFormat(FileName, 2);
  if (ft == ftUnknown || ft == ftAVI) return 0;  // media counters are not part of this system
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    switch (ft) {
      case ftTIFF:
        return TiffPageCount(*file);
      case ftGIF:
        return GIFFrameCount(*file);
      case ftICO:
        return IconHeaderCount(*file);
      case ftCUR: {
        int count = -1;
        return TryIconDirectory(*file, 2, &count) ? count : -1;
      }
      case ftDCX:
        return DCXPageCount(*file);
      default: {
        const TVkFileFormatInfo* row = FindFormatById(ft);
        if (row != nullptr && row->CountFunction) return row->CountFunction(FileName);
        return 1;
      }
    }
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace tessaly
