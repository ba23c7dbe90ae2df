/*
 * Reads and writes the fixed-size GIF blocks, colour tables and sub-block chains field by field in
 * file order, so the layout does not depend on struct padding or the machine's byte order.
 */
#include "io/codecs/gif/gif_facts.h"

namespace tessaly::gif {

bool TGifScreen::Read(TVkByteReader& In) {
  return ReadWord(In, width) && ReadWord(In, height) && ReadByte(In, packed) &&
         ReadByte(In, background) && ReadByte(In, aspect);
}

void TGifScreen::Append(std::vector<uint8_t>& Out) const {
  AppendWord(Out, width);
  AppendWord(Out, height);
  Out.push_back(packed);
  Out.push_back(background);
  Out.push_back(aspect);
}

void TGifGraphicControl::Append(std::vector<uint8_t>& Out) const {
  Out.push_back(kExtensionIntroducer);
  Out.push_back(kLabelGraphicControl);
  Out.push_back(kGraphicControlSize);
  Out.push_back(packed);
  AppendWord(Out, delay);
  Out.push_back(transparent);
  // The terminator: on disk this extension is a sub-block chain with one 4-byte block.
  Out.push_back(0);
}

// Starts after the separator, which the block walk has already consumed to recognise the image;
// Append writes it.
bool TGifImageDescriptor::Read(TVkByteReader& In) {
  return ReadWord(In, left) && ReadWord(In, top) && ReadWord(In, width) && ReadWord(In, height) &&
         ReadByte(In, packed);
}

void TGifImageDescriptor::Append(std::vector<uint8_t>& Out) const {
  Out.push_back(kImageSeparator);
  AppendWord(Out, left);
  AppendWord(Out, top);
  AppendWord(Out, width);
  AppendWord(Out, height);
  Out.push_back(packed);
}

bool TGifColorTable::Read(TVkByteReader& In, int Bits) {
  const int n = TableEntries(Bits);
  // Room for the largest table: TableBits() gives 1 to 8, and Bits must not exceed 8.
  uint8_t raw[3 * 256];
  if (!ReadBytes(In, raw, 3 * n)) return false;
  entries.resize(size_t(n));
  for (int i = 0; i < n; ++i) entries[size_t(i)] = TRGB{raw[3 * i + 2], raw[3 * i + 1], raw[3 * i]};
  return true;
}

void TGifColorTable::Append(std::vector<uint8_t>& Out) const {
  for (const TRGB& c : entries) {
    Out.push_back(c.r);
    Out.push_back(c.g);
    Out.push_back(c.b);
  }
}

bool SkipSubBlocks(TVkByteReader& In) {
  for (;;) {
    uint8_t n;
    if (!ReadByte(In, n)) return false;
    if (n == 0) return true;
    if (!SkipBytes(In, n)) return false;
  }
}

bool GatherSubBlocks(TVkByteReader& In, std::vector<uint8_t>& Data) {
  for (;;) {
    uint8_t n;
    if (!ReadByte(In, n)) return false;
    if (n == 0) return true;
    const size_t at = Data.size();
    Data.resize(at + n);
    // A sub-block cut short is dropped whole, while the complete ones before it stay in Data.
    if (!ReadBytes(In, Data.data() + at, n)) {
      Data.resize(at);
      return false;
    }
  }
}

// Chunk must be 1 to 255: 0 would never use up Size, and more would not fit the length byte. With
// 254, 600 bytes become blocks of 254, 254 and 92; no data gives the terminator alone.
void AppendSubBlocks(std::vector<uint8_t>& Out, const uint8_t* Data, size_t Size, int Chunk) {
  while (Size > 0) {
    const size_t n = Size < size_t(Chunk) ? Size : size_t(Chunk);
    Out.push_back(uint8_t(n));
    Out.insert(Out.end(), Data, Data + n);
    Data += n;
    Size -= n;
  }
  Out.push_back(0);
}

}  // namespace tessaly::gif
