// tessaly-cli layers [--json] FILE.lyr: the layers of a layers file.
// tessaly-cli flatten FILE.lyr OUT: every layer merged, written by OUT's extension.
#include <cstdio>

#include "cli/clijson.h"
#include "cli/commands.h"
#include "io/varnokeio.h"
#include "layers/varnokeview.h"
#include "layers/vklayermessages.h"

namespace tessaly::cli {

int RunLayers(Args& args) {
  // Taken before Operands(), which would otherwise refuse "--json" as unknown.
  const bool json = args.Flag("--json");
  const std::vector<std::string> files = args.Operands();
  if (files.size() != 1) throw UsageError("layers needs one layers file");
  const std::string& file = files[0];
  TVarnokeView view;
  TVarnokeIO io;
  // With the view attached, the load fills it with separate layers that can be listed one by one.
  io.SetAttachedVarnokeView(&view);
  if (!io.LoadFromFileVKN(file)) return FileError(file, io, "cannot be read", json);
  const TIOParams& p = io.Params();
  // The summary line is left out in JSON mode, so standard output holds nothing but one object per
  // layer.
  if (!json)
    std::printf("%s: version %d, %d layer(s), %d x %d\n", file.c_str(), p.VKN_Version,
                view.LayersCount(), p.Width, p.Height);
  for (int32_t i = 0; i < view.LayersCount(); ++i) {
    // The pointer is only borrowed from the view, which outlives the loop.
    TVkLayer* l = view.Layer(i);
    if (json) {
      JsonObject o;
      // File and index are repeated in every object, so each line can be understood without the
      // others.
      o.Add("file", file)
          .Add("index", i)
          .Add("kind", LayerKindName(l->Kind()))
          .Add("name", l->Name())
          .Add("x", l->PosX())
          .Add("y", l->PosY())
          .Add("width", l->Width())
          .Add("height", l->Height())
          .Add("visible", l->Visible());
      std::printf("%s\n", o.Text().c_str());
    } else {
      // Text output mentions visibility only for a hidden layer, while the JSON object always
      // carries the flag.
      std::printf("  %d: %s \"%s\" at %d,%d, %d x %d%s\n", i, LayerKindName(l->Kind()).c_str(),
                  l->Name().c_str(), l->PosX(), l->PosY(), l->Width(), l->Height(),
                  l->Visible() ? "" : ", hidden");
    }
  }
  return 0;
}

int RunFlatten(Args& args) {
  // No option is taken first, so any argument such as "--json" ends as a usage error unless it
  // follows "--".
  const std::vector<std::string> files = args.Operands();
  if (files.size() != 2) throw UsageError("flatten needs a layers file and an output file");
  const std::string& in = files[0];
  const std::string& out = files[1];
  RequireWritableOutput(out);
  // Without a view the I/O component merges every layer into its own bitmap.
  TVarnokeIO io;
  if (!io.LoadFromFileVKN(in)) return FileError(in, io, "cannot be read");
  // The same io loads and saves, so the merged bitmap passes from one call to the next inside it.
  io.SaveToFile(out);
  if (io.Aborting()) return FileError(out, io, "cannot be written");
  return 0;
}

}  // namespace tessaly::cli
