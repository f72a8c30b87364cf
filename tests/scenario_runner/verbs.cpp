/*
 * Maps each verb name to a usage line, a test of the argument shapes, and the Session member that
 * carries it out, and looks verbs up by name. Several names share one member, which tells them
 * apart by the command's verb, as expectSheetCell does for the sheet expectations. The predicates
 * above the table check only counts, quoting, keys, integers and cell addresses; what the values
 * mean is left to the members. Names may hold a blank, like "expect cell", and are matched whole.
 */
#include "scenario_runner/verbs.h"

namespace scenario {
namespace {

using Args = std::vector<Arg>;

// For verbs that take no arguments at all.
bool none(const Args& a) { return a.empty(); }
// Also true when nothing follows `from`, so `expect procedures` with no names passes this test.
bool allQuoted(const Args& a, std::size_t from) {
  for (std::size_t i = from; i < a.size(); ++i)
    if (!isQuoted(a[i])) return false;
  return true;
}
// Needs at least one argument from `from`, each keyed with a non-empty key.
bool allAssignments(const Args& a, std::size_t from) {
  if (a.size() <= from) return false;
  for (std::size_t i = from; i < a.size(); ++i)
    if (!a[i].hasKey || a[i].key.empty()) return false;
  return true;
}
// At least one argument, each accepted by isTarget.
bool allTargets(const Args& a) {
  bool ok = !a.empty();
  for (const Arg& t : a) ok = ok && isTarget(t);
  return ok;
}
// At least one name; keyed arguments and empty text are refused.
bool fileNames(const Args& a) {
  bool ok = !a.empty();
  for (const Arg& name : a) ok = ok && !name.hasKey && !name.text.empty();
  return ok;
}
// A use name then a number of at least 1, as in `tab ?USE 2`; 0 and negatives are refused.
bool useAndRow(const Args& a) {
  return a.size() == 2 && isUseName(a[0]) && isInteger(a[1]) && *integerOf(a[1].text) >= 1;
}
// Any integers, negatives included, for move and resize.
bool twoIntegers(const Args& a) { return a.size() == 2 && isInteger(a[0]) && isInteger(a[1]); }
bool oneProcedure(const Args& a) { return a.size() == 1 && isBare(a[0]); }
// A page from 1, then at least one quoted text.
bool pageAndTexts(const Args& a) {
  return a.size() >= 2 && isInteger(a[0]) && *integerOf(a[0].text) >= 1 && allQuoted(a, 1);
}

// A cell address (A1, AB12), a block (A2:C5), or column letters.
bool isColumn(std::string_view t) {
  // One to three capital letters: "C" and "AB" pass, "c" and "ABCD" fail.
  if (t.empty() || t.size() > 3) return false;
  for (const char ch : t)
    if (ch < 'A' || ch > 'Z') return false;
  return true;
}
// Letters up to the first digit must form a column and the rest must be only digits of a row from
// 1: "AB12" splits into "AB" and 12, while "A0", "12" and "A1B" fail.
bool isCell(std::string_view t) {
  const std::size_t digits = t.find_first_of("0123456789");
  if (digits == std::string_view::npos || !isColumn(t.substr(0, digits))) return false;
  const auto row = integerOf(t.substr(digits));
  return row && *row >= 1 &&
         t.substr(digits).find_first_not_of("0123456789") == std::string_view::npos;
}
// One cell, or two cells around a colon: "A2:C5" passes, "A2:" fails because its empty second part
// is no cell.
bool isBlock(std::string_view t) {
  const std::size_t colon = t.find(':');
  return colon == std::string_view::npos
             ? isCell(t)
             : isCell(t.substr(0, colon)) && isCell(t.substr(colon + 1));
}
// A quoted sheet and a bare single cell; later arguments are left to the caller, and blocks are
// not accepted here.
bool sheetCell(const Args& a) {
  return a.size() >= 2 && isQuoted(a[0]) && isBare(a[1]) && isCell(a[1].text);
}
bool sheetCellText(const Args& a) { return a.size() == 3 && sheetCell(a) && isQuoted(a[2]); }
// Keyed words must be fill, border or size with any value; bare words must be one of the four
// flags expectSheetCell checks.
bool styleWord(const Arg& a) {
  if (a.hasKey) return a.key == "fill" || a.key == "border" || a.key == "size";
  return isWord(a, "bold") || isWord(a, "notbold") || isWord(a, "nofill") || isWord(a, "noborder");
}

}  // namespace

// A friend of Session: the rows name its private members.
std::span<const Verb> verbTable() {
  using S = Session;

  // clang-format off
  static constexpr Verb kVerbs[] = {
  // Actions.
  {"today", "today 2024-03-14",
   [](const Args& a) { return a.size() == 1 && isBare(a[0]) && isoDay(a[0].text).has_value(); },
   &S::setClock},
  {"time", "time 23:59:58",
   [](const Args& a) { return a.size() == 1 && isBare(a[0]) && isoTime(a[0].text).has_value(); },
   &S::setClock},
  {"insert", "insert LABEL FIELD=VALUE ...",
   [](const Args& a) { return a.size() >= 2 && isBare(a[0]) && allAssignments(a, 1); },
   &S::insertFixture},
  {"write", "write NAME \"line|line\"",
   [](const Args& a) {
     // The file name must be neither keyed nor empty; its content comes as one quoted argument.
     return a.size() == 2 && !a[0].hasKey && !a[0].text.empty() && isQuoted(a[1]);
   },
   &S::writeFile},
  {"start", "start", none, &S::startProgram},
  {"window", "window PROCEDURE [N]",
   [](const Args& a) {
     // An optional window number from 1; the procedure must be bare and must not pass as a use
     // name.
     return (a.size() == 1 || (a.size() == 2 && isInteger(a[1]) && *integerOf(a[1].text) >= 1)) &&
            isBare(a[0]) && !isUseName(a[0]);
   },
   &S::chooseWindow},
  {"focus", "focus", none, &S::focusWindow},
  {"press", "press ?USE | press \"toolbar text\"",
   [](const Args& a) { return a.size() == 1 && isTarget(a[0]); }, &S::controlInput},
  {"enter", "enter ?USE",
   [](const Args& a) { return a.size() == 1 && isUseName(a[0]); }, &S::enterControl},
  {"type", "type ?USE \"text\"",
   [](const Args& a) { return a.size() == 2 && isUseName(a[0]) && isQuoted(a[1]); },
   &S::controlInput},
  {"key", "key ?USE \"text\" | key ?USE Backspace|Enter|Ctrl+Enter|Shift+Enter|Ctrl+H|Ctrl+'|...|NUMBER",
   [](const Args& a) {
     // Quoted text must not be empty; a bare argument must be a name keyByName knows.
     return a.size() == 2 && isUseName(a[0]) &&
            (isQuoted(a[1]) ? !a[1].text.empty() : isBare(a[1]) && keyByName(a[1].text));
   },
   &S::controlInput},
  {"tab", "tab ?USE N", useAndRow, &S::controlInput},
  {"select", "select ?USE N", useAndRow, &S::controlInput},
  {"dblclick", "dblclick ?USE N", useAndRow, &S::controlInput},
  {"popup", "popup ?USE \"&Item\"",
   [](const Args& a) { return a.size() == 2 && isUseName(a[0]) && isQuoted(a[1]); },
   &S::choosePopup},
  {"close", "close", none, &S::placeWindow},
  {"move", "move X Y", twoIntegers, &S::placeWindow},
  {"resize", "resize X Y", twoIntegers, &S::placeWindow},
  {"maximize", "maximize", none, &S::placeWindow},
  {"minimize", "minimize", none, &S::placeWindow},
  {"restore", "restore", none, &S::placeWindow},
  {"answer", "answer Yes|No|OK|Cancel|Abort|Retry|Ignore",
   [](const Args& a) { return a.size() == 1 && isBare(a[0]) && buttonByName(a[0].text); },
   &S::answerBox},
  {"calendar", "calendar 2024-02-01 | calendar cancel",
   [](const Args& a) {
     // Either a bare ISO day or the word cancel.
     return a.size() == 1 && isBare(a[0]) && (isoDay(a[0].text) || isWord(a[0], "cancel"));
   },
   &S::answerCalendar},
  {"choose", "choose \"file\" | choose cancel",
   [](const Args& a) { return a.size() == 1 && (isQuoted(a[0]) || isWord(a[0], "cancel")); },
   &S::answerFileDialog},
  {"preview", "preview print [PAGE] | preview current | preview close",
   [](const Args& a) {
     // preview print takes an optional page from 1, current and close take nothing more, and any
     // other first word fails.
     if (a.empty() || !isBare(a[0])) return false;
     if (isWord(a[0], "print"))
       return a.size() == 1 || (a.size() == 2 && isInteger(a[1]) && *integerOf(a[1].text) >= 1);
     return a.size() == 1 && (isWord(a[0], "current") || isWord(a[0], "close"));
   },
   &S::previewAction},
  {"wait", "wait SECONDS",
   [](const Args& a) { return a.size() == 1 && isBare(a[0]) && hundredthsOf(a[0].text); },
   &S::waitClock},
  {"exit", "exit", none, &S::exitProgram},
  {"call", "call PROCEDURE [MEMBER]",
   [](const Args& a) {
     // The member number may be any integer here, unlike the window number above.
     return (a.size() == 1 || (a.size() == 2 && isInteger(a[1]))) && isBare(a[0]) &&
            !isUseName(a[0]);
   },
   &S::callProcedure},

  // Expectations.
  {"expect message", "expect message \"TITLE\" [\"TEXT\"]",
   [](const Args& a) { return (a.size() == 1 || a.size() == 2) && allQuoted(a, 0); },
   &S::expectMessage},
  {"expect nomessage", "expect nomessage", none, &S::expectMessage},
  {"expect calendar", "expect calendar \"TITLE\" 2024-06-10",
   [](const Args& a) {
     // A quoted title, then a bare ISO day.
     return a.size() == 2 && isQuoted(a[0]) && isBare(a[1]) && isoDay(a[1].text);
   },
   &S::expectCalendar},
  {"expect ended", "expect ended", none, &S::expectEnded},
  {"expect window", "expect window PROCEDURE [\"TITLE\"]",
   [](const Args& a) {
     // A bare procedure alone, or followed by one quoted title.
     return (a.size() == 1 && isBare(a[0])) || (a.size() == 2 && isBare(a[0]) && isQuoted(a[1]));
   },
   &S::expectWindows},
  {"expect closed", "expect closed PROCEDURE", oneProcedure, &S::expectWindows},
  {"expect rows", "expect rows ?USE N",
   [](const Args& a) { return a.size() == 2 && isUseName(a[0]) && isInteger(a[1]); },
   &S::expectListValue},
  {"expect row", "expect row ?USE N \"cell\" ...",
   [](const Args& a) {
     // At least one quoted cell text follows the row number.
     return a.size() >= 3 && isUseName(a[0]) && isInteger(a[1]) && allQuoted(a, 2);
   },
   &S::expectListValue},
  {"expect selected", "expect selected ?USE N",
   [](const Args& a) { return a.size() == 2 && isUseName(a[0]) && isInteger(a[1]); },
   &S::expectSelected},
  {"expect header", "expect header ?USE N \"text\"",
   [](const Args& a) {
     // Reuses useAndRow on the first two arguments, so the header number must be at least 1, then
     // one quoted text.
     return a.size() == 3 && useAndRow({a[0], a[1]}) && isQuoted(a[2]);
   },
   &S::expectHeader},
  {"expect value", "expect value ?USE \"text\"",
   [](const Args& a) { return a.size() == 2 && isUseName(a[0]) && isQuoted(a[1]); },
   &S::expectListValue},
  {"expect focus", "expect focus ?USE",
   [](const Args& a) { return a.size() == 1 && isUseName(a[0]); }, &S::expectFocus},
  {"expect hidden", "expect hidden ?USE|\"toolbar text\" ...", allTargets, &S::expectControls},
  {"expect shown", "expect shown ?USE|\"toolbar text\" ...", allTargets, &S::expectControls},
  {"expect enabled", "expect enabled ?USE|\"toolbar text\" ...", allTargets, &S::expectControls},
  {"expect disabled", "expect disabled ?USE|\"toolbar text\" ...", allTargets,
   &S::expectControls},
  {"expect wallpaper", "expect wallpaper \"image\"",
   [](const Args& a) { return a.size() == 1 && isQuoted(a[0]); }, &S::expectWallpaper},
  {"expect status", "expect status ZONE \"text\"",
   [](const Args& a) {
     // Status zones count from 1.
     return a.size() == 2 && isInteger(a[0]) && *integerOf(a[0].text) >= 1 && isQuoted(a[1]);
   },
   &S::expectStatus},
  {"expect record", "expect record LABEL FIELD=VALUE ...",
   [](const Args& a) { return a.size() >= 2 && isBare(a[0]) && allAssignments(a, 1); },
   &S::expectRecords},
  {"expect count", "expect count LABEL N",
   [](const Args& a) { return a.size() == 2 && isBare(a[0]) && isInteger(a[1]); },
   &S::expectRecords},
  {"expect file", "expect file NAME ...", fileNames, &S::expectFiles},
  {"expect nofile", "expect nofile NAME ...", fileNames, &S::expectFiles},
  {"expect ini",
   "expect ini \"SECTION\" \"KEY\" \"VALUE\"|none|any | expect ini \"SECTION\" none",
   [](const Args& a) {
     // Two forms: a quoted section with none, or section, key and a value that is quoted, none or
     // any.
     return (a.size() == 2 && isQuoted(a[0]) && isWord(a[1], "none")) ||
            (a.size() == 3 && isQuoted(a[0]) && isQuoted(a[1]) &&
             (isQuoted(a[2]) || isWord(a[2], "none") || isWord(a[2], "any")));
   },
   &S::expectIni},
  {"expect procedures", "expect procedures \"NAME\" ...",
   [](const Args& a) { return allQuoted(a, 0); }, &S::expectProcedures},
  {"expect preview", "expect preview \"JOB NAME\" PAGES",
   [](const Args& a) { return a.size() == 2 && isQuoted(a[0]) && isInteger(a[1]); },
   &S::expectPreview},
  {"expect page", "expect page N \"text\" ...", pageAndTexts, &S::expectPage},
  {"expect notonpage", "expect notonpage N \"text\" ...", pageAndTexts, &S::expectPage},
  {"expect printed", "expect printed PAGES",
   [](const Args& a) { return a.size() == 1 && isInteger(a[0]); }, &S::expectPrinted},
  {"expect position", "expect position X Y [WIDTH HEIGHT]",
   [](const Args& a) {
     // Two integers, or four with the size; three are refused.
     return (a.size() == 2 || a.size() == 4) && isInteger(a[0]) && isInteger(a[1]) &&
            (a.size() == 2 || (isInteger(a[2]) && isInteger(a[3])));
   },
   &S::expectPosition},
  {"expect place", "expect place ?USE X Y WIDTH HEIGHT",
   [](const Args& a) {
     return a.size() == 5 && isUseName(a[0]) && isInteger(a[1]) && isInteger(a[2]) &&
            isInteger(a[3]) && isInteger(a[4]);
   },
   &S::expectPlace},
  {"expect workbooks", "expect workbooks N",
   [](const Args& a) { return a.size() == 1 && isInteger(a[0]); }, &S::expectWorkbooks},
  {"expect workbook", "expect workbook N",
   [](const Args& a) { return a.size() == 1 && isInteger(a[0]) && *integerOf(a[0].text) >= 1; },
   &S::chooseWorkbook},
  {"expect sheets", "expect sheets \"SHEET\" ...",
   [](const Args& a) { return !a.empty() && allQuoted(a, 0); }, &S::expectSheets},
  {"expect cell", "expect cell \"SHEET\" A1 \"value\"", sheetCellText, &S::expectSheetCell},
  {"expect format", "expect format \"SHEET\" C2 \"dd/mmm/yyyy\"", sheetCellText,
   &S::expectSheetCell},
  {"expect style", "expect style \"SHEET\" A1 bold|notbold fill=D3D3D3|nofill border=thin|noborder size=11 ...",
   [](const Args& a) {
     // At least one style word after sheet and cell; the loop stops at the first argument
     // styleWord refuses.
     bool ok = a.size() >= 3 && sheetCell(a);
     for (std::size_t i = 2; ok && i < a.size(); ++i) ok = styleWord(a[i]);
     return ok;
   },
   &S::expectSheetCell},
  {"expect selection", "expect selection \"SHEET\" A2:A5",
   [](const Args& a) { return a.size() == 2 && isQuoted(a[0]) && isBare(a[1]) && isBlock(a[1].text); },
   &S::expectSheetCell},
  {"expect kind", "expect kind \"SHEET\" A2 text|number|empty",
   [](const Args& a) {
     // These words are the ones kindName produces.
     return a.size() == 3 && sheetCell(a) &&
            (isWord(a[2], "text") || isWord(a[2], "number") || isWord(a[2], "empty"));
   },
   &S::expectSheetCell},
  {"expect width", "expect width \"SHEET\" C 11",
   [](const Args& a) {
     // Column letters only, not a cell; the number is the least width expectSheetCell accepts.
     return a.size() == 3 && isQuoted(a[0]) && isBare(a[1]) && isColumn(a[1].text) &&
            isInteger(a[2]);
   },
   &S::expectSheetCell},
};
  // clang-format on
  return kVerbs;
}

// Scans the table in order and returns the first row with exactly this name, or null for an
// unknown verb.
const Verb* findVerb(std::string_view name) {
  for (const Verb& v : verbTable())
    if (v.name == name) return &v;
  return nullptr;
}

}  // namespace scenario
