// The bounds-checked binary reader and writer of the layers file.
#include "layers/vklayersfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "bitmap/vkglobals.h"
#include "platform/vkutf16.h"

namespace tessaly {

using namespace layersfile;

// ---- writer -------------------------------------------------------------------------------

int32_t TVkLayersWriter::CheckedInt32(int64_t v) {
  // Both ends of the range pass: 2147483647 is returned, 2147483648 raises.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw ERangeError(kMsgIntRange);
  return static_cast<int32_t>(v);
}

// The stored count is in UTF-16 code units, not bytes or characters. A character outside the basic
// plane counts as 2 and takes 4 bytes.
void TVkLayersWriter::String(const std::string& utf8) {
  const std::u16string s = Utf8ToUtf16(utf8);
  Length(static_cast<int64_t>(s.size()));
  // UTF-16LE: the code units byte by byte, whatever the host order.
  std::string bytes(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    bytes[2 * i] = static_cast<char>(s[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  if (!bytes.empty()) Bytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TVkLayersWriter::Guid(const TGUID& g) {
  // The structure goes out as it lies in memory, so its layout is part of the file format.
  Bytes(&g, sizeof(TGUID));
}

void TVkLayersWriter::Rect(const TRect& r) {
  Int32(r.Left);
  Int32(r.Top);
  Int32(r.Right);
  Int32(r.Bottom);
}

void TVkLayersWriter::PatchLength(int64_t pos, int64_t v) {
  // Checked before the position moves, so a value that doesn't fit raises with the stream still
  // where it was.
  const int32_t value = CheckedInt32(v);
  const int64_t end = fS.Position();
  fS.SetPosition(pos);
  Int32(value);
  fS.SetPosition(end);
}

// ---- reader -------------------------------------------------------------------------------

TVkLayersReader::TVkLayersReader(TStream& s) : fS(s), fLimit(s.Size()) {}

void TVkLayersReader::SetLimit(int64_t end) {
  // The limit can only shrink, so an inner length can't reach past the block that holds it.
  // Nothing widens it again.
  if (end < fS.Position() || end > fLimit) Fail("record", end - fS.Position());
  fLimit = end;
}

void TVkLayersReader::Fail(const char* what, int64_t need) {
  throw EVkException(std::string(kMsgCorrupt) + ": " + what + " of " + std::to_string(need) +
                     " bytes at offset " + std::to_string(fS.Position()) + " runs past " +
                     std::to_string(fLimit));
}

void TVkLayersReader::Need(int64_t n, const char* what) {
  // Negative counts are refused as well, so a length computed from file data can be passed
  // straight in.
  if (n < 0 || n > Left()) Fail(what, n);
}

void TVkLayersReader::Seek(int64_t pos) {
  // A position equal to fLimit is allowed and leaves nothing to read. Moving backwards is not held
  // to the start of the current record.
  if (pos < 0 || pos > fLimit) Fail("position", pos);
  fS.SetPosition(pos);
}

void TVkLayersReader::Bytes(void* data, int64_t n, const char* what) {
  Need(n, what);
  fS.ReadBuffer(data, n);
}

int32_t TVkLayersReader::Int32(const char* what) {
  int32_t v;
  Bytes(&v, 4, what);
  return v;
}

uint8_t TVkLayersReader::U8(const char* what) {
  uint8_t v;
  Bytes(&v, 1, what);
  return v;
}

double TVkLayersReader::Double(const char* what) {
  double v;
  Bytes(&v, 8, what);
  // Every number the writer stores (opacities, angles, dates, positions, margins) lies well
  // inside the int32 range; NaN, infinities or huge values would overflow the conversions to
  // pixels later on.
  if (!(std::fabs(v) <= kMaxRecordNumber)) {
    // NaN lands here too: any ordered comparison with it is false, and the test is negated.
    // Written as "greater than the limit", the test would let NaN through.
    char number[32];
    std::snprintf(number, sizeof number, "%g", v);
    throw EVkException(std::string(kMsgCorrupt) + ": " + what + " " + number + " is out of range");
  }
  return v;
}

std::string TVkLayersReader::String(const char* what) {
  // Counts UTF-16 units. It is widened to 64 bits before doubling, because a count of 1500000000
  // would overflow an int32.
  const int32_t n = Int32(what);
  // The count must fit what is left before any allocation.
  if (n < 0 || int64_t{n} * 2 > Left()) Fail(what, int64_t{n} * 2);
  std::string bytes(static_cast<size_t>(n) * 2, '\0');
  if (n > 0) fS.ReadBuffer(bytes.data(), int64_t{n} * 2);
  std::u16string s(static_cast<size_t>(n), u'\0');
  // Low byte first, so 41 00 gives U+0041. The uint8_t casts keep a byte such as E9 from being
  // sign-extended into the upper bits.
  for (int32_t i = 0; i < n; ++i)
    s[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return Utf16ToUtf8(s);
}

TGUID TVkLayersReader::Guid() {
  TGUID g;
  Bytes(&g, sizeof(TGUID), "identifier");
  return g;
}

TRect TVkLayersReader::Rect(const char* what) {
  TRect r;
  // Separate statements fix the reading order, which must match TVkLayersWriter::Rect.
  r.Left = Int32(what);
  r.Top = Int32(what);
  r.Right = Int32(what);
  r.Bottom = Int32(what);
  return r;
}

}  // namespace tessaly
