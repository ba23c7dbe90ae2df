/*
 * Builds JPEG files in memory with libjpeg's compressor and lays out EXIF bytes by hand, so a test
 * knows what a file holds before the codec sees it. A body from MakeExifBody goes into the markers
 * of a TJpegSpec, which MakeJpeg turns into a complete file. ReadJpeg and WriteJpeg run the codec
 * over byte vectors, and ListMarkers splits a file into segments without using the codec.
 */
#include "jpeg/jpeg_fixture.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstring>
#include <stdexcept>

#include "bitmap/vkcolorconv.h"
#include "bitmap/vkglobals.h"
#include "io/codecs/jpeg/jpegfilt.h"

namespace tessaly::testing {

std::vector<uint8_t> MakeJpeg(const TJpegSpec& s) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The standard error manager exits the process on a fatal error, so a spec that libjpeg rejects
  // ends the whole test run.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // Starting from null and zero makes libjpeg allocate the buffer with malloc; it stays ours to
  // free after the destroy call.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(s.width);
  c.image_height = JDIMENSION(s.height);
  c.input_components = s.components;
  c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space and reset the JFIF and density fields, so this call sits
  // between the input fields and the overrides.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, s.quality, TRUE);
  c.write_JFIF_header = s.writeJfif ? TRUE : FALSE;
  c.density_unit = UINT8(s.densityUnit);
  c.X_density = UINT16(s.xDensity);
  c.Y_density = UINT16(s.yDensity);
  if (s.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg accepts extra markers only between the start call and the first scanline.
  for (const auto& [type, data] : s.markers)
    jpeg_write_marker(&c, type, data.data(), unsigned(data.size()));
  const size_t rowBytes = size_t(s.width) * size_t(s.components);
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < s.height; ++y) {
    if (s.pixels.empty()) {
      for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t((i * 13 + size_t(y) * 7) & 0xFF);
    } else {
      std::memcpy(row.data(), s.pixels.data() + rowBytes * size_t(y), rowBytes);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

std::vector<uint8_t> MakeExifBody(uint32_t xres, uint32_t yres, uint16_t unit,
                                  uint16_t orientation) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  auto p16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto p32 = [&](uint32_t v) { p16(v & 0xFFFF), p16(v >> 16); };
  p16(4);
  // Offsets count from the 'I','I' header, not from the Exif prefix: 8 header + 2 count + 48
  // entries + 4 next link = 62 for x, and 70 for y.
  const uint32_t values = 8 + 2 + 4 * 12 + 4;
  p16(274), p16(3), p32(1), p16(orientation), p16(0);
  p16(282), p16(5), p32(1), p32(values);
  p16(283), p16(5), p32(1), p32(values + 8);
  p16(296), p16(3), p32(1), p16(unit), p16(0);
  p32(0);
  p32(xres), p32(1), p32(yres), p32(1);
  return b;
}

bool ReadJpeg(const std::vector<uint8_t>& bytes, TVkBitmap& bmp, TIOParams& params,
              std::string* error, bool paramsOnly) {
  return ReadBytesWith(bytes, error, [&](TStream& s, TProgressRec& progress) {
    JPEGReadStream(s, bmp, params, params.NativePixelFormat, -1, true, true, false, true, false,
                   paramsOnly, progress);
  });
}

bool WriteJpeg(TVkBitmap& bmp, TIOParams& params, std::vector<uint8_t>& bytes) {
  return WriteBytesWith(bytes, [&](TStream& s, TProgressRec& progress) {
    JPEGWriteStream(s, bmp, params, progress);
  });
}

bool CmykConversionBuilt() {
  try {
    CMYK2RGB(TCMYK{255, 255, 255, 255});
    return true;
  } catch (const EVkException&) {
    return false;
  }
}

std::vector<std::pair<int, std::vector<uint8_t>>> ListMarkers(const std::vector<uint8_t>& j) {
  std::vector<std::pair<int, std::vector<uint8_t>>> out;
  size_t at = 2;
  while (at + 4 <= j.size() && j[at] == 0xFF) {
    const int type = j[at + 1];
    if (type == 0xDA) break;
    // The stored length counts its own two bytes: 00 04 means two data bytes, with the next marker
    // 6 bytes on.
    const size_t len = size_t(j[at + 2]) << 8 | j[at + 3];
    if (len < 2 || at + 2 + len > j.size()) break;
    out.emplace_back(
        type, std::vector<uint8_t>(j.begin() + long(at + 4), j.begin() + long(at + 2 + len)));
    at += 2 + len;
  }
  return out;
}

}  // namespace tessaly::testing
