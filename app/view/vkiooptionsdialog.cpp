/*
 * Builds a form of text boxes for the save parameters that fit the format chosen from the file
 * name, and shows what saving with them would give. Each edit restarts a short timer; when it
 * fires, the bitmap is written to memory with the typed values, read back, and shown with its byte
 * size. These trials use separate reader and writer objects, so the caller's parameters change
 * only when the dialog is accepted and every filled box has parsed.
 */
#include "app/view/vkiooptionsdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/view/vkqtimage.h"
#include "io/ioparamfields.h"
#include "io/vkformats.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// The trailing underscore is part of the match in FieldsFor. Formats not listed give an empty
// string, which means there are no format-specific fields.
std::string PrefixOf(TIOFileType f) {
  switch (f) {
    case ftTIFF:
      return "TIFF_";
    case ftGIF:
      return "GIF_";
    case ftJPEG:
      return "JPEG_";
    case ftPCX:
      return "PCX_";
    case ftBMP:
      return "BMP_";
    case ftICO:
      return "ICO_";
    case ftCUR:
      return "CUR_";
    case ftPNG:
      return "PNG_";
    case ftTGA:
      return "TGA_";
    case ftPXM:
      return "PXM_";
    case ftWBMP:
      return "WBMP_";
    case ftDCX:
      return "DCX_";
    default:
      return "";
  }
}

// Small images grow by a whole factor, so their pixels stay square and sharp: 50 x 40 gives 160 /
// 50 = 3, hence 150 x 120. For 400 x 200 the division gives 0, is raised to 1, and the last step
// shrinks the image to 160 x 80.
QPixmap Thumb(TVkBitmap& bmp) {
  QImage img = ToQImage(bmp);
  // Also keeps a zero width and height out of the division below.
  if (img.isNull()) return {};
  const int side = 160;
  const int scale = std::max(1, side / std::max(img.width(), img.height()));
  img = img.scaled(img.width() * scale, img.height() * scale, Qt::KeepAspectRatio,
                   Qt::FastTransformation);
  if (img.width() > side || img.height() > side) img = img.scaled(side, side, Qt::KeepAspectRatio);
  return QPixmap::fromImage(img);
}

}  // namespace

std::vector<std::string> TVkIOOptionsDialog::FieldsFor(TIOFileType Format) {
  const std::string prefix = PrefixOf(Format);
  std::vector<std::string> out = {"BitsPerSample", "SamplesPerPixel"};
  // Without this return, an empty prefix would match every field name.
  if (prefix.empty()) return out;
  for (const std::string& name : IOParamFieldNames())
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  return out;
}

TVkIOOptionsDialog::TVkIOOptionsDialog(TVarnokeIO& IO, const std::string& FileName, QWidget* Parent)
    : QDialog(Parent), fIO(IO), fFormat(ChooseSaveFormat(FileName, 0, ftUnknown)) {
  const TVkFileFormatInfo* row = FindFormatById(fFormat);
  setWindowTitle(
      tr("Save options: %1").arg(row ? QString::fromStdString(row->FullName) : tr("image")));
  auto* form = new QFormLayout;
  for (const std::string& name : FieldsFor(fFormat)) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(tr("unchanged"));
    form->addRow(QString::fromStdString(name), edit);
    fEdits[name] = edit;
    // Restarting the timer on each keystroke delays the preview until typing has paused for 200
    // ms.
    connect(edit, &QLineEdit::textChanged, this, [this] { fDebounce.start(); });
  }
  auto* fieldsBox = new QWidget;
  fieldsBox->setLayout(form);
  auto* scroll = new QScrollArea;
  scroll->setWidget(fieldsBox);
  scroll->setWidgetResizable(true);
  fOriginal = new QLabel;
  fPreview = new QLabel;
  fInfo = new QLabel;
  for (QLabel* l : {fOriginal, fPreview}) {
    l->setMinimumSize(170, 170);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::StyledPanel);
  }
  auto* previews = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(tr("Original")));
  left->addWidget(fOriginal);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(tr("Saved")));
  right->addWidget(fPreview);
  previews->addLayout(left);
  previews->addLayout(right);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* main = new QVBoxLayout(this);
  main->addWidget(scroll, 1);
  main->addLayout(previews);
  main->addWidget(fInfo);
  main->addWidget(buttons);
  fDebounce.setSingleShot(true);
  fDebounce.setInterval(200);
  connect(&fDebounce, &QTimer::timeout, this, [this] { RefreshPreview(); });
  if (TVkBitmap* bmp = fIO.VkBitmap()) fOriginal->setPixmap(Thumb(*bmp));
  RefreshPreview();
}

// Stops at the first value that is refused, so Params may already hold some of the new values when
// this returns false.
bool TVkIOOptionsDialog::ApplyTo(TIOParams& Params, std::string& Error) const {
  for (const auto& [name, edit] : fEdits) {
    const std::string value = edit->text().trimmed().toStdString();
    // A blank box leaves the parameter as it was, as its placeholder says.
    if (value.empty()) continue;
    std::string why;
    if (!SetIOParamField(Params, name, value, why)) {
      Error = name + ": " + why;
      return false;
    }
  }
  return true;
}

void TVkIOOptionsDialog::RefreshPreview() {
  TVkBitmap* source = fIO.VkBitmap();
  if (!source || fFormat <= 0) return;
  TVkBitmap copy(*source);
  TVarnokeIO writer(&copy);
  // Starting from the caller's parameters makes blank boxes count with their present values.
  writer.Params() = fIO.Params();
  std::string error;
  if (!ApplyTo(writer.Params(), error)) {
    fInfo->setText(QString::fromStdString(error));
    // The last picture and size stay in place while a value is invalid.
    return;
  }
  TMemoryStream stream;
  writer.SaveToStream(stream, fFormat);
  if (writer.Aborting()) {
    fPreviewSize = -1;
    fPreview->clear();
    fInfo->setText(tr("The writer failed: %1").arg(QString::fromStdString(writer.LastError())));
    return;
  }
  fPreviewSize = stream.Size();
  TVkBitmap back;
  TVarnokeIO reader(&back);
  // Writing left the position at the end of the stream; reading must start from the beginning.
  stream.Seek(0, soBeginning);
  reader.LoadFromStream(stream, fFormat);
  // If reading back fails, the picture is cleared but the size is still reported, since the write
  // succeeded.
  fPreview->setPixmap(reader.Aborting() ? QPixmap() : Thumb(back));
  fInfo->setText(tr("File size: %1 bytes").arg(QLocale().toString(qlonglong(fPreviewSize))));
}

void TVkIOOptionsDialog::accept() {
  std::string error;
  TIOParams checked = fIO.Params();
  // The trial runs on a copy, so a refused value leaves the caller's parameters untouched and the
  // dialog open.
  if (!ApplyTo(checked, error)) {
    fInfo->setText(QString::fromStdString(error));
    return;
  }
  ApplyTo(fIO.Params(), error);
  QDialog::accept();
}

}  // namespace tessaly
