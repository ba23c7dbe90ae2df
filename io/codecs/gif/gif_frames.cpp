// Frame editing: a GIF file copied block by block (version 89a, global table kept) with a frame
// left out, or a new frame (with a local colour table) put in and one loop extension after the
// global table.
#include <algorithm>
#include <cstring>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/gif/gif_blocks.h"
#include "io/codecs/gif/gif_private.h"
#include "io/codecs/gif/giffilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

using namespace gif;

enum TSpanKind : uint8_t { skControl, skLoop, skOtherExtension, skImage };

// One block of the file: where it lies and which frame it belongs to (the frame it precedes,
// for extensions).
struct TSpan {
  int64_t start = 0, end = 0;
  TSpanKind kind = skOtherExtension;
  int frame = 0;
};

struct TGifLayout {
  std::vector<uint8_t> bytes;  // the whole file
  TGifHead head;
  int64_t blocksStart = 0;  // after the global table
  std::vector<TSpan> spans;
  int frames = 0;
  int loopCount = -1;  // of the first loop extension, -1 without one
};

// Records the blocks; a block cut short by the end of the file stops the walk.
struct TSpanRecorder {
  TGifLayout& layout;
  bool cut = false;

  bool Extension(uint8_t label, TVkByteReader& in) {
    TSpan s;
    s.start = in.Consumed() - 2;
    s.frame = layout.frames;
    s.kind = label == kLabelGraphicControl ? skControl : skOtherExtension;
    std::vector<uint8_t> data;
    if (label == kLabelApplication) {
      uint8_t n;
      if (!ReadByte(in, n)) return cut = true, false;
      if (n != 0) {
        char id[kMaxSubBlock];
        if (!ReadBytes(in, id, n)) return cut = true, false;
        if (!GatherSubBlocks(in, data)) return cut = true, false;
        if (n == kApplicationIdSize && std::memcmp(id, kNetscapeId, kApplicationIdSize) == 0) {
          s.kind = skLoop;
          if (layout.loopCount < 0 && data.size() >= 3 && data[0] == 1)
            layout.loopCount = data[1] | (data[2] << 8);
        }
      }
    } else if (!SkipSubBlocks(in)) {
      return cut = true, false;
    }
    s.end = in.Consumed();
    layout.spans.push_back(s);
    return true;
  }
  bool Image(const TGifImageDescriptor&, const TGifColorTable* local, TVkByteReader& in) {
    TSpan s;
    s.start = in.Consumed() - 1 - kImageDescriptorSize -
              (local != nullptr ? 3 * int64_t(local->entries.size()) : 0);
    s.kind = skImage;
    s.frame = layout.frames++;
    if (!SkipImageData(in)) return cut = true, false;
    s.end = in.Consumed();
    layout.spans.push_back(s);
    return true;
  }
};

bool ReadLayout(TStream& In, TGifLayout& layout, const TProgressRec& progress) {
  In.SetPosition(0);
  const int64_t size = In.Size();
  layout.bytes.resize(size_t(size));
  if (In.Read(layout.bytes.data(), size) != size) {
    progress.Fail(iecIOError, "GIF: the file could not be read whole");
    return false;
  }
  TBufferStream s(layout.bytes.data(), size);
  TVkByteReader in(s);
  const TGifHeadResult head = ReadHead(in, layout.head);
  if (head != ghOk) {
    progress.Fail(head == ghNotGif ? iecInvalid : iecTruncated,
                  head == ghNotGif
                      ? "not a GIF file (no \"GIF\" signature)"
                      : "GIF header cut short at " + std::to_string(in.Consumed()) + " bytes");
    return false;
  }
  layout.blocksStart = in.Consumed();
  TSpanRecorder recorder{layout};
  WalkBlocks(in, recorder);
  if (recorder.cut) {
    progress.Fail(iecTruncated,
                  "GIF block runs past the end of the file (" + std::to_string(size) + " bytes)");
    return false;
  }
  return true;
}

void AppendLoop(std::vector<uint8_t>& out, int loopCount) {
  out.push_back(kExtensionIntroducer);
  out.push_back(kLabelApplication);
  out.push_back(kApplicationIdSize);
  out.insert(out.end(), kNetscapeId, kNetscapeId + kApplicationIdSize);
  out.push_back(3);
  out.push_back(1);
  AppendWord(out, uint16_t(loopCount));
  out.push_back(0);
}

void AppendHead(std::vector<uint8_t>& out, const TGifHead& head, const TGifScreen& screen) {
  const char version[] = "GIF89a";
  out.insert(out.end(), version, version + kHeaderSize);
  screen.Append(out);
  head.global.Append(out);
}

void AppendSpan(std::vector<uint8_t>& out, const TGifLayout& layout, const TSpan& s) {
  out.insert(out.end(), layout.bytes.begin() + s.start, layout.bytes.begin() + s.end);
}

// The file without frame Index; False when there is no such frame (Progress says why).
bool WithoutFrame(const TGifLayout& layout, int index, std::vector<uint8_t>& out,
                  const TProgressRec& progress) {
  if (index < 0 || index >= layout.frames) {
    progress.Fail(iecInvalid, "GIF frame " + std::to_string(index) +
                                  " does not exist, the file holds " +
                                  std::to_string(layout.frames) + " frame(s)");
    return false;
  }
  AppendHead(out, layout.head, layout.head.screen);
  for (const TSpan& s : layout.spans)
    if (s.frame != index || (s.kind != skControl && s.kind != skImage)) AppendSpan(out, layout, s);
  out.push_back(kTrailer);
  return true;
}

bool WithFrame(const TGifLayout& layout, TVkBitmap& bitmap, TIOParams& params, int index,
               std::vector<uint8_t>& out, const TProgressRec& progress) {
  if (index < 0 || index > layout.frames) {
    progress.Fail(iecInvalid, "GIF frame cannot be inserted at " + std::to_string(index) +
                                  ", the file holds " + std::to_string(layout.frames) +
                                  " frame(s)");
    return false;
  }
  if (!CheckFrameSize(bitmap, params, progress)) return false;
  // The screen grows to cover the new frame at its position.
  params.GIF_WinWidth =
      std::max(params.GIF_WinWidth, std::max(params.GIF_XPos, 0) + bitmap.Width());
  params.GIF_WinHeight =
      std::max(params.GIF_WinHeight, std::max(params.GIF_YPos, 0) + bitmap.Height());
  TGifScreen screen = layout.head.screen;
  screen.width = uint16_t(std::max<int>(screen.width, params.GIF_WinWidth));
  screen.height = uint16_t(std::max<int>(screen.height, params.GIF_WinHeight));

  TGifEncodedImage image;
  if (!EncodeImage(bitmap, params, true, image, progress)) return false;
  std::vector<uint8_t> frame;
  AppendFrame(frame, image, params, true);

  // Before frame Index's blocks: after frame Index - 1's image, or before frame 0's graphic
  // control extension (or image); at the end after the last frame.
  size_t at = layout.spans.size();
  for (size_t i = 0; i < layout.spans.size(); ++i) {
    const TSpan& s = layout.spans[i];
    if (index > 0 && s.kind == skImage && s.frame == index - 1) {
      at = i + 1;
      break;
    }
    if (index == 0 && (s.kind == skControl || s.kind == skImage) && s.frame == 0) {
      at = i;
      break;
    }
  }
  AppendHead(out, layout.head, screen);
  // An edit keeps the file's loop count; a file without one now loops forever.
  AppendLoop(out, layout.loopCount >= 0 ? layout.loopCount : 0);
  for (size_t i = 0; i <= layout.spans.size(); ++i) {
    if (i == at) out.insert(out.end(), frame.begin(), frame.end());
    if (i < layout.spans.size() && layout.spans[i].kind != skLoop)
      AppendSpan(out, layout, layout.spans[i]);
  }
  out.push_back(kTrailer);
  params.SetImageCount(layout.frames + 1);
  return true;
}

}  // namespace

void GIFInsertFrame(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                    TProgressRec& Progress) {
  TGifLayout layout;
  if (!ReadLayout(In, layout, Progress)) return;
  std::vector<uint8_t> out;
  if (!WithFrame(layout, Bitmap, Params, Index, out, Progress)) return;
  if (WriteAll(Out, out, Progress)) Progress.Report(100);
}

void GIFReplaceFrame(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                     TProgressRec& Progress) {
  TGifLayout layout;
  if (!ReadLayout(In, layout, Progress)) return;
  std::vector<uint8_t> without;
  if (!WithoutFrame(layout, Index, without, Progress)) return;
  TBufferStream middle(without.data(), int64_t(without.size()));
  TGifLayout rest;
  if (!ReadLayout(middle, rest, Progress)) return;
  std::vector<uint8_t> out;
  if (!WithFrame(rest, Bitmap, Params, Index, out, Progress)) return;
  if (WriteAll(Out, out, Progress)) Progress.Report(100);
}

void GIFDeleteFrame(TStream& In, TStream& Out, int Index, TProgressRec& Progress) {
  TGifLayout layout;
  if (!ReadLayout(In, layout, Progress)) return;
  if (layout.frames == 1 && Index == 0) {
    Progress.Fail(iecInvalid, "GIF frame 0 is the only frame and cannot be deleted");
    return;
  }
  std::vector<uint8_t> out;
  if (!WithoutFrame(layout, Index, out, Progress)) return;
  if (WriteAll(Out, out, Progress)) Progress.Report(100);
}

}  // namespace tessaly
