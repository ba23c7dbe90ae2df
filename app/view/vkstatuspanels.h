// The window's status bar panels: fixed widths from the left, each text drawn inside its own
// panel (shortened with "..." when it does not fit) and panels past the window's edge cut off.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

namespace tessaly {

class TVkStatusPanels : public QWidget {
 public:
  explicit TVkStatusPanels(std::vector<int> Widths, QWidget* Parent = nullptr);
  int Count() const { return int(fWidths.size()); }
  int PanelWidth(int Index) const { return fWidths[Index]; }
  std::string Text(int Index) const { return fTexts[Index]; }
  void SetText(int Index, const std::string& Text);
  void Clear();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<int> fWidths;
  std::vector<std::string> fTexts;
};

}  // namespace tessaly
