/*
 * Runs the command-line program as a child process and checks its exit status, stdout and stderr,
 * often down to the exact text. Each test makes its own scratch folder and hands it to Cli, which
 * captures both streams in files there and returns them as a Result. The tests expect 0 for
 * success, 1 when a file cannot be read or written, and 2 for a usage error. Tests that need an
 * image decoded pass their first Result to CodecMissing and skip before asserting on it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/iofixtures.h"
#include "tests/cli/cli_run.h"

using namespace tessaly::testing;
namespace fs = std::filesystem;

namespace {

// True when the run failed only because the codec it needs is not built yet.
bool CodecMissing(const Result& r) {
  // Status 1 also covers real read and write failures, so the message has to match too; otherwise
  // a genuine error would skip the test instead of failing it.
  return r.status == 1 && r.err.find("not available yet") != std::string::npos;
}

}  // namespace

TEST(Cli, HelpAndUsageErrors) {
  ScratchDir dir;
  Result help = Cli(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
  EXPECT_EQ(help.err, "");
  // Cli pastes args into a shell command, so spaces separate the arguments and "" runs the program
  // with none. The message is matched as a substring, which lets the Foo row stop after the first
  // known name.
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"", "no command given"},
      {"rotate a.png", "unknown command \"rotate\""},
      {"layers", "layers needs one layers file"},
      {"flatten a.lyr", "flatten needs a layers file and an output file"},
      {"compose out.png", "compose needs --base FILE or --base WxH"},
      {"compose --base 16x16", "compose needs one output file"},
      {"compose --base 16x16 --key 12345 out.png", "--key needs a colour RRGGBB"},
      {"compose --base 16x16 --layer @1,2 out.png", "--layer needs FILE or FILE@X,Y"},
      {"convert only-one.png", "convert needs an input and an output file"},
      {"convert --set JPEG_Qualty=90 a.png b.jpg", "unknown parameter \"JPEG_Qualty\""},
      {"convert --set JPEG_Quality a.png b.jpg", "--set needs FIELD=VALUE"},
      {"convert --set PNG_Interlaced=yes a.png b.png", "PNG_Interlaced: not a Boolean"},
      {"convert --frame -1 a.png b.png", "--frame needs a non-negative number"},
      {"convert --bogus a.png b.png", "unknown option --bogus"},
      {"info", "info needs at least one file"},
      {"formats extra", "formats takes no file names"},
      {"--global", "--global needs NAME=VALUE"},
      {"--global Quality formats", "--global takes NAME=VALUE, not \"Quality\""},
      {"--global Foo=1 formats", "unknown global setting \"Foo\" (known: DefMinFileSize,"},
      {"--global ColorReductionAlgorithm=3 formats", "takes an integer from -1 to 2, not \"3\""},
      {"--global AutoSetBitDepth=1 formats", "takes true or false, not \"1\""},
  };
  // The accepted side of the last rows above: 2 is the top of the range -1 to 2 where 3 is
  // refused, and true is taken where 1 is not. It also shows that --global may be repeated before
  // the command.
  EXPECT_EQ(
      Cli(dir, "--global ColorReductionAlgorithm=2 --global AutoSetBitDepth=true formats").status,
      0);
  for (const Case& c : cases) {
    Result r = Cli(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    // Exactly one newline, so an error may not drag the whole usage text along.
    EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

TEST(Cli, FormatsListsEveryRow) {
  ScratchDir dir;
  Result text = Cli(dir, "formats");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(Lines(text.out), 27);
  Result json = Cli(dir, "formats --json");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(Lines(json.out), 27);
  // The closing newline is part of the match: each object must end its line, with its keys in this
  // order.
  EXPECT_NE(
      json.out.find("{\"id\":8,\"name\":\"Portable Network Graphics\",\"extensions\":[\"PNG\"],"
                    "\"read\":true,\"write\":true}\n"),
      std::string::npos);
  // R and W say what this build has: cursors are written too, DICOM has no codec here.
  EXPECT_NE(json.out.find("{\"id\":7,\"name\":\"Windows Cursor\",\"extensions\":[\"CUR\"],"
                          "\"read\":true,\"write\":true}\n"),
            std::string::npos);
  EXPECT_NE(json.out.find("\"name\":\"DICOM Medical Image\",\"extensions\":[\"DICOM\",\"DCM\","
                          "\"DIC\",\"V2\"],\"read\":false,\"write\":false}\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("   26  Varnoke Layers               RW  VKN;VARNOKE;LYR\n"),
            std::string::npos)
      << text.out;
}

TEST(Cli, UnreadableInputsNameTheFileAndTheReason) {
  ScratchDir dir;
  const std::string junk = dir.Write("junk.xyz", Filled(200, 'x'));
  const std::string missing = dir.File("missing.png");
  // Both files are bad and both lines are expected in argument order, so info has to carry on
  // after the first failure.
  Result info = Cli(dir, "info " + junk + " " + missing);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, junk + ": unknown file format (invalid)\n" + missing +
                          ": file not found (I/O error)\n");
  Result json = Cli(dir, "info --json " + junk);
  EXPECT_EQ(json.status, 1);
  // With --json the failure is reported on stdout as an object, with reason and cause under
  // separate keys.
  EXPECT_EQ(json.out, "{\"file\":\"" + junk +
                          "\",\"error\":\"unknown file format\",\"cause\":\"invalid\"}\n");
  Result convert = Cli(dir, "convert " + missing + " " + dir.File("out.png"));
  EXPECT_EQ(convert.status, 1);
  EXPECT_EQ(convert.err, missing + ": file not found (I/O error)\n");
  EXPECT_FALSE(fs::exists(dir.File("out.png")));
}

TEST(Cli, InfoJsonKeys) {
  ScratchDir dir;
  const std::string png = dir.Write("dot.png", PngFile());
  Result r = Cli(dir, "info --json " + png);
  if (CodecMissing(r)) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Comparing the whole output fixes the key order and rules out extra keys. The file_type 8 is
  // the id that the formats command lists for PNG.
  EXPECT_EQ(r.out, "{\"file\":\"" + png +
                       "\",\"file_type\":8,\"format\":\"Portable Network Graphics\",\"width\":1,"
                       "\"height\":1,\"bits_per_sample\":8,\"samples_per_pixel\":3,"
                       "\"image_count\":1,\"dpi_x\":300,\"dpi_y\":300,\"pixel_format\":\"vk24RGB\","
                       "\"has_alpha\":false}\n");
}

TEST(Cli, ConvertIsQuietAndFailedWritesKeepTheOldFile) {
  ScratchDir dir;
  const std::string png = dir.Write("dot.png", PngFile());
  Result ok = Cli(dir, "convert --set PNG_Compression=9 " + png + " " + dir.File("copy.png"));
  if (CodecMissing(ok)) GTEST_SKIP() << ok.err;
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out + ok.err, "");
  EXPECT_TRUE(fs::exists(dir.File("copy.png")));

  // These four bytes are a marker: if convert opened the target before refusing it, they would be
  // gone.
  const Bytes old = {'k', 'e', 'e', 'p'};
  const std::string wmf = dir.Write("picture.wmf", old);
  Result noWriter = Cli(dir, "convert " + png + " " + wmf);
  EXPECT_EQ(noWriter.status, 2);  // no writer for the extension: a usage error
  // rfind with position 0 can only match at the very start, so a result of 0 means "begins with".
  EXPECT_EQ(noWriter.err.rfind("tessaly-cli: \".wmf\" files cannot be written; writable "
                               "extensions: ",
                               0),
            0u)
      << noWriter.err;
  EXPECT_EQ(ReadFile(wmf), old);

  // The folder is never created, so the extension is writable but the file is not: status 1 rather
  // than 2, and the message names the output.
  const std::string nowhere = dir.File("missing/out.png");
  Result noFolder = Cli(dir, "convert " + png + " " + nowhere);
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_EQ(noFolder.err.rfind(nowhere + ": ", 0), 0u) << noFolder.err;
  EXPECT_EQ(Lines(noFolder.err), 1);
}

TEST(Cli, ConvertAppliesTheParametersTheOutputShows) {
  ScratchDir dir;
  const std::string png = dir.Write("dot.png", PngFile());
  const std::string jpg = dir.File("dot.jpg");
  Result r = Cli(
      dir, "convert --set JPEG_Quality=50 --set JPEG_ColorSpace=ioJPEG_GRAYLEV " + png + " " + jpg);
  if (CodecMissing(r)) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "no identify";
  const fs::path out = dir.path() / "identify.txt";
  ASSERT_EQ(
      std::system(
          ("identify -format '%m %w %h %Q %[channels]' " + jpg + " >" + out.string()).c_str()),
      0);
  // Thirteen characters reach just the first letter of the channel list, so "gray" passes and
  // "srgb" fails, while 50 confirms the quality setting.
  EXPECT_EQ(Slurp(out).substr(0, 13), "JPEG 1 1 50 g");
}
