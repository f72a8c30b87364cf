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
#include <memory>
#include <string>
#include <string_view>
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

// The automation link: whether failures are reported, the locale passed to the application and
// the last result of a call.
struct AutomationLink {
  bool reportErrors = false;
  std::uint32_t locale = 0;
  HResult lastHResult = kOk;
};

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

  // What the object holds (tests and the export's callers read these).
  const std::shared_ptr<SpreadsheetApp>& application() const { return IEXCELAPPLICATION; }
  const WorkbookRef& workbook() const { return IWORKBOOK; }
  const SheetRef& worksheet() const { return IWORKSHEET; }
  const SheetRef& chart() const { return ICHART; }
  std::int32_t sheetType() const { return SHEETTYPE; }
  const InternationalSettings& international() const { return INTL; }
  const std::array<std::int32_t, 4>& currentRange() const { return CURRRANGE; }
  bool connected() const { return IEXCELAPPLICATION != nullptr; }

 private:
  // The link's check: keeps the result, reports a failure; 254 for a failure, else 0.
  int check(const Status& status, std::string_view step);
  void showBox(std::string_view text, std::string_view caption);

  int getBoolProperty(std::string_view property, std::string_view step, bool value, bool readOnly);
  // The Before and After arguments of AddSheet and MoveWS, by position mode.
  void placeArguments(std::int32_t position, std::string_view referenceName, SheetRef& before,
                      SheetRef& after);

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
