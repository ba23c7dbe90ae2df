// The ICO and CUR registry rows. Read and Write come with the codec (ICOReadStream,
// CURReadStream, ICOWriteStream); cursors are never written.
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkdetect.h"

namespace tessaly {

namespace {

constexpr int kIconType = 1;
constexpr int kCursorType = 2;

TIOFileType SniffIcon(TStream& s) {
  return TryIconDirectory(s, kIconType) ? ftICO : ftUnknown;
}
TIOFileType SniffCursor(TStream& s) {
  return TryIconDirectory(s, kCursorType) ? ftCUR : ftUnknown;
}

int CountCursors(TStream& s) {
  int count = -1;
  return TryIconDirectory(s, kCursorType, &count) ? count : -1;
}

void Prepare(TVkBitmap& bitmap, TIOParams& p, bool) {
  ConvertUnless1Or24(bitmap);
  if (bitmap.PixelFormat() == vk1g) {
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
  }
}

}  // namespace

const TVkCodecRow& CodecRow_ico() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftICO;
    r.FullName = "Windows Icon";
    r.Extensions = "ICO";
    r.RegistryOrder = 7;
    r.SaveOrder = 12;
    r.Detect = {{11, SniffIcon}};
    r.Prepare = Prepare;
    r.Count = IconHeaderCount;
    return r;
  }();
  return row;
}

const TVkCodecRow& CodecRow_cur() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r;
    r.FileType = ftCUR;
    r.FullName = "Windows Cursor";
    r.Extensions = "CUR";
    r.RegistryOrder = 8;
    r.SaveOrder = 25;
    r.Detect = {{12, SniffCursor}};
    r.RegistryWrite = false;
    r.Count = CountCursors;
    return r;
  }();
  return row;
}

}  // namespace tessaly
