// Helpers for codec tests: a progress record with its own abort flag, temporary files and
// running peer tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/vkprogress.h"

namespace tessaly::codectest {

// A progress record bound to an abort flag and an error text of its own.
struct TTestProgress {
  bool aborting = false;
  std::string error;
  TProgressRec rec;
  TTestProgress() {
    rec.Aborting = &aborting;
    rec.ErrorText = &error;
  }
};

// Runs a shell command and answers its exit status (-1 when it did not exit normally).
int RunCommand(const std::string& command);
// True when the program is on the PATH.
bool HaveTool(const std::string& program);
// A path in a temporary folder of this test process.
std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tessaly::codectest
