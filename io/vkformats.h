// The process-wide registry of file formats and the mapping from file names to formats.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "io/codecs/vkcodecrow.h"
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

// One registry row: the codec row of a built-in format (InternalFormat, Codec filled from the
// format's folder), or a plug-in row whose functions read, write, test and count. For built-in
// rows ReadFunction and WriteFunction are placeholders whose presence only says the format is
// read or written at all (the registry's R and W); the component runs Codec's entries, and
// ReaderAvailable/WriterAvailable say whether this build has them.
struct TVkFileFormatInfo {
  TIOFileType FileType = ftUnknown;
  std::string FullName;
  std::string Extensions;  // upper case, without dots, ";"-separated
  bool InternalFormat = false;
  TIOReadFunction ReadFunction;
  TIOWriteFunction WriteFunction;
  TIOTryFunction TryFunction;
  TIOCountFunction CountFunction;
  TVkCodecRow Codec;  // built-in rows only

  bool CanRead() const { return static_cast<bool>(ReadFunction); }
  bool CanWrite() const { return static_cast<bool>(WriteFunction); }
  bool ReaderAvailable() const { return InternalFormat ? Codec.CanRead() : CanRead(); }
  bool WriterAvailable() const { return InternalFormat ? Codec.CanWrite() : CanWrite(); }
};

// The rows in registration order (built once, on first use). A deque keeps row addresses
// stable when plug-in rows are added.
std::deque<TVkFileFormatInfo>& FileFormatRegistry();
// Adds a plug-in row (InternalFormat False) at the end; an existing row of that id is replaced.
void RegisterFileFormat(TVkFileFormatInfo info);
void UnregisterFileFormat(TIOFileType FileType);

// Gives the built-in row of FileType the reader and writer of a layer above the codecs (the
// layers file's, attached by the I/O component).
void AttachCodecEntries(TIOFileType FileType, TVkCodecReadFn Read, TVkCodecWriteFn Write);

// Null for 0 or an unknown id.
const TVkFileFormatInfo* FindFormatById(TIOFileType FileType);
// The codec row of a built-in format: the registry's (with attached entries) or, for the
// identifiers without a registry row (AVI, HD Photo...), the folder's. Null when there is none.
const TVkCodecRow* FindCodecRow(TIOFileType FileType);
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
