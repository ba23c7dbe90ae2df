// A one-line label that shows its text shortened with "..." in the middle when it is wider than
// the label, instead of cutting it off at the edge; text() keeps the whole text.
#pragma once

#include <QLabel>

namespace tessaly {

class TVkElidedLabel : public QLabel {
 public:
  explicit TVkElidedLabel(const QString& Text, QWidget* Parent = nullptr);
  // The text as it is drawn at the label's present width.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace tessaly
