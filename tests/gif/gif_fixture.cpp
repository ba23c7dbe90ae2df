/*
 * Brings pixels from bitmaps, loaded files and the raw dumps of external tools into one RGBA form,
 * so that the GIF tests can compare them. Codec calls run over in-memory streams with a progress
 * record whose aborting flag decides success; a read must also count at least one frame. The peer
 * functions run a shell command into a temp file, read that back and return an empty result when
 * the command fails or the byte count does not fit the dimensions.
 */
#include "gif/gif_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "io/varnokeio.h"
#include "platform/vkstreams.h"
#include "support/corpus.h"

namespace tessaly::testing {

namespace fs = std::filesystem;

TRgba ToRgba(TVkBitmap& bitmap) {
  TRgba out;
  out.w = bitmap.Width();
  out.h = bitmap.Height();
  out.px.resize(size_t(out.w) * out.h * 4);
  // The conversion runs on a copy, so the caller's bitmap keeps its own pixel format while the
  // rows can be read as TRGB.
  TVkBitmap copy;
  copy.Assign(bitmap);
  copy.SetPixelFormat(vk24RGB);
  TVkBitmap* alpha = bitmap.AlphaChannelOpt();
  for (int y = 0; y < out.h; ++y) {
    const auto* row = reinterpret_cast<const TRGB*>(copy.Scanline(y));
    for (int x = 0; x < out.w; ++x) {
      uint8_t* p = &out.px[(size_t(y) * out.w + x) * 4];
      p[0] = row[x].r, p[1] = row[x].g, p[2] = row[x].b;
      p[3] = alpha ? alpha->Scanline(y)[x] : 255;
    }
  }
  return out;
}

namespace {
// The order of a and b matters: a's alpha decides whether colour counts. The first mismatch ends
// the walk, and *why is written only then.
bool Compare(const TRgba& a, const TRgba& b, bool opaqueBackground, std::string* why) {
  if (a.w != b.w || a.h != b.h) {
    *why = "size " + std::to_string(a.w) + " x " + std::to_string(a.h) + " against " +
           std::to_string(b.w) + " x " + std::to_string(b.h);
    return false;
  }
  // b is indexed by a's length, so both buffers must hold w * h * 4 bytes. Two empty images
  // compare as equal.
  for (size_t i = 0; i < a.px.size(); i += 4) {
    const bool alphaDiffers = a.px[i + 3] != b.px[i + 3];
    const bool colourDiffers =
        a.px[i + 3] != 0 &&
        (a.px[i] != b.px[i] || a.px[i + 1] != b.px[i + 1] || a.px[i + 2] != b.px[i + 2]);
    // With the flag set, a = (10,20,30,0) against b = (10,20,30,255) passes although the alphas
    // differ; b = (11,20,30,255) fails.
    const bool background = opaqueBackground && a.px[i + 3] == 0 && b.px[i + 3] == 255 &&
                            a.px[i] == b.px[i] && a.px[i + 1] == b.px[i + 1] &&
                            a.px[i + 2] == b.px[i + 2];
    if ((alphaDiffers || colourDiffers) && !background) {
      const size_t n = i / 4;
      std::ostringstream s;
      s << "pixel (" << n % size_t(a.w) << ", " << n / size_t(a.w) << "): rgba " << int(a.px[i])
        << "," << int(a.px[i + 1]) << "," << int(a.px[i + 2]) << "," << int(a.px[i + 3])
        << " against " << int(b.px[i]) << "," << int(b.px[i + 1]) << "," << int(b.px[i + 2]) << ","
        << int(b.px[i + 3]);
      *why = s.str();
      return false;
    }
  }
  return true;
}
}  // namespace

bool SameVisible(const TRgba& a, const TRgba& b, std::string* why) {
  return Compare(a, b, false, why);
}
bool SameOrOpaqueBackground(const TRgba& a, const TRgba& b, std::string* why) {
  return Compare(a, b, true, why);
}

bool ReadGif(const std::vector<uint8_t>& bytes, TVkBitmap& bitmap, TIOParams& params,
             std::string* error, int* count) {
  TBufferStream s(bytes.data(), int64_t(bytes.size()));
  TTestProgress p;
  const int n = GIFReadStream(s, bitmap, params, false, p.rec);
  // Count and error are filled before the verdict, so a caller gets them for a failed read too.
  if (count) *count = n;
  if (error) *error = p.error;
  return !p.aborting && n > 0;
}

bool WriteGif(TVkBitmap& bitmap, TIOParams& params, std::vector<uint8_t>& bytes) {
  return WriteBytesWith(bytes,
                        [&](TStream& s, TProgressRec& p) { GIFWriteStream(s, bitmap, params, p); });
}

namespace {
// Shared by the three frame edits: edit reads src and writes dst. out receives whatever was
// written even when the edit aborted, so callers must look at the result before using it.
template <class Edit>
bool EditGif(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string* error,
             Edit&& edit) {
  TBufferStream src(in.data(), int64_t(in.size()));
  TMemoryStream dst;
  TTestProgress p;
  edit(src, dst, p.rec);
  out.assign(dst.Memory(), dst.Memory() + dst.Size());
  if (error) *error = p.error;
  return !p.aborting;
}
}  // namespace

bool InsertGif(const std::vector<uint8_t>& in, TVkBitmap& bitmap, TIOParams& params, int index,
               std::vector<uint8_t>& out, std::string* error) {
  return EditGif(in, out, error, [&](TStream& s, TStream& d, TProgressRec& p) {
    GIFInsertFrame(s, d, bitmap, params, index, p);
  });
}
bool ReplaceGif(const std::vector<uint8_t>& in, TVkBitmap& bitmap, TIOParams& params, int index,
                std::vector<uint8_t>& out, std::string* error) {
  return EditGif(in, out, error, [&](TStream& s, TStream& d, TProgressRec& p) {
    GIFReplaceFrame(s, d, bitmap, params, index, p);
  });
}
bool DeleteGif(const std::vector<uint8_t>& in, int index, std::vector<uint8_t>& out,
               std::string* error) {
  return EditGif(in, out, error,
                 [&](TStream& s, TStream& d, TProgressRec& p) { GIFDeleteFrame(s, d, index, p); });
}

TRgba LoadRgba(const std::string& file, int frame, bool native) {
  TVarnokeIO io;
  io.Params().SetImageIndex(frame);
  io.Params().NativePixelFormat = native;
  if (!io.LoadFromFile(file, true)) return {};
  return ToRgba(*io.VkBitmap());
}

TRgba MagickPng(const std::string& file) {
  const std::vector<uint8_t> png = ReadFile(file);
  const std::string out = TempPath("magick-png.rgba");
  // A PNG holds its width and height big-endian in bytes 16 to 23, and the raw dump has no header
  // to take them from. Bytes 0, 0, 1, 44 give 256 + 44 = 300.
  if (png.size() < 24 ||
      RunCommand("/usr/bin/convert '" + file + "' -depth 8 'rgba:" + out + "' 2>/dev/null") != 0)
    return {};
  TRgba f;
  f.w = png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19];
  f.h = png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23];
  f.px = ReadFile(out);
  if (f.px.size() != size_t(f.w) * f.h * 4) return {};
  return f;
}

std::vector<TRgba> MagickFrames(const std::string& file) {
  const std::string base = TempPath("magick-" + fs::path(file).filename().string());
  const std::string sizes = base + ".sizes";
  std::vector<TRgba> frames;
  // The first run lists the frame sizes, the second dumps the pixels. Both use the same coalesce
  // options, so line k of the list belongs to dump k, counted from 0.
  if (RunCommand("/usr/bin/convert '" + file + "' -coalesce +repage -format '%w %h\\n' info: > '" +
                 sizes + "' 2>/dev/null") != 0 ||
      RunCommand("/usr/bin/convert '" + file + "' -coalesce +repage -depth 8 'rgba:" + base +
                 "-%d.rgba' 2>/dev/null") != 0)
    return frames;
  std::ifstream in(sizes);
  for (int w, h; in >> w >> h;) {
    TRgba f;
    f.w = w, f.h = h;
    f.px = ReadFile(base + "-" + std::to_string(frames.size()) + ".rgba");
    // One dump of the wrong length discards the whole list, so a caller does not mistake a partial
    // result for a shorter animation.
    if (f.px.size() != size_t(w) * h * 4) return {};
    frames.push_back(std::move(f));
  }
  return frames;
}

TRgba Gif2Rgb(const std::string& file) {
  const std::vector<uint8_t> gif = ReadFile(file);
  const std::string out = TempPath("gif2rgb-" + fs::path(file).filename().string() + ".rgb");
  if (gif.size() < 10 || RunCommand("gif2rgb -1 -o '" + out + "' '" + file + "' 2>/dev/null") != 0)
    return {};
  TRgba f;
  // The screen size is little-endian in bytes 6 to 9: 0x2C, 0x01 gives 44 + 256 = 300.
  f.w = gif[6] | (gif[7] << 8);
  f.h = gif[8] | (gif[9] << 8);
  const std::vector<uint8_t> rgb = ReadFile(out);
  if (rgb.size() != size_t(f.w) * f.h * 3) return {};
  f.px.resize(size_t(f.w) * f.h * 4);
  for (size_t i = 0; i < size_t(f.w) * f.h; ++i) {
    f.px[i * 4] = rgb[i * 3], f.px[i * 4 + 1] = rgb[i * 3 + 1], f.px[i * 4 + 2] = rgb[i * 3 + 2];
    f.px[i * 4 + 3] = 255;
  }
  return f;
}

std::string GifText(const std::string& file) {
  const std::string out = TempPath("giftext.txt");
  if (RunCommand("giftext '" + file + "' > '" + out + "' 2>&1") != 0) return "";
  const std::vector<uint8_t> text = ReadFile(out);
  return std::string(text.begin(), text.end());
}

TVkBitmap Pattern(int w, int h, int colors) {
  TVkBitmap bmp;
  bmp.Allocate(w, h, vk24RGB);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<TRGB*>(bmp.Scanline(y));
    for (int x = 0; x < w; ++x) {
      // colors must be above 0. For x = 3, y = 2 and 5 colours, i = (21 + 26 + 1) % 5 = 3, giving
      // the bytes 159, 17 (273 wrapped) and 111. As 53 is odd, any two i below 256 differ in the
      // first byte.
      const int i = (x * 7 + y * 13 + (x * y) % 5) % colors;
      row[x] = TRGB{uint8_t(i * 53), uint8_t(i * 91), uint8_t(i * 37)};
    }
  }
  return bmp;
}

}  // namespace tessaly::testing
