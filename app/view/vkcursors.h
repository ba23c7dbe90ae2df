// The view's own cursors: paint (the pack's 1783) and layers (1784), drawn at start-up.
#pragma once

#include <QCursor>

namespace tessaly {

// kCursorPaint, kCursorLayers, or a Qt::CursorShape value.
QCursor ViewCursorShape(int Id);

}  // namespace tessaly
