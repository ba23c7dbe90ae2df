// The process-wide registry of file formats and the mapping from file names to formats.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "io/vkiotypes.h"

namespace tessaly {

class TStream;
class TVkBitmap;
class TIOParams;
struct TProgressRec;

using TIOReadFunction = std::function<void(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                                           bool Preview, TProgressRec& Progress)>;
using TIOWriteFunction = std::function<void(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                                            TProgressRec& Progress)>;
using TIOTryFunction = std::function<bool(TStream& Stream)>;
using TIOCountFunction = std::function<int(const std::string& FileName)>;

// One registry row. For built-in rows (InternalFormat) ReadFunction and WriteFunction are
// placeholders whose presence only says the format can be read or written; the component
// dispatches those formats to their own loaders and savers.
struct TVkFileFormatInfo {
  TIOFileType FileType = ftUnknown;
  std::string FullName;
  std::string Extensions;  // upper case, without dots, ";"-separated
  bool InternalFormat = false;
  TIOReadFunction ReadFunction;
  TIOWriteFunction WriteFunction;
  TIOTryFunction TryFunction;
  TIOCountFunction CountFunction;

  bool CanRead() const { return static_cast<bool>(ReadFunction); }
  bool CanWrite() const { return static_cast<bool>(WriteFunction); }
};

// The rows in registration order (built once, on first use). A deque keeps row addresses
// stable when plug-in rows are added.
std::deque<TVkFileFormatInfo>& FileFormatRegistry();
// Adds a plug-in row (InternalFormat False) at the end; an existing row of that id is replaced.
void RegisterFileFormat(TVkFileFormatInfo info);
void UnregisterFileFormat(TIOFileType FileType);

// Null for 0 or an unknown id.
const TVkFileFormatInfo* FindFormatById(TIOFileType FileType);
// The first row (registration order) listing Ext (with or without a leading "."), compared
// case-insensitively; null for an empty extension.
const TVkFileFormatInfo* FindFormatByExtension(const std::string& Ext);
// The writer choice of SaveToFile (fixed list order, then the registry, else 0).
TIOFileType FormatFromExtension(const std::string& FileName);

// The format SaveToFile writes: Requested when above 0, else FormatFromExtension, else the
// format last read (LastRead), else JPEG.
TIOFileType ChooseSaveFormat(const std::string& FileName, TIOFileType Requested,
                             TIOFileType LastRead);

// Extension of the last path component, with its "." ("" when there is none).
std::string ExtractFileExt(const std::string& FileName);
// Whether Ext (with its leading ".") is one of the "*.EXT" entries of a ";"-separated pattern
// list; "*.*" matches everything, an empty extension or a lone "." nothing.
bool ExtensionMatches(const std::string& Ext, const std::string& Patterns);

// Plug-in engines this build could use; none is present.
constexpr bool kPDFEngineAvailable = false;

}  // namespace tessaly
