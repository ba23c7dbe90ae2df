// The framework's own error kinds that the engine raises or absorbs.
#pragma once

#include <stdexcept>
#include <string>

namespace tessaly {

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A graphic that cannot be used for what was asked ("invalid graphic").
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A value outside the range of its type ("Integer out of range" and friends).
class ERangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A text that does not convert to the asked type.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tessaly
