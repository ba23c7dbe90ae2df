/*
 * Runs the TIFF reader and writer over in-memory buffers, so that a test hands in bytes or a
 * bitmap and gets back the result, the page count and the error text. A fresh progress record goes
 * into each codec call, and its aborting flag decides success. Decoded images, from the TIFF codec
 * or from a PNG, are flattened to RGBA bytes so that they can be compared channel by channel.
 * Files can also be laid out by hand, in the order header, data blocks, oversized values,
 * directory.
 */
#include "tiff/tiff_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "io/codecs/png/pngfilt.h"
#include "io/codecs/tiff/tiffilt.h"
#include "platform/vkstreams.h"
#include "support/corpus.h"

namespace tessaly::tifftest {

std::string CorpusDir() {
  return tessaly::testing::CorpusDir().string();
}

bool ReadTiff(const Bytes& bytes, TVkBitmap& bmp, TIOParams& p, std::string* error, int* count) {
  TBufferStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  testing::TTestProgress progress;
  TIOMaskPtr mask;
  int pages = 0;
  TIFFReadStream(bmp, s, pages, nullptr, false, false, false, false, mask, false, progress.rec, p);
  // The reader returns the mask apart from the pixels; it is attached only after a read that did
  // not abort.
  if (mask && !progress.aborting) bmp.ReplaceAlphaChannel(std::move(mask));
  if (error) *error = progress.error;
  if (count) *count = pages;
  return !progress.aborting;
}

bool WriteTiff(TVkBitmap& bmp, TIOParams& p, Bytes& out, std::string* error) {
  TMemoryStream s;
  testing::TTestProgress progress;
  TIFFWriteStream(s, false, bmp, progress.rec, p);
  // The bytes are copied out even after an abort, so only the return value tells whether they form
  // a finished file.
  out.assign(s.Memory(), s.Memory() + s.Size());
  if (error) *error = progress.error;
  return !progress.aborting;
}

std::vector<uint8_t> ToRGBA(TVkBitmap& bmp) {
  // Converting a copy leaves the caller's pixel format intact for later checks. Alpha is taken
  // from bmp itself, not from the converted copy.
  TVkBitmap copy(bmp);
  if (copy.PixelFormat() != vk24RGB) copy.SetPixelFormat(vk24RGB);
  TVkBitmap* alpha = bmp.AlphaChannelOpt();
  std::vector<uint8_t> out;
  out.reserve(size_t(copy.Width()) * copy.Height() * 4);
  for (int y = 0; y < copy.Height(); ++y) {
    const auto* row = reinterpret_cast<const TRGB*>(copy.Scanline(y));
    const uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
    for (int x = 0; x < copy.Width(); ++x) {
      out.push_back(row[x].r);
      out.push_back(row[x].g);
      out.push_back(row[x].b);
      out.push_back(a ? a[x] : 255);
    }
  }
  return out;
}

std::vector<uint8_t> PngRGBA(const std::string& path, int* w, int* h) {
  Bytes bytes = testing::ReadFile(path);
  TBufferStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  testing::TTestProgress progress;
  TVkBitmap bmp;
  TIOParams p;
  PNGReadStream(s, bmp, p, false, progress.rec);
  if (progress.aborting) return {};
  *w = bmp.Width();
  *h = bmp.Height();
  return ToRGBA(bmp);
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int m = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    if (a[i + 3] == 0 && b[i + 3] == 0) continue;
    for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(a[i + c]) - int(b[i + c])));
  }
  return m;
}

Bytes BuildTiff(const std::vector<TEntry>& entries, const std::vector<Bytes>& chunks,
                bool bigEndian, uint16_t offsetsTag) {
  Bytes b;
  // Appends the low n bytes of v in the chosen byte order: put(42, 2) gives 2A 00 little-endian
  // and 00 2A big-endian.
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
      b.push_back(static_cast<uint8_t>(v >> (8 * (bigEndian ? n - 1 - i : i))));
  };
  b.push_back(bigEndian ? 'M' : 'I');
  b.push_back(bigEndian ? 'M' : 'I');
  put(42, 2);
  // Holds the place of the directory offset, which is patched in at the end.
  put(0, 4);
  std::vector<uint32_t> offsets;
  for (const Bytes& c : chunks) {
    offsets.push_back(static_cast<uint32_t>(b.size()));
    b.insert(b.end(), c.begin(), c.end());
    if (b.size() % 2) b.push_back(0);
  }
  std::vector<TEntry> all = entries;
  bool hasOffsets = false;
  for (auto& e : all)
    if (e.Tag == offsetsTag && e.Values.empty()) {
      e.Values = offsets;
      hasOffsets = true;
    }
  if (!hasOffsets && !chunks.empty()) all.push_back({offsetsTag, 4, offsets});
  // TIFF wants ascending tags. Sorting must precede the next loop, because at[i] belongs to
  // all[i].
  std::sort(all.begin(), all.end(), [](const TEntry& x, const TEntry& y) { return x.Tag < y.Tag; });
  // Values that do not fit in an entry go before the directory.
  std::vector<uint32_t> at(all.size(), 0);
  for (size_t i = 0; i < all.size(); ++i) {
    // Bytes per value: 2 for SHORT, 8 for RATIONAL, 1 for BYTE, otherwise 4. The directory loop
    // repeats this formula and must agree with it. Three SHORTs take 6 bytes and so go outside the
    // entry.
    const int size = all[i].Type == 3 ? 2 : all[i].Type == 5 ? 8 : all[i].Type == 1 ? 1 : 4;
    if (all[i].Values.size() * size > 4) {
      at[i] = static_cast<uint32_t>(b.size());
      for (uint32_t v : all[i].Values) {
        if (all[i].Type == 5) {
          put(v, 4);
          put(1, 4);
        } else {
          put(v, size);
        }
      }
      if (b.size() % 2) b.push_back(0);
    }
  }
  const uint32_t ifd = static_cast<uint32_t>(b.size());
  put(all.size(), 2);
  for (size_t i = 0; i < all.size(); ++i) {
    const TEntry& e = all[i];
    put(e.Tag, 2);
    put(e.Type, 2);
    put(e.Values.size(), 4);
    const int size = e.Type == 3 ? 2 : e.Type == 5 ? 8 : e.Type == 1 ? 1 : 4;
    if (e.Values.size() * size > 4) {
      put(at[i], 4);
    } else {
      int used = 0;
      for (uint32_t v : e.Values) {
        put(v, size);
        used += size;
      }
      for (; used < 4; ++used) b.push_back(0);
    }
  }
  put(0, 4);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(ifd >> (8 * (bigEndian ? 3 - i : i)));
  return b;
}

}  // namespace tessaly::tifftest
