#include "desktop/file_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>
#include <QStringList>
#include <QThreadPool>
#include <memory>
#include <mutex>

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

// Opens `path` for reading when it names a regular file: opened without waiting and checked
// on the descriptor opened, so that a pipe or a device put there (even meanwhile) is never
// read. False, with the file closed, for anything else.
bool openRegularFile(const QString& path, QFile& file) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const int flags = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    // Opened only to read: its close can lose nothing.
    (void)::close(fd);
    return false;
  }
  return true;
}

// Where a photo read on another thread takes its picture: the label while it lives. The lock
// keeps the label from going between the look at it and the posting of the picture.
struct PhotoTarget {
  std::mutex lock;
  QLabel* label = nullptr;  // null once destroyed; written on the GUI thread, under `lock`
  QMetaObject::Connection watch;
};

// The property that numbers a label's photo requests: only the latest one's picture shows.
constexpr const char* kPhotoRequest = "crewledgerPhotoRequest";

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

QImage readPhoto(const QString& path, QSize box) {
  if (path.isEmpty()) return {};
  QFile file;
  if (!openRegularFile(path, file)) return {};
  QImageReader reader(&file);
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
  return reader.read();
}

void showPhoto(QLabel* label, const QString& path, QSize box) {
  const qulonglong request = label->property(kPhotoRequest).toULongLong() + 1;
  label->setProperty(kPhotoRequest, request);
  label->clear();
  if (path.isEmpty()) return;
  auto target = std::make_shared<PhotoTarget>();
  target->label = label;
  target->watch = QObject::connect(label, &QObject::destroyed, [target] {
    const std::lock_guard<std::mutex> guard(target->lock);
    target->label = nullptr;
  });
  QThreadPool::globalInstance()->start([target, path, box, request] {
    QImage image = readPhoto(path, box);
    const std::lock_guard<std::mutex> guard(target->lock);
    QLabel* label = target->label;
    if (label == nullptr) return;
    // Runs on the GUI thread, and only while the label lives.
    QMetaObject::invokeMethod(
        label,
        [target, label, request, image = std::move(image)] {
          QObject::disconnect(target->watch);
          if (label->property(kPhotoRequest).toULongLong() != request) return;
          if (!image.isNull()) label->setPixmap(QPixmap::fromImage(image));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace desktop
