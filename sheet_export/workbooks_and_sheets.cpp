// The workbook and sheet operations of SpreadsheetAutomation and its release chain.
//
// Every export works on the workbook it made: the sheets, the active sheet and the selection
// are those of the workbook held in IWORKBOOK, never whichever workbook the application (or
// its user, or another window's export) made active in the meantime.
#include <cstdlib>
#include <string>
#include <utility>

#include "sheet_export/spreadsheet_automation.h"

namespace sheet {
namespace {

// Removes trailing spaces only, not tabs or leading spaces; "Sheet1  " gives "Sheet1", and a text
// of nothing but spaces gives an empty view.
std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// A text that is one complete number, as a whole sheet number.
bool asNumber(std::string_view text, std::int32_t& number) {
  const std::string s(withoutTrailingBlanks(text));
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod skips leading whitespace and reads decimals and exponents, so " 1e1" gives 10.
  const double value = std::strtod(s.c_str(), &end);
  // The whole trimmed text must be read, and any x, n or i letter rejects it.
  if (end != s.c_str() + s.size() || s.find_first_of("xXnNiI") != std::string::npos) {
    return false;  // no hex, NaN or infinity
  }
  if (value < -2147483648.0 || value > 2147483647.0) return false;
  // The cast truncates toward zero, so "2.7" gives 2 and "-0.5" gives 0.
  number = static_cast<std::int32_t>(value);
  return true;
}

// Valid UTF-8, so that the name converts to the application's string.
bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four; any other lead, such as a stray continuation byte, fails.
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      // Each following byte must have the form 10xxxxxx.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0u) != 0x80u) return false;
    }
    i += n;
  }
  return true;
}

// The first count characters of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    // Only lead bytes are counted, because the && stops seen++ on continuation bytes. It stops at
    // the lead byte of character count+1, so "añb" with count 2 stops at index 3 and gives "añ".
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u && seen++ == count) break;
  }
  return text.substr(0, i);
}

}  // namespace

void SpreadsheetAutomation::releaseRange() { DIRANGE.reset(); }

// The range is released before the page setup, the cells and then the worksheet.
void SpreadsheetAutomation::releaseWorksheetObjects() {
  releaseRange();
  IPAGESETUP.reset();
  DICELLS.reset();
  IWORKSHEET.reset();
}

void SpreadsheetAutomation::releaseChart() {
  ICHART.reset();
  CHARTLOC = 0;
}

// Worksheet objects and the chart go before the sheets and the workbook they came from.
void SpreadsheetAutomation::releaseWorkbookObjects() {
  releaseWorksheetObjects();
  releaseChart();
  SHEETS.reset();
  IWORKBOOK.reset();
}

int SpreadsheetAutomation::AddWBook(bool omitTemplate, std::string_view templateText) {
  if (!IEXCELAPPLICATION || !WORKBOOKS) return kMissing;
  std::int32_t type = 0;
  // A numeric template is passed as a type in canonical digits, so "3.0" becomes "3". Any other
  // text goes as it is, and an omitted template ignores the text.
  const bool isType = !omitTemplate && asNumber(templateText, type);
  const std::string text = isType ? std::to_string(type) : std::string(templateText);
  WorkbookRef book;
  if (check(IEXCELAPPLICATION->addWorkbook(omitTemplate, isType, text, book), "AddWBook") !=
          kDone ||
      !book) {
    return kFailed;
  }
  (void)selectWorkbook(std::move(book), false);  // a failure has shown its box
  return kDone;
}

int SpreadsheetAutomation::selectWorkbook(WorkbookRef book, bool takeActive) {
  if (!IEXCELAPPLICATION) return kMissing;
  // Everything bound to the previous workbook is released first, so a failure below leaves nothing
  // half bound.
  releaseWorkbookObjects();
  if (book && !takeActive) {
    IWORKBOOK = std::move(book);
  } else {
    std::int32_t count = 0;
    // The active workbook is used only when no book is given or takeActive is set; with no open
    // workbook this fails.
    if (check(IEXCELAPPLICATION->workbookCount(count), "WBCount") != kDone || count <= 0) {
      return kFailed;
    }
    WorkbookRef active;
    if (check(IEXCELAPPLICATION->activeWorkbook(active), "getActiveWB") != kDone || !active) {
      return kFailed;
    }
    IWORKBOOK = std::move(active);
  }
  if (check(IEXCELAPPLICATION->sheetsCollection(IWORKBOOK), "GetSheets") != kDone) {
    return kFailed;
  }
  SHEETS = IWORKBOOK;
  (void)bindSheet(nullptr, true);  // a failure has shown its box
  return kDone;
}

int SpreadsheetAutomation::bindSheet(SheetRef sheet, bool takeActive) {
  if (!IEXCELAPPLICATION) return kMissing;
  int result = kDone;
  if (takeActive || !sheet) {
    sheet.reset();
    // A failed lookup that still yields a sheet sets result to kMissing but carries on. The
    // worksheet path returns setCurrentRange's result instead; the chart path returns kMissing.
    if (check(IEXCELAPPLICATION->activeSheet(IWORKBOOK, sheet), "getActiveSh") != kDone) {
      result = kMissing;
    }
    if (!sheet) return kMissing;
  }
  const Status asWorksheet = IEXCELAPPLICATION->queryWorksheet(sheet);
  if (!asWorksheet.failed()) {
    releaseWorksheetObjects();
    IWORKSHEET = sheet;
    SHEETTYPE = kWorksheet;
    if (check(IEXCELAPPLICATION->pageSetup(sheet), "GetPageSetup") == kDone) IPAGESETUP = sheet;
    if (check(IEXCELAPPLICATION->cells(sheet), "Cells") == kDone) DICELLS = sheet;
    // The worksheet's current selection becomes the current range.
    return setCurrentRange(nullptr, true);
  }
  // Only a "no such interface" answer means the sheet may be a chart. Any other failure is
  // reported and ends here.
  if (asWorksheet.hr != kErrNoInterface) {
    (void)check(asWorksheet, "qInterfaceWsheet");
    return kCallFailed;
  }
  if (check(IEXCELAPPLICATION->queryChart(sheet), "qInterfaceChart") != kDone) {
    return kCallFailed;
  }
  ICHART = sheet;
  CHARTLOC = 1;
  SHEETTYPE = kChartSheet;
  IPAGESETUP.reset();
  // The chart stays bound even when its page setup cannot be had.
  if (check(IEXCELAPPLICATION->pageSetup(sheet), "GetPageSetup") != kDone) return kFailed;
  IPAGESETUP = sheet;
  return result;
}

int SpreadsheetAutomation::setCurrentRange(std::unique_ptr<RangeRef> range, bool takeSelection) {
  if (!IEXCELAPPLICATION) return kMissing;
  // The selection replaces any range the caller passed.
  if (takeSelection) {
    if (!IWORKSHEET) return kFailed;
    CellBlock block;
    if (check(IEXCELAPPLICATION->selection(IWORKSHEET, block), "Selection") != kDone) {
      return kFailed;
    }
    range = std::make_unique<RangeRef>(RangeRef{IWORKSHEET, block});
  }
  releaseRange();
  // A null range leaves no range held, and CURRRANGE keeps its old bounds.
  if (!range) return kDone;
  DIRANGE = std::move(range);
  const CellBlock& b = DIRANGE->block;
  CURRRANGE = {b.firstRow, b.firstColumn, b.lastRow, b.lastColumn};
  return kDone;
}

int SpreadsheetAutomation::GetShCount(std::int32_t& count) {
  if (!IEXCELAPPLICATION || !SHEETS) return kMissing;
  std::int32_t n = 0;
  if (check(IEXCELAPPLICATION->sheetCount(SHEETS, n), "GetShCount") != kDone) return kFailed;
  // count is written only on success.
  count = n;
  return kDone;
}

int SpreadsheetAutomation::getShItem(bool takeActive, std::string_view key, bool keyIsName,
                                     SheetRef& sheet) {
  if (!IEXCELAPPLICATION || !SHEETS) return kMissing;
  SheetRef found;
  if (takeActive) {
    if (check(IEXCELAPPLICATION->activeSheet(SHEETS, found), "getActiveSh") != kDone || !found) {
      return kMissing;
    }
  } else {
    std::int32_t number = 0;
    Status status;
    // A numeric key is a one-based position, so "2" is the second sheet. keyIsName forces a name
    // lookup, so a sheet named "2" can be reached.
    if (!keyIsName && asNumber(key, number)) {
      // Positions "0" and "-3" fail; "2.5" truncates to sheet 2.
      if (number <= 0) return kFailed;
      status = IEXCELAPPLICATION->sheetByNumber(SHEETS, number, found);
    } else {
      status = IEXCELAPPLICATION->sheetByName(SHEETS, withoutTrailingBlanks(key), found);
    }
    if (check(status, "getShItem") != kDone || !found) return kMissing;
  }
  sheet = std::move(found);
  return kDone;
}

void SpreadsheetAutomation::placeArguments(std::int32_t position, std::string_view referenceName,
                                           SheetRef& before, SheetRef& after) {
  // A failed lookup has shown its box and leaves the argument omitted.
  switch (position) {
    case kBeforeFirst:
      (void)getShItem(false, "1", false, before);
      break;
    case kAfterLast: {
      std::int32_t count = 0;
      // With 4 sheets the last is looked up as "4". Named positions pass keyIsName false, so a
      // reference name that reads as a number is taken as a position.
      if (GetShCount(count) == kDone) (void)getShItem(false, std::to_string(count), false, after);
      break;
    }
    case kBeforeNamed:
      (void)getShItem(false, referenceName, false, before);
      break;
    case kAfterNamed:
      (void)getShItem(false, referenceName, false, after);
      break;
    default:
      break;
  }
}

int SpreadsheetAutomation::AddSheet(std::string_view newName, std::string_view referenceName,
                                    bool keepDefaultName, std::int32_t position, bool noPosition,
                                    std::int32_t sheetType) {
  if (!IEXCELAPPLICATION || !SHEETS) return kMissing;
  SheetRef before, after;
  // With noPosition, or a position no case matches, before and after stay empty.
  if (!noPosition) placeArguments(position, referenceName, before, after);
  SheetRef made;
  if (check(IEXCELAPPLICATION->addSheet(SHEETS, before, after, sheetType, made), "AddSheet") !=
          kDone ||
      !made) {
    return kFailed;
  }
  // From here a failed step has shown its box; the sheet is added all the same.
  (void)bindSheet(std::move(made), false);
  // A chart sheet asked for after the last is moved there again once bound.
  if (sheetType == kChartSheet && position == kAfterLast) (void)MoveWS(kAfterLast, "");
  // Renaming cuts the name to 31 characters; an empty or all-blank name keeps the default.
  if (!keepDefaultName && !withoutTrailingBlanks(newName).empty()) (void)setShName(newName, true);
  return kDone;
}

int SpreadsheetAutomation::MoveWS(std::int32_t position, std::string_view referenceName) {
  SheetRef before, after;
  placeArguments(position, referenceName, before, after);
  // Moves whichever sheet is bound, as SHEETTYPE says; with neither bound it returns kMissing.
  if (SHEETTYPE == kWorksheet && IWORKSHEET) {
    return check(IEXCELAPPLICATION->moveSheet(IWORKSHEET, before, after), "MoveWS");
  }
  if (SHEETTYPE == kChartSheet && ICHART) {
    return check(IEXCELAPPLICATION->moveSheet(ICHART, before, after), "MoveChart");
  }
  return kMissing;
}

int SpreadsheetAutomation::setShName(std::string_view name, bool cutTo31) {
  std::string_view text = withoutTrailingBlanks(name);
  // The cut counts characters, not bytes, and happens before the UTF-8 check, so a multi-byte
  // character is never split.
  if (cutTo31) text = firstCharacters(text, 31);
  if (!validUtf8(text)) return kFailed;
  if (SHEETTYPE == kWorksheet && IWORKSHEET) {
    return check(IEXCELAPPLICATION->renameSheet(IWORKSHEET, text), "setShName");
  }
  if (SHEETTYPE == kChartSheet && ICHART) {
    return check(IEXCELAPPLICATION->renameSheet(ICHART, text), "setChName");
  }
  return kMissing;
}

}  // namespace sheet
