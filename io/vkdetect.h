// Detection of a file format from the content of a stream or file.
#pragma once

#include <cstdint>
#include <string>

#include "io/vkiotypes.h"

namespace tessaly {

class TStream;

// The content tests in their fixed order on the bytes from the current position; 0 when nothing
// matches. The position is restored. The tests are the codec rows' Detect steps, run by their
// Order, with the plug-in rows' TryFunction after every built-in test but the late ones.
TIOFileType DetectStreamFormat(TStream& Stream);

// Content combined with the extension. Mode 0: content only (a plug-in row of the extension
// wins); Mode 1: the content must agree with the extension (ICO/CUR take the extension's type);
// Mode 2: content, else the extension. 0 for an empty name or a missing file.
TIOFileType DetectFileFormat(const std::string& FileName, int Mode);

// Whether the program should try to load FileName: media names answer MediaAnswer; otherwise
// True when the extension has a readable registry row.
bool CanReadFile(const std::string& FileName, bool MediaAnswer);

// Frames, pages or icons of a file, for warning about multi-frame files.
int FileFrameCount(const std::string& FileName);

// The position of the JPEG start marker beginning within the next 150 bytes, or -1 (the stream
// position is restored).
int64_t FindJPEGStartMarker(TStream& Stream);

}  // namespace tessaly
