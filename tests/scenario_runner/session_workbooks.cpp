// Expectations on the workbooks the program exported: what the host was asked to open, read
// back as each export saved it.
#include <cstdio>
#include <optional>
#include <string>

#include "scenario_runner/session.h"
#include "sheet_export/list_export.h"

namespace scenario {
namespace {

// "C" as a column number; 0 when it is not one.
std::int32_t columnOf(std::string_view letters) {
  std::int32_t column = 0;
  for (const char ch : letters) {
    if (ch < 'A' || ch > 'Z' || column > sheet::kMaxColumn) return 0;
    column = column * 26 + (ch - 'A' + 1);
  }
  return column <= sheet::kMaxColumn ? column : 0;
}

std::string lettersOf(std::int32_t column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  return letters;
}

std::string addressOf(std::int32_t row, std::int32_t column) {
  return lettersOf(column) + std::to_string(row);
}

std::string blockText(const sheet::CellBlock& b) {
  const std::string first = addressOf(b.firstRow, b.firstColumn);
  if (b.firstRow == b.lastRow && b.firstColumn == b.lastColumn) return first;
  return first + ":" + addressOf(b.lastRow, b.lastColumn);
}

// A number as the sheet writes it: 45366, 66.67.
std::string numberText(double n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", n);
  return text;
}

std::string valueText(const sheet::CellValue& v) {
  switch (v.kind) {
    case sheet::CellValue::Kind::Number:
      return numberText(v.number);
    case sheet::CellValue::Kind::Text:
      return v.text;
    case sheet::CellValue::Kind::Empty:
      break;
  }
  return {};
}

std::string kindText(const sheet::CellValue& v) {
  switch (v.kind) {
    case sheet::CellValue::Kind::Number:
      return "number";
    case sheet::CellValue::Kind::Text:
      return "text";
    case sheet::CellValue::Kind::Empty:
      break;
  }
  return "empty";
}

// An RGB colour reference (red in the low byte) as six hex digits red, green, blue.
std::string colourText(std::int32_t ref) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", ref & 0xFF, (ref >> 8) & 0xFF,
                (ref >> 16) & 0xFF);
  return text;
}

std::string borderText(const sheet::Border& b) {
  if (b.lineStyle == sheet::kLineNone) return "none";
  if (b.lineStyle == 1 && b.weight == 2) return "thin";
  return "style " + std::to_string(b.lineStyle) + " weight " + std::to_string(b.weight);
}

// The four sides' border when they are alike; "mixed" when not.
std::string bordersText(const sheet::Cell& cell) {
  const std::string left = borderText(cell.left);
  for (const sheet::Border* b : {&cell.top, &cell.bottom, &cell.right})
    if (borderText(*b) != left) return "mixed";
  return left;
}

}  // namespace

Session::Outcome Session::expectWorkbooks(const Command& c) {
  const std::size_t opened = host_.openedDocuments().size();
  return check(c, static_cast<long long>(opened) == *integerOf(c.args[0].text),
               std::to_string(opened) + " workbook(s) were exported");
}

Session::Outcome Session::chooseWorkbook(const Command& c) {
  workbook_ = static_cast<int>(*integerOf(c.args[0].text));
  return Outcome::Done;
}

Session::Outcome Session::expectSheets(const Command& c) {
  const std::vector<std::string> opened = host_.openedDocuments();
  const std::size_t n = workbook_ == 0 ? opened.size() : static_cast<std::size_t>(workbook_);
  if (n == 0 || n > opened.size())
    return check(c, false, std::to_string(opened.size()) + " workbook(s) were exported");
  const std::optional<sheet::Workbook> book = sheet::savedWorkbook(opened[n - 1]);
  if (!book) return check(c, false, opened[n - 1] + " was not saved by an export");
  std::vector<std::string> names;
  std::string shown;
  for (const sheet::SheetRef& s : book->sheets) {
    names.push_back(s->name);
    shown += (shown.empty() ? "" : " ") + quote(s->name);
  }
  std::vector<std::string> wanted;
  for (const Arg& a : c.args) wanted.push_back(a.text);
  return check(c, names == wanted, "the workbook's sheets are " + shown);
}

Session::Outcome Session::expectSheetCell(const Command& c) {
  const std::vector<std::string> opened = host_.openedDocuments();
  const std::size_t n = workbook_ == 0 ? opened.size() : static_cast<std::size_t>(workbook_);
  if (n == 0 || n > opened.size())
    return check(c, false, std::to_string(opened.size()) + " workbook(s) were exported");
  const std::optional<sheet::Workbook> book = sheet::savedWorkbook(opened[n - 1]);
  if (!book) return check(c, false, opened[n - 1] + " was not saved by an export");
  const sheet::Sheet* found = nullptr;
  for (const sheet::SheetRef& s : book->sheets)
    if (s->name == c.args[0].text) found = s.get();
  if (!found) return check(c, false, "the workbook has no sheet " + quote(c.args[0].text));
  const sheet::Sheet& sh = *found;
  const std::string& where = c.args[1].text;

  if (c.verb == "expect selection") {
    const std::string now = blockText(sh.selection);
    return check(c, now == where, "the selection is " + now);
  }
  if (c.verb == "expect width") {
    const std::int32_t column = columnOf(where);
    const auto it = sh.columnWidths.find(column);
    const double width = it == sh.columnWidths.end() ? 8.43 : it->second;
    return check(c, width >= static_cast<double>(*integerOf(c.args[2].text)),
                 "column " + where + " is " + numberText(width) + " characters wide");
  }

  const std::size_t digits = where.find_first_of("0123456789");
  const std::int32_t column = columnOf(where.substr(0, digits));
  const std::int32_t row = static_cast<std::int32_t>(*integerOf(where.substr(digits)));
  const auto it = sh.cells.find({row, column});
  const sheet::Cell cell = it == sh.cells.end() ? sheet::Cell{} : it->second;
  const std::string& wanted = c.args[2].text;
  if (c.verb == "expect cell") {
    const std::string now = valueText(cell.value);
    return check(c, now == wanted, where + " holds " + quote(now));
  }
  if (c.verb == "expect format")
    return check(c, cell.numberFormat == wanted,
                 where + " is formatted " + quote(cell.numberFormat));
  if (c.verb == "expect kind") {
    const std::string now = kindText(cell.value);
    return check(c, now == wanted, where + " holds " + now);
  }
  // expect style: every word must hold.
  const std::string now = std::string(cell.font.bold ? "bold" : "notbold") +
                          " size=" + cell.font.size +
                          (cell.fill == -1 ? " nofill" : " fill=" + colourText(cell.fill)) +
                          " border=" + bordersText(cell);
  bool held = true;
  for (std::size_t i = 2; i < c.args.size(); ++i) {
    const Arg& a = c.args[i];
    if (isWord(a, "bold")) held = held && cell.font.bold;
    if (isWord(a, "notbold")) held = held && !cell.font.bold;
    if (isWord(a, "nofill")) held = held && cell.fill == -1;
    if (isWord(a, "noborder")) held = held && bordersText(cell) == "none";
    if (a.hasKey && a.key == "fill")
      held = held && cell.fill != -1 && colourText(cell.fill) == a.text;
    if (a.hasKey && a.key == "border") held = held && bordersText(cell) == a.text;
    if (a.hasKey && a.key == "size") held = held && cell.font.size == a.text;
  }
  return check(c, held, where + " is " + now);
}

}  // namespace scenario
