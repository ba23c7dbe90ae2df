// tessaly-cli convert [--frame N] [--native] [--set FIELD=VALUE]... IN OUT
// Loads like the editor's Open, applies the parameters and saves by OUT's extension like Save As.
#include "cli/commands.h"
#include "io/ioparamfields.h"
#include "io/varnokeio.h"

namespace tessaly::cli {

// Tries each setting on a scratch TIOParams, which is then dropped, so a bad field or value is
// found before the real parameters exist. Only the first "=" splits, so a value may contain more
// of them.
std::vector<Setting> ParseSettings(const std::vector<std::string>& sets) {
  std::vector<Setting> settings;
  TIOParams scratch;
  for (const std::string& s : sets) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0)
      throw UsageError("--set needs FIELD=VALUE, not \"" + s + "\"");
    Setting setting{s.substr(0, eq), s.substr(eq + 1)};
    std::string error;
    if (!SetIOParamField(scratch, setting.name, setting.value, error)) throw UsageError(error);
    settings.push_back(std::move(setting));
  }
  return settings;
}

// The error text can be ignored because ParseSettings has already had the same pairs accepted.
// They are applied in command-line order, so a repeated field is set again by the later one.
void ApplySettings(const std::vector<Setting>& settings, TIOParams& params) {
  for (const Setting& s : settings) {
    std::string unused;
    SetIOParamField(params, s.name, s.value, unused);
  }
}

int RunConvert(Args& args) {
  const int frame = args.Count("--frame");
  const bool native = args.Flag("--native");
  const std::vector<Setting> settings = ParseSettings(args.Values("--set"));
  const std::vector<std::string> files = args.Operands();
  if (files.size() != 2) throw UsageError("convert needs an input and an output file");
  const std::string& in = files[0];
  const std::string& out = files[1];
  RequireWritableOutput(out);

  TVarnokeIO io;
  // The editor keeps BMP transparency on every Open and Save As.
  io.Params().BMP_HandleTransparency = true;
  // Count answers -1 when the option is absent, so frame 0 is a real choice. This and the pixel
  // format are set before the load, which they are meant to steer.
  if (frame >= 0) io.Params().SetImageIndex(frame);
  if (native) io.Params().NativePixelFormat = true;
  try {
    // A load can fail by answering false or by throwing; both end as a file error with status 1.
    if (!io.LoadFromFile(in, true)) return FileError(in, io, "cannot be read");
  } catch (const std::exception& e) {
    return FileError(in, e.what());
  }
  TIOParams& params = io.Params();
  // Set again so that the save sees true whatever the load left in the parameters. The user's
  // settings follow and can still override it.
  params.BMP_HandleTransparency = true;
  ApplySettings(settings, params);
  try {
    io.SaveToFile(out);
  } catch (const std::exception& e) {
    return FileError(out, e.what());
  }
  // A save that does not throw may still have failed, which only Aborting() tells.
  if (io.Aborting()) return FileError(out, io, "cannot be written");
  return 0;
}

}  // namespace tessaly::cli
