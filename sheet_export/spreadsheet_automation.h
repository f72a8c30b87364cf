// SpreadsheetAutomation: the object through which a window drives the spreadsheet application
// (the stand-in of spreadsheet_app.h). It attaches to the running application or starts one,
// keeps the chain of the application's objects the export works on (application, workbooks,
// current workbook, its sheets, the current sheet, its cells, the current range), sets the
// application's properties, reads its international settings and reports failed calls.
//
// Contract: an object belongs to the thread of the window that owns it and is used only there;
// nothing in it is locked (the application locks its own state). Every operation answers a
// code and never throws: 0 done, -1 a call failed or an argument was refused, -2 the object it
// needs is missing, 254 the call failed where the link's own failure code is handed on. A
// failed call shows a box through the host (caption: the step's name) while the object reports
// errors. Destroying the object releases every reference it holds; the application stays open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sheet_export/spreadsheet_app.h"

namespace sheet {

inline constexpr int kDone = 0;
inline constexpr int kFailed = -1;
inline constexpr int kMissing = -2;
inline constexpr int kCallFailed = 254;

// Sheet positions of AddSheet and MoveWS.
enum SheetPosition : std::int32_t {
  kBeforeFirst = 0,
  kAfterLast = 1,
  kBeforeNamed = 2,
  kAfterNamed = 3,
};

// A value handed to the sheet: a text, or a number the program computed.
using AnyValue = std::variant<std::string, double, std::int32_t>;

// The automation link: whether failures are reported, the locale passed to the application and
// the last result of a call.
struct AutomationLink {
  bool reportErrors = false;
  std::uint32_t locale = 0;
  HResult lastHResult = kOk;
  std::vector<CellValue> row;                 // the current row, written by PutSAVector
  std::vector<std::vector<CellValue>> table;  // rows for one block write
};

// How a value is stored: a text that is a plain decimal number (digits, at most one point, an
// optional sign) becomes a number; every other text stays a text exactly as given, without its
// trailing blanks, so that "=..." never becomes a formula and "0x1F", "nan" or "inf" never a
// number; a computed number that is NaN or infinite is an empty cell.
CellValue cellValueOf(const AnyValue& value);
// The same, taking a text's storage.
CellValue cellValueOf(AnyValue&& value);

// The application's international settings, as connect reads them.
struct InternationalSettings {
  std::string XLGENFORMATSTR;
  std::string XLUPPERR;
  std::string XLUPPERC;
  std::string XLDECIMALSEPARATOR;
  std::string XLTHOUSANDSSEPARATOR;
  std::string XLCURRENCYCODE;
  std::string XLCURRENCYPOSITIVE;
};

// One list column's cells format, filled when a list is exported.
struct ListColumnFormat {
  std::int32_t FIELDNO = 0;
  std::int32_t DATATYPE = 0;
  std::int32_t XLSFORMAT = 0;
  std::string P1, P2, P3, P4;
};

// What an export reads of a list control: its kind, its format string and its columns.
struct ListColumnInfo {
  std::string header;
  std::int32_t group = 0;  // the column's group number; 0 outside every group
  std::string groupHeader;
  std::int32_t fieldNo = 0;  // the queue field the column shows
  std::string picture;
};
struct ListControlInfo {
  bool isList = true;  // a list, combo box, drop-down list or drop-down combo
  std::string format;
  std::vector<ListColumnInfo> columns;
};
// The list's queue: each record's fields by field number (1 first); a field a record lacks is
// absent. Dates are day numbers and times hundredths of a second since midnight plus one.
using ListRecord = std::vector<std::optional<AnyValue>>;
using ListQueue = std::vector<ListRecord>;
// The queue as PutSArray reads it, record by record: `count` records; record(r, into) puts
// record r's fields into `into`, whose storage serves from record to record. So a list's rows
// go to the sheet without a copy of them all first.
struct ListSource {
  std::size_t count = 0;
  std::function<void(std::size_t r, ListRecord& into)> record;
};

// A group of columns on the group row: its first sheet column, further columns, and 1 when it
// has no text (it then joins the header cell below).
struct HeaderSpan {
  std::int32_t COLNO = 0;
  std::uint8_t WIDTH = 0;
  std::uint8_t HEIGHT = 0;
};

// The current range: the cells of a sheet that values and formats go to.
struct RangeRef {
  SheetRef sheet;
  CellBlock block;
};

class SpreadsheetAutomation {
 public:
  SpreadsheetAutomation() = default;
  ~SpreadsheetAutomation();
  SpreadsheetAutomation(const SpreadsheetAutomation&) = delete;
  SpreadsheetAutomation& operator=(const SpreadsheetAutomation&) = delete;

  // Connection and application properties.
  int connect(bool makeVisible, bool keepAttachedVisibility, bool reportErrors, bool forceNew);
  void disconnect();
  int Visible(bool value, bool readOnly);
  int ShowAlert(bool value, bool readOnly);
  int scrUpdating(bool value, bool readOnly);
  std::int32_t WindowState(std::int32_t newState, bool readOnly);
  int International(std::int32_t index, std::string& destination);
  void showSystemError();

  // Workbooks and sheets.
  int AddWBook(bool omitTemplate, std::string_view templateText);
  int selectWorkbook(WorkbookRef book, bool takeActive);
  int bindSheet(SheetRef sheet, bool takeActive);
  int GetShCount(std::int32_t& count);
  int getShItem(bool takeActive, std::string_view key, bool keyIsName, SheetRef& sheet);
  int AddSheet(std::string_view newName, std::string_view referenceName, bool keepDefaultName,
               std::int32_t position, bool noPosition, std::int32_t sheetType);
  int MoveWS(std::int32_t position, std::string_view referenceName);
  int setShName(std::string_view name, bool cutTo31);

  // The current range: the given range, or with takeSelection the current sheet's selection.
  int setCurrentRange(std::unique_ptr<RangeRef> range, bool takeSelection);

  // Values. rowAppend and rowClear fill the current row that PutSAVector writes.
  int putRangeValue(std::string_view address, const AnyValue& value, bool apostrophe, bool select);
  int putCellValue(std::int32_t row, std::int32_t column, const AnyValue& value, bool apostrophe,
                   bool select);
  int PutSAVector(std::int32_t row, std::int32_t firstColumn);
  void rowAppend(const AnyValue& value);
  void rowClear();
  // The cells format of a list column's display picture: XLSFORMAT, DATATYPE and P1 to P4 of
  // the entry (P4 of a date picture is left as it was).
  int mapPicture(std::string_view picture, ListColumnFormat& format);
  // The list's columns into LISTCOLSQ, with their cells formats.
  int readListColumns(const ListControlInfo& list);
  // The whole list: group and header rows, one row per record, formats, widths; the data
  // block is left current and selected. Transfer mode 1 row by row, 2 one block, 3 no values.
  // Answers the number of records, a block write's failure code, or -2.
  std::int32_t PutSArray(std::int32_t firstRow, std::int32_t firstColumn,
                         const ListControlInfo& list, const ListQueue& queue, bool headers,
                         std::int32_t transferMode, bool columnFormats, bool autofit,
                         std::string_view textColumns);
  std::int32_t PutSArray(std::int32_t firstRow, std::int32_t firstColumn,
                         const ListControlInfo& list, const ListSource& queue, bool headers,
                         std::int32_t transferMode, bool columnFormats, bool autofit,
                         std::string_view textColumns);
  const std::vector<ListColumnFormat>* listColumns() const { return LISTCOLSQ.get(); }

  // Ranges and cell formats. The format operations act on the current range.
  int buildAddress(std::int32_t style, std::int32_t firstRow, std::int32_t firstColumn,
                   std::int32_t lastRow, std::int32_t lastColumn, bool absolute,
                   std::string& address);
  int rangeFromAddress(std::string_view address, std::unique_ptr<RangeRef>& range);
  int rangeFromBounds(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastRow,
                      std::int32_t lastColumn, std::unique_ptr<RangeRef>& range);
  int getCell(std::int32_t row, std::int32_t column, std::unique_ptr<RangeRef>& cell);
  int selectAddress(std::string_view address);
  int GoTo(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastRow,
           std::int32_t lastColumn, bool scroll);
  // bounds, when given with a count of 4, receives the four bounds gone to.
  int UsedRange(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastRow,
                std::int32_t lastColumn, bool scroll, std::int32_t* bounds = nullptr,
                std::size_t count = 0);
  int setBorders(std::int32_t tableMode, std::int32_t lineStyle, std::int32_t weight,
                 std::int32_t color);
  int setInteriorColor(std::int32_t color, bool isPaletteIndex);
  int setFont(std::string_view name, std::int32_t size, std::int32_t color, std::int32_t style,
              std::optional<bool> superscript = std::nullopt,
              std::optional<bool> subscript = std::nullopt);
  int setHorizontalAlignment(std::int32_t alignment);
  int setVerticalAlignment(std::int32_t alignment);
  int setWrapText(bool wrap);
  int mergeCells(std::int32_t horizontal, std::int32_t vertical, bool wrap, bool keepAlerts,
                 bool across);
  int setCellsFormat(std::int32_t type, std::string_view p1,
                     std::optional<std::string> p2 = std::nullopt,
                     std::optional<std::string> p3 = std::nullopt,
                     std::optional<std::string> p4 = std::nullopt,
                     std::optional<std::string> p5 = std::nullopt);
  int setNumberFormat(std::string_view format);
  int AutoFit(std::int32_t what);

  // What the object holds (tests and the export's callers read these).
  const std::shared_ptr<SpreadsheetApp>& application() const { return IEXCELAPPLICATION; }
  const WorkbookRef& workbook() const { return IWORKBOOK; }
  const SheetRef& worksheet() const { return IWORKSHEET; }
  const SheetRef& chart() const { return ICHART; }
  std::int32_t sheetType() const { return SHEETTYPE; }
  const InternationalSettings& international() const { return INTL; }
  const std::array<std::int32_t, 4>& currentRange() const { return CURRRANGE; }
  const RangeRef* range() const { return DIRANGE.get(); }
  bool connected() const { return IEXCELAPPLICATION != nullptr; }

 private:
  // The link's check: keeps the result, reports a failure; 254 for a failure, else 0.
  int check(const Status& status, std::string_view step);
  void showBox(std::string_view text, std::string_view caption);

  int getBoolProperty(std::string_view property, std::string_view step, bool value, bool readOnly);
  // The Before and After arguments of AddSheet and MoveWS, by position mode.
  void placeArguments(std::int32_t position, std::string_view referenceName, SheetRef& before,
                      SheetRef& after);

  // A property written by identifier to every cell of the current range: 0 or 254.
  int writeCells(std::string_view member, LookChange change);
  // The same to the given cells of the current range's sheet only.
  int writeCells(std::string_view member, const CellBlock& cells, LookChange change);
  // PutSAVector with the current row's values moved to the sheet: the row is empty after.
  int putCurrentRow(std::int32_t row, std::int32_t firstColumn);
  // A member reached by identifier on the way to a property: 0 or 254.
  int reach(std::string_view member);
  // A setting of the application read as text, or the given fallback.
  std::string setting(std::int32_t index);

  // The release chain, each step from the current range up.
  void releaseRange();
  void releaseWorksheetObjects();
  void releaseChart();
  void releaseWorkbookObjects();

  std::shared_ptr<SpreadsheetApp> IEXCELAPPLICATION;
  bool WORKBOOKS = false;  // the application's Workbooks collection is held
  WorkbookRef IWORKBOOK;
  WorkbookRef SHEETS;  // the Sheets collection: that of the workbook held in IWORKBOOK
  SheetRef IWORKSHEET;
  SheetRef ICHART;
  SheetRef IPAGESETUP;  // the page set-up belongs to the sheet; held through it
  std::unique_ptr<RangeRef> DIRANGE;
  SheetRef DICELLS;  // the Cells collection of the worksheet; held through it
  std::unique_ptr<AutomationLink> CC;
  std::int32_t SHEETTYPE = kWorksheet;
  InternationalSettings INTL;
  std::array<std::int32_t, 4> CURRRANGE{};
  std::uint8_t CHARTLOC = 0;
  std::unique_ptr<std::vector<ListColumnFormat>> LISTCOLSQ;
  std::uint32_t lastSystemError_ = 0;  // the thread's last platform error, for showSystemError
};

// The text of a failure box: the system's text for the result, else the application's
// description, else "Unknown Error! ErrorCode=" with the result in eight hex digits and "H".
std::string failureText(const Status& status);

}  // namespace sheet
