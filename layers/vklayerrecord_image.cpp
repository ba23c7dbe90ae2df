// Layers-file record of an image layer: the common part, the magnifier and filter settings and
// the pixels in one of the image data forms (zlib raw record, plain raw record, file stream).
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap/vkglobals.h"
#include "bitmap/vkrawformat.h"
#include "bitmap/vkxBitmaps.h"
#include "io/ioparams.h"
#include "io/vkimagestream.h"
#include "io/vkiolimits.h"
#include "layers/vklayerrecord.h"
#include "platform/vkzlib.h"

namespace tessaly {

using namespace layersfile;

namespace {

bool IsRawForm(int32_t fmt) {
  return fmt == kRawZlib || fmt == kRawPlain;
}

void WriteMagnify(TVkLayersWriter& w, const TVkLayerMagnification& m) {
  uint8_t rec[kMagnifySize] = {};
  rec[0] = m.Enabled ? 1 : 0;
  std::memcpy(rec + 8, &m.Rate, 8);
  rec[16] = m.Style;
  rec[17] = m.Source;
  w.Bytes(rec, kMagnifySize);
}

void ReadMagnify(TVkLayersReader& r, TVkLayerMagnification& m) {
  uint8_t rec[kMagnifySize];
  r.Bytes(rec, kMagnifySize, "magnifier");
  m.Enabled = rec[0] != 0;
  std::memcpy(&m.Rate, rec + 8, 8);
  m.Style = rec[16] <= vkmEllipse ? static_cast<TVkMagnifyStyle>(rec[16]) : vkmRectangle;
  m.Source = rec[17] <= vkmCanvas ? static_cast<TVkMagnifySource>(rec[17]) : vkmCanvas;
}

// The raw record as written: through a zlib stream for -1, straight for -2.
void WriteRawData(TVkLayersWriter& w, TVkBitmap& bmp, int32_t fmt) {
  TStream& s = w.Stream();
  const int64_t sizePos = w.Position();
  // The placeholder starts as an estimate of the size; it is patched below.
  int64_t estimate = int64_t{bmp.Height()} * bmp.RowLen() / 2;
  if (TVkBitmap* alpha = bmp.AlphaChannelOpt())
    estimate += int64_t{alpha->Height()} * alpha->RowLen();
  w.Int32(static_cast<int32_t>(std::min<int64_t>(estimate, std::numeric_limits<int32_t>::max())));
  if (fmt == kRawZlib) {
    TCompressionStream z(s);
    bmp.SaveRawToBufferOrStream(nullptr, &z, false);
    z.Finish();
  } else {
    bmp.SaveRawToBufferOrStream(nullptr, &s, true);
  }
  w.PatchLength(sizePos, w.Position() - sizePos - 4);
}

// The picture through the format's codec, with the bitmap's own parameters when it has them.
void WriteFileData(TVkLayersWriter& w, TVkBitmap& bmp, int32_t fmt) {
  TIOParams fresh;
  TIOParams& p = bmp.HasParams() ? bmp.Params() : fresh;
  const TVkPixelFormat pf = bmp.PixelFormat();
  p.BitsPerSample = pf == vk1g ? 1 : 8;
  p.SamplesPerPixel = pf == vk1g || pf == vk8g ? 1 : 3;
  std::string error;
  if (!EncodeImage(fmt, w.Stream(), bmp, p, &error)) {
    throw EVkException("Layer image cannot be written as file type " + std::to_string(fmt) +
                       (error.empty() ? "" : ": " + error));
  }
}

std::vector<uint8_t> ReadBlock(TVkLayersReader& r, int64_t n, const char* what) {
  r.Need(n, what);
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n > 0) r.Bytes(data.data(), n, what);
  return data;
}

// What the head of a raw bitmap record claims, read before its rows are inflated or allocated.
struct TRawClaim {
  int32_t Width = 0, Height = 0;
  int64_t RecordBytes = 0;  // the most a record of that size can hold
};

// The claim of the record starting at data; false when the bytes end before the claim does
// (LoadRaw then tells what is wrong).
bool ReadRawClaim(const uint8_t* data, int64_t size, TRawClaim& claim) {
  namespace rf = rawformat;
  auto int32At = [&](int64_t at) {
    int32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  };
  if (size < rf::kMagicSize + 8 || std::memcmp(data, rf::kMagic, rf::kMagicSize) != 0) return false;
  const int32_t version = int32At(rf::kMagicSize), count = int32At(rf::kMagicSize + 4);
  if (count < 0) return false;
  const int64_t at = rf::kMagicSize + 8 + int64_t{rf::kPaletteEntrySize} * count;
  const int64_t alignAt =
      at + rf::kHeaderAfterPaletteSize - 4 +
      (version < rf::kRawVersion ? rf::kOldChannelOffsetsSize - rf::kChannelOffsetsSize : 0);
  if (alignAt + 4 > size) return false;
  claim.Width = int32At(at);
  claim.Height = int32At(at + 4);
  int32_t align = int32At(alignAt);
  if (align <= 0 || align % 8 != 0) align = 32;
  // 48 bits a pixel at most, and an alpha row of a byte a pixel; in long double, since an
  // alignment the file chose can make rows of any length.
  const long double rows = claim.Width > 0 && claim.Height > 0
                               ? static_cast<long double>(VkRowLen(claim.Width, 48, align) +
                                                          VkRowLen(claim.Width, 8, align)) *
                                     claim.Height
                               : 0;
  const long double total = alignAt + 4 + 2 + rows;
  claim.RecordBytes = total < 0x1p62L ? static_cast<int64_t>(total) : int64_t{1} << 62;
  return true;
}

// Passes the size a record claims through the allocation guard.
void CheckRawClaim(const TRawClaim& claim) {
  if (claim.Width > 0 && claim.Height > 0)
    RequireImageAllocation("A layer bitmap", claim.Width, claim.Height);
}

// Head bytes inflated first: enough for the fields up to the rows with a 256-colour palette,
// and for far longer palettes.
constexpr int64_t kRawHeadBytes = int64_t{1} << 20;

void LoadRaw(TVkBitmap& bmp, TStream& raw) {
  raw.SetPosition(0);
  if (!bmp.LoadRawFromBufferOrStream(nullptr, &raw))
    throw EVkException(std::string(kMsgCorrupt) + ": layer pixels are not a bitmap record");
}

void ReadImageData(TVkLayersReader& r, TVkBitmap& bmp, int32_t fmt, bool isMask) {
  if (fmt == kRawZlib) {
    const int32_t size = r.Int32("data size");
    r.Need(size, "compressed layer pixels");
    const int64_t dataStart = r.Position();
    // Inflation is capped by what deflate can produce from that many bytes.
    int64_t cap = std::min<int64_t>(int64_t{size} * kMaxInflateRatio + 4096,
                                    std::numeric_limits<int32_t>::max());
    TMemoryStream raw;
    try {
      // The head first, so that the size it claims passes the allocation guard before the
      // rows are inflated; then the whole record, no longer than that size can need.
      bool whole = true;
      try {
        InflateToStream(r.Stream(), size, raw, std::min(cap, kRawHeadBytes));
      } catch (const EInflateLimitError&) {
        whole = false;
      }
      TRawClaim claim;
      if (ReadRawClaim(raw.Memory(), raw.Size(), claim)) {
        CheckRawClaim(claim);
        cap = std::min(cap, claim.RecordBytes);
      }
      if (!whole) {
        raw.Clear();
        r.Seek(dataStart);
        InflateToStream(r.Stream(), size, raw, cap);
      }
    } catch (const EStreamError& e) {
      throw EVkException(std::string(kMsgCorrupt) + ": layer pixels: " + e.what());
    }
    LoadRaw(bmp, raw);
    r.Seek(dataStart + size);
  } else if (fmt == kRawPlain) {
    const int32_t size = r.Int32("data size");
    std::vector<uint8_t> data = ReadBlock(r, size, "layer pixels");
    TRawClaim claim;
    if (ReadRawClaim(data.data(), size, claim)) CheckRawClaim(claim);
    TBufferStream raw(data.data(), size);
    LoadRaw(bmp, raw);
  } else if (fmt > 0) {
    // The codec sees exactly the rest of the record, and the reader goes on after it.
    std::vector<uint8_t> data = ReadBlock(r, r.Left(), "layer picture");
    TBufferStream picture(data.data(), static_cast<int64_t>(data.size()));
    TIOParams fresh;
    TIOParams& params = bmp.HasParams() ? bmp.Params() : fresh;
    if (isMask) params.NativePixelFormat = true;
    std::string error;
    if (!DecodeImage(fmt, picture, bmp, params, &error)) {
      throw EVkException(std::string(kMsgCorrupt) + ": layer picture of file type " +
                         std::to_string(fmt) + (error.empty() ? "" : ": " + error));
    }
  } else {
    throw EVkException(std::string(kMsgCorrupt) + ": unknown image format " + std::to_string(fmt));
  }
}

}  // namespace

int32_t ResolveLayerImageFormat(TVkBitmap* bmp, int32_t fmt) {
  if (fmt == ftTIFF || fmt == kTiffAsRaw) return kRawZlib;
  if (fmt < kAlphaAware) return fmt;
  // The full-opacity flag of the channel is refreshed by the check.
  TVkBitmap* alpha = bmp != nullptr ? bmp->AlphaChannelOpt() : nullptr;
  const bool translucent = alpha != nullptr && !alpha->SyncFull();
  return translucent ? fmt - kAlphaAwareBase : ftJPEG;
}

void TVkImageLayer::SaveToStream(TStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                                 int32_t v) {
  const int32_t fmt = ResolveLayerImageFormat(fBitmap, CompressionFormat);
  // A 1-pixel-wide bitmap is never stored.
  const bool hasImage = !MetaOnly && fBitmap != nullptr && fBitmap->Width() > 1;
  TVkLayersWriter w(Stream);
  const int64_t start = WriteRecordHead(w, v);
  WriteMagnify(w, fMagnify);
  w.U8(fResampleFilter);
  w.Bool(fUseResampleFilter);
  w.Bool(hasImage);
  w.Int32(fmt);
  if (hasImage) {
    if (IsRawForm(fmt))
      WriteRawData(w, *fBitmap, fmt);
    else
      WriteFileData(w, *fBitmap, fmt);
  }
  FinishRecord(w, start);
}

void TVkImageLayer::LoadFromStream(TStream& Stream) {
  TVkLayersReader r(Stream);
  {
    UpdatingScope updating(fUpdating);
    ReadRecordHead(r);
    ReadMagnify(r, fMagnify);
    fResampleFilter = r.Enum<TResampleFilter>(rfWICCubicHQ, rfFastLinear, "resample filter");
    fUseResampleFilter = r.Bool();
    const bool hasImage = r.Bool();
    const int32_t fmt = r.Int32("image format");
    if (hasImage) {
      if (fBitmap == nullptr) {
        fBitmap = new TVkBitmap();
        fFreeBitmapOnDestroy = true;
      }
      ReadImageData(r, *fBitmap, fmt, fIsMask);
    }
  }
  FinishLoading();
}

}  // namespace tessaly
