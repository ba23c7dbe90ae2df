// Pieces shared by the GIF reader, writer and frame editing.
#pragma once

#include <cstdint>
#include <vector>

#include "io/codecs/gif/gif_facts.h"
#include "io/vkprogress.h"

namespace tessaly {

class TVkBitmap;
class TIOParams;
class TStream;

namespace gif {

// The four interlace passes: first row and row step of each.
constexpr int kInterlaceStart[4] = {0, 4, 2, 1};
constexpr int kInterlaceStep[4] = {8, 8, 4, 2};

// One image made ready for a file: its colour table, its indices compressed, and the indices
// that stand for the background and transparent colours.
struct TGifEncodedImage {
  int width = 0, height = 0;
  int bits = 8;          // colour table size bits
  TGifColorTable table;  // 2^bits entries
  uint8_t minCodeSize = 2;
  std::vector<uint8_t> lzw;  // the codes, before cutting into sub-blocks
  uint8_t background = 0;
  uint8_t transparent = 0;
  bool flagTransparent = false;
};

// Builds the colour table (the quantizer where the image needs one) and the compressed indices
// of Bitmap with the GIF fields of Params (BitsPerSample, GIF_Background, GIF_TranspColor,
// GIF_FlagTranspColor, GIF_Interlaced). AsFrame: a frame inserted into a file, where a 1-bit
// request for an image that is not two-coloured is written with 8 bits. False when it failed
// (Progress says why).
bool EncodeImage(TVkBitmap& Bitmap, TIOParams& Params, bool AsFrame, TGifEncodedImage& Image,
                 const TProgressRec& Progress);

// Appends the graphic control extension (disposal GIF_Action, delay GIF_DelayTime), the image
// descriptor at (GIF_XPos, GIF_YPos), the local table when LocalTable, and the image data.
void AppendFrame(std::vector<uint8_t>& Out, const TGifEncodedImage& Image, const TIOParams& Params,
                 bool LocalTable);

// Fails Progress for an empty image or one whose right or bottom edge at (GIF_XPos, GIF_YPos)
// lies beyond the 16-bit coordinates of the format.
bool CheckFrameSize(const TVkBitmap& Bitmap, const TIOParams& Params, const TProgressRec& Progress);

// Writes Bytes to Stream; False (Progress failed, cause iecIOError) when the stream took less.
bool WriteAll(TStream& Stream, const std::vector<uint8_t>& Bytes, const TProgressRec& Progress);

}  // namespace gif
}  // namespace tessaly
