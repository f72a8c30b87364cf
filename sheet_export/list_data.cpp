// Writing a list control's contents: readListColumns and PutSArray.
#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "sheet_export/spreadsheet_automation.h"

namespace sheet {
namespace {

constexpr std::int32_t kDayZero = 36161;  // the runtime's day number of the sheet's day 0
constexpr double kHundredthsPerDay = 86400.0 * 100.0;
constexpr std::int32_t kCentre = -4108;

std::string withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string{} : std::string(text.substr(0, end + 1));
}

double numberOf(const AnyValue& v) {
  if (const auto* n = std::get_if<double>(&v)) return *n;
  if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
  return std::strtod(std::get<std::string>(v).c_str(), nullptr);
}

// A field's value as its column's data type stores it. A date of 0 is no date: an empty cell.
// With `take` a text's storage goes to the cell.
CellValue columnValue(AnyValue& value, const ListColumnFormat* entry, bool take) {
  if (entry && entry->DATATYPE == 4) {
    const double day = numberOf(value);
    if (day == 0) return CellValue{};
    return CellValue{CellValue::Kind::Number, day - kDayZero, {}};
  }
  if (entry && entry->DATATYPE == 5) {
    return CellValue{CellValue::Kind::Number, numberOf(value) / kHundredthsPerDay, {}};
  }
  return take ? cellValueOf(std::move(value)) : cellValueOf(std::as_const(value));
}

// Whether the list of text columns keeps a column's texts as texts.
bool markedText(std::string_view textColumns, std::int32_t fieldNo) {
  const std::string s = withoutTrailingBlanks(textColumns);
  if (s.empty() || s == "0") return false;
  if (s == "-1") return true;
  return s.find(std::to_string(fieldNo)) != std::string::npos;
}

}  // namespace

int SpreadsheetAutomation::readListColumns(const ListControlInfo& list) {
  if (!IEXCELAPPLICATION) return kMissing;
  if (!list.isList) return kFailed;
  if (!LISTCOLSQ) LISTCOLSQ = std::make_unique<std::vector<ListColumnFormat>>();
  LISTCOLSQ->clear();
  for (const ListColumnInfo& column : list.columns) {
    ListColumnFormat entry;
    entry.FIELDNO = column.fieldNo;
    if (mapPicture(column.picture.substr(0, 20), entry) != kDone) return kFailed;
    LISTCOLSQ->push_back(std::move(entry));
  }
  return LISTCOLSQ->empty() ? kFailed : kDone;
}

std::int32_t SpreadsheetAutomation::PutSArray(std::int32_t firstRow, std::int32_t firstColumn,
                                              const ListControlInfo& list, const ListQueue& queue,
                                              bool headers, std::int32_t transferMode,
                                              bool columnFormats, bool autofit,
                                              std::string_view textColumns) {
  const ListSource source{queue.size(),
                          [&queue](std::size_t r, ListRecord& into) { into = queue[r]; }};
  return PutSArray(firstRow, firstColumn, list, source, headers, transferMode, columnFormats,
                   autofit, textColumns);
}

std::int32_t SpreadsheetAutomation::PutSArray(std::int32_t firstRow, std::int32_t firstColumn,
                                              const ListControlInfo& list, const ListSource& queue,
                                              bool headers, std::int32_t transferMode,
                                              bool columnFormats, bool autofit,
                                              std::string_view textColumns) {
  if (!IEXCELAPPLICATION || !CC) return kMissing;
  std::int32_t row = firstRow;
  if (transferMode == 1) rowClear();
  if (transferMode == 2) CC->table.clear();
  const auto columns = static_cast<std::int32_t>(list.columns.size());

  if (headers) {
    std::vector<HeaderSpan> spans;
    bool groupRow = false;
    if (list.format.find('[') != std::string::npos) {
      rowClear();
      std::int32_t group = 0;
      bool anyText = false;
      for (std::int32_t c = 1; c <= columns; ++c) {
        const ListColumnInfo& column = list.columns[static_cast<std::size_t>(c - 1)];
        std::string text;
        if (column.group != group) {
          text = withoutTrailingBlanks(column.groupHeader);
          spans.push_back({firstColumn + c - 1, 0, static_cast<std::uint8_t>(text.empty())});
          anyText = anyText || !text.empty();
        } else if (!spans.empty()) {
          ++spans.back().WIDTH;
        }
        group = column.group;
        rowAppend(text);
      }
      if (anyText) {
        (void)PutSAVector(row, firstColumn);  // a failure has shown its box
        ++row;
        groupRow = true;
      }
    }
    rowClear();
    for (const ListColumnInfo& column : list.columns) rowAppend(column.header);
    (void)PutSAVector(row, firstColumn);
    rowClear();
    ++row;
    if (groupRow) {
      for (const HeaderSpan& span : spans) {
        if (GoTo(firstRow, span.COLNO, firstRow + span.HEIGHT, span.COLNO + span.WIDTH, false) ==
            kDone) {
          (void)mergeCells(kCentre, kCentre, true, false, false);
        }
      }
    }
  }

  (void)readListColumns(list);  // without entries the values go unconverted

  const auto records = static_cast<std::int32_t>(queue.count);
  const std::int32_t dataFirst = row;
  const std::int32_t lastColumn = firstColumn + columns - 1;
  const auto entryFor = [&](std::int32_t fieldNo) -> const ListColumnFormat* {
    if (!LISTCOLSQ) return nullptr;
    for (const ListColumnFormat& e : *LISTCOLSQ) {
      if (e.FIELDNO == fieldNo) return &e;
    }
    return nullptr;
  };
  // What each column does with its field, worked out once rather than for every record.
  struct ColumnPlan {
    std::int32_t fieldNo;
    const ListColumnFormat* entry;
    bool marked;
  };
  std::vector<ColumnPlan> plan;
  plan.reserve(list.columns.size());
  for (const ListColumnInfo& column : list.columns)
    plan.push_back(
        {column.fieldNo, entryFor(column.fieldNo), markedText(textColumns, column.fieldNo)});
  // A record's field shown by one column only may give that column its storage.
  std::vector<int> shown;
  for (const ListColumnInfo& column : list.columns) shown.push_back(column.fieldNo);
  std::sort(shown.begin(), shown.end());
  const bool fieldsOnce = std::adjacent_find(shown.begin(), shown.end()) == shown.end();
  ListRecord record;
  // The row's values; row by row it trades its storage with the current row, which the sheet
  // empties, so no record makes a vector of its own.
  std::vector<CellValue> values;
  for (std::size_t r = 0; r < queue.count; ++r) {
    queue.record(r, record);
    values.clear();
    values.reserve(plan.size());
    for (const ColumnPlan& column : plan) {
      const auto field = static_cast<std::size_t>(column.fieldNo - 1);
      // A field the record lacks is an empty cell in its place, so the later values keep
      // their columns.
      if (column.fieldNo < 1 || field >= record.size() || !record[field]) {
        values.emplace_back();
        continue;
      }
      AnyValue& value = *record[field];
      const auto* text = std::get_if<std::string>(&value);
      if (text && column.marked) {
        values.push_back(CellValue{CellValue::Kind::Text, 0, withoutTrailingBlanks(*text)});
      } else {
        values.push_back(columnValue(value, column.entry, fieldsOnce));
      }
    }
    if (transferMode == 1) {
      CC->row.swap(values);
      (void)putCurrentRow(row, firstColumn);  // a failure has shown its box; the next row goes on
      ++row;
    } else if (transferMode == 2) {
      CC->table.push_back(std::move(values));
      values = {};
    }
    std::this_thread::yield();
  }

  std::int32_t result = records;
  if (transferMode == 2 && !CC->table.empty()) {
    std::size_t width = 0;
    for (const auto& r : CC->table) width = std::max(width, r.size());
    std::unique_ptr<RangeRef> block;
    const auto lastRow = dataFirst + static_cast<std::int32_t>(CC->table.size()) - 1;
    if (int r = rangeFromBounds(dataFirst, firstColumn, lastRow,
                                firstColumn + static_cast<std::int32_t>(width) - 1, block);
        r != kDone) {
      result = r;
    } else {
      const int w =
          check(IEXCELAPPLICATION->setBlock(block->sheet, block->block, CC->table), "Invoke (6)");
      if (w != kDone) result = w;
    }
    CC->table.clear();
  }

  const std::int32_t dataLast = dataFirst + records - 1;
  // With no data rows there is no data block: nothing is formatted or selected as one.
  if (columnFormats && LISTCOLSQ && records > 0) {
    for (std::size_t i = 0; i < LISTCOLSQ->size(); ++i) {
      const ListColumnFormat& e = (*LISTCOLSQ)[i];
      const auto column = firstColumn + static_cast<std::int32_t>(i);
      if (GoTo(dataFirst, column, dataLast, column, false) != kDone) continue;
      (void)setCellsFormat(e.XLSFORMAT, e.P1, e.P2, e.P3, e.P4);
    }
  }
  // Fitted after the formats are set, so a date column is as wide as the dates it shows.
  if (autofit && columns > 0) {
    if (GoTo(firstRow, firstColumn, std::max(dataLast, dataFirst - 1), lastColumn, false) ==
        kDone) {
      (void)AutoFit(0);
    }
  }
  if (records > 0) (void)GoTo(dataFirst, firstColumn, dataLast, lastColumn, false);
  if (LISTCOLSQ) LISTCOLSQ->clear();
  return result;
}

}  // namespace sheet
