/*
 * Checks rounding and the memory and file streams at their limits: reads past the end, seeks
 * before the start, sizes cut after writing, and files that do not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vkrounding.h"
#include "platform/vkstreams.h"

using namespace tessaly;

TEST(Rounding, HalvesGoToEvenAndTruncCutsTowardZero) {
  struct Case {
    double v;
    int64_t round, trunc;
  } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-2.5, -2, -2}, {-1.7, -2, -1}, {2.49, 2, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.v), c.round) << c.v;
    EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
  }
}

TEST(MemoryStream, WritesGrowReadsStopAtEndAndSeekClamps) {
  TMemoryStream m;
  const char text[] = "abcdef";
  m.WriteBuffer(text, 6);
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(4);
  char buf[8] = {};
  // Two bytes remain from position 4. Read returns the short count, while ReadBuffer insists on
  // the full one and throws.
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "ef");
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  EXPECT_EQ(m.Seek(-100, soCurrent), 0);
  m.SetSize(3);
  EXPECT_EQ(m.Seek(0, soEnd), 3);
}

TEST(FileStream, RoundTripsAndReportsMissingFiles) {
  const auto path = std::filesystem::temp_directory_path() / "tessaly-stream-test.bin";
  {
    TFileStream f(path.string(), fmCreate);
    f.WriteBuffer("0123456789", 10);
    f.SetSize(5);
    EXPECT_EQ(f.Size(), 5);
  }
  {
    TFileStream f(path.string(), fmOpenRead);
    TMemoryStream m;
    // A count of 0 copies the whole source, here the five bytes that SetSize left.
    m.CopyFrom(f, 0);
    ASSERT_EQ(m.Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Memory()), 5), "01234");
  }
  std::filesystem::remove(path);
  EXPECT_THROW(TFileStream(path.string(), fmOpenRead), EFOpenError);
}
