#include "io/codecs/common/vkbitmaprows.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

void ClearRow(TVkBitmap& Bitmap, int Y) {
  if (Y < 0 || Y >= Bitmap.Height()) return;
  std::memset(Bitmap.Scanline(Y), 0, static_cast<size_t>(Bitmap.RowLen()));
}

TVkRowPrefault::TVkRowPrefault(TVkBitmap& Bitmap) {
#ifdef MADV_POPULATE_WRITE
  // Two threads fault pages in faster than a reader fills them.
  constexpr int kThreads = 2;
  constexpr int64_t kMinBytes = int64_t(8) << 20, kStep = int64_t(1) << 19;
  const int h = Bitmap.Height();
  const int64_t rowLen = Bitmap.RowLen();
  if (Bitmap.Location() != vkMemory || h < 2 || rowLen * h < kMinBytes) return;
  const auto first = reinterpret_cast<uintptr_t>(Bitmap.Scanline(0));
  const auto last = reinterpret_cast<uintptr_t>(Bitmap.Scanline(h - 1));
  const bool downward = last < first;  // row 0 at the top of the block
  const uintptr_t span = uintptr_t(rowLen) * uintptr_t(h - 1);
  if ((downward ? first - last : last - first) != span) return;  // not one block
  const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t lo = ((downward ? last : first) + page - 1) / page * page;
  const uintptr_t hi = ((downward ? first : last) + uintptr_t(rowLen)) / page * page;
  if (hi <= lo) return;
  // The threads take the block's chunks in turn in the order the reader fills them, and so
  // keep ahead of it.
  const uintptr_t chunks = (hi - lo + kStep - 1) / kStep;
  auto fault = [this, lo, hi, downward, chunks](uintptr_t c) {
    for (; c < chunks && !fStop.load(std::memory_order_relaxed); c += uintptr_t(kThreads)) {
      const uintptr_t at = downward ? std::max(lo, hi - (c + 1) * kStep) : lo + c * kStep;
      const uintptr_t end = downward ? hi - c * kStep : std::min(hi, lo + (c + 1) * kStep);
      if (::madvise(reinterpret_cast<void*>(at), end - at, MADV_POPULATE_WRITE) != 0) return;
    }
  };
  try {
    for (int t = 0; t < kThreads; ++t) fThreads.emplace_back(fault, uintptr_t(t));
  } catch (const std::system_error&) {
    // No thread to be had: the reader faults the pages in itself.
  }
#else
  (void)Bitmap;
#endif
}

TVkRowPrefault::~TVkRowPrefault() {
  fStop = true;
  for (std::thread& t : fThreads) t.join();
}

}  // namespace tessaly
