#include "app/view/vkstatuspanels.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace tessaly {

namespace {
// The bevel and the room between the bevel and the text, left and right.
constexpr int kTextLeft = 4, kTextRight = 5;
}  // namespace

TVkStatusPanels::TVkStatusPanels(std::vector<int> Widths, QWidget* Parent)
    : QWidget(Parent),
      fWidths(std::move(Widths)),
      fTexts(fWidths.size()),
      fMinWidths(fWidths.size(), 0),
      fElide(fWidths.size(), Qt::ElideRight) {}

void TVkStatusPanels::SetShrinkable(int Index, int MinWidth, Qt::TextElideMode Mode) {
  if (Index < 0 || Index >= Count()) return;
  fMinWidths[Index] = std::min(MinWidth, fWidths[Index]);
  fElide[Index] = Mode;
  update();
}

int TVkStatusPanels::TextWidth(int Index) const {
  if (fTexts[Index].empty()) return 0;
  // One pixel more than the rounded advance, so that eliding to the room never cuts the text.
  return fontMetrics().horizontalAdvance(QString::fromStdString(fTexts[Index])) + 1 + kTextLeft +
         kTextRight;
}

std::vector<int> TVkStatusPanels::ShownWidths() const {
  std::vector<int> w(Count());
  int slack = 0;
  for (int i = 0; i < Count(); ++i) {
    w[i] = std::max(fWidths[i], TextWidth(i));
    if (fMinWidths[i] > 0) slack += w[i] - fMinWidths[i];
  }
  // The most panels from the left, up to one that holds a text, that fit whole once the
  // shrinkable ones are at their floor decide how much those give up: first the room their
  // texts leave, then from their texts.
  int total = 0, excess = 0;
  for (int i = 0; i < Count(); ++i) {
    total += w[i];
    if (!fTexts[i].empty() && total - slack <= width()) excess = std::max(0, total - width());
  }
  for (bool intoText : {false, true})
    for (int i = 0; i < Count() && excess > 0; ++i) {
      if (fMinWidths[i] <= 0) continue;
      const int floor = intoText ? fMinWidths[i] : std::max(fMinWidths[i], TextWidth(i));
      const int cut = std::clamp(w[i] - floor, 0, excess);
      w[i] -= cut;
      excess -= cut;
    }
  return w;
}

QRect TVkStatusPanels::PanelRect(int Index) const {
  const std::vector<int> w = ShownWidths();
  int x = 0;
  for (int i = 0; i < Index; ++i) x += w[i];
  return QRect(x, 0, w[Index], height());
}

QRect TVkStatusPanels::TextRect(int Index) const {
  return PanelRect(Index).adjusted(kTextLeft, 1, -kTextRight, -1);
}

void TVkStatusPanels::SetText(int Index, const std::string& Text) {
  if (Index < 0 || Index >= Count() || fTexts[Index] == Text) return;
  fTexts[Index] = Text;
  updateGeometry();
  update();
}

void TVkStatusPanels::Clear() {
  for (auto& t : fTexts) t.clear();
  updateGeometry();
  update();
}

void TVkStatusPanels::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(e);
}

QSize TVkStatusPanels::sizeHint() const {
  int w = 0;
  for (int i = 0; i < Count(); ++i) w += std::max(fWidths[i], TextWidth(i));
  return QSize(w, fontMetrics().height() + 6);
}

QSize TVkStatusPanels::minimumSizeHint() const {
  return QSize(0, fontMetrics().height() + 6);
}

void TVkStatusPanels::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor dark = palette().color(QPalette::Mid), light = palette().color(QPalette::Light);
  const std::vector<int> widths = ShownWidths();
  int x = 0;
  for (int i = 0; i < Count(); x += widths[i], ++i) {
    if (x >= width()) break;
    const QRect r(x, 0, widths[i] - 2, height() - 1);
    p.setPen(dark);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(light);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // A panel past the window's edge shows the part of its text that fits before the edge.
    QRect text = QRect(x, 0, widths[i], height()).adjusted(kTextLeft, 1, -kTextRight, -1);
    text.setRight(std::min(text.right(), width() - 1 - kTextRight));
    const bool edge = text.right() < x + widths[i] - 1 - kTextRight;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(QString::fromStdString(fTexts[i]),
                                        edge ? Qt::ElideRight : fElide[i], text.width()));
  }
}

}  // namespace tessaly
