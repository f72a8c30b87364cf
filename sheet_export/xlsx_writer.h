// Writing one of the stand-in application's workbooks to an .xlsx file: its sheets in tab
// order with their names, each cell's value with its kind (a text always as a string, never a
// formula; a number as a number; an empty cell empty), its number format, bold, font size, fill
// and borders, the column widths, each sheet's selection and the active sheet.
//
// Contract: writeXlsx reads only the workbook it is given, so call it on a copy
// (SpreadsheetApp::snapshot) when other threads may change the original; any thread may call
// it, and calls on several threads take turns only for the library's last step. It never writes
// over an existing file: the workbook is written to a new file beside the target and linked to the
// target's name only if that name is still free.
#pragma once

#include <string>

#include "sheet_export/spreadsheet_app.h"

namespace sheet {

enum class XlsxResult {
  kWritten = 0,
  kFileExists = 1,    // the target name is taken; nothing was written
  kCannotCreate = 2,  // the file beside the target could not be made
  kWriteFailed = 3,   // the library could not write the workbook
  kLinkFailed = 4,    // the written file could not be given the target's name
};

XlsxResult writeXlsx(const Workbook& book, const std::string& path);

}  // namespace sheet
