// TVkPlatform on Qt: QMessageBox, QApplication::beep, QColorDialog, QFileDialog, the I/O
// options dialog, and the left Shift key followed through the key events of the application.
#pragma once

#include <QObject>

#include "app/view/vkplatform.h"

class QWidget;

namespace tessaly {

class TVkQtPlatform : public QObject, public TVkPlatform {
 public:
  explicit TVkQtPlatform(QWidget* Parent);
  TVkMsgResult MessageBox(const std::string& Text, const std::string& Caption, TVkMsgIcon Icon,
                          TVkMsgButtons Buttons) override;
  void Beep(TVkBeep Kind) override;
  bool ChooseColor(TColor& Color) override;
  bool OpenFileDialog(TVkFileDialog& Dialog) override;
  bool SaveFileDialog(TVkFileDialog& Dialog) override;
  bool IOOptionsDialog(TVarnokeIO& IO, const std::string& FileName) override;
  bool LeftShiftDown() override { return fLeftShift; }
  void BusyCursor(bool On) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* fParent;
  bool fLeftShift = false;
};

// "Layers|*.lyr|All|*.*" as a Qt filter list ("Layers (*.lyr);;All (*.*)").
QString QtFilter(const std::string& Filter);

}  // namespace tessaly
