// The ICO and CUR registry rows: readers, writers (one image per ICO_Sizes entry), the entry
// counts, and each entry's size and depth for `tessaly-cli info --json`.
#include <algorithm>
#include <span>
#include <string>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/ico/ico_format.h"
#include "io/codecs/ico/icofilter.h"
#include "io/codecs/vkcodecrow.h"
#include "io/vkcodecdispatch.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

TIOFileType SniffIcon(TStream& s) {
  return TryIconDirectory(s, ico::kTypeIcon) ? ftICO : ftUnknown;
}
TIOFileType SniffCursor(TStream& s) {
  return TryIconDirectory(s, ico::kTypeCursor) ? ftCUR : ftUnknown;
}

int CountCursors(TStream& s) {
  int count = -1;
  return TryIconDirectory(s, ico::kTypeCursor, &count) ? count : -1;
}

int ReadIcon(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, TIOMaskPtr& mask,
             int64_t, bool paramsOnly) {
  ICOReadStream(s, bitmap, p, 0, false, mask, progress, paramsOnly);
  return p.ImageCount();
}
int ReadCursor(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress,
               TIOMaskPtr& mask, int64_t, bool paramsOnly) {
  CURReadStream(s, bitmap, p, false, mask, progress, paramsOnly);
  return p.ImageCount();
}

void Prepare(TVkBitmap& bitmap, TIOParams& p, bool) {
  ConvertUnless1Or24(bitmap);
  if (bitmap.PixelFormat() == vk1g) {
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
  }
}

// The leading ICO_Sizes entries with a width, and their bit counts.
size_t EntryCount(const TIOParams& p) {
  size_t n = 0;
  while (n < p.ICO_Sizes.size() && p.ICO_Sizes[n].cx > 0) ++n;
  return n;
}
void WriteIcon(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  const size_t n = EntryCount(p);
  ICOWriteStream(s, bitmap, p, std::span<const int>(p.ICO_BitCount.data(), n),
                 std::span<const TIOSize>(p.ICO_Sizes.data(), n), progress);
}
void WriteCursor(TStream& s, TVkBitmap& bitmap, TIOParams& p, TProgressRec& progress, bool) {
  const size_t n = EntryCount(p);
  CURWriteStream(s, bitmap, p, std::span<const int>(p.ICO_BitCount.data(), n),
                 std::span<const TIOSize>(p.ICO_Sizes.data(), n), progress);
}

// Each entry's size, bit depth and kind, from the directory and the entry's own header (a DIB
// information header or a PNG IHDR); cursors add their hot spot.
std::vector<TVkFrameFacts> Describe(TStream& s) {
  std::vector<TVkFrameFacts> frames;
  TVkPeeker p(s);
  const uint64_t type = p.LE(2, 2), count = p.LE(4, 2);
  if (p.LE(0, 2) != 0 || (type != ico::kTypeIcon && type != ico::kTypeCursor) ||
      count == ~uint64_t(0))
    return frames;
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t b[ico::kEntrySize];
    if (!p.Read(ico::kHeaderSize + int64_t(i) * ico::kEntrySize, b, ico::kEntrySize)) break;
    ico::Entry e;
    e.Read(b);
    uint8_t head[32] = {};
    const bool have = p.Read(e.offset, head, sizeof head);
    const bool png = have && ico::IsPng(head);
    int bits = type == ico::kTypeIcon ? e.bitCount : 0;
    if (png) {  // IHDR: bit depth at 24, colour type at 25
      static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
      bits = head[24] * (head[25] <= 6 ? kChannels[head[25]] : 0);
    } else if (have && bmp::GetLE(head + 14, 2) != 0) {
      bits = int(bmp::GetLE(head + 14, 2));
    } else if (bits == 0 && e.colorCount != 0) {
      bits = ico::BitsOfColorCount(e.colorCount);
    }
    TVkFrameFacts f = {{"width", std::to_string(e.Width())},
                       {"height", std::to_string(e.Height())},
                       {"bit_count", std::to_string(bits)},
                       {"format", png ? "\"png\"" : "\"bmp\""}};
    if (type == ico::kTypeCursor) {
      f.push_back({"hot_x", std::to_string(e.planes)});
      f.push_back({"hot_y", std::to_string(e.bitCount)});
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

// The rows of both kinds: the same entries, cursors with a hot spot.
TVkCodecRow IconRow(TIOFileType type, const char* name, const char* extensions, int registryOrder,
                    int saveOrder, TVkDetectStep detect) {
  TVkCodecRow r;
  r.FileType = type;
  r.FullName = name;
  r.MaxSide = ico::kMaxSide;
  r.Extensions = extensions;
  r.RegistryOrder = registryOrder;
  r.SaveOrder = saveOrder;
  r.Detect = {detect};
  r.Prepare = Prepare;
  r.Describe = Describe;
  return r;
}

}  // namespace

const TVkCodecRow& CodecRow_ico() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r = IconRow(ftICO, "Windows Icon", "ICO", 7, 12, {11, SniffIcon});
    r.Read = ReadIcon;
    r.Write = WriteIcon;
    r.Count = IconHeaderCount;
    return r;
  }();
  return row;
}

const TVkCodecRow& CodecRow_cur() {
  static const TVkCodecRow row = [] {
    TVkCodecRow r = IconRow(ftCUR, "Windows Cursor", "CUR", 8, 25, {12, SniffCursor});
    r.Read = ReadCursor;
    r.Write = WriteCursor;
    r.Count = CountCursors;
    return r;
  }();
  return row;
}

}  // namespace tessaly
