// GIF reader: frame GIF_ImageIndex decoded from its LZW data and, for animations, frames 0 to
// that one composed on the logical screen through their disposal methods, all in one walk over
// the file (which also counts the frames and collects the comments).
#include <algorithm>
#include <cstring>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkpalette.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/gif/gif_blocks.h"
#include "io/codecs/gif/gif_lzw.h"
#include "io/codecs/gif/gif_private.h"
#include "io/codecs/gif/giffilter.h"
#include "io/vkiolimits.h"
#include "platform/vkrowbit.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

using namespace gif;

// A composed canvas up to this size is allowed whatever the file holds (a small animation may
// sit on a large screen); beyond it the file must hold data for it.
constexpr int64_t kCanvasWithoutData = int64_t(1) << 24;

// One image on its way from descriptor to pixels. Image sets d and gce, ChooseTable the table,
// Decode the indices. Format needs the table but no pixels, which is why the header-only answer
// can use it.
struct TFrame {
  TGifImageDescriptor d;
  TGifGraphicControl gce;
  std::vector<TRGB> table;  // the table used (local, else global, else a gray ramp)
  int tableBits = 8;
  std::vector<uint8_t> indices;  // width x height, top row first

  // The order of the entries matters: with black at 0 and white at 1 an index can serve as the bit
  // itself. A two-colour table with white first does not pass.
  bool BlackAndWhite() const {
    return tableBits == 1 && table.size() == 2 && table[0] == TRGB{0, 0, 0} &&
           table[1] == TRGB{255, 255, 255};
  }
  TVkPixelFormat Format(bool native) const {
    if (BlackAndWhite()) return vk1g;
    return native ? vk8p : vk24RGB;
  }
};

struct TFrameRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x2, y2 exclusive
  bool Empty() const { return x2 <= x1 || y2 <= y1; }
};

// The logical screen being composed: colours and alpha of every pixel.
struct TCanvas {
  int w = 0, h = 0;
  std::vector<TRGB> rgb;
  std::vector<uint8_t> alpha;

  // Cuts a frame at the right and bottom edges. On a canvas 100 wide, left 90 and width 30 give x1
  // = 90 and x2 = 100; left 120 gives 100 and 100, an empty rectangle.
  TFrameRect Clip(const TGifImageDescriptor& d) const {
    return {std::min<int>(d.left, w), std::min<int>(d.top, h), std::min<int>(d.left + d.width, w),
            std::min<int>(d.top + d.height, h)};
  }
  void Fill(const TFrameRect& r, TRGB c, uint8_t a) {
    for (int y = r.y1; y < r.y2; ++y) {
      std::fill_n(rgb.begin() + int64_t(y) * w + r.x1, r.x2 - r.x1, c);
      std::fill_n(alpha.begin() + int64_t(y) * w + r.x1, r.x2 - r.x1, a);
    }
  }
};

// The part of the canvas a frame with disposal "restore previous" will give back.
struct TSavedRect {
  // Both vectors hold the rectangle's rows packed without gaps, so their row step is x2 - x1 and
  // not the canvas width.
  TFrameRect r;
  std::vector<TRGB> rgb;
  std::vector<uint8_t> alpha;
};

// Disposal values above ioGIF_RestorePrev have no action of their own and count as ioGIF_None.
// Compose reads the raw value, but such a value matches none of its branches, so the effect is the
// same.
TVkGIFAction ActionOf(int disposal) {
  return disposal <= int(ioGIF_RestorePrev) ? TVkGIFAction(disposal) : ioGIF_None;
}

// Decodes and composes while the file is walked, then delivers at the end. Run reads the head and
// hands itself to WalkBlocks, which feeds Extension and Image; the state they leave decides what
// Run delivers. Counters and canvas are not reset, so an object serves one Run.
class TGifReader {
 public:
  TGifReader(TStream& s, TVkBitmap& b, TIOParams& p, bool paramsOnly, TProgressRec& pr)
      : fStream(s), fBitmap(b), fParams(p), fParamsOnly(paramsOnly), fProgress(pr) {}

  // Returns the number of frames in the file, or -1 on failure or abort.
  int Run();

  // Both callbacks return false for data that runs out as well as for a frame that cannot be
  // decoded; fFailed tells Run which of the two it was.
  bool Extension(uint8_t label, TVkByteReader& in);
  bool Image(const TGifImageDescriptor& d, const TGifColorTable* local, TVkByteReader& in);

 private:
  bool Decode(TVkByteReader& in, TFrame& f, int index);
  bool Compose(const TFrame& f);
  void DeliverFrame(const TFrame& f);
  void DeliverCanvas();
  void ChooseTable(const TGifColorTable* local, TFrame& f) const;

  TStream& fStream;
  TVkBitmap& fBitmap;
  TIOParams& fParams;
  bool fParamsOnly;
  TProgressRec& fProgress;

  TGifHead fHead;
  int64_t fStreamSize = 0;
  int fWanted = 0;  // K
  bool fRaw = false;
  // Also the index of the next image, since Image takes its index from here before counting up.
  int fCount = 0;
  // Set where Decode or Compose gives up. Data that ends inside a skipped frame leaves it false,
  // and Run then still delivers frame K.
  bool fFailed = false;
  TGifGraphicControl fGce;          // of the frame to come
  TFrame fFrame;                    // frame K
  // Kept between frames so that the vectors can reuse their memory.
  TFrame fScratch;                  // frames before K while composing
  TVkPixelFormat fFormat = vkNull;  // the highest format of frames 0..K
  bool fDataSound = false;          // header-only: frame K's data passes Decode's first checks

  TCanvas fCanvas;
  TSavedRect fSaved;
  // A frame's disposal acts when the next frame is composed, so what is needed for it is kept here
  // in between.
  bool fHavePrevious = false;
  TFrameRect fPreviousRect;
  int fPreviousDisposal = 0;
};

// f.d must be filled in before the call, because the size bits of a local table come from it.
void TGifReader::ChooseTable(const TGifColorTable* local, TFrame& f) const {
  if (local != nullptr) {
    f.table = local->entries;
    f.tableBits = f.d.TableBits();
  } else if (!fHead.global.entries.empty()) {
    f.table = fHead.global.entries;
    f.tableBits = fHead.screen.TableBits();
  } else {
    f.table = GrayRamp(256);
    f.tableBits = 8;
  }
}

bool TGifReader::Extension(uint8_t label, TVkByteReader& in) {
  // A later graphic control replaces an earlier one, so the last before an image is the one that
  // counts.
  if (label == kLabelGraphicControl) return ReadGraphicControl(in, fGce);
  if (label == kLabelComment) {
    for (;;) {
      uint8_t n;
      if (!ReadByte(in, n)) return false;
      if (n == 0) return true;
      // Each sub-block becomes an entry of its own: a comment of 300 bytes stored as 255 and 45
      // gives two strings. A zero length ends the comment.
      std::string line(n, '\0');
      if (!ReadBytes(in, line.data(), n)) return false;
      fParams.GIF_Comments.push_back(std::move(line));
    }
  }
  return SkipSubBlocks(in);
}

// Sorts each image into one of three paths: frame K is decoded and kept, an earlier one is decoded
// and drawn when a composed result may be needed, and the others are passed over. In each path the
// image data must be consumed, or the walk would take pixel data for blocks.
bool TGifReader::Image(const TGifImageDescriptor& d, const TGifColorTable* local,
                       TVkByteReader& in) {
  const int index = fCount++;
  const TGifGraphicControl gce = fGce;
  // A graphic control applies to one image. It is cleared even when that image is skipped, so that
  // its delay and transparency do not pass to the next.
  fGce = TGifGraphicControl{};
  const bool wanted = index == fWanted;
  const bool composed = !fParamsOnly && !fRaw && index < fWanted;
  if (wanted) {
    fFrame.d = d;
    fFrame.gce = gce;
    ChooseTable(local, fFrame);
    TIOParams& p = fParams;
    p.GIF_XPos = d.left;
    p.GIF_YPos = d.top;
    p.Width = p.OriginalWidth = d.width;
    p.Height = p.OriginalHeight = d.height;
    p.GIF_DelayTime = gce.delay;
    p.GIF_FlagTranspColor = gce.Transparent();
    // The index may lie beyond a short table, such as index 200 with 16 entries; black is reported
    // then.
    p.GIF_TranspColor =
        gce.transparent < fFrame.table.size() ? fFrame.table[gce.transparent] : TRGB{0, 0, 0};
    p.GIF_Interlaced = d.Interlaced();
    p.GIF_Action = ActionOf(gce.Disposal());
    p.BitsPerSample = fFrame.tableBits;
    p.ColorMap = fFrame.table;
    p.ColorMapCount = int(fFrame.table.size());
    if (fParamsOnly) {
      // What Decode checks before the LZW codes, for the header-only answer.
      uint8_t m;
      if (!ReadByte(in, m)) return false;
      std::vector<uint8_t> data;
      GatherSubBlocks(in, data);  // a cut file gives what it holds, as in Decode
      // The blank TProgressRec keeps a refused size from touching the caller's progress; it merely
      // leaves the header-only answer without a pixel format.
      fDataSound = m >= kMinReadCodeSize && m <= kMaxReadCodeSize && d.width > 0 && d.height > 0 &&
                   CheckImageAllocation(TProgressRec{}, "GIF", d.width, d.height,
                                        int64_t(data.size()), kMaxPixelsPerByte);
      return true;
    }
    fProgress.Report(30);
    if (!Decode(in, fFrame, index)) return false;
    fProgress.Report(70);
    // Relies on the pixel format enumerators rising with depth. Frame K is decoded here but not
    // composed, because whether it stands alone is known after the walk, once the frames are
    // counted.
    if (fFormat == vkNull || fFrame.Format(fParams.NativePixelFormat) > fFormat)
      fFormat = fFrame.Format(fParams.NativePixelFormat);
  } else if (composed) {
    fScratch.d = d;
    fScratch.gce = gce;
    ChooseTable(local, fScratch);
    if (!Decode(in, fScratch, index) || !Compose(fScratch)) return false;
    const TVkPixelFormat f = fScratch.Format(fParams.NativePixelFormat);
    if (fFormat == vkNull || f > fFormat) fFormat = f;
  } else if (!SkipImageData(in)) {
    return false;
  }
  return !fProgress.IsAborting();
}

// Leaves f.indices as width x height bytes in display order, or empty for an earlier frame without
// area. The sub-blocks are gathered before the size is judged, so the reader already stands behind
// the image data when such a frame is accepted.
bool TGifReader::Decode(TVkByteReader& in, TFrame& f, int index) {
  const std::string frame = "GIF frame " + std::to_string(index);
  uint8_t m;
  if (!ReadByte(in, m)) {
    fProgress.Fail(iecTruncated, frame + " ends before its image data");
    fFailed = true;
    return false;
  }
  // Must come before LzwDecode, which sets up 1 << m literals in arrays of fixed size.
  if (m < kMinReadCodeSize || m > kMaxReadCodeSize) {
    fProgress.Fail(iecInvalid,
                   frame + " has LZW code size " + std::to_string(m) + " (1 to 11 allowed)");
    fFailed = true;
    return false;
  }
  const int w = f.d.width, h = f.d.height;
  // Room for the codes of a well compressed frame, at most what the file still holds.
  std::vector<uint8_t> data;
  // A 100 x 100 frame reserves at most 14096 bytes, and a descriptor with huge sides in a small
  // file no more than the bytes that remain.
  data.reserve(size_t(std::min<int64_t>(in.Remaining(), int64_t(w) * h + 4096)));
  GatherSubBlocks(in, data);  // a cut file gives what it holds
  f.indices.clear();
  if (w == 0 || h == 0) {
    if (index < fWanted) return true;  // nothing to draw
    fProgress.Fail(iecInvalid,
                   frame + " is " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    fFailed = true;
    return false;
  }
  if (!CheckImageAllocation(fProgress, "GIF", w, h, int64_t(data.size()), kMaxPixelsPerByte)) {
    fFailed = true;
    return false;
  }
  const int64_t n = int64_t(w) * h;
  // The zeros matter: when the codes run out early, the pixels not reached stay at index 0 and the
  // frame is still accepted, as long as at least one was decoded.
  f.indices.assign(size_t(n), 0);
  const TLzwOutcome outcome = LzwDecode(data.data(), data.size(), m, f.indices.data(), n);
  if (outcome.result == lzwBadCode) {
    fProgress.Fail(iecInvalid, frame + ": LZW code " + std::to_string(outcome.badCode) +
                                   " is beyond the table (next free code " +
                                   std::to_string(outcome.nextFree) + ")");
    fFailed = true;
    return false;
  }
  if (outcome.pixels == 0) {
    fProgress.Fail(iecInvalid, frame + " decodes to no pixels");
    fFailed = true;
    return false;
  }
  // The rows are stored pass by pass, and r counts them in that order. With h = 10, stored rows 0
  // and 1 go to 0 and 8, row 2 to 4, rows 3 and 4 to 2 and 6, and rows 5 to 9 to the odd rows.
  // Together the passes reach each row once, so none is left unset.
  if (f.d.Interlaced()) {
    std::vector<uint8_t> rows(static_cast<size_t>(n));
    int r = 0;
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kInterlaceStart[pass]; y < h; y += kInterlaceStep[pass], ++r)
        std::memcpy(&rows[size_t(y) * w], &f.indices[size_t(r) * w], size_t(w));
    f.indices.swap(rows);
  }
  return true;
}

// Draws one frame onto the canvas, and must be called in file order. The steps depend on each
// other: undo the previous frame, grow the canvas, save what this frame may have to give back,
// then draw. Saving before the undo would keep pixels that should be gone. The disposal of the
// last frame composed is not applied, so frame K stays visible.
bool TGifReader::Compose(const TFrame& f) {
  TCanvas& c = fCanvas;
  const TRGB background = fParams.GIF_Background;
  // The previous frame's disposal.
  if (fHavePrevious) {
    if (fPreviousDisposal == ioGIF_RestorePrev && !fSaved.r.Empty()) {
      const TSavedRect& s = fSaved;
      const int sw = s.r.x2 - s.r.x1;
      for (int y = s.r.y1; y < s.r.y2; ++y) {
        std::copy_n(s.rgb.begin() + int64_t(y - s.r.y1) * sw, sw,
                    c.rgb.begin() + int64_t(y) * c.w + s.r.x1);
        std::copy_n(s.alpha.begin() + int64_t(y - s.r.y1) * sw, sw,
                    c.alpha.begin() + int64_t(y) * c.w + s.r.x1);
      }
    } else if (fPreviousDisposal == ioGIF_DrawBackground) {
      // Alpha 0 makes the area transparent again; the background colour shows where alpha is
      // ignored.
      c.Fill(fPreviousRect, background, 0);
    }
  }
  // The canvas: the logical screen, or the frame where that is larger.
  const int cw = std::max<int>(fHead.screen.width, f.d.width);
  const int ch = std::max<int>(fHead.screen.height, f.d.height);
  // The first frame finds a canvas of 0 x 0, so this also makes the initial one. Later the canvas
  // grows but does not shrink, which keeps rectangles saved from earlier frames inside it.
  if (cw > c.w || ch > c.h) {
    const int nw = std::max(cw, c.w), nh = std::max(ch, c.h);
    const int64_t n = int64_t(nw) * nh;
    const bool ok = n > kCanvasWithoutData ? CheckImageAllocation(fProgress, "GIF", nw, nh,
                                                                  fStreamSize, kMaxPixelsPerByte)
                                           : CheckImageAllocation(fProgress, "GIF", nw, nh, 0, 0);
    if (!ok) {
      fFailed = true;
      return false;
    }
    // What no frame has covered yet is transparent background, also where the canvas grows.
    std::vector<TRGB> rgb(size_t(n), background);
    std::vector<uint8_t> alpha(size_t(n), 0);
    // The row step changes with the width, so the old rows are moved one by one.
    for (int y = 0; y < c.h; ++y) {
      std::copy_n(c.rgb.begin() + int64_t(y) * c.w, c.w, rgb.begin() + int64_t(y) * nw);
      std::copy_n(c.alpha.begin() + int64_t(y) * c.w, c.w, alpha.begin() + int64_t(y) * nw);
    }
    c.rgb.swap(rgb);
    c.alpha.swap(alpha);
    c.w = nw;
    c.h = nh;
  }
  const TFrameRect r = c.Clip(f.d);
  const int disposal = f.gce.Disposal();
  // With another disposal fSaved keeps its older content, which is harmless because
  // fPreviousDisposal decides whether it is read.
  if (disposal == ioGIF_RestorePrev) {
    fSaved.r = r;
    fSaved.rgb.clear();
    fSaved.alpha.clear();
    for (int y = r.y1; y < r.y2; ++y) {
      fSaved.rgb.insert(fSaved.rgb.end(), c.rgb.begin() + int64_t(y) * c.w + r.x1,
                        c.rgb.begin() + int64_t(y) * c.w + r.x2);
      fSaved.alpha.insert(fSaved.alpha.end(), c.alpha.begin() + int64_t(y) * c.w + r.x1,
                          c.alpha.begin() + int64_t(y) * c.w + r.x2);
    }
  }
  if (!f.indices.empty() && !r.Empty()) {
    const TVkPaletteLookup lut(f.table.data(), int(f.table.size()));
    const bool transparent = f.gce.Transparent();
    const uint8_t t = f.gce.transparent;
    for (int y = r.y1; y < r.y2; ++y) {
      // Clipping takes nothing from the left or top, so a row starts at the frame's own first
      // pixel. The source step stays the full frame width, which passes over the columns cut at
      // the right.
      const uint8_t* src = &f.indices[size_t(y - f.d.top) * f.d.width + size_t(r.x1 - f.d.left)];
      TRGB* dst = &c.rgb[size_t(y) * c.w + r.x1];
      uint8_t* a = &c.alpha[size_t(y) * c.w + r.x1];
      for (int x = 0; x < r.x2 - r.x1; ++x) {
        // Leaves colour and alpha alone, so earlier frames show through and uncovered pixels stay
        // transparent.
        if (transparent && src[x] == t) continue;
        dst[x] = lut[src[x]];
        a[x] = 255;
      }
    }
  }
  fHavePrevious = true;
  fPreviousRect = r;
  fPreviousDisposal = disposal;
  return true;
}

// Delivers frame K by itself, without screen position or earlier frames. Needs non-empty indices,
// which Decode guarantees for frame K when it succeeds.
void TGifReader::DeliverFrame(const TFrame& f) {
  const int w = f.d.width, h = f.d.height;
  const TVkPixelFormat format = f.Format(fParams.NativePixelFormat);
  if (!fBitmap.Allocate(w, h, format)) {
    fProgress.Fail(iecTooLarge, "GIF: cannot allocate " + std::to_string(w) + " x " +
                                    std::to_string(h) + " pixels");
    return;
  }
  const TVkPaletteLookup lut(f.table.data(), int(f.table.size()));
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = &f.indices[size_t(y) * w];
    uint8_t* row = fBitmap.Scanline(y);
    if (format == vk1g) {
      // The loop below sets bits but clears none, so the row must start at zero; 10 pixels take 2
      // bytes.
      std::memset(row, 0, size_t((w + 7) / 8));
      for (int x = 0; x < w; ++x)
        if (src[x] == 1) SetRowBit(row, x, true);
    } else if (format == vk8p) {
      std::memcpy(row, src, size_t(w));
    } else {
      IndicesToBGR(src, w, lut, reinterpret_cast<TRGB*>(row));
    }
  }
  if (format == vk8p) SetBitmapPalette(fBitmap, f.table);
  if (!f.gce.Transparent()) return;
  const uint8_t t = f.gce.transparent;
  // A transparent index that no pixel uses gives no alpha channel. This is why a header-only read
  // cannot promise one from the flag.
  if (std::find(f.indices.begin(), f.indices.end(), t) == f.indices.end()) return;
  TVkBitmap* alpha = fBitmap.AlphaChannel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = &f.indices[size_t(y) * w];
    uint8_t* a = alpha->Scanline(y);
    for (int x = 0; x < w; ++x) a[x] = src[x] == t ? 0 : 255;
  }
}

// The canvas goes out in 24 bits first and is reduced afterwards to the highest format among the
// frames drawn. One 24-bit frame is thus enough to keep the result in 24 bits.
void TGifReader::DeliverCanvas() {
  const TCanvas& c = fCanvas;
  if (!fBitmap.Allocate(c.w, c.h, vk24RGB)) {
    fProgress.Fail(iecTooLarge, "GIF: cannot allocate " + std::to_string(c.w) + " x " +
                                    std::to_string(c.h) + " pixels");
    return;
  }
  for (int y = 0; y < c.h; ++y)
    std::memcpy(fBitmap.Scanline(y), &c.rgb[size_t(y) * c.w], size_t(c.w) * sizeof(TRGB));
  // Alpha is delivered when at least one pixel is still uncovered or was cleared by a disposal.
  if (std::find_if(c.alpha.begin(), c.alpha.end(), [](uint8_t a) { return a != 255; }) !=
      c.alpha.end()) {
    TVkBitmap* alpha = fBitmap.AlphaChannel();
    for (int y = 0; y < c.h; ++y)
      std::memcpy(alpha->Scanline(y), &c.alpha[size_t(y) * c.w], size_t(c.w));
  }
  if (fFormat != vk24RGB && fFormat != vkNull) fBitmap.SetPixelFormat(fFormat);
}

int TGifReader::Run() {
  fStreamSize = fStream.Size();
  TVkByteReader in(fStream);
  const TGifHeadResult head = ReadHead(in, fHead);
  if (head == ghNotGif) {
    fProgress.Fail(iecInvalid, "not a GIF file (no \"GIF\" signature)");
    return -1;
  }
  if (head == ghTruncated) {
    fProgress.Fail(iecTruncated,
                   "GIF header cut short at " + std::to_string(in.Consumed()) + " bytes");
    return -1;
  }
  TIOParams& p = fParams;
  p.GIF_Version = fHead.version;
  p.GIF_WinWidth = fHead.screen.width;
  p.GIF_WinHeight = fHead.screen.height;
  p.GIF_Ratio = fHead.screen.aspect;
  p.DpiX = p.DpiY = 0;  // the defaults, through FixDpi
  p.FixDpi();
  p.SamplesPerPixel = 1;
  // Without a global table, or with an index beyond it, the caller's GIF_Background stays and
  // Compose uses that colour.
  if (fHead.screen.background < fHead.global.entries.size())
    p.GIF_Background = fHead.global.entries[fHead.screen.background];
  // A negative index means frame 0.
  fWanted = std::max(0, p.GIF_ImageIndex);
  fRaw = p.GIF_RAWLoad;
  p.GIF_Comments.clear();

  // The walk goes on past frame K, because the frame count and the comments need the whole file.
  WalkBlocks(in, *this);
  in.Sync();
  if (fFailed || fProgress.IsAborting()) return -1;
  // Set before the checks below, so a caller who asked for a frame that does not exist still
  // learns how many there are.
  p.SetImageCount(fCount);
  p.GIF_ImageIndex = fWanted;
  if (fCount == 0) {
    fProgress.Fail(iecInvalid, "GIF file holds no image");
    return -1;
  }
  if (fWanted >= fCount) {
    fProgress.Fail(iecInvalid, "GIF frame " + std::to_string(fWanted) +
                                   " asked for, the file holds " + std::to_string(fCount) +
                                   " frame(s)");
    return -1;
  }
  // A lone frame that fills the screen is the picture; any other is placed on the screen.
  const TGifImageDescriptor& d = fFrame.d;
  const bool fillsScreen =
      d.left == 0 && d.top == 0 && d.width >= fHead.screen.width && d.height >= fHead.screen.height;
  // On a 100 x 100 screen, a single 100 x 100 frame at 0, 0 is delivered as it is; a single 50 x
  // 50 frame at 10, 10 is composed. A raw load takes frame K alone in either case, and Image then
  // decoded no earlier frame.
  const bool lone = fRaw || (fCount == 1 && fillsScreen);
  if (fParamsOnly && lone && fDataSound && !fFrame.gce.Transparent()) {
    // The bitmap a full read gives, where the header tells it: the frame itself, and no alpha
    // without a transparent colour. With one, alpha depends on the pixels; a frame placed on
    // the screen, on the frames before it and their coverage: both are left to the full read.
    p.HeaderPixelFormat = fFrame.Format(p.NativePixelFormat);
    p.HeaderHasAlpha = false;
  }
  if (!fParamsOnly) {
    if (lone) {
      DeliverFrame(fFrame);
    } else {
      // The earlier frames were drawn during the walk, so frame K is the last one to add.
      if (!Compose(fFrame)) return -1;
      DeliverCanvas();
      p.GIF_Action = ioGIF_DrawBackground;
      p.GIF_XPos = p.GIF_YPos = 0;
      // The image delivered is the composed screen: a save must not take frame K's table size
      // for its colour depth.
      p.Width = fBitmap.Width();
      p.Height = fBitmap.Height();
      // A 24-bit canvas gives 8 bits and 3 samples, a palette one 8 and 1, a black and white one 1
      // and 1.
      p.BitsPerSample = fBitmap.PixelFormat() == vk1g ? 1 : 8;
      p.SamplesPerPixel = fBitmap.PixelFormat() == vk24RGB ? 3 : 1;
    }
  }
  // The delivery methods return nothing, so fProgress is asked once more before success is
  // reported.
  if (fProgress.IsAborting()) return -1;
  fProgress.Report(100);
  return fCount;
}

// Counts the image descriptors; collects each frame's facts when asked.
struct TGifCounter {
  std::vector<TVkFrameFacts>* facts = nullptr;
  int count = 0;
  TGifGraphicControl gce;

  bool Extension(uint8_t label, TVkByteReader& in) {
    if (label == kLabelGraphicControl && facts != nullptr) return ReadGraphicControl(in, gce);
    return SkipSubBlocks(in);
  }
  bool Image(const TGifImageDescriptor& d, const TGifColorTable*, TVkByteReader& in) {
    // Counted before its data is skipped, so an image cut short is included, as in TGifReader.
    ++count;
    if (facts != nullptr) {
      // Indexed by TVkGIFAction, so the names must keep the order of its values; ActionOf folds
      // larger disposals to ioGIF_None and keeps the index in range.
      static const char* const kActions[] = {"ioGIF_None", "ioGIF_DontRemove",
                                             "ioGIF_DrawBackground", "ioGIF_RestorePrev"};
      auto num = [](int v) { return std::to_string(v); };
      facts->push_back({{"left", num(d.left)},
                        {"top", num(d.top)},
                        {"width", num(d.width)},
                        {"height", num(d.height)},
                        {"delay", num(gce.delay)},
                        {"disposal", std::string("\"") + kActions[ActionOf(gce.Disposal())] + "\""},
                        {"transparent", gce.Transparent() ? "true" : "false"},
                        {"interlaced", d.Interlaced() ? "true" : "false"}});
      // As in the reader, the control must not carry over to the next image.
      gce = TGifGraphicControl{};
    }
    return SkipImageData(in);
  }
};

}  // namespace

int GIFReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                  TProgressRec& Progress) {
  TGifReader reader(Stream, Bitmap, Params, ParamsOnly, Progress);
  return reader.Run();
}

// Returns 0 when the head cannot be read. The stream position is put back in either case, so a
// caller can count first and read afterwards from the same place.
int GIFFrameCount(TStream& Stream) {
  const int64_t start = Stream.Position();
  TVkByteReader in(Stream);
  TGifHead head;
  int count = 0;
  if (ReadHead(in, head) == ghOk) {
    TGifCounter counter;
    WalkBlocks(in, counter);
    count = counter.count;
  }
  Stream.SetPosition(start);
  return count;
}

// One entry per image in file order, empty when the head cannot be read; the position is restored
// as in GIFFrameCount.
std::vector<TVkFrameFacts> GIFDescribeStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  std::vector<TVkFrameFacts> facts;
  TVkByteReader in(Stream);
  TGifHead head;
  if (ReadHead(in, head) == ghOk) {
    TGifCounter counter;
    counter.facts = &facts;
    WalkBlocks(in, counter);
  }
  Stream.SetPosition(start);
  return facts;
}

}  // namespace tessaly
