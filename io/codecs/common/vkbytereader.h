// Buffered byte input and output for codecs: a reader limited to the bytes that belong to one
// image, and a writer that remembers whether any write fell short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessaly {

class TStream;
struct TProgressRec;

// Reads from the stream position through a buffer, never past Length bytes. The stream's own
// position runs ahead of what was consumed; Sync puts it right after the consumed bytes.
class TVkByteReader {
 public:
  // Length < 0: up to the end of the stream.
  TVkByteReader(TStream& Stream, int64_t Length = -1);
  TVkByteReader(const TVkByteReader&) = delete;
  TVkByteReader& operator=(const TVkByteReader&) = delete;

  // The next byte, or -1 at the end of the data.
  int Next() {
    if (fPos < fEnd) return fBuffer[fPos++];
    return Refill() ? fBuffer[fPos++] : -1;
  }
  // The next byte without consuming it, or -1.
  int Peek() {
    if (fPos < fEnd) return fBuffer[fPos];
    return Refill() ? fBuffer[fPos] : -1;
  }
  // Copies up to Count bytes; answers how many there were.
  size_t Read(void* Dest, size_t Count);
  // The next Count (at most kMaxTake) bytes in one piece, consumed; nullptr when fewer remain.
  const uint8_t* Take(size_t Count) {
    if (fEnd - fPos >= Count) {
      const uint8_t* p = fBuffer.data() + fPos;
      fPos += Count;
      return p;
    }
    return TakeSlow(Count);
  }
  size_t Skip(size_t Count);
  // The buffered bytes not consumed yet (refilled when none are left), for decoders that walk
  // them in place; Count is 0 at the end of the data. Consume(n) takes n of them.
  const uint8_t* Buffered(size_t& Count) {
    if (fPos == fEnd && !Refill()) {
      Count = 0;
      return nullptr;
    }
    Count = fEnd - fPos;
    return fBuffer.data() + fPos;
  }
  void Consume(size_t Count) { fPos += Count; }

  int64_t Consumed() const { return fConsumedBefore + static_cast<int64_t>(fPos); }
  int64_t Remaining() const { return fLength - Consumed(); }
  bool AtEnd() { return Peek() < 0; }
  // Moves the stream to just after the consumed bytes.
  void Sync();

  static constexpr size_t kMaxTake = 32768;  // half the buffer

 private:
  bool Refill();
  const uint8_t* TakeSlow(size_t Count);

  TStream& fStream;
  int64_t fStart;
  int64_t fLength;
  int64_t fConsumedBefore = 0;  // data bytes before fBuffer[0]
  int64_t fFetched = 0;         // data bytes taken from the stream so far
  std::vector<uint8_t> fBuffer;
  size_t fPos = 0, fEnd = 0;
};

// Writes through a buffer; a short write of the stream marks the writer failed, and nothing
// more is written after that.
class TVkByteWriter {
 public:
  explicit TVkByteWriter(TStream& Stream);
  ~TVkByteWriter();  // flushes what is left (Finish reports whether it arrived)
  TVkByteWriter(const TVkByteWriter&) = delete;
  TVkByteWriter& operator=(const TVkByteWriter&) = delete;

  void Put(uint8_t Value) {
    if (fUsed == fBuffer.size()) Flush();
    fBuffer[fUsed++] = Value;
  }
  void Put(const void* Data, size_t Count);
  void PutLE16(uint32_t Value) {
    Put(uint8_t(Value));
    Put(uint8_t(Value >> 8));
  }
  void PutLE32(uint32_t Value) {
    PutLE16(Value & 0xFFFF);
    PutLE16(Value >> 16);
  }
  void PutZeros(size_t Count);
  // Room for Count (at most kMaxAppend) bytes in the buffer, counted as written: the caller fills
  // them before the next call.
  uint8_t* Append(size_t Count) {
    if (fBuffer.size() - fUsed < Count) Flush();
    uint8_t* p = fBuffer.data() + fUsed;
    fUsed += Count;
    return p;
  }
  static constexpr size_t kMaxAppend = 65536;  // the buffer
  void PutText(const char* Text) { Put(Text, std::strlen(Text)); }

  // Bytes handed to the writer so far (written or buffered).
  int64_t Written() const { return fFlushed + static_cast<int64_t>(fUsed); }
  void Flush();
  bool Failed() const { return fFailed; }
  // Flushes; on a short write fails Progress ("<Format> data could not be written: ...") and
  // answers False.
  bool Finish(const TProgressRec& Progress, const char* FormatName);

 private:
  TStream& fStream;
  std::vector<uint8_t> fBuffer;
  size_t fUsed = 0;
  int64_t fFlushed = 0;
  bool fFailed = false;
};

}  // namespace tessaly
