// A read-write stream over a temporary file of its own, deleted when the stream is freed.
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
  ~TVkUndoTempStream() override;

 private:
  explicit TVkUndoTempStream(const std::string& fileName);
};

}  // namespace tessaly
