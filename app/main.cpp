// The editor's entry: the application object, the main window, the message loop.
// `tessaly FILE` opens FILE as the base image, as Open does; a layers file (.lyr) is opened
// as Open Layers does.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <filesystem>

#include "app/Unit1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaly");
  QApplication::setOrganizationName("Brennoch");
  QApplication::setWindowIcon(QIcon(QApplication::applicationDirPath() + "/tessaly.png"));
  try {
    tessaly::TForm1 form;
    form.show();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
      const std::string path = std::filesystem::absolute(args[1].toStdString()).string();
      const bool layers = QString::fromStdString(path).endsWith(".lyr", Qt::CaseInsensitive);
      if (std::filesystem::exists(path))
        layers ? form.OpenLayersFile(path) : form.OpenBaseImage(path);
    }
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Tessaly", e.what());
    return 1;
  }
}
