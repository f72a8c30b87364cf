// Writing values: single values to an address or a cell, and one row of values.
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "sheet_export/spreadsheet_automation.h"

namespace sheet {
namespace {

std::string withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string{} : std::string(text.substr(0, end + 1));
}

// Digits with at most one decimal point and an optional sign in front: nothing else.
bool plainDecimal(std::string_view s) {
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  bool digits = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

CellValue number(double n) { return CellValue{CellValue::Kind::Number, n, {}}; }

}  // namespace

CellValue cellValueOf(const AnyValue& value) {
  if (const auto* n = std::get_if<double>(&value)) {
    return std::isfinite(*n) ? number(*n) : CellValue{};  // no sheet number is NaN or infinite
  }
  if (const auto* n = std::get_if<std::int32_t>(&value)) return number(*n);
  std::string text = withoutTrailingBlanks(std::get<std::string>(value));
  if (plainDecimal(text)) return number(std::strtod(text.c_str(), nullptr));
  return CellValue{CellValue::Kind::Text, 0, std::move(text)};
}

CellValue cellValueOf(AnyValue&& value) {
  auto* text = std::get_if<std::string>(&value);
  if (!text) return cellValueOf(std::as_const(value));
  // The text's own storage goes to the cell, without its trailing blanks.
  const std::size_t end = text->find_last_not_of(' ');
  text->erase(end == std::string::npos ? 0 : end + 1);
  if (plainDecimal(*text)) return number(std::strtod(text->c_str(), nullptr));
  return CellValue{CellValue::Kind::Text, 0, std::move(*text)};
}

void SpreadsheetAutomation::rowAppend(const AnyValue& value) {
  if (CC) CC->row.push_back(cellValueOf(value));
}

void SpreadsheetAutomation::rowClear() {
  if (CC) CC->row.clear();
}

int SpreadsheetAutomation::putRangeValue(std::string_view address, const AnyValue& value,
                                         bool apostrophe, bool select) {
  if (!IEXCELAPPLICATION) return kMissing;
  std::unique_ptr<RangeRef> range;
  if (rangeFromAddress(address, range) != kDone) return kFailed;
  // The apostrophe keeps a text a text, whatever it holds; the cell shows it without one.
  const auto* text = std::get_if<std::string>(&value);
  const CellValue stored = text && apostrophe
                               ? CellValue{CellValue::Kind::Text, 0, withoutTrailingBlanks(*text)}
                               : cellValueOf(value);
  const int result =
      check(IEXCELAPPLICATION->setValue(range->sheet, range->block, stored), "Invoke (6)");
  if (select) (void)selectAddress(address);  // a failure has shown its box
  return result;
}

int SpreadsheetAutomation::putCellValue(std::int32_t row, std::int32_t column,
                                        const AnyValue& value, bool apostrophe, bool select) {
  if (!IEXCELAPPLICATION) return kMissing;
  std::string address;
  if (buildAddress(1, row, column, 0, 0, false, address) != kDone || address.empty()) {
    return kFailed;
  }
  return putRangeValue(address, value, apostrophe, select);
}

int SpreadsheetAutomation::PutSAVector(std::int32_t row, std::int32_t firstColumn) {
  if (!CC || CC->row.empty()) return kDone;
  const auto n = static_cast<std::int32_t>(CC->row.size());
  std::unique_ptr<RangeRef> range;
  if (int r = rangeFromBounds(row, firstColumn, row, firstColumn + n - 1, range); r != kDone) {
    return r;
  }
  return check(IEXCELAPPLICATION->setRow(range->sheet, range->block, CC->row), "Invoke (6)");
}

int SpreadsheetAutomation::putCurrentRow(std::int32_t row, std::int32_t firstColumn) {
  if (!CC || CC->row.empty()) return kDone;
  const auto n = static_cast<std::int32_t>(CC->row.size());
  std::unique_ptr<RangeRef> range;
  int result = rangeFromBounds(row, firstColumn, row, firstColumn + n - 1, range);
  if (result == kDone) {
    // The texts go to their cells rather than being copied there and then dropped.
    result = check(IEXCELAPPLICATION->setRow(range->sheet, range->block, std::move(CC->row)),
                   "Invoke (6)");
  }
  rowClear();
  return result;
}

}  // namespace sheet
