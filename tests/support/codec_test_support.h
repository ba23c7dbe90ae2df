// Helpers for codec tests: a progress record with its own abort flag, running a codec over
// bytes in memory, a stream that fills up, temporary files and running peer tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/vkprogress.h"
#include "platform/vkstreams.h"

namespace tessaly::testing {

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

// Runs read(stream, progress) over bytes; False when it aborted (its message in *error).
template <class Read>
bool ReadBytesWith(const std::vector<uint8_t>& bytes, std::string* error, Read&& read) {
  TBufferStream s(bytes.data(), int64_t(bytes.size()));
  TTestProgress p;
  read(s, p.rec);
  if (error) *error = p.error;
  return !p.aborting;
}

// Runs write(stream, progress) into memory and hands back what it wrote; False when it aborted.
template <class Write>
bool WriteBytesWith(std::vector<uint8_t>& bytes, Write&& write) {
  TMemoryStream s;
  TTestProgress p;
  write(s, p.rec);
  bytes.assign(s.Memory(), s.Memory() + s.Size());
  return !p.aborting;
}

// A memory stream that refuses any write which would take it past limit bytes.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int64_t limit) : fLimit(limit) {}
  int64_t Write(const void* buffer, int64_t count) override {
    if (Size() + count > fLimit) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  int64_t fLimit;
};

// A 24-bit bitmap of one colour.
TVkBitmap Flat24(int w, int h, TRGB c);

// Runs a shell command and answers its exit status (-1 when it did not exit normally).
int RunCommand(const std::string& command);
// True when the program is on the PATH.
bool HaveTool(const std::string& program);
// A path in a temporary folder of this test process.
std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tessaly::testing
