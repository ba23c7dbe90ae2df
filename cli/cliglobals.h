// `--global NAME=VALUE` before the command: one TVkGlobalSettings value for this run.
#pragma once

#include <string>

namespace tessaly::cli {

// Sets the global setting named before "=" to the value after it (integers, true/false, a
// resample filter by name or ordinal, a folder); raises UsageError naming the known settings or
// the value that does not fit.
void ApplyGlobalSetting(const std::string& assignment);

// The settings ApplyGlobalSetting knows, separated by ", ".
std::string GlobalSettingNames();

}  // namespace tessaly::cli
