// TIFF image file directories (IFDs): the reader that walks a file's directory chain and reads
// typed values of its entries, and the writer that collects the entries of a new directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/codecs/tiff/tiff_facts.h"

namespace tessaly {

class TStream;

// Reads directories of the TIFF structure that starts at Base in a stream. Every offset of the
// file is relative to Base; nothing is read outside the stream.
class TVkTIFFIFDReader {
 public:
  explicit TVkTIFFIFDReader(TStream& Stream, int64_t Base = 0);

  // Parses the header at Base: byte order, classic (42) or BigTIFF (43 with offset size 8 and 0)
  // and a first directory offset that is non-zero and inside the stream. False otherwise.
  bool ReadHeader(const uint8_t* Provided = nullptr);
  // Takes the byte order and variant from elsewhere (a directory found without its header).
  void SetHeader(const TTiffHeader& Header) { fHeader = Header; }
  // Walks the chain from the first directory, counting every directory once (a set of visited
  // offsets ends loops), and loads the entries of directory number ImageIndex. ImageCount gets
  // the number of directories; Offset the loaded one's offset. True when it was found.
  bool ReadIFD(int ImageIndex, int& ImageCount, uint64_t& Offset);
  // The offsets of the directories of the main chain that hold entries, in chain order.
  std::vector<uint64_t> ChainOffsets();
  // Loads the directory at Offset (a sub-directory); False when its entries do not fit in the
  // stream or there are more than MaxEntries.
  bool LoadIFDAt(uint64_t Offset, uint64_t MaxEntries = ~uint64_t(0));
  // Where the loaded directory said the next one is (0 at the end of the chain).
  uint64_t NextIFD() const { return fNext; }

  const TTiffEntry* FindTAG(uint16_t Tag) const;
  // Number of values of the tag; 0 when absent.
  uint64_t GetDataNum(uint16_t Tag) const;
  // Value Index of an integer entry (BYTE, SHORT, LONG, LONG8, their signed forms, IFD);
  // rationals and floats are truncated. Default when absent or out of range.
  int64_t ReadInteger(uint16_t Tag, int64_t Default, uint64_t Index = 0) const;
  // Value Index as a real number (any numeric type; a zero denominator gives Default).
  double ReadRational(uint16_t Tag, double Default, uint64_t Index = 0) const;
  double ReadURational(uint16_t Tag, double Default, uint64_t Index = 0) const;
  // ASCII text up to its first zero byte; empty when absent.
  std::string ReadString(uint16_t Tag) const;
  // UTF-16LE text in a BYTE entry (the Windows XP tags), as UTF-8.
  std::string ReadWideString(uint16_t Tag) const;
  // At most MaxCount integer values; fewer when the data runs past the stream.
  std::vector<int64_t> ReadArrayIntegers(uint16_t Tag, uint64_t MaxCount = 1u << 24) const;
  std::vector<double> ReadArrayReals(uint16_t Tag, uint64_t MaxCount = 1u << 16) const;
  // The entry's bytes as stored (in the file's byte order), cut at the end of the stream.
  std::vector<uint8_t> ReadRawData(uint16_t Tag) const;
  std::vector<uint8_t> ReadRawDataAsArrayOfByte(uint16_t Tag) const { return ReadRawData(Tag); }

  size_t EntryCount() const { return fEntries.size(); }
  const TTiffEntry& GetItem(size_t i) const { return fEntries[i]; }
  void Assign(const TVkTIFFIFDReader& Source);
  void Clear();

  TStream& Stream() const { return fStream; }
  int64_t Base() const { return fBase; }
  int64_t StreamSize() const { return fSize; }
  bool LittleEndian() const { return fHeader.LittleEndian; }
  bool BigTIFF() const { return fHeader.BigTIFF; }
  int OffsetSize() const { return fHeader.BigTIFF ? 8 : 4; }
  const TTiffHeader& Header() const { return fHeader; }

  // Reads Count bytes at Base + Offset; False when they are not all inside the stream.
  bool ReadAt(uint64_t Offset, void* Buffer, uint64_t Count) const;
  // A value of Bytes (1 to 8) bytes in the file's byte order.
  uint64_t Decode(const uint8_t* p, int Bytes) const;

 private:
  // The bytes of an entry's values (inline or at its offset), at most MaxBytes.
  bool EntryBytes(const TTiffEntry& e, std::vector<uint8_t>& out, uint64_t MaxBytes) const;
  double ValueAsReal(const TTiffEntry& e, const uint8_t* p) const;

  TStream& fStream;
  int64_t fBase;
  int64_t fSize;
  TTiffHeader fHeader;
  std::vector<TTiffEntry> fEntries;
  uint64_t fNext = 0;
};

// Collects the entries of one little-endian classic directory. Values that do not fit in an
// entry's 4 bytes are written to the stream at once (on a word boundary) and the entry points
// to them; Base is subtracted from stream positions to make offsets.
class TVkTIFFIFDWriter {
 public:
  TVkTIFFIFDWriter(TStream& Stream, int64_t Base = 0);

  void WriteSingleShort(uint16_t Tag, uint16_t Value);
  void WriteSingleLong(uint16_t Tag, uint32_t Value);
  void WriteMultiShort(uint16_t Tag, const std::vector<uint16_t>& Values);
  void WriteMultiLong(uint16_t Tag, const std::vector<uint32_t>& Values);
  void WriteSingleRational(uint16_t Tag, double Value);
  void WriteMultiRational(uint16_t Tag, const std::vector<double>& Values);
  void WriteSRational(uint16_t Tag, double Value);
  // ASCII with its terminating zero; empty texts are not written.
  void WriteString(uint16_t Tag, const std::string& Value);
  // UTF-8 text as UTF-16LE with a terminating zero, type BYTE (the Windows XP tags).
  void WriteWideString(uint16_t Tag, const std::string& Value);
  // A short ASCII value of at most 3 characters kept in the entry.
  void WriteMiniString(uint16_t Tag, const std::string& Value) { WriteString(Tag, Value); }
  void WriteArrayOfByte(uint16_t Tag, uint16_t Type, const std::vector<uint8_t>& Bytes);
  // An entry whose value is already in the stream (Count values of Type at Offset).
  void WriteStream(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Offset);

  // Sorts the entries by tag (a later entry of the same tag replaces an earlier one).
  void ReorderTags();
  int GetCount() const { return static_cast<int>(fEntries.size()); }
  // The 12-byte image of entry i.
  void GetTag(int i, uint8_t Out[12]) const;
  // Writes the directory (count, sorted entries, next offset) at the stream position on a word
  // boundary and answers its offset.
  uint32_t WriteDirectory(uint32_t NextIFD = 0);
  // False once any write fell short.
  bool Ok() const { return fOk; }
  // Offsets are 32-bit: the stream position relative to Base, which must stay below 4 GiB.
  uint32_t Here();

 private:
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    uint8_t Value[4];
  };
  void Add(uint16_t Tag, uint16_t Type, uint32_t Count, const std::vector<uint8_t>& Bytes);
  void Align();
  void Put(const void* data, int64_t n);

  TStream& fStream;
  int64_t fBase;
  std::vector<TEntry> fEntries;
  bool fOk = true;
};

}  // namespace tessaly
