#include "app/view/vkstatuspanels.h"

#include <QPainter>
#include <numeric>

namespace tessaly {

TVkStatusPanels::TVkStatusPanels(std::vector<int> Widths, QWidget* Parent)
    : QWidget(Parent), fWidths(std::move(Widths)), fTexts(fWidths.size()) {}

void TVkStatusPanels::SetText(int Index, const std::string& Text) {
  if (Index < 0 || Index >= Count() || fTexts[Index] == Text) return;
  fTexts[Index] = Text;
  update();
}

void TVkStatusPanels::Clear() {
  for (auto& t : fTexts) t.clear();
  update();
}

QSize TVkStatusPanels::sizeHint() const {
  return QSize(std::accumulate(fWidths.begin(), fWidths.end(), 0), fontMetrics().height() + 6);
}

QSize TVkStatusPanels::minimumSizeHint() const {
  return QSize(0, fontMetrics().height() + 6);
}

void TVkStatusPanels::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor dark = palette().color(QPalette::Mid), light = palette().color(QPalette::Light);
  int x = 0;
  for (int i = 0; i < Count(); ++i) {
    const QRect r(x, 0, fWidths[i] - 2, height() - 1);
    p.setPen(dark);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(light);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect text = r.adjusted(4, 1, -3, -1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        fontMetrics().elidedText(QString::fromStdString(fTexts[i]), Qt::ElideRight, text.width()));
    x += fWidths[i];
  }
}

}  // namespace tessaly
