// The per-format reader and writer steps the I/O component runs inside its common load and save
// steps, taken from the format's codec row: the stream header, the save-time conversion, the
// reader or writer, and the failure of a format whose codec is missing.
#pragma once

#include "io/vkcodec.h"

namespace tessaly {

// Converts the bitmap to 24 bits unless it is 1-bit or 24-bit (or 48-bit with Keep48): the form
// the savers of TGA, PCX, ICO, JPEG, WBMP and Netpbm and the registry's writers work on.
void ConvertUnless1Or24(TVkBitmap& Bitmap, bool Keep48 = false);

// The built-in formats saved by a writer of their own (CUR has none and goes to the registry,
// like the formats without a codec in this system).
bool HasOwnSaver(TIOFileType FileType);

// Runs the reader of a built-in format at the stream position; a 12-byte stream header before
// a JPEG, TIFF or PCX image is skipped and the stream is left after the image. Answers the
// format's count (TIFF pages, GIF frames; 1 otherwise). Mask receives a transparency mask.
// ParamsOnly reads the header into Params and leaves the bitmap alone.
int RunReader(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
              TProgressRec& Progress, TIOMaskPtr& Mask, bool ParamsOnly = false);

// Runs the writer of a built-in format with the format's own preparation of the bitmap (some
// convert it to 24 bits). StreamHeader writes the 12-byte header before JPEG, TIFF and PCX.
// ToFile: the target is a file (the Netpbm file saver keeps 48-bit images).
void RunWriter(TIOFileType FileType, TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
               TProgressRec& Progress, bool StreamHeader, bool ToFile);

// Fails Progress the way a format without the entry fails: "... is not available yet" while its
// codec is to come, "... is not supported by this build" when this system has none, and
// "... is not supported" when the format is never read (or written).
void FailMissingEntry(TIOFileType FileType, const TProgressRec& Progress, bool Writing);

}  // namespace tessaly
