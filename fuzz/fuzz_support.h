// Shared pieces of the fuzz targets: the tests' progress record with its own Aborting flag, and a
// trap for outcomes that the readers promise never to produce.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/codec_test_support.h"

namespace tessaly::fuzz {

// Stops the run with a message: libFuzzer keeps the input that got here.
[[noreturn]] inline void Violation(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// A few option bits taken from the input's length, so that corpus files stay valid inputs and
// every option mix is still reached.
inline bool OptionBit(size_t size, int bit) {
  return ((size >> bit) & 1) != 0;
}

}  // namespace tessaly::fuzz
