#include "io/vksafefile.h"

#include <fcntl.h>
#include <unistd.h>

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
  std::error_code ec;
  for (;;) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
    fs::path candidate = dir / ("." + target.filename().string() + suffix);
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

bool SyncToDisk(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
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
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) {
    *Error = "folder " + dir.string() + " does not exist";
    return false;
  }
  if (fs::is_directory(target, ec)) {
    *Error = "is a folder";
    return false;
  }
  const fs::path temporary = TemporaryBeside(target);
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(temporary.string(), fmCreate);
  } catch (const std::exception& e) {
    *Error = std::string("cannot create a file in ") + dir.string() + ": " + e.what();
    return false;
  }
  bool ok = true;
  try {
    Write(*stream);
    if (Aborting != nullptr && *Aborting) ok = false;
    if (ok && EmptyIsFailure && stream->Size() == 0) {
      ok = false;
      *Error = "the writer produced no data";
    }
  } catch (const std::exception& e) {
    ok = false;
    *Error = e.what();
  }
  const int64_t written = stream->Size();
  stream.reset();
  // Data still buffered at closing can fail to reach the disk (a full disk): the file must hold
  // every byte, and be on the disk, before it may replace the old one.
  if (ok && (static_cast<int64_t>(fs::file_size(temporary, ec)) != written || ec ||
             !SyncToDisk(temporary))) {
    ok = false;
    *Error = "the file could not be written completely";
  }
  if (ok && fs::exists(target, ec))
    fs::permissions(temporary, fs::status(target, ec).permissions(), ec);
  if (ok) {
    fs::rename(temporary, target, ec);
    if (ec) {
      ok = false;
      *Error = "cannot replace the file: " + ec.message();
    }
  }
  if (!ok) fs::remove(temporary, ec);
  return ok;
}

}  // namespace tessaly
