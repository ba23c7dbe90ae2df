// Shared pieces of the fuzz targets: the tests' progress record with its own Aborting flag, a
// trap for outcomes that the readers promise never to produce, and the harness of a stream reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "platform/vkstreams.h"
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

// Runs one reader over the input as a stream, under a small pixel budget, into a fresh bitmap
// and parameters; Read(stream, bitmap, params, progress) may set options before reading. An
// exception that escapes the reader is a violation named by Escaped.
template <typename Reader>
int ReadStreamInput(const uint8_t* data, size_t size, const char* Escaped, Reader Read) {
  SetMaxImagePixels(int64_t(1) << 22);
  TBufferStream stream(data, static_cast<int64_t>(size));
  TVkBitmap bitmap;
  TIOParams params;
  tessaly::testing::TTestProgress progress;
  try {
    Read(stream, bitmap, params, progress.rec);
  } catch (const std::exception&) {
    Violation(Escaped);
  }
  return 0;
}

}  // namespace tessaly::fuzz
