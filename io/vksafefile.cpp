#include "io/vksafefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/vkstreams.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

fs::path TemporaryBeside(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
  return dir / ("." + target.filename().string() + suffix);
}

// The file being written: a descriptor, and its name once it has one.
struct TTemporary {
  int fd = -1;
  fs::path name;
  ~TTemporary() {
    if (!name.empty()) ::unlink(name.c_str());
  }
};

// Opens the temporary in dir: without a name where the file system allows it (a killed run
// leaves nothing), else under a random name beside the target.
bool OpenTemporary(const fs::path& dir, const fs::path& target, TTemporary& t, std::string* Error) {
#ifdef O_TMPFILE
  // Naming it later goes through /proc; without /proc the named form is used from the start.
  if (::access("/proc/self/fd", X_OK) == 0) {
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (t.fd >= 0) return true;
  }
#endif
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path name = TemporaryBeside(target);
    t.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (t.fd >= 0) {
      t.name = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *Error = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
  return false;
}

// Gives an unnamed temporary a name beside the target, just before it replaces the target.
bool NameTemporary(TTemporary& t, const fs::path& target, std::string* Error) {
  if (!t.name.empty()) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path name = TemporaryBeside(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.name = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *Error = std::string("cannot be written: ") + std::strerror(errno);
  return false;
}

// Runs the writer; False (with Error set when the writer raised or wrote nothing) when it failed.
bool RunWriter(TStream& stream, const std::function<void(TStream&)>& Write, bool EmptyIsFailure,
               const bool* Aborting, std::string* Error) {
  try {
    Write(stream);
  } catch (const std::exception& e) {
    *Error = e.what();
    return false;
  }
  if (Aborting != nullptr && *Aborting) return false;
  if (EmptyIsFailure && stream.Size() == 0) {
    *Error = "the writer produced no data";
    return false;
  }
  return true;
}

std::string MediumError(int error) {
  return std::string("cannot be written: ") + std::strerror(error);
}

// Memory for a device or FIFO target's bytes, in blocks that are neither zero-filled nor moved
// as the data grows; positions and sizes behave as in a memory stream, so writers may seek back
// to patch lengths. Without Keep it only counts: the bytes are dropped as they come.
class TSpoolStream : public TStream {
 public:
  explicit TSpoolStream(bool Keep) : fKeep(Keep) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::max<int64_t>(0, std::min(count, fSize - fPosition));
    auto* out = static_cast<uint8_t*>(buffer);
    if (!fKeep) std::memset(out, 0, size_t(n));
    for (int64_t done = 0; fKeep && done < n;) {
      const int64_t k = std::min(n - done, kBlock - (fPosition + done) % kBlock);
      std::memcpy(out + done, At(fPosition + done), size_t(k));
      done += k;
    }
    fPosition += n;
    return n;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    if (count <= 0) return 0;
    if (fPosition > fSize) Zero(fSize, fPosition);  // a gap after a seek past the end
    Reserve(fPosition + count);
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (int64_t done = 0; fKeep && done < count;) {
      const int64_t k = std::min(count - done, kBlock - (fPosition + done) % kBlock);
      std::memcpy(At(fPosition + done), in + done, size_t(k));
      done += k;
    }
    fPosition += count;
    fSize = std::max(fSize, fPosition);
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? fPosition : fSize;
    fPosition = std::max<int64_t>(0, base + offset);
    return fPosition;
  }
  int64_t Size() override { return fSize; }
  void SetSize(int64_t newSize) override {
    newSize = std::max<int64_t>(0, newSize);
    if (newSize > fSize) Zero(fSize, newSize);
    fSize = newSize;
    fPosition = std::min(fPosition, newSize);
  }
  // Writes the bytes kept to fd; False with errno set when the target failed.
  bool SendTo(int fd) {
    for (int64_t at = 0; fKeep && at < fSize;) {
      const int64_t n = std::min(fSize - at, kBlock - at % kBlock);
      const ssize_t put = ::write(fd, At(at), static_cast<size_t>(n));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = ENOSPC;
        return false;
      }
      at += put;
    }
    return true;
  }

 private:
  static constexpr int64_t kBlock = int64_t(1) << 20;
  uint8_t* At(int64_t offset) { return fBlocks[size_t(offset / kBlock)].get() + offset % kBlock; }
  void Reserve(int64_t size) {
    while (fKeep && int64_t(fBlocks.size()) * kBlock < size)
      fBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(size_t(kBlock)));
  }
  void Zero(int64_t from, int64_t to) {
    Reserve(to);
    for (; fKeep && from < to;) {
      const int64_t n = std::min(to - from, kBlock - from % kBlock);
      std::memset(At(from), 0, size_t(n));
      from += n;
    }
  }

  bool fKeep;
  std::vector<std::unique_ptr<uint8_t[]>> fBlocks;
  int64_t fSize = 0, fPosition = 0;
};

// The null device: whatever reaches it is gone, so there is nothing to keep for it.
bool IsNullDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

// A device or FIFO: the writer runs into memory, then the bytes go to the target as they are,
// so that nothing reaches it when the writer fails. The null device gets no copy at all.
bool WriteDirectly(const fs::path& target, const struct stat& st,
                   const std::function<void(TStream&)>& Write, bool EmptyIsFailure,
                   const bool* Aborting, std::string* Error) {
  TSpoolStream data(!IsNullDevice(st));
  if (!RunWriter(data, Write, EmptyIsFailure, Aborting, Error)) return false;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *Error = MediumError(errno);
    return false;
  }
  if (!data.SendTo(fd)) {
    *Error = MediumError(errno);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0 && errno != EINTR) {
    *Error = MediumError(errno);
    return false;
  }
  return true;
}

}  // namespace

bool WriteThroughTemporary(const std::string& FileName, const std::function<void(TStream&)>& Write,
                           bool EmptyIsFailure, const bool* Aborting, std::string* Error) {
  std::error_code ec;
  fs::path target(FileName);
  // Replace what a link points to, not the link.
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    *Error = "is a folder";
    return false;
  }
  if (exists && S_ISSOCK(existing.st_mode)) {
    *Error = "is a socket";
    return false;
  }
  if (exists && !S_ISREG(existing.st_mode))
    return WriteDirectly(target, existing, Write, EmptyIsFailure, Aborting, Error);

  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) {
    *Error = "folder " + dir.string() + " does not exist";
    return false;
  }
  TTemporary temporary;
  if (!OpenTemporary(dir, target, temporary, Error)) return false;
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(temporary.fd, target.string());
  } catch (const std::exception& e) {
    *Error = e.what();
    return false;
  }
  if (!RunWriter(*stream, Write, EmptyIsFailure, Aborting, Error)) {
    // A writer that failed because the medium did is reported by the medium's reason.
    if (stream->WriteError() != 0) *Error = MediumError(stream->WriteError());
    return false;
  }
  if (exists) {
    // The old file's permissions, and its owner when we may set it.
    if (::fchmod(stream->Handle(), existing.st_mode & 07777) != 0 ||
        ::fchown(stream->Handle(), existing.st_uid, existing.st_gid) != 0) {
    }
  }
  // Every byte must be written and on the disk before the file may replace the old one.
  const int64_t written = stream->Size();
  try {
    stream->Commit();
  } catch (const std::exception&) {
    *Error = MediumError(stream->WriteError());
    return false;
  }
  struct stat st;
  if (::fstat(stream->Handle(), &st) != 0 || static_cast<int64_t>(st.st_size) != written) {
    *Error = "the file could not be written completely";
    return false;
  }
  if (!NameTemporary(temporary, target, Error)) return false;
  try {
    stream->Close();
  } catch (const std::exception&) {
    *Error = MediumError(stream->WriteError());
    return false;
  }
  if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
    *Error = "cannot replace the file: " + std::string(std::strerror(errno));
    return false;
  }
  temporary.name.clear();
  // The rename itself is on the disk only once the folder is synced.
  const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd >= 0) {
    (void)::fsync(dirfd);
    ::close(dirfd);
  }
  return true;
}

}  // namespace tessaly
