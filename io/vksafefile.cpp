#include "io/vksafefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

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

// A device or FIFO: the writer runs into memory (it may seek back to patch lengths), then the
// bytes go to the file as they are. Nothing reaches it when the writer fails.
bool WriteDirectly(const fs::path& target, const std::function<void(TStream&)>& Write,
                   bool EmptyIsFailure, const bool* Aborting, std::string* Error) {
  TMemoryStream data;
  if (!RunWriter(data, Write, EmptyIsFailure, Aborting, Error)) return false;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *Error = MediumError(errno);
    return false;
  }
  const uint8_t* p = data.Memory();
  int64_t left = data.Size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *Error = MediumError(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return false;
    }
    p += n;
    left -= n;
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
    return WriteDirectly(target, Write, EmptyIsFailure, Aborting, Error);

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
