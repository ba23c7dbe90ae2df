// TVkBitmap: the alpha channel, kept as a separate vk8g bitmap or in the fourth byte of vk32RGB.
#include <algorithm>
#include <cmath>

#include "bitmap/vkbitmap_util.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

// Creates the channel on first use, at the image's size and storage location. The bitmap keeps
// ownership: the returned pointer dies when the channel is replaced, resized by a sync or removed.
TVkBitmap* TVkBitmap::AlphaChannel() {
  if (fIsAlpha) return nullptr;  // an alpha channel has no alpha channel of its own
  // Alpha held in the fourth bytes is first moved into the channel, through SetAlphaLocation and
  // SynchronizeRGBA. The latter calls back into this method, but sets fAlphaLocation beforehand,
  // so the second entry skips this line and the recursion ends.
  if (fPixelFormat == vk32RGB && fAlphaLocation == iaRGBA) SetAlphaLocation(iaAlphaChannel);
  fAlphaLocation = iaAlphaChannel;
  if (!fAlphaChannel) {
    fAlphaChannel = CreateAsAlphaChannel(Width(), Height(), fLocation);
  }
  return fAlphaChannel.get();
}

bool TVkBitmap::HasAlphaChannel(bool Validate) {
  // With Validate, a channel that is 255 throughout is dropped as carrying no information. A set
  // fFull flag saves the scan; otherwise SyncFull reads the pixels. Pointers obtained earlier from
  // AlphaChannel are then dangling.
  if (Validate && fAlphaChannel && (fAlphaChannel->fFull || fAlphaChannel->SyncFull()))
    fAlphaChannel.reset();
  return fAlphaChannel != nullptr;
}

TVkAlphaLocation TVkBitmap::AlphaLocation() {
  // Only vk32RGB has a fourth byte to hold alpha, so for another format the stored location is
  // corrected before it is reported.
  if (fPixelFormat != vk32RGB) fAlphaLocation = iaAlphaChannel;
  return fAlphaLocation;
}

void TVkBitmap::SetAlphaLocation(TVkAlphaLocation value) {
  if (fIsAlpha) return;
  if (value == iaRGBA) {
    if (fPixelFormat != vk32RGB) SetPixelFormat(vk32RGB);
    // Read before the field is overwritten: if the alpha was already in the fourth bytes, copying
    // the channel over them would replace the current values.
    const bool wasRGBA = fAlphaLocation == iaRGBA;
    fAlphaLocation = iaRGBA;
    // The fourth bytes take the channel's values (an opaque channel gives 255, which is what
    // the pixels mean).
    if (!wasRGBA && fAlphaChannel) SynchronizeRGBA(false, false);
  } else if (fPixelFormat == vk32RGB && fAlphaLocation == iaRGBA) {
    SynchronizeRGBA(true, false);
  } else {
    fAlphaLocation = iaAlphaChannel;
  }
}

// Blending happens only for vk24RGB; in other formats the channel is dropped and the pixels stay
// as they are, even with Merge set. Without a channel the call does nothing.
void TVkBitmap::RemoveAlphaChannel(bool Merge, TColor BackgroundColor) {
  if (fIsAlpha || !fAlphaChannel) return;
  if (Merge && fPixelFormat == vk24RGB && !IsEmpty()) {
    TVkBitmap resized;
    TVkBitmap* a = fAlphaChannel.get();
    if (a->Width() != fWidth || a->Height() != fHeight) {
      ResampleBitmapTo(*a, resized, fWidth, fHeight, rfNone);
      a = &resized;
    }
    const TRGB bg = ColorBytes(BackgroundColor);
    // c' = cb + floor((c - cb) * a / 256): a fully opaque pixel may move one step.
    auto blend = [](int c, int cb, int alpha) {
      // Integer division truncates toward zero, so negative differences are rounded down by hand.
      // With c = 100, cb = 200 and alpha = 128, d is -12800, (12800 + 255) / 256 is 50 and the
      // result is 150. With c = 255, cb = 0 and alpha = 255 the result is 254.
      const int d = (c - cb) * alpha;
      return static_cast<uint8_t>(cb + (d >= 0 ? d / 256 : -((-d + 255) / 256)));
    };
    std::vector<uint8_t> alphaRow(static_cast<size_t>(fWidth));
    for (int y = 0; y < fHeight; ++y) {
      std::memcpy(alphaRow.data(), a->GetScanline(y), alphaRow.size());
      auto* row = reinterpret_cast<TRGB*>(GetScanline(y));
      for (int x = 0; x < fWidth; ++x) {
        const int al = alphaRow[x];
        row[x] = {blend(row[x].b, bg.b, al), blend(row[x].g, bg.g, al), blend(row[x].r, bg.r, al)};
      }
    }
    ReleaseWorkingMap();
  }
  fAlphaChannel.reset();
  Changed();
}

void TVkBitmap::ReplaceAlphaChannel(std::unique_ptr<TVkBitmap> Value) {
  if (fIsAlpha) return;
  // Also true when both are null. For the same object, Value must let go of it, or its destructor
  // would delete the channel this bitmap still owns.
  if (Value.get() == fAlphaChannel.get()) {
    (void)Value.release();  // already ours
    return;
  }
  fAlphaChannel = std::move(Value);
  if (fAlphaChannel) {
    fAlphaChannel->fIsAlpha = true;
    // A channel must not carry a channel of its own, so one that came along with the new bitmap is
    // discarded.
    fAlphaChannel->fAlphaChannel.reset();
  }
  Changed();
}

std::unique_ptr<TVkBitmap> TVkBitmap::DetachAlphaChannel(bool CreateIfNotExists) {
  if (CreateIfNotExists) AlphaChannel();
  // Ownership passes to the caller and fAlphaChannel becomes null. The result is null if there was
  // no channel and none was requested, or if this bitmap is itself an alpha channel.
  return std::move(fAlphaChannel);
}

// Brings an existing channel to vk8g and the image's size, then refreshes its fFull flag. The
// format comes first, because the row copies below take one byte per pixel.
void TVkBitmap::SyncAlphaChannel(bool AntiAlias, bool ClearHiddenContent) {
  if (fIsAlpha) return;
  if (fAlphaChannel) {
    TVkBitmap* a = fAlphaChannel.get();
    if (a->PixelFormat() != vk8g) a->SetPixelFormat(vk8g);
    if (a->Width() != Width() || a->Height() != Height()) {
      auto resized = std::make_unique<TVkBitmap>();
      resized->fIsAlpha = true;
      ResampleBitmapTo(*a, *resized, Width(), Height(), AntiAlias ? rfBicubic : rfNone);
      fAlphaChannel = std::move(resized);
    }
    fAlphaChannel->SyncFull();
    if (ClearHiddenContent && !IsEmpty()) {
      // One alpha row at a time, so that file images map each row once.
      std::vector<uint8_t> alphaRow(static_cast<size_t>(fWidth));
      for (int y = 0; y < fHeight; ++y) {
        std::memcpy(alphaRow.data(), fAlphaChannel->GetScanline(y), alphaRow.size());
        for (int x = 0; x < fWidth; ++x)
          if (alphaRow[x] == 0) SetPixels(x, y, {0, 0, 0});
      }
      ReleaseWorkingMap();
      fAlphaChannel->ReleaseWorkingMap();
    }
  } else if (!ClearHiddenContent) {
    AlphaChannel();
  }
  Changed();
}

void TVkBitmap::SynchronizeRGBA(bool RGBAtoAlpha, bool UpdatePixelFormat) {
  if (fIsAlpha) return;
  if (RGBAtoAlpha) {
    const bool was32 = fPixelFormat == vk32RGB;
    // Must precede AlphaChannel(), which would otherwise see iaRGBA and come back here without
    // end.
    fAlphaLocation = iaAlphaChannel;
    TVkBitmap* a = AlphaChannel();
    if (a->Width() != Width() || a->Height() != Height()) {
      auto resized = std::make_unique<TVkBitmap>();
      resized->fIsAlpha = true;
      ResampleBitmapTo(*a, *resized, Width(), Height(), rfNone);
      fAlphaChannel = std::move(resized);
      a = fAlphaChannel.get();
    }
    if (was32 && !IsEmpty()) {
      std::vector<uint8_t> row(static_cast<size_t>(fWidth));
      for (int y = 0; y < fHeight; ++y) {
        const uint8_t* src = GetScanline(y);
        // The alpha is the last of each pixel's four bytes: for x = 2 it is byte 11.
        for (int x = 0; x < fWidth; ++x) row[x] = src[4 * x + 3];
        std::memcpy(a->GetScanline(y), row.data(), row.size());
      }
      ReleaseWorkingMap();
      a->ReleaseWorkingMap();
      a->SyncFull();
    }
    if (UpdatePixelFormat && was32) SetPixelFormat(vk24RGB);
  } else {
    if (UpdatePixelFormat && fPixelFormat != vk32RGB) SetPixelFormat(vk32RGB);
    if (fPixelFormat != vk32RGB || IsEmpty()) return;
    TVkBitmap resized;
    TVkBitmap* a = fAlphaChannel.get();
    if (a && (a->Width() != fWidth || a->Height() != fHeight)) {
      ResampleBitmapTo(*a, resized, fWidth, fHeight, rfNone);
      a = &resized;
    }
    // The row starts at 255, so an image without a channel gets opaque fourth bytes.
    std::vector<uint8_t> row(static_cast<size_t>(fWidth), 255);
    for (int y = 0; y < fHeight; ++y) {
      if (a) std::memcpy(row.data(), a->GetScanline(y), row.size());
      uint8_t* dst = GetScanline(y);
      for (int x = 0; x < fWidth; ++x) dst[4 * x + 3] = row[x];
    }
    ReleaseWorkingMap();
  }
  Changed();
}

bool TVkBitmap::SyncFull() {
  // An empty bitmap counts as full. Otherwise the scan stops at the first byte that is not 255 and
  // covers only the used bytes, so row padding has no influence.
  if (IsEmpty()) {
    fFull = true;
    return fFull;
  }
  const int64_t used = VkUsedRowBytes(fWidth, fBitCount);
  const TVkDataAccess access = fAccess;
  // Read access is set for the scan only; the previous access is put back after the working map is
  // released.
  fAccess = {vkdRead};
  bool full = true;
  for (int y = 0; y < fHeight && full; ++y) {
    const uint8_t* row = GetScanline(y);
    for (int64_t i = 0; i < used; ++i)
      if (row[i] != 255) {
        full = false;
        break;
      }
  }
  ReleaseWorkingMap();
  fAccess = access;
  fFull = full;
  return fFull;
}

void TVkBitmap::AlphaFill(int Alpha) {
  if (fIsAlpha) return;
  // Only the low eight bits count: 256 fills with 0 and 300 with 44.
  AlphaChannel()->Fill(static_cast<double>(Alpha & 0xFF));
  Changed();
}

void TVkBitmap::AlphaFillRect(int x1, int y1, int x2, int y2, int Alpha) {
  if (fIsAlpha) return;
  AlphaChannel()->FillRect(x1, y1, x2, y2, static_cast<double>(Alpha & 0xFF));
  Changed();
}

}  // namespace tessaly
