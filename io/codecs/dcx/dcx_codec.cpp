// DCX pages: reading one page through the PCX reader, and rebuilding a file with a page inserted
// (written by the PCX writer) or removed.
#include <algorithm>
#include <string>

#include "bitmap/vkxBitmaps.h"
#include "io/codecs/dcx/dcx_facts.h"
#include "io/codecs/dcx/dcxfilter.h"
#include "io/codecs/pcx/pcx_facts.h"
#include "io/codecs/pcx/pcxfilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

using namespace dcx;

namespace dcx {

// Collects offsets until a 0 entry, kMaxPages entries or the end of the data. The answer tells
// only whether the magic matched; a table cut short keeps the offsets read so far. The stream
// position is put back either way, so a caller can probe a stream and then read it from the same
// place.
bool TTable::Read(TStream& Stream) {
  const int64_t start = Stream.Position();
  Offsets.clear();
  uint8_t b[kEntrySize];
  // Puts the bytes together lowest first, whatever the host's byte order. False means fewer than
  // kEntrySize bytes were left.
  auto next = [&](uint32_t* v) {
    if (Stream.Read(b, kEntrySize) != kEntrySize) return false;
    *v = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
    return true;
  };
  uint32_t magic = 0, v = 0;
  const bool ok = next(&magic) && magic == kMagic;
  if (ok)
    while (int(Offsets.size()) < kMaxPages && next(&v) && v != 0) Offsets.push_back(v);
  Stream.SetPosition(start);
  return ok;
}

}  // namespace dcx

namespace {

// The table of the DCX at the stream position, checked so that every page lies after the table
// and inside the data; False (with Progress failed) otherwise.
bool ReadCheckedTable(TStream& s, TTable& t, const TProgressRec& Progress) {
  // Page offsets count from where the DCX begins, so the limit is the bytes from the stream
  // position on, not the whole stream.
  const int64_t size = s.Size() - s.Position();
  if (!t.Read(s)) {
    Progress.Fail("DCX magic 0x3ADE68B1 not found: not a multi-page PCX file");
    return false;
  }
  for (size_t i = 0; i < t.Offsets.size(); ++i) {
    const uint32_t o = t.Offsets[i];
    if (o >= size) {
      Progress.Fail("DCX page " + std::to_string(i) + " starts at offset " + std::to_string(o) +
                    ", past the end of the " + std::to_string(size) + "-byte file");
      return false;
    }
    if (o < t.FirstPageByte()) {
      Progress.Fail("DCX page " + std::to_string(i) + " starts at offset " + std::to_string(o) +
                    ", inside the page table of " + std::to_string(t.FirstPageByte()) + " bytes");
      return false;
    }
  }
  // An empty table passes: DCXReadStream refuses it itself, while Rebuild can still insert into
  // it.
  return true;
}

// Overwrites four bytes that m must already hold and leaves its position alone, so table entries
// can be filled in while pages are being appended.
void PutLE32(TMemoryStream& m, int64_t at, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::copy(b, b + 4, m.Memory() + at);
}

enum TEdit { edInsert, edReplace, edDelete };

// Writes into Out a DCX of In's pages (none when In is empty) with page Index inserted or
// replaced (written by the PCX writer from Bitmap) or removed.
void Rebuild(TStream& In, TStream& Out, TEdit Edit, TVkBitmap* Bitmap, TIOParams* Params, int Index,
             TProgressRec& Progress) {
  const int64_t inStart = In.Position();
  const int64_t inSize = In.Size() - inStart;
  TTable old;
  // An empty In skips the check and counts as 0 pages, which lets an insert start a new file.
  if (inSize > 0 && !ReadCheckedTable(In, old, Progress)) return;
  const int pages = int(old.Offsets.size());
  const bool inserting = Edit == edInsert;
  if (inserting && pages >= kMaxPages) {
    Progress.Fail(iecUnsupported, "DCX already holds " + std::to_string(pages) +
                                      " pages, the most its table can list");
    return;
  }
  if (!inserting && (Index < 0 || Index >= pages)) {
    Progress.Fail("DCX page " + std::to_string(Index) + " does not exist (the file holds " +
                  std::to_string(pages) + ")");
    return;
  }
  if (Edit == edDelete && pages == 1) {
    Progress.Fail("DCX page 0 is the file's only page; a DCX holds at least one");
    return;
  }
  // An insert index out of range moves to the nearest end: -1 goes first, anything past the last
  // page is appended. For the other edits Index was checked above and does not change here.
  const int at = std::clamp(Index, 0, pages);
  const int newPages = pages + (Edit == edInsert ? 1 : Edit == edDelete ? -1 : 0);

  TMemoryStream m;
  const uint8_t magic[4] = {uint8_t(kMagic), uint8_t(kMagic >> 8), uint8_t(kMagic >> 16),
                            uint8_t(kMagic >> 24)};
  m.WriteBuffer(magic, 4);
  // Page offsets become known only as the pages go in, so the entries are reserved as 0. The extra
  // one stays 0 and ends the list: inserting into 2 pages reserves 3 + 1 entries.
  const std::vector<uint8_t> table(size_t(kEntrySize) * (newPages + 1), 0);
  m.WriteBuffer(table.data(), int64_t(table.size()));
  int entry = 0;
  // Has to run just before a page is written, while m's position is still that page's first byte.
  // The 1 skips the magic.
  auto record = [&] { PutLE32(m, kEntrySize * (1 + entry++), uint32_t(m.Position())); };
  // p goes one past the last old page so that an insert at the end gets its turn. Inserting at 1
  // into 2 pages copies old page 0, writes the new page, copies old page 1 and stops at p = 2.
  // Replacing page 1 writes the new page at p = 1 and then skips the old one.
  for (int p = 0; p <= pages; ++p) {
    if (Edit != edDelete && p == at) {
      record();
      // Bitmap and Params are dereferenced here, so they may be null only for edDelete.
      PCXWriteStream(m, *Bitmap, *Params, Progress);
      // Out is still untouched at this point; it is filled only after the loop, once m is
      // complete.
      if (Progress.IsAborting()) return;
    }
    if (p == pages) break;
    if (Edit != edInsert && p == Index) continue;  // replaced or removed
    record();
    const int64_t length = old.PageLength(size_t(p), inSize);
    In.SetPosition(inStart + old.Offsets[p]);
    if (m.CopyFrom(In, length) != length) {
      Progress.Fail(iecTruncated, "DCX page " + std::to_string(p) + " could not be copied");
      return;
    }
  }
  m.SetPosition(0);
  if (Out.CopyFrom(m, m.Size()) != m.Size())
    Progress.Fail(iecIOError, "DCX data could not be written");
}

}  // namespace

void DCXReadStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, bool ParamsOnly,
                   TProgressRec& Progress) {
  const int64_t start = Stream.Position();
  const int64_t size = Stream.Size() - start;
  TTable t;
  if (!ReadCheckedTable(Stream, t, Progress)) return;
  if (t.Offsets.empty()) {
    Progress.Fail("DCX page table lists no pages");
    return;
  }
  const int pages = int(t.Offsets.size());
  // An index out of range picks the nearest page and is stored back, so the caller learns which
  // one was chosen: 9 in a 3-page file becomes 2.
  const int index = std::clamp(Params.ImageIndex(), 0, pages - 1);
  Params.SetImageIndex(index);
  Stream.SetPosition(start + t.Offsets[index]);
  PCXReadStream(Stream, Bitmap, Params, ParamsOnly, Progress, t.PageLength(size_t(index), size));
  Params.SetImageCount(pages);
}

void DCXInsertPage(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                   TProgressRec& Progress) {
  Rebuild(In, Out, edInsert, &Bitmap, &Params, Index, Progress);
}

void DCXReplacePage(TStream& In, TStream& Out, TVkBitmap& Bitmap, TIOParams& Params, int Index,
                    TProgressRec& Progress) {
  Rebuild(In, Out, edReplace, &Bitmap, &Params, Index, Progress);
}

void DCXDeletePage(TStream& In, TStream& Out, int Index, TProgressRec& Progress) {
  Rebuild(In, Out, edDelete, nullptr, nullptr, Index, Progress);
}

void DCXInsertStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params,
                     TProgressRec& Progress) {
  // The new file is built apart; Stream changes only when it is complete.
  TMemoryStream rebuilt;
  // Takes the stream from its first byte, whatever its position was, since its whole content is
  // replaced below.
  Stream.SetPosition(0);
  Rebuild(Stream, rebuilt, edInsert, &Bitmap, &Params, Params.ImageIndex(), Progress);
  // A failed rebuild has to return before SetSize(0), which discards the old pages.
  if (Progress.IsAborting()) return;
  Stream.SetSize(0);
  Stream.SetPosition(0);
  rebuilt.SetPosition(0);
  if (Stream.CopyFrom(rebuilt, rebuilt.Size()) != rebuilt.Size())
    Progress.Fail(iecIOError, "DCX data could not be written");
}

std::vector<TVkFrameFacts> DCXDescribeStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  const int64_t size = Stream.Size() - start;
  std::vector<TVkFrameFacts> facts;
  TTable t;
  if (!t.Read(Stream) || !t.AllBelow(size)) return facts;
  for (uint32_t offset : t.Offsets) {
    uint8_t b[pcx::kHeaderSize];
    Stream.SetPosition(start + offset);
    // A page whose header is cut off ends the list; the pages before it are still reported and the
    // position is still restored.
    if (Stream.Read(b, pcx::kHeaderSize) != pcx::kHeaderSize) break;
    pcx::THeader h;
    h.Read(b);
    auto num = [](int v) { return std::to_string(v); };
    facts.push_back({{"width", num(h.Width())},
                     {"height", num(h.Height())},
                     {"bits_per_pixel", num(h.BitsPerPixel)},
                     {"planes", num(h.Planes)},
                     {"run_length", h.Encoding == pcx::kEncodingRle ? "true" : "false"}});
  }
  Stream.SetPosition(start);
  return facts;
}

// 0 stands for a missing magic as well as for an empty table. The offsets are not checked here.
int DCXPageCount(TStream& Stream) {
  TTable t;
  return t.Read(Stream) ? int(t.Offsets.size()) : 0;
}

// Judges by the table alone, without reading a page header, and leaves the stream position as it
// was.
bool DCXTryStream(TStream& Stream) {
  const int64_t size = Stream.Size() - Stream.Position();
  TTable t;
  return t.Read(Stream) && t.AllBelow(size);
}

}  // namespace tessaly
