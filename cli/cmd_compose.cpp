// tessaly-cli compose --base FILE|WxH [--layer FILE[@X,Y]]... [--shadow] [--key RRGGBB]
//                     [--set FIELD=VALUE]... OUT
// Builds a stack as the editor does and writes it as a layers file (.lyr) or merged as an image.
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>

#include "bitmap/vkxBitmaps.h"
#include "cli/commands.h"
#include "io/varnokeio.h"
#include "io/vkiolimits.h"
#include "layers/varnokeview.h"
#include "proc/varnokeproc.h"

namespace tessaly::cli {

namespace {

struct LayerArg {
  std::string file;
  int x = 0, y = 0;
};

// The editor's "Add Shadow".
void AddEditorShadow(TVarnokeProc& proc) {
  proc.AddSoftShadow(1.0, 1, 1, false, clBlack, 5, 128);
}

// At most five digits per side keeps atoi within int. "640x480" gives 640 and 480; a zero side or
// any other text answers false, and the caller then treats the base as a file name.
bool ParseSize(const std::string& s, int& w, int& h) {
  static const std::regex kSize("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch m;
  if (!std::regex_match(s, m, kSize)) return false;
  w = std::atoi(m[1].str().c_str());
  h = std::atoi(m[2].str().c_str());
  return w > 0 && h > 0;
}

LayerArg ParseLayer(const std::string& s) {
  static const std::regex kAt("(.*)@(-?[0-9]{1,6}),(-?[0-9]{1,6})");
  std::smatch m;
  LayerArg a{s, 0, 0};
  if (std::regex_match(s, m, kAt))
    a = {m[1].str(), std::atoi(m[2].str().c_str()), std::atoi(m[3].str().c_str())};
  if (a.file.empty()) throw UsageError("--layer needs FILE or FILE@X,Y");
  return a;
}

std::optional<TRGB> ParseKey(const std::string& s) {
  if (s.empty()) return std::nullopt;
  static const std::regex kHex("[0-9A-Fa-f]{6}");
  if (!std::regex_match(s, kHex))
    throw UsageError("--key needs a colour RRGGBB, not \"" + s + "\"");
  const unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
  // The bytes go in lowest first, that is blue, green, red: "FF8000" gives 0x00, 0x80, 0xFF.
  return TRGB{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8 & 0xFF),
              static_cast<uint8_t>(v >> 16 & 0xFF)};
}

bool EndsWithLyr(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".lyr";
}

}  // namespace

int RunCompose(Args& args) {
  // All options are taken and checked before Operands() and before any file is opened, so a usage
  // error leaves no work half done.
  const std::string base = args.Value("--base");
  std::vector<LayerArg> layers;
  for (const std::string& s : args.Values("--layer")) layers.push_back(ParseLayer(s));
  const bool shadow = args.Flag("--shadow");
  const std::optional<TRGB> key = ParseKey(args.Value("--key"));
  const std::vector<Setting> settings = ParseSettings(args.Values("--set"));
  const std::vector<std::string> files = args.Operands();
  if (base.empty()) throw UsageError("compose needs --base FILE or --base WxH");
  if (files.size() != 1) throw UsageError("compose needs one output file");
  const std::string& out = files[0];
  RequireWritableOutput(out);

  // Declared before io, which is attached to it, so the view is destroyed after io.
  TVarnokeView view;
  TVarnokeIO io;
  io.SetAttachedVarnokeView(&view);
  int w = 0, h = 0;
  if (ParseSize(base, w, h)) {
    // A size from the command line passes the same guard as one read from a file.
    try {
      RequireImageAllocation("A base", w, h);
    } catch (const std::exception& e) {
      return FileError(base, e.what(), iecTooLarge);
    }
    // Relies on a new view already having a layer 0 to hold the base.
    TVkBitmap& bmp = *view.Layer(0)->Bitmap();
    if (!bmp.Allocate(w, h, vk24RGB, clBlack, 255))
      return FileError(base, "cannot be allocated", iecTooLarge);
    bmp.AlphaFill(0);
  } else if (!io.LoadFromFile(base, true)) {
    return FileError(base, io, "cannot be read");
  }

  for (const LayerArg& l : layers) {
    // The unique_ptr frees the bitmap if the load fails; release() then gives it up to the view,
    // and nothing here deletes it afterwards.
    auto bmp = std::make_unique<TVkBitmap>();
    TVarnokeIO reader(bmp.get());
    if (!reader.LoadFromFile(l.file, true)) return FileError(l.file, reader, "cannot be read");
    const int32_t idx = view.LayersAdd(bmp.release(), false, 0, 0);
    view.Layer(idx)->SetPosXD(l.x);
    view.Layer(idx)->SetPosYD(l.y);
  }

  if (shadow) {
    TVarnokeProc proc;
    proc.SetAttachedVarnoke(&view);
    // Runs down to index 0, so the base gets a shadow too. The layer is made current before each
    // call.
    for (int32_t i = view.LayersCount() - 1; i >= 0; --i) {
      view.SetLayersCurrent(i);
      AddEditorShadow(proc);
    }
  }

  // A layers file keeps the stack unmerged, so this branch returns before the merge.
  if (EndsWithLyr(out)) {
    io.SaveToFileVKN(out);
    if (io.Aborting()) return FileError(out, io, "cannot be written");
    return 0;
  }
  // The editor's Merge: layer 1 into layer 0 until one layer is left.
  // A merge that would exceed the allocation guard fails naming the output it was meant for.
  try {
    while (view.LayersCount() > 1) view.LayersMerge(0, 1, true);
  } catch (const EVkTooLarge& e) {
    // Only the size guard's exception is turned into a file error here; others go on to the
    // caller.
    return FileError(out, e.what(), iecTooLarge);
  }
  view.SetLayersCurrent(0);
  // Runs on the merged bitmap, so pixels of the key colour count whichever layer they came from.
  if (key) view.Layer(0)->Bitmap()->SetTransparentColors(*key, *key, 0);
  // Applied after the base was loaded, because the parameters belong to the same io that read it.
  ApplySettings(settings, io.Params());
  io.SaveToFile(out);
  if (io.Aborting()) return FileError(out, io, "cannot be written");
  return 0;
}

}  // namespace tessaly::cli
