#include "desktop/qt_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QKeyEvent>
#include <QStringList>
#include <cctype>
#include <cmath>
#include <iterator>

#include "runtime/window/window.h"

namespace desktop {

namespace {

struct ButtonPair {
  rt::Button ours;
  QMessageBox::StandardButton qt;
};
constexpr ButtonPair kButtonPairs[] = {
    {rt::kButtonOk, QMessageBox::Ok},         {rt::kButtonYes, QMessageBox::Yes},
    {rt::kButtonNo, QMessageBox::No},         {rt::kButtonAbort, QMessageBox::Abort},
    {rt::kButtonRetry, QMessageBox::Retry},   {rt::kButtonIgnore, QMessageBox::Ignore},
    {rt::kButtonCancel, QMessageBox::Cancel},
};
// Checks only that the two tables are of one length, one pair for each box button.
static_assert(std::size(kButtonPairs) == std::size(kBoxButtons));

}  // namespace

// A linear search; the first pair that matches wins, and a button in no pair gives NoButton.
QMessageBox::StandardButton qtButton(rt::Button button) {
  for (const ButtonPair& pair : kButtonPairs)
    if (pair.ours == button) return pair.qt;
  return QMessageBox::NoButton;
}

rt::Button ourButton(QMessageBox::StandardButton button) {
  for (const ButtonPair& pair : kButtonPairs)
    if (pair.qt == button) return pair.ours;
  return rt::kButtonNone;
}

namespace rw = rt::window;

QColor toColor(int bgr) {
  if (bgr < 0 || bgr > 0xFFFFFF) return {};
  // The low byte is red: 0x0000FF is red and 0xFF0000 blue. A negative number or one wider than 24
  // bits gives an invalid colour.
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QString fontFamily(const std::string& name) {
  // Looked up once, on the first call, among the fonts installed then.
  static const QString stand_in = [] {
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Liberation Sans"))) {
      return QStringLiteral("Liberation Sans");
    }
    return QStringLiteral("DejaVu Sans");
  }();
  static constexpr std::string_view kForeign[] = {"microsoft sans serif", "ms sans serif",
                                                  "segoe ui", "tahoma", "arial"};
  std::string folded;
  // Names match whole and without case: "Arial" and "ARIAL" are replaced, "Arial Black" is kept.
  for (char c : name) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view foreign : kForeign) {
    if (folded == foreign) return stand_in;
  }
  return qs(name);
}

QFont makeFont(const rw::Font& font, const QFont& base) {
  QFont f = base;
  if (!font.name.empty()) f.setFamily(fontFamily(font.name));
  // A size of 0 or less keeps base's size; bold or italic set false never clear base's.
  if (font.size > 0) f.setPointSize(font.size);
  if (font.bold) f.setBold(true);
  if (font.italic) f.setItalic(true);
  return f;
}

DialogUnits DialogUnits::of(const QFont& font) {
  const QFontMetricsF metrics(font);
  // The average over the letters, as the dialog units of the program's platform are taken.
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  DialogUnits units;
  // An average of 6 pixels gives x = 1.5 and a height of 14 gives y = 1.75; a metric of 0 keeps
  // the default.
  const double average = metrics.horizontalAdvance(kLetters) / kLetters.size();
  if (average > 0) units.x = average / 4.0;
  if (metrics.height() > 0) units.y = metrics.height() / 8.0;
  return units;
}

// Rounded to the nearest pixel, so a place saved from pixels and read back can move by about a
// pixel.
int DialogUnits::toX(int units) const { return static_cast<int>(std::lround(units * x)); }
int DialogUnits::toY(int units) const { return static_cast<int>(std::lround(units * y)); }
int DialogUnits::fromX(int pixels) const { return static_cast<int>(std::lround(pixels / x)); }
int DialogUnits::fromY(int pixels) const { return static_cast<int>(std::lround(pixels / y)); }

QRect DialogUnits::toPixels(const rw::Rect& r) const {
  return QRect(toX(r.x), toY(r.y), toX(r.width), toY(r.height));
}

rw::Rect DialogUnits::fromPixels(const QRect& r) const {
  return rw::Rect{fromX(r.x()), fromY(r.y()), fromX(r.width()), fromY(r.height())};
}

QRect openingPlace(QSize size, const QRect& room) {
  constexpr double kShare = 0.9;
  // At most 90% of the room each way: a 1920 by 1040 room allows 1728 by 936.
  size = size.boundedTo(
      QSize(static_cast<int>(room.width() * kShare), static_cast<int>(room.height() * kShare)));
  QRect place(QPoint(0, 0), size);
  place.moveCenter(room.center());
  return place;
}

namespace {

QByteArray imageBytes(const std::string& path) {
  const std::string_view data = rw::imageData(path);
  // The bytes are copied into the array, which keeps its own copy from then on.
  return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

}  // namespace

QPixmap readPixmap(const std::string& path) {
  QPixmap pixmap;
  const QByteArray bytes = imageBytes(path);
  // A failed read leaves a null pixmap, which callers show as no image.
  if (bytes.isEmpty() || !pixmap.loadFromData(bytes)) return QPixmap();
  return pixmap;
}

QIcon readIcon(const std::string& path) {
  QIcon icon;
  QByteArray bytes = imageBytes(path);
  if (bytes.isEmpty()) return icon;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return icon;
  // An .ico holds several sizes; the icon gets each of them.
  QImageReader reader(&buffer);
  // The current image is read before asking for the next, so a file of one image still gives one
  // pixmap; a failed read ends the loop.
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

Qt::Alignment alignmentOf(char letter) {
  switch (letter) {
    case 'R':
    case 'D':
      return Qt::AlignRight;
    case 'C':
      return Qt::AlignHCenter;
    // Any other letter, lowercase ones included, aligns left.
    default:
      return Qt::AlignLeft;
  }
}

int keyCode(const QKeyEvent& event) {
  int code = 0;
  const int key = event.key();
  switch (key) {
    case Qt::Key_Backspace:
      code = rw::kKeyBackspace;
      break;
    case Qt::Key_Tab:
      code = rw::kKeyTab;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      code = rw::kKeyEnter;
      break;
    case Qt::Key_Escape:
      code = rw::kKeyEscape;
      break;
    case Qt::Key_Space:
      code = rw::kKeySpace;
      break;
    case Qt::Key_Delete:
      code = rw::kKeyDelete;
      break;
    case Qt::Key_Insert:
      code = rw::kKeyInsert;
      break;
    case Qt::Key_Up:
      code = rw::kKeyUp;
      break;
    case Qt::Key_Down:
      code = rw::kKeyDown;
      break;
    case Qt::Key_PageUp:
      code = rw::kKeyPageUp;
      break;
    case Qt::Key_PageDown:
      code = rw::kKeyPageDown;
      break;
    case Qt::Key_Home:
      code = rw::kKeyHome;
      break;
    case Qt::Key_End:
      code = rw::kKeyEnd;
      break;
    case Qt::Key_Menu:
      code = rw::kKeyApps;
      break;
    default:
      // A key that types a character has the number of that key, never the character's own
      // code: '-' must not read as Insert, nor '.' as Delete.
      if (key > 0x20 && key < 0x7F) code = rw::keyOfCharacter(static_cast<char32_t>(key));
      break;
  }
  // Modifiers add only to a named key, so a bare Shift or an unnamed key stays 0; Alt is not
  // counted.
  if (code != 0 && (event.modifiers() & Qt::ShiftModifier)) code += rw::kKeyShift;
  if (code != 0 && (event.modifiers() & Qt::ControlModifier)) code += rw::kKeyCtrl;
  return code;
}

}  // namespace desktop
