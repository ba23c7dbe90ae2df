/*
 * Deflates bytes into another stream and inflates them back, moving the data through 64 KiB
 * buffers so that large inputs need no large allocation. Written bytes pass through Deflate to the
 * destination, and Finish ends the zlib stream, after which Write raises. InflateToStream does the
 * reverse in one call and keeps its zlib state local.
 */
#include "platform/vkzlib.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

struct TCompressionStream::State {
  z_stream z{};
  std::vector<uint8_t> out = std::vector<uint8_t>(kChunk);
};

TCompressionStream::TCompressionStream(TStream& dest, int level) : fDest(dest), fState(new State) {
  if (deflateInit(&fState->z, level) != Z_OK) {
    // The destructor does not run when the constructor throws, so the state is freed here.
    delete fState;
    throw EStreamError("Cannot start zlib compression");
  }
}

TCompressionStream::~TCompressionStream() {
  try {
    Finish();
  } catch (...) {
    // The destructor must not throw; a caller that needs the error calls Finish() itself.
  }
  deflateEnd(&fState->z);
  delete fState;
}

void TCompressionStream::Deflate(int flush) {
  z_stream& z = fState->z;
  do {
    z.next_out = fState->out.data();
    z.avail_out = static_cast<uInt>(fState->out.size());
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) throw EWriteError("zlib compression failed");
    fDest.WriteBuffer(fState->out.data(), static_cast<int64_t>(fState->out.size() - z.avail_out));
  } while (z.avail_out == 0);
}

int64_t TCompressionStream::Write(const void* buffer, int64_t count) {
  if (fFinished) throw EWriteError("Compression stream already finished");
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  int64_t left = count;
  while (left > 0) {
    // avail_in is a 32-bit count, so a 3 GiB write goes through in three passes.
    const uInt n = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
    fState->z.next_in = const_cast<Bytef*>(p);
    fState->z.avail_in = n;
    Deflate(Z_NO_FLUSH);
    p += n;
    left -= n;
  }
  fWritten += count;
  return count;
}

int64_t TCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Only position queries are answered, with the count of uncompressed bytes.
  if (offset == 0 && origin != soBeginning) return fWritten;
  throw EStreamError("Compression stream cannot seek");
}

void TCompressionStream::Finish() {
  if (fFinished) return;
  // Set before flushing, so that the destructor does not try again after a failed Finish.
  fFinished = true;
  fState->z.next_in = nullptr;
  fState->z.avail_in = 0;
  Deflate(Z_FINISH);
}

void InflateToStream(TStream& source, int64_t srcSize, TStream& dest, int64_t maxOutput) {
  if (srcSize < 0 || srcSize > source.Remaining()) throw EReadError("Compressed data is truncated");
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EReadError("Cannot start zlib decompression");
  std::vector<uint8_t> in(kChunk), out(kChunk);
  int64_t left = srcSize, produced = 0;
  int rc = Z_OK;
  try {
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0) {
        if (left == 0) throw EReadError("Compressed data is truncated");
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(in.size()));
        source.ReadBuffer(in.data(), n);
        left -= n;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
      }
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) throw EReadError("Compressed data is corrupt");
      const int64_t n = static_cast<int64_t>(out.size() - z.avail_out);
      produced += n;
      // Checked before the write, so dest never receives more than maxOutput bytes, though earlier
      // chunks are already there when this raises.
      if (produced > maxOutput)
        throw EInflateLimitError("Compressed data expands beyond its limit");
      dest.WriteBuffer(out.data(), n);
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  // Leave the source right after the compressed block, whatever zlib consumed of the last chunk.
  if (left > 0) source.Seek(left, soCurrent);
}

}  // namespace tessaly
