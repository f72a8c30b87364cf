// The Excel buttons: how each list window copies its list into a new workbook, gives the sheet a
// plain table look and hands the workbook to the desktop's spreadsheet program.
//
// Each button is one ListExportRow; what the buttons share is exportList, which runs the export
// from connecting to the application to letting go of it, and saves the workbook it made as an
// .xlsx file in the user's documents folder (never over a file that is there) and opens it
// through the host (rt::Host::openDocument). The readiness statistics write single cells
// instead (exportReadiness).
//
// Contract: called on the thread of the window that owns `sheet`, in the handling of the
// button, after the window has brought its components up to date (the list holds the rows at
// the click). No step looks at another's result: a failed step has shown its box and the next
// runs; the outcome only tells what became of the workbook. The window, its list and the data
// files are never changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet_export/spreadsheet_automation.h"

namespace rt::window {
class Window;
}

namespace sheet {

// A sheet column that gets a date format: its number (1 = the list's first column) and the
// date parts in display order, joined by "/".
struct DateColumn {
  std::int32_t column = 0;
  std::string_view p1, p2, p3;
};

// One Excel button: its windows, the sheet it adds, the list it copies and where it leaves the
// recipe. The defaults are the recipe's. Each subsystem declares the rows of its own windows
// (members/excel_rows.h, exercises/excel_rows.h).
struct ListExportRow {
  std::string_view name;         // the row's name; names the file when no sheet is added
  std::string_view dark, light;  // the window's procedure and its light twin
  std::string_view button;       // the button's use name, number and text
  std::int32_t buttonControl = 0;
  std::string_view buttonText = "Excel";
  std::string_view sheet;   // the sheet added; empty: the workbook's first sheet
  bool sheetFirst = false;  // the sheet goes before the first; else the default place
  std::string_view list;    // the list copied, by use name and number
  std::int32_t listControl = 0;
  std::array<DateColumn, 2> dates{};  // the first dateCount are used
  std::size_t dateCount = 0;
  std::int32_t fill = 0xD3D3D3;  // the header's fill, an RGB value
  std::int32_t headerSize = 0;   // the header's font size; 0 leaves it
  bool headerBlack = true;       // false leaves the header's font colour
  bool dataBorders = true;       // a thin grid on the data
  bool screenUpdating = true;    // redrawing off while the sheet is filled
  bool columnFormats = false;    // every column formatted from its display picture
  bool disconnect = false;       // the object lets go of the application at the end
};

// What a row can be checked for before the program runs.
constexpr bool wellFormed(const ListExportRow& r) {
  if (r.name.empty() || r.dark.empty() || r.button.empty() || r.buttonControl <= 0) return false;
  if (r.list.empty() || r.listControl <= 0 || r.sheet.size() > 31) return false;
  if (r.sheet.empty() && r.sheetFirst) return false;  // no sheet is added, so it has no place
  if (r.dateCount > r.dates.size()) return false;
  for (std::size_t i = 0; i < r.dateCount; ++i) {
    const DateColumn& d = r.dates[i];
    if (d.column <= 0 || d.p1.empty() || d.p2.empty() || d.p3.empty()) return false;
  }
  // The fills are greys: the same as an RGB value and as a colour reference.
  const std::int32_t red = r.fill & 0xFF;
  return r.fill >= 0 && r.fill == (red | red << 8 | red << 16);
}

// The readiness statistics button: its window and the figures it writes, as the window shows
// them at the click.
inline constexpr std::string_view kReadinessExportName = "Readiness statistics";
struct ReadinessFigures {
  std::int32_t complete = 0;    // beside "Active Training Complete:"
  std::int32_t incomplete = 0;  // beside "Active Training Incomplete:"
  double percent = 0;           // beside "Overall Readiness:"; written with up to two decimals
};

// What became of the workbook.
struct ExportOutcome {
  enum class Kind {
    Opened,      // saved at `path` and handed to the desktop's spreadsheet program
    NoWorkbook,  // the application could not be reached: nothing was made
    NotSaved,    // the workbook could not be written (a box said so)
    NotOpened,   // saved at `path`, but nothing could be asked to open it (a box said so)
  } kind = Kind::NoWorkbook;
  std::string path;
};

// Copies the list `row` names from `window` into a new workbook. Steps, on `sheet`: connect;
// a new workbook; the row's sheet; the list with its header row, one row per list row, fitted
// columns; borders and a regular font on the data; the date columns' formats; a bordered,
// filled, bold header; columns fitted again (a date's format makes it wider than its number);
// the data selected; the workbook saved and opened; the row's disconnect. An empty list gives
// the header row alone, styled. A list the window does not have exports no rows.
ExportOutcome exportList(SpreadsheetAutomation& sheet, const rt::window::Window& window,
                         const ListExportRow& row);

// The readiness statistics into a new workbook's first sheet, the percentage cell left
// selected; saved and opened as exportList does. The object stays connected.
ExportOutcome exportReadiness(SpreadsheetAutomation& sheet, const ReadinessFigures& figures);

// What the list control of a window gives an export: its kind, format and columns (each
// column shows the queue field of its own number), and one queue record per list row, each
// field the value its cell stores (rt::window::ListCellSource::stored).
ListControlInfo listControlInfo(const rt::window::Window& window, int control);
ListQueue listQueue(const rt::window::Window& window, int control);
// The same records read one by one from the rows the list holds now, which the source keeps.
ListSource listSource(const rt::window::Window& window, int control);

// The file a finished export is saved as: "<name> <yyyy-mm-dd hh.mm.ss>.xlsx" in `folder`, with
// " (2)", " (3)" ... before ".xlsx" for the attempt after the first.
std::string exportFileName(const std::string& folder, std::string_view name, std::int32_t day,
                           std::int32_t time, int attempt);

}  // namespace sheet
