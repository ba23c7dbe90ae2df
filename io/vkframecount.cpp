// FileFrameCount: frames, pages or icons of a file, through each format's counter.
#include <memory>

#include "io/vkdetect.h"
#include "io/vkformats.h"
#include "platform/vkstreams.h"

namespace tessaly {

int FileFrameCount(const std::string& FileName) {
  const TIOFileType ft = DetectFileFormat(FileName, 2);
  if (ft == ftUnknown || ft == ftAVI) return 0;  // media counters are not part of this system
  const TVkFileFormatInfo* info = FindFormatById(ft);
  if (info != nullptr && !info->InternalFormat)
    return info->CountFunction ? info->CountFunction(FileName) : 1;
  const TVkCodecRow* row = FindCodecRow(ft);
  if (row == nullptr || row->Count == nullptr) return 1;
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    return row->Count(*file);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace tessaly
