// The pixel container: TVkBaseBitmap, TVkBitmap and the scratch raster TVkWorkBitmap.
// Pixels live in memory (one 64-byte aligned block or row fragments), in a temporary file (one
// row window at a time) or in a wrapped framework TBitmap; callers reach rows through
// GetScanline and never need to know where they live. Row 0 is the top row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vkfilebuffer.h"
#include "bitmap/vkglobals.h"
#include "bitmap/vkicc.h"
#include "bitmap/vkmask.h"
#include "bitmap/vkmemory.h"
#include "bitmap/vkpixeltypes.h"
#include "bitmap/vkprocenums.h"
#include "platform/vkcolors.h"
#include "platform/vkevents.h"
#include "platform/vkgraphics.h"
#include "platform/vkrect.h"

namespace tessaly {

class TCanvas;
class TIOParams;
class TStream;
class TVkBitmap;

enum TVkLocation : uint8_t { vkMemory = 0, vkFile = 1, vkTBitmap = 2 };
enum TVkBitmapOrigin : uint8_t { vkboBOTTOMLEFT = 0, vkboTOPLEFT = 1 };
enum TVkDitherMethod : uint8_t { vkOrdered = 0, vkThreshold = 1, vkDithering = 2 };
enum TVkAlphaLocation : uint8_t { iaAlphaChannel = 0, iaRGBA = 1 };
enum TVkMergeMethod : uint8_t {
  vkmmMax = 0,
  vkmmMin = 1,
  vkmmAdd = 2,
  vkmmSubtract = 3,
  vkmmReplaceWithSrc = 4,
};
enum TVkHAlign : uint8_t { vkhLeft = 0, vkhCenter = 1, vkhRight = 2 };
enum TVkVAlign : uint8_t { vkvTop = 0, vkvCenter = 1, vkvBottom = 2 };

// The framework's colour none, also "transparent white" as an Allocate fill value.
constexpr double kVkFillTransparentWhite = 536870911.0;  // 0x1FFFFFFF

// Bytes of one row: ((W * B + A - 1) div A) * (A div 8); A = 32 pads to four bytes.
int64_t VkRowLen(int64_t width, int bitCount, int bitAlignment = 32);
// Bytes of a row that hold pixels: ceil(W * B / 8).
int64_t VkUsedRowBytes(int64_t width, int bitCount);
// Whole bytes per pixel (0 for vk1g).
constexpr int VkBytesPerPixel(TVkPixelFormat f) {
  return PixelFormatFacts(f).BytesPerPixel;
}

// Anything that shows a bitmap and can be told to refresh (the image view).
class TVkBitmapOwner {
 public:
  virtual ~TVkBitmapOwner() = default;
  virtual void UpdateFromBitmap(int aUpdateReason) = 0;
  // The parameters of the owner's I/O component, when it has one.
  virtual TIOParams* OwnerIOParams() { return nullptr; }
};

class TVkBaseBitmap {
 public:
  virtual ~TVkBaseBitmap() = default;

  // Virtual operations in slot order.
  virtual uint8_t* GetScanline(int row) = 0;
  virtual int GetBitCount() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual TVkPixelFormat GetPixelFormat() const = 0;
  virtual int64_t GetRowLen() const = 0;
  virtual TRGB* GetPaletteBuffer() = 0;
  // Black for an index outside the palette.
  virtual TRGB GetPalette(int index) const = 0;
  // Ignored for an index outside the palette.
  virtual void SetPalette(int index, const TRGB& value) = 0;
  virtual int GetPaletteLength() const = 0;
  virtual int GetPaletteUsed() const = 0;
  virtual void SetPaletteUsed(int value) = 0;
  // FillValue -1: no fill; 0x1FFFFFFF: transparent white. Alpha below 255 creates an alpha
  // channel of that value. False when no storage can be had (the image is then 0 x 0).
  virtual bool Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat = vk24RGB,
                        double FillValue = -1, int Alpha = 255) = 0;
  virtual bool Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha = 255) = 0;
  // An integer fill value (keeps Allocate(w, h, vk24RGB, 0) from meaning the colour form).
  bool Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat, int FillValue,
                int Alpha = 255) {
    return Allocate(ImageWidth, ImageHeight, ImagePixelFormat, static_cast<double>(FillValue),
                    Alpha);
  }
  virtual void Assign(const TVkBaseBitmap& Source) = 0;
  virtual void AssignImage(const TVkBaseBitmap& Source) = 0;
  virtual void CopyPaletteTo(TVkBaseBitmap& Dest) const = 0;

  // Properties.
  uint8_t* Scanline(int row) { return GetScanline(row); }
  const uint8_t* Scanline(int row) const {
    return const_cast<TVkBaseBitmap*>(this)->GetScanline(row);
  }
  TRGB Palette(int index) const { return GetPalette(index); }
  int BitCount() const { return GetBitCount(); }
  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }
  TVkPixelFormat PixelFormat() const { return GetPixelFormat(); }
  int64_t RowLen() const { return GetRowLen(); }
  TVkDataAccess Access() const { return fAccess; }
  void SetAccess(TVkDataAccess value) { fAccess = value; }
  TRGB* PaletteBuffer() { return GetPaletteBuffer(); }
  int PaletteUsed() const { return GetPaletteUsed(); }
  int PaletteLength() const { return GetPaletteLength(); }

 protected:
  TVkDataAccess fAccess = kVkReadWrite;
};

class TVkBitmap : public TVkBaseBitmap {
 public:
  // ---- Construction -------------------------------------------------------------------------
  TVkBitmap();
  TVkBitmap(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat = vk24RGB,
            double FillValue = -1, int Alpha = 255);
  TVkBitmap(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat, int FillValue,
            int Alpha = 255)
      : TVkBitmap(ImageWidth, ImageHeight, ImagePixelFormat, static_cast<double>(FillValue),
                  Alpha) {}
  TVkBitmap(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha = 255);
  // Reads the file (through the I/O component).
  explicit TVkBitmap(const std::string& FileName, TIOParams* IOParams = nullptr);
  // Reads the image held in the buffer; Format 0 detects it.
  TVkBitmap(const void* Buffer, int64_t BufferSize, int Format = 0);
  TVkBitmap(const TVkBitmap& image);  // Create, then Assign
  explicit TVkBitmap(const TBitmap& image);
  // Rect's part of the image (with alpha for a TVkBitmap).
  TVkBitmap(const TVkBitmap& image, const TRect& rect);
  TVkBitmap(const TBitmap& image, const TRect& rect);
  TVkBitmap& operator=(const TVkBitmap& other);  // Assign
  ~TVkBitmap() override;

  // An alpha channel: vk8g, filled with 255, in the given location (vkTBitmap becomes vkMemory).
  static std::unique_ptr<TVkBitmap> CreateAsAlphaChannel(int ImageWidth, int ImageHeight,
                                                         TVkLocation ImageLocation);
  // The virtual constructor: a new empty bitmap of the same class.
  virtual std::unique_ptr<TVkBitmap> Create() const;

  // ---- TVkBaseBitmap ------------------------------------------------------------------------
  uint8_t* GetScanline(int row) override;
  int GetBitCount() const override;
  int GetHeight() const override;
  int GetWidth() const override;
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  TVkPixelFormat GetPixelFormat() const override;
  int64_t GetRowLen() const override;
  TRGB* GetPaletteBuffer() override;
  TRGB GetPalette(int index) const override;
  void SetPalette(int index, const TRGB& value) override;
  int GetPaletteLength() const override;
  int GetPaletteUsed() const override;
  void SetPaletteUsed(int value) override;
  bool Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat = vk24RGB,
                double FillValue = -1, int Alpha = 255) override;
  bool Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha = 255) override;
  using TVkBaseBitmap::Allocate;
  void Assign(const TVkBaseBitmap& Source) override;  // AssignEx(Source, True) for a TVkBitmap
  void AssignImage(const TVkBaseBitmap& Source) override;
  void CopyPaletteTo(TVkBaseBitmap& Dest) const override;
  using TVkBaseBitmap::Scanline;

  // ---- Storage ------------------------------------------------------------------------------
  // Releases pixels, palette, file windows, fragments and an owned TBitmap; 0 x 0 afterwards,
  // the format value stays. freeAlpha also frees the alpha channel.
  void FreeImage(bool freeAlpha = true);
  void Clear();  // SetWidth(0), SetHeight(0)
  bool IsEmpty() const;
  int ChannelCount() const;
  bool IsVirtual() const { return false; }  // virtual (computed) bitmaps are a hook only

  // Converts the pixels in place; nothing when unchanged.
  void SetPixelFormat(TVkPixelFormat value);
  // Converts Source's pixels into this bitmap's size and format (nothing when sizes differ).
  // Source may be used as scratch.
  void CopyAndConvertFormat(TVkBitmap& Source);

  TVkLocation Location() const { return fLocation; }
  // Moves the pixels, palette and alpha to another location.
  void SetLocation(TVkLocation value);
  int BitAlignment() const { return fBitAlignment; }
  // Reallocates a vkMemory image with the new row length, keeping each row.
  void SetBitAlignment(int value);
  TVkMemoryAllocator MemoryAllocator() const { return fMemoryAllocator; }
  void SetMemoryAllocator(TVkMemoryAllocator value);  // frees the image first
  TVkBitmapOrigin Origin() const { return fOrigin; }
  void SetOrigin(TVkBitmapOrigin value) { fOrigin = value; }
  // Size above which a new image goes to a temporary file (from DefMinFileSize or memory).
  // -1 (the default) follows DefMinFileSize, else physical memory / 1.1.
  int64_t MinFileSize() const;
  void SetMinFileSize(int64_t value) { fMinFileSize = value; }
  // The temporary file's name while the pixels live in one, else empty.
  const std::string& TempFileName() const;

  // Wraps a caller's block (rows RowLen apart, ordered by Origin); the block is never freed.
  void EncapsulateMemory(void* mem, int bmpWidth, int bmpHeight, TVkPixelFormat bmpPixelFormat,
                         bool DoFreeImage = true, TVkBitmapOrigin Origin = vkboBOTTOMLEFT);
  void EncapsulateFragmentedMemory(int fragmentsCount, int rowsPerFragment, uint8_t** fragments,
                                   int bmpWidth, int bmpHeight, TVkPixelFormat bmpPixelFormat,
                                   bool DoFreeImage = true,
                                   TVkBitmapOrigin Origin = vkboBOTTOMLEFT);
  // Allocates and copies each row of a caller's block whose rows are SrcRowLen bytes apart.
  void CopyFromMemory(const void* SrcBuffer, int SrcWidth, int SrcHeight,
                      TVkPixelFormat SrcPixelFormat, TVkBitmapOrigin SrcOrigin, int64_t SrcRowLen);
  // Moves all storage (size, format, palette, alpha, pixels, location, wrapped TBitmap,
  // fragments, file store, colour profile, Modified) to Target, freed first; this bitmap is left
  // empty. Events stay with their bitmaps.
  void SwitchTo(TVkBitmap& Target);
  // Exchanges the storage listed for SwitchTo.
  void Swap(TVkBitmap& Target);

  // ---- Pixel access (no coordinate checks) --------------------------------------------------
  // Address of pixel Col in row Row.
  uint8_t* GetSegment(int Row, int Col, int Width);
  // A row address that stays valid until FreeRow(row), also for vkFile images.
  uint8_t* GetRow(int row);
  void FreeRow(int row);

  TRGB Pixels(int x, int y);
  void SetPixels(int x, int y, const TRGB& value);
  bool Pixels_vk1g(int x, int y);
  void SetPixels_vk1g(int x, int y, bool value);
  uint8_t Pixels_vk8(int x, int y);
  void SetPixels_vk8(int x, int y, uint8_t value);
  uint16_t Pixels_vk16g(int x, int y);
  void SetPixels_vk16g(int x, int y, uint16_t value);
  TRGB Pixels_vk24RGB(int x, int y);
  void SetPixels_vk24RGB(int x, int y, const TRGB& value);
  uint32_t Pixels_vk32RGB(int x, int y);  // TRGBA as a 32-bit value (b in the low byte)
  void SetPixels_vk32RGB(int x, int y, uint32_t value);
  float Pixels_vk32f(int x, int y);
  void SetPixels_vk32f(int x, int y, float value);
  TCMYK Pixels_vkCMYK(int x, int y);
  void SetPixels_vkCMYK(int x, int y, const TCMYK& value);
  TCIELab Pixels_vkCIELab(int x, int y);
  void SetPixels_vkCIELab(int x, int y, const TCIELab& value);
  TRGB48 Pixels_vk48RGB(int x, int y);
  void SetPixels_vk48RGB(int x, int y, const TRGB48& value);
  TRGB* PPixels_vk24RGB(int x, int y);
  TRGBA* PPixels_vk32RGB(int x, int y);
  TRGB48* PPixels_vk48RGB(int x, int y);

  // The alpha byte (the fourth byte for iaRGBA, else the channel's, creating it).
  uint8_t Alpha(int x, int y);
  void SetAlpha(int x, int y, uint8_t value);

  // True when every palette entry is black or the palette is empty.
  bool IsPaletteNull() const;
  // Replaces the whole palette (PaletteUsed is left as it is).
  void SetPaletteBuffer(const std::vector<TRGB>& palette);
  const std::vector<TRGB>& PaletteVector() const { return fRGBPalette; }

  // ---- Alpha channel ------------------------------------------------------------------------
  // AlphaLocation := iaAlphaChannel; the channel, created (all 255) when missing.
  TVkBitmap* AlphaChannel();
  TVkBitmap* GetAlphaChannel() { return AlphaChannel(); }
  TVkBitmap* AlphaChannelOpt() const { return fAlphaChannel.get(); }
  TVkBitmap* GetAlphaChannelOpt() const { return AlphaChannelOpt(); }
  // Whether the channel exists; Validate first frees a fully opaque channel.
  bool HasAlphaChannel(bool Validate = false);
  TVkAlphaLocation AlphaLocation();  // resets to iaAlphaChannel unless vk32RGB
  void SetAlphaLocation(TVkAlphaLocation value);
  // Merge blends a vk24RGB image onto BackgroundColor first (factor alpha / 256).
  void RemoveAlphaChannel(bool Merge = false, TColor BackgroundColor = clWhite);
  // Frees the current channel and adopts Value.
  void ReplaceAlphaChannel(std::unique_ptr<TVkBitmap> Value);
  std::unique_ptr<TVkBitmap> DetachAlphaChannel(bool CreateIfNotExists = false);
  void SyncAlphaChannel(bool AntiAlias = false, bool ClearHiddenContent = false);
  void SynchronizeRGBA(bool RGBAtoAlpha, bool UpdatePixelFormat = true);
  // Full := every used byte of every row is 255.
  bool SyncFull();
  bool Full() const { return fFull; }
  void SetFull(bool value) { fFull = value; }
  bool IsAlpha() const { return fIsAlpha; }
  // Alpha of every pixel whose colour lies in the box MinColor..MaxColor.
  void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int Alpha = 0);
  // Fills the alpha channel (created when missing) with Alpha, or a rectangle of it.
  void AlphaFill(int Alpha);
  void AlphaFillRect(int x1, int y1, int x2, int y2, int Alpha);

  // ---- Copying ------------------------------------------------------------------------------
  void AssignEx(const TVkBitmap& Source, bool AssignParams = true);
  // From the framework's bitmaps, icons and other graphics; nullptr is ignored.
  void AssignEx(const TGraphic* Source, bool AssignParams = true);
  void AssignEx(const TPicture* Source, bool AssignParams = true);
  void Assign(const TBitmap& Source);
  // Rectangle (x1, y1, x2 exclusive, y2 exclusive) of Source, with its alpha.
  void AssignRect(const TVkBitmap& Source, const TRect& SourceRect, bool AssignParams = true);
  // Own size, or fitted into MaxW x MaxH; both negative: exactly (-MaxW, -MaxH).
  void AssignTo(TGraphic* Dest, int MaxW = 0, int MaxH = 0, TResampleFilter Filter = rfFastLinear);
  void AssignTo(TPicture* Dest, int MaxW = 0, int MaxH = 0, TResampleFilter Filter = rfFastLinear);
  void AssignTo(TVkBitmap* Dest, int MaxW = 0, int MaxH = 0, TResampleFilter Filter = rfFastLinear);
  void AssignTo(TGraphic* Dest, double Scale, TResampleFilter Filter);
  void AssignTo(TPicture* Dest, double Scale, TResampleFilter Filter);
  void AssignTo(TVkBitmap* Dest, double Scale, TResampleFilter Filter);
  void EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage = true);
  void CopyToTBitmap(TBitmap& Dest, bool AlphaToRGBA = false);
  void CopyFromTBitmap(const TBitmap& Source, bool SyncRGBA = true);

  void CopyRectTo(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                  int RectHeight, bool CopyAlpha = false);
  void CopyToEx(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                int RectHeight, bool CopyAlpha, TVkMergeMethod AlphaMerge = vkmmReplaceWithSrc,
                bool EllipticalCopy = false);
  // Per-byte merge of a rectangle into Dest (same format); MergePercent weights the result
  // against Dest's old byte.
  void MergeRectTo(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                   int RectHeight, TVkMergeMethod MergeMethod, int MergePercent = 100,
                   bool EllipticalMerge = false);
  // The same merge between the two alpha channels (Dest's created when missing).
  void MergeAlphaRectTo(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int RectWidth,
                        int RectHeight, TVkMergeMethod MergeMethod, int MergePercent = 100,
                        bool EllipticalMerge = false);
  // Composites Bitmap with its alpha onto this image at (DstX, DstY); DstWidth/DstHeight -1:
  // the bitmap's own size. Transparency 0..255 caps the alpha, Opacity 0..1 scales it.
  void MergeWithAlpha(TVkBitmap& Bitmap, int DstX = 0, int DstY = 0, int DstWidth = -1,
                      int DstHeight = -1, int Transparency = 255, bool Resample = false,
                      TResampleFilter ResampleFilter = rfNone,
                      TVkRenderOperation Operation = vklNormal, double Opacity = 1.0);
  // nullptr fills the bitmap with 255.
  void CopyFromTVkMask(const TVkMask* Source);
  void CopyToTVkMask(TVkMask& Dest);

  // ---- Filling and geometry -----------------------------------------------------------------
  void Fill(double Value);
  void Fill(const TRGBA& Value);
  void FillRect(int x1, int y1, int x2, int y2, double Value);
  // Negative sizes raise "Invalid size". BackgroundValue 0x1FFFFFFF forces FillAlpha 0.
  void Resize(int NewWidth, int NewHeight, double BackgroundValue = 0, int FillAlpha = 255,
              TVkHAlign HorizAlign = vkhLeft, TVkVAlign VertAlign = vkvTop);
  // An integer background (keeps Resize(w, h, 0, 0, vkhCenter, vkvCenter) unambiguous).
  void Resize(int NewWidth, int NewHeight, int BackgroundValue, int FillAlpha = 255,
              TVkHAlign HorizAlign = vkhLeft, TVkVAlign VertAlign = vkvTop) {
    Resize(NewWidth, NewHeight, static_cast<double>(BackgroundValue), FillAlpha, HorizAlign,
           VertAlign);
  }
  void Resize(int AddLeft, int AddTop, int AddRight, int AddBottom, double BackgroundValue,
              int FillAlpha);
  void Crop(int x1, int y1, int x2, int y2, TColor FillColor = clNone);
  void MoveRegion(int x1, int y1, int x2, int y2, int DstX, int DstY, double BackgroundValue,
                  bool FillSource = true);
  void Flip(TFlipDir Dir);
  void Resample(int NewWidth, int NewHeight, TResampleFilter FilterType = rfNone,
                bool MaintainAspectRatio = false, bool ShrinkOnly = false);
  void Resample(double ScaleBy, TResampleFilter FilterType = rfNone);
  void Rotate(double Angle, TVkAntialiasMode AntiAliasMode = vkrFast,
              TColor BackgroundColor = clNone);
  void RotateEx(double Angle, TVkAntialiasMode AntiAliasMode, TColor BackgroundColor,
                void* ProgressSender, const TVkProgressEvent& Progress);
  // This bitmap when it has that size and format (vkNull: any format), else a cached copy.
  TVkBitmap* GetAtSize(int aWidth, int aHeight, TVkPixelFormat aPixelFormat = vkNull,
                       bool ApplyFilter = true, bool Recreate = false);

  // ---- Queries and maintenance --------------------------------------------------------------
  bool IsGrayScale(int Tolerance = 0);
  bool IsAllBlack();
  bool IsBlank();
  bool IsSize(int aWidth, int aHeight, TVkPixelFormat aPixelFormat) const;
  bool Equals(TVkBitmap& Bitmap);  // same size, format and used row bytes
  uint64_t GetHash();              // FNV-1a over the used row bytes
  // Empty set: every format allowed. AutoConvert converts to the preferred allowed format.
  bool CheckFormat(TVkPixelFormats AllowedFormats, bool AutoConvert = true);

  // The raw bitmap record. A buffer must hold a whole record; a stream may end inside one (what
  // is missing counts as 0), but a header claiming far more than the stream holds is refused.
  int64_t CalcRawSize();
  int64_t SaveRawToBufferOrStream(void* Buffer, TStream* Stream, bool StreamHasSize);
  bool LoadRawFromBufferOrStream(const void* Buffer, TStream* Stream);

  // Files, through an I/O component attached to this bitmap; FileType 0 detects by content or
  // chooses by extension.
  bool LoadFromFile(const std::string& FileName, bool bCheckUnknown = false);
  bool LoadFromStream(TStream& Stream, int FileType = 0);
  bool LoadFromBuffer(const void* Buffer, int64_t BufferSize, int FileType = 0);
  bool Read(const std::string& FileName, TIOParams* IOParams = nullptr);
  bool Read(TStream& Stream, int FileType = 0, TIOParams* IOParams = nullptr);
  bool SaveToFile(const std::string& FileName, int FileType = 0);
  bool SaveToStream(TStream& Stream, int FileType);
  bool Write(const std::string& FileName, TIOParams* IOParams = nullptr);
  bool Write(TStream& Stream, int FileType, TIOParams* IOParams = nullptr);
  // This bitmap's own parameters, created on first use.
  TIOParams& Params();
  bool HasParams() const { return fIOParams != nullptr; }

  // Drawing through a framework canvas (location becomes vkTBitmap).
  TCanvas* Canvas();
  TBitmap* VclBitmap();
  void AdjustCanvasOrientation();
  // The wrapped TBitmap of a vkTBitmap image, or nullptr.
  TBitmap* WrappedTBitmap() const { return fBitmap; }

  // Sets Modified and the layer flag and raises OnChanged.
  void Changed();
  bool Modified() const { return fModified; }
  void SetModified(bool value);  // True calls Changed
  bool Modified_UpdateLayer() const { return fModified_UpdateLayer; }
  void SetModified_UpdateLayer(bool value) { fModified_UpdateLayer = value; }
  TVkBitmapOwner* Owner() const { return fOwner; }
  void SetOwner(TVkBitmapOwner* value) { fOwner = value; }
  // Asks the owner to refresh; errors raised by it are swallowed.
  void UpdateOwner(int aUpdateReason = 0);

  // ---- Display and conversion parameters ----------------------------------------------------
  TVkDitherMethod DefaultDitherMethod() const { return fDefaultDitherMethod; }
  void SetDefaultDitherMethod(TVkDitherMethod v) { fDefaultDitherMethod = v; }
  double BlackValue() const { return fBlackValue; }
  void SetBlackValue(double v) { fBlackValue = v; }
  double WhiteValue() const { return fWhiteValue; }
  void SetWhiteValue(double v) { fWhiteValue = v; }
  int ChannelOffset(int channel) const {
    return fChannelOffset[channel];
  }  // 0 red, 1 green, 2 blue
  void SetChannelOffset(int channel, int v) { fChannelOffset[channel] = v; }
  bool EnableChannelOffset() const { return fEnableChannelOffset; }
  void SetEnableChannelOffset(bool v) { fEnableChannelOffset = v; }
  int Contrast() const { return fContrast; }
  void SetContrast(int v) { fContrast = v; }
  TVkICC& ColorProfile() { return fColorProfile; }
  TVkICC& RenderColorProfile() { return fRenderColorProfile; }
  std::vector<TRGB>& ColorMap() { return fColorMap; }
  TVkMask* AdjustmentsMask() const { return fAdjustmentsMask.get(); }
  void SetAdjustmentsMask(std::unique_ptr<TVkMask> mask);
  int CanvasCurrentAlpha() const { return fCanvasCurrentAlpha; }
  void SetCanvasCurrentAlpha(int v) { fCanvasCurrentAlpha = v; }
  const std::string& Filename() const { return fFilename; }
  void SetFilename(const std::string& v) { fFilename = v; }
  int FileType() const { return fFileType; }
  void SetFileType(int v) { fFileType = v; }
  bool FullReallocate() const { return fFullReallocate; }
  void SetFullReallocate(bool v) { fFullReallocate = v; }
  bool EncapsulatedFromTBitmap() const { return fEncapsulatedFromTBitmap; }
  bool EncapsulatedFromMemory() const { return fEncapsulatedFromMemory; }

  // Events.
  std::function<void(TVkBitmap* Sender)> OnChanged;
  TVkProgressEvent OnProgress;

 protected:
  // Creates the storage for the recorded width, height and format; False on failure (then
  // width and height are 0).
  bool AllocateStorage();
  // The NativePixelFormat I/O parameter of the owner's I/O component, else of Params.
  bool NativePixelFormatFlag();
  // AssignTo at an exact target size.
  void AssignToSize(TBitmap& Dest, int w, int h, TResampleFilter Filter);
  void AssignToSize(TVkBitmap& Dest, int w, int h, TResampleFilter Filter);
  // Bit count, channel count and row length from the recorded format and width.
  void UpdateFormatFields();
  // Refreshes size and format from a wrapped TBitmap (vkTBitmap only).
  void UpdateFromTBitmap() const;
  // Rebuilds the array of the wrapped TBitmap's row addresses.
  void UpdateBitmapScanlines();
  // Releases the current vkFile row window.
  void ReleaseWorkingMap();
  // Copies rows of Source into this bitmap over the shorter row length (Source read-only,
  // this write-only meanwhile).
  void CopyRowsFrom(TVkBitmap& Source, int rows);
  // The stored row index of user row `row` (origin applied).
  int StoredRow(int row) const { return fOrigin == vkboTOPLEFT ? fHeight - 1 - row : row; }
  uint8_t* MemoryRow(int stored);
  bool AllocateMemory(int64_t size);
  bool AllocateFragments();
  bool AllocateFile(int64_t size);
  bool AllocateTBitmap(int64_t size);
  void SwapStorage(TVkBitmap& other);
  void CopyRectBytes(TVkBitmap& Dest, int SrcX, int SrcY, int DstX, int DstY, int w, int h,
                     bool elliptical);
  void FillRows(int x1, int y1, int x2, int y2, double Value);
  void SetSizeKeepingPixels(int NewWidth, int NewHeight);
  // Takes nb's pixels (same format) as this image's, keeping alpha, palette and parameters;
  // a wrapped TBitmap is resized in place.
  void AdoptPixels(TVkBitmap& nb);
  // Copies the I/O parameters of Source (AssignEx with AssignParams).
  void CopyParamsFrom(const TVkBitmap& Source);
  void CopySettingsFrom(const TVkBitmap& Source, bool AssignParams);

  // Storage (moved by SwitchTo and Swap).
  std::unique_ptr<TVkFileBuffer> fMemMap;
  uint8_t* fWorkingMap = nullptr;
  std::vector<TRGB> fRGBPalette;
  int fPaletteUsed = 256;
  std::unique_ptr<TVkBitmap> fAlphaChannel;
  uint8_t* fMemory = nullptr;
  void* fRealMemory = nullptr;
  std::vector<uint8_t*> fFragments;
  bool fOwnsFragments = false;
  int fRowsPerFragment = 0;
  TBitmap* fBitmap = nullptr;
  std::unique_ptr<TBitmap> fOwnedBitmap;
  std::vector<uint8_t*> fBitmapScanlines;
  int fSeenTBitmapFormat = -1;  // TBitmap format when the row array was last rebuilt
  std::vector<uint8_t*> fScanlinesToUnMapPtr;
  std::vector<int> fScanlinesToUnMapRow;
  TVkBitmapOrigin fOrigin = vkboBOTTOMLEFT;
  int fWidth = 0;
  int fHeight = 0;
  int fBitCount = 0;
  int fChannelCount = 0;
  int64_t fRowLen = 0;
  TVkPixelFormat fPixelFormat = vkNull;
  TVkLocation fLocation = vkFile;
  bool fFull = false;
  bool fEncapsulatedFromTBitmap = false;
  bool fEncapsulatedFromMemory = false;
  TVkICC fColorProfile;
  int fBitAlignment = 32;
  TVkAlphaLocation fAlphaLocation = iaAlphaChannel;
  bool fModified = false;

  // Per-object state.
  std::string fFilename;
  int fFileType = 0;
  bool fIsAlpha = false;
  int64_t fMinFileSize = -1;
  TVkDitherMethod fDefaultDitherMethod = vkThreshold;
  TVkICC fRenderColorProfile;
  double fBlackValue = 0;
  double fWhiteValue = 0;
  int fChannelOffset[3] = {0, 0, 0};
  bool fEnableChannelOffset = false;
  int fContrast = 0;
  std::unique_ptr<TVkMask> fAdjustmentsMask;
  std::vector<TRGB> fColorMap;
  TVkMemoryAllocator fMemoryAllocator = vkmaAuto;
  bool fFullReallocate = true;
  int fCanvasCurrentAlpha = -1;
  bool fModified_UpdateLayer = false;
  TVkBitmapOwner* fOwner = nullptr;
  // Created by Params(); the deleter comes from the code that creates it.
  // The I/O parameters belong to the codecs layer above: Params() (defined there) creates them
  // with their deleter and the copy that AssignEx uses.
  std::unique_ptr<TIOParams, void (*)(TIOParams*)> fIOParams{nullptr, nullptr};
  void (*fCopyIOParams)(TVkBitmap& Dest, const TVkBitmap& Source) = nullptr;
  // The resampled copy kept by GetAtSize.
  std::unique_ptr<TVkBitmap> fGetAtSizeCache;
};

// Resamples src into dst at w x h (dst takes src's format). The resampler is one of the
// processing operations, a layer above the bitmap: it installs itself with SetBitmapResampler
// (proc/vkresample_install.cpp, part of every program that links the engine).
using TVkBitmapResampler = void (*)(TVkBitmap& src, TVkBitmap& dst, int w, int h,
                                    TResampleFilter filter);
void SetBitmapResampler(TVkBitmapResampler resampler);
void ResampleBitmapTo(TVkBitmap& src, TVkBitmap& dst, int w, int h, TResampleFilter filter);

// A scratch raster of typed samples for processing operations: rows padded to 4 bytes, one block
// (rows bottom-up) or row fragments (top-down). Raises std::bad_alloc when neither can be had.
class TVkWorkBitmap : public TVkBaseBitmap {
 public:
  TVkWorkBitmap() = default;
  TVkWorkBitmap(int width, int height, int bitsPerSample);
  ~TVkWorkBitmap() override;
  TVkWorkBitmap(const TVkWorkBitmap&) = delete;
  TVkWorkBitmap& operator=(const TVkWorkBitmap&) = delete;

  void AllocateBits(int width, int height, int bitsPerSample);
  void FreeBits();
  int BitsPerSample() const { return fBitsPerSample; }

  uint8_t* GetPByte(int x, int y) { return GetScanline(y) + x; }
  uint16_t* GetPWord(int x, int y) { return reinterpret_cast<uint16_t*>(GetScanline(y)) + x; }
  TRGB* GetPRGB(int x, int y) { return reinterpret_cast<TRGB*>(GetScanline(y)) + x; }
  double* GetPDouble(int x, int y) { return reinterpret_cast<double*>(GetScanline(y)) + x; }
  float* GetPSingle(int x, int y) { return reinterpret_cast<float*>(GetScanline(y)) + x; }
  int32_t* GetPInteger(int x, int y) { return reinterpret_cast<int32_t*>(GetScanline(y)) + x; }
  void SetBit(int x, int y, bool value);

  uint8_t* GetScanline(int row) override;
  int GetBitCount() const override { return fBitsPerSample; }
  int GetHeight() const override { return fHeight; }
  int GetWidth() const override { return fWidth; }
  void SetWidth(int value) override { AllocateBits(value, fHeight, fBitsPerSample); }
  void SetHeight(int value) override { AllocateBits(fWidth, value, fBitsPerSample); }
  TVkPixelFormat GetPixelFormat() const override;
  int64_t GetRowLen() const override { return fRowLen; }
  TRGB* GetPaletteBuffer() override { return nullptr; }
  TRGB GetPalette(int) const override { return {0, 0, 0}; }
  void SetPalette(int, const TRGB&) override {}
  int GetPaletteLength() const override { return 0; }
  int GetPaletteUsed() const override { return 0; }
  void SetPaletteUsed(int) override {}
  // vk1g, vk8g, vk16g, vk24RGB and vk32f map to 1, 8, 16, 24 and 32 bits; fills are ignored.
  bool Allocate(int ImageWidth, int ImageHeight, TVkPixelFormat ImagePixelFormat = vk24RGB,
                double FillValue = -1, int Alpha = 255) override;
  bool Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha = 255) override;
  using TVkBaseBitmap::Allocate;
  void Assign(const TVkBaseBitmap& Source) override;
  void AssignImage(const TVkBaseBitmap& Source) override { Assign(Source); }
  void CopyPaletteTo(TVkBaseBitmap&) const override {}

 private:
  int fWidth = 0;
  int fHeight = 0;
  int fBitsPerSample = 0;
  int64_t fRowLen = 0;
  uint8_t* fBlock = nullptr;
  std::vector<uint8_t*> fFragments;
  int fRowsPerFragment = 0;
};

}  // namespace tessaly
