#include "io/vkexif.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly {

namespace {

constexpr size_t kTiffHeaderSize = 8;  // byte order mark, magic 42, first directory offset
constexpr size_t kIfdEntrySize = 12;   // tag, type, count, value or offset
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint32_t kMaxBlockSize = 0xFFFFFFF0u;  // offsets are 32-bit

// Read-only view of the TIFF bytes of an EXIF block with its byte order; every access checks
// its bounds and answers false instead of reading past the end.
class TTiffView {
 public:
  TTiffView(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

  bool Init() {
    if (fSize < kTiffHeaderSize) return false;
    if (fData[0] == 'I' && fData[1] == 'I') {
      fLittle = true;
    } else if (fData[0] == 'M' && fData[1] == 'M') {
      fLittle = false;
    } else {
      return false;
    }
    uint16_t magic = 0;
    return U16(2, magic) && magic == 42 && U32(4, fFirstIfd) && fFirstIfd >= kTiffHeaderSize &&
           fFirstIfd < fSize;
  }

  bool U16(size_t at, uint16_t& v) const {
    if (at > fSize || fSize - at < 2) return false;
    v = fLittle ? static_cast<uint16_t>(fData[at] | fData[at + 1] << 8)
                : static_cast<uint16_t>(fData[at] << 8 | fData[at + 1]);
    return true;
  }
  bool U32(size_t at, uint32_t& v) const {
    if (at > fSize || fSize - at < 4) return false;
    const uint8_t* p = fData + at;
    v = fLittle
            ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
            : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
    return true;
  }

  bool Little() const { return fLittle; }
  uint32_t FirstIfd() const { return fFirstIfd; }
  size_t Size() const { return fSize; }
  const uint8_t* Data() const { return fData; }

 private:
  const uint8_t* fData;
  size_t fSize;
  bool fLittle = true;
  uint32_t fFirstIfd = 0;
};

struct TIfdEntry {
  uint16_t tag, type;
  uint32_t count;
  size_t at;  // offset of the 12-byte entry in the TIFF bytes
};

// The entries of the first directory that lie wholly inside the block, and the offset of the
// next directory (0 when it cannot be read).
bool ReadFirstIfd(const TTiffView& v, std::vector<TIfdEntry>& entries, uint32_t& next) {
  uint16_t count = 0;
  if (!v.U16(v.FirstIfd(), count)) return false;
  entries.clear();
  size_t at = size_t(v.FirstIfd()) + 2;
  uint32_t value = 0;
  for (uint16_t i = 0; i < count; ++i, at += kIfdEntrySize) {
    TIfdEntry e{0, 0, 0, at};
    // A directory cut off by the end of the block keeps the entries before the cut.
    if (!v.U16(at, e.tag) || !v.U16(at + 2, e.type) || !v.U32(at + 4, e.count) ||
        !v.U32(at + 8, value)) {
      next = 0;
      return true;
    }
    entries.push_back(e);
  }
  if (!v.U32(at, next)) next = 0;
  return true;
}

// An integer value of a SHORT or LONG entry with count 1 or more (the first value).
bool EntryInteger(const TTiffView& v, const TIfdEntry& e, int& value) {
  if (e.count < 1) return false;
  if (e.type == kTypeShort) {
    uint16_t s = 0;
    if (!v.U16(e.at + 8, s)) return false;
    value = s;
    return true;
  }
  if (e.type == kTypeLong) {
    uint32_t l = 0;
    if (!v.U32(e.at + 8, l) || l > 0x7FFFFFFF) return false;
    value = static_cast<int>(l);
    return true;
  }
  return false;
}

// The value of a RATIONAL entry (always stored at an offset); a zero denominator fails.
bool EntryRational(const TTiffView& v, const TIfdEntry& e, double& value) {
  if (e.type != kTypeRational || e.count < 1) return false;
  uint32_t offset = 0, num = 0, den = 0;
  if (!v.U32(e.at + 8, offset) || !v.U32(offset, num) || !v.U32(size_t(offset) + 4, den) ||
      den == 0)
    return false;
  value = static_cast<double>(num) / den;
  return true;
}

// The TIFF bytes of a block: after the identifier when there is one.
std::pair<const uint8_t*, size_t> TiffBytes(const uint8_t* data, size_t size) {
  if (HasExifIdentifier(data, size)) return {data + sizeof(kExifIdentifier), size - 6};
  return {data, size};
}

class TTiffWriter {
 public:
  TTiffWriter(std::vector<uint8_t>& out, bool little) : fOut(out), fLittle(little) {}
  void Put16(uint16_t v) {
    if (fLittle) {
      fOut.push_back(v & 0xFF), fOut.push_back(v >> 8);
    } else {
      fOut.push_back(v >> 8), fOut.push_back(v & 0xFF);
    }
  }
  void Put32(uint32_t v) {
    if (fLittle) {
      Put16(v & 0xFFFF), Put16(v >> 16);
    } else {
      Put16(v >> 16), Put16(v & 0xFFFF);
    }
  }
  void Patch32(size_t at, uint32_t v) {
    std::vector<uint8_t> tmp;
    TTiffWriter w(tmp, fLittle);
    w.Put32(v);
    std::copy(tmp.begin(), tmp.end(), fOut.begin() + static_cast<std::ptrdiff_t>(at));
  }

 private:
  std::vector<uint8_t>& fOut;
  bool fLittle;
};

// A rational close to v: whole numbers exactly, others to four decimals.
std::pair<uint32_t, uint32_t> ToRational(double v) {
  if (!(v > 0) || v > 4.0e5) return {0, 1};
  if (v == std::floor(v)) return {static_cast<uint32_t>(v), 1};
  return {static_cast<uint32_t>(std::lround(v * 10000)), 10000};
}

// Appends a new first directory to tiff (header already present) holding keep (12-byte entries
// copied from source) and the tags of fields, and points the header at it.
void AppendFirstIfd(std::vector<uint8_t>& tiff, bool little, const TTiffView* source,
                    const std::vector<TIfdEntry>& keep, uint32_t next, const TVkExifFields& f) {
  TTiffWriter w(tiff, little);
  if (tiff.size() % 2) tiff.push_back(0);  // directories start on a word boundary

  struct TNew {
    uint16_t tag, type;
    uint32_t value;  // inline SHORT or offset of the rational
  };
  std::vector<TNew> added;
  auto addRational = [&](uint16_t tag, double value) {
    auto [num, den] = ToRational(value);
    added.push_back({tag, kTypeRational, static_cast<uint32_t>(tiff.size())});
    w.Put32(num);
    w.Put32(den);
  };
  if (f.XResolution > 0) addRational(kExifTagXResolution, f.XResolution);
  if (f.YResolution > 0) addRational(kExifTagYResolution, f.YResolution);
  if (f.ResolutionUnit > 0)
    added.push_back({kExifTagResolutionUnit, kTypeShort, uint32_t(f.ResolutionUnit)});
  if (f.Orientation > 0)
    added.push_back({kExifTagOrientation, kTypeShort, uint32_t(f.Orientation)});

  // Merge both lists by tag, as TIFF readers expect ascending tags.
  struct TSlot {
    uint16_t tag;
    const TIfdEntry* old;
    const TNew* fresh;
  };
  std::vector<TSlot> slots;
  for (const auto& e : keep) slots.push_back({e.tag, &e, nullptr});
  for (const auto& n : added) slots.push_back({n.tag, nullptr, &n});
  std::stable_sort(slots.begin(), slots.end(),
                   [](const TSlot& a, const TSlot& b) { return a.tag < b.tag; });

  const size_t ifdAt = tiff.size();
  w.Put16(static_cast<uint16_t>(slots.size()));
  for (const auto& s : slots) {
    if (s.old) {
      const uint8_t* p = source->Data() + s.old->at;
      tiff.insert(tiff.end(), p, p + kIfdEntrySize);
    } else {
      w.Put16(s.fresh->tag);
      w.Put16(s.fresh->type);
      w.Put32(1);
      if (s.fresh->type == kTypeShort) {
        w.Put16(static_cast<uint16_t>(s.fresh->value));
        w.Put16(0);
      } else {
        w.Put32(s.fresh->value);
      }
    }
  }
  w.Put32(next);
  w.Patch32(4, static_cast<uint32_t>(ifdAt));
}

bool IsOwnTag(uint16_t tag) {
  return tag == kExifTagOrientation || tag == kExifTagXResolution || tag == kExifTagYResolution ||
         tag == kExifTagResolutionUnit;
}

}  // namespace

bool HasExifIdentifier(const uint8_t* data, size_t size) {
  return size >= sizeof(kExifIdentifier) &&
         std::memcmp(data, kExifIdentifier, sizeof(kExifIdentifier)) == 0;
}

bool ParseExifBlock(const uint8_t* data, size_t size, TVkExifFields& fields) {
  if (!data) return false;
  auto [tiff, tiffSize] = TiffBytes(data, size);
  TTiffView v(tiff, tiffSize);
  if (!v.Init()) return false;
  std::vector<TIfdEntry> entries;
  uint32_t next = 0;
  if (!ReadFirstIfd(v, entries, next)) return false;
  TVkExifFields f;
  for (const auto& e : entries) {
    switch (e.tag) {
      case kExifTagOrientation:
        if (!EntryInteger(v, e, f.Orientation)) f.Orientation = 0;
        break;
      case kExifTagResolutionUnit:
        if (!EntryInteger(v, e, f.ResolutionUnit)) f.ResolutionUnit = 0;
        break;
      case kExifTagXResolution:
        if (!EntryRational(v, e, f.XResolution)) f.XResolution = 0;
        break;
      case kExifTagYResolution:
        if (!EntryRational(v, e, f.YResolution)) f.YResolution = 0;
        break;
      default:
        break;
    }
  }
  fields = f;
  return true;
}

std::vector<uint8_t> BuildExifBlock(const TVkExifFields& fields,
                                    const std::vector<uint8_t>& original) {
  std::vector<uint8_t> out(kExifIdentifier, kExifIdentifier + sizeof(kExifIdentifier));
  TVkExifFields parsed;
  if (!original.empty() && ParseExifBlock(original.data(), original.size(), parsed)) {
    auto [tiff, tiffSize] = TiffBytes(original.data(), original.size());
    out.insert(out.end(), tiff, tiff + tiffSize);
    if (parsed == fields) return out;
    TTiffView v(tiff, tiffSize);
    std::vector<TIfdEntry> entries, keep;
    uint32_t next = 0;
    if (v.Init() && ReadFirstIfd(v, entries, next) && tiffSize < kMaxBlockSize / 2) {
      for (const auto& e : entries)
        if (!IsOwnTag(e.tag)) keep.push_back(e);
      std::vector<uint8_t> body(tiff, tiff + tiffSize);
      AppendFirstIfd(body, v.Little(), &v, keep, next, fields);
      out.resize(sizeof(kExifIdentifier));
      out.insert(out.end(), body.begin(), body.end());
      return out;
    }
    out.resize(sizeof(kExifIdentifier));
  }
  std::vector<uint8_t> body = {'I', 'I', 42, 0, 0, 0, 0, 0};
  AppendFirstIfd(body, true, nullptr, {}, 0, fields);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace tessaly
