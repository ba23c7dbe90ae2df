// Byte streams: the abstract TStream and its file and memory kinds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vkerrors.h"

namespace tessaly {

enum TSeekOrigin : uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; answers how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; answers how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; answers the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  virtual int64_t Size();
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  // Bytes left between the position and the end.
  int64_t Remaining() { return Size() - Position(); }

  // Read or write exactly count bytes, raising EReadError/EWriteError otherwise.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

  // Copies count bytes from source's position; count 0 copies the whole source from its start.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// File open modes. fmCreate makes (or truncates) the file for reading and writing.
enum TFileMode : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  fmShareDenyWrite = 0x0020,  // sharing flags are accepted and ignored
  fmShareDenyNone = 0x0040,
};

// A file opened by name or adopted as a descriptor. Write failures are sticky: once a write, or
// the flush a seek makes, has failed, every later Write answers 0, and Commit raises.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError (or EFCreateError for fmCreate) naming the file when it cannot be opened.
  TFileStream(const std::string& fileName, uint16_t mode);
  // Takes over an open read-write descriptor (closed with the stream); fileName names it in
  // errors. Raises EFOpenError when the descriptor cannot be used.
  TFileStream(int fd, const std::string& fileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  const std::string& FileName() const { return fFileName; }
  // The descriptor under the stream (for the caller's own fsync, link or stat).
  int Handle() const;
  // Writes out everything buffered and waits until it is on the disk; raises EWriteError
  // naming the file and the system's reason when any write since opening failed.
  void Commit();
  // Closes the file; raises EWriteError when buffered data could not be written. Commit first
  // to also make sure it reached the disk.
  void Close();
  // errno of the first write that failed, 0 while every write succeeded.
  int WriteError() const { return fWriteError; }

 private:
  [[noreturn]] void RaiseWriteError(int error);
  std::FILE* fFile = nullptr;
  std::string fFileName;
  int fWriteError = 0;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(fData.size()); }
  void SetSize(int64_t newSize) override;

  uint8_t* Memory() { return fData.data(); }
  const uint8_t* Memory() const { return fData.data(); }
  void Clear();
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& dest);
  void SaveToFile(const std::string& fileName);

 private:
  std::vector<uint8_t> fData;
  int64_t fPosition = 0;
};

// A read-only stream over a caller's bytes; the bytes must outlive the stream.
class TBufferStream : public TStream {
 public:
  TBufferStream(const void* data, int64_t size)
      : fData(static_cast<const uint8_t*>(data)), fSize(size) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return fSize; }
  void SetSize(int64_t) override { throw EStreamError("Stream is read-only"); }

 private:
  const uint8_t* fData;
  int64_t fSize;
  int64_t fPosition = 0;
};

}  // namespace tessaly
