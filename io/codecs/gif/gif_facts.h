// The on-disk facts of GIF87a/GIF89a: magic, block introducers and labels, sizes and limits, and
// one small struct per fixed-size block that reads and writes itself. Integers are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/vkpixeltypes.h"
#include "io/codecs/common/vkbytereader.h"

namespace tessaly::gif {

// Exact reads through the shared byte reader: False when the data ends first.
inline bool ReadByte(TVkByteReader& In, uint8_t& Value) {
  const int c = In.Next();
  if (c < 0) return false;
  Value = uint8_t(c);
  return true;
}
inline bool ReadBytes(TVkByteReader& In, void* Dest, size_t Count) {
  return In.Read(Dest, Count) == Count;
}
inline bool SkipBytes(TVkByteReader& In, size_t Count) {
  return In.Skip(Count) == Count;
}
inline bool ReadWord(TVkByteReader& In, uint16_t& Value) {
  uint8_t b[2];
  if (!ReadBytes(In, b, 2)) return false;
  Value = uint16_t(b[0] | (b[1] << 8));
  return true;
}

constexpr char kSignature[] = "GIF";  // the reader checks only these three letters
constexpr char kDefaultVersion[] = "GIF89a";
constexpr int kHeaderSize = 6;  // "GIF" and the version "87a" or "89a"

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

constexpr uint8_t kLabelGraphicControl = 0xF9;
constexpr uint8_t kLabelComment = 0xFE;
constexpr uint8_t kLabelApplication = 0xFF;

constexpr int kMaxSubBlock = 255;    // a sub-block's length byte
constexpr int kWriteSubBlock = 254;  // the data sub-blocks this writer makes
constexpr int kMaxDimension = 65535;

// LZW: the minimum code size this writer uses at least, and the sizes the reader takes (any
// size whose first codes fit the 12-bit table; literals above 255 keep their low 8 bits).
constexpr int kMinCodeSize = 2;
constexpr int kMinReadCodeSize = 1;
constexpr int kMaxReadCodeSize = 11;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
// Most pixels one byte of LZW data can give: a 12-bit code stands for at most 4096 pixels.
constexpr double kMaxPixelsPerByte = kMaxCodes * 8.0 / kMaxCodeBits;

// The animation loop extension (an application extension).
constexpr char kNetscapeId[] = "NETSCAPE2.0";
constexpr int kApplicationIdSize = 11;

// Entries of a colour table whose packed size field is Bits - 1.
constexpr int TableEntries(int bits) {
  return 1 << bits;
}

// Logical screen descriptor (7 bytes after the header).
struct TGifScreen {
  uint16_t width = 0, height = 0;  // logical screen size
  uint8_t packed = 0;      // bit 7 global table, bits 4..6 colour resolution, bits 0..2 table size
  uint8_t background = 0;  // background colour index (into the global table)
  uint8_t aspect = 0;      // pixel aspect ratio byte

  bool HasGlobalTable() const { return (packed & 0x80) != 0; }
  int TableBits() const { return (packed & 7) + 1; }
  bool Read(TVkByteReader& In);
  void Append(std::vector<uint8_t>& Out) const;
};

// Graphic control extension body (after 0x21 0xF9 and its size byte 4).
struct TGifGraphicControl {
  uint8_t packed = 0;       // bit 0 transparent flag, bits 2..4 disposal method
  uint16_t delay = 0;       // hundredths of a second
  uint8_t transparent = 0;  // transparent colour index

  bool Transparent() const { return (packed & 1) != 0; }
  int Disposal() const { return (packed >> 2) & 7; }
  // 0x21 0xF9 4 packed delay index 0.
  void Append(std::vector<uint8_t>& Out) const;
};
constexpr int kGraphicControlSize = 4;

// Image descriptor (9 bytes after the separator 0x2C).
struct TGifImageDescriptor {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  uint8_t packed = 0;  // bit 7 local table, bit 6 interlaced, bits 0..2 table size

  bool HasLocalTable() const { return (packed & 0x80) != 0; }
  bool Interlaced() const { return (packed & 0x40) != 0; }
  int TableBits() const { return (packed & 7) + 1; }
  bool Read(TVkByteReader& In);
  // With the separator.
  void Append(std::vector<uint8_t>& Out) const;
};
constexpr int kImageDescriptorSize = 9;

// A colour table: 3 x 2^Bits bytes, red, green, blue (held as TRGB, blue first).
struct TGifColorTable {
  std::vector<TRGB> entries;
  bool Read(TVkByteReader& In, int Bits);
  void Append(std::vector<uint8_t>& Out) const;
};

inline void AppendWord(std::vector<uint8_t>& Out, uint16_t v) {
  Out.push_back(uint8_t(v & 0xFF));
  Out.push_back(uint8_t(v >> 8));
}

// Sub-blocks (length byte, data) up to the 0-length terminator. Skip passes over them; Gather
// appends their data. False when the stream ends before the terminator.
bool SkipSubBlocks(TVkByteReader& In);
bool GatherSubBlocks(TVkByteReader& In, std::vector<uint8_t>& Data);
// Appends Data as sub-blocks of at most Chunk bytes and the terminator.
void AppendSubBlocks(std::vector<uint8_t>& Out, const uint8_t* Data, size_t Size,
                     int Chunk = kWriteSubBlock);

}  // namespace tessaly::gif
