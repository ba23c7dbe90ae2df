// The platform controls beside the view: the I/O options dialog (fields from the parameter
// names, the preview of the saved result) and the folder tree with its file list.
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "app/view/vkfolderwidgets.h"
#include "app/view/vkiooptionsdialog.h"
#include "bitmap/vkxBitmaps.h"

using namespace tessaly;

class PlatformWidgetsTest : public QObject {
  Q_OBJECT
 private slots:
  void optionsDialogOffersTheWritersFieldsAndPreviews();
  void fileListShowsReadableImagesOnly();
};

void PlatformWidgetsTest::optionsDialogOffersTheWritersFieldsAndPreviews() {
  const auto png = TVkIOOptionsDialog::FieldsFor(ftPNG);
  QVERIFY(std::find(png.begin(), png.end(), "PNG_Compression") != png.end());
  QVERIFY(std::none_of(png.begin(), png.end(),
                       [](const std::string& n) { return n.rfind("JPEG_", 0) == 0; }));
  const auto jpeg = TVkIOOptionsDialog::FieldsFor(ftJPEG);
  QVERIFY(std::find(jpeg.begin(), jpeg.end(), "JPEG_Quality") != jpeg.end());

  TVkBitmap bmp(64, 64, vk24RGB);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      bmp.SetPixels(x, y, TRGB{uint8_t(x * 4), uint8_t(y * 4), uint8_t(x ^ y)});
  TVarnokeIO io(&bmp);
  TVkIOOptionsDialog dlg(io, "/tmp/out.jpg");
  const int64_t defaultSize = dlg.PreviewSize();
  QVERIFY(defaultSize > 0);
  TIOParams params = io.Params();
  std::string error;
  // A value that does not fit is refused with the field's name.
  dlg.findChildren<QLineEdit*>().front()->setText("not a number");
  QVERIFY(!dlg.ApplyTo(params, error));
  QVERIFY(error.find("BitsPerSample") != std::string::npos);
  dlg.findChildren<QLineEdit*>().front()->clear();
  // A lower JPEG quality gives a smaller preview file; OK leaves it in the component.
  for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
    if (QFormLayout* form = qobject_cast<QFormLayout*>(e->parentWidget()->layout())) {
      auto* label = qobject_cast<QLabel*>(form->labelForField(e));
      if (label && label->text() == "JPEG_Quality") e->setText("10");
    }
  dlg.RefreshPreview();
  QVERIFY(dlg.PreviewSize() > 0 && dlg.PreviewSize() < defaultSize);
  dlg.accept();
  QCOMPARE(io.Params().JPEG_Quality, 10);
}

void PlatformWidgetsTest::fileListShowsReadableImagesOnly() {
  const QStringList filters = TVkFileListBox::ReadableNameFilters();
  QVERIFY(filters.contains("*.png") && filters.contains("*.bmp") && !filters.contains("*.txt"));
  QTemporaryDir dir;
  for (const char* name : {"a.png", "b.txt", "c.bmp"})
    std::ofstream(dir.filePath(name).toStdString()) << "x";
  TVkFolderTree tree;
  TVkFileListBox list;
  tree.SetFileList(&list);
  tree.SetFolder(dir.path().toStdString());
  QCOMPARE(tree.Folder(), dir.path().toStdString() + "/");
  QTRY_COMPARE(list.model()->rowCount(list.rootIndex()), 2);
  QVERIFY(list.SelectedFilename().empty());
  QVERIFY(list.SelectFile(dir.filePath("c.bmp").toStdString()));
  QCOMPARE(list.SelectedFilename(), dir.filePath("c.bmp").toStdString());
}

QTEST_MAIN(PlatformWidgetsTest)
#include "test_platformwidgets.moc"
