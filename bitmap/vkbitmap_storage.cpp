// TVkBitmap: construction, allocation in the three locations, row addressing, storage moves.
#include <algorithm>
#include <cstring>
#include <limits>

#include "bitmap/vkbitmap_util.h"
#include "bitmap/vkmask.h"
#include "bitmap/vkxBitmaps.h"
#include "platform/vkgraphics.h"
#include "platform/vksystem.h"

namespace tessaly {

namespace {

// Fragments smaller than this are not worth splitting further.
constexpr int64_t kMinFragmentSize = 0xA00000;
// Spare bytes taken with every block so that rows can start on a 64-byte boundary.
constexpr int64_t kAlignSpare = 128;

// Asked for once and then kept, since an allocation may need the figure several times.
int64_t CachedPhysicalMemory() {
  static const int64_t size = PhysicalMemorySize();
  return size;
}

}  // namespace

// Rounds the bits of a row up to the alignment. Five pixels of 24 bits are 120 bits: 16 bytes at
// an alignment of 32, 15 bytes at 8. Invalid arguments give 0, which IsEmpty treats as no image.
int64_t VkRowLen(int64_t width, int bitCount, int bitAlignment) {
  if (width <= 0 || bitCount <= 0 || bitAlignment < 8) return 0;
  if (bitAlignment == 32) return ((width * bitCount + 31) / 32) * 4;
  return ((width * bitCount + bitAlignment - 1) / bitAlignment) * (bitAlignment / 8);
}

// Bytes that hold pixels, without padding: 10 pixels of 1 bit need 2 bytes.
int64_t VkUsedRowBytes(int64_t width, int bitCount) {
  return width <= 0 || bitCount <= 0 ? 0 : (width * bitCount + 7) / 8;
}

// ---- Construction ----------------------------------------------------------------------------

TVkBitmap::TVkBitmap() : fMemMap(std::make_unique<TVkFileBuffer>()) {
  // The other constructors delegate to this one, so fMemMap exists before Allocate or FreeImage
  // uses it.
  fRenderColorProfile.AssignSRGB();
}

TVkBitmap::TVkBitmap(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat,
                     double FillValue, int Alpha)
    : TVkBitmap() {
  Allocate(ImageWidth, ImageHeight, ImagePixelFormat, FillValue, Alpha);
  // Allocate calls Changed, so the flag is reset to let a new bitmap start as unmodified.
  fModified = false;
}

TVkBitmap::TVkBitmap(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha) : TVkBitmap() {
  Allocate(ImageWidth, ImageHeight, FillColor, Alpha);
  fModified = false;
}

TVkBitmap::TVkBitmap(const TVkBitmap& image) : TVkBitmap() {
  AssignEx(image, true);
  fModified = false;
}

TVkBitmap::TVkBitmap(const TVkBitmap& image, const TRect& rect) : TVkBitmap() {
  // Reading rows can map and unmap parts of the source's file, which needs a non-const object.
  TVkBitmap& src = const_cast<TVkBitmap&>(image);
  // A rectangle with negative extent is taken as size 0; Allocate then fails and the new bitmap
  // stays empty.
  if (Allocate(std::max(rect.Width(), 0), std::max(rect.Height(), 0), src.PixelFormat()))
    src.CopyRectTo(*this, rect.Left, rect.Top, 0, 0, rect.Width(), rect.Height(), true);
  fModified = false;
}

TVkBitmap& TVkBitmap::operator=(const TVkBitmap& other) {
  if (&other != this) AssignEx(other, true);
  return *this;
}

TVkBitmap::~TVkBitmap() {
  FreeImage(true);
}

std::unique_ptr<TVkBitmap> TVkBitmap::CreateAsAlphaChannel(int ImageWidth, int ImageHeight,
                                                           TVkLocation ImageLocation) {
  auto b = std::make_unique<TVkBitmap>();
  // Must be set before Allocate, because Allocate and Fill test it to avoid giving the channel an
  // alpha channel of its own.
  b->fIsAlpha = true;
  b->fLocation = ImageLocation == vkTBitmap ? vkMemory : ImageLocation;
  b->Allocate(ImageWidth, ImageHeight, vk8g, 255, 255);
  b->fModified = false;
  return b;
}

std::unique_ptr<TVkBitmap> TVkBitmap::Create() const {
  return std::make_unique<TVkBitmap>();
}

// ---- Geometry getters ------------------------------------------------------------------------

int TVkBitmap::GetBitCount() const {
  // A wrapped TBitmap can be resized or converted from outside, so the getters here bring the
  // recorded fields up to date before answering.
  UpdateFromTBitmap();
  return fBitCount;
}
int TVkBitmap::GetHeight() const {
  UpdateFromTBitmap();
  return fHeight;
}
int TVkBitmap::GetWidth() const {
  UpdateFromTBitmap();
  return fWidth;
}
TVkPixelFormat TVkBitmap::GetPixelFormat() const {
  UpdateFromTBitmap();
  return fPixelFormat;
}
int64_t TVkBitmap::GetRowLen() const {
  UpdateFromTBitmap();
  return fRowLen;
}
int TVkBitmap::ChannelCount() const {
  UpdateFromTBitmap();
  return fChannelCount;
}
bool TVkBitmap::IsEmpty() const {
  UpdateFromTBitmap();
  return fWidth <= 0 || fHeight <= 0 || fRowLen == 0 || fBitCount == 0;
}

const std::string& TVkBitmap::TempFileName() const {
  return fMemMap->FileName();
}

// Has to run after a change of width, format or alignment. With TBitmap storage the callers then
// replace fRowLen by the row length the TBitmap reports.
void TVkBitmap::UpdateFormatFields() {
  fBitCount = PixelFormatFacts(fPixelFormat).Bits;
  fChannelCount = PixelFormatFacts(fPixelFormat).Channels;
  fRowLen = VkRowLen(fWidth, fBitCount, fBitAlignment);
}

// ---- Allocation ------------------------------------------------------------------------------

bool TVkBitmap::Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha) {
  return Allocate(ImageWidth, ImageHeight, vk24RGB, static_cast<double>(FillColor), Alpha);
}

// A FillValue of -1 leaves the new pixels unset. If no storage can be had the result is false and
// the bitmap is empty.
bool TVkBitmap::Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat,
                         double FillValue, int Alpha) {
  // Same size and format with no fill asked for: the storage and its pixels are kept.
  // fFullReallocate switches this off, for instance after caller memory was wrapped.
  if (!fFullReallocate && ImageWidth == fWidth && ImageHeight == fHeight &&
      ImagePixelFormat == fPixelFormat && FillValue == -1 && Alpha == 255) {
    Changed();
    return true;
  }
  // FreeImage would let go of the wrapped TBitmap, so in that case just the alpha channel is
  // dropped and AllocateTBitmap can reuse the object.
  if (fEncapsulatedFromTBitmap) {
    fAlphaChannel.reset();
  } else {
    FreeImage(true);
  }
  fWidth = ImageWidth;
  fHeight = ImageHeight;
  // A value beyond the last format becomes vkNull, which AllocateStorage refuses.
  fPixelFormat = ImagePixelFormat > vk32RGB ? vkNull : ImagePixelFormat;
  if (!AllocateStorage()) return false;
  fFullReallocate = false;
  if (FillValue == kVkFillTransparentWhite) {
    Fill(16777215.0);
    if (!fIsAlpha) AlphaChannel()->Fill(0.0);
  } else if (FillValue != -1) {
    Fill(FillValue);
  }
  // An Alpha of 255 needs no channel, since a missing channel already counts as opaque.
  if (Alpha < 255 && !fIsAlpha) AlphaChannel()->Fill(static_cast<double>(Alpha));
  Changed();
  return true;
}

// Finds a place for the pixels from fWidth, fHeight, fPixelFormat and fLocation, which the caller
// sets beforehand. Old storage must be freed or moved away by then, as the pointers are
// overwritten. On failure the size fields go to 0, so that IsEmpty answers true.
bool TVkBitmap::AllocateStorage() {
  auto fail = [this] {
    fWidth = fHeight = 0;
    fBitCount = fChannelCount = 0;
    fRowLen = 0;
    return false;
  };
  if (fWidth <= 0 || fHeight <= 0 || fPixelFormat == vkNull) return fail();
  // A palette of 256 entries is kept, so callers can put one in place first; missing entries are
  // added as black.
  if (fPixelFormat == vk8p && fRGBPalette.size() != 256) fRGBPalette.resize(256, TRGB{0, 0, 0});
  UpdateFormatFields();
  // Dividing the limit by the height tests the product below for overflow without computing it.
  if (fRowLen <= 0 || fRowLen > std::numeric_limits<int64_t>::max() / fHeight) return fail();
  const int64_t size = fRowLen * fHeight;

  const int64_t minFileSize = MinFileSize();
  // Between memory and file the size has the last word, so fLocation can end up different from
  // what was asked; SetLocation checks for that. A TBitmap location is not affected.
  if (fLocation == vkFile && size <= minFileSize) fLocation = vkMemory;
  if (fLocation == vkMemory && size > minFileSize) fLocation = vkFile;

  bool ok = false;
  if (fLocation == vkTBitmap) {
    ok = AllocateTBitmap(size);
  } else {
    if (fLocation == vkFile) {
      ok = AllocateFile(size);
      // A file that cannot be made falls back to memory in the next step.
      if (!ok) fLocation = vkMemory;
    }
    if (!ok) {
      // One block is tried first, then fragments if the settings allow them, and the disk last,
      // again if allowed.
      ok = AllocateMemory(size) || (VkGlobalSettings().AutoFragmentBitmap() && AllocateFragments());
      if (!ok && VkGlobalSettings().AutoLocateOnDisk()) {
        fLocation = vkFile;
        ok = AllocateFile(size);
      }
    }
  }
  if (!ok) return fail();
  // The content of new storage is unknown, so it cannot be called white.
  fFull = false;
  return true;
}

// Size above which the image goes to a file. The bitmap's own value wins, then the global one, a
// negative number meaning unset in both.
int64_t TVkBitmap::MinFileSize() const {
  if (fMinFileSize >= 0) return fMinFileSize;
  const int64_t def = VkGlobalSettings().DefMinFileSize();
  if (def >= 0) return def;
  const int64_t phys = CachedPhysicalMemory();
  // About 91 percent of physical memory, so 11 GB gives 10 GB; 32 MB if the memory size is
  // unknown.
  return phys > 0 ? static_cast<int64_t>(static_cast<double>(phys) / 1.1) : 33554432;
}

bool TVkBitmap::AllocateMemory(int64_t size) {
  // Keeps size plus the spare bytes from overflowing.
  if (size > std::numeric_limits<int64_t>::max() - kAlignSpare) return false;
  void* block = VkAllocMem(size + kAlignSpare, fMemoryAllocator);
  if (!block) return false;
  // The address as received is kept for VkFreeMem; the rows use the aligned one in fMemory.
  fRealMemory = block;
  const auto addr = reinterpret_cast<uintptr_t>(block);
  // Rounds up to the next multiple of 64: 0x1010 becomes 0x1040. At most 63 bytes are skipped,
  // which the spare bytes cover.
  fMemory = reinterpret_cast<uint8_t*>((addr + 63) & ~static_cast<uintptr_t>(63));
  return true;
}

// Used when one large block is not available. It tries 4 fragments, then 8, 16 and so on, until
// the smaller blocks can be had. Images of 4 rows or fewer are not split.
bool TVkBitmap::AllocateFragments() {
  for (int64_t n = 4; n < fHeight; n *= 2) {
    // Rounded up so that all rows fit: a height of 10 with n = 8 gives 2 rows per fragment, and so
    // 5 fragments.
    const int64_t rowsPer = (fHeight + n - 1) / n;
    const int64_t fragSize = rowsPer * fRowLen;
    // The first try with 4 fragments is made at any size; after that, fragments below the minimum
    // end the search.
    if (n > 4 && fragSize < kMinFragmentSize) return false;
    // Only as many fragments as rows need (the last ones may be unused for small heights).
    std::vector<uint8_t*> frags = VkAllocFragments((fHeight + rowsPer - 1) / rowsPer, fragSize);
    if (!frags.empty()) {
      fFragments = std::move(frags);
      fOwnsFragments = true;
      fRowsPerFragment = static_cast<int>(rowsPer);
      return true;
    }
  }
  return false;
}

bool TVkBitmap::AllocateFile(int64_t size) {
  return fMemMap->AllocateFile("IMG", true, size);
}

bool TVkBitmap::AllocateTBitmap(int64_t size) {
  const int64_t phys = CachedPhysicalMemory();
  // An image larger than physical memory is refused before the TBitmap is touched.
  if (phys > 0 && phys < size) return false;
  TPixelFormat pf;
  switch (fPixelFormat) {
    case vk1g:
      pf = pf1bit;
      break;
    case vk8p:
    case vk8g:
      pf = pf8bit;
      break;
    case vk16g:
      pf = pf8bit;
      // There is no 16-bit gray here, so the image itself becomes vk8g. Callers that come with
      // vk16g must expect the changed format; CopyRowsFrom narrows the rows to match.
      fPixelFormat = vk8g;
      UpdateFormatFields();
      break;
    case vk24RGB:
      pf = pf24bit;
      break;
    case vk32RGB:
      pf = pf32bit;
      break;
    default:
      // The float, CMYK, 48-bit and Lab formats cannot live in a TBitmap.
      return false;
  }
  try {
    // A TBitmap that is already attached is reused, so its holder sees the new picture in the same
    // object.
    if (!fBitmap) {
      fOwnedBitmap = std::make_unique<TBitmap>();
      fBitmap = fOwnedBitmap.get();
    }
    // Reduced to one pixel first, so that the format changes do not have to convert the old
    // picture.
    fBitmap->SetSize(1, 1);
    fBitmap->SetPixelFormat(pfDevice);
    fBitmap->SetPixelFormat(pf);
    fBitmap->SetSize(fWidth, fHeight);
    if (fPixelFormat == vk1g) fBitmap->SetColorTable(BlackWhiteColorTable());
    if (fPixelFormat == vk8g) {
      // The ramp makes the stored byte its own gray level, which is also how UpdateFromTBitmap
      // recognises vk8g.
      fBitmap->SetColorTable(GrayColorTable());
    } else if (fPixelFormat == vk8p) {
      fBitmap->SetColorTable(PaletteColorTable(fRGBPalette));
    }
  } catch (...) {
    // An exception from the TBitmap is turned into a plain failure, which AllocateStorage answers
    // by emptying the size fields.
    return false;
  }
  fRowLen = fBitmap->RowLen();
  UpdateBitmapScanlines();
  return true;
}

// Caches the row addresses for GetScanline. They go stale when the TBitmap changes its size or
// format, so each such change has to be followed by this call.
void TVkBitmap::UpdateBitmapScanlines() {
  fBitmapScanlines.clear();
  if (!fBitmap) return;
  fBitmapScanlines.reserve(static_cast<size_t>(fBitmap->Height()));
  for (int r = 0; r < fBitmap->Height(); ++r) fBitmapScanlines.push_back(fBitmap->ScanLine(r));
}

// Compares the wrapped TBitmap with the recorded state and takes over what was changed from
// outside. It is const because the const getters call it, hence the cast.
void TVkBitmap::UpdateFromTBitmap() const {
  if (fLocation != vkTBitmap || !fBitmap) return;
  auto* self = const_cast<TVkBitmap*>(this);
  TBitmap* bmp = fBitmap;
  // Formats without a matching pixel format are turned into 24 bits, so that the rows handed out
  // always match the recorded format.
  const TPixelFormat pf = bmp->PixelFormat();
  if (pf != pf1bit && pf != pf8bit && pf != pf24bit && pf != pf32bit) bmp->SetPixelFormat(pf24bit);
  const uint8_t* firstRow = bmp->Height() > 0 ? bmp->ScanLine(0) : nullptr;
  // A quick test for the usual case. The address of the first row reveals that the pixels were
  // reallocated even though size and format stayed the same.
  const bool geometrySame = bmp->Width() == fWidth && bmp->Height() == fHeight &&
                            static_cast<int>(bmp->PixelFormat()) == self->fSeenTBitmapFormat &&
                            !fBitmapScanlines.empty() && firstRow == fBitmapScanlines[0];
  if (geometrySame) return;
  TVkPixelFormat f;
  switch (bmp->PixelFormat()) {
    case pf1bit:
      f = vk1g;
      break;
    case pf8bit: {
      // An 8-bit TBitmap is gray if entry i of its table is (i, i, i) throughout; otherwise it is
      // vk8p and the table becomes the palette. An alpha bitmap is taken as gray whatever its
      // table says.
      bool grayRamp = true;
      const auto& table = bmp->ColorTable();
      for (size_t i = 0; i < table.size() && grayRamp; ++i)
        grayRamp = table[i].rgbRed == i && table[i].rgbGreen == i && table[i].rgbBlue == i;
      f = (fIsAlpha || grayRamp) ? vk8g : vk8p;
      if (f == vk8p) {
        self->fRGBPalette.assign(256, TRGB{0, 0, 0});
        for (size_t i = 0; i < table.size() && i < 256; ++i)
          self->fRGBPalette[i] = {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
      }
      break;
    }
    case pf32bit:
      f = vk32RGB;
      break;
    default:
      f = vk24RGB;
      break;
  }
  self->fSeenTBitmapFormat = static_cast<int>(bmp->PixelFormat());
  if (bmp->Width() != fWidth || bmp->Height() != fHeight || f != fPixelFormat) {
    self->fWidth = bmp->Width();
    self->fHeight = bmp->Height();
    self->fPixelFormat = f;
    self->UpdateFormatFields();
    self->fRowLen = bmp->RowLen();
    self->fAlphaLocation = iaAlphaChannel;
    if (fAlphaChannel && (fAlphaChannel->fWidth != fWidth || fAlphaChannel->fHeight != fHeight))
      fAlphaChannel->Allocate(fWidth, fHeight, vk8g, -1, 255);
  }
  // Needed even if size and format are equal, because the rows may have moved.
  self->UpdateBitmapScanlines();
}

// ---- Freeing ---------------------------------------------------------------------------------

void TVkBitmap::FreeImage(bool freeAlpha) {
  // Resets what belongs to the storage. The pixel format, location, alignment and fIsAlpha are not
  // touched, so the next allocation can rely on them.
  fWorkingMap = nullptr;
  fMemMap->DeAllocate();
  fScanlinesToUnMapPtr.clear();
  fScanlinesToUnMapRow.clear();
  // Set by AllocateMemory alone. Wrapped caller memory sits in fMemory without an entry here, so
  // it is forgotten and not freed.
  if (fRealMemory) VkFreeMem(fRealMemory);
  fRealMemory = nullptr;
  fMemory = nullptr;
  // Fragments handed in by a caller are not owned and stay with the caller.
  if (fOwnsFragments)
    for (uint8_t* p : fFragments) VkFreeMem(p);
  fFragments.clear();
  fOwnsFragments = false;
  fRowsPerFragment = 0;
  // Destroys a TBitmap created here; one that came from outside just loses its pointer.
  fOwnedBitmap.reset();
  fBitmap = nullptr;
  fBitmapScanlines.clear();
  fSeenTBitmapFormat = -1;
  fEncapsulatedFromTBitmap = false;
  fEncapsulatedFromMemory = false;
  // Code that still needs the palette or the colour profile has to copy it before calling
  // FreeImage.
  fRGBPalette.clear();
  fWidth = fHeight = 0;
  fBitCount = fChannelCount = 0;
  fRowLen = 0;
  fFull = false;
  fColorProfile.Clear();
  fGetAtSizeCache.reset();
  if (freeAlpha) fAlphaChannel.reset();
}

// Going through the setters takes the alpha channel to size 0 too, and shrinks a wrapped TBitmap
// instead of dropping it.
void TVkBitmap::Clear() {
  SetWidth(0);
  SetHeight(0);
}

// The image and its alpha channel are freed first, so no block taken with the old allocator is
// left when the new one applies.
void TVkBitmap::SetMemoryAllocator(TVkMemoryAllocator value) {
  FreeImage(true);
  fMemoryAllocator = value;
}

// ---- Rows ------------------------------------------------------------------------------------

uint8_t* TVkBitmap::MemoryRow(int stored) {
  // Fragments hold the stored rows in ascending order: with 63 rows per fragment, stored row 130
  // is row 4 of fragment 2.
  if (!fFragments.empty())
    return fFragments[stored / fRowsPerFragment] +
           static_cast<int64_t>(stored % fRowsPerFragment) * fRowLen;
  // A single block runs the other way, with stored row 0 at its end: for a height of 100 it starts
  // 99 rows into the block.
  return fMemory + static_cast<int64_t>(fHeight - 1 - stored) * fRowLen;
}

// Gives the address of a row in whichever location the pixels live. StoredRow first turns the row
// number into the stored position.
uint8_t* TVkBitmap::GetScanline(int row) {
  const int stored = StoredRow(row);
  switch (fLocation) {
    case vkMemory:
      return MemoryRow(stored);
    case vkFile:
      // With a file just one working view is open at a time, so asking for a row invalidates the
      // pointer to the row before it. Code that needs several rows at once uses GetRow.
      ReleaseWorkingMap();
      fWorkingMap = fMemMap->Map(fAccess, fRowLen, static_cast<int64_t>(stored) * fRowLen);
      return fWorkingMap;
    case vkTBitmap:
      return fBitmapScanlines[stored];
  }
  return nullptr;
}

// Does nothing if no view is open, so callers can use it for all locations.
void TVkBitmap::ReleaseWorkingMap() {
  if (fWorkingMap) fMemMap->UnMap(fWorkingMap);
  fWorkingMap = nullptr;
}

uint8_t* TVkBitmap::GetSegment(int Row, int Col, int /*Width*/) {
  // Rounds down to a whole byte: with 1 bit per pixel, column 13 gives byte 1.
  return GetScanline(Row) + static_cast<int64_t>(Col) * fBitCount / 8;
}

// Unlike GetScanline, this can keep several rows of a file mapped together. Each one stays mapped
// until FreeRow is called for it.
uint8_t* TVkBitmap::GetRow(int row) {
  if (fLocation != vkFile) return GetScanline(row);
  ReleaseWorkingMap();
  uint8_t* p = fMemMap->Map(fAccess, fRowLen, static_cast<int64_t>(StoredRow(row)) * fRowLen);
  if (p) {
    // The two lists run in parallel, pointer and row at the same index, and must be changed
    // together.
    fScanlinesToUnMapPtr.push_back(p);
    fScanlinesToUnMapRow.push_back(row);
  }
  return p;
}

void TVkBitmap::FreeRow(int row) {
  if (fLocation != vkFile) return;
  // Searches from the end, so that for a row mapped twice the latest view goes first.
  for (size_t i = fScanlinesToUnMapRow.size(); i-- > 0;) {
    if (fScanlinesToUnMapRow[i] == row) {
      fMemMap->UnMap(fScanlinesToUnMapPtr[i]);
      fScanlinesToUnMapPtr.erase(fScanlinesToUnMapPtr.begin() + static_cast<std::ptrdiff_t>(i));
      fScanlinesToUnMapRow.erase(fScanlinesToUnMapRow.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Copies the first rows from Source, and both bitmaps must have that many. Going through
// GetScanline lets the two differ in location and row order.
void TVkBitmap::CopyRowsFrom(TVkBitmap& Source, int rows) {
  const TVkDataAccess srcAccess = Source.fAccess, dstAccess = fAccess;
  Source.fAccess = {vkdRead};
  fAccess = {vkdWrite};
  // Row lengths can differ through width or alignment; the shorter one limits the copy.
  const int64_t n = std::min(fRowLen, Source.fRowLen);
  // A TBitmap holds vk16g as vk8g: such rows take the high byte of each word.
  const bool narrowGray = fPixelFormat == vk8g && Source.fPixelFormat == vk16g;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = Source.GetScanline(r);
    uint8_t* d = GetScanline(r);
    if (narrowGray) {
      // The high byte is the second of each pair: 0x8040 is stored as 40 80 and gives 0x80.
      for (int x = 0; x < std::min(fWidth, Source.fWidth); ++x) d[x] = s[2 * x + 1];
    } else {
      std::memcpy(d, s, static_cast<size_t>(n));
    }
  }
  ReleaseWorkingMap();
  Source.ReleaseWorkingMap();
  Source.fAccess = srcAccess;
  fAccess = dstAccess;
}

// ---- Storage moves ---------------------------------------------------------------------------

void TVkBitmap::SwapStorage(TVkBitmap& o) {
  // Views are released before the exchange, because each must be unmapped through the fMemMap that
  // made it. Settings such as fAccess, fIsAlpha and OnChanged are not exchanged, while a new field
  // that describes the storage has to be added to this list.
  ReleaseWorkingMap();
  o.ReleaseWorkingMap();
  std::swap(fMemMap, o.fMemMap);
  std::swap(fRGBPalette, o.fRGBPalette);
  std::swap(fPaletteUsed, o.fPaletteUsed);
  std::swap(fAlphaChannel, o.fAlphaChannel);
  std::swap(fMemory, o.fMemory);
  std::swap(fRealMemory, o.fRealMemory);
  std::swap(fFragments, o.fFragments);
  std::swap(fOwnsFragments, o.fOwnsFragments);
  std::swap(fRowsPerFragment, o.fRowsPerFragment);
  std::swap(fBitmap, o.fBitmap);
  std::swap(fOwnedBitmap, o.fOwnedBitmap);
  std::swap(fBitmapScanlines, o.fBitmapScanlines);
  std::swap(fSeenTBitmapFormat, o.fSeenTBitmapFormat);
  std::swap(fScanlinesToUnMapPtr, o.fScanlinesToUnMapPtr);
  std::swap(fScanlinesToUnMapRow, o.fScanlinesToUnMapRow);
  std::swap(fOrigin, o.fOrigin);
  std::swap(fWidth, o.fWidth);
  std::swap(fHeight, o.fHeight);
  std::swap(fBitCount, o.fBitCount);
  std::swap(fChannelCount, o.fChannelCount);
  std::swap(fRowLen, o.fRowLen);
  std::swap(fPixelFormat, o.fPixelFormat);
  std::swap(fLocation, o.fLocation);
  std::swap(fFull, o.fFull);
  std::swap(fEncapsulatedFromTBitmap, o.fEncapsulatedFromTBitmap);
  std::swap(fEncapsulatedFromMemory, o.fEncapsulatedFromMemory);
  std::swap(fColorProfile, o.fColorProfile);
  std::swap(fBitAlignment, o.fBitAlignment);
  std::swap(fAlphaLocation, o.fAlphaLocation);
  std::swap(fModified, o.fModified);
  // The cached result was made from the old pixels and fits neither side any more.
  fGetAtSizeCache.reset();
  o.fGetAtSizeCache.reset();
}

// Moves the storage with its alpha channel into Target and leaves this bitmap empty. Target is
// freed first, so what comes back in the exchange holds no pixels. fLocation is exchanged too, so
// callers that go on using this bitmap set it again.
void TVkBitmap::SwitchTo(TVkBitmap& Target) {
  if (&Target == this) return;
  Target.FreeImage(true);
  const int alignment = fBitAlignment;
  SwapStorage(Target);
  fBitAlignment = alignment;
  fOrigin = vkboBOTTOMLEFT;
  fPixelFormat = vkNull;
  fAlphaLocation = iaAlphaChannel;
  // Makes the next Allocate on either side skip its shortcut for equal sizes.
  fFullReallocate = true;
  Target.fFullReallocate = true;
}

void TVkBitmap::Swap(TVkBitmap& Target) {
  if (&Target == this) return;
  SwapStorage(Target);
  fFullReallocate = Target.fFullReallocate = true;
}

// ---- Size, location and alignment setters ----------------------------------------------------

void TVkBitmap::SetWidth(int value) {
  SetSizeKeepingPixels(value, fHeight);
}
void TVkBitmap::SetHeight(int value) {
  SetSizeKeepingPixels(fWidth, value);
}

// Changes the size and keeps the part that fits, counted from row 0 and column 0. New area is not
// filled, so the caller has to write it. Negative sizes count as 0.
void TVkBitmap::SetSizeKeepingPixels(int NewWidth, int NewHeight) {
  // The comparison below must use the present size of a wrapped TBitmap.
  UpdateFromTBitmap();
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  if (NewWidth == fWidth && NewHeight == fHeight) return;
  // The channel follows first, through this same method, so that it matches the new image size.
  if (fAlphaChannel) fAlphaChannel->SetSizeKeepingPixels(NewWidth, NewHeight);
  if (fLocation == vkTBitmap && fBitmap) {
    fBitmap->SetSize(NewWidth, NewHeight);
    fWidth = fBitmap->Width();
    fHeight = fBitmap->Height();
    UpdateFormatFields();
    fRowLen = fBitmap->RowLen();
    if (fPixelFormat == vk8g) {
      // Restores the gray ramp after the resize, so that the TBitmap goes on being read as vk8g.
      std::vector<TRGBQuad> gray(256);
      for (int i = 0; i < 256; ++i) gray[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
      fBitmap->SetColorTable(gray);
    }
    UpdateBitmapScanlines();
    fSeenTBitmapFormat = static_cast<int>(fBitmap->PixelFormat());
    fFull = false;
    Changed();
    return;
  }
  // No pixels can exist, but the size is still recorded. With vk24RGB, SetWidth(100) on an empty
  // image notes 100 x 0, and SetHeight(50) then gets past this test and allocates.
  if (fPixelFormat == vkNull || NewWidth == 0 || NewHeight == 0) {
    auto alpha = std::move(fAlphaChannel);
    const TVkPixelFormat pf = fPixelFormat;
    FreeImage(false);
    fPixelFormat = pf;
    fAlphaChannel = std::move(alpha);
    fWidth = NewWidth;
    fHeight = NewHeight;
    fFullReallocate = true;
    Changed();
    return;
  }
  TVkBitmap tmp;
  // Taken off, since SwitchTo would move it into tmp and it already has its new size.
  auto alpha = std::move(fAlphaChannel);
  const TVkPixelFormat pf = fPixelFormat;
  const TVkLocation loc = fLocation;
  const int usedPalette = fPaletteUsed;
  const TVkICC profile = fColorProfile;
  const TVkAlphaLocation alphaLoc = fAlphaLocation;
  // From here tmp holds the old pixels. SwitchTo has reset the format and the location, so both
  // are set again before allocating.
  SwitchTo(tmp);
  fWidth = NewWidth;
  fHeight = NewHeight;
  fPixelFormat = pf;
  fLocation = loc;
  // Must come before AllocateStorage, which fills a missing vk8p palette with black.
  fRGBPalette = tmp.fRGBPalette;
  fPaletteUsed = usedPalette;
  if (AllocateStorage()) {
    fFullReallocate = false;
    // tmp is empty when the image had no pixels before, as in the SetWidth and SetHeight case.
    if (!tmp.IsEmpty()) CopyRowsFrom(tmp, std::min(fHeight, tmp.fHeight));
    fColorProfile = profile;
    fAlphaLocation = alphaLoc;
  }
  fAlphaChannel = std::move(alpha);
  fFull = false;
  Changed();
}

// Moves the pixels to another kind of storage by allocating there and copying the rows. The old
// storage waits in tmp, so it can be put back if that fails.
void TVkBitmap::SetLocation(TVkLocation value) {
  if (value == fLocation || value > vkTBitmap) return;
  if (IsEmpty()) {
    // Nothing to move: the location is kept for the next allocation.
    fLocation = value;
    return;
  }
  TVkBitmap tmp;
  const TVkLocation oldLocation = fLocation;
  const int w = fWidth, h = fHeight;
  const TVkPixelFormat pf = fPixelFormat;
  auto alpha = std::move(fAlphaChannel);
  const TVkAlphaLocation alphaLoc = fAlphaLocation;
  const bool full = fFull;
  const TVkICC profile = fColorProfile;
  const int usedPalette = fPaletteUsed;
  SwitchTo(tmp);
  fWidth = w;
  fHeight = h;
  fPixelFormat = pf;
  fLocation = value;
  fRGBPalette = tmp.fRGBPalette;
  const bool ok = AllocateStorage();
  // AllocateStorage may have overruled the request: a small image in memory that asks for vkFile
  // comes back as vkMemory, and a copy would gain nothing.
  if (!ok || fLocation == oldLocation) {
    // The pixels cannot live there (or the size sent them back): keep the old storage.
    FreeImage(false);
    tmp.SwitchTo(*this);
  } else {
    fFullReallocate = false;
    CopyRowsFrom(tmp, fHeight);
    if (fLocation == vkTBitmap && fPixelFormat == vk8p) SetPaletteBuffer(tmp.fRGBPalette);
  }
  fPaletteUsed = usedPalette;
  fColorProfile = profile;
  fAlphaChannel = std::move(alpha);
  // Next to a TBitmap image the channel is kept in memory.
  if (fAlphaChannel && fAlphaChannel->fLocation != vkMemory && fLocation == vkTBitmap)
    fAlphaChannel->SetLocation(vkMemory);
  fAlphaLocation = alphaLoc;
  // AllocateStorage cleared the flag, but the picture is the same as before.
  fFull = full;
  Changed();
}

void TVkBitmap::SetBitAlignment(int value) {
  // The alignment must be a whole number of bytes.
  if (value == fBitAlignment || value < 8 || value % 8 != 0) return;
  // Rows in a file or TBitmap keep their present length; the new value counts from the next
  // allocation.
  if (fLocation != vkMemory || IsEmpty()) {
    fBitAlignment = value;
    return;
  }
  TVkBitmap tmp;
  const int w = fWidth, h = fHeight;
  const TVkPixelFormat pf = fPixelFormat;
  auto alpha = std::move(fAlphaChannel);
  const bool full = fFull;
  const int usedPalette = fPaletteUsed;
  const TVkAlphaLocation alphaLoc = fAlphaLocation;
  const TVkICC profile = fColorProfile;
  SwitchTo(tmp);
  // Set after SwitchTo, which puts the old alignment back, and before AllocateStorage, which
  // derives the row length from it.
  fBitAlignment = value;
  fWidth = w;
  fHeight = h;
  fPixelFormat = pf;
  fLocation = vkMemory;
  fRGBPalette = tmp.fRGBPalette;
  if (AllocateStorage()) {
    fFullReallocate = false;
    // The rows have to be copied one by one because their length changes: five 24-bit pixels go
    // from 16 to 15 bytes when the alignment drops from 32 to 8.
    CopyRowsFrom(tmp, fHeight);
  }
  fPaletteUsed = usedPalette;
  fColorProfile = profile;
  fAlphaChannel = std::move(alpha);
  fAlphaLocation = alphaLoc;
  fFull = full;
  Changed();
}

// ---- Caller memory ---------------------------------------------------------------------------

void TVkBitmap::EncapsulateMemory(void* mem, int bmpWidth, int bmpHeight,
                                  TVkPixelFormat bmpPixelFormat, bool DoFreeImage,
                                  TVkBitmapOrigin Origin) {
  // The old pixels are released in any case; DoFreeImage decides just whether the alpha channel
  // goes too. Arguments that fail the next test leave the bitmap empty.
  FreeImage(DoFreeImage);
  if (!mem || bmpWidth <= 0 || bmpHeight <= 0 || bmpPixelFormat == vkNull) return;
  fLocation = vkMemory;
  // The memory stays with the caller and must outlive its use here. fRealMemory remains null, so
  // FreeImage does not free it.
  fMemory = static_cast<uint8_t*>(mem);
  fEncapsulatedFromMemory = true;
  fWidth = bmpWidth;
  fHeight = bmpHeight;
  fPixelFormat = bmpPixelFormat;
  fOrigin = Origin;
  // The rows in the caller's memory must have the length that follows from the present
  // fBitAlignment.
  UpdateFormatFields();
  if (fPixelFormat == vk8p) fRGBPalette.assign(256, TRGB{0, 0, 0});
  // Without this, Allocate with the same size and format would go on using the caller's memory.
  fFullReallocate = true;
  Changed();
}

void TVkBitmap::EncapsulateFragmentedMemory(int fragmentsCount, int rowsPerFragment,
                                            uint8_t** fragments, int bmpWidth, int bmpHeight,
                                            TVkPixelFormat bmpPixelFormat, bool DoFreeImage,
                                            TVkBitmapOrigin Origin) {
  FreeImage(DoFreeImage);
  // The fragments must hold every row.
  if (!fragments || fragmentsCount <= 0 || rowsPerFragment <= 0 || bmpWidth <= 0 ||
      bmpHeight <= 0 || bmpPixelFormat == vkNull ||
      static_cast<int64_t>(fragmentsCount) * rowsPerFragment < bmpHeight)
    return;
  fLocation = vkMemory;
  // The list of pointers is copied, the blocks behind them are not, so they must stay valid while
  // the bitmap uses them.
  fFragments.assign(fragments, fragments + fragmentsCount);
  fOwnsFragments = false;
  fRowsPerFragment = rowsPerFragment;
  fEncapsulatedFromMemory = true;
  fWidth = bmpWidth;
  fHeight = bmpHeight;
  fPixelFormat = bmpPixelFormat;
  fOrigin = Origin;
  UpdateFormatFields();
  if (fPixelFormat == vk8p) fRGBPalette.assign(256, TRGB{0, 0, 0});
  fFullReallocate = true;
  Changed();
}

// Unlike the Encapsulate methods, this copies the pixels, so the buffer can go afterwards.
// SrcRowLen is the distance between two source rows in bytes, padding included.
void TVkBitmap::CopyFromMemory(const void* SrcBuffer, int SrcWidth, int SrcHeight,
                               TVkPixelFormat SrcPixelFormat, TVkBitmapOrigin SrcOrigin,
                               int64_t SrcRowLen) {
  if (!SrcBuffer || !Allocate(SrcWidth, SrcHeight, SrcPixelFormat, -1, 255)) return;
  const auto* src = static_cast<const uint8_t*>(SrcBuffer);
  // The source may be padded differently, so no more than the shorter row length is copied.
  const int64_t n = std::min(fRowLen, SrcRowLen);
  const TVkDataAccess access = fAccess;
  fAccess = {vkdWrite};
  for (int r = 0; r < fHeight; ++r) {
    // In a source stored from the bottom up the top row comes last: for a height of 100, row 0 is
    // read from source row 99.
    const int64_t srcRow = SrcOrigin == vkboTOPLEFT ? r : fHeight - 1 - r;
    std::memcpy(GetScanline(r), src + srcRow * SrcRowLen, static_cast<size_t>(n));
  }
  ReleaseWorkingMap();
  fAccess = access;
  fFull = false;
  Changed();
}

void TVkBitmap::SetAdjustmentsMask(std::unique_ptr<TVkMask> mask) {
  fAdjustmentsMask = std::move(mask);
}

// ---- Change tracking -------------------------------------------------------------------------

void TVkBitmap::Changed() {
  // Both flags are set before the handler runs, so it already sees the bitmap as modified.
  fModified = true;
  fModified_UpdateLayer = true;
  if (OnChanged) OnChanged(this);
}

// Setting true notifies like any other change. Setting false clears fModified alone and leaves
// fModified_UpdateLayer as it is.
void TVkBitmap::SetModified(bool value) {
  if (value)
    Changed();
  else
    fModified = false;
}

void TVkBitmap::UpdateOwner(int aUpdateReason) {
  if (!fOwner) return;
  try {
    fOwner->UpdateFromBitmap(aUpdateReason);
  } catch (...) {
    // A view that fails to refresh must not break the operation that changed the bitmap.
  }
}

}  // namespace tessaly
