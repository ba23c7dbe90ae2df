// tessaly-cli formats [--json]: the registry rows, with R and W where this build reads and writes.
#include <cstdio>
#include <filesystem>

#include "cli/clijson.h"
#include "cli/commands.h"
#include "io/vkformats.h"

namespace tessaly::cli {

namespace {

// Turns a list separated by semicolons into a JSON array: "tif;tiff" gives ["tif","tiff"] and an
// empty list gives []. A semicolon at the end adds no empty entry, because start has then reached
// the size.
std::string ExtensionArray(const std::string& list) {
  std::string json = "[";
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    // Anything longer than the opening bracket means an entry is already there.
    if (json.size() > 1) json += ",";
    json += JsonString(list.substr(start, end - start));
    start = end + 1;
  }
  return json + "]";
}

}  // namespace

void RequireWritableOutput(const std::string& out) {
  // The extension alone decides here, so an ordinary output need not exist yet.
  const TVkFileFormatInfo* row = FindFormatById(FormatFromExtension(out));
  if (row != nullptr && row->CanWrite()) return;
  // An existing device or FIFO (/dev/stdout, a pipe) has no extension to go by: it gets the
  // format the engine picks, the input's.
  std::error_code ec;
  // The error_code form does not throw, so a path that cannot be examined falls through to the
  // usage error. Links are followed and judged by their target.
  const std::filesystem::file_status st = std::filesystem::status(out, ec);
  if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
      !std::filesystem::is_directory(st))
    return;
  std::string writable;
  for (const TVkFileFormatInfo& r : FileFormatRegistry()) {
    if (!r.CanWrite() || !r.WriterAvailable() || r.Extensions.empty()) continue;
    std::string list = r.Extensions;
    // Ends because the replacement holds no semicolon; "jpg;jpeg" becomes "jpg, jpeg".
    for (size_t at; (at = list.find(';')) != std::string::npos;) list.replace(at, 1, ", ");
    writable += (writable.empty() ? "" : ", ") + list;
  }
  const std::string ext = ExtractFileExt(out);
  throw UsageError(std::string(ext.empty() ? "an output needs an extension"
                                           : "\"" + ext + "\" files cannot be written") +
                   "; writable extensions: " + writable);
}

int RunFormats(Args& args) {
  const bool json = args.Flag("--json");
  if (!args.Operands().empty()) throw UsageError("formats takes no file names");
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    if (json) {
      // Each format is an object on its own line, not an element of one enclosing array.
      JsonObject o;
      o.Add("id", row.FileType)
          .Add("name", row.FullName)
          .AddRaw("extensions", ExtensionArray(row.Extensions))
          .Add("read", row.ReaderAvailable())
          .Add("write", row.WriterAvailable());
      std::printf("%s\n", o.Text().c_str());
    } else {
      // The widths pad but do not cut, so a name over 28 characters pushes the later columns
      // right.
      std::printf("%5d  %-28s %c%c  %s\n", row.FileType, row.FullName.c_str(),
                  row.ReaderAvailable() ? 'R' : '-', row.WriterAvailable() ? 'W' : '-',
                  row.Extensions.c_str());
    }
  }
  return 0;
}

}  // namespace tessaly::cli
