#include "io/codecs/common/vkbitmaprows.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bitmap/vkxBitmaps.h"

namespace tessaly {

void ClearRow(TVkBitmap& Bitmap, int Y) {
  if (Y < 0 || Y >= Bitmap.Height()) return;
  std::memset(Bitmap.Scanline(Y), 0, static_cast<size_t>(Bitmap.RowLen()));
}

TVkRowPrefault::TVkRowPrefault(TVkBitmap& Bitmap) {
#ifdef MADV_POPULATE_WRITE
  constexpr int64_t kMinBytes = int64_t(8) << 20, kStep = int64_t(1) << 20;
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
  // The reader starts at row 0's end of the block, the thread at the other.
  fThread = std::thread([this, lo, hi, downward] {
    for (uintptr_t done = 0; done < hi - lo && !fStop.load(std::memory_order_relaxed);) {
      const uintptr_t n = std::min<uintptr_t>(uintptr_t(kStep), hi - lo - done);
      const uintptr_t at = downward ? lo + done : hi - done - n;
      if (::madvise(reinterpret_cast<void*>(at), n, MADV_POPULATE_WRITE) != 0) return;
      done += n;
    }
  });
#else
  (void)Bitmap;
#endif
}

TVkRowPrefault::~TVkRowPrefault() {
  fStop = true;
  if (fThread.joinable()) fThread.join();
}

}  // namespace tessaly
