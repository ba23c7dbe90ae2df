/*
 * Holds the list of known formats and answers lookups by id or by extension. The list is built
 * from the codec rows on first use, and plug-ins then add, replace or remove rows in it. Lookups
 * walk it from the front, so where two rows share an extension the earlier one wins. Choosing a
 * format for saving tries the codec rows in their own save order first and the registry after
 * that. Extensions set for the system codec are answered before either order is looked at.
 */
#include "io/vkformats.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "io/ioparams.h"
#include "io/vkprogress.h"

namespace tessaly {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Built-in rows never run these: the component runs the codec row's entries.
void BuiltInReadPlaceholder(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& progress) {
  progress.Fail(iecUnsupported, "built-in format read through the registry");
}
void BuiltInWritePlaceholder(TStream&, TVkBitmap&, TIOParams&, TProgressRec& progress) {
  progress.Fail(iecUnsupported, "built-in format written through the registry");
}
// Detection runs the codec rows' own tests, so this one must not match; otherwise the registry
// pass would answer the first built-in row for any stream that reaches it.
bool BuiltInTry(TStream&) {
  return false;
}

// The codec rows in the order of one of their places (rows without that place left out).
std::vector<const TVkCodecRow*> RowsBy(int TVkCodecRow::*order) {
  std::vector<const TVkCodecRow*> rows;
  for (const TVkCodecRow* r : BuiltInCodecRows())
    if (r->*order > 0) rows.push_back(r);
  std::stable_sort(rows.begin(), rows.end(), [order](const TVkCodecRow* a, const TVkCodecRow* b) {
    return a->*order < b->*order;
  });
  return rows;
}

std::deque<TVkFileFormatInfo> BuildRegistry() {
  std::deque<TVkFileFormatInfo> rows;
  for (const TVkCodecRow* r : RowsBy(&TVkCodecRow::RegistryOrder)) {
    TVkFileFormatInfo info;
    info.FileType = r->FileType;
    info.FullName = r->FullName;
    info.Extensions = r->Extensions;
    info.InternalFormat = true;
    if (r->RegistryRead) info.ReadFunction = BuiltInReadPlaceholder;
    if (r->RegistryWrite) info.WriteFunction = BuiltInWritePlaceholder;
    info.TryFunction = BuiltInTry;
    // The row is copied, so entries attached later change the registry's copy and leave the
    // folder's row as it is.
    info.Codec = *r;
    rows.push_back(std::move(info));
  }
  return rows;
}

// Whether Ext (without a dot) is one of the ";"-separated entries, ignoring case.
bool ListHasExtension(const std::string& list, const std::string& ext) {
  const std::string wanted = Upper(ext);
  size_t start = 0;
  // For "JPG;JPEG" the entries are cut at 0 to 3 and 4 to 8, then start becomes 9 and the loop
  // ends. Empty entries are passed over by the end > start test.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && Upper(list.substr(start, end - start)) == wanted) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::deque<TVkFileFormatInfo>& FileFormatRegistry() {
  static std::deque<TVkFileFormatInfo> registry = BuildRegistry();
  return registry;
}

void RegisterFileFormat(TVkFileFormatInfo info) {
  info.InternalFormat = false;
  auto& rows = FileFormatRegistry();
  for (auto& row : rows) {
    if (row.FileType == info.FileType) {
      // Replacing in place keeps the row's position and address. If the old row was built in,
      // FindCodecRow answers null for this id while the plug-in row stands.
      row = std::move(info);
      return;
    }
  }
  rows.push_back(std::move(info));
}

void UnregisterFileFormat(TIOFileType FileType) {
  auto& rows = FileFormatRegistry();
  // Rows behind a removed one move forward, so row pointers obtained before this call must not be
  // used after it.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const TVkFileFormatInfo& r) {
                              return r.FileType == FileType && !r.InternalFormat;
                            }),
             rows.end());
}

void AttachCodecEntries(TIOFileType FileType, TVkCodecReadFn Read, TVkCodecWriteFn Write) {
  for (auto& row : FileFormatRegistry()) {
    if (row.FileType != FileType || !row.InternalFormat) continue;
    // A null Read or Write leaves the format without that entry, and RunReader or RunWriter then
    // fails it.
    row.Codec.Read = Read;
    row.Codec.Write = Write;
  }
}

const TVkFileFormatInfo* FindFormatById(TIOFileType FileType) {
  if (FileType == ftUnknown) return nullptr;
  for (const auto& row : FileFormatRegistry())
    if (row.FileType == FileType) return &row;
  return nullptr;
}

const TVkCodecRow* FindCodecRow(TIOFileType FileType) {
  if (FileType == ftUnknown) return nullptr;
  if (const TVkFileFormatInfo* row = FindFormatById(FileType))
    return row->InternalFormat ? &row->Codec : nullptr;
  for (const TVkCodecRow* r : BuiltInCodecRows())
    if (r->FileType == FileType) return r;
  return nullptr;
}

const TVkFileFormatInfo* FindFormatByExtension(const std::string& Ext) {
  std::string ext = Ext;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty()) return nullptr;
  // This comes before the rows, so a system codec extension hides a row listing the same one; the
  // answer is null when ftOTHER has no row.
  if (ExtensionMatches("." + ext, IODefaults().SystemCodecFileTypes))
    return FindFormatById(ftOTHER);
  for (const auto& row : FileFormatRegistry())
    if (ListHasExtension(row.Extensions, ext)) return &row;
  return nullptr;
}

std::string ExtractFileExt(const std::string& FileName) {
  const size_t slash = FileName.find_last_of('/');
  const size_t dot = FileName.find_last_of('.');
  // "a.b/c" has its last dot before the slash and gives "", while "x.tar.gz" gives ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return FileName.substr(dot);
}

bool ExtensionMatches(const std::string& Ext, const std::string& Patterns) {
  // An empty extension (or a lone ".") matches nothing, not even "*.*".
  if (Ext.empty() || Ext == ".") return false;
  const std::string list = Lower(Patterns);
  if (list == "*.*" || list == "*.*;") return true;
  std::string ext = Lower(Ext);
  // A missing dot is added, so "PNG" and ".png" are both sought as ";*.png;".
  if (ext[0] != '.') ext.insert(0, ".");
  // Whole entries only: ".ng" must not match "*.png".
  return (";" + list + ";").find(";*" + ext + ";") != std::string::npos;
}

TIOFileType FormatFromExtension(const std::string& FileName) {
  const std::string ext = ExtractFileExt(FileName);
  if (ExtensionMatches(ext, IODefaults().SystemCodecFileTypes)) return ftOTHER;
  if (ext.size() > 1) {
    // This order is taken once from the codec rows, so registering a plug-in does not change it;
    // extensions only a plug-in lists are found by the registry lookup below.
    static const std::vector<const TVkCodecRow*> saveOrder = RowsBy(&TVkCodecRow::SaveOrder);
    for (const TVkCodecRow* r : saveOrder) {
      if (!ListHasExtension(r->Extensions, ext.substr(1))) continue;
      // Without the engine a PDF name answers ftUnknown at once and the registry is not asked, so
      // ChooseSaveFormat moves on to the format last read.
      if (r->FileType == ftPDF && !kPDFEngineAvailable) return ftUnknown;
      return r->FileType;
    }
  }
  const TVkFileFormatInfo* row = FindFormatByExtension(ext);
  return row != nullptr ? row->FileType : ftUnknown;
}

TIOFileType ChooseSaveFormat(const std::string& FileName, TIOFileType Requested,
                             TIOFileType LastRead) {
  // Zero and negative requests both count as no choice.
  if (Requested >= 1) return Requested;
  const TIOFileType byName = FormatFromExtension(FileName);
  if (byName != ftUnknown) return byName;
  return LastRead != ftUnknown ? LastRead : ftJPEG;
}

}  // namespace tessaly
