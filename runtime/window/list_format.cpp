#include "runtime/window/list_format.h"

#include <charconv>
#include <limits>

namespace rt::window {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The alignment an alignment letter gives, in either case, as its capital; 0 for any other
// character.
char alignmentOf(char c) {
  const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return upper == 'L' || upper == 'R' || upper == 'C' || upper == 'D' ? upper : 0;
}

// The number the digits from `at` on give, held at the largest int rather than overflowing;
// `*end` is just past the digits.
int numberAt(std::string_view s, std::size_t at, std::size_t* end) {
  constexpr int kLargest = std::numeric_limits<int>::max();
  int number = 0;
  for (; at < s.size() && isDigit(s[at]); ++at) {
    const int digit = s[at] - '0';
    number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
  }
  *end = at;
  return number;
}

// The number a text holds; 0 when it holds anything but digits.
int numberIn(std::string_view text) {
  std::size_t end = 0;
  const int number = numberAt(text, 0, &end);
  return end == text.size() ? number : 0;
}

// A colour as window structures write it: blue-green-red hex with an optional trailing H;
// kDefaultColor for anything that is no colour.
int colorIn(std::string_view text) {
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) text.remove_suffix(1);
  int bgr = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bgr, 16);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return kDefaultColor;
  }
  return bgr < 0 || bgr > 0xFFFFFF ? kDefaultColor : bgr;
}

// The closing mark of a part that opens with `c` and is skipped whole; 0 when `c` opens none.
char closingOf(char c) {
  switch (c) {
    case '(':
      return ')';
    case '#':
    case '\'':
      return c;
    default:
      return 0;
  }
}

// From the opening mark at `at` to just past its closing `close`; the text between in
// `inside`. An unclosed mark takes the rest.
std::size_t skipDelimited(std::string_view s, std::size_t at, char close,
                          std::string_view* inside) {
  const std::size_t end = s.find(close, at + 1);
  if (end == std::string_view::npos) {
    *inside = s.substr(at + 1);
    return s.size();
  }
  *inside = s.substr(at + 1, end - at - 1);
  return end + 1;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::vector<ListColumn> parseSeparated(std::string_view format) {
  std::vector<ListColumn> columns;
  std::size_t start = 0;
  while (start <= format.size()) {
    std::size_t end = format.find('|', start);
    if (end == std::string_view::npos) end = format.size();
    const std::string_view part = format.substr(start, end - start);
    ListColumn column;
    if (const std::size_t open = part.find('~'); open != std::string_view::npos) {
      std::string_view header;
      skipDelimited(part, open, '~', &header);
      column.header = std::string(header);
    } else {
      column.header = trimmed(part);
    }
    columns.push_back(std::move(column));
    start = end + 1;
  }
  return columns;
}

}  // namespace

std::vector<ListColumn> parseListFormat(std::string_view format) {
  std::vector<ListColumn> columns;
  ListColumn* current = nullptr;  // the column still being read; null after a group's ']'
  bool headerTaken = false, pictureTaken = false;
  std::size_t i = 0;
  std::string_view inside;
  while (i < format.size()) {
    const char c = format[i];
    if (isDigit(c)) {
      const int width = numberAt(format, i, &i);
      const char alignment = i < format.size() ? alignmentOf(format[i]) : 0;
      if (alignment == 0) continue;
      current = &columns.emplace_back();
      current->width = width;
      current->alignment = current->headerAlignment = alignment;
      headerTaken = pictureTaken = false;
      ++i;
      if (i < format.size() && format[i] == '(') {
        i = skipDelimited(format, i, ')', &inside);
        current->indent = numberIn(inside);
      }
    } else if (c == '~') {
      i = skipDelimited(format, i, '~', &inside);
      // A group's header ("[...]~Group~") follows its columns; only a column's own counts.
      const bool own = current != nullptr && !headerTaken;
      if (own) current->header = std::string(inside);
      headerTaken = true;
      if (i < format.size() && alignmentOf(format[i]) != 0) {
        if (own) current->headerAlignment = alignmentOf(format[i]);
        ++i;
        // The header's indent is read past, never used.
        if (i < format.size() && format[i] == '(') i = skipDelimited(format, i, ')', &inside);
      }
    } else if (c == 'H' && i + 2 < format.size() &&
               (format[i + 1] == 'T' || format[i + 1] == 'B') && format[i + 2] == '(') {
      const bool text = format[i + 1] == 'T';
      i = skipDelimited(format, i + 2, ')', &inside);
      if (current != nullptr)
        (text ? current->headerText : current->headerBackground) = colorIn(inside);
    } else if (c == '|' || c == 'M' || c == '_' || c == 'F') {
      if (current != nullptr) {
        bool ListColumn::*flag = c == '|'   ? &ListColumn::rightBorder
                                 : c == 'M' ? &ListColumn::resizable
                                 : c == '_' ? &ListColumn::underlined
                                            : &ListColumn::fixed;
        current->*flag = true;
      }
      ++i;
    } else if (c == '@') {
      i = skipDelimited(format, i, '@', &inside);
      if (current != nullptr && !pictureTaken) current->picture = std::string(inside);
      pictureTaken = true;
    } else if (const char close = closingOf(c); close != 0) {
      i = skipDelimited(format, i, close, &inside);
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

}  // namespace rt::window
