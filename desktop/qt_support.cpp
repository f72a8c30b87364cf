#include "desktop/qt_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QKeyEvent>
#include <QStringList>
#include <cctype>
#include <charconv>
#include <cmath>

#include "runtime/window/window.h"

namespace desktop {

namespace rw = rt::window;

QColor toColor(int bgr) {
  if (bgr < 0 || bgr > 0xFFFFFF) return {};
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QString fontFamily(const std::string& name) {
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
  for (char c : name) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view foreign : kForeign) {
    if (folded == foreign) return stand_in;
  }
  return qs(name);
}

QFont makeFont(const rw::Font& font, const QFont& base) {
  QFont f = base;
  if (!font.name.empty()) f.setFamily(fontFamily(font.name));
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
  const double average = metrics.horizontalAdvance(kLetters) / kLetters.size();
  if (average > 0) units.x = average / 4.0;
  if (metrics.height() > 0) units.y = metrics.height() / 8.0;
  return units;
}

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
  size = size.boundedTo(
      QSize(static_cast<int>(room.width() * kShare), static_cast<int>(room.height() * kShare)));
  QRect place(QPoint(0, 0), size);
  place.moveCenter(room.center());
  return place;
}

namespace {

QByteArray imageBytes(const std::string& path) {
  const std::string_view data = rw::imageData(path);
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
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAlignment(char c) {
  switch (c) {
    case 'L':
    case 'R':
    case 'C':
    case 'D':
    case 'l':
    case 'r':
    case 'c':
    case 'd':
      return true;
    default:
      return false;
  }
}

Qt::Alignment alignmentOf(char c) {
  switch (c) {
    case 'R':
    case 'r':
    case 'D':
    case 'd':
      return Qt::AlignRight;
    case 'C':
    case 'c':
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

// Skips a delimited part ("~...~", "@...@", "(...)", "'...'") that starts at `i`; returns
// the index after its closing character and puts its inside into `inside`.
std::size_t skipDelimited(std::string_view s, std::size_t i, char close, std::string_view* inside) {
  const std::size_t end = s.find(close, i + 1);
  if (end == std::string_view::npos) {
    *inside = s.substr(i + 1);
    return s.size();
  }
  *inside = s.substr(i + 1, end - i - 1);
  return end + 1;
}

int numberIn(std::string_view text) {
  int number = 0;
  for (char c : text) {
    if (!isDigit(c)) return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// A colour as window structures write it: blue-green-red hex with an optional trailing H.
QColor colorIn(std::string_view text) {
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) text.remove_suffix(1);
  int bgr = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bgr, 16);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return toColor(bgr);
}

std::vector<ListColumn> parseSeparated(std::string_view format) {
  std::vector<ListColumn> columns;
  std::size_t start = 0;
  while (start <= format.size()) {
    std::size_t end = format.find('|', start);
    if (end == std::string_view::npos) end = format.size();
    std::string_view part = format.substr(start, end - start);
    ListColumn column;
    const std::size_t open = part.find('~');
    if (open != std::string_view::npos) {
      std::string_view header;
      skipDelimited(part, open, '~', &header);
      column.header = qs(header);
    } else {
      column.header = qs(part).trimmed();
    }
    columns.push_back(column);
    start = end + 1;
  }
  return columns;
}

}  // namespace

std::vector<ListColumn> parseListFormat(std::string_view format) {
  std::vector<ListColumn> columns;
  ListColumn* current = nullptr;
  bool headerTaken = false;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    std::string_view inside;
    if (isDigit(c)) {
      std::size_t j = i;
      int width = 0;
      while (j < format.size() && isDigit(format[j])) width = width * 10 + (format[j++] - '0');
      if (j < format.size() && isAlignment(format[j])) {
        ListColumn column;
        column.width = width;
        column.alignment = alignmentOf(format[j]);
        column.headerAlignment = column.alignment;
        columns.push_back(column);
        current = &columns.back();
        headerTaken = false;
        i = j + 1;
        if (i < format.size() && format[i] == '(') {
          i = skipDelimited(format, i, ')', &inside);
          current->indent = numberIn(inside);
        }
      } else {
        i = j;
      }
    } else if (c == '~') {
      i = skipDelimited(format, i, '~', &inside);
      // A group's header ("[...]~Group~") follows its columns; only a column's own counts.
      const bool own = current && !headerTaken;
      if (own) current->header = qs(inside);
      headerTaken = true;
      if (i < format.size() && isAlignment(format[i])) {
        if (own) current->headerAlignment = alignmentOf(format[i]);
        ++i;
        if (i < format.size() && format[i] == '(') i = skipDelimited(format, i, ')', &inside);
      }
    } else if (c == 'H' && i + 2 < format.size() &&
               (format[i + 1] == 'T' || format[i + 1] == 'B') && format[i + 2] == '(') {
      const bool text = format[i + 1] == 'T';
      i = skipDelimited(format, i + 2, ')', &inside);
      if (current) (text ? current->headerText : current->headerBackground) = colorIn(inside);
    } else if (c == '|' || c == 'M') {
      if (current) (c == '|' ? current->rightBorder : current->resizable) = true;
      ++i;
    } else if (c == '@') {
      i = skipDelimited(format, i, '@', &inside);
    } else if (c == '(') {
      i = skipDelimited(format, i, ')', &inside);
    } else if (c == '#') {
      i = skipDelimited(format, i, '#', &inside);
    } else if (c == '\'') {
      i = skipDelimited(format, i, '\'', &inside);
    } else if (c == ']') {
      current = nullptr;
      ++i;
    } else {
      ++i;
    }
  }
  if (columns.empty() && !format.empty()) return parseSeparated(format);
  return columns;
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
  if (code != 0 && (event.modifiers() & Qt::ShiftModifier)) code += rw::kKeyShift;
  if (code != 0 && (event.modifiers() & Qt::ControlModifier)) code += rw::kKeyCtrl;
  return code;
}

}  // namespace desktop
