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
  // A picture larger than the box is decoded at the box's size where the format allows it,
  // and one whose decoded size would pass the limit is not decoded at all.
  QSize wanted = size;
  if (box.isValid() && !box.isEmpty() &&
      (size.width() > box.width() || size.height() > box.height()))
    wanted = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  const qint64 full = qint64(size.width()) * size.height() * 4;
  const qint64 scaled = qint64(wanted.width()) * wanted.height() * 4;
  if (scaled > kPhotoByteLimit || full > 16 * kPhotoByteLimit) return {};
  reader.setScaledSize(wanted);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QPixmap::fromImage(image);
}

}  // namespace desktop
