/*
 * Draws the view's two own cursors with QPainter on 32 x 32 transparent pixmaps and hands out
 * cursors by number. The first call of ViewCursorShape builds both and keeps them, so later calls
 * draw nothing. That call must come after the application object exists, since QPixmap needs one.
 */
#include "app/view/vkcursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/view/vkimageview.h"

namespace tessaly {

namespace {

// A pencil whose tip is the hot spot (bottom left).
QCursor PaintCursor() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.moveTo(1, 31);
  body.lineTo(4, 22);
  body.lineTo(22, 4);
  body.lineTo(28, 10);
  body.lineTo(10, 28);
  body.closeSubpath();
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(255, 214, 90));
  p.drawPath(body);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygonF({QPointF(1, 31), QPointF(3, 25), QPointF(7, 29)}));
  p.setBrush(QColor(230, 120, 140));
  p.drawPolygon(QPolygonF({QPointF(22, 4), QPointF(25, 1), QPointF(31, 7), QPointF(28, 10)}));
  // The hot spot is the point where the body's path starts, so the tip marks the pixel that is
  // hit.
  return QCursor(pm, 1, 31);
}

// An arrow with a stack of two sheets.
QCursor LayersCursor() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(1, 1), QPointF(1, 17), QPointF(5, 13), QPointF(8, 20),
                           QPointF(10, 19), QPointF(7, 12), QPointF(12, 12)}));
  p.setBrush(QColor(120, 170, 230));
  // With a one-pixel pen, half coordinates put the outline on pixel centres and keep it sharp.
  p.drawRect(QRectF(16.5, 14.5, 11, 9));
  p.setBrush(QColor(60, 120, 200));
  p.drawRect(QRectF(19.5, 18.5, 11, 9));
  return QCursor(pm, 1, 1);
}

}  // namespace

QCursor ViewCursorShape(int Id) {
  // Kept for the whole run: pixmaps must not outlive the application object's teardown.
  static const QCursor* paint = new QCursor(PaintCursor());
  static const QCursor* layers = new QCursor(LayersCursor());
  if (Id == kCursorPaint) return *paint;
  if (Id == kCursorLayers) return *layers;
  // Numbers outside Qt's standard shapes never reach the cast; they get the arrow.
  if (Id >= 0 && Id <= Qt::LastCursor) return QCursor(static_cast<Qt::CursorShape>(Id));
  return QCursor(Qt::ArrowCursor);
}

}  // namespace tessaly
