// Netpbm writer: "P4" for 1-bit output, "P5" and "P6" with 8 or 16 bits per sample.
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vkgray.h"
#include "bitmap/vkxBitmaps.h"
#include "io/codecs/common/vkbytereader.h"
#include "io/codecs/common/vkrowbits.h"
#include "io/codecs/pxm/pxm_facts.h"
#include "io/codecs/pxm/pxmfilter.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// Writes a bitmap as one binary Netpbm image. PXMWriteStream picks a form from the requested
// sample layout and the bitmap's pixel format, converts a copy where that form needs other pixels,
// then sends the header and the rows through one byte writer. The form decides the source format,
// the header, the row size and the row conversion, so a change to the forms must be carried
// through all four. Finish comes last and is skipped only when the write was aborted.
enum TForm { fmP4, fmP5, fmP5Wide, fmP6Wide24, fmP6Wide48, fmP6 };

// The header: magic, a blank, each comment as a line of its own, then the size line.
void PutHeader(TVkByteWriter& out, const char* magic, const TIOParams& p, int w, int h,
               const char* maxValue) {
  out.PutText(magic);
  out.Put(' ');
  for (const std::string& c : p.PXM_Comments) {
    // A comment holding a line break would end early and let the rest become header tokens.
    std::string line = c.substr(0, c.find_first_of("\r\n"));
    // The leading break separates the comment from the magic, and the closing one keeps the size
    // from becoming part of the comment.
    out.PutText("\n# ");
    out.PutText(line.c_str());
    out.Put('\n');
  }
  out.PutText((std::to_string(w) + " " + std::to_string(h)).c_str());
  if (maxValue != nullptr) {
    out.Put(' ');
    out.PutText(maxValue);
  }
  // Exactly one character may stand between the last number and the raster; another would be read
  // as pixel data.
  out.Put('\n');
}

// Words as big-endian byte pairs.
void PutWordsBigEndian(const uint16_t* words, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    // Shifts give the same bytes on any machine: 258 is written as 1, 2.
    out[2 * i] = uint8_t(words[i] >> 8);
    out[2 * i + 1] = uint8_t(words[i]);
  }
}

}  // namespace

void PXMWriteStream(TStream& Stream, TVkBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) {
  const TVkPixelFormat f = Bitmap.PixelFormat();
  const int w = Bitmap.Width(), h = Bitmap.Height();
  TForm form;
  // The order of the tests matters. A 1-bit bitmap becomes P4 whatever Params ask for, and 8-bit
  // gray is tested before the 48-bit case. A request for 16-bit gray holds only for a vk16g
  // bitmap; a 24-bit one falls through to fmP6.
  if ((Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1) || f == vk1g)
    form = fmP4;
  else if (Params.BitsPerSample == 8 && Params.SamplesPerPixel == 1)
    form = fmP5;
  else if (Params.BitsPerSample == 16 && Params.SamplesPerPixel == 1 && f == vk16g)
    form = fmP5Wide;
  else if (Params.BitsPerSample == 16 && Params.SamplesPerPixel == 3 && f == vk24RGB)
    form = fmP6Wide24;
  else if (f == vk48RGB)
    form = fmP6Wide48;
  else
    form = fmP6;

  // Rows come from a 1-bit image for P4, the 16-bit gray or 48-bit image itself for wide P5 or
  // P6, a 24-bit one otherwise.
  const TVkPixelFormat need = form == fmP4         ? vk1g
                              : form == fmP5Wide   ? vk16g
                              : form == fmP6Wide48 ? vk48RGB
                                                   : vk24RGB;
  TVkBitmap* src = &Bitmap;
  std::unique_ptr<TVkBitmap> copy;
  // Conversion works on a copy, so the caller's bitmap keeps its format. The copy is owned here
  // and must outlive the row loop, which reads through src.
  if (f != need) {
    copy = std::make_unique<TVkBitmap>();
    copy->Assign(Bitmap);
    copy->SetPixelFormat(need);
    src = copy.get();
  }

  TVkByteWriter out(Stream);
  switch (form) {
    case fmP4:
      PutHeader(out, "P4", Params, w, h, nullptr);
      break;
    case fmP5:
      PutHeader(out, "P5", Params, w, h, "255");
      break;
    case fmP5Wide:
      PutHeader(out, "P5", Params, w, h, "65535");
      break;
    case fmP6:
      PutHeader(out, "P6", Params, w, h, "255");
      break;
    default:
      PutHeader(out, "P6", Params, w, h, "65535");
  }
  const TGrayWeights weights = TGrayWeights::Current();
  // For a width of 10 this gives 10 bytes for P5, 20 for wide P5, 30 for P6 and 60 for both wide
  // P6 forms.
  const size_t rowBytes = form == fmP4       ? size_t(PackedRowBytes(w, 1))
                          : form == fmP5     ? size_t(w)
                          : form == fmP5Wide ? size_t(w) * 2
                          : form == fmP6     ? size_t(w) * 3
                                             : size_t(w) * 6;
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < h; ++y) {
    // A failed output leaves the loop but still reaches Finish, which is given Progress; an abort
    // returns before it.
    if (Progress.IsAborting() || out.Failed()) break;
    const uint8_t* s = src->Scanline(y);
    const auto* rgb = reinterpret_cast<const TRGB*>(s);
    // Rows longer than kMaxAppend take the fmP6 case of the switch and go through the row buffer.
    if (form == fmP6 && rowBytes <= TVkByteWriter::kMaxAppend) {
      SwapRedBlue(s, w, out.Append(rowBytes));  // straight into the output buffer
      Progress.Report(int(int64_t(y + 1) * 100 / h));
      continue;
    }
    switch (form) {
      case fmP4:
        for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~s[i]);      // 1 is black
        // The inversion also flips the unused bits. For a width of 10, 0xFF << 6 keeps the top two
        // bits of the last byte (0xC0).
        if (w % 8 != 0) row[rowBytes - 1] &= uint8_t(0xFF << (8 - w % 8));  // padding bits 0
        break;
      case fmP5:
        for (int x = 0; x < w; ++x) row[x] = Gray8(rgb[x], weights);
        break;
      case fmP5Wide:
        PutWordsBigEndian(reinterpret_cast<const uint16_t*>(s), size_t(w), row.data());
        break;
      case fmP6:
        SwapRedBlue(s, w, row.data());
        break;
      case fmP6Wide24:
        for (int x = 0; x < w; ++x) {
          const uint8_t c[3] = {rgb[x].r, rgb[x].g, rgb[x].b};
          // Both bytes get the same value, so 128 becomes 0x8080 = 32896, 255 becomes 65535, and
          // byte order plays no part.
          for (int k = 0; k < 3; ++k) row[6 * x + 2 * k] = row[6 * x + 2 * k + 1] = c[k];  // x 257
        }
        break;
      case fmP6Wide48: {
        const auto* px = reinterpret_cast<const TRGB48*>(s);
        for (int x = 0; x < w; ++x) {
          // Fixes the file order red, green, blue without relying on the member order of TRGB48.
          const uint16_t c[3] = {px[x].r, px[x].g, px[x].b};
          PutWordsBigEndian(c, 3, &row[6 * size_t(x)]);
        }
        break;
      }
    }
    out.Put(row.data(), rowBytes);
    Progress.Report(int(int64_t(y + 1) * 100 / h));
  }
  if (Progress.IsAborting()) return;
  out.Finish(Progress, "PNM");
}

}  // namespace tessaly
