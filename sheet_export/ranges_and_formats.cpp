// The range and cell-format operations of SpreadsheetAutomation. Every format operation acts
// on the current range (DIRANGE); without one it does nothing and shows no box.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "sheet_export/spreadsheet_automation.h"

namespace sheet {
namespace {

// The members reached by identifier, with the identifiers that name them in failure boxes.
struct Member {
  std::string_view name;
  int id;
};
// Each member's failure step is "Invoke (" followed by its id and ")". For example, "Font" is
// named "Invoke (146)".
constexpr Member kMembers[] = {
    {"Value", 6},
    {"Color", 99},
    {"ColorIndex", 97},
    {"Bold", 96},
    {"Italic", 101},
    {"Size", 104},
    {"Underline", 106},
    {"Name", 110},
    {"Count", 118},
    {"LineStyle", 119},
    {"Weight", 120},
    {"Interior", 129},
    {"HorizontalAlignment", 136},
    {"VerticalAlignment", 137},
    {"Font", 146},
    {"Item", 170},
    {"Subscript", 178},
    {"Superscript", 179},
    {"NumberFormat", 193},
    {"Select", 235},
    {"Address", 236},
    {"AutoFit", 237},
    {"Column", 240},
    {"Columns", 241},
    {"Row", 257},
    {"Rows", 258},
    {"WrapText", 276},
    {"Borders", 435},
    {"Merge", 564},
};

// The step a call of the member is named by in a failure box; a member not in the table is
// named by itself. The texts are made once: every row of a list reaches Address.
std::string_view invokeStep(std::string_view member) {
  // Built on the first call only; each text sits at the same index as its member in kMembers.
  static const auto steps = [] {
    std::array<std::string, std::size(kMembers)> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
      texts[i] = "Invoke (" + std::to_string(kMembers[i].id) + ")";
    return texts;
  }();
  // A linear match on the exact name. When nothing matches, the returned view points into the
  // caller's own text, so it must not outlive it.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (member == kMembers[i].name) return steps[i];
  }
  return member;
}

// Border indexes: the four edges, then the inside vertical and horizontal lines.
constexpr std::int32_t kEdgeLeft = 7, kEdgeTop = 8, kEdgeBottom = 9, kEdgeRight = 10,
                       kInsideVertical = 11, kInsideHorizontal = 12;

// The borders of a cell that a border index of the block sets; none where it sets nothing.
// At most two of a cell's borders belong to one border of a block; kept without the heap, as
// a border pass touches every cell of a large block.
struct CellBorders {
  // Two slots are enough: each case of bordersOf calls add at most twice.
  std::array<Border*, 2> at{};
  std::size_t n = 0;
  void add(Border* border) { at[n++] = border; }
  Border** begin() { return at.data(); }
  Border** end() { return at.data() + n; }
};

// An edge index touches only cells on that edge. An inside index sets both sides of each shared
// line. For columns 1 to 3 with kInsideVertical, column 1 gets its right side, column 2 both sides
// and column 3 its left side.
CellBorders bordersOf(CellLook& cell, std::int32_t index, const CellBlock& b, std::int32_t row,
                      std::int32_t column) {
  CellBorders out;
  switch (index) {
    case kEdgeLeft:
      if (column == b.firstColumn) out.add(&cell.left);
      break;
    case kEdgeTop:
      if (row == b.firstRow) out.add(&cell.top);
      break;
    case kEdgeBottom:
      if (row == b.lastRow) out.add(&cell.bottom);
      break;
    case kEdgeRight:
      if (column == b.lastColumn) out.add(&cell.right);
      break;
    case kInsideVertical:
      if (column > b.firstColumn) out.add(&cell.left);
      if (column < b.lastColumn) out.add(&cell.right);
      break;
    case kInsideHorizontal:
      if (row > b.firstRow) out.add(&cell.top);
      if (row < b.lastRow) out.add(&cell.bottom);
      break;
    // An unknown index sets no border on any cell.
    default:
      break;
  }
  return out;
}

// The cells one border of a block lies on: an edge's row or column, or the whole block for the
// inside lines.
CellBlock borderCells(std::int32_t index, const CellBlock& b) {
  // Writes for an edge are limited to its row or column, so a border pass does not visit the whole
  // block for one edge.
  switch (index) {
    case kEdgeLeft:
      return {b.firstRow, b.firstColumn, b.lastRow, b.firstColumn};
    case kEdgeTop:
      return {b.firstRow, b.firstColumn, b.firstRow, b.lastColumn};
    case kEdgeBottom:
      return {b.lastRow, b.firstColumn, b.lastRow, b.lastColumn};
    case kEdgeRight:
      return {b.firstRow, b.lastColumn, b.lastRow, b.lastColumn};
    default:
      return b;
  }
}

// The runtime's font styles that make a font bold, and those that make it italic.
constexpr std::int32_t kBoldStyles[] = {700, 8892, 4796, 12988};
// The bold and italic lists share 4796 and 12988; those styles set both.
constexpr std::int32_t kItalicStyles[] = {4096, 12288, 4496, 12688, 4796, 12988};
// Underline is a bit test on the style rather than a list lookup.
constexpr std::int32_t kUnderlineBit = 8192;
constexpr std::int32_t kUnderlineSingle = 2;

// A linear scan; the lists hold a handful of values.
template <std::size_t N>
bool among(const std::int32_t (&values)[N], std::int32_t v) {
  return std::find(std::begin(values), std::end(values), v) != std::end(values);
}

// A format parameter holds a value when it is neither blank nor zero.
bool holds(const std::optional<std::string>& p) {
  // Nothing, blanks, or a text that parses fully as zero (such as "0" or " 0.0") hold nothing. A
  // text that does not parse as a number, such as "dd", holds a value.
  if (!p) return false;
  const std::size_t first = p->find_first_not_of(' ');
  if (first == std::string::npos) return false;
  char* end = nullptr;
  const double n = std::strtod(p->c_str() + first, &end);
  const bool isZero = end != p->c_str() + first && *end == '\0' && n == 0;
  return !isZero;
}

// The length of `text` without its trailing blanks.
std::size_t trimmedSize(std::string_view text) {
  // Only spaces count as blanks; an all-blank text gives 0.
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : end + 1;
}

std::string trimmed(std::string_view text) {
  return std::string(text.substr(0, trimmedSize(text)));
}

// The result is built in a new string, so `to` may contain `from` without being replaced again.
void replaceAll(std::string& text, char from, std::string_view to) {
  std::string out;
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  text = std::move(out);
}

}  // namespace

// A failure is reported under the member's step name, for example "Invoke (435)" for Borders.
int SpreadsheetAutomation::reach(std::string_view member) {
  return check(IEXCELAPPLICATION->reach(member), invokeStep(member));
}

// The caller must already have checked DIRANGE: this form writes over the whole current block.
int SpreadsheetAutomation::writeCells(std::string_view member, LookChange change) {
  return writeCells(member, DIRANGE->block, std::move(change));
}

// The change runs for each cell of `cells` on DIRANGE's sheet and is given the cell, its row and
// its column.
int SpreadsheetAutomation::writeCells(std::string_view member, const CellBlock& cells,
                                      LookChange change) {
  return check(IEXCELAPPLICATION->modify(DIRANGE->sheet, cells, member, std::move(change)),
               invokeStep(member));
}

// Callers that test for an empty text keep their own default when the read fails.
std::string SpreadsheetAutomation::setting(std::int32_t index) {
  std::string value;
  (void)International(index, value);  // a failure has shown its box; the text stays empty
  return value;
}

int SpreadsheetAutomation::buildAddress(std::int32_t style, std::int32_t firstRow,
                                        std::int32_t firstColumn, std::int32_t lastRow,
                                        std::int32_t lastColumn, bool absolute,
                                        std::string& address) {
  // With no first row and no first column, the bounds of the last GoTo are used. If those are
  // unset too, there is no address.
  if (firstRow == 0 && firstColumn == 0) {
    firstRow = CURRRANGE[0];
    firstColumn = CURRRANGE[1];
    lastRow = CURRRANGE[2];
    lastColumn = CURRRANGE[3];
    if (firstRow == 0 && firstColumn == 0) return kMissing;
  }
  std::string text;
  const std::string dollar = absolute ? "$" : "";
  // Style 1 builds A1 text through the application and style 2 builds R1C1 text from the locale's
  // letters. Any other style yields an empty address with kDone.
  if (style == 1) {
    if (!IEXCELAPPLICATION) return kMissing;
    // Looked up once for every call, since each address makes up to two cellAddress calls.
    static const std::string_view addressStep = invokeStep("Address");
    const auto cellText = [&](std::int32_t row, std::int32_t column, std::string& out) {
      return check(IEXCELAPPLICATION->cellAddress(row, column, absolute, out), addressStep);
    };
    // No column means whole rows: rows 3 to 5 give "3:5", or "$3:$5" when absolute. With no last
    // row, one row gives "3:3".
    if (firstColumn == 0) {
      text = dollar + std::to_string(firstRow) + ":" + dollar +
             std::to_string(lastRow != 0 ? lastRow : firstRow);
    } else if (firstRow == 0) {
      // No row means whole columns. The row-1 address has its row part cut: "B1" becomes "B" and
      // "$B$1" becomes "$B", so columns 2 to 4 give "B:D".
      std::string first, last;
      if (int r = cellText(1, firstColumn, first); r != kDone) return r;
      if (int r = cellText(1, lastColumn != 0 ? lastColumn : firstColumn, last); r != kDone) {
        return r;
      }
      const std::size_t cut = absolute ? 2 : 1;  // the row part: "1" or "$1"
      text = first.substr(0, first.size() - cut) + ":" + last.substr(0, last.size() - cut);
    } else {
      // A missing last row or column takes the first's value: (2, 3, 0, 5) gives "C2:E2". With
      // neither, the address is a single cell.
      if (int r = cellText(firstRow, firstColumn, text); r != kDone) return r;
      if (lastRow != 0 || lastColumn != 0) {
        std::string last;
        if (int r = cellText(lastRow != 0 ? lastRow : firstRow,
                             lastColumn != 0 ? lastColumn : firstColumn, last);
            r != kDone) {
          return r;
        }
        text.append(":").append(last);
      }
    }
  } else if (style == 2) {
    const std::string& R = INTL.XLUPPERR;
    const std::string& C = INTL.XLUPPERC;
    // With the letters R and C, rows 2 to 4 give "R2:R4". A last row equal to the first gives just
    // "R2", and (2, 3, 4, 5) gives "R2C3:R4C5".
    if (firstColumn == 0) {
      text = R + std::to_string(firstRow);
      if (lastRow != 0 && lastRow != firstRow) text += ":" + R + std::to_string(lastRow);
    } else if (firstRow == 0) {
      text = C + std::to_string(firstColumn);
      if (lastColumn != 0 && lastColumn != firstColumn) {
        text += ":" + C + std::to_string(lastColumn);
      }
    } else {
      text = R + std::to_string(firstRow) + C + std::to_string(firstColumn);
      if (lastRow != 0 || lastColumn != 0) {
        text += ":" + R + std::to_string(lastRow != 0 ? lastRow : firstRow) + C +
                std::to_string(lastColumn != 0 ? lastColumn : firstColumn);
      }
    }
  }
  // Never cut: a cut address would name other cells ($J$10000 is not $J$1000).
  text.resize(trimmedSize(text));
  // `address` is replaced only on success; every failure above leaves it as it was.
  address = std::move(text);
  return kDone;
}

int SpreadsheetAutomation::rangeFromAddress(std::string_view address,
                                            std::unique_ptr<RangeRef>& range) {
  // The block is the one the application resolved, not the bounds that built the address.
  if (!IEXCELAPPLICATION || !IWORKSHEET) return kMissing;
  CellBlock block;
  if (int r = check(
          IEXCELAPPLICATION->range(IWORKSHEET, address.substr(0, trimmedSize(address)), block),
          "Range");
      r != kDone) {
    return r;
  }
  range = std::make_unique<RangeRef>(RangeRef{IWORKSHEET, block});
  return kDone;
}

// A failure to build the address becomes kFailed, while a failure to resolve it keeps its own
// code.
int SpreadsheetAutomation::rangeFromBounds(std::int32_t firstRow, std::int32_t firstColumn,
                                           std::int32_t lastRow, std::int32_t lastColumn,
                                           std::unique_ptr<RangeRef>& range) {
  std::string address;
  if (buildAddress(1, firstRow, firstColumn, lastRow, lastColumn, false, address) != kDone) {
    return kFailed;
  }
  return rangeFromAddress(address, range);
}

int SpreadsheetAutomation::getCell(std::int32_t row, std::int32_t column,
                                   std::unique_ptr<RangeRef>& cell) {
  // The cellAddress call only validates the row and column; the text it gives is not used, and the
  // cell is a one-cell block on DICELLS.
  if (!IEXCELAPPLICATION || !DICELLS) return kMissing;
  std::string address;
  if (int r =
          check(IEXCELAPPLICATION->cellAddress(row, column, false, address), invokeStep("Item"));
      r != kDone) {
    return r;
  }
  cell = std::make_unique<RangeRef>(RangeRef{DICELLS, {row, column, row, column}});
  return kDone;
}

int SpreadsheetAutomation::selectAddress(std::string_view address) {
  if (!IEXCELAPPLICATION) return kMissing;
  std::string text(address);
  // A locale list separator other than a comma replaces the commas, so "A1,C3" with ";" becomes
  // "A1;C3". A blank or unread setting keeps the commas.
  const std::string separator = setting(5);
  if (!trimmed(separator).empty() && separator != ",") replaceAll(text, ',', separator);
  std::unique_ptr<RangeRef> range;
  if (rangeFromAddress(text, range) != kDone) return kFailed;
  // The block and sheet are copied out before the range is moved into the current range.
  const CellBlock block = range->block;
  const SheetRef sheet = range->sheet;
  (void)setCurrentRange(std::move(range), false);
  // Any failed select is reported as kFailed, whatever code check gave.
  return check(IEXCELAPPLICATION->select(sheet, block), invokeStep("Select")) == kDone ? kDone
                                                                                       : kFailed;
}

int SpreadsheetAutomation::GoTo(std::int32_t firstRow, std::int32_t firstColumn,
                                std::int32_t lastRow, std::int32_t lastColumn, bool scroll) {
  (void)scroll;  // the stand-in has no window to scroll
  if (!IEXCELAPPLICATION) return kMissing;
  // All-zero bounds select every cell through DICELLS and set no block as the current range.
  if (firstRow == 0 && firstColumn == 0 && lastRow == 0 && lastColumn == 0) {
    if (!DICELLS) return kFailed;
    if (check(IEXCELAPPLICATION->select(DICELLS, {1, 1, kMaxRow, kMaxColumn}),
              invokeStep("Select")) != kDone) {
      return kFailed;
    }
    return setCurrentRange(nullptr, true);
  }
  // An upside-down block (rows 2 to 1: no data under a header) names no cells: there is then
  // no current range, so that the formats meant for it land nowhere rather than on other rows.
  if ((lastRow != 0 && lastRow < firstRow) || (lastColumn != 0 && lastColumn < firstColumn)) {
    // releaseRange clears DIRANGE, so every later format step returns early.
    releaseRange();
    return kFailed;
  }
  // The R1C1 text is used for the application's go-to. The current range is then resolved from an
  // A1 address of the same bounds.
  std::string reference;
  if (buildAddress(2, firstRow, firstColumn, lastRow, lastColumn, false, reference) != kDone ||
      !IWORKSHEET) {
    return kFailed;
  }
  CellBlock selected;
  if (check(IEXCELAPPLICATION->goTo(IWORKSHEET, reference, selected), "GoTo") != kDone) {
    return kFailed;
  }
  std::unique_ptr<RangeRef> range;
  if (int r = rangeFromBounds(firstRow, firstColumn, lastRow, lastColumn, range); r != kDone) {
    return r;
  }
  const int result = setCurrentRange(std::move(range), false);
  // The bounds are stored as passed, zeros included. buildAddress and setBorders read them later,
  // and only after both lookups have succeeded.
  CURRRANGE = {firstRow, firstColumn, lastRow, lastColumn};
  return result;
}

int SpreadsheetAutomation::UsedRange(std::int32_t firstRow, std::int32_t firstColumn,
                                     std::int32_t lastRow, std::int32_t lastColumn, bool scroll,
                                     std::int32_t* bounds, std::size_t count) {
  // Chart sheets have no used block. A failed query returns kCallFailed, which is kept apart from
  // the missing-object case.
  if (!IEXCELAPPLICATION || !IWORKSHEET || SHEETTYPE == kChartSheet) return kFailed;
  CellBlock used;
  if (check(IEXCELAPPLICATION->usedRange(IWORKSHEET, used), "UsedRange") != kDone) {
    return kCallFailed;
  }
  // A zero bound is taken from the used block. A given first row shrinks the count, so the last
  // row stays the used block's last row. With used rows 1 to 10 and first row 2, rows is 9 and the
  // last row is 10. With only a header in row 1, first row 2 gives 0 rows and a last row of 1,
  // which GoTo rejects.
  std::int32_t rows = used.lastRow - used.firstRow + 1;
  std::int32_t columns = used.lastColumn - used.firstColumn + 1;
  if (firstRow == 0) {
    firstRow = used.firstRow;
  } else {
    rows -= firstRow - used.firstRow;
  }
  if (firstColumn == 0) {
    firstColumn = used.firstColumn;
  } else {
    columns -= firstColumn - used.firstColumn;
  }
  if (lastRow == 0) lastRow = firstRow + rows - 1;
  if (lastColumn == 0) lastColumn = firstColumn + columns - 1;
  // The bounds are filled only for exactly four slots, and they are filled even when the GoTo
  // below fails.
  if (bounds && count == 4) {
    bounds[0] = firstRow;
    bounds[1] = firstColumn;
    bounds[2] = lastRow;
    bounds[3] = lastColumn;
  }
  return GoTo(firstRow, firstColumn, lastRow, lastColumn, scroll);
}

int SpreadsheetAutomation::setBorders(std::int32_t tableMode, std::int32_t lineStyle,
                                      std::int32_t weight, std::int32_t color) {
  if (!DIRANGE) return kFailed;
  // Mode 1 runs the four edges (7 to 10); mode 2 runs them plus both inside lines (11 and 12).
  if (tableMode != 1 && tableMode != 2) {
    showBox("Wrong parameter (table mode) passed!", "Error");
    return kMissing;
  }
  if (reach("Borders") != kDone) return kFailed;
  const CellBlock b = DIRANGE->block;
  const std::int32_t last = tableMode == 1 ? kEdgeRight : kInsideHorizontal;
  int result = kDone;
  for (std::int32_t index = kEdgeLeft; index <= last; ++index) {
    // Inside lines are skipped for a single row or column, judged by the bounds of the last GoTo.
    if (index == kInsideHorizontal && CURRRANGE[0] == CURRRANGE[2]) continue;
    if (index == kInsideVertical && CURRRANGE[1] == CURRRANGE[3]) continue;
    // When Item cannot be reached, this index is skipped and the next one still runs.
    if ((result = reach("Item")) != kDone) continue;
    // Kept by the sheet: everything it needs is held by value.
    const auto each = [index, b](auto set) {
      return [set, index, b](CellLook& cell, std::int32_t row, std::int32_t column) {
        for (Border* border : bordersOf(cell, index, b, row, column)) set(*border);
      };
    };
    const CellBlock cells = borderCells(index, b);
    result =
        writeCells("LineStyle", cells, each([lineStyle](Border& x) { x.lineStyle = lineStyle; }));
    // With no line, the weight and colour are not written; a colour of -1 leaves the colour.
    if (lineStyle == kLineNone) continue;
    result = writeCells("Weight", cells, each([weight](Border& x) { x.weight = weight; }));
    if (color != -1)
      result = writeCells("Color", cells, each([color](Border& x) { x.color = color; }));
  }
  // The value returned is that of the last write run, not of the first failure.
  return result;
}

int SpreadsheetAutomation::setInteriorColor(std::int32_t color, bool isPaletteIndex) {
  if (!DIRANGE || reach("Interior") != kDone) return kFailed;
  // A palette index sets only fillIndex. A colour of -1 clears the fill (fill -1, index 0); any
  // other value is an RGB fill.
  if (isPaletteIndex) {
    return writeCells("ColorIndex",
                      [=](CellLook& c, std::int32_t, std::int32_t) { c.fillIndex = color; });
  }
  if (color == -1) {
    return writeCells("ColorIndex", [](CellLook& c, std::int32_t, std::int32_t) {
      c.fill = -1;
      c.fillIndex = 0;
    });
  }
  return writeCells("Color", [=](CellLook& c, std::int32_t, std::int32_t) { c.fill = color; });
}

int SpreadsheetAutomation::setFont(std::string_view name, std::int32_t size, std::int32_t color,
                                   std::int32_t style, std::optional<bool> superscript,
                                   std::optional<bool> subscript) {
  if (!DIRANGE || reach("Font") != kDone) return kFailed;
  // Each write reports its own failure and the next one goes on.
  int result = kDone;
  // An empty name, size 0, colour 0 and style 0 each leave that part of the font. A colour of -1
  // writes 0, so black is asked for as -1.
  const SharedText fontName = trimmed(name);
  if (!fontName.empty()) {
    result = writeCells("Name",
                        [=](CellLook& c, std::int32_t, std::int32_t) { c.font.name = fontName; });
  }
  if (size != 0) {
    const SharedText sizeText = std::to_string(size);
    result = writeCells("Size",
                        [=](CellLook& c, std::int32_t, std::int32_t) { c.font.size = sizeText; });
  }
  if (color != 0) {
    const std::int32_t rgb = color == -1 ? 0 : color;
    result =
        writeCells("Color", [=](CellLook& c, std::int32_t, std::int32_t) { c.font.color = rgb; });
  }
  if (style != 0) {
    // A style writes bold, italic and underline together, so any it does not name are cleared.
    // setFont({}, 0, -1, 400) gives black with no bold, italic or underline.
    const bool bold = among(kBoldStyles, style);
    const bool italic = among(kItalicStyles, style);
    const std::int32_t underline = (style & kUnderlineBit) ? kUnderlineSingle : kUnderlineNone;
    result =
        writeCells("Bold", [=](CellLook& c, std::int32_t, std::int32_t) { c.font.bold = bold; });
    result = writeCells("Italic",
                        [=](CellLook& c, std::int32_t, std::int32_t) { c.font.italic = italic; });
    result = writeCells("Underline", [=](CellLook& c, std::int32_t, std::int32_t) {
      c.font.underline = underline;
    });
  }
  // An empty optional leaves the flag; a given one writes true or false.
  if (superscript) {
    result = writeCells("Superscript", [=](CellLook& c, std::int32_t, std::int32_t) {
      c.font.superscript = *superscript;
    });
  }
  if (subscript) {
    result = writeCells("Subscript", [=](CellLook& c, std::int32_t, std::int32_t) {
      c.font.subscript = *subscript;
    });
  }
  return result;
}

// Without a range the alignment and wrap setters return kMissing, while the other format steps
// return kFailed.
int SpreadsheetAutomation::setHorizontalAlignment(std::int32_t alignment) {
  if (!DIRANGE) return kMissing;
  return writeCells("HorizontalAlignment", [=](CellLook& c, std::int32_t, std::int32_t) {
    c.horizontalAlignment = alignment;
  });
}

int SpreadsheetAutomation::setVerticalAlignment(std::int32_t alignment) {
  if (!DIRANGE) return kMissing;
  return writeCells("VerticalAlignment", [=](CellLook& c, std::int32_t, std::int32_t) {
    c.verticalAlignment = alignment;
  });
}

int SpreadsheetAutomation::setWrapText(bool wrap) {
  if (!DIRANGE) return kMissing;
  return writeCells("WrapText", [=](CellLook& c, std::int32_t, std::int32_t) { c.wrap = wrap; });
}

int SpreadsheetAutomation::mergeCells(std::int32_t horizontal, std::int32_t vertical, bool wrap,
                                      bool keepAlerts, bool across) {
  if (!DIRANGE) return kMissing;
  // ShowAlert(false) runs before the merge and ShowAlert(true) after it, unless keepAlerts is set.
  if (!keepAlerts) (void)ShowAlert(false, false);  // a failure has shown its box
  int result = kDone;
  if (across) {
    // Across: each row of the block is merged on its own.
    const CellBlock b = DIRANGE->block;
    // Each row of the block is merged on its own, stopping at the first failure.
    for (std::int32_t r = b.firstRow; r <= b.lastRow && result == kDone; ++r) {
      if (check(IEXCELAPPLICATION->merge(DIRANGE->sheet, {r, b.firstColumn, r, b.lastColumn}),
                invokeStep("Merge")) != kDone) {
        result = kFailed;
      }
    }
  } else if (check(IEXCELAPPLICATION->merge(DIRANGE->sheet, DIRANGE->block), invokeStep("Merge")) !=
             kDone) {
    result = kFailed;
  }
  // Alignment and wrap are set whatever the merge gave; their results do not change the returned
  // value.
  if (!keepAlerts) (void)ShowAlert(true, false);
  (void)setHorizontalAlignment(horizontal);
  (void)setVerticalAlignment(vertical);
  (void)setWrapText(wrap);
  return result;
}

int SpreadsheetAutomation::setCellsFormat(std::int32_t type, std::string_view p1,
                                          std::optional<std::string> p2,
                                          std::optional<std::string> p3,
                                          std::optional<std::string> p4,
                                          std::optional<std::string> p5) {
  if (!DIRANGE) return kFailed;
  const std::string first(p1);
  // For the number types p1 is the number of decimals. For dates and times it is the first part,
  // where atoi of "mm" is 0 and unused.
  const int decimals = std::atoi(first.c_str());
  bool grouping = p2 && std::atoi(p2->c_str()) != 0;
  const std::string currency = p3 ? p3->substr(0, 20) : std::string{};
  const std::string decimalSeparator = INTL.XLDECIMALSEPARATOR.substr(0, 1);
  const std::string thousandsSeparator = INTL.XLTHOUSANDSSEPARATOR.substr(0, 1);
  // The pattern is built when called, so case 3's forced grouping applies. Grouping with 2
  // decimals and the separators "," and "." gives "#,##0.00"; no grouping and no decimals give
  // "0".
  const auto pattern = [&] {
    std::string p = grouping ? "#" + thousandsSeparator + "##0" : "0";
    if (decimals > 0) p += decimalSeparator + std::string(static_cast<std::size_t>(decimals), '0');
    return p;
  };

  std::string format;
  switch (type) {
    case 1:
      format = INTL.XLGENFORMATSTR;
      break;
    case 2:
      format = pattern();
      // P4 "1" adds a negative section and an empty zero section, so zeros show blank and text
      // shows as it is.
      if (p4 && trimmed(*p4) == "1") format += ";-" + pattern() + ";;@";
      break;
    case 3: {
      // Currency is always grouped. "$" becomes "[$$-409]", another text is bracketed, as in
      // "[$EUR]", and a blank uses the locale's currency code.
      grouping = true;
      const std::string symbol = trimmed(currency) == "$"     ? "[$$-409]"
                                 : !trimmed(currency).empty() ? "[$" + trimmed(currency) + "]"
                                                              : INTL.XLCURRENCYCODE;
      const std::string digit = INTL.XLCURRENCYPOSITIVE;
      // The locale digit places the symbol: 0 before, 1 after, 2 before with a space, 3 after with
      // an escaped space. Any other digit gives no symbol. Digit "2" with "[$EUR]" gives "[$EUR]
      // #,##0.00".
      format = digit == "0"   ? symbol + pattern()
               : digit == "1" ? pattern() + symbol
               : digit == "2" ? symbol + " " + pattern()
               : digit == "3" ? pattern() + "\\ " + symbol
                              : pattern();
      break;
    }
    case 4:
      format = "@";
      break;
    case 5:
    case 6: {
      const bool date = type == 5;
      const std::optional<std::string> first1 = first;
      // The separator is p4's first non-blank character when p4 holds a value, else locale setting
      // 17 for dates or 18 for times.
      const std::string separator =
          holds(p4) ? p4->substr(p4->find_first_not_of(' '), 1) : setting(date ? 17 : 18);
      // Parts holding nothing are skipped: ("dd", "mm", "yyyy", "/") gives "dd/mm/yyyy", and ("h",
      // "mm", "") gives "h:mm" with ":" as the separator.
      if (holds(first1)) format = trimmed(first);
      for (const auto* part : {&p2, &p3}) {
        if (!holds(*part)) continue;
        if (!format.empty()) format += separator;
        format += trimmed(**part);
      }
      // A 12-hour marker is added only to times, and only when p5 holds a value.
      if (!date && holds(p5)) format += " AM/PM";
      const std::int32_t base = date ? 19 : 22;
      const char codes[2][3] = {{'y', 'm', 'd'}, {'h', 'm', 's'}};
      // Each code letter becomes the locale's letter, from settings 19 to 21 for dates or 22 to 24
      // for times; an empty setting keeps the letter.
      for (int i = 0; i < 3; ++i) {
        const std::string local = setting(base + i);
        if (!local.empty()) replaceAll(format, codes[date ? 0 : 1][i], local);
      }
      break;
    }
    case 7:
      format = pattern() + "%";
      break;
    // An unknown type shows a box and writes nothing.
    default:
      showBox("Incorrect cells format type passed!", "Error");
      return kMissing;
  }
  return setNumberFormat(format);
}

int SpreadsheetAutomation::setNumberFormat(std::string_view format) {
  if (!DIRANGE) return kFailed;
  // Trailing blanks go, and one SharedText is captured by every cell's change.
  const SharedText text = trimmed(format);
  return writeCells("NumberFormat",
                    [=](CellLook& c, std::int32_t, std::int32_t) { c.numberFormat = text; });
}

int SpreadsheetAutomation::AutoFit(std::int32_t what) {
  if (!DIRANGE) return kFailed;
  int result = kDone;
  // 0 fits columns, 1 fits rows and 2 fits both, where the rows' result is returned. Any other
  // value fits nothing and returns kDone.
  if (what == 0 || what == 2) {
    if (reach("Columns") != kDone) return kFailed;
    result = check(IEXCELAPPLICATION->autoFitColumns(DIRANGE->sheet, DIRANGE->block),
                   invokeStep("AutoFit")) == kDone
                 ? kDone
                 : kFailed;
  }
  if (what == 1 || what == 2) {
    if (reach("Rows") != kDone) return kFailed;
    result = check(IEXCELAPPLICATION->autoFitRows(DIRANGE->sheet, DIRANGE->block),
                   invokeStep("AutoFit")) == kDone
                 ? kDone
                 : kFailed;
  }
  return result;
}

}  // namespace sheet
