/*
 * Assembles tiny image files byte by byte, except the PNG, which libpng writes into memory. The
 * builders append fields in file order, so offsets and sizes that point forward are worked out
 * beforehand and must change together with the layout. ScratchDir gives tests a randomly named
 * folder that lives as long as the object.
 */
#include "support/iofixtures.h"

#include <png.h>

#include <fstream>
#include <random>

namespace tessaly::testing {

Bytes BmpFile() {
  Bytes b;
  PutText(b, "BM");
  // File size: 14 bytes of file header, 40 of information header and 4 for the single row, whose 3
  // bytes are padded to 4. The pixels therefore start at 14 + 40 = 54.
  PutLE(b, 58, 4);
  PutLE(b, 0, 4);
  PutLE(b, 54, 4);
  PutLE(b, 40, 4);
  PutLE(b, 1, 4);   // width
  PutLE(b, 1, 4);   // height
  PutLE(b, 1, 2);   // planes
  PutLE(b, 24, 2);  // bits
  PutLE(b, 0, 4);   // compression
  PutLE(b, 4, 4);   // image size
  PutLE(b, 11811, 4);
  PutLE(b, 11811, 4);
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  PutLE(b, 0x0000FF, 4);  // one red pixel and padding
  return b;
}

Bytes PngFile() {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng passes its output in pieces to this callback, which finds out again through the io
  // pointer and appends.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_byte row[3] = {255, 0, 0};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes JpegStart() {
  // The segment length 0x0010 counts itself but not the marker: 2 + 5 + 2 + 1 + 2 + 2 + 1 + 1 =
  // 16.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
  PutText(b, "JFIF");
  b.push_back(0);
  PutBE(b, 0x0101, 2);
  b.push_back(1);
  PutBE(b, 72, 2);
  PutBE(b, 72, 2);
  b.push_back(0);
  b.push_back(0);
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

Bytes IconFile(int type, int count) {
  Bytes b;
  PutLE(b, 0, 2);
  PutLE(b, type, 2);
  PutLE(b, count, 2);
  // Header, 32-bit pixels and a 1-bit mask whose 2-byte rows are padded to 4: 40 + 1024 + 64 =
  // 1128.
  const uint32_t imageSize = 40 + 16 * 16 * 4 + 16 * 4;
  for (int i = 0; i < count; ++i) {
    b.push_back(16);
    b.push_back(16);
    b.push_back(0);
    b.push_back(0);
    // These two fields hold the hotspot (3, 5) in a cursor, but planes and bit depth in an icon.
    PutLE(b, type == 2 ? 3 : 1, 2);
    PutLE(b, type == 2 ? 5 : 32, 2);
    PutLE(b, imageSize, 4);
    // Images follow the whole directory: with two entries the second starts at 6 + 32 + 1128 =
    // 1166.
    PutLE(b, 6 + 16 * count + i * imageSize, 4);
  }
  for (int i = 0; i < count; ++i) {
    PutLE(b, 40, 4);
    PutLE(b, 16, 4);
    // Twice the 16 rows, since the height covers the pixels and the mask.
    PutLE(b, 32, 4);
    PutLE(b, 1, 2);
    PutLE(b, 32, 2);
    b.resize(b.size() + 24, 0);
    b.resize(b.size() + imageSize - 40, 0);
  }
  return b;
}

Bytes TiffFile(const std::vector<TiffTag>& tags, bool bigEndian) {
  Bytes b;
  auto put = [&](uint64_t v, int n) { bigEndian ? PutBE(b, v, n) : PutLE(b, v, n); };
  PutText(b, bigEndian ? "MM" : "II");
  put(42, 2);
  put(8, 4);
  put(tags.size(), 2);
  for (const TiffTag& t : tags) {
    put(t.tag, 2);
    put(t.type, 2);
    put(t.count, 4);
    // A single 16-bit value sits in the first two bytes of the four-byte field, so in a big-endian
    // file writing it as four bytes would put it in the wrong half.
    if (t.type == 3 && t.count == 1) {
      put(t.value, 2);
      put(0, 2);
    } else if (t.type == 1 && t.count <= 4) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t.value >> (8 * i)));
    } else {
      put(t.value, 4);
    }
  }
  put(0, 4);
  b.resize(b.size() + 16, 0);
  return b;
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  fPath = std::filesystem::temp_directory_path() /
          ("tessaly-io-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(fPath);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(fPath, ec);
}

std::string ScratchDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::string file = File(name);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace tessaly::testing
