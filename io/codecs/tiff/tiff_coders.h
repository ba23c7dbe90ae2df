// The TIFF data coders: each turns one strip or tile of compressed bytes into its uncompressed
// bytes (and back, for the writer's compressions). Decoders never write past Expected bytes of
// output and never read past the input; they answer how far they got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

// How a decoder ended.
enum TTiffDecodeStatus : uint8_t {
  tdsOk,       // the output is complete
  tdsShort,    // the input ended before the output was complete (the rest is zero)
  tdsCorrupt,  // the input breaks the coding's rules (the rest is zero)
};
struct TTiffDecodeResult {
  TTiffDecodeStatus Status = tdsOk;
  size_t Produced = 0;  // bytes of output written
};

// PackBits: n = 0..127 copies n + 1 bytes, -1..-127 repeats the next byte 1 - n times, -128 is
// skipped.
TTiffDecodeResult PackBitsDecode(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected);
// Appends the PackBits coding of one row (runs never cross rows).
void PackBitsEncodeRow(const uint8_t* Row, size_t Size, std::vector<uint8_t>& Out);

// LZW, codes of 9 to 12 bits: the usual high-bit-first form with the early change of code
// width, or the old low-bit-first form (recognised by its first bytes).
TTiffDecodeResult LzwDecode(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected);
// LZW coding of a whole strip (clear code first, end-of-information last), appended to Out.
void LzwEncode(const uint8_t* In, size_t Size, std::vector<uint8_t>& Out);

// zlib (Deflate) data inflated into exactly Expected bytes at most.
TTiffDecodeResult InflateChunk(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected);
// zlib coding of a strip at the given level (1 to 9; others mean the default 6).
bool DeflateChunk(const uint8_t* In, size_t Size, int Level, std::vector<uint8_t>& Out);

// Undoes horizontal differencing in Rows rows of RowBytes bytes with Samples samples a pixel
// of Bits bits (8, 16, 32 or 64; others are left alone). Multi-byte samples are in the file's
// byte order (LittleEndian).
void UndoHorizontalPredictor(uint8_t* Data, size_t Rows, size_t RowBytes, int Samples, int Bits,
                             bool LittleEndian);
// Applies horizontal differencing to one row of 8-bit samples (the writer's predictor 2).
void ApplyHorizontalPredictor8(uint8_t* Row, size_t Pixels, int Samples);
// Undoes the floating-point predictor: byte differencing of each row, then the bytes of each
// sample put back together from their planes (most significant plane first), in the file's
// byte order. Bytes is the size of one sample (2, 4 or 8).
void UndoFloatPredictor(uint8_t* Data, size_t Rows, size_t RowBytes, int Samples, int Bytes,
                        bool LittleEndian);

// Reverses the bit order of every byte (FillOrder 2).
void ReverseBits(uint8_t* Data, size_t Size);

// CCITT bilevel codings. Rows of Width pixels are written packed (RowBytes each, 1 = black in
// the coding's sense, i.e. white-is-zero data) into Out.
enum TCcittMode : uint8_t {
  ccittModifiedHuffman,  // compression 2: 1-D rows, each starting on a byte boundary
  ccittGroup3,           // compression 3: EOL codes, 1-D or (with 2-D options) mixed rows
  ccittGroup4,           // compression 4: 2-D rows
};
struct TCcittParams {
  TCcittMode Mode = ccittGroup4;
  uint32_t T4Options = 0;  // bit 0 2-D, bit 2 fill bits before EOL
  uint32_t T6Options = 0;
  int Width = 0;
  int Rows = 0;
};
TTiffDecodeResult CcittDecode(const TCcittParams& P, const uint8_t* In, size_t InSize, uint8_t* Out,
                              size_t RowBytes);
// Codes Rows rows of packed white-is-zero bits (RowBytes each); the strip is appended to Out.
void CcittEncode(const TCcittParams& P, const uint8_t* In, size_t RowBytes,
                 std::vector<uint8_t>& Out);

}  // namespace tessaly
