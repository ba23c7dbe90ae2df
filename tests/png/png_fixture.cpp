/*
 * Builds PNG files in memory from a spec with libpng, and lists, extracts and patches their
 * chunks. Header, palette, transparency, text and extra chunks are all set before png_write_info;
 * the rows and the end chunk follow. The chunk helpers skip the 8-byte signature and step from
 * chunk to chunk by the length fields. ReadPng and WritePng run the codec itself on byte vectors
 * through shared helpers.
 */
#include "png/png_fixture.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "io/codecs/png/pngfilt.h"

namespace tessaly::testing {

namespace {
void WriteCallback(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// The vector receives its bytes at once, so there is nothing to flush. With null instead, libpng
// would use its default flush, which expects a FILE.
void FlushCallback(png_structp) {}
uint32_t Be32(const uint8_t* p) {
  // The cast keeps a first byte of 0x80 or more from being shifted into the sign bit of int.
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
}  // namespace

std::vector<uint8_t> MakePng(const TPngSpec& s) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where its structs are freed and the error
  // becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("MakePng: libpng error");
  }
  png_set_write_fn(png, &out, WriteCallback, FlushCallback);
  png_set_compression_buffer_size(png, 512);  // several IDAT chunks, as a cut file needs
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, 0, 0);
  std::vector<png_color> pal;
  for (size_t i = 0; i + 2 < s.palette.size(); i += 3)
    pal.push_back(png_color{s.palette[i], s.palette[i + 1], s.palette[i + 2]});
  if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
  if (!s.trns.empty()) {
    // For palette images trns lists one alpha per palette entry; otherwise it is a key colour of
    // one grey or three colour components. The first value goes to both gray and red, since libpng
    // uses whichever fits the colour type.
    if (s.colorType == 3) {
      png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    } else {
      png_color_16 key{};
      key.gray = key.red = uint16_t(s.trns[0]);
      key.green = uint16_t(s.trns.size() > 1 ? s.trns[1] : 0);
      key.blue = uint16_t(s.trns.size() > 2 ? s.trns[2] : 0);
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  if (s.ppm) png_set_pHYs(png, info, s.ppm, s.ppm, PNG_RESOLUTION_METER);
  std::vector<png_text> texts;
  for (auto& [k, v] : s.texts) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>(k.c_str());
    t.text = const_cast<char*>(v.c_str());
    t.text_length = v.size();
    texts.push_back(t);
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
  std::vector<png_unknown_chunk> unknown;
  for (auto& [type, data] : s.extraChunks) {
    png_unknown_chunk c{};
    std::memcpy(c.name, type.c_str(), 4);
    c.data = const_cast<png_bytep>(data.data());
    c.size = data.size();
    // Places the chunk after the palette and before the image data.
    c.location = PNG_HAVE_PLTE;
    unknown.push_back(c);
  }
  if (!unknown.empty()) {
    // Makes libpng write these chunks whatever the safe-to-copy letter in their type says.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, unknown.data(), int(unknown.size()));
  }
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < s.height; ++y)
    rows.push_back(const_cast<png_bytep>(s.pixels.data()) + rowBytes * size_t(y));
  if (s.pixels.size() < rowBytes * size_t(s.height)) throw std::runtime_error("MakePng: pixels");
  // Full rows are passed even for Adam7, as libpng picks the pixels of each pass itself.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& png) {
  std::vector<std::string> types;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t len = Be32(&png[at]);
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
    // 12 is the length, type and CRC around the data, four bytes each.
    at += 12 + len;
  }
  return types;
}

std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& png, const std::string& type) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t len = Be32(&png[at]);
    if (std::memcmp(&png[at + 4], type.data(), 4) == 0 && at + 8 + len <= png.size())
      return std::vector<uint8_t>(png.begin() + long(at + 8), png.begin() + long(at + 8 + len));
    at += 12 + len;
  }
  // A chunk that is absent and one that has no data both give an empty vector.
  return {};
}

void SetIhdrSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  // Signature (8), IHDR length (4) and type (4), then width and height; the CRC covers the type
  // and the 13 data bytes.
  for (int i = 0; i < 4; ++i) {
    png[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
    png[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
  }
  // Computed after the new sizes are in place, or a reader would reject the header for its CRC.
  // The buffer must hold at least 33 bytes, up to the end of IHDR.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

bool ReadPng(const std::vector<uint8_t>& bytes, TVkBitmap& bmp, TIOParams& params,
             std::string* error) {
  return ReadBytesWith(bytes, error, [&](TStream& s, TProgressRec& progress) {
    PNGReadStream(s, bmp, params, false, progress);
  });
}

bool WritePng(TVkBitmap& bmp, TIOParams& params, std::vector<uint8_t>& bytes) {
  return WriteBytesWith(
      bytes, [&](TStream& s, TProgressRec& progress) { PNGWriteStream(s, bmp, params, progress); });
}

}  // namespace tessaly::testing
