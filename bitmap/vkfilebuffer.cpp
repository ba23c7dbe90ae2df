/*
 * Stores a run of bytes in a temporary file or a memory stream and hands out parts of it as
 * windows. AllocateFile picks the storage and sets its size. Map copies a range into a separate
 * memory block, and unmapping copies it back if the window was opened for writing, so changes
 * reach the storage only then. CopyTo and DeAllocate unmap the open windows first, which makes
 * their pointers invalid.
 */
#include "bitmap/vkfilebuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "bitmap/vkglobals.h"
#include "bitmap/vkmemory.h"
#include "platform/vkstreams.h"
#include "platform/vksystem.h"

namespace tessaly {

namespace {

// A read-write file opened exclusively; reads and writes go straight to the descriptor.
class TTempFileStream : public TStream {
 public:
  explicit TTempFileStream(int fd) : fFd(fd) {}
  ~TTempFileStream() override { ::close(fFd); }

  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = Transfer(buffer, count, false);
    return n;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    return Transfer(const_cast<void*>(buffer), count, true);
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? fPos : Size();
    // The position cannot go below 0 but may pass the end of the file.
    fPos = std::max<int64_t>(0, base + offset);
    return fPos;
  }
  int64_t Size() override {
    struct stat st;
    return ::fstat(fFd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  }
  void SetSize(int64_t newSize) override {
    if (::ftruncate(fFd, newSize) != 0)
      throw EWriteError("Cannot set the size of a temporary file");
  }

 private:
  // Repeats the call because the system may move fewer bytes than asked, and retries after a
  // signal. Reading 100 bytes at position 50 of a 120-byte file gets 70, then 0, and returns 70.
  // The offset comes from fPos, so the descriptor's own position plays no part.
  int64_t Transfer(void* buffer, int64_t count, bool write) {
    auto* p = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const ssize_t n = write ? ::pwrite(fFd, p + done, static_cast<size_t>(count - done), fPos)
                              : ::pread(fFd, p + done, static_cast<size_t>(count - done), fPos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
      fPos += n;
    }
    return done;
  }

  int fFd;
  int64_t fPos = 0;
};

std::string TempFileName(const std::string& descriptor) {
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int32_t> dist(0, 2147483646);
  std::string folder = VkGlobalSettings().TempPath();
  if (folder.empty()) folder = SystemTempFolder();
  if (folder.back() != '/') folder += '/';  // a folder named without its separator
  for (;;) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(dist(rng)));
    std::string name = folder + descriptor + "-" + hex + ".tmp";
    std::error_code ec;
    // The test only avoids names already in use. Another process may still take the name
    // afterwards, which the exclusive open in AllocateFile detects.
    if (!std::filesystem::exists(name, ec)) return name;
  }
}

// Claims InSize bytes of disk for the file, so that rows written later cannot fail for want of
// space; where the file system cannot reserve, the free space is checked instead.
bool ReserveDiskSpace(int fd, int64_t InSize) {
  if (InSize <= 0) return true;
  // With mode 0 this also extends the file to InSize, not only reserves the blocks.
  if (::fallocate(fd, 0, 0, static_cast<off_t>(InSize)) == 0) return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return false;  // ENOSPC, EFBIG, ...
  struct statvfs fs;
  if (::fstatvfs(fd, &fs) != 0) return true;  // nothing to tell: let the writes decide
  // The product is formed in floating point so that a very large file system cannot overflow it.
  return static_cast<long double>(fs.f_bavail) * fs.f_frsize >= InSize;
}

}  // namespace

TVkFileBuffer::TVkFileBuffer() = default;

TVkFileBuffer::~TVkFileBuffer() {
  // Windows still open are written back here, while the stream exists.
  DeAllocate();
}

bool TVkFileBuffer::AllocateFile(const std::string& Descriptor, bool UseDisk, int64_t InSize) {
  DeAllocate();
  try {
    if (UseDisk) {
      std::string name;
      int fd = -1;
      // Only a name collision leads to another try, 16 at most; a different error fails at once.
      for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        name = TempFileName(Descriptor);
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
      }
      if (fd < 0) return false;
      // Removed from its folder at once: the data lives as long as the descriptor, so the file
      // cannot outlive the process, however it ends.
      ::unlink(name.c_str());
      fFileName = name;
      fStream = std::make_unique<TTempFileStream>(fd);
      if (!ReserveDiskSpace(fd, InSize)) {
        DeAllocate();
        return false;
      }
    } else {
      fStream = std::make_unique<TMemoryStream>();
    }
    // SetSize may throw, as the temporary file does when it cannot be resized; the handler below
    // turns that into false and an empty buffer.
    fStream->SetSize(InSize);
    return true;
  } catch (...) {
    DeAllocate();
    return false;
  }
}

uint8_t* TVkFileBuffer::Map(TVkDataAccess DataAccess, int64_t InSize, int64_t InPos) {
  if (!fStream) return nullptr;
  auto* p = static_cast<uint8_t*>(VkAllocMem(InSize, vkmaAuto));
  if (!p) return nullptr;
  // Without vkdRead the block is not filled from the storage. A window opened only for writing
  // must therefore be filled completely, since all its bytes are written back.
  if (DataAccess.Contains(vkdRead)) ReadAt(p, InSize, InPos);
  fWindows.push_back({InPos, InSize, p, DataAccess});
  return p;
}

void TVkFileBuffer::Release(size_t index) {
  // The entry is copied because the erase below removes it from the list.
  Window w = fWindows[index];
  fWindows.erase(fWindows.begin() + static_cast<std::ptrdiff_t>(index));
  if (w.access.Contains(vkdWrite) && fStream) CopyFrom(w.ptr, w.size, w.pos);
  VkFreeMem(w.ptr);
}

void TVkFileBuffer::UnMap(uint8_t* window) {
  if (!window) return;
  // The test comes before the decrement takes effect, so the unsigned index stops cleanly after 0.
  // A pointer that is not in the list is ignored.
  for (size_t i = fWindows.size(); i-- > 0;) {
    if (fWindows[i].ptr == window) {
      Release(i);
      return;
    }
  }
}

// Windows are released newest first, so where writable ones overlap, the bytes of the oldest are
// written last and remain.
void TVkFileBuffer::UnMapAll() {
  while (!fWindows.empty()) Release(fWindows.size() - 1);
}

void TVkFileBuffer::CopyTo(TVkFileBuffer& Dest, int64_t InSize, int64_t InPos) {
  // Pending changes on both sides are written back first, so the copy reads current data and no
  // later unmapping overwrites it.
  UnMapAll();
  Dest.UnMapAll();
  if (!fStream || !Dest.fStream) return;
  constexpr int64_t kPiece = 1048576;
  // Data moves in pieces of at most 1048576 bytes: 2500000 bytes take two full pieces and one of
  // 402848.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(InSize, kPiece)));
  for (int64_t done = 0; done < InSize;) {
    const int64_t n = std::min(kPiece, InSize - done);
    ReadAt(buf.data(), n, InPos + done);
    Dest.CopyFrom(buf.data(), n, InPos + done);
    done += n;
  }
}

void TVkFileBuffer::CopyFrom(const void* Source, int64_t Size, int64_t DestPos) {
  if (!fStream || Size <= 0) return;
  // Reads and writes share one stream position, so each transfer sets it first.
  fStream->SetPosition(DestPos);
  fStream->Write(Source, Size);
}

void TVkFileBuffer::ReadAt(void* Dest, int64_t Size, int64_t Pos) {
  if (!fStream || Size <= 0) return;
  fStream->SetPosition(Pos);
  fStream->Read(Dest, Size);
}

void TVkFileBuffer::DeAllocate() {
  // This must precede the reset, since Release writes a window back only while fStream exists.
  UnMapAll();
  fStream.reset();
  fFileName.clear();  // the file left its folder when it was created
}

}  // namespace tessaly
