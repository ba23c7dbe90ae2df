// tessaly-cli info [--json] [--decode] [--frame N] FILE...: what the reader found in each file.
#include <cstdio>

#include "bitmap/vkxBitmaps.h"
#include "cli/clijson.h"
#include "cli/commands.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly::cli {

namespace {

// [{...},...]: what the format's own header reader says about each image, "" when the format
// has no such reader or the file cannot be opened.
std::string FramesJson(const std::string& file, TIOFileType fileType) {
  const TVkCodecRow* row = FindCodecRow(fileType);
  if (row == nullptr || row->Describe == nullptr) return "";
  std::vector<TVkFrameFacts> frames;
  try {
    TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
    frames = row->Describe(stream);
  } catch (const std::exception&) {
    return "";
  }
  std::string json = "[";
  for (const TVkFrameFacts& facts : frames) {
    if (json.size() > 1) json += ",";
    json += "{";
    for (size_t i = 0; i < facts.size(); ++i)
      json += (i ? "," : "") + JsonString(facts[i].Key) + ":" + facts[i].Json;
    json += "}";
  }
  return json + "]";
}

// Loads what info reports: the header alone when the reader can tell from it the pixel format
// and alpha of the bitmap a full read gives, else (or with decode, or when the header read fails,
// so that the error is the load's own) the whole image. A reader that reads everything anyway
// (layers files, plug-in rows) is not asked twice.
bool LoadForInfo(TVarnokeIO& io, const std::string& file, int frame, bool decode) {
  if (!decode) {
    if (frame >= 0) io.Params().SetImageIndex(frame);
    io.SetParamsOnly(true);
    if (io.LoadFromFile(file, true) &&
        (io.Params().HeaderPixelFormat != vkNull || !io.VkBitmap()->IsEmpty()))
      return true;
  }
  io.SetParamsOnly(false);
  if (frame >= 0) io.Params().SetImageIndex(frame);
  return io.LoadFromFile(file, true);
}

}  // namespace

int RunInfo(Args& args) {
  const bool json = args.Flag("--json");
  const bool decode = args.Flag("--decode");
  const int frame = args.Count("--frame");
  const std::vector<std::string> files = args.Operands();
  if (files.empty()) throw UsageError("info needs at least one file");
  int status = 0;
  for (const std::string& file : files) {
    TVarnokeIO io;
    bool ok = false;
    try {
      ok = LoadForInfo(io, file, frame, decode);
    } catch (const std::exception& e) {
      status = FileError(file, e.what(), iecInvalid, json);
      continue;
    }
    if (!ok) {
      status = FileError(file, io, "cannot be read", json);
      continue;
    }
    const TIOParams& p = io.Params();
    TVkBitmap& bitmap = *io.VkBitmap();
    const TVkFileFormatInfo* row = FindFormatById(p.FileType);
    const std::string format = row != nullptr ? row->FullName : "";
    const bool header = p.HeaderPixelFormat != vkNull;
    const bool alpha = header ? p.HeaderHasAlpha : bitmap.HasAlphaChannel();
    const TVkPixelFormat pixelFormat = header ? p.HeaderPixelFormat : bitmap.PixelFormat();
    const int width = p.Width > 0 ? p.Width : bitmap.Width();
    const int height = p.Height > 0 ? p.Height : bitmap.Height();
    if (json) {
      JsonObject o;
      o.Add("file", file)
          .Add("file_type", p.FileType)
          .Add("format", format)
          .Add("width", width)
          .Add("height", height)
          .Add("bits_per_sample", p.BitsPerSample)
          .Add("samples_per_pixel", p.SamplesPerPixel)
          .Add("image_count", p.ImageCount())
          .Add("dpi_x", p.DpiX)
          .Add("dpi_y", p.DpiY)
          .Add("pixel_format", PixelFormatName(pixelFormat))
          .Add("has_alpha", alpha);
      if (const std::string frames = FramesJson(file, p.FileType); !frames.empty())
        o.AddRaw("frames", frames);
      std::printf("%s\n", o.Text().c_str());
    } else {
      std::printf("%s: %s, %d x %d, %d x %d bits, %d image(s), %d x %d dpi, %s%s\n", file.c_str(),
                  format.c_str(), width, height, p.SamplesPerPixel, p.BitsPerSample, p.ImageCount(),
                  p.DpiX, p.DpiY, PixelFormatName(pixelFormat), alpha ? ", alpha" : "");
    }
  }
  return status;
}

}  // namespace tessaly::cli
