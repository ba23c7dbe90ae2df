/*
 * Carries out the window's requests for user interaction with modal Qt dialogs and translates
 * between the engine's types and Qt's. Each dialog call blocks until the user answers, and in/out
 * arguments such as the colour or file name are written only on acceptance. The left Shift state
 * is not queried but tracked: an event filter on the whole application updates a flag that
 * LeftShiftDown reads.
 */
#include "app/view/vkqtplatform.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringList>

#include "app/view/vkiooptionsdialog.h"
#include "app/view/vkqtimage.h"

namespace tessaly {

namespace {
constexpr quint32 kXKShiftL = 0xFFE1;  // X11 keysym of the left Shift key
}

// The QObject gets no parent, so the window does not own or delete it; fParent serves as parent of
// the dialogs. The application object must already exist, because the filter is installed on it.
TVkQtPlatform::TVkQtPlatform(QWidget* Parent) : QObject(nullptr), fParent(Parent) {
  qApp->installEventFilter(this);
}

bool TVkQtPlatform::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    // A right Shift with a native code of its own matches neither branch and leaves the flag
    // alone. With native code 0 the two keys cannot be told apart, so either one counts.
    if (k->key() == Qt::Key_Shift && k->nativeVirtualKey() == kXKShiftL)
      fLeftShift = event->type() == QEvent::KeyPress;
    else if (k->key() == Qt::Key_Shift && k->nativeVirtualKey() == 0)
      fLeftShift = event->type() == QEvent::KeyPress;  // platforms without native keys
  }
  // Once another application is active, the key release may go there, which would leave the flag
  // stuck on.
  if (event->type() == QEvent::ApplicationDeactivate) fLeftShift = false;
  return QObject::eventFilter(watched, event);
}

TVkMsgResult TVkQtPlatform::MessageBox(const std::string& Text, const std::string& Caption,
                                       TVkMsgIcon Icon, TVkMsgButtons Buttons) {
  QMessageBox box(fParent);
  box.setText(QString::fromStdString(Text));
  box.setWindowTitle(QString::fromStdString(Caption));
  // Indexed by TVkMsgIcon, so the order must follow that enum: mtError is 2 and gives Critical.
  static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Warning,
                                            QMessageBox::Critical, QMessageBox::Question,
                                            QMessageBox::Information};
  box.setIcon(icons[Icon]);
  box.setStandardButtons(Buttons == mbYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  const int r = box.exec();
  return r == QMessageBox::Yes ? mrYes : r == QMessageBox::No ? mrNo : mrOk;
}

void TVkQtPlatform::Beep(TVkBeep) {
  QApplication::beep();
}

bool TVkQtPlatform::ChooseColor(TColor& Color) {
  const QColor c = QColorDialog::getColor(ToQColor(Color), fParent);
  if (!c.isValid()) return false;
  Color = FromQColor(c);
  return true;
}

QString QtFilter(const std::string& Filter) {
  const QStringList parts = QString::fromStdString(Filter).split('|');
  QStringList out;
  // Takes name and patterns in pairs and drops a last name without patterns. "Images|*.bmp;*.png"
  // becomes "Images (*.bmp *.png)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString name = parts[i];
    out << (name.contains('(') ? name : name + " (" + patterns + ")");
  }
  return out.join(";;");
}

namespace {

bool RunFileDialog(QWidget* parent, TVkFileDialog& d, bool save) {
  QFileDialog dlg(parent, QString::fromStdString(d.Title));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setNameFilter(QtFilter(d.Filter));
  dlg.setDefaultSuffix(QString::fromStdString(d.DefaultExt).remove(QChar('.')));
  // A save with OverwritePrompt leaves the option alone, since Qt asks by default.
  if (!save || !d.OverwritePrompt)
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !d.OverwritePrompt);
  if (!d.InitialDir.empty()) dlg.setDirectory(QString::fromStdString(d.InitialDir));
  if (!d.FileName.empty()) dlg.selectFile(QString::fromStdString(d.FileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  d.FileName = dlg.selectedFiles().first().toStdString();
  return true;
}

}  // namespace

bool TVkQtPlatform::OpenFileDialog(TVkFileDialog& Dialog) {
  return RunFileDialog(fParent, Dialog, false);
}

bool TVkQtPlatform::SaveFileDialog(TVkFileDialog& Dialog) {
  return RunFileDialog(fParent, Dialog, true);
}

bool TVkQtPlatform::IOOptionsDialog(TVarnokeIO& IO, const std::string& FileName) {
  TVkIOOptionsDialog dlg(IO, FileName, fParent);
  return dlg.exec() == QDialog::Accepted;
}

void TVkQtPlatform::BusyCursor(bool On) {
  // Qt stacks override cursors, so each true needs one matching false, as TVkBusy provides.
  if (On)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace tessaly
