// Expectations on the workbooks the program exported: the files the host was asked to open,
// read back by an independent reader (openpyxl, through tests/support/read_xlsx.py), never from
// the program's memory.
#include <stdio.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scenario_runner/session.h"

#ifndef CREWLEDGER_SOURCE_DIR
#error "the scenario runner needs CREWLEDGER_SOURCE_DIR"
#endif

namespace scenario {
namespace {

// What the reader found in one file.
struct Look {
  // Defaults for a cell the reader gave no look for: General format, not bold, size 11, no fill,
  // no border on any side.
  std::string format = "General";
  bool bold = false;
  std::string size = "11";
  std::string fill = "none";                                  // RRGGBB
  std::string borders[4] = {"none", "none", "none", "none"};  // left, top, bottom, right
};
// Facts of one sheet, keyed by the address or column letters as the reader wrote them; a sheet
// with no `selection` line keeps A1.
struct SheetFacts {
  std::map<std::string, std::pair<std::string, std::string>> cells;  // address: kind, value
  std::map<std::string, Look> looks;
  std::map<std::string, double> widths;  // by column letters
  std::string selection = "A1";
};
struct FileFacts {
  std::string error;  // the reader's complaint; empty when it read the file
  std::vector<std::string> sheets;
  std::map<std::string, SheetFacts> bySheet;
};

// A trailing separator adds no empty last part, so "a|b|" gives two parts while "a||b" gives three
// with an empty middle; empty text gives none.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  return parts;
}

// The sheet a fact names (sheet names may hold blanks) and the rest of the line after it.
bool sheetAndRest(const FileFacts& f, const std::string& line, std::string& sheet,
                  std::string& rest) {
  // Takes the longest sheet name that starts the line and is followed by a blank, so with sheets
  // "Crew" and "Crew Hours" the line "Crew Hours B2 ..." goes to "Crew Hours", not to "Crew" with
  // rest "Hours B2 ...".
  std::size_t best = 0;
  for (const std::string& name : f.sheets) {
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ' ' && name.size() >= best) {
      best = name.size();
      sheet = name;
    }
  }
  // No listed sheet matched; while `sheets` is still empty every sheet fact is dropped, so only
  // facts after the `sheets` line are kept.
  if (best == 0) return false;
  rest = line.substr(best + 1);
  return true;
}

// A line is a kind word and a blank, then either the '|' separated sheet list or a sheet, an
// address or column, and the rest; lines without a blank, naming no listed sheet, or of an unknown
// kind are dropped.
void takeLine(FileFacts& f, const std::string& line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return;
  const std::string what = line.substr(0, blank);
  const std::string after = line.substr(blank + 1);
  if (what == "sheets") {
    f.sheets = split(after, '|');
    return;
  }
  std::string sheet, rest;
  if (!sheetAndRest(f, after, sheet, rest)) return;
  SheetFacts& s = f.bySheet[sheet];
  const std::size_t at = rest.find(' ');
  const std::string first = rest.substr(0, at);
  const std::string tail = at == std::string::npos ? std::string{} : rest.substr(at + 1);
  if (what == "selection") {
    s.selection = first;
  } else if (what == "width") {
    s.widths[first] = std::stod(tail);
  } else if (what == "cell") {
    // The kind is the first word of the tail and the value all the rest, blanks included; a kind
    // with no value stores an empty value.
    const std::size_t kindEnd = tail.find(' ');
    s.cells[first] = {tail.substr(0, kindEnd),
                      kindEnd == std::string::npos ? std::string{} : tail.substr(kindEnd + 1)};
  } else if (what == "look") {
    // A look needs exactly five parts (format, bold, size, fill, borders); otherwise no look is
    // stored and the cell reads as the default Look.
    const std::vector<std::string> parts = split(tail, '|');
    if (parts.size() != 5) return;
    Look& l = s.looks[first];
    l.format = parts[0];
    l.bold = parts[1] == "bold 1";
    // Drops the label before each value: five characters before size and fill, seven before the
    // border sides; missing sides stay "none" and sides past the fourth are ignored.
    l.size = parts[2].substr(5);
    l.fill = parts[3].substr(5);
    const std::vector<std::string> sides = split(parts[4].substr(7), ' ');
    for (std::size_t i = 0; i < 4 && i < sides.size(); ++i) l.borders[i] = sides[i];
  }
}

// Reads a file once; later expectations on it use what was read.
const FileFacts& factsOf(const std::string& path) {
  // The cache lasts the whole process and is keyed by path, so a path is read at most once, and a
  // failed read stays cached with its error.
  static std::map<std::string, FileFacts> read;
  if (const auto it = read.find(path); it != read.end()) return it->second;
  FileFacts& f = read[path];
  const std::string command = std::string("/usr/bin/python3 '") + CREWLEDGER_SOURCE_DIR +
                              "/tests/support/read_xlsx.py' '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    f.error = "the reader could not be started";
    return f;
  }
  std::string text;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // A nonzero reader status fails the whole file; the output, with stderr joined in, becomes the
  // error text that both expectations check first.
  if (pclose(pipe) != 0) {
    f.error = "the reader could not read " + path + ": " + text;
    return f;
  }
  for (const std::string& line : split(text, '\n')) takeLine(f, line);
  return f;
}

// One word when all four sides agree, else "mixed": {thin, thin, none, thin} gives "mixed".
std::string bordersText(const Look& l) {
  for (const std::string& side : l.borders)
    if (side != l.borders[0]) return "mixed";
  return l.borders[0];
}

// Up to 15 significant digits without trailing zeros, so 12.0 prints "12" and 8.43 prints "8.43".
std::string numberText(double n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", n);
  return text;
}

// Maps the reader's kind letter to the words `expect kind` accepts; a cell never listed has an
// empty kind and reads as empty.
std::string kindName(const std::string& kind) {
  if (kind == "s") return "text";
  if (kind == "n") return "number";
  if (kind == "e" || kind.empty()) return "empty";
  return "kind " + kind;  // a formula or another kind: never written
}
}  // namespace

Session::Outcome Session::expectWorkbooks(const Command& c) {
  const std::size_t opened = driver_->openedDocuments().size();
  return check(c, static_cast<long long>(opened) == *integerOf(c.args[0].text),
               std::to_string(opened) + " workbook(s) were exported");
}

// Numbered from 1 in the driver's order of opened documents; the verb table refuses numbers below
// 1, so 0, the newest, is never set here.
Session::Outcome Session::chooseWorkbook(const Command& c) {
  workbook_ = static_cast<int>(*integerOf(c.args[0].text));
  return Outcome::Done;
}

Session::Outcome Session::expectSheets(const Command& c) {
  const std::vector<std::string> opened = driver_->openedDocuments();
  // 0 reads the last opened: with three exported and workbook_ 2, opened[1] is read; a number
  // beyond the count fails with that count.
  const std::size_t n = workbook_ == 0 ? opened.size() : static_cast<std::size_t>(workbook_);
  if (n == 0 || n > opened.size())
    return check(c, false, std::to_string(opened.size()) + " workbook(s) were exported");
  const FileFacts& f = factsOf(opened[n - 1]);
  if (!f.error.empty()) return check(c, false, f.error);
  std::string shown;
  for (const std::string& name : f.sheets) shown += (shown.empty() ? "" : " ") + quote(name);
  std::vector<std::string> wanted;
  for (const Arg& a : c.args) wanted.push_back(a.text);
  return check(c, f.sheets == wanted, "the workbook's sheets are " + shown);
}

Session::Outcome Session::expectSheetCell(const Command& c) {
  const std::vector<std::string> opened = driver_->openedDocuments();
  const std::size_t n = workbook_ == 0 ? opened.size() : static_cast<std::size_t>(workbook_);
  if (n == 0 || n > opened.size())
    return check(c, false, std::to_string(opened.size()) + " workbook(s) were exported");
  const FileFacts& f = factsOf(opened[n - 1]);
  if (!f.error.empty()) return check(c, false, f.error);
  // A sheet missing from the list fails at once; a listed sheet with no lines of its own reads as
  // defaults.
  if (std::find(f.sheets.begin(), f.sheets.end(), c.args[0].text) == f.sheets.end())
    return check(c, false, "the workbook has no sheet " + quote(c.args[0].text));
  const auto found = f.bySheet.find(c.args[0].text);
  const SheetFacts sh = found == f.bySheet.end() ? SheetFacts{} : found->second;
  const std::string& where = c.args[1].text;

  if (c.verb == "expect selection")
    return check(c, sh.selection == where, "the selection is " + sh.selection);
  if (c.verb == "expect width") {
    const auto it = sh.widths.find(where);
    // 8.43 is taken when the reader gave no width for the column; the check holds when the width
    // is at least the wanted whole number.
    const double width = it == sh.widths.end() ? 8.43 : it->second;
    return check(c, width >= static_cast<double>(*integerOf(c.args[2].text)),
                 "column " + where + " is " + numberText(width) + " characters wide");
  }

  // A cell the reader did not report holds an empty value of empty kind and has the default look.
  const auto cellIt = sh.cells.find(where);
  const std::pair<std::string, std::string> cell =
      cellIt == sh.cells.end() ? std::pair<std::string, std::string>{} : cellIt->second;
  const auto lookIt = sh.looks.find(where);
  const Look look = lookIt == sh.looks.end() ? Look{} : lookIt->second;
  const std::string& wanted = c.args[2].text;
  if (c.verb == "expect cell")
    return check(c, cell.second == wanted, where + " holds " + quote(cell.second));
  if (c.verb == "expect format")
    return check(c, look.format == wanted, where + " is formatted " + quote(look.format));
  if (c.verb == "expect kind") {
    const std::string now = kindName(cell.first);
    return check(c, now == wanted, where + " holds " + now);
  }
  // expect style: every word must hold.
  const std::string now = std::string(look.bold ? "bold" : "notbold") + " size=" + look.size +
                          (look.fill == "none" ? " nofill" : " fill=" + look.fill) +
                          " border=" + bordersText(look);
  // Only the words the command names are checked, each narrowing `held`; keyed values compare as
  // exact text, while `now` prints the whole look for the failure text.
  bool held = true;
  for (std::size_t i = 2; i < c.args.size(); ++i) {
    const Arg& a = c.args[i];
    if (isWord(a, "bold")) held = held && look.bold;
    if (isWord(a, "notbold")) held = held && !look.bold;
    if (isWord(a, "nofill")) held = held && look.fill == "none";
    if (isWord(a, "noborder")) held = held && bordersText(look) == "none";
    if (a.hasKey && a.key == "fill") held = held && look.fill == a.text;
    if (a.hasKey && a.key == "border") held = held && bordersText(look) == a.text;
    if (a.hasKey && a.key == "size") held = held && look.size == a.text;
  }
  return check(c, held, where + " is " + now);
}

}  // namespace scenario
