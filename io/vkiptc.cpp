/*
 * Reads and rebuilds the IPTC part of an APP13 body. Resources splits the body into ranges of
 * offsets into the caller's bytes; ParseIptcApp13 then decodes the data sets of the first IPTC
 * resource, while EncodeIptcApp13 copies the other ranges over unchanged and writes the new
 * records where the old ones stood. Numbers are big-endian in both directions, through Be and
 * PutBe.
 */
#include "io/vkiptc.h"

#include <cstring>

namespace tessaly {

namespace {

constexpr size_t kHeaderSize = sizeof(kPhotoshopIdentifier);  // 14
constexpr uint8_t kIimTag = 0x1C;

uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

struct TResource {
  uint16_t id;
  size_t at, end;          // the whole resource, padding included
  size_t dataAt, dataLen;  // its data
};

// The resources of a body, stopping at the first one that does not fit.
bool Resources(const uint8_t* d, size_t n, std::vector<TResource>& out) {
  if (n < kHeaderSize || std::memcmp(d, kPhotoshopIdentifier, kHeaderSize) != 0) return false;
  // 12 bytes is the smallest resource: signature 4, id 2, empty padded name 2, size 4.
  for (size_t at = kHeaderSize; at + 12 <= n;) {
    if (std::memcmp(d + at, "8BIM", 4) != 0) break;
    const uint16_t id = static_cast<uint16_t>(Be(d + at + 4, 2));
    size_t p = at + 6;
    const size_t nameLen = d[p];
    // A 3-byte name takes (3 + 2) & ~1 = 4 bytes with its length byte, a 4-byte name takes 6.
    p += (nameLen + 2) & ~size_t(1);  // length byte and name, padded to even
    if (p + 4 > n) break;
    const size_t len = Be(d + p, 4);
    p += 4;
    // Compared with the room left, so a huge length cannot wrap the sum.
    if (len > n - p) break;
    // The last resource may lack its pad byte, hence the cap at n.
    const size_t end = std::min(n, p + len + (len & 1));
    out.push_back({id, at, end, p, len});
    at = end;
  }
  return true;
}

void PutBe(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool ParseIptcApp13(const uint8_t* data, size_t size, std::vector<TIPTCItem>& items) {
  std::vector<TResource> res;
  if (!data || !Resources(data, size, res)) return false;
  for (const auto& r : res) {
    if (r.id != kIptcResourceId) continue;
    std::vector<TIPTCItem> found;
    const uint8_t* d = data + r.dataAt;
    // A data set that does not fit ends the loop but keeps those before it; the answer is still
    // true, and items is replaced even by an empty list.
    for (size_t at = 0; at + 5 <= r.dataLen && d[at] == kIimTag;) {
      size_t len = Be(d + at + 3, 2);
      size_t valueAt = at + 5;
      // For example, 0x8004 means four length bytes follow, so the value starts at at + 9.
      if (len & 0x8000) {  // extended data set: the next (len & 0x7FFF) bytes hold the length
        const size_t n = len & 0x7FFF;
        if (n == 0 || n > 4 || valueAt + n > r.dataLen) break;
        len = Be(d + valueAt, int(n));
        valueAt += n;
      }
      if (len > r.dataLen - valueAt) break;
      found.push_back(TIPTCItem{d[at + 1], d[at + 2],
                                std::string(reinterpret_cast<const char*>(d + valueAt), len)});
      at = valueAt + len;
    }
    items = std::move(found);
    return true;
  }
  return false;
}

std::vector<uint8_t> EncodeIptcApp13(const std::vector<TIPTCItem>& items,
                                     const std::vector<uint8_t>& original) {
  std::vector<uint8_t> iim;
  for (const auto& item : items) {
    iim.push_back(kIimTag);
    iim.push_back(static_cast<uint8_t>(item.Record));
    iim.push_back(static_cast<uint8_t>(item.DataSet));
    // The top bit of the short length is the extended flag, so 32767 bytes is the most this form
    // can hold.
    if (item.Data.size() < 0x8000) {
      PutBe(iim, uint32_t(item.Data.size()), 2);
    } else {
      PutBe(iim, 0x8004, 2);
      PutBe(iim, uint32_t(item.Data.size()), 4);
    }
    iim.insert(iim.end(), item.Data.begin(), item.Data.end());
  }
  std::vector<TResource> res;
  const bool hadBlock = Resources(original.data(), original.size(), res);
  std::vector<uint8_t> out(kPhotoshopIdentifier, kPhotoshopIdentifier + kHeaderSize);
  bool others = false;
  bool placed = false;
  auto putIptc = [&] {
    // placed makes a second IPTC resource vanish instead of repeating the records; with no items
    // the old ones are simply left out.
    if (iim.empty() || placed) return;
    placed = true;
    out.insert(out.end(), {'8', 'B', 'I', 'M'});
    PutBe(out, kIptcResourceId, 2);
    out.push_back(0), out.push_back(0);  // empty name, padded
    PutBe(out, uint32_t(iim.size()), 4);
    out.insert(out.end(), iim.begin(), iim.end());
    if (iim.size() & 1) out.push_back(0);
  };
  if (hadBlock) {
    for (const auto& r : res) {
      if (r.id == kIptcResourceId) {
        putIptc();  // the new records take the place of the old ones
        continue;
      }
      others = true;
      out.insert(out.end(), original.begin() + long(r.at), original.begin() + long(r.end));
    }
  }
  // Appends the records when the original had no IPTC resource; after an earlier placement it does
  // nothing.
  putIptc();
  if (iim.empty() && !others) return {};
  return out;
}

}  // namespace tessaly
