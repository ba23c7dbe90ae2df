// The command line's contract for hostile names and outputs: one error line whatever bytes a
// file holds, and an output the registry cannot write is a usage error before anything is read.
#include <gtest/gtest.h>

#include "cli/cli_run.h"

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

TEST(CliContract, AnOutputWithoutAWritableExtensionIsAUsageError) {
  ScratchDir dir;
  const std::string png = dir.Write("a.png", PngFile());
  const std::string lyr = dir.File("a.lyr");
  ASSERT_EQ(Cli(dir, "compose --base 4x4 " + lyr).status, 0);
  const struct {
    std::string args, output, start;
  } cases[] = {
      {"convert " + png + " ", "out.xyz", "tessaly-cli: \".xyz\" files cannot be written; "},
      {"convert " + png + " ", "out", "tessaly-cli: an output needs an extension; "},
      {"flatten " + lyr + " ", "flat.xyz", "tessaly-cli: \".xyz\" files cannot be written; "},
      {"compose --base 4x4 ", "glyph", "tessaly-cli: an output needs an extension; "},
      {"convert missing.png ", "out.xyz", "tessaly-cli: \".xyz\" files cannot be written; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + c.output);
    Result r = Cli(dir, c.args + dir.File(c.output));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(c.start + "writable extensions: ", 0), 0u) << r.err;
    for (const char* ext : {" PNG,", " JPG,", " LYR "})
      EXPECT_NE(r.err.find(ext), std::string::npos) << "names " << ext << ": " << r.err;
    EXPECT_EQ(Lines(r.err), 1);
    EXPECT_FALSE(fs::exists(dir.File(c.output)));
  }
}

TEST(CliContract, FileBytesInAnErrorAreEscapedSoItStaysOneLine) {
  // A chunk named "a\n\x1b" + "b" that claims 1000 bytes the file does not hold: its name goes
  // into the error.
  Bytes file = PngFile();
  file.resize(33);  // signature and IHDR
  PutBE(file, 1000, 4);
  PutText(file, std::string("a\n\x1b") + "b");
  ScratchDir dir;
  const std::string in = dir.Write("bad\xc3\xa9.png", file);
  Result r = Cli(dir, "convert " + in + " " + dir.File("out.png"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_EQ(r.err, in + ": PNG chunk a\\n\\x1Bb claims 1000 bytes but only 0 remain (truncated)\n");
}

}  // namespace
}  // namespace tessaly::testing
