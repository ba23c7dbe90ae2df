/*
 * Paints a QLabel's text on one line, elided anew at each paint to fit the contents width.
 */
#include "app/view/vkelidedlabel.h"

#include <QPainter>

namespace tessaly {

TVkElidedLabel::TVkElidedLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  // Ignored keeps a long text's width out of the layout's reckoning, so it can't widen the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString TVkElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize TVkElidedLabel::minimumSizeHint() const {
  return QSize(0, QLabel::minimumSizeHint().height());
}

void TVkElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(foregroundRole()));
  p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, ShownText());
}

}  // namespace tessaly
