// TVkIconPreview: the glyph as it will look in a menu or a panel. The composition is shown at
// 16, 24, 32 and 48 pixels, each image pixel on one device pixel, on a light and a dark row.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>

namespace tessaly {

class TVkIconPreview : public QWidget {
 public:
  static constexpr std::array<int, 4> kSizes{16, 24, 32, 48};
  static constexpr QRgb kLight = 0xFFF2F2F2, kDark = 0xFF2B2B2B;

  explicit TVkIconPreview(QWidget* Parent = nullptr);
  // The composition to show (any size; it is fitted into each square keeping its aspect).
  void SetImage(const QImage& Composition);
  // The picture shown at one of kSizes: shrunk smoothly, enlarged pixel by pixel.
  QImage Icon(int Size) const;
  // How many times the pictures were made (tests).
  int Updates() const { return fUpdates; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::array<QImage, 4> fIcons;
  int fUpdates = 0;
};

}  // namespace tessaly
