// The header and the thumbnail block of the layers file.
#include <cstring>

#include "bitmap/vkglobals.h"
#include "io/codecs/png/png_private.h"
#include "io/ioparams.h"
#include "layers/vklayersfile.h"

namespace tessaly::layersfile {

namespace {

constexpr int kPngChunkOverhead = kPngChunkHeaderSize + kPngChunkCrcSize;

// PNG stores its lengths high byte first, unlike the layers file around it: 00 00 01 02 gives 258.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Old thumbnails are a bare PNG stream: its end is found by walking the chunks up to IEND.
int64_t PngStreamLength(TVkLayersReader& r) {
  // Kept because this function only measures. The reader returns here at the end, and
  // ReadThumbnail then reads or skips the bytes.
  const int64_t start = r.Position();
  uint8_t sig[8];
  r.Bytes(sig, 8, "thumbnail");
  if (std::memcmp(sig, kPngSignature, 8) != 0)
    throw EVkException(std::string(kMsgCorrupt) + ": thumbnail is not a PNG stream");
  for (;;) {
    uint8_t head[8];
    r.Bytes(head, 8, "thumbnail chunk");
    // The length counts the chunk data alone, so the 4 CRC bytes are added below. In 64 bits, a
    // length near 4294967295 plus 4 doesn't wrap.
    const int64_t len = BigEndian32(head);
    r.Need(len + 4, "thumbnail chunk");
    r.Seek(r.Position() + len + 4);
    // Tested after the seek so that the CRC of IEND is part of the length. Each round advances at
    // least 12 bytes and Need raises at the limit, so the loop ends even without an IEND.
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
  }
  const int64_t length = r.Position() - start;
  r.Seek(start);
  return length;
}

}  // namespace

// There are no version gates here, so h.Version must be at least kVerHasLayer0. With a lower one,
// ReadHeader would expect fewer fields than were written.
void WriteHeader(TVkLayersWriter& w, const TVknHeader& h) {
  w.Bytes(kMagic, kMagicSize);
  w.Int32(h.Version);
  w.Int32(h.CompressionFormat);
  w.Int32(h.LayerCount);
  w.Int32(h.MaxLayerWidth);
  w.Int32(h.MaxLayerHeight);
  w.String(h.Description);
  w.Bool(h.HasLayer0);
}

bool ReadHeader(TVkLayersReader& r, TVknHeader& h) {
  const int64_t start = r.Position();
  char magic[kMagicSize];
  // Tested first because Bytes would raise on a stream this short. Nothing has been read yet, so
  // no seek back is needed.
  if (r.Left() < kMagicSize) return false;
  r.Bytes(magic, kMagicSize, "magic");
  if (std::memcmp(magic, kMagic, kMagicSize) != 0) {
    r.Seek(start);
    return false;
  }
  // Clears what the caller passed in, so fields that an older version lacks end up at their
  // defaults.
  h = TVknHeader();
  h.Version = r.Int32("header");
  h.CompressionFormat = r.Int32("header");
  h.LayerCount = r.Int32("header");
  if (h.LayerCount < 0)
    throw EVkException(std::string(kMsgCorrupt) + ": the header claims " +
                       std::to_string(h.LayerCount) + " layers");
  if (h.Version >= kVerHeaderExtras) {
    h.MaxLayerWidth = r.Int32("header");
    h.MaxLayerHeight = r.Int32("header");
    h.Description = r.String("description");
  }
  // The two flags have different gates: a version 7500 header has no HasLayer0 byte but does have
  // HasThumbnail.
  h.HasLayer0 = h.Version >= kVerHasLayer0 ? r.Bool("header") : true;
  h.HasThumbnail = h.Version >= kVerHeaderExtras ? r.Bool("header") : false;
  return true;
}

std::vector<uint8_t> ReadThumbnail(TVkLayersReader& r, int32_t version, bool keep) {
  int64_t length;
  if (version >= kVerThumbBlockSize) {
    const int32_t block = r.Int32("thumbnail size");
    // BlockSize counts its own 4 bytes.
    if (block < 4)
      throw EVkException(std::string(kMsgCorrupt) + ": thumbnail size " + std::to_string(block));
    // A block of 104 holds 100 picture bytes, and a block of 4 gives an empty picture.
    length = block - 4;
  } else {
    length = PngStreamLength(r);
  }
  // Runs before the resize, so an oversized length raises instead of allocating.
  r.Need(length, "thumbnail");
  std::vector<uint8_t> picture;
  if (keep) {
    picture.resize(static_cast<size_t>(length));
    if (length > 0) r.Bytes(picture.data(), length, "thumbnail");
  } else {
    r.Seek(r.Position() + length);
  }
  return picture;
}

void StoreHeaderInParams(TIOParams& p, const TVknHeader& h) {
  p.VKN_Compression = h.CompressionFormat;
  p.VKN_Version = h.Version;
  p.VKN_LayerCount = h.LayerCount;
  p.VKN_Description = h.Description;
  p.SetImageCount(1);
  // Older headers store no size, so the dimensions in p stay as they were instead of becoming 0.
  if (h.Version >= kVerHeaderExtras) {
    p.Width = p.OriginalWidth = h.MaxLayerWidth;
    p.Height = p.OriginalHeight = h.MaxLayerHeight;
  }
}

}  // namespace tessaly::layersfile
