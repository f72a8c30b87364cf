#include "desktop/file_dialog.h"

#include <QImageReader>
#include <QStringList>

#include "desktop/qt_support.h"

namespace desktop {

namespace {

// "All Formats (*.JPG *.jpg *.GIF *.gif)": Qt separates patterns by blanks, the request by ';'.
QString filterText(const rt::FileDialogRequest::Filter& filter) {
  QStringList patterns;
  for (const QString& p : qs(filter.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString pattern = p.trimmed();
    patterns << pattern;
    if (pattern.toLower() != pattern) patterns << pattern.toLower();
  }
  return qs(filter.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

}  // namespace

QFileDialog* makeFileDialog(const rt::FileDialogRequest& request, QWidget* parent) {
  QStringList filters;
  for (const auto& filter : request.filters) filters << filterText(filter);
  auto* dialog = new QFileDialog(parent, qs(request.title), qs(request.folder));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters(filters);
  if (!filters.isEmpty()) dialog->selectNameFilter(filters.front());
  return dialog;
}

QPixmap readPhoto(const QString& path, QSize box) {
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return {};
  // A picture larger than the box is decoded at the box's size where the format can;
  // elsewhere it is decoded whole and scaled after. What would be decoded must stay within
  // the limit, so that no file can make the window allocate without bound.
  QSize wanted = size;
  if (box.isValid() && !box.isEmpty() &&
      (size.width() > box.width() || size.height() > box.height()))
    wanted = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  // Only JPEG's decoder scales as it decodes; the others decode the whole picture first.
  const QSize decoded = reader.format() == "jpeg" ? wanted : size;
  if (qint64(decoded.width()) * decoded.height() * 4 > kPhotoByteLimit) return {};
  reader.setScaledSize(wanted);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QPixmap::fromImage(image);
}

}  // namespace desktop
