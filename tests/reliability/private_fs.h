// Runs a check inside a child process with a private mount namespace and a tiny tmpfs, so a
// test can fill a file system without touching the machine's. Needs root (or the rights to
// unshare and mount); otherwise the caller skips.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tessaly::testing {

struct PrivateFsResult {
  bool ran = false;     // false: no namespace or mount could be had (skip)
  std::string failure;  // empty when the check passed
};

// Mounts a tmpfs of SizeBytes at Mountpoint (created first) in a private mount namespace and
// runs Check there in a child process; Check answers a failure text, empty on success.
inline PrivateFsResult RunOnPrivateTmpfs(const std::filesystem::path& Mountpoint, int64_t SizeBytes,
                                         const std::function<std::string()>& Check) {
  PrivateFsResult result;
  if (::geteuid() != 0) return result;
  std::filesystem::create_directories(Mountpoint);
  int pipefd[2];
  if (::pipe(pipefd) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipefd[0]);
    auto answer = [&](char status, const std::string& text) {
      const std::string message = status + text;
      if (::write(pipefd[1], message.data(), message.size()) < 0) {
      }
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0) answer('s', "");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) answer('s', "");
    const std::string options = "size=" + std::to_string(SizeBytes);
    if (::mount("tmpfs", Mountpoint.c_str(), "tmpfs", 0, options.c_str()) != 0) answer('s', "");
    std::string failure;
    try {
      failure = Check();
    } catch (const std::exception& e) {
      failure = std::string("exception: ") + e.what();
    }
    answer('r', failure);
  }
  ::close(pipefd[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipefd[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::error_code ec;
  std::filesystem::remove(Mountpoint, ec);
  if (message.empty()) {
    result.ran = true;
    result.failure = "the check ended without an answer";
  } else if (message[0] == 'r') {
    result.ran = true;
    result.failure = message.substr(1);
  }
  return result;
}

}  // namespace tessaly::testing
