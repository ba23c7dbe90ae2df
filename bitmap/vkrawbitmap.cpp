// The raw bitmap record: CalcRawSize, SaveRawToBufferOrStream and LoadRawFromBufferOrStream.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap/vkrawformat.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

using namespace rawformat;

// A record may end early (the fields and rows that are missing count as 0), but a header may not
// make us allocate more than this beyond the bytes that are actually there.
constexpr int64_t kRawShortfallAllowance = int64_t{1} << 20;

// Where the record is written: a caller's buffer (large enough, unchecked) or a stream.
class RawSink {
 public:
  RawSink(void* buffer, TStream* stream)
      : fBuffer(static_cast<uint8_t*>(buffer)), fStream(stream) {}

  void Put(const void* data, int64_t n) {
    if (n <= 0) return;
    if (fStream) {
      fWritten += fStream->Write(data, n);
    } else {
      std::memcpy(fBuffer, data, static_cast<size_t>(n));
      fBuffer += n;
    }
  }
  template <typename T>
  void Put(const T& value) {
    Put(&value, sizeof(T));
  }
  // Grows the stream ahead of `n` more bytes when it is shorter (position kept); errors while
  // growing are ignored, the writes that follow still run.
  void Reserve(int64_t n) {
    if (!fStream || n <= 0) return;
    try {
      const int64_t pos = fStream->Position();
      if (fStream->Size() < pos + n) {
        fStream->SetSize(pos + n);
        fStream->SetPosition(pos);
      }
    } catch (...) {
    }
  }
  int64_t Answer() const { return fStream ? fWritten : 0; }

 private:
  uint8_t* fBuffer;
  TStream* fStream;
  int64_t fWritten = 0;
};

// Where the record is read from. A read that runs out copies what there is and zero-fills the
// rest, so that missing fields count as 0 and missing row bytes are 0; nothing past the end of
// the data is touched. The bytes left are known for streams whose size can be asked.
class RawSource {
 public:
  RawSource(const void* buffer, TStream* stream)
      : fBuffer(static_cast<const uint8_t*>(buffer)), fStream(stream) {
    if (fStream) {
      try {
        fLeft = std::max<int64_t>(0, fStream->Remaining());
      } catch (...) {
        fLeft = -1;
      }
    }
  }

  // Copies up to n bytes; answers how many were really there.
  int64_t Get(void* dest, int64_t n) {
    if (n <= 0 || fEnded) return 0;
    if (!fStream) {  // a caller's buffer holds the whole record
      std::memcpy(dest, fBuffer, static_cast<size_t>(n));
      fBuffer += n;
      return n;
    }
    const int64_t ask = fLeft >= 0 ? std::min(n, fLeft) : n;  // never past the known end
    const int64_t got = ask > 0 ? std::max<int64_t>(0, fStream->Read(dest, ask)) : 0;
    if (fLeft >= 0) fLeft -= got;
    if (got < n) fEnded = true;
    return got;
  }
  // Like Get, zero-filling the part of the n bytes that is missing.
  void Fill(void* dest, int64_t n) {
    if (n <= 0) return;
    const int64_t got = Get(dest, n);
    if (got < n) {
      std::memset(static_cast<uint8_t*>(dest) + got, 0, static_cast<size_t>(n - got));
      fShort = true;
    }
  }
  // A header field; one the data does not hold in full counts as 0.
  template <typename T>
  T Value() {
    T v{};
    if (Get(&v, sizeof(T)) < static_cast<int64_t>(sizeof(T))) {
      fShort = true;
      return T{};
    }
    return v;
  }
  // Passes over n bytes (the rows of a raster that could not be allocated).
  void Skip(int64_t n) {
    uint8_t scratch[4096];
    while (n > 0 && !fEnded) {
      const int64_t step = std::min<int64_t>(n, sizeof scratch);
      if (Get(scratch, step) < step) break;
      n -= step;
    }
  }
  // Bytes left, or -1 when not known (a caller's buffer, a stream without a size).
  int64_t Left() const { return fLeft; }
  // Whether `claimed` bytes are in proportion to what is left.
  bool Plausible(int64_t claimed) const {
    return fLeft < 0 || claimed <= fLeft || claimed - fLeft <= kRawShortfallAllowance;
  }
  // Some read ran out (so rows or flags may be zero-filled).
  bool Short() const { return fShort; }

 private:
  const uint8_t* fBuffer;
  TStream* fStream;
  int64_t fLeft = -1;
  bool fEnded = false;
  bool fShort = false;
};

// RowLen x height, or max when that overflows (so that it is never plausible).
int64_t RasterBytes(int64_t rowLen, int64_t height) {
  if (rowLen <= 0 || height <= 0) return 0;
  if (rowLen > std::numeric_limits<int64_t>::max() / height) {
    return std::numeric_limits<int64_t>::max();
  }
  return rowLen * height;
}

bool ValidBitAlignment(int32_t a) {
  return a > 0 && a % 8 == 0;
}

}  // namespace

int64_t TVkBitmap::CalcRawSize() {
  const int64_t h = Height();
  int64_t size =
      kFixedSize + kPaletteEntrySize * static_cast<int64_t>(fRGBPalette.size()) + RowLen() * h;
  if (TVkBitmap* alpha = AlphaChannelOpt()) size += alpha->RowLen() * alpha->Height() + 1;
  return size;
}

int64_t TVkBitmap::SaveRawToBufferOrStream(void* Buffer, TStream* Stream, bool StreamHasSize) {
  RawSink out(Buffer, Stream);
  const int32_t width = Width(), height = Height();
  const uint8_t format = PixelFormat();
  const int64_t rowLen = RowLen();

  out.Put(kMagic, kMagicSize);
  out.Put(kRawVersion);
  out.Put(static_cast<int32_t>(fRGBPalette.size()));
  out.Put(fRGBPalette.data(), kPaletteEntrySize * static_cast<int64_t>(fRGBPalette.size()));
  out.Put(width);
  out.Put(height);
  out.Put(format);
  out.Put(static_cast<uint8_t>(fFull));
  out.Put(static_cast<int32_t>(fPaletteUsed));
  out.Put(fBlackValue);
  out.Put(fWhiteValue);
  for (int c = 0; c < 3; ++c) out.Put(static_cast<int32_t>(fChannelOffset[c]));
  out.Put(static_cast<uint8_t>(fEnableChannelOffset));
  out.Put(static_cast<int32_t>(fContrast));
  out.Put(static_cast<int32_t>(fBitAlignment));

  if (StreamHasSize) out.Reserve(RasterBytes(rowLen, height));
  for (int r = 0; r < height; ++r) out.Put(GetScanline(r), rowLen);

  TVkBitmap* alpha = AlphaChannelOpt();
  out.Put(static_cast<uint8_t>(alpha != nullptr));
  if (alpha) {
    const int ah = alpha->Height();
    const int64_t arl = alpha->RowLen();
    if (StreamHasSize) out.Reserve(RasterBytes(arl, ah));
    for (int r = 0; r < ah; ++r) out.Put(alpha->GetScanline(r), arl);
    out.Put(static_cast<uint8_t>(alpha->Full()));
  }
  return out.Answer();
}

bool TVkBitmap::LoadRawFromBufferOrStream(const void* Buffer, TStream* Stream) {
  if (!Buffer && !Stream) return false;
  RawSource in(Buffer, Stream);

  char magic[kMagicSize];
  if (in.Get(magic, kMagicSize) != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0) {
    return false;
  }
  // From here on the record is ours: Modified is cleared on every way out.
  struct ClearModified {
    TVkBitmap* self;
    ~ClearModified() { self->fModified = false; }
  } clearModified{this};

  const int32_t version = in.Value<int32_t>();
  if (version < 0) return false;

  const int32_t paletteCount = in.Value<int32_t>();
  // A negative count or a palette the data cannot hold is not a record of ours.
  if (paletteCount < 0 || !in.Plausible(int64_t{kPaletteEntrySize} * paletteCount)) return false;
  std::vector<TRGB> palette(static_cast<size_t>(paletteCount));
  in.Fill(palette.data(), int64_t{kPaletteEntrySize} * paletteCount);

  const int32_t width = in.Value<int32_t>();
  const int32_t height = in.Value<int32_t>();
  const uint8_t format = in.Value<uint8_t>();
  const bool full = in.Value<uint8_t>() != 0;
  const int32_t paletteUsed = in.Value<int32_t>();
  const double blackValue = in.Value<double>();
  const double whiteValue = in.Value<double>();
  int32_t offsets[3];
  for (int32_t& o : offsets) o = in.Value<int32_t>();
  if (version < kRawVersion) (void)in.Value<int32_t>();  // older records: a fourth, unused value
  const bool enableOffsets = in.Value<uint8_t>() != 0;
  const int32_t contrast = in.Value<int32_t>();
  int32_t bitAlignment = in.Value<int32_t>();

  // An unknown format or an alignment that gives no whole bytes cannot describe rows; 0 is a
  // field the record did not reach and means the default.
  if (format > vk32RGB) return false;
  if (bitAlignment == 0) bitAlignment = 32;
  if (!ValidBitAlignment(bitAlignment)) return false;
  const TVkPixelFormat pf = static_cast<TVkPixelFormat>(format);
  const int64_t claimedRows =
      width > 0 && height > 0 && pf != vkNull
          ? RasterBytes(VkRowLen(width, PixelFormatFacts(pf).Bits, bitAlignment), height)
          : 0;
  if (!in.Plausible(claimedRows)) return false;

  SetBitAlignment(bitAlignment);
  Allocate(width, height, pf, -1, 255);
  fFull = full;
  fPaletteUsed = paletteUsed;
  fBlackValue = blackValue;
  fWhiteValue = whiteValue;
  for (int c = 0; c < 3; ++c) fChannelOffset[c] = offsets[c];
  fEnableChannelOffset = enableOffsets;
  fContrast = contrast;
  if (!palette.empty()) SetPaletteBuffer(palette);

  // Rows: into the raster when it could be had, else passed over so that the alpha part is
  // found where it lies.
  // (A framework-bitmap location may have changed the format, e.g. vk16g into vk8g: then the
  // stored rows do not fit and are passed over too.)
  const int rows = Height();
  const bool fits = rows > 0 && rows == height && PixelFormat() == pf &&
                    RasterBytes(RowLen(), rows) == claimedRows;
  if (fits) {
    const int64_t rowLen = RowLen();
    for (int r = 0; r < rows; ++r) in.Fill(GetScanline(r), rowLen);
    ReleaseWorkingMap();
  } else {
    in.Skip(claimedRows);
  }
  if (in.Short()) fFull = false;  // zero-filled rows are not all 255

  const bool hasAlpha = in.Value<uint8_t>() != 0;
  if (hasAlpha && fits) {
    // A fresh channel at the image's size, whatever channel the bitmap had before.
    fAlphaChannel.reset();
    TVkBitmap* alpha = AlphaChannel();
    const int ah = alpha->Height();
    const int64_t arl = alpha->RowLen();
    if (!in.Plausible(RasterBytes(arl, ah))) {
      RemoveAlphaChannel();
      return false;
    }
    for (int r = 0; r < ah; ++r) in.Fill(alpha->GetScanline(r), arl);
    alpha->ReleaseWorkingMap();
    const bool alphaFull = in.Value<uint8_t>() != 0;
    alpha->SetFull(alphaFull && !in.Short());
  } else {
    RemoveAlphaChannel();
  }
  return true;
}

}  // namespace tessaly
