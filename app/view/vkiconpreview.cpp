// The icon-size preview: four scaled copies of the composition painted at one image pixel per
// device pixel, so the 16-pixel glyph is seen exactly as a toolkit would show it.
#include "app/view/vkiconpreview.h"

#include <QPainter>

namespace tessaly {

namespace {
constexpr int kGap = 8;     // logical pixels around each picture
constexpr int kLabel = 14;  // the row of size captions
}  // namespace

TVkIconPreview::TVkIconPreview(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setToolTip("The glyph at 16, 24, 32 and 48 pixels on a light and a dark background");
}

QSize TVkIconPreview::sizeHint() const {
  int w = kGap;
  for (int s : kSizes) w += s + kGap;
  return {w, kLabel + 2 * (kSizes.back() + kGap)};
}

void TVkIconPreview::SetImage(const QImage& Composition) {
  ++fUpdates;
  for (size_t k = 0; k < kSizes.size(); ++k) {
    const int s = kSizes[k];
    if (Composition.isNull() || Composition.width() <= 0 || Composition.height() <= 0) {
      fIcons[k] = QImage();
      continue;
    }
    const QImage src = Composition.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.width() == s && src.height() == s) {
      fIcons[k] = src;
      continue;
    }
    const bool shrink = src.width() > s || src.height() > s;
    fIcons[k] = src.scaled(s, s, Qt::KeepAspectRatio,
                           shrink ? Qt::SmoothTransformation : Qt::FastTransformation);
  }
  update();
}

QImage TVkIconPreview::Icon(int Size) const {
  for (size_t k = 0; k < kSizes.size(); ++k)
    if (kSizes[k] == Size) return fIcons[k];
  return {};
}

void TVkIconPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double dpr = devicePixelRatioF();
  const int rowH = kSizes.back() + kGap;
  p.fillRect(QRect(0, kLabel, width(), rowH), QColor::fromRgb(kLight));
  p.fillRect(QRect(0, kLabel + rowH, width(), rowH), QColor::fromRgb(kDark));
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  int x = kGap;
  for (size_t k = 0; k < kSizes.size(); ++k) {
    const int s = kSizes[k];
    const int cell = int(s / dpr + 0.999);  // logical width of s device pixels
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, 0, std::max(cell, 16), kLabel), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(s));
    if (!fIcons[k].isNull()) {
      QImage icon = fIcons[k];
      icon.setDevicePixelRatio(dpr);  // one image pixel on one device pixel
      const int ox = (cell - int(icon.width() / dpr)) / 2;
      const int oy = (int(s / dpr) - int(icon.height() / dpr)) / 2;
      for (int row = 0; row < 2; ++row)
        p.drawImage(QPoint(x + ox, kLabel + row * rowH + kGap / 2 + oy), icon);
    }
    x += std::max(cell, 16) + kGap;
  }
}

}  // namespace tessaly
