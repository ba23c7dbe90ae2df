/*
 * Pins the rules that readers and writers share: the defaults and resets of TIOParams, the length
 * header placed before an image in a stream, and the guards that refuse sizes a file claims but
 * cannot back up. The header tests write through TStreamHeaderWriter and read back with
 * PeekStreamHeader on the same stream, so positions matter. The guards report through the flag and
 * string that TProgressRec points to.
 */
#include <gtest/gtest.h>

#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "io/vkstreamheader.h"
#include "platform/vkstreams.h"

using namespace tessaly;

TEST(IOParams, DefaultsOfEveryGroup) {
  TIOParams p;
  EXPECT_EQ(p.FileType, 0);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.SamplesPerPixel, 3);
  EXPECT_EQ(p.DpiX, 300);
  EXPECT_EQ(p.DpiY, 300);
  EXPECT_EQ(p.BMP_Version, ioBMP_BM3);
  EXPECT_EQ(p.ICO_BitCount[0], 8);
  EXPECT_EQ(p.ICO_BitCount[1], 0);
  EXPECT_EQ(p.ICO_Sizes[0], TIOSize{});
  EXPECT_EQ(p.ICO_Background, (TRGB{255, 255, 255}));
  EXPECT_EQ(p.CUR_Background, (TRGB{255, 255, 255}));
  EXPECT_EQ(p.GIF_Version, "GIF89a");
  EXPECT_EQ(p.GIF_Action, ioGIF_DrawBackground);
  EXPECT_EQ(p.PNG_Compression, 5);
  EXPECT_EQ(p.PNG_Filter, ioPNG_FILTER_NONE);
  EXPECT_EQ(p.JPEG_Quality, 80);
  EXPECT_EQ(p.JPEG_CromaSubsampling, ioJPEG_HIGH);
  EXPECT_EQ(p.JPEG_Scale, ioJPEG_FULLSIZE);
  EXPECT_EQ(p.TIFF_SubIndex, -1);
  EXPECT_EQ(p.TIFF_GetTile, -1);
  EXPECT_EQ(p.TIFF_PageNumber, -1);
  EXPECT_EQ(p.TIFF_JPEGQuality, 80);
  EXPECT_EQ(p.TIFF_ByteOrder, ioLittleEndian);
  EXPECT_TRUE(p.TGA_Compressed);
  EXPECT_DOUBLE_EQ(p.TGA_Gamma, 2.2);
  EXPECT_GE(p.TGA_Date.Year, 2024);
  EXPECT_EQ(p.PCX_Version, 5);
  EXPECT_EQ(p.PCX_Compression, ioPCX_RLE);
  EXPECT_EQ(ioPNG_FILTER_UP, 3);  // PAETH comes before UP
}

TEST(IOParams, ImageIndexAndCountReachEveryFormat) {
  TIOParams p;
  p.SetImageIndex(2);
  EXPECT_EQ(p.TIFF_ImageIndex, 2);
  EXPECT_EQ(p.GIF_ImageIndex, 2);
  EXPECT_EQ(p.ICO_ImageIndex, 2);
  EXPECT_EQ(p.CUR_ImageIndex, 2);
  p.SetImageCount(3);
  EXPECT_EQ(p.TIFF_ImageCount, 3);
  EXPECT_EQ(p.GIF_ImageCount, 3);
}

TEST(IOParams, ResetInfoKeepsWhatToReadAndHowToWrite) {
  TIOParams p;
  p.SetImageIndex(1);
  p.JPEG_Quality = 95;
  p.Width = 10;
  p.DpiX = 72;
  p.ColorMap.assign(4, TRGB{1, 2, 3});
  p.PNG_TextKeys = {"Title"};
  p.EXIF_HasEXIFData = true;
  // Facts about the last image go back to their defaults, while the chosen index and the quality
  // setting survive.
  p.ResetInfo();
  EXPECT_EQ(p.ImageIndex(), 1);
  EXPECT_EQ(p.JPEG_Quality, 95);
  EXPECT_EQ(p.Width, 0);
  EXPECT_EQ(p.DpiX, 300);
  EXPECT_TRUE(p.ColorMap.empty());
  EXPECT_TRUE(p.PNG_TextKeys.empty());
  EXPECT_FALSE(p.EXIF_HasEXIFData);
  // FixDpi treats each axis on its own: 1 is replaced by 300, while 96 is kept.
  p.DpiX = 1;
  p.DpiY = 96;
  p.FixDpi();
  EXPECT_EQ(p.DpiX, 300);
  EXPECT_EQ(p.DpiY, 96);
}

TEST(StreamHeader, WriterRecordsLengthAndReaderFindsIt) {
  TMemoryStream s;
  // Two bytes in front make the header start at offset 2, so code that assumed offset 0 would
  // fail.
  s.WriteBuffer("ab", 2);
  {
    TStreamHeaderWriter header(s, kStreamHeaderTIFF);
    s.WriteBuffer("123456789", 9);
    // The length is known once the payload is written, so Finish comes after it and must leave the
    // position at the end, 2 + 12 + 9 = 23.
    header.Finish();
  }
  EXPECT_EQ(s.Position(), 2 + 12 + 9);
  EXPECT_EQ(s.Memory()[2], 'T');
  EXPECT_EQ(s.Memory()[6], 0);
  s.SetPosition(2);
  int64_t length = 0;
  EXPECT_TRUE(PeekStreamHeader(s, kStreamHeaderTIFF, &length));
  EXPECT_EQ(length, 9);
  // Peeking restores the position, so several header kinds can be tried at the same place.
  EXPECT_EQ(s.Position(), 2);
  EXPECT_FALSE(PeekStreamHeader(s, kStreamHeaderJPEG, &length));
  s.SetPosition(0);
  EXPECT_FALSE(PeekStreamHeader(s, kStreamHeaderTIFF, &length));
}

TEST(AllocationGuard, RefusesSizesTheDataOrTheLimitCannotCarry) {
  bool aborting = false;
  std::string error;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.ErrorText = &error;
  EXPECT_TRUE(
      CheckImageAllocation(progress, "BMP", 100, 100, 30000, PixelsPerByteUncompressed(24)));
  EXPECT_FALSE(aborting);
  // The claim is 10,000,000,000 pixels. The 54 bytes are too few as well, but the error names the
  // limit, so that check comes first.
  EXPECT_FALSE(
      CheckImageAllocation(progress, "BMP", 100000, 100000, 54, PixelsPerByteUncompressed(24)));
  EXPECT_TRUE(aborting);
  EXPECT_EQ(error, "BMP header claims 100000 x 100000 pixels, above the limit of 268435456 pixels");
  // The flag must be cleared by hand between calls, or an earlier refusal would satisfy the next
  // assertion.
  aborting = false;
  error.clear();
  // At 8 pixels per byte, 54 bytes carry at most 432 pixels, far below the 1,000,000 claimed.
  EXPECT_FALSE(CheckImageAllocation(progress, "PCX", 1000, 1000, 54, 8.0));
  EXPECT_EQ(error, "PCX header claims 1000 x 1000 pixels but the data holds only 54 bytes");
  aborting = false;
  error.clear();
  EXPECT_FALSE(CheckImageAllocation(progress, "GIF", 0, 5, 1000, 0));
  EXPECT_TRUE(aborting);
  aborting = false;
  // The limit is shared by the whole process, so the old value is put back. With 99 in force, 10 x
  // 10 = 100 pixels is one too many.
  const int64_t old = MaxImagePixels();
  SetMaxImagePixels(99);
  EXPECT_FALSE(CheckImageAllocation(progress, "PNG", 10, 10, 1 << 20, 0));
  SetMaxImagePixels(old);
  aborting = false;
  EXPECT_TRUE(CheckClaimedBytes(progress, "GIF", "colour table", 768, 800));
  EXPECT_FALSE(CheckClaimedBytes(progress, "GIF", "colour table", 768, 700));
  EXPECT_TRUE(aborting);
}
