/*
 * Locates the start of a JPEG stream and converts between marker bodies and the metadata they
 * carry. Joining and splitting ICC profiles are inverse steps, with the chunk number and count in
 * bytes 12 and 13 of each body. The Exif and XMP tests pick out the two kinds of APP1 marker.
 * Saving uses them to replace old metadata in Params.JPEG_MarkerList, the only state changed here.
 */
#include <algorithm>
#include <cstring>

#include "io/codecs/jpeg/jpeg_private.h"
#include "io/codecs/jpeg/vknativejpeg.h"
#include "io/exif_params.h"
#include "io/vkiptc.h"

namespace tessaly {

int64_t JpegFindStartMarker(TStream& Stream) {
  const int64_t start = Stream.Position();
  // The two extra bytes let a marker at the last search position be compared in full.
  uint8_t buf[kJpegStartSearchPositions + 2] = {};
  int64_t got = 0;
  try {
    got = Stream.Read(buf, sizeof buf);
  } catch (const std::exception&) {
    got = 0;
  }
  // The position is restored even after a failed read, which then counts as no bytes and gives -1.
  Stream.SetPosition(start);
  for (int64_t i = 0; i < kJpegStartSearchPositions && i + 3 <= got; ++i)
    if (std::memcmp(buf + i, kJpegStartMarker, 3) == 0) return start + i;
  return -1;
}

static bool IsIccChunk(const TIOMarker& m) {
  // The size test makes bytes 12 and 13 readable and demands at least one profile byte.
  return m.Type == kJpegMarkerAPP2 && m.Data.size() > kJpegIccHeaderSize &&
         std::memcmp(m.Data.data(), kJpegIccIdentifier, sizeof kJpegIccIdentifier) == 0;
}

std::vector<uint8_t> JpegJoinIccChunks(const std::vector<TIOMarker>& markers) {
  std::vector<const TIOMarker*> chunks(256, nullptr);
  int count = 0;
  for (const auto& m : markers) {
    if (!IsIccChunk(m)) continue;
    const int seq = m.Data[12], n = m.Data[13];
    // One bad chunk rejects the whole profile: a zero number, one above the count, a differing
    // count or a repeat. Since seq is at most 255, it fits the 256 slots.
    if (n == 0 || seq == 0 || seq > n || (count && n != count) || chunks[seq]) return {};
    count = n;
    chunks[seq] = &m;
  }
  std::vector<uint8_t> profile;
  for (int i = 1; i <= count; ++i) {
    if (!chunks[i]) return {};
    profile.insert(profile.end(), chunks[i]->Data.begin() + kJpegIccHeaderSize,
                   chunks[i]->Data.end());
  }
  return profile;
}

std::vector<std::vector<uint8_t>> JpegSplitIccProfile(const std::vector<uint8_t>& profile) {
  // Each chunk holds 65533 - 14 = 65519 profile bytes, so 100000 bytes make two chunks of 65519
  // and 34481.
  constexpr size_t kPerChunk = kJpegMaxMarkerData - kJpegIccHeaderSize;
  const size_t n = (profile.size() + kPerChunk - 1) / kPerChunk;
  std::vector<std::vector<uint8_t>> out;
  if (n == 0 || n > 255) return out;  // the count is one byte
  for (size_t i = 0; i < n; ++i) {
    std::vector<uint8_t> body(kJpegIccIdentifier, kJpegIccIdentifier + 12);
    body.push_back(static_cast<uint8_t>(i + 1));
    body.push_back(static_cast<uint8_t>(n));
    const size_t from = i * kPerChunk, to = std::min(profile.size(), from + kPerChunk);
    body.insert(body.end(), profile.begin() + static_cast<long>(from),
                profile.begin() + static_cast<long>(to));
    out.push_back(std::move(body));
  }
  return out;
}

bool JpegMarkerIsExif(const TIOMarker& m) {
  return m.Type == kJpegMarkerAPP1 && HasExifIdentifier(m.Data.data(), m.Data.size());
}

bool JpegMarkerIsXmp(const TIOMarker& m) {
  return m.Type == kJpegMarkerAPP1 && m.Data.size() >= kJpegXmpHeaderSize &&
         std::memcmp(m.Data.data(), kJpegXmpIdentifier, kJpegXmpHeaderSize) == 0;
}

void JpegPrepareMarkersForSave(TIOParams& Params) {
  auto& list = Params.JPEG_MarkerList;
  if (Params.IPTC_UserChanged || (!Params.IPTC_Info.empty() && list.empty())) {
    auto old = std::find_if(list.begin(), list.end(),
                            [](const TIOMarker& m) { return m.Type == kJpegMarkerAPP13; });
    std::vector<uint8_t> block =
        EncodeIptcApp13(Params.IPTC_Info, old != list.end() ? old->Data : std::vector<uint8_t>{});
    if (block.size() > kJpegMaxMarkerData) {
      // Too large for one marker: the records read from the file stay as they were.
    } else if (old != list.end()) {
      // An empty block means there is nothing left to store, so the old marker goes too.
      if (block.empty())
        list.erase(old);
      else
        old->Data = std::move(block);
    } else if (!block.empty()) {
      list.push_back(TIOMarker{kJpegMarkerAPP13, std::move(block)});
    }
  }
  if (Params.EXIF_HasEXIFData) {
    auto old = std::find_if(list.begin(), list.end(), JpegMarkerIsExif);
    std::vector<uint8_t> original;
    if (old != list.end()) {
      // The old bytes are copied before the erase invalidates old; BuildExifBlock needs them. The
      // new marker goes to the end of the list.
      original = old->Data;
      list.erase(old);
    }
    std::vector<uint8_t> block = BuildExifBlock(ExifFieldsOf(Params), original);
    if (block.size() <= kJpegMaxMarkerData) list.push_back(TIOMarker{kJpegMarkerAPP1, block});
  }
  auto xmp = std::find_if(list.begin(), list.end(), JpegMarkerIsXmp);
  // The old XMP marker is removed first, so clearing XMP_Info also removes it from the saved file.
  if (xmp != list.end()) list.erase(xmp);
  if (!Params.XMP_Info.empty() &&
      Params.XMP_Info.size() + kJpegXmpHeaderSize <= kJpegMaxMarkerData) {
    TIOMarker m{kJpegMarkerAPP1, {}};
    m.Data.assign(kJpegXmpIdentifier, kJpegXmpIdentifier + kJpegXmpHeaderSize);
    m.Data.insert(m.Data.end(), Params.XMP_Info.begin(), Params.XMP_Info.end());
    list.push_back(std::move(m));
  }
}

}  // namespace tessaly
