/*
 * Moves codec data between a stream and a 64 KiB buffer, in both directions. In the reader, bytes
 * from fPos to fEnd are fetched but not consumed, and fFetched equals fConsumedBefore + fEnd
 * between calls; all the limits and Sync rest on that balance. Refill serves an empty buffer,
 * while TakeSlow keeps the unread tail. The writer collects bytes until Flush hands them over, and
 * a failure stays set until Finish reports it.
 */
#include "io/codecs/common/vkbytereader.h"

#include <algorithm>
#include <string>

#include "io/vkprogress.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {
// Append may promise kMaxAppend bytes after one flush, so the buffer must not be smaller than
// that.
constexpr size_t kBufferSize = TVkByteWriter::kMaxAppend;
}

TVkByteReader::TVkByteReader(TStream& Stream, int64_t Length)
    : fStream(Stream), fStart(Stream.Position()), fBuffer(kBufferSize) {
  const int64_t rest = std::max<int64_t>(0, Stream.Size() - fStart);
  // A Length beyond the end is cut to what is there: 250 asked with 100 bytes left gives 100.
  fLength = Length < 0 ? rest : std::min(Length, rest);
}

// Call it only when fPos has reached fEnd, since unread bytes would be overwritten and the count
// of fetched bytes would no longer match.
bool TVkByteReader::Refill() {
  // Keeps nothing: callers that need bytes in one piece go through TakeSlow.
  fConsumedBefore += static_cast<int64_t>(fPos);
  fPos = fEnd = 0;
  const int64_t want = std::min<int64_t>(int64_t(fBuffer.size()), fLength - fFetched);
  if (want <= 0) return false;
  const int64_t got = fStream.Read(fBuffer.data(), want);
  if (got <= 0) {
    // Shortening the length makes Remaining truthful and stops later calls from asking the stream
    // again.
    fLength = fFetched;  // the stream ended early
    return false;
  }
  fFetched += got;
  fEnd = static_cast<size_t>(got);
  return true;
}

const uint8_t* TVkByteReader::TakeSlow(size_t Count) {
  // A request that is too long, or longer than what remains, consumes nothing.
  if (Count > kMaxTake || Remaining() < int64_t(Count)) return nullptr;
  // Move the unconsumed tail to the front, then top the buffer up.
  const size_t tail = fEnd - fPos;
  // Source and target can overlap, hence memmove. Pointers from earlier Take or Buffered calls no
  // longer show the same bytes after this.
  std::memmove(fBuffer.data(), fBuffer.data() + fPos, tail);
  fConsumedBefore += static_cast<int64_t>(fPos);
  fPos = 0;
  fEnd = tail;
  // The stream may deliver less than asked, so reading goes on until Count bytes are together. If
  // it ends first, the bytes gathered so far stay buffered and unconsumed.
  while (fEnd < Count) {
    const int64_t want = std::min<int64_t>(int64_t(fBuffer.size() - fEnd), fLength - fFetched);
    const int64_t got = want > 0 ? fStream.Read(fBuffer.data() + fEnd, want) : 0;
    if (got <= 0) {
      fLength = fFetched;
      return nullptr;
    }
    fFetched += got;
    fEnd += static_cast<size_t>(got);
  }
  fPos = Count;
  return fBuffer.data();
}

size_t TVkByteReader::Read(void* Dest, size_t Count) {
  auto* out = static_cast<uint8_t*>(Dest);
  size_t done = 0;
  while (done < Count) {
    if (fPos == fEnd) {
      // Large reads go straight from the stream into the destination.
      if (Count - done >= fBuffer.size()) {
        fConsumedBefore += static_cast<int64_t>(fPos);
        fPos = fEnd = 0;
        const int64_t want = std::min<int64_t>(int64_t(Count - done), fLength - fFetched);
        const int64_t got = want > 0 ? fStream.Read(out + done, want) : 0;
        if (got <= 0) {
          // A want of 0 is the normal end of the allowed range; only an empty answer to a real
          // request shortens the length.
          if (want > 0) fLength = fFetched;
          break;
        }
        fFetched += got;
        fConsumedBefore += got;
        done += static_cast<size_t>(got);
        continue;
      }
      if (!Refill()) break;
    }
    const size_t n = std::min(Count - done, fEnd - fPos);
    std::memcpy(out + done, fBuffer.data() + fPos, n);
    fPos += n;
    done += n;
  }
  return done;
}

size_t TVkByteReader::Skip(size_t Count) {
  size_t done = 0;
  while (done < Count) {
    if (fPos == fEnd) {
      // Skipping past the buffer moves the stream instead of reading.
      fConsumedBefore += static_cast<int64_t>(fPos);
      fPos = fEnd = 0;
      const int64_t n = std::min<int64_t>(int64_t(Count - done), fLength - fFetched);
      // Stops at the length limit, so the result can be less than Count.
      if (n <= 0) break;
      fFetched += n;
      fConsumedBefore += n;
      done += static_cast<size_t>(n);
      fStream.SetPosition(fStart + fFetched);
      continue;
    }
    const size_t n = std::min(Count - done, fEnd - fPos);
    fPos += n;
    done += n;
  }
  return done;
}

// Steps back over the bytes that were fetched but not consumed. The buffer is kept, so reading on
// through this object needs the stream moved forward again.
void TVkByteReader::Sync() {
  fStream.SetPosition(fStart + Consumed());
}

TVkByteWriter::TVkByteWriter(TStream& Stream) : fStream(Stream), fBuffer(kBufferSize) {}

// A failure at this point goes unseen, so call Finish first when the outcome matters.
TVkByteWriter::~TVkByteWriter() {
  Flush();
}

void TVkByteWriter::Put(const void* Data, size_t Count) {
  const auto* p = static_cast<const uint8_t*>(Data);
  while (Count > 0) {
    if (fUsed == fBuffer.size()) Flush();
    const size_t n = std::min(Count, fBuffer.size() - fUsed);
    std::memcpy(fBuffer.data() + fUsed, p, n);
    fUsed += n;
    p += n;
    Count -= n;
  }
}

void TVkByteWriter::PutZeros(size_t Count) {
  while (Count > 0) {
    if (fUsed == fBuffer.size()) Flush();
    const size_t n = std::min(Count, fBuffer.size() - fUsed);
    std::memset(fBuffer.data() + fUsed, 0, n);
    fUsed += n;
    Count -= n;
  }
}

void TVkByteWriter::Flush() {
  if (fUsed == 0) return;
  if (!fFailed) {
    int64_t put = 0;
    // A standard exception from the stream counts as a short write; callers learn of it through
    // Failed or Finish.
    try {
      put = fStream.Write(fBuffer.data(), int64_t(fUsed));
    } catch (const std::exception&) {
      put = -1;
    }
    if (put != int64_t(fUsed)) fFailed = true;
  }
  // Counted and emptied even after a failure, so that Put and Append always find room and Written
  // keeps giving the bytes handed in.
  fFlushed += static_cast<int64_t>(fUsed);
  fUsed = 0;
}

bool TVkByteWriter::Finish(const TProgressRec& Progress, const char* FormatName) {
  Flush();
  if (!fFailed) return true;
  Progress.Fail(iecIOError, std::string(FormatName) +
                                " data could not be written: the stream took " +
                                "fewer bytes than the " + std::to_string(fFlushed) + " given");
  return false;
}

}  // namespace tessaly
