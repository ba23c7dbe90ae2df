// The tessaly-cli commands. Each answers the exit status: 0 done, 1 a file could not be read or
// written (one line "FILE: reason" on standard error), 2 a usage error (raised as UsageError).
#pragma once

#include <string>
#include <vector>

#include "cli/cliargs.h"
#include "io/vkprogress.h"

namespace tessaly {
class TIOParams;
class TVarnokeIO;
}  // namespace tessaly

namespace tessaly::cli {

int RunFormats(Args& args);
int RunInfo(Args& args);
int RunConvert(Args& args);
int RunLayers(Args& args);
int RunFlatten(Args& args);
int RunCompose(Args& args);
int RunFrames(Args& args);

// Raises UsageError, naming the extensions this build writes, when the registry has no writer
// for OUT's extension (or OUT has none) and OUT is not an existing device or FIFO; checked
// before any file is read.
void RequireWritableOutput(const std::string& out);

// --set FIELD=VALUE: every value is split and checked before any file is touched (a bad one is
// a usage error), then applied to the parameters the output is written with.
struct Setting {
  std::string name, value;
};
std::vector<Setting> ParseSettings(const std::vector<std::string>& sets);
void ApplySettings(const std::vector<Setting>& settings, TIOParams& params);

// Reports "FILE: reason (cause)" on standard error and answers 1; with Json also prints
// {"file":FILE,"error":reason,"cause":cause} on standard output, in place of the file's object.
int FileError(const std::string& file, const std::string& reason, TIOErrorCause cause = iecInvalid,
              bool json = false);
// FileError with the I/O component's last error and its cause, or fallback when it gave none.
int FileError(const std::string& file, const TVarnokeIO& io, const char* fallback,
              bool json = false);

}  // namespace tessaly::cli
