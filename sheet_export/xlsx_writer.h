// Writing one of the stand-in application's workbooks to an .xlsx file: its sheets in tab
// order with their names, each cell's value with its kind (a text always as a string, never a
// formula; a number as a number; an empty cell empty), its number format, bold, font size, fill
// and borders, the column widths, each sheet's selection and the active sheet.
//
// Contract: writeXlsx reads only the workbook it is given, so call it on a copy
// (SpreadsheetApp::snapshot) when other threads may change the original; any thread may call
// it, and calls on several threads take turns only for the library's last step. It never writes
// over an existing file: the workbook is written to a temporary file beside the target
// ("<target>.saving-<host>-<pid>-<n>", made with the user's usual permissions) and that file is
// then given the target's name only if the name is still free, in the first way the folder
// takes: a rename that refuses to replace, a hard link, or the name claimed by an exclusive
// create and the file renamed onto that claim (folders without hard links: FAT and exFAT, many
// network and cloud mounts). Temporary files that saves of this host's programs left when they
// were killed are removed from the folder first.
#pragma once

#include <string>
#include <string_view>

#include "sheet_export/spreadsheet_app.h"

namespace sheet {

enum class XlsxResult {
  kWritten = 0,
  kFileExists = 1,    // the target name is taken; nothing was written
  kCannotCreate = 2,  // the file beside the target could not be made
  kWriteFailed = 3,   // the library could not write the workbook
  kLinkFailed = 4,    // the written file could not be given the target's name
};

// Writes `book` to `path`. On a failure `reason` (when given) receives the system's reason, such
// as "Read-only file system" or "No space left on device".
XlsxResult writeXlsx(const Workbook& book, const std::string& path, std::string* reason = nullptr);

// The calls that give the written file its name, in the order they are tried. Each answers 0
// or -1 with errno set, as the system's calls do. Tests put their own in to play a folder that
// refuses some of them; call only while no save runs.
struct NamingCalls {
  int (*renameNoReplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
};
// Puts `calls` in place and answers those they replace; the system's are in place at start.
NamingCalls setNamingCalls(NamingCalls calls);
NamingCalls systemNamingCalls();

// `text` as well-formed UTF-8 that every reader takes: each ill-formed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point past U+10FFFF) and
// each non-character (U+FDD0..U+FDEF, U+xxFFFE, U+xxFFFF) becomes U+FFFD; the rest is kept.
std::string wellFormedUtf8(std::string_view text);

}  // namespace sheet
