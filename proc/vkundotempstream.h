// A read-write stream over a temporary file of its own that has already left its folder: its
// data is freed with the stream, or with the process however it ends.
#pragma once

#include <memory>
#include <string>

#include "platform/vkstreams.h"

namespace tessaly {

class TVkUndoTempStream : public TFileStream {
 public:
  // Creates "<temp folder><Prefix>-XXXXXXXX.tmp" (eight upper-case hexadecimal digits, drawn
  // again while such a file exists); raises EFCreateError when the file cannot be made.
  static std::unique_ptr<TVkUndoTempStream> Create(const std::string& Prefix);

 private:
  TVkUndoTempStream(int fd, const std::string& fileName);
};

}  // namespace tessaly
