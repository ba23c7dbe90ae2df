// The I/O options dialog: the writer parameters of the chosen format (made from the parameter
// names the I/O component knows, not written out per format), a live preview of the saved
// result beside the original with its file size, OK and Cancel.
#pragma once

#include <QDialog>
#include <QTimer>
#include <map>
#include <string>

#include "io/varnokeio.h"

class QLabel;
class QLineEdit;

namespace tessaly {

class TVkIOOptionsDialog : public QDialog {
 public:
  TVkIOOptionsDialog(TVarnokeIO& IO, const std::string& FileName, QWidget* Parent = nullptr);
  // The parameter names offered for a format (its own prefix, and the sample layout).
  static std::vector<std::string> FieldsFor(TIOFileType Format);
  // Applies the entered values to Params; false with Error for a value that does not fit.
  bool ApplyTo(TIOParams& Params, std::string& Error) const;
  // Size in bytes of the last preview (-1 when the writer failed).
  int64_t PreviewSize() const { return fPreviewSize; }
  void RefreshPreview();

 public:
  // Applies the fields to the component's parameters and closes; stays open on a bad value.
  void accept() override;

 private:
  TVarnokeIO& fIO;
  TIOFileType fFormat;
  std::map<std::string, QLineEdit*> fEdits;
  QLabel* fOriginal = nullptr;
  QLabel* fPreview = nullptr;
  QLabel* fInfo = nullptr;
  QTimer fDebounce;
  int64_t fPreviewSize = -1;
};

}  // namespace tessaly
