/*
 * Ties a folder tree to a file list, each with its own QFileSystemModel. A change of the tree's
 * current folder is passed to the list attached with SetFileList; without one the tree works
 * alone. The list offers only files whose extension the format registry can read, and reports
 * double clicks through OnDblClick.
 */
#include "app/view/vkfolderwidgets.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

#include "io/vkformats.h"

namespace tessaly {

TVkFolderTree::TVkFolderTree(QWidget* Parent)
    : QTreeView(Parent), fModel(new QFileSystemModel(this)) {
  fModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  fModel->setRootPath("/");
  setModel(fModel);
  for (int c = 1; c < fModel->columnCount(); ++c) hideColumn(c);
  header()->hide();
  // The model fills folders as they load: keep the current folder in sight meanwhile.
  connect(fModel, &QFileSystemModel::directoryLoaded, this, [this] {
    if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtTop);
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) {
            if (fList) fList->SetFolder(fModel->filePath(i).toStdString());
          });
}

std::string TVkFolderTree::Folder() const {
  QString p = fModel->filePath(currentIndex());
  if (p.isEmpty()) return {};
  // Adds the separator only where it is lacking: "/home" becomes "/home/", while the root "/"
  // stays as it is.
  if (!p.endsWith('/')) p += '/';
  return p.toStdString();
}

void TVkFolderTree::SetFolder(const std::string& Path) {
  const QModelIndex i = fModel->index(QString::fromStdString(Path));
  if (!i.isValid()) return;
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
  setCurrentIndex(i);
  expand(i);
  scrollTo(i, QAbstractItemView::PositionAtTop);
  // currentChanged stays silent when i was already current, so the list is set here as well.
  if (fList) fList->SetFolder(Path);
}

void TVkFolderTree::ScrollSelectedToTop() {
  scrollTo(currentIndex(), QAbstractItemView::PositionAtTop);
}

TVkFileListBox::TVkFileListBox(QWidget* Parent)
    : QListView(Parent), fModel(new QFileSystemModel(this)) {
  fModel->setFilter(QDir::Files);
  fModel->setNameFilters(ReadableNameFilters());
  // Files that fail the name filters are hidden instead of shown greyed out.
  fModel->setNameFilterDisables(false);
  setModel(fModel);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList TVkFileListBox::ReadableNameFilters() {
  QStringList out;
  for (const TVkFileFormatInfo& row : FileFormatRegistry()) {
    if (!row.CanRead()) continue;
    for (const QString& ext :
         QString::fromStdString(row.Extensions).split(';', Qt::SkipEmptyParts)) {
      // Both cases are listed: "png;jpg" gives *.png, *.PNG, *.jpg and *.JPG.
      out << "*." + ext.toLower();
      out << "*." + ext.toUpper();
    }
  }
  out.removeDuplicates();
  return out;
}

void TVkFileListBox::SetFolder(const std::string& Path) {
  // setRootPath returns the index of the folder it starts to watch, which becomes the list's root.
  setRootIndex(fModel->setRootPath(QString::fromStdString(Path)));
}

std::string TVkFileListBox::Folder() const {
  return fModel->rootPath().toStdString();
}

std::string TVkFileListBox::SelectedFilename() const {
  const QModelIndex i = currentIndex();
  // An item can be current without being selected, so both are asked.
  if (!i.isValid() || !selectionModel()->isSelected(i)) return {};
  return fModel->filePath(i).toStdString();
}

bool TVkFileListBox::SelectFile(const std::string& Path) {
  const QModelIndex i = fModel->index(QString::fromStdString(Path));
  if (!i.isValid()) return false;
  setCurrentIndex(i);
  return true;
}

void TVkFileListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QListView::mouseDoubleClickEvent(e);
  if (OnDblClick) OnDblClick();
}

}  // namespace tessaly
