// Helpers for the TGA, PCX, Netpbm, WBMP and DCX tests: loading and saving bytes through the I/O
// component, pixel comparison, the corpus folder and peer tools.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "io/vkiotypes.h"
#include "support/codec_test_support.h"

namespace tessaly::smalltest {

using Bytes = std::vector<uint8_t>;

struct TLoaded {
  bool ok = false;
  std::string error;
  TVkBitmap bitmap;
  TIOParams params;
};

// Loads bytes through TVarnokeIO::LoadFromStream with the given format (0: by content);
// Setup adjusts the parameters first (ImageIndex, NativePixelFormat).
TLoaded Load(const Bytes& bytes, TIOFileType type,
             const std::function<void(TIOParams&)>& Setup = nullptr);
// LoadFile without a type goes by the extension, then by content (as the editor's Open).
TLoaded LoadFile(const std::string& path, TIOFileType type = ftUnknown,
                 const std::function<void(TIOParams&)>& Setup = nullptr);
// Saves a copy of the bitmap (its alpha channel too) through TVarnokeIO::SaveToStream; Setup
// sets the parameters first. An empty result means the save failed (reason in *error).
Bytes Save(const TVkBitmap& bitmap, TIOFileType type,
           const std::function<void(TIOParams&)>& Setup = nullptr, std::string* error = nullptr);
// The same through TVarnokeIO::SaveToFile (the format by the extension): files keep some pixel
// formats a stream reduces to 24 bits. False when the save failed (reason in *error).
bool SaveFile(const TVkBitmap& bitmap, const std::string& path,
              const std::function<void(TIOParams&)>& Setup = nullptr, std::string* error = nullptr);

// A 24-bit test image of w x h with runs, gradients and noise, and a few distinct colours when
// colours > 0.
TVkBitmap Pattern(int w, int h, int colours = 0);
// The 8-bit RGBA of a pixel (alpha 255 without an alpha channel).
TRGBA RGBAAt(TVkBitmap& b, int x, int y);
// "" when both images have the same size and every pixel's RGBA agrees (within Tolerance per
// channel) after Map is applied to the expected one; else the first difference.
std::string SamePixels(TVkBitmap& actual, TVkBitmap& expected,
                       const std::function<TRGBA(TRGBA)>& Map = nullptr, int Tolerance = 0);

// The corpus folder, or "" when there is none.
std::string CorpusRoot();
bool HavePillow();
// Peer tools, scratch files and file bytes come from the shared test support.
using testing::HaveTool;
using testing::ReadFile;
using testing::RunCommand;
using testing::TempPath;
using testing::WriteFile;

}  // namespace tessaly::smalltest
