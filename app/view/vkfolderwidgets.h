// The folder tree and its attached file list: Qt's file-system model, the list showing the
// image types the format registry can read and serving as a drag source of file paths.
#pragma once

#include <QListView>
#include <QTreeView>
#include <functional>
#include <string>

class QFileSystemModel;

namespace tessaly {

class TVkFileListBox;

class TVkFolderTree : public QTreeView {
 public:
  explicit TVkFolderTree(QWidget* Parent = nullptr);
  std::string Folder() const;  // with a trailing "/"
  void SetFolder(const std::string& Path);
  void SetFileList(TVkFileListBox* List) { fList = List; }
  // Shows the selected folder at the top of the tree.
  void ScrollSelectedToTop();

 private:
  QFileSystemModel* fModel;
  TVkFileListBox* fList = nullptr;
};

class TVkFileListBox : public QListView {
 public:
  explicit TVkFileListBox(QWidget* Parent = nullptr);
  void SetFolder(const std::string& Path);
  std::string Folder() const;
  // Full path of the selected file, or "".
  std::string SelectedFilename() const;
  bool SelectFile(const std::string& Path);
  // "*.png" ... for every extension the registry can read.
  static QStringList ReadableNameFilters();
  std::function<void()> OnDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  QFileSystemModel* fModel;
};

}  // namespace tessaly
