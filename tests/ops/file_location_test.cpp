// Pictures whose rows live in a temporary file are reached one row window at a time; every
// operation must give the same result as on pixels in memory.
#include <gtest/gtest.h>

#include <functional>

#include "ops_test_util.h"
#include "proc/vkfill.h"
#include "proc/vkresample.h"
#include "proc/vkshadow.h"
#include "proc/vktransparent.h"

namespace tessaly {
namespace {

using testing_ops::PatternAlpha;
using testing_ops::Patterned;
using testing_ops::SamePixels;

TEST(FileLocation, OperationsMatchTheirInMemoryResults) {
  const std::pair<const char*, std::function<void(TVkBitmap&)>> ops[] = {
      {"flip h", [](TVkBitmap& b) { b.Flip(fdHorizontal); }},
      {"flip v", [](TVkBitmap& b) { b.Flip(fdVertical); }},
      {"nearest", [](TVkBitmap& b) { b.Resample(29, 7, rfNone, false); }},
      {"lanczos", [](TVkBitmap& b) { b.Resample(9, 31, rfLanczos3, false); }},
      {"rotate fast", [](TVkBitmap& b) { b.Rotate(30, vkrFast, clNone); }},
      {"rotate none", [](TVkBitmap& b) { b.Rotate(-20, vkrNone, clBlack); }},
      {"rotate cubic", [](TVkBitmap& b) { b.Rotate(12, vkrBicubic, clNone); }},
      {"shadow", [](TVkBitmap& b) { AddSoftShadowToBitmap(b, 2.0, 2, 3, true, clBlue, 40, 60); }},
      {"keying",
       [](TVkBitmap& b) {
         b.SetTransparentColors({0, 0, 0}, {120, 120, 120}, 9);
       }},
      {"fill",
       [](TVkBitmap& b) {
         FillBitmapRect(b, TRGB{1, 2, 3}, 0.3, 2, 2, 11, 9);
       }},
  };
  for (const auto& [name, op] : ops) {
    auto mem = Patterned(17, 12, vk24RGB);
    PatternAlpha(*mem);
    TVkBitmap file(*mem);
    file.SetMinFileSize(0);  // even a small picture goes to a file
    file.AlphaChannel()->SetMinFileSize(0);
    file.SetLocation(vkFile);
    file.AlphaChannel()->SetLocation(vkFile);
    ASSERT_EQ(file.Location(), vkFile);
    ASSERT_EQ(file.AlphaChannel()->Location(), vkFile);
    op(*mem);
    op(file);
    EXPECT_TRUE(SamePixels(file, *mem)) << name;
  }
}

}  // namespace
}  // namespace tessaly
