/*
 * Reads, writes and copies bytes over files, growing memory and a fixed block. TStream builds
 * Size, ReadBuffer, WriteBuffer and CopyFrom on the Read, Write and Seek of the concrete stream;
 * the two Buffer forms turn a short count into an exception. TFileStream works through a buffered
 * FILE, so a failed write may surface late: the first error code stays in fWriteError, stops
 * further writes and is thrown by Commit or Close. Callers that must know their data arrived have
 * to call one of these before destruction.
 */
#include "platform/vkstreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaly {

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t end = Seek(0, soEnd);
  // The position is put back, so asking for the size does not disturb reading.
  Seek(pos, soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source from its start; a positive count copies from the current
  // position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t kChunk = 1 << 20;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(count, kChunk)));
  int64_t done = 0;
  while (done < count) {
    // Pieces are at most 1 MiB: 2500000 bytes go as 1048576, 1048576 and 402848.
    const int64_t n = std::min(kChunk, count - done);
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fFileName(fileName) {
  const uint16_t access = mode & 0x0003;
  if ((mode & 0xFF00) == fmCreate) {
    fFile = std::fopen(fileName.c_str(), "w+be");
    if (!fFile)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return;
  }
  const char* m = access == fmOpenRead ? "rbe" : "r+be";
  fFile = std::fopen(fileName.c_str(), m);
  if (!fFile) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
}

// The stream owns fd from here on, also on failure; errno is saved first because close may change
// it.
TFileStream::TFileStream(int fd, const std::string& fileName) : fFileName(fileName) {
  fFile = ::fdopen(fd, "w+b");
  if (!fFile) {
    const int error = errno;
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
  }
}

TFileStream::~TFileStream() {
  if (fFile) std::fclose(fFile);
}

int TFileStream::Handle() const {
  return fFile != nullptr ? fileno(fFile) : -1;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), fFile));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || fWriteError != 0) return 0;
  errno = 0;
  const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), fFile);
  // errno can still be 0 after a failure, and 0 would read as no error, so EIO stands in.
  if (n != static_cast<size_t>(count) || std::ferror(fFile)) fWriteError = errno ? errno : EIO;
  return static_cast<int64_t>(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  if (!(origin == soCurrent && offset == 0)) {
    // A seek first writes out what is buffered; a failure there loses data already "written".
    errno = 0;
    if (fseeko(fFile, offset, whence) != 0 && std::ferror(fFile) && fWriteError == 0)
      fWriteError = errno ? errno : EIO;
  }
  return ftello(fFile);
}

int64_t TFileStream::Size() {
  // The size on disk plus what is still buffered, without a flush that could fail unseen.
  const off_t pos = ftello(fFile);
  struct stat st;
  if (::fstat(fileno(fFile), &st) != 0) return pos;
  // With 4096 bytes on disk and 904 more buffered at the end, pos is 5000 and decides.
  return std::max<int64_t>(static_cast<int64_t>(st.st_size), pos);
}

void TFileStream::SetSize(int64_t newSize) {
  // Buffered bytes go out first; flushed after the cut, they could lengthen the file again.
  if (std::fflush(fFile) != 0 && fWriteError == 0) fWriteError = errno ? errno : EIO;
  if (ftruncate(fileno(fFile), newSize) != 0)
    throw EWriteError("Cannot set the size of \"" + fFileName + "\"");
  if (Position() > newSize) Seek(newSize, soBeginning);
}

void TFileStream::RaiseWriteError(int error) {
  throw EWriteError("Cannot write \"" + fFileName + "\". " + std::strerror(error));
}

void TFileStream::Commit() {
  errno = 0;
  // fflush hands the bytes to the system, and only then can fsync force them to the device.
  if ((std::fflush(fFile) != 0 || std::ferror(fFile)) && fWriteError == 0)
    fWriteError = errno ? errno : EIO;
  if (fWriteError == 0 && ::fsync(fileno(fFile)) != 0 && errno != EINVAL && errno != EROFS)
    fWriteError = errno;  // EINVAL: a device or pipe that cannot be synced
  if (fWriteError != 0) RaiseWriteError(fWriteError);
}

void TFileStream::Close() {
  if (!fFile) return;
  errno = 0;
  // ferror must be read before fclose, which ends the FILE.
  const bool failed = std::ferror(fFile) != 0;
  const int closed = std::fclose(fFile);
  // Cleared before anything is thrown, so a second Close returns at once and the destructor does
  // not close again.
  fFile = nullptr;
  if ((closed != 0 || failed) && fWriteError == 0) fWriteError = errno ? errno : EIO;
  if (fWriteError != 0) RaiseWriteError(fWriteError);
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t n = std::max<int64_t>(0, std::min(count, Size() - fPosition));
  if (n > 0) std::memcpy(buffer, fData.data() + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // A write past the end fills the gap with zeros: size 4, position 10 and 2 bytes give size 12.
  if (fPosition + count > Size()) fData.resize(static_cast<size_t>(fPosition + count));
  std::memcpy(fData.data() + fPosition, buffer, static_cast<size_t>(count));
  fPosition += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? fPosition : Size();
  // Positions below 0 become 0, while those past the end stay, for Write to fill up to.
  fPosition = std::max<int64_t>(0, base + offset);
  return fPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  fData.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
  if (fPosition > newSize) fPosition = newSize;
}

void TMemoryStream::Clear() {
  fData.clear();
  // clear alone keeps the capacity; shrink_to_fit asks for the memory back.
  fData.shrink_to_fit();
  fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t n = source.Size();
  SetSize(n);
  source.ReadBuffer(fData.data(), n);
  fPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& dest) {
  // Writes everything from the first byte, whatever fPosition is, and leaves fPosition alone.
  dest.WriteBuffer(fData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
  f.Close();
}

// ---- TBufferStream ----

int64_t TBufferStream::Read(void* buffer, int64_t count) {
  // With fSize 10 and fPosition 8, a request for 5 bytes copies 2; a position past the end copies
  // none.
  const int64_t n = std::max<int64_t>(0, std::min(count, fSize - fPosition));
  if (n > 0) std::memcpy(buffer, fData + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

int64_t TBufferStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? fPosition : fSize;
  fPosition = std::max<int64_t>(0, base + offset);
  return fPosition;
}

}  // namespace tessaly
