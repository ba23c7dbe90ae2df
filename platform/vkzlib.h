// zlib (RFC 1950) compression and decompression between streams.
#pragma once

#include <cstdint>

#include "platform/vkstreams.h"

namespace tessaly {

// A write-only stream that deflates everything written to it into Dest.
// Finish() (or the destructor) flushes the last block; Dest then holds a complete zlib stream.
class TCompressionStream : public TStream {
 public:
  explicit TCompressionStream(TStream& dest, int level = -1 /* zlib default */);
  ~TCompressionStream() override;
  TCompressionStream(const TCompressionStream&) = delete;
  TCompressionStream& operator=(const TCompressionStream&) = delete;

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t) override { throw EStreamError("Compression stream cannot be resized"); }
  void Finish();

 private:
  void Deflate(int flush);
  TStream& fDest;
  struct State;
  State* fState;
  int64_t fWritten = 0;
  bool fFinished = false;
};

// The output limit of InflateToStream was reached (the data itself may be sound).
class EInflateLimitError : public EReadError {
 public:
  using EReadError::EReadError;
};

// Inflates a zlib stream of exactly srcSize bytes at source's position into dest.
// Stops with EReadError when the data is corrupt or truncated, and with EInflateLimitError when
// more than maxOutput bytes would come out (so that a small hostile stream cannot claim gigabytes).
void InflateToStream(TStream& source, int64_t srcSize, TStream& dest, int64_t maxOutput);

// Deflate ratio bound: zlib cannot expand one input byte into more than about 1032 output bytes.
constexpr int64_t kMaxInflateRatio = 1032;

}  // namespace tessaly
