// The chunk walk that runs before libpng: metadata libpng 1.2 did not hand over.
#include <cctype>
#include <cstring>

#include "io/codecs/png/png_private.h"
#include "io/exif_params.h"
#include "platform/vkzlib.h"

namespace tessaly {

namespace {

// Walks a PNG chunk by chunk and copies its EXIF, XMP, colour profile and text into Params,
// leaving the stream where it was. PNGPreScan reads the headers and hands each metadata chunk's
// bytes to HandleChunk, which splits off the keyword, inflates where needed and passes text on to
// HandleText. One TInflateBudget travels down these calls, so the limit covers the file and not a
// single chunk. Inflate reports trouble by throwing, and the walk catches that per chunk and goes
// on.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// What the walk may still inflate, shared by every compressed chunk of the file.
struct TInflateBudget {
  // Falls by the inflated size of each chunk that succeeds: with 32 MiB at the start, a 20 MiB
  // profile leaves 12 MiB for the chunks after it.
  int64_t left = kPngMaxInflatedTotal;
  bool reached = false;
};

// Inflates a zlib stream within the budget; raises EReadError when corrupt or too large.
std::string Inflate(const uint8_t* data, size_t size, TInflateBudget& budget) {
  TBufferStream src(data, static_cast<int64_t>(size));
  TMemoryStream out;
  try {
    InflateToStream(src, static_cast<int64_t>(size), out, budget.left);
  } catch (const EInflateLimitError&) {
    // The exception is swallowed in PNGPreScan, so this flag is what carries the news out to the
    // result.
    budget.reached = true;
    throw;
  }
  budget.left -= out.Size();
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

// Splits "keyword\0rest"; False without the separator.
bool SplitKeyword(const std::string& data, std::string& key, size_t& restAt) {
  size_t z = data.find('\0');
  // An empty keyword is refused as well, so key has at least one character on success.
  if (z == std::string::npos || z == 0) return false;
  key = data.substr(0, z);
  restAt = z + 1;
  return true;
}

// The keyword and text of a tEXt, zTXt or iTXt chunk.
bool ReadTextChunk(const char* type, const std::string& data, std::string& key, std::string& text,
                   TInflateBudget& budget) {
  size_t at = 0;
  if (!SplitKeyword(data, key, at)) return false;
  // type points into the raw chunk header and has no terminating zero, hence memcmp over 4 bytes
  // and not a string compare.
  if (std::memcmp(type, "tEXt", 4) == 0) {
    text = data.substr(at);
    return true;
  }
  if (std::memcmp(type, "zTXt", 4) == 0) {
    // The method byte must exist before it is read; the zlib data starts one byte after it.
    if (at >= data.size() || data[at] != 0) return false;  // method 0 = deflate
    text = Inflate(reinterpret_cast<const uint8_t*>(data.data()) + at + 1, data.size() - at - 1,
                   budget);
    return true;
  }
  // iTXt: compression flag, method, language tag\0, translated keyword\0, UTF-8 text.
  if (at + 2 > data.size()) return false;
  const bool compressed = data[at] != 0;
  if (compressed && data[at + 1] != 0) return false;
  // The search starts behind the flag and method bytes, which may be zero themselves. For
  // "XML:com.adobe.xmp" with empty language and translated keyword, at is 18, the two zeros are at
  // 20 and 21, and the text starts at 22.
  size_t lang = data.find('\0', at + 2);
  if (lang == std::string::npos) return false;
  size_t translated = data.find('\0', lang + 1);
  if (translated == std::string::npos) return false;
  const size_t textAt = translated + 1;
  if (compressed) {
    text = Inflate(reinterpret_cast<const uint8_t*>(data.data()) + textAt, data.size() - textAt,
                   budget);
  } else {
    text = data.substr(textAt);
  }
  return true;
}

void HandleText(const std::string& key, const std::string& text, TIOParams& Params) {
  if (key == kPngKeyRawExif) {
    std::vector<uint8_t> exif = DecodeRawProfile(text);
    ReadExifIntoParams(exif.data(), exif.size(), Params);
  } else if (key == kPngKeyXmp) {
    // Assigned, not appended: of several XMP chunks the last one in the file wins.
    Params.XMP_Info = text;
  } else if (key == kPngKeyRawXmp) {
    std::vector<uint8_t> xmp = DecodeRawProfile(text);
    Params.XMP_Info.assign(xmp.begin(), xmp.end());
  } else {
    Params.PNG_Chunks.push_back(key + "=" + text);
  }
}

void HandleChunk(const char* type, const std::string& data, TIOParams& Params,
                 TInflateBudget& budget) {
  if (std::memcmp(type, "eXIf", 4) == 0) {
    ReadExifIntoParams(reinterpret_cast<const uint8_t*>(data.data()), data.size(), Params);
  } else if (std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
             std::memcmp(type, "iTXt", 4) == 0) {
    std::string key, text;
    if (ReadTextChunk(type, data, key, text, budget)) HandleText(key, text, Params);
  } else if (std::memcmp(type, "iCCP", 4) == 0) {
    std::string name;
    size_t at = 0;
    // After the profile name comes a compression method byte, and only 0 (deflate) is accepted.
    if (!SplitKeyword(data, name, at) || at >= data.size() || data[at] != 0) return;
    std::string profile = Inflate(reinterpret_cast<const uint8_t*>(data.data()) + at + 1,
                                  data.size() - at - 1, budget);
    Params.InputICCProfile.assign(profile.begin(), profile.end());
  }
}

bool IsMetadataChunk(const char* type) {
  for (const char* t : {"eXIf", "tEXt", "zTXt", "iTXt", "iCCP"})
    if (std::memcmp(type, t, 4) == 0) return true;
  return false;
}

}  // namespace

std::vector<uint8_t> DecodeRawProfile(const std::string& text) {
  // "\n<name>\n<spaces><decimal length>\n<hex digits, wrapped>"
  size_t at = 0;
  while (at < text.size() && text[at] == '\n') ++at;
  size_t nameEnd = text.find('\n', at);
  if (nameEnd == std::string::npos) return {};
  at = nameEnd + 1;
  while (at < text.size() && text[at] == ' ') ++at;
  // Counts decoded bytes, not hex digits.
  size_t length = 0;
  bool digits = false;
  // The cast matters: isdigit is undefined for negative char values.
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    length = length * 10 + static_cast<size_t>(text[at++] - '0');
    digits = true;
    // Tested after every digit, so a long run of digits cannot overflow length, and the reserve
    // below stays within the text's size.
    if (length > text.size()) return {};  // two hex digits per byte must follow
  }
  if (!digits) return {};
  std::vector<uint8_t> out;
  out.reserve(length);
  // The first digit of a pair, or -1 when none is pending: "4" then "5" gives 4 << 4 | 5 = 0x45.
  // It outlives line breaks, so a pair may be split across lines.
  int high = -1;
  for (; at < text.size() && out.size() < length; ++at) {
    const char c = text[at];
    int v = -1;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    if (v < 0) continue;  // line breaks and spaces between the digits
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

TPngPreScanResult PNGPreScan(TStream& Stream, TIOParams& Params, bool HeaderOnly) {
  const int64_t start = Stream.Position();
  TPngPreScanResult result;
  TPngCutChunk& cut = result.cut;
  TInflateBudget budget;
  try {
    uint8_t sig[8];
    if (Stream.Read(sig, 8) != 8 || std::memcmp(sig, kPngSignature, 8) != 0) {
      Stream.SetPosition(start);
      return result;
    }
    for (;;) {
      uint8_t head[kPngChunkHeaderSize];
      if (Stream.Read(head, kPngChunkHeaderSize) != kPngChunkHeaderSize) break;
      const uint32_t length = BigEndian32(head);
      const char* type = reinterpret_cast<const char*>(head + 4);
      if (HeaderOnly && std::memcmp(type, "IDAT", 4) == 0) break;
      if (length > kPngMaxChunkLength) break;  // libpng refuses such a length itself
      // The sum is 64-bit, so a length near the 32-bit maximum does not wrap.
      if (length + kPngChunkCrcSize > Stream.Remaining()) {
        if (std::memcmp(type, "IDAT", 4) != 0) {
          cut.found = true;
          // Four bytes are copied into a zeroed array of five, which keeps type terminated for the
          // reader's message.
          std::memcpy(cut.type, type, 4);
          cut.claimed = length;
          cut.remaining = Stream.Remaining();
        }
        break;
      }
      // Comes after the size check, so an IEND without its full CRC is still reported as cut.
      if (std::memcmp(type, "IEND", 4) == 0) break;
      if (!IsMetadataChunk(type)) {
        Stream.Seek(length + kPngChunkCrcSize, soCurrent);
        continue;
      }
      // The length is known to fit the rest of the stream here, which bounds this allocation.
      std::string data(length, '\0');
      Stream.ReadBuffer(data.data(), length);
      // Steps over the CRC without checking it. Doing so before HandleChunk leaves the stream at
      // the next header even if the chunk throws.
      Stream.Seek(kPngChunkCrcSize, soCurrent);
      try {
        HandleChunk(type, data, Params, budget);
      } catch (const std::exception&) {
        // A damaged chunk (bad deflate data, oversized text) is skipped.
      }
    }
  } catch (const std::exception&) {
    // A read error ends the walk; libpng reports what is wrong with the file.
  }
  Stream.SetPosition(start);
  result.inflateLimitReached = budget.reached;
  return result;
}

}  // namespace tessaly
