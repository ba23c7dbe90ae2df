// tessaly-cli: the engine without a window. Quiet on success; errors name the file and reason.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cliglobals.h"
#include "cli/clijson.h"
#include "cli/commands.h"
#include "io/varnokeio.h"

namespace tessaly::cli {

namespace {

// Turns the command line into one command run and an exit status. Main first consumes the leading
// --global pairs, so engine settings are in place before a command starts, then answers help
// requests, and last hands the remaining arguments to a single Run function whose return value
// becomes the exit status. Usage mistakes travel as UsageError and end in status 2; other standard
// exceptions end in 1. FileError reports a file that failed and returns 1, so a caller can return
// its result directly. It escapes its text through Printable first, which keeps each report on one
// line.
constexpr const char* kUsage =
    "usage: tessaly-cli [--global NAME=VALUE]... COMMAND ...\n"
    "  tessaly-cli formats [--json]                       registry rows: id, name, extensions, "
    "read, write\n"
    "  tessaly-cli info [--json] [--decode] [--frame N] FILE...\n"
    "                                                     what the reader found (--decode: from\n"
    "                                                     every pixel, not the header alone)\n"
    "  tessaly-cli convert [--frame N] [--native] [--set FIELD=VALUE]... IN OUT\n"
    "  tessaly-cli layers [--json] FILE.lyr               the layers of a layers file\n"
    "  tessaly-cli flatten FILE.lyr OUT                   all layers merged, written by extension\n"
    "  tessaly-cli compose --base FILE|WxH [--layer FILE[@X,Y]]... [--shadow] [--key RRGGBB]\n"
    "                      [--set FIELD=VALUE]... OUT\n"
    "  tessaly-cli frames insert|replace|delete FILE [--at N] [IMAGE]\n"
    "\n"
    "convert loads IN by extension, then by content, applies each --set to the I/O parameters\n"
    "(field names such as JPEG_Quality=90, BMP_Compression=ioBMP_RLE, BitsPerSample=4;\n"
    "enumerations by value name or ordinal, Booleans true/false, colours RRGGBB, lists a|b,\n"
    "ICO_Sizes=16x16,32x32) and saves OUT by its extension. --frame N picks frame, page or icon "
    "N;\n"
    "--native keeps the file's pixel format.\n"
    "\n"
    "compose puts the base image (or a WxH transparent picture) in layer 0 and each --layer\n"
    "above it at X,Y with its own alpha; --shadow gives every layer the editor's Add Shadow.\n"
    "OUT.lyr is written as a layers file; any other OUT gets every layer merged, then --key\n"
    "makes that exact colour transparent; --set tunes the writer as for convert.\n"
    "\n"
    "frames edits FILE in place (GIF): insert puts IMAGE before frame N (default: after the\n"
    "last), replace puts it in the place of frame N, delete removes frame N.\n"
    "\n"
    "--global sets one engine setting for this run, e.g. ColorReductionAlgorithm=2 (the\n"
    "network's palette refined by k-means passes) or ColorReductionQuality=100; settings:\n"
    "DefMinFileSize, AutoFragmentBitmap, AutoLocateOnDisk, RedToGrayCoef, GreenToGrayCoef,\n"
    "BlueToGrayCoef, UseCMYKProfile, ColorReductionAlgorithm, ColorReductionQuality,\n"
    "AutoSetBitDepth, DefaultDPIX, DefaultDPIY, TempPath, SystemColors,\n"
    "LayerShadowAlphaThreshold, DefaultPreviewsZoomFilter.\n"
    "\n"
    "exit status: 0 done, 1 a file could not be read or written, 2 usage error\n";

// Length of the well-formed UTF-8 sequence (2 to 4 bytes) at s[i], or 0.
size_t Utf8SequenceAt(const std::string& s, size_t i) {
  // Plain char may be signed, and a byte such as 0xC3 would then be negative and match none of the
  // ranges below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 lie beyond the last
  // Unicode code point, so they get 0, as do ASCII and continuation bytes.
  const size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                  : 0;
  // This bound must be tested before the loop, which reads up to s[i + n - 1]; a sequence cut off
  // by the end of the string counts as malformed.
  if (n == 0 || i + n > s.size()) return 0;
  // Each following byte must have the form 10xxxxxx: C3 A9 gives 2, while C3 41 gives 0.
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

// Bytes that are not printable ASCII as escapes (\n, \t, \r, \xHH), so that an error stays
// one line whatever bytes a file brings into it. KeepUtf8 keeps well-formed UTF-8 (file names
// the user typed).
std::string Printable(const std::string& s, bool KeepUtf8) {
  std::string out;
  // Only a starting size: one escaped byte can grow to four characters.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A backslash is printable and passes unchanged, so the result is meant for reading and cannot
    // be decoded back reliably.
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == '\n' || c == '\t' || c == '\r') {
      out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
    } else if (const size_t n = KeepUtf8 && c >= 0x80 ? Utf8SequenceAt(s, i) : 0; n > 0) {
      // The loop adds the last step itself, hence n - 1. Without KeepUtf8, n is 0 and the same
      // bytes C3 A9 come out as \xC3\xA9.
      out.append(s, i, n);
      i += n - 1;
    } else {
      // An escape takes four characters and a terminator. That holds because c is unsigned and so
      // never prints more than two hex digits.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

int FileError(const std::string& file, const std::string& reason, TIOErrorCause cause, bool json) {
  // A failure reported without a cause is named as iecInvalid, so the message never claims that
  // there was no error.
  const char* name = ErrorCauseName(cause == iecNone ? iecInvalid : cause);
  // The file name keeps its UTF-8; the reason may carry bytes out of a damaged file, so everything
  // beyond ASCII in it is escaped.
  const std::string where = Printable(file, true), why = Printable(reason, false);
  std::fprintf(stderr, "%s: %s (%s)\n", where.c_str(), why.c_str(), name);
  if (json) {
    // The object goes to stdout in addition to the stderr line, and holds the same escaped
    // strings.
    JsonObject o;
    o.Add("file", where).Add("error", why).Add("cause", name);
    std::printf("%s\n", o.Text().c_str());
  }
  return 1;
}

int FileError(const std::string& file, const TVarnokeIO& io, const char* fallback, bool json) {
  // The fallback stands in only when io recorded no message, and must not be null in that case.
  // The cause still comes from io.
  return FileError(file, io.LastError().empty() ? std::string(fallback) : io.LastError(),
                   io.LastErrorCause(), json);
}

int Main(int argc, char** argv) {
  int first = 1;  // the command, after any --global NAME=VALUE
  try {
    // Each setting takes two arguments. The loop stops at the first other word, so a --global
    // placed after the command is left to that command's own arguments.
    for (; first < argc && std::strcmp(argv[first], "--global") == 0; first += 2) {
      if (first + 1 >= argc) throw UsageError("--global needs NAME=VALUE");
      ApplyGlobalSetting(argv[first + 1]);
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tessaly-cli: %s (see tessaly-cli --help)\n", e.what());
    return 2;
  }
  // Without a command, first equals argc and first + 1 would point past the end of argv. With argc
  // 1, min(2, 1) gives 1 and the list is empty.
  std::vector<std::string> rest(argv + std::min(first + 1, argc), argv + argc);
  const std::string command = first < argc ? argv[first] : "";
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Help wins wherever it appears after the command, before Args sees the list, so it is answered
  // even when the other arguments are wrong.
  for (const std::string& a : rest)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  try {
    // Built inside the try block, so that a UsageError from parsing gets the same report and
    // status as one from a command.
    Args args(command, rest);
    if (command == "formats") return RunFormats(args);
    if (command == "info") return RunInfo(args);
    if (command == "convert") return RunConvert(args);
    if (command == "layers") return RunLayers(args);
    if (command == "flatten") return RunFlatten(args);
    if (command == "compose") return RunCompose(args);
    if (command == "frames") return RunFrames(args);
    // Reached both when no command was typed and when it was an empty string.
    if (command.empty()) throw UsageError("no command given");
    throw UsageError("unknown command \"" + command + "\"");
  } catch (const UsageError& e) {
    // The message can quote what the user typed, such as the unknown command above, so UTF-8 is
    // kept here but not in the general handler below.
    std::fprintf(stderr, "tessaly-cli: %s (see tessaly-cli --help)\n",
                 Printable(e.what(), true).c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessaly-cli: %s\n", Printable(e.what(), false).c_str());
    return 1;
  }
}

}  // namespace tessaly::cli

int main(int argc, char** argv) {
  return tessaly::cli::Main(argc, argv);
}
