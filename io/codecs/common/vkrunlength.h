// Run-length codings shared by the codecs. Every decoder fills exactly the bytes asked for and
// keeps a run that goes past them for the next call, so runs may cross rows and planes; when the
// data ends it zero-fills the rest and answers False.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaly {

class TVkByteReader;
class TVkByteWriter;

// Marker runs (PCX): a byte of 192..255 repeats the next byte (its low 6 bits) times; any other
// byte stands for itself.
class TVkMarkerRunDecoder {
 public:
  bool Decode(TVkByteReader& In, uint8_t* Dest, size_t Count);

 private:
  size_t fLeft = 0;  // repeats of fValue still owed
  uint8_t fValue = 0;
};
// Encodes Count bytes as marker runs of at most 63: a run as 192 + length and the value, a single
// byte of 192 or more as 193 and the byte, any other single byte as itself.
void EncodeMarkerRuns(TVkByteWriter& Out, const uint8_t* Src, size_t Count);

// Packets of units (Targa): a header byte whose bit 7 marks a run and whose low 7 bits + 1 count
// the units; a run is followed by one unit, a raw packet by that many. Unit = 1 to 4 bytes.
class TVkPacketRunDecoder {
 public:
  explicit TVkPacketRunDecoder(int UnitBytes) : fUnit(UnitBytes) {}
  // Count units into Dest (Count * UnitBytes bytes).
  bool Decode(TVkByteReader& In, uint8_t* Dest, size_t Count);

 private:
  int fUnit;
  size_t fLeft = 0;  // units left in the current packet
  bool fRun = false;
  uint8_t fValue[4] = {0, 0, 0, 0};
};
// Encodes Count units as packets: runs of 2 or more equal units become run packets, the rest raw
// packets, 128 units at most per packet.
void EncodePacketRuns(TVkByteWriter& Out, const uint8_t* Src, size_t Count, int UnitBytes);

// PackBits (TIFF, Macintosh): a signed header n, 0..127 copies n + 1 bytes, -1..-127 repeats the
// next byte 1 - n times, -128 is skipped.
class TVkPackBitsDecoder {
 public:
  bool Decode(TVkByteReader& In, uint8_t* Dest, size_t Count);

 private:
  size_t fLeft = 0;
  bool fRun = false;
  uint8_t fValue = 0;
};
void EncodePackBits(TVkByteWriter& Out, const uint8_t* Src, size_t Count);

}  // namespace tessaly
