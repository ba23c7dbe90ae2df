// The window's status bar panels from the left. Each panel is at least its given width and
// widens to hold its whole text, so that no text is cut short. Panels whose texts are
// shortened anyway (a path, a file name) may give up width, down to a floor, when the panels
// do not fit the window; a panel that still runs past the window's edge shows what fits there,
// shortened with "...".
#pragma once

#include <QWidget>
#include <string>
#include <vector>

namespace tessaly {

class TVkStatusPanels : public QWidget {
 public:
  explicit TVkStatusPanels(std::vector<int> Widths, QWidget* Parent = nullptr);
  int Count() const { return int(fWidths.size()); }
  // The given (smallest) width of a panel; texts fitted to it fit the panel.
  int PanelWidth(int Index) const { return fWidths[Index]; }
  // Where the panel is drawn now, and the part of it that holds the text.
  QRect PanelRect(int Index) const;
  QRect TextRect(int Index) const;
  std::string Text(int Index) const { return fTexts[Index]; }
  void SetText(int Index, const std::string& Text);
  // The panel may narrow to MinWidth, its text then shortened as Mode says.
  void SetShrinkable(int Index, int MinWidth, Qt::TextElideMode Mode);
  void Clear();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  int TextWidth(int Index) const;
  std::vector<int> ShownWidths() const;
  std::vector<int> fWidths;
  std::vector<std::string> fTexts;
  std::vector<int> fMinWidths;  // 0: the panel keeps its width
  std::vector<Qt::TextElideMode> fElide;
};

}  // namespace tessaly
