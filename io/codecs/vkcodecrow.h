// How one file format plugs into the I/O component: one row, defined in the format's own folder.
// The registry is the list of these rows; a plug-in row (RegisterFileFormat) is a registry row of
// the same kind with functions in place of the codec entries. A format whose codec is not built
// has a row without Read and Write: it is detected and listed, and loading or saving it fails
// with "... is not available yet".
//
// Adding a format: a folder io/codecs/<folder>/ holding the codec and <folder>_row.cpp, which
// defines `const TVkCodecRow& CodecRow_<name>()` in namespace tessaly (name usually the folder;
// a folder serving several formats defines one such function per format, as ico/ does for ICO
// and CUR and foreign/ for the formats without a codec in this system). The build finds every
// such function in the row files and lists it in BuiltInCodecRows(); nothing else is edited.
//
// Every function member may be null. Readers and writers follow the conventions of io/vkcodec.h
// (failure through Progress.Fail with a cause, never by throwing; allocation only after
// CheckImageAllocation agreed).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/vkcodec.h"
#include "io/vkiotypes.h"

namespace tessaly {

class TStream;
class TVkBitmap;
class TIOParams;

// Reads one image at the stream position. Length is the number of bytes that belong to the
// image (the rest of the stream when unknown). ParamsOnly fills Params from the header without
// decoding pixels (and without allocating the raster). A transparency mask goes to Mask.
// Answers the format's count of images in the file (frames, pages, icons; 1 for one image).
using TVkCodecReadFn = int (*)(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                               TProgressRec& Progress, TIOMaskPtr& Mask, int64_t Length,
                               bool ParamsOnly);
// Writes the whole image at the stream position. ToFile: the target is a file (not a stream).
using TVkCodecWriteFn = void (*)(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                                 TProgressRec& Progress, bool ToFile);
// The save-time conversion the writer expects (for example ConvertUnless1Or24), run on the
// component's copy of the bitmap before Write.
using TVkCodecPrepareFn = void (*)(TVkBitmap& Bitmap, TIOParams& Params, bool ToFile);
// Frames, pages or icons in the file at the stream position; 0 when it is not one of ours.
using TVkCodecCountFn = int (*)(TStream& Stream);

// One fact of one frame for `tessaly-cli info --json`: a key and its JSON value text (a number,
// true/false, or an already quoted and escaped string).
struct TVkFrameFact {
  std::string Key;
  std::string Json;
};
using TVkFrameFacts = std::vector<TVkFrameFact>;
// What each image of the file is (ICO entries' size and bits, GIF frames' delay, disposal and
// position, TIFF pages' size, compression, photometric and bits), read from headers only.
using TVkCodecDescribeFn = std::vector<TVkFrameFacts> (*)(TStream& Stream);

// Frame editing on a whole file held in In, the new file written to Out (the component's safe
// save puts Out in place only when everything succeeded). Index is 0-based; for Insert an index
// equal to the count appends.
using TVkCodecInsertFn = void (*)(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params,
                                  int Index, TProgressRec& Progress);
using TVkCodecReplaceFn = TVkCodecInsertFn;
using TVkCodecDeleteFn = void (*)(TStream& In, TStream& Out, int Index, TProgressRec& Progress);

// A content test of the detection chain. It reads from the stream position (the chain puts the
// position back) and answers the format it recognises, or ftUnknown. A row may contribute several
// tests at different places of the chain (PCX has three, JPEG two); Order is the test's place.
using TVkSniffFn = TIOFileType (*)(TStream& Stream);
struct TVkDetectStep {
  int Order = 0;
  TVkSniffFn Sniff = nullptr;
};

struct TVkCodecRow {
  TIOFileType FileType = ftUnknown;
  const char* FullName = "";
  const char* Extensions = "";  // upper case, without dots, ";"-separated
  int RegistryOrder = 0;        // place among the registry's rows; 0: no registry row (AVI)
  int SaveOrder = 0;            // place in SaveToFile's choice by extension; 0: not listed there
  std::vector<TVkDetectStep> Detect;
  const char* StreamHeaderId = nullptr;  // the 12-byte stream header's id, when it has one
  // A file of this format saved again with the parameters it was read with keeps every pixel and
  // alpha value (GIF: within its palette). The round-trip tests hold every such row to that.
  bool Lossless = false;
  // The largest width or height the format can store (0: no limit of its own); the writer fits
  // a larger picture into it.
  int MaxSide = 0;
  // The registry's R and W: whether the format is read and written at all (CUR is never written,
  // PostScript never read). Read and Write below say whether this build has the code for it.
  bool RegistryRead = true;
  bool RegistryWrite = true;
  // A format this system has no codec for (DICOM, metafiles, PDF...): loading and saving fail
  // with "... is not supported by this build" rather than "... is not available yet".
  bool NoCodec = false;

  TVkCodecReadFn Read = nullptr;
  TVkCodecWriteFn Write = nullptr;
  TVkCodecPrepareFn Prepare = nullptr;
  TVkCodecCountFn Count = nullptr;
  TVkCodecDescribeFn Describe = nullptr;
  TVkCodecInsertFn InsertFrame = nullptr;
  TVkCodecReplaceFn ReplaceFrame = nullptr;
  TVkCodecDeleteFn DeleteFrame = nullptr;

  bool CanRead() const { return Read != nullptr; }
  bool CanWrite() const { return Write != nullptr; }
};

// Every row found in io/codecs/*/*_row.cpp (generated by the build), in no particular order.
std::span<const TVkCodecRow* const> BuiltInCodecRows();

}  // namespace tessaly
