// Saves that cannot complete fail and keep the old file; temporary and spill files never stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "bitmap/vkxBitmaps.h"
#include "cli/cli_run.h"
#include "io/vksafefile.h"
#include "platform/vkstreams.h"
#include "reliability/private_fs.h"

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The command line that runs tessaly-cli with args, its errors going to errFile.
std::string CliLine(const std::string& args, const fs::path& errFile) {
  return std::string(TESSALY_CLI) + " " + args + " 2>" + errFile.string();
}

// Writes a file until the file system refuses more.
void FillUp(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0600);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  for (char c = 'x'; ::write(fd, &c, 1) == 1;) {
  }
  ::close(fd);
}

TEST(FullDisk, EverySaveFailsWithExit1AndKeepsTheOldFileByteForByte) {
  struct Case {
    const char* args;  // run in the full folder
    const char* output;
  };
  const Case cases[] = {
      {"compose --base a.png --layer a.png@3,3 glyph.lyr", "glyph.lyr"},
      {"convert a.png glyph.lyr", "glyph.lyr"},
      {"convert a.png out.png", "out.png"},
      {"convert a.png out.jpg", "out.jpg"},
      {"flatten glyph.lyr out.png", "out.png"},
      {"compose --base 40x40 --layer a.png out.png", "out.png"},
      {"frames insert anim.gif --at 0 a.png", "anim.gif"},
  };
  const fs::path mount = fs::temp_directory_path() / ("tessaly-full-" + std::to_string(getpid()));
  const fs::path errFile =
      fs::temp_directory_path() / ("tessaly-full-" + std::to_string(getpid()) + ".err");
  const Bytes png = PngFile();
  const PrivateFsResult r = RunOnPrivateTmpfs(mount, 256 * 1024, [&]() -> std::string {
    if (::chdir(mount.c_str()) != 0) return "cannot enter the tmpfs";
    std::ofstream(mount / "a.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    for (const char* first :
         {"compose --base a.png --layer a.png@3,3 glyph.lyr", "convert a.png out.png",
          "convert a.png out.jpg", "convert a.png anim.gif"})
      if (std::system(CliLine(first, errFile).c_str()) != 0)
        return std::string("set-up failed: ") + first;
    FillUp("fill");
    const std::set<std::string> before = Names(mount);
    std::string failures;
    for (const Case& c : cases) {
      const Bytes old = ReadFile(c.output);
      const int raw = std::system(CliLine(c.args, errFile).c_str());
      const std::string err = Slurp(errFile);
      const std::string where = std::string("\n") + c.args + ": ";
      if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 1) failures += where + "exit status not 1";
      if (err.find("No space left on device") == std::string::npos || Lines(err) != 1)
        failures += where + "error line \"" + err + "\"";
      if (ReadFile(c.output) != old) failures += where + "the old file changed";
      if (Names(mount) != before) failures += where + "a temporary file was left";
    }
    return failures;
  });
  fs::remove(errFile);
  if (!r.ran) GTEST_SKIP() << "needs root to mount a small tmpfs in a private mount namespace";
  EXPECT_EQ(r.failure, "");
}

TEST(FullDisk, ASpillFileThatDoesNotFitIsRefusedAndNoneIsLeft) {
  const fs::path mount = fs::temp_directory_path() / ("tessaly-spill-" + std::to_string(getpid()));
  const PrivateFsResult r = RunOnPrivateTmpfs(mount, 1 << 20, [&]() -> std::string {
    VkGlobalSettings().SetTempPath(mount.string());
    VkGlobalSettings().SetDefMinFileSize(0);  // every picture asks for a temporary file
    std::string failures;
    TVkBitmap small(64, 64, vk24RGB, 0);
    if (small.Location() != vkFile) failures += "a 12 KB picture did not go to the file; ";
    // 3 MB does not fit in 1 MB: the file store refuses it and the picture stays in memory,
    // instead of a sparse file that fails on the first row written.
    TVkBitmap large(1024, 1024, vk24RGB, 0);
    if (large.Location() != vkMemory) failures += "a 3 MB picture went to a 1 MB folder; ";
    if (!Names(mount).empty()) failures += "a spill file is visible in the folder; ";
    return failures;
  });
  if (!r.ran) GTEST_SKIP() << "needs root to mount a small tmpfs in a private mount namespace";
  EXPECT_EQ(r.failure, "");
}

bool SupportsUnnamedFiles(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST(SafeSave, NothingOfASaveInProgressIsVisibleSoAKilledRunLeavesNoFile) {
  ScratchDir dir;
  if (!SupportsUnnamedFiles(dir.path()))
    GTEST_SKIP() << "the temporary folder's file system has no unnamed files (O_TMPFILE)";
  const std::string target = dir.Write("old.png", {'o', 'l', 'd'});
  std::set<std::string> during;
  std::string error;
  const bool ok = WriteThroughTemporary(
      target,
      [&](TStream& s) {
        s.WriteBuffer("new", 3);
        during = Names(dir.path());
      },
      true, nullptr, &error);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(during, std::set<std::string>{"old.png"});
  EXPECT_EQ(ReadFile(target), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"old.png"});
}

TEST(SafeSave, ExistingDevicesAndFifosAreWrittenInPlaceAndFoldersRefused) {
  ScratchDir dir;
  const std::string png = dir.Write("a.png", PngFile());
  struct stat st;

  Result null = Cli(dir, "convert " + png + " /dev/null");
  EXPECT_EQ(null.status, 0) << null.err;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced";

  Result full = Cli(dir, "convert " + png + " /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "/dev/full: cannot be written: No space left on device (I/O error)\n");

  const std::string fifo = dir.File("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Bytes received;
  std::thread reader([&] { received = ReadFile(fifo); });
  Result piped = Cli(dir, "convert " + png + " " + fifo);
  reader.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced by a file";
  ASSERT_GE(received.size(), 8u);
  EXPECT_EQ(received[1], 'P');
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"a.png", "pipe.png", "stderr.txt", "stdout.txt"}));

  fs::create_directory(dir.File("folder.png"));
  Result folder = Cli(dir, "convert " + png + " " + dir.File("folder.png"));
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, dir.File("folder.png") + ": is a folder (I/O error)\n");
}

// What a writer leaves in memory-like streams: bytes, seeks back to patch them, a gap after a
// seek past the end. A FIFO must receive exactly that, or nothing when the writer failed.
TEST(SafeSave, AFifoGetsTheWritersBytesWithTheirPatchesOrNothing) {
  struct Case {
    const char* what;
    std::function<void(TStream&)> write;
    bool ok;
  };
  const Bytes block(3 << 20, 7);  // three spool blocks
  const Case cases[] = {
      {"patched across blocks",
       [&](TStream& s) {
         s.WriteBuffer(block.data(), int64_t(block.size()));
         s.SetPosition((1 << 20) - 2);
         s.WriteBuffer("abcd", 4);  // over the first block boundary
         s.SetPosition(s.Size() + 3);
         s.WriteBuffer("z", 1);  // after a gap of three zero bytes
       },
       true},
      {"raised after writing",
       [&](TStream& s) {
         s.WriteBuffer(block.data(), 100);
         throw std::runtime_error("writer failed");
       },
       false},
  };
  Bytes want = block;
  std::copy_n("abcd", 4, want.begin() + (1 << 20) - 2);
  want.insert(want.end(), {0, 0, 0, 'z'});
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string fifo = dir.File("pipe.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes received;
    std::thread reader([&] { received = ReadFile(fifo); });
    std::string error;
    const bool ok = WriteThroughTemporary(fifo, c.write, true, nullptr, &error);
    if (!ok) ::close(::open(fifo.c_str(), O_WRONLY));  // lets the reader see the end
    reader.join();
    EXPECT_EQ(ok, c.ok) << c.what << ": " << error;
    if (c.ok)
      EXPECT_TRUE(received == want) << c.what << ": " << received.size() << " bytes";
    else
      EXPECT_TRUE(received.empty()) << c.what << ": " << received.size() << " bytes arrived";
  }
}

TEST(SafeSave, AFileStreamReportsAWriteThatFailedLater) {
  // /dev/full accepts buffered writes and fails when they are flushed: the failure must show
  // in the next writes and in Commit, not vanish in the buffer.
  TFileStream s("/dev/full", fmOpenReadWrite);
  const std::string data(100, 'x');
  EXPECT_EQ(s.Write(data.data(), 100), 100);  // still in the buffer
  s.Seek(0, soBeginning);                     // the flush fails here
  EXPECT_EQ(s.WriteError(), ENOSPC);
  EXPECT_EQ(s.Write(data.data(), 100), 0);
  EXPECT_THROW(s.Commit(), EWriteError);
}

}  // namespace
}  // namespace tessaly::testing
