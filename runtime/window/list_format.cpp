#include "runtime/window/list_format.h"

namespace rt::window {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlignment(char c) { return c == 'L' || c == 'R' || c == 'C' || c == 'D'; }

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

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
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
  bool inColumn = false;  // the last column is still being read
  bool headerTaken = false, pictureTaken = false;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    std::string_view inside;
    if (isDigit(c)) {
      std::size_t j = i;
      int width = 0;
      while (j < format.size() && isDigit(format[j])) width = width * 10 + (format[j++] - '0');
      if (j < format.size() && isAlignment(format[j])) {
        columns.push_back(ListColumn{std::string(), width, format[j], std::string()});
        inColumn = true;
        headerTaken = pictureTaken = false;
        i = j + 1;
      } else {
        i = j;
      }
    } else if (c == '~') {
      i = skipDelimited(format, i, '~', &inside);
      if (inColumn && !headerTaken) columns.back().header = std::string(inside);
      headerTaken = true;
    } else if (c == '@') {
      i = skipDelimited(format, i, '@', &inside);
      if (inColumn && !pictureTaken) columns.back().picture = std::string(inside);
      pictureTaken = true;
    } else if (c == '(') {
      i = skipDelimited(format, i, ')', &inside);
    } else if (c == '#') {
      i = skipDelimited(format, i, '#', &inside);
    } else if (c == '\'') {
      i = skipDelimited(format, i, '\'', &inside);
    } else if (c == ']') {
      inColumn = false;
      ++i;
    } else {
      ++i;
    }
  }
  if (columns.empty() && !format.empty()) return parseSeparated(format);
  return columns;
}

}  // namespace rt::window
