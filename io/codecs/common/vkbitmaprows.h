// Row chores of readers on the bitmap itself.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace tessaly {

class TVkBitmap;

// Sets every byte of row Y to 0 (black): readers clear the rows a short file never reached, so
// that no row keeps what the memory held before.
void ClearRow(TVkBitmap& Bitmap, int Y);

// Faults in the fresh pages of a large bitmap on two more threads, ahead of a reader that fills
// the rows from the first one on, so that the reader finds its pages ready (the first touch of
// fresh memory costs about as much as decoding into it). Nothing happens for small bitmaps,
// rows that are not one block of memory, or kernels without the request. The destructor stops
// the threads and waits for them.
class TVkRowPrefault {
 public:
  explicit TVkRowPrefault(TVkBitmap& Bitmap);
  ~TVkRowPrefault();
  TVkRowPrefault(const TVkRowPrefault&) = delete;
  TVkRowPrefault& operator=(const TVkRowPrefault&) = delete;

 private:
  std::atomic<bool> fStop{false};
  std::vector<std::thread> fThreads;
};

}  // namespace tessaly
