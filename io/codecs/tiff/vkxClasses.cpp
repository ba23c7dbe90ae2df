/*
 * Reads and writes TIFF directories. The reader needs a byte order and variant first, from its
 * header parser or from a caller, since each later decode depends on them. It then loads one
 * directory at a time into a shared entry list, which the typed getters search by tag, taking
 * small values from the entry and larger ones from the stream. The writer works the other way
 * round: it puts large values into the stream as they are added, keeps only the entries in memory,
 * and emits the directory last, so offsets point back to data already written. Write errors
 * collect in one flag that is never reset.
 */
#include "io/codecs/tiff/vkxClasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/vkstreams.h"
#include "platform/vkutf16.h"

namespace tessaly {

namespace {

// A chain longer than this many directories is cut (each costs a read; a loop is caught by the
// visited set, this bounds a long chain of tiny directories).
constexpr size_t kMaxChainLength = 1u << 20;

}  // namespace

TVkTIFFIFDReader::TVkTIFFIFDReader(TStream& Stream, int64_t Base)
    : fStream(Stream), fBase(Base), fSize(Stream.Size()) {}

// Moves the shared stream's position although it is const, so callers cannot rely on the position
// afterwards. The size was taken at construction; data appended to the stream later is out of
// reach.
bool TVkTIFFIFDReader::ReadAt(uint64_t Offset, void* Buffer, uint64_t Count) const {
  const uint64_t avail = fSize > fBase ? static_cast<uint64_t>(fSize - fBase) : 0;
  // Testing Offset first keeps the subtraction from wrapping, and comparing Count with the
  // remainder avoids a sum that could overflow.
  if (Offset > avail || Count > avail - Offset) return false;
  if (Count == 0) return true;
  fStream.SetPosition(fBase + static_cast<int64_t>(Offset));
  return fStream.Read(Buffer, static_cast<int64_t>(Count)) == static_cast<int64_t>(Count);
}

// Bytes 01 02 give 0x0201 = 513 in a little-endian file and 0x0102 = 258 in a big-endian one.
uint64_t TVkTIFFIFDReader::Decode(const uint8_t* p, int Bytes) const {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i)
    v |= uint64_t(p[fHeader.LittleEndian ? i : Bytes - 1 - i]) << (8 * i);
  return v;
}

bool TVkTIFFIFDReader::ReadHeader(const uint8_t* Provided) {
  uint8_t h[kTiffBigHeaderSize];
  if (Provided != nullptr)
    std::memcpy(h, Provided, kTiffClassicHeaderSize);
  else if (!ReadAt(0, h, kTiffClassicHeaderSize))
    return false;
  // The byte order must be settled before the first Decode below, which reads it from fHeader.
  if (h[0] == 'I' && h[1] == 'I')
    fHeader.LittleEndian = true;
  else if (h[0] == 'M' && h[1] == 'M')
    fHeader.LittleEndian = false;
  else
    return false;
  const uint64_t version = Decode(h + 2, 2);
  fHeader.BigTIFF = version == kTiffVersionBig;
  if (fHeader.BigTIFF) {
    // A provided header has only the 8 classic bytes, too few for the 64-bit first offset, so
    // BigTIFF is refused with one. Otherwise the longer header is read again from the start.
    if (Provided != nullptr || !ReadAt(0, h, kTiffBigHeaderSize) ||
        Decode(h + 4, 2) != kTiffBigOffsetSize || Decode(h + 6, 2) != 0)
      return false;
    fHeader.FirstIFD = Decode(h + 8, 8);
  } else {
    // Any version other than 43 is read as the classic header.
    fHeader.FirstIFD = Decode(h + 4, 4);
  }
  return fHeader.FirstIFD != 0 && fHeader.FirstIFD < static_cast<uint64_t>(fSize - fBase);
}

// Replaces the loaded directory, which invalidates pointers from FindTAG. The old entries go
// first, so a failed load leaves the reader empty rather than holding the previous directory.
bool TVkTIFFIFDReader::LoadIFDAt(uint64_t Offset, uint64_t MaxEntries) {
  fEntries.clear();
  fNext = 0;
  const int countSize = fHeader.BigTIFF ? 8 : 2;
  const int entrySize = fHeader.BigTIFF ? kTiffBigEntrySize : kTiffClassicEntrySize;
  const int fieldSize = OffsetSize();
  uint8_t c[8];
  if (!ReadAt(Offset, c, countSize)) return false;
  const uint64_t n = Decode(c, countSize);
  const uint64_t avail = static_cast<uint64_t>(fSize - fBase);
  // The entries must lie inside the stream: this bounds n before anything is allocated.
  if (n > MaxEntries || n > (avail - Offset - countSize) / entrySize) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(n) * entrySize + fieldSize);
  // Entries and next offset are read together. If the stream ends right after the entries, the
  // second read takes them alone and fNext stays 0, so a file cut there still yields its last
  // directory.
  const bool withNext = ReadAt(Offset + countSize, raw.data(), raw.size());
  if (!withNext && !ReadAt(Offset + countSize, raw.data(), n * entrySize)) return false;
  fEntries.resize(static_cast<size_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* e = raw.data() + i * entrySize;
    TTiffEntry& t = fEntries[static_cast<size_t>(i)];
    t.Tag = static_cast<uint16_t>(Decode(e, 2));
    t.Type = static_cast<uint16_t>(Decode(e + 2, 2));
    t.Count = Decode(e + 4, fHeader.BigTIFF ? 8 : 4);
    const uint8_t* field = e + (fHeader.BigTIFF ? 12 : 8);
    // Whether the field holds values or an offset depends on type and count, so both views are
    // kept: the raw bytes for inline values, which fill the field from its first byte in either
    // byte order, and the decoded number for an offset.
    std::memcpy(t.Value, field, fieldSize);
    t.Offset = Decode(field, fieldSize);
  }
  if (withNext) fNext = Decode(raw.data() + n * entrySize, fieldSize);
  return true;
}

// Uses the entry list as scratch space, so no directory is loaded afterwards. An unreadable
// directory ends the walk but keeps those found before it. With 8 linking to 200 and 200 back to
// 8, the second insert of 8 fails and the result is {8, 200}.
std::vector<uint64_t> TVkTIFFIFDReader::ChainOffsets() {
  std::vector<uint64_t> chain;
  std::set<uint64_t> visited;
  const uint64_t avail = static_cast<uint64_t>(fSize - fBase);
  uint64_t at = fHeader.FirstIFD;
  while (at != 0 && at < avail && visited.size() < kMaxChainLength && visited.insert(at).second) {
    if (!LoadIFDAt(at)) break;
    // An empty directory is passed over; its next offset is followed.
    if (!fEntries.empty()) chain.push_back(at);
    // A next directory inside the header cannot be one.
    if (fNext < 8) break;
    at = fNext;
  }
  Clear();
  return chain;
}

// ImageIndex counts from 0 over the non-empty directories. ImageCount is set even when the index
// is out of range; Offset is then 0 and nothing is loaded.
bool TVkTIFFIFDReader::ReadIFD(int ImageIndex, int& ImageCount, uint64_t& Offset) {
  const std::vector<uint64_t> chain = ChainOffsets();
  ImageCount = static_cast<int>(chain.size());
  Offset = 0;
  if (ImageIndex < 0 || static_cast<size_t>(ImageIndex) >= chain.size()) return false;
  Offset = chain[static_cast<size_t>(ImageIndex)];
  return LoadIFDAt(Offset);
}

// The first entry wins when a tag is repeated. The pointer refers into fEntries and lasts until
// the next load, Clear or Assign.
const TTiffEntry* TVkTIFFIFDReader::FindTAG(uint16_t Tag) const {
  for (const auto& e : fEntries)
    if (e.Tag == Tag) return &e;
  return nullptr;
}

uint64_t TVkTIFFIFDReader::GetDataNum(uint16_t Tag) const {
  const TTiffEntry* e = FindTAG(Tag);
  return e ? e->Count : 0;
}

// False for a type of unknown size or an offset outside the stream. Data that runs past the end is
// shortened, not refused, so callers must count values from out.size() and not from the entry's
// Count.
bool TVkTIFFIFDReader::EntryBytes(const TTiffEntry& e, std::vector<uint8_t>& out,
                                  uint64_t MaxBytes) const {
  const int ts = TiffTypeSize(e.Type);
  if (ts == 0) return false;
  const uint64_t avail = static_cast<uint64_t>(fSize - fBase);
  // Count * size may overflow for hostile counts: compare by division first.
  uint64_t total = e.Count > avail / ts + 1 ? avail + 1 : e.Count * ts;
  if (total <= static_cast<uint64_t>(OffsetSize())) {
    out.assign(e.Value, e.Value + total);
    return true;
  }
  if (e.Offset >= avail) return false;
  // Cuts to whole values: with 1000 bytes available, an offset of 100 and 8-byte values, an
  // oversized count leaves 900 bytes, trimmed to 896.
  total = std::min({total, avail - e.Offset, MaxBytes});
  total -= total % ts;
  out.resize(static_cast<size_t>(total));
  return ReadAt(e.Offset, out.data(), total);
}

// p must hold a full value of the entry's type. Signed types are narrowed before conversion so the
// sign survives: a signed short 0xFFFE becomes -2, not 65534. NaN reports a zero denominator or an
// unknown type.
double TVkTIFFIFDReader::ValueAsReal(const TTiffEntry& e, const uint8_t* p) const {
  switch (e.Type) {
    case kTiffByte:
    case kTiffUndefined:
    case kTiffAscii:
      return p[0];
    case kTiffSByte:
      return static_cast<int8_t>(p[0]);
    case kTiffShort:
      return static_cast<double>(Decode(p, 2));
    case kTiffSShort:
      return static_cast<int16_t>(Decode(p, 2));
    case kTiffLong:
    case kTiffIFD:
      return static_cast<double>(Decode(p, 4));
    case kTiffSLong:
      return static_cast<int32_t>(Decode(p, 4));
    case kTiffLong8:
    case kTiffIFD8:
      return static_cast<double>(Decode(p, 8));
    case kTiffSLong8:
      return static_cast<double>(static_cast<int64_t>(Decode(p, 8)));
    case kTiffRational: {
      const uint64_t d = Decode(p + 4, 4);
      return d == 0 ? NAN : static_cast<double>(Decode(p, 4)) / static_cast<double>(d);
    }
    case kTiffSRational: {
      const auto d = static_cast<int32_t>(Decode(p + 4, 4));
      return d == 0 ? NAN : static_cast<int32_t>(Decode(p, 4)) / static_cast<double>(d);
    }
    case kTiffFloat: {
      const auto bits = static_cast<uint32_t>(Decode(p, 4));
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case kTiffDouble: {
      const uint64_t bits = Decode(p, 8);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default:
      return NAN;
  }
}

// Fetches just the requested value instead of the whole array, so one element of a long entry
// costs one small read.
int64_t TVkTIFFIFDReader::ReadInteger(uint16_t Tag, int64_t Default, uint64_t Index) const {
  const TTiffEntry* e = FindTAG(Tag);
  if (!e || Index >= e->Count) return Default;
  const int ts = TiffTypeSize(e->Type);
  if (ts == 0) return Default;
  uint8_t buf[8];
  const uint64_t inlineBytes = static_cast<uint64_t>(OffsetSize());
  // Division avoids overflow in Count * ts. In a classic file two shorts are inline (4 / 2 = 2)
  // but three are not, and a rational never is (4 / 8 = 0). In the other branch both terms are
  // held below 2^63, so their sum cannot wrap.
  if (e->Count <= inlineBytes / ts) {
    std::memcpy(buf, e->Value + Index * ts, ts);
  } else if (e->Offset > ~uint64_t(0) / 2 || Index > (~uint64_t(0) / 2) / ts ||
             !ReadAt(e->Offset + Index * ts, buf, ts)) {
    return Default;
  }
  switch (e->Type) {
    case kTiffByte:
    case kTiffUndefined:
    case kTiffShort:
    case kTiffLong:
    case kTiffIFD:
      return static_cast<int64_t>(Decode(buf, ts));
    case kTiffLong8:
    case kTiffIFD8: {
      const uint64_t v = Decode(buf, 8);
      return v > static_cast<uint64_t>(INT64_MAX) ? Default : static_cast<int64_t>(v);
    }
    default: {
      const double v = ValueAsReal(*e, buf);
      // The limit lies below 2^63, about 9.22e18, so the cast stays defined. It truncates toward
      // zero: -7/2 gives -3.
      if (!std::isfinite(v) || std::fabs(v) > 9.0e18) return Default;
      return static_cast<int64_t>(v);
    }
  }
}

double TVkTIFFIFDReader::ReadRational(uint16_t Tag, double Default, uint64_t Index) const {
  const TTiffEntry* e = FindTAG(Tag);
  if (!e || Index >= e->Count) return Default;
  const int ts = TiffTypeSize(e->Type);
  if (ts == 0) return Default;
  uint8_t buf[8];
  if (e->Count <= static_cast<uint64_t>(OffsetSize()) / ts) {
    std::memcpy(buf, e->Value + Index * ts, ts);
  } else if (e->Offset > ~uint64_t(0) / 2 || Index > (~uint64_t(0) / 2) / ts ||
             !ReadAt(e->Offset + Index * ts, buf, ts)) {
    return Default;
  }
  const double v = ValueAsReal(*e, buf);
  return std::isfinite(v) ? v : Default;
}

// A negative value counts as invalid and gives Default, even if it was stored properly.
double TVkTIFFIFDReader::ReadURational(uint16_t Tag, double Default, uint64_t Index) const {
  const double v = ReadRational(Tag, Default, Index);
  return v < 0 ? Default : v;
}

std::string TVkTIFFIFDReader::ReadString(uint16_t Tag) const {
  const TTiffEntry* e = FindTAG(Tag);
  std::vector<uint8_t> b;
  if (!e || !EntryBytes(*e, b, 1u << 20)) return {};
  std::string s(b.begin(), b.end());
  const size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

std::string TVkTIFFIFDReader::ReadWideString(uint16_t Tag) const {
  const TTiffEntry* e = FindTAG(Tag);
  std::vector<uint8_t> b;
  if (!e || !EntryBytes(*e, b, 1u << 20)) return {};
  std::u16string w;
  // Pairs are joined low byte first whatever the file's byte order. An odd last byte is dropped.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
    if (c == 0) break;
    w.push_back(c);
  }
  return Utf16ToUtf8(w);
}

std::vector<int64_t> TVkTIFFIFDReader::ReadArrayIntegers(uint16_t Tag, uint64_t MaxCount) const {
  std::vector<int64_t> out;
  const TTiffEntry* e = FindTAG(Tag);
  const int ts = e ? TiffTypeSize(e->Type) : 0;
  std::vector<uint8_t> b;
  if (ts == 0 || !EntryBytes(*e, b, MaxCount * ts)) return out;
  const size_t n = b.size() / ts;
  out.resize(n);
  // Unsigned types skip the detour through double, which would round LONG8 values above 2^53.
  const bool plain = e->Type == kTiffByte || e->Type == kTiffUndefined || e->Type == kTiffShort ||
                     e->Type == kTiffLong || e->Type == kTiffIFD || e->Type == kTiffLong8 ||
                     e->Type == kTiffIFD8;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = b.data() + i * ts;
    if (plain) {
      const uint64_t v = Decode(p, ts);
      // -1 marks a value that cannot be represented, so the later elements keep their index.
      out[i] = v > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(v);
    } else {
      const double v = ValueAsReal(*e, p);
      out[i] = std::isfinite(v) && std::fabs(v) < 9.0e18 ? static_cast<int64_t>(v) : -1;
    }
  }
  return out;
}

std::vector<double> TVkTIFFIFDReader::ReadArrayReals(uint16_t Tag, uint64_t MaxCount) const {
  std::vector<double> out;
  const TTiffEntry* e = FindTAG(Tag);
  const int ts = e ? TiffTypeSize(e->Type) : 0;
  std::vector<uint8_t> b;
  if (ts == 0 || !EntryBytes(*e, b, MaxCount * ts)) return out;
  // NaN elements are passed on here, unlike in ReadRational; callers must check for them.
  for (size_t i = 0; i < b.size() / ts; ++i) out.push_back(ValueAsReal(*e, b.data() + i * ts));
  return out;
}

std::vector<uint8_t> TVkTIFFIFDReader::ReadRawData(uint16_t Tag) const {
  const TTiffEntry* e = FindTAG(Tag);
  std::vector<uint8_t> b;
  if (e) EntryBytes(*e, b, ~uint64_t(0));
  return b;
}

// The stream reference cannot be rebound, so values stored at an offset are still read from this
// reader's own stream, which must hold the same data as the source's.
void TVkTIFFIFDReader::Assign(const TVkTIFFIFDReader& Source) {
  fBase = Source.fBase;
  fSize = Source.fSize;
  fHeader = Source.fHeader;
  fEntries = Source.fEntries;
  fNext = Source.fNext;
}

void TVkTIFFIFDReader::Clear() {
  fEntries.clear();
  fNext = 0;
}

// ---- Writer ----

TVkTIFFIFDWriter::TVkTIFFIFDWriter(TStream& Stream, int64_t Base) : fStream(Stream), fBase(Base) {}

// An out-of-range position clears fOk and answers 0, so an offset is meaningful only while Ok()
// holds.
uint32_t TVkTIFFIFDWriter::Here() {
  const int64_t at = fStream.Position() - fBase;
  if (at < 0 || at > 0xFFFFFFF0LL) {
    fOk = false;
    return 0;
  }
  return static_cast<uint32_t>(at);
}

void TVkTIFFIFDWriter::Put(const void* data, int64_t n) {
  if (n > 0 && fStream.Write(data, n) != n) fOk = false;
}

void TVkTIFFIFDWriter::Align() {
  if (Here() % 2) {
    const uint8_t z = 0;
    Put(&z, 1);
  }
}

// Count is the number of values, not bytes. Up to 4 bytes are stored from the left and
// zero-filled: a short 1 becomes 01 00 00 00.
void TVkTIFFIFDWriter::Add(uint16_t Tag, uint16_t Type, uint32_t Count,
                           const std::vector<uint8_t>& Bytes) {
  TEntry e{Tag, Type, Count, {0, 0, 0, 0}};
  if (Bytes.size() <= 4) {
    std::memcpy(e.Value, Bytes.data(), Bytes.size());
  } else {
    // The offset must be taken after padding and before writing. Three shorts (6 bytes) added at
    // position 101 get one pad byte, and the entry points to 102.
    Align();
    const uint32_t at = Here();
    Put(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    for (int i = 0; i < 4; ++i) e.Value[i] = static_cast<uint8_t>(at >> (8 * i));
  }
  fEntries.push_back(e);
}

namespace {
void Le(std::vector<uint8_t>& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A rational close to v: whole numbers exactly, others with a denominator of 10000.
std::pair<uint32_t, uint32_t> URational(double v) {
  // Written as a negation so that NaN also ends up as 0/1, together with zero and negative values.
  if (!(v > 0)) return {0, 1};
  if (v > 4.0e9) return {0xFFFFFFFFu, 1};
  if (v == std::floor(v)) return {static_cast<uint32_t>(v), 1};
  // Keeps the scaled numerator within 32 bits: 72.5 becomes 725000/10000, but 500000.5 would need
  // 5.0e9 and is rounded to 500001/1.
  if (v * 10000 > 4.0e9) return {static_cast<uint32_t>(std::lround(v)), 1};
  return {static_cast<uint32_t>(std::llround(v * 10000)), 10000};
}
}  // namespace

void TVkTIFFIFDWriter::WriteSingleShort(uint16_t Tag, uint16_t Value) {
  WriteMultiShort(Tag, {Value});
}
void TVkTIFFIFDWriter::WriteSingleLong(uint16_t Tag, uint32_t Value) {
  WriteMultiLong(Tag, {Value});
}
void TVkTIFFIFDWriter::WriteMultiShort(uint16_t Tag, const std::vector<uint16_t>& Values) {
  std::vector<uint8_t> b;
  for (uint16_t v : Values) Le(b, v, 2);
  Add(Tag, kTiffShort, static_cast<uint32_t>(Values.size()), b);
}
void TVkTIFFIFDWriter::WriteMultiLong(uint16_t Tag, const std::vector<uint32_t>& Values) {
  std::vector<uint8_t> b;
  for (uint32_t v : Values) Le(b, v, 4);
  Add(Tag, kTiffLong, static_cast<uint32_t>(Values.size()), b);
}
void TVkTIFFIFDWriter::WriteSingleRational(uint16_t Tag, double Value) {
  WriteMultiRational(Tag, {Value});
}
void TVkTIFFIFDWriter::WriteMultiRational(uint16_t Tag, const std::vector<double>& Values) {
  std::vector<uint8_t> b;
  for (double v : Values) {
    auto [n, d] = URational(v);
    Le(b, n, 4);
    Le(b, d, 4);
  }
  Add(Tag, kTiffRational, static_cast<uint32_t>(Values.size()), b);
}
void TVkTIFFIFDWriter::WriteSRational(uint16_t Tag, double Value) {
  std::vector<uint8_t> b;
  // Clamping bounds the numerator to 2.0e9, which fits a signed 32-bit integer. -1.5 is stored as
  // -15000/10000.
  const double a = std::fabs(Value) > 2.0e5 ? (Value < 0 ? -2.0e5 : 2.0e5) : Value;
  Le(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(a * 10000))), 4);
  Le(b, 10000, 4);
  Add(Tag, kTiffSRational, 1, b);
}
void TVkTIFFIFDWriter::WriteString(uint16_t Tag, const std::string& Value) {
  if (Value.empty()) return;
  std::vector<uint8_t> b(Value.begin(), Value.end());
  b.push_back(0);
  Add(Tag, kTiffAscii, static_cast<uint32_t>(b.size()), b);
}
// Count is in bytes because the type is BYTE: "Ab" makes three 16-bit units with the terminator,
// so Count is 6.
void TVkTIFFIFDWriter::WriteWideString(uint16_t Tag, const std::string& Value) {
  if (Value.empty()) return;
  std::vector<uint8_t> b;
  for (char16_t c : Utf8ToUtf16(Value)) Le(b, c, 2);
  Le(b, 0, 2);
  Add(Tag, kTiffByte, static_cast<uint32_t>(b.size()), b);
}
void TVkTIFFIFDWriter::WriteArrayOfByte(uint16_t Tag, uint16_t Type,
                                        const std::vector<uint8_t>& Bytes) {
  if (Bytes.empty()) return;
  Add(Tag, Type, static_cast<uint32_t>(Bytes.size()), Bytes);
}
// Writes nothing to the stream. Offset is stored even for data of 4 bytes or less, which readers
// would take as the value itself, so this suits larger data only.
void TVkTIFFIFDWriter::WriteStream(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Offset) {
  TEntry e{Tag, Type, Count, {0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i) e.Value[i] = static_cast<uint8_t>(Offset >> (8 * i));
  fEntries.push_back(e);
}

// The sort must be stable: it keeps equal tags in the order they were added, which is what lets
// the last one win below.
void TVkTIFFIFDWriter::ReorderTags() {
  std::stable_sort(fEntries.begin(), fEntries.end(),
                   [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
  std::vector<TEntry> unique;
  for (const auto& e : fEntries) {
    if (!unique.empty() && unique.back().Tag == e.Tag)
      unique.back() = e;
    else
      unique.push_back(e);
  }
  fEntries = std::move(unique);
}

void TVkTIFFIFDWriter::GetTag(int i, uint8_t Out[12]) const {
  const TEntry& e = fEntries[static_cast<size_t>(i)];
  std::vector<uint8_t> b;
  Le(b, e.Tag, 2);
  Le(b, e.Type, 2);
  Le(b, e.Count, 4);
  std::memcpy(Out, b.data(), 8);
  std::memcpy(Out + 8, e.Value, 4);
}

// Call after all entries are added, as their large values must precede it in the stream. Ten
// entries take 2 + 10 * 12 + 4 = 126 bytes. The caller has to store the returned offset in the
// header or the previous directory to link this one. The entries are kept, not cleared.
uint32_t TVkTIFFIFDWriter::WriteDirectory(uint32_t NextIFD) {
  ReorderTags();
  Align();
  const uint32_t at = Here();
  std::vector<uint8_t> b;
  Le(b, fEntries.size(), 2);
  for (int i = 0; i < GetCount(); ++i) {
    uint8_t e[12];
    GetTag(i, e);
    b.insert(b.end(), e, e + 12);
  }
  Le(b, NextIFD, 4);
  Put(b.data(), static_cast<int64_t>(b.size()));
  return at;
}

}  // namespace tessaly
