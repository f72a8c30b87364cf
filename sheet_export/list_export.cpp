#include "sheet_export/list_export.h"

#include <cmath>
#include <cstdio>

#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/window/list_format.h"
#include "runtime/window/window.h"
#include "sheet_export/xlsx_writer.h"

namespace sheet {
namespace {

constexpr std::int32_t kContinuous = 1;
constexpr std::int32_t kThin = 2;
constexpr std::int32_t kUnchanged = -1;  // a border's colour left as it is
constexpr std::int32_t kBlack = -1;      // a font's colour: black
constexpr std::int32_t kLeaveColour = 0;
constexpr std::int32_t kRegular = 400;
constexpr std::int32_t kBold = 700;
constexpr std::int32_t kTableGrid = 2;  // setBorders: around and inside
constexpr std::int32_t kDateFormat = 5;
constexpr int kTransferRowByRow = 1;
// Two exports in the same second, and files the user saved under such a name, are passed by
// numbering; a folder with this many is given up on.
constexpr int kNameAttempts = 100;

void tellUser(std::string text) {
  rt::MessageBox box;
  box.title = "Excel";
  box.text = std::move(text);
  box.icon = rt::BoxIcon::Information;
  (void)rt::host().showMessage(box);  // one OK button: the answer tells nothing
}

// Saves the workbook the export made and hands it to the desktop's spreadsheet program.
ExportOutcome saveAndOpen(const SpreadsheetAutomation& sheet, std::string_view name) {
  if (!sheet.connected() || !sheet.workbook()) return {};
  // From here the workbook is the file's: the application lets it go, so that a long session
  // does not keep every workbook it exported, and it is written without a copy.
  const WorkbookRef book = sheet.workbook();
  sheet.application()->handOver(book);
  const std::string folder = rt::host().documentsFolder();
  if (folder.empty()) {
    tellUser("There is no documents folder to save the workbook in.");
    return {ExportOutcome::Kind::NotSaved, {}};
  }
  const rt::ClockReading now = rt::readClock();
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    std::string path = exportFileName(folder, name, now.day, now.time, attempt);
    std::string reason;
    const XlsxResult written = writeXlsx(*book, path, &reason);
    if (written == XlsxResult::kFileExists) continue;
    if (written != XlsxResult::kWritten) {
      tellUser("The workbook could not be saved as " + path + ": " + reason + ".");
      return {ExportOutcome::Kind::NotSaved, std::move(path)};
    }
    if (!rt::host().openDocument(path)) {
      tellUser("The workbook is saved as " + path + ", but no program could open it.");
      return {ExportOutcome::Kind::NotOpened, std::move(path)};
    }
    return {ExportOutcome::Kind::Opened, std::move(path)};
  }
  tellUser("The workbook could not be saved in " + folder + ": every name is taken.");
  return {ExportOutcome::Kind::NotSaved, {}};
}

bool isListKind(rt::window::ControlType type) {
  return type == rt::window::ControlType::List || type == rt::window::ControlType::DropList;
}

}  // namespace

ListControlInfo listControlInfo(const rt::window::Window& window, int control) {
  const rt::window::ControlState& state = window.state(control);
  ListControlInfo info;
  if (!state.def) {
    info.isList = false;
    return info;
  }
  info.isList = isListKind(state.def->type);
  info.format = state.def->format;
  std::int32_t field = 0;
  for (rt::window::ListColumn& column : rt::window::parseListFormat(state.def->format)) {
    ListColumnInfo c;
    c.header = std::move(column.header);
    c.fieldNo = ++field;
    c.picture = std::move(column.picture);
    info.columns.push_back(std::move(c));
  }
  return info;
}

ListQueue listQueue(const rt::window::Window& window, int control) {
  ListQueue queue;
  const std::shared_ptr<const rt::window::ListRows>& rows = window.state(control).rows;
  if (!rows) return queue;
  queue.reserve(rows->size());
  for (std::size_t r = 0; r < rows->size(); ++r) {
    ListRecord record;
    record.reserve(rows->cellCount(r));
    for (std::size_t c = 0; c < rows->cellCount(r); ++c) record.emplace_back(rows->stored(r, c));
    queue.push_back(std::move(record));
  }
  return queue;
}

ListSource listSource(const rt::window::Window& window, int control) {
  std::shared_ptr<const rt::window::ListRows> rows = window.state(control).rows;
  if (!rows) return {};
  const std::size_t count = rows->size();
  return {count, [rows = std::move(rows)](std::size_t r, ListRecord& into) {
            into.resize(rows->cellCount(r));
            for (std::size_t c = 0; c < into.size(); ++c) into[c] = rows->stored(r, c);
          }};
}

std::string exportFileName(const std::string& folder, std::string_view name, std::int32_t day,
                           std::int32_t time, int attempt) {
  const rt::CivilDate d = rt::civilDate(day);
  const rt::ClockTime t = rt::clockTime(time);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, " %04d-%02d-%02d %02d.%02d.%02d", d.year, d.month, d.day,
                t.hours, t.minutes, t.seconds);
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(name).append(stamp);
  if (attempt > 1) path += " (" + std::to_string(attempt) + ")";
  return path + ".xlsx";
}

ExportOutcome exportList(SpreadsheetAutomation& sheet, const rt::window::Window& window,
                         const ListExportRow& row) {
  // No step looks at a result: a failed one has shown its box, and without an application
  // every later one does nothing.
  (void)sheet.connect(true, false, true, false);
  (void)sheet.AddWBook(true, {});
  if (!row.sheet.empty())
    (void)sheet.AddSheet(row.sheet, {}, false, kBeforeFirst, !row.sheetFirst, kWorksheet);
  if (row.screenUpdating) (void)sheet.scrUpdating(false, false);

  // The list's rows go to the sheet one by one, as the list holds them at the click.
  bool data = false;
  {
    const int list = window.control(row.list);
    const ListSource queue = listSource(window, list);
    (void)sheet.PutSArray(1, 1, listControlInfo(window, list), queue, true, kTransferRowByRow,
                          row.columnFormats, true, {});
    // Without data rows there is no data block; only the header row is written and styled.
    data = queue.count > 0;
  }
  if (data) {
    if (row.dataBorders) (void)sheet.setBorders(kTableGrid, kContinuous, kThin, kUnchanged);
    (void)sheet.setFont({}, 0, kBlack, kRegular);
    for (std::size_t i = 0; i < row.dateCount; ++i) {
      const DateColumn& d = row.dates[i];
      if (sheet.UsedRange(2, d.column, 0, d.column, false) != kDone) continue;
      (void)sheet.setCellsFormat(kDateFormat, d.p1, std::string(d.p2), std::string(d.p3), "/");
    }
  }
  if (sheet.UsedRange(1, 1, 1, 0, false) == kDone) {
    (void)sheet.setBorders(kTableGrid, kContinuous, kThin, kUnchanged);
    (void)sheet.setInteriorColor(row.fill, false);
    (void)sheet.setFont({}, row.headerSize, row.headerBlack ? kBlack : kLeaveColour, kBold);
  }
  // The columns were fitted before the dates had their formats, which show wider than the
  // serial numbers: fitted again, over the header row too.
  if (sheet.UsedRange(1, 1, 0, 0, false) == kDone) (void)sheet.AutoFit(0);
  if (data) (void)sheet.UsedRange(2, 1, 0, 0, false);
  if (row.screenUpdating) (void)sheet.scrUpdating(true, false);

  ExportOutcome outcome = saveAndOpen(sheet, row.sheet.empty() ? row.name : row.sheet);
  if (row.disconnect) sheet.disconnect();
  return outcome;
}

ExportOutcome exportReadiness(SpreadsheetAutomation& sheet, const ReadinessFigures& figures) {
  (void)sheet.connect(true, false, true, false);
  (void)sheet.AddWBook(true, {});
  // A cell holds a text or one of the window's figures.
  enum class What { Text, Complete, Percent, Incomplete };
  struct CellWrite {
    std::int32_t row, column;
    What what;
    std::string_view text;
    bool select;
  };
  static constexpr CellWrite kCells[] = {
      {5, 1, What::Text,
       "Overall readiness simply means that not all members have completed all required "
       "training elements. If 100%, all training has been completed.",
       false},
      {4, 2, What::Text, "Overall Readiness Percent", true},
      {2, 1, What::Complete, {}, false},
      {2, 2, What::Text, "Active Training Complete", false},
      {4, 1, What::Percent, {}, true},
      {3, 2, What::Text, "Active Training Incomplete", false},
      {3, 1, What::Incomplete, {}, false},
      {1, 1, What::Text,
       "Readiness Statistics. Calculated by Individual Training Sessions Required", false},
  };
  // Shown with up to two decimals; a whole percentage goes as a whole number.
  const double percent = std::round(figures.percent * 100.0) / 100.0;
  const bool wholePercent = percent == std::trunc(percent) && std::abs(percent) < 2.0e9;
  for (const CellWrite& c : kCells) {
    switch (c.what) {
      case What::Text:
        (void)sheet.putCellValue(c.row, c.column, std::string(c.text), false, c.select);
        break;
      case What::Complete:
        (void)sheet.putCellValue(c.row, c.column, figures.complete, false, c.select);
        break;
      case What::Incomplete:
        (void)sheet.putCellValue(c.row, c.column, figures.incomplete, false, c.select);
        break;
      case What::Percent:
        if (wholePercent)
          (void)sheet.putCellValue(c.row, c.column, static_cast<std::int32_t>(percent), false,
                                   c.select);
        else
          (void)sheet.putCellValue(c.row, c.column, percent, false, c.select);
        break;
    }
  }
  return saveAndOpen(sheet, kReadinessExportName);
}

}  // namespace sheet
