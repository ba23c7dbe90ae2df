// The content tests of the formats without a codec.
#include "io/codecs/foreign/foreign_sniff.h"

#include <cstring>
#include <string>

#include "io/codecs/foreign/foreignfilt.h"
#include "io/codecs/tiff/tiff_probe.h"
#include "io/vkpeek.h"

namespace tessaly {

namespace {

constexpr int kRawHeaderBytes = 16;

// HD Photo: a little-endian TIFF-like header whose first directory holds these tags.
constexpr uint16_t kHdpTags[] = {
    48256,  // ImageWidth
    48257,  // ImageHeight
    48129,  // PixelFormat
    48320,  // ImageOffset
    48321,  // ImageByteCount
};
constexpr int64_t kHdpMinSize = 8;

// The length of 12 counts the whole box: 4 bytes each for the length itself, the type and the
// content.
constexpr uint32_t kJp2SignatureBox[3] = {12, 0x6A502020, 0x0D0A870A};  // length, "jP  ", magic
constexpr uint16_t kJ2kStartOfCodestream = 0xFF4F;
constexpr uint16_t kJ2kSizeMarker = 0xFF51;

constexpr uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr int64_t kPlaceableHeaderSize = 22;
constexpr uint64_t kMetafileTypeDisk = 1;
constexpr uint64_t kMetafileHeaderWords = 9;

constexpr uint32_t kEmfHeaderRecord = 1;
// Read little-endian, so the low byte 0x20, the space, comes first in the file.
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr int64_t kEmfSignatureOffset = 40;

constexpr char kPsdMagic[] = "8BPS";
constexpr int kPsdMaxChannels = 24;
constexpr int kPsdMaxDepth = 16;
constexpr int kPsdFloatDepth = 32;
constexpr int kPsdColorModes = 10;

constexpr int64_t kSvgSearchBytes = 500;

}  // namespace

bool IsDicomFile(TStream& s) {
  TVkPeeker p(s);
  return p.Match(kDicomMagicOffset, kDicomMagic);
}

bool IsCameraRawHeader(TStream& s) {
  TVkPeeker p(s);
  if (p.Size() <= kRawHeaderBytes) return false;
  // The furthest comparison, "CDR" at 11, ends at byte 13, so each one stays inside these 16
  // bytes.
  uint8_t b[kRawHeaderBytes];
  if (!p.Read(0, b, kRawHeaderBytes)) return false;
  auto at = [&](int off, const char* t) { return std::memcmp(b + off, t, std::strlen(t)) == 0; };
  const bool order = at(0, "II") || at(0, "MM");
  // "II" or "MM" alone would also match an ordinary TIFF, so a maker's letters further in must
  // agree. "MRM" is compared from byte 1 because the byte before it is not tested.
  return (order && (at(2, "RO") || at(2, "OR") || at(2, "RS"))) || at(0, "FUJIFILM") ||
         at(1, "MRM") || (order && at(8, "CR")) || (order && at(6, "H") && at(11, "CDR"));
}

TIOFileType SniffHDPhoto(TStream& s) {
  TVkPeeker p(s);
  // An ordinary little-endian TIFF also starts with "II"; what decides is the first directory,
  // found through the 4-byte offset at 4, which must hold all five tags.
  if (p.Size() <= kHdpMinSize || !p.Match(0, "II")) return ftUnknown;
  uint64_t offset = 0;
  TTiffProbeIfd ifd;
  if (!p.Value(4, 4, true, &offset) || offset == 0 ||
      !TiffProbeReadIfd(p, offset, true, false, &ifd))
    return ftUnknown;
  for (uint16_t tag : kHdpTags)
    if (!ifd.count(tag)) return ftUnknown;
  return ftHDP;
}

TIOFileType SniffDicom(TStream& s) {
  return IsDicomFile(s) ? ftDICOM : ftUnknown;
}

TIOFileType SniffJp2(TStream& s) {
  TVkPeeker p(s);
  return p.BE(0, 4) == kJp2SignatureBox[0] && p.BE(4, 4) == kJp2SignatureBox[1] &&
                 p.BE(8, 4) == kJp2SignatureBox[2]
             ? ftJP2
             : ftUnknown;
}

TIOFileType SniffJ2k(TStream& s) {
  TVkPeeker p(s);
  return p.BE(0, 2) == kJ2kStartOfCodestream && p.BE(2, 2) == kJ2kSizeMarker ? ftJ2K : ftUnknown;
}

TIOFileType SniffAvi(TStream& s) {
  TVkPeeker p(s);
  // RIFF is a general container, also used for WAVE: bytes 4 to 7 hold a size that varies and are
  // passed over, and the form type at 8 decides.
  return p.Match(0, "RIFF") && p.Match(8, "AVI ") ? ftAVI : ftUnknown;
}

TIOFileType SniffWmf(TStream& s) {
  TVkPeeker p(s);
  // A placeable metafile puts 22 extra bytes before the standard header, so every later offset
  // shifts by h: with the key the type is read at 22, the header size at 24 and the zero word at
  // 38; without it at 0, 2 and 16.
  const int64_t h = p.LE(0, 4) == kPlaceableMetafileKey ? kPlaceableHeaderSize : 0;
  return p.LE(h, 2) == kMetafileTypeDisk && p.LE(h + 2, 2) == kMetafileHeaderWords &&
                 p.LE(h + 16, 2) == 0
             ? ftWMF
             : ftUnknown;
}

TIOFileType SniffEmf(TStream& s) {
  TVkPeeker p(s);
  // A leading 1 is too common to identify a file, so the signature at 40 has to match as well.
  return p.LE(0, 4) == kEmfHeaderRecord && p.LE(kEmfSignatureOffset, 4) == kEmfSignature
             ? ftEMF
             : ftUnknown;
}

TIOFileType SniffPsd(TStream& s) {
  TVkPeeker p(s);
  if (!p.Match(0, kPsdMagic)) return ftUnknown;
  const uint64_t version = p.BE(4, 2), channels = p.BE(12, 2), depth = p.BE(22, 2),
                 mode = p.BE(24, 2);
  // Four letters are weak evidence, so the header fields must also be plausible: a depth of 8 or
  // 32 passes, while 24 is above 16 and not 32, so it fails.
  const bool ok = (version == 1 || version == 2) && channels >= 1 && channels <= kPsdMaxChannels &&
                  ((depth >= 1 && depth <= kPsdMaxDepth) || depth == kPsdFloatDepth) &&
                  mode < kPsdColorModes;
  return ok ? ftPSD : ftUnknown;
}

TIOFileType SniffSvg(TStream& s) {
  TVkPeeker p(s);
  // A shorter stream is searched whole. The tag must lie entirely within the searched bytes, so in
  // a longer one it can start at byte 496 at the latest.
  const int64_t n = p.Available() < kSvgSearchBytes ? p.Available() : kSvgSearchBytes;
  std::string head(static_cast<size_t>(n), '\0');
  return p.Read(0, head.data(), n) && head.find("<svg") != std::string::npos ? ftSVG : ftUnknown;
}

}  // namespace tessaly
