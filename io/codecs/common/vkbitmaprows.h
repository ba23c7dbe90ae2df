// Row chores of readers on the bitmap itself.
#pragma once

namespace tessaly {

class TVkBitmap;

// Sets every byte of row Y to 0 (black): readers clear the rows a short file never reached, so
// that no row keeps what the memory held before.
void ClearRow(TVkBitmap& Bitmap, int Y);

}  // namespace tessaly
