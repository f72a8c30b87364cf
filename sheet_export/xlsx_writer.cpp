#include "sheet_export/xlsx_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace sheet {
namespace {

// The application's colours are colour references (red in the low byte); the library wants
// 0xRRGGBB, where 0 means "no colour", so black has its own value.
lxw_color_t libraryColor(std::int32_t ref) {
  const std::uint32_t r = ref & 0xFF, g = (ref >> 8) & 0xFF, b = (ref >> 16) & 0xFF;
  const std::uint32_t rgb = (r << 16) | (g << 8) | b;
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

constexpr std::int32_t kContinuous = 1, kDash = -4115, kDot = -4118, kDouble = -4119, kDashDot = 4,
                       kDashDotDot = 5, kSlantDashDot = 13;
constexpr std::int32_t kHairline = 1, kThin = 2, kMedium = -4138, kThick = 4;

// A border's line style and weight as the library's style: a thin and a medium variant of
// each pattern, continuous lines in all four weights.
struct BorderStyle {
  std::int32_t lineStyle;
  std::uint8_t thin, medium;
};
constexpr BorderStyle kBorderStyles[] = {
    {kContinuous, LXW_BORDER_THIN, LXW_BORDER_MEDIUM},
    {kDash, LXW_BORDER_DASHED, LXW_BORDER_MEDIUM_DASHED},
    {kDot, LXW_BORDER_DOTTED, LXW_BORDER_DOTTED},
    {kDouble, LXW_BORDER_DOUBLE, LXW_BORDER_DOUBLE},
    {kDashDot, LXW_BORDER_DASH_DOT, LXW_BORDER_MEDIUM_DASH_DOT},
    {kDashDotDot, LXW_BORDER_DASH_DOT_DOT, LXW_BORDER_MEDIUM_DASH_DOT_DOT},
    {kSlantDashDot, LXW_BORDER_SLANT_DASH_DOT, LXW_BORDER_SLANT_DASH_DOT},
};

std::uint8_t libraryBorder(const Border& border) {
  if (border.lineStyle == kLineNone) return LXW_BORDER_NONE;
  if (border.lineStyle == kContinuous && border.weight == kHairline) return LXW_BORDER_HAIR;
  if (border.lineStyle == kContinuous && border.weight == kThick) return LXW_BORDER_THICK;
  for (const BorderStyle& s : kBorderStyles) {
    if (s.lineStyle == border.lineStyle) return border.weight == kMedium ? s.medium : s.thin;
  }
  return LXW_BORDER_THIN;
}

// What of a cell's look goes into the file; equal looks share one library format.
using Look =
    std::tuple<SharedText, bool, std::int32_t, std::uint8_t, std::int32_t, std::uint8_t,
               std::int32_t, std::uint8_t, std::int32_t, std::uint8_t, std::int32_t, SharedText>;

Look lookOf(const Cell& c) {
  return {c.numberFormat, c.font.bold,
          c.fill,         libraryBorder(c.left),
          c.left.color,   libraryBorder(c.top),
          c.top.color,    libraryBorder(c.bottom),
          c.bottom.color, libraryBorder(c.right),
          c.right.color,  c.font.size};
}

bool isPlain(const Look& look) { return look == lookOf(Cell{}); }

lxw_format* formatFor(lxw_workbook* wb, std::map<Look, lxw_format*>& made, const Look& look) {
  if (isPlain(look)) return nullptr;
  if (auto it = made.find(look); it != made.end()) return it->second;
  lxw_format* f = workbook_add_format(wb);
  const auto& [numberFormat, bold, fill, l, lc, t, tc, b, bc, r, rc, size] = look;
  if (numberFormat != "General") format_set_num_format(f, numberFormat.c_str());
  if (bold) format_set_bold(f);
  // A size the application could not have taken (not a number) leaves the book's own.
  if (size != CellFont{}.size) {
    char* end = nullptr;
    const double points = std::strtod(size.c_str(), &end);
    if (end != size.c_str() && *end == '\0' && points > 0) format_set_font_size(f, points);
  }
  if (fill != -1) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_fg_color(f, libraryColor(fill));
  }
  const std::tuple<void (*)(lxw_format*, std::uint8_t), void (*)(lxw_format*, lxw_color_t),
                   std::uint8_t, std::int32_t>
      sides[] = {{format_set_left, format_set_left_color, l, lc},
                 {format_set_top, format_set_top_color, t, tc},
                 {format_set_bottom, format_set_bottom_color, b, bc},
                 {format_set_right, format_set_right_color, r, rc}};
  for (const auto& [setStyle, setColor, style, color] : sides) {
    if (style == LXW_BORDER_NONE) continue;
    setStyle(f, style);
    setColor(f, libraryColor(color));
  }
  made.emplace(look, f);
  return f;
}

// Whether two cells look alike in the file: what lookOf holds, compared in place.
bool sameLook(const Cell& a, const Cell& b) {
  return a.numberFormat == b.numberFormat && a.font.bold == b.font.bold && a.fill == b.fill &&
         a.left == b.left && a.top == b.top && a.bottom == b.bottom && a.right == b.right &&
         a.font.size == b.font.size;
}

// Writes the cells, widths and selection of one sheet; false when the library refuses a cell.
bool writeSheet(lxw_workbook* wb, lxw_worksheet* ws, const Sheet& sheet,
                std::map<Look, lxw_format*>& made) {
  // Neighbours mostly look alike (a column's cells, a row of the header): the last cell's
  // format is taken again without building and looking up its look.
  const Cell* last = nullptr;
  lxw_format* lastFormat = nullptr;
  for (const auto& [at, cell] : sheet.cells) {
    const lxw_row_t row = at.first - 1;
    const lxw_col_t col = static_cast<lxw_col_t>(at.second - 1);
    lxw_format* f = last && sameLook(*last, cell) ? lastFormat : formatFor(wb, made, lookOf(cell));
    last = &cell;
    lastFormat = f;
    lxw_error e = LXW_NO_ERROR;
    switch (cell.value.kind) {
      case CellValue::Kind::Number:
        e = worksheet_write_number(ws, row, col, cell.value.number, f);
        break;
      case CellValue::Kind::Text:
        // Always a string: a text that starts with "=" stays that text.
        e = worksheet_write_string(ws, row, col, cell.value.text.c_str(), f);
        break;
      case CellValue::Kind::Empty:
        if (f) e = worksheet_write_blank(ws, row, col, f);
        break;
    }
    if (e != LXW_NO_ERROR) return false;
  }
  for (const auto& [column, width] : sheet.columnWidths) {
    const auto c = static_cast<lxw_col_t>(column - 1);
    if (worksheet_set_column(ws, c, c, width, nullptr) != LXW_NO_ERROR) return false;
  }
  const CellBlock& s = sheet.selection;
  worksheet_set_selection(ws, s.firstRow - 1, static_cast<lxw_col_t>(s.firstColumn - 1),
                          s.lastRow - 1, static_cast<lxw_col_t>(s.lastColumn - 1));
  return true;
}

XlsxResult writeTo(const Workbook& book, const std::string& file) {
  lxw_workbook* wb = workbook_new(file.c_str());
  if (!wb) return XlsxResult::kWriteFailed;
  std::map<Look, lxw_format*> made;
  bool ok = true;
  for (const SheetRef& sheet : book.sheets) {
    // Chart sheets hold no cells here; only worksheets go into the file.
    if (sheet->type != kWorksheet) continue;
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet->name.c_str());
    if (!ws || !writeSheet(wb, ws, *sheet, made)) {
      ok = false;
      break;
    }
    if (sheet == book.active) worksheet_activate(ws);
  }
  // Closing writes the file and frees the workbook whether or not it was written. The library
  // stamps the file's creation time through gmtime(), whose result is shared by the whole
  // process, so two windows saving at once take turns here.
  static std::mutex closing;  // guards the library's use of gmtime() in workbook_close
  lxw_error closed;
  {
    std::lock_guard lock(closing);
    closed = workbook_close(wb);
  }
  return ok && closed == LXW_NO_ERROR ? XlsxResult::kWritten : XlsxResult::kWriteFailed;
}

}  // namespace

XlsxResult writeXlsx(const Workbook& book, const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return XlsxResult::kFileExists;
  // The library opens its file for writing over; it gets a new name of our own, and link()
  // then claims the target only if nobody has taken it meanwhile.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return XlsxResult::kCannotCreate;
  if (close(fd) != 0) {
    unlink(temp.c_str());
    return XlsxResult::kCannotCreate;
  }
  XlsxResult result = writeTo(book, temp);
  if (result == XlsxResult::kWritten && link(temp.c_str(), path.c_str()) != 0) {
    result = errno == EEXIST ? XlsxResult::kFileExists : XlsxResult::kLinkFailed;
  }
  // A temporary name left behind is only a second name for the written file, or the rest of a
  // failed write; the target is what it would have been either way, so the result stands, and
  // the leftover is named for whoever tidies the folder.
  if (unlink(temp.c_str()) != 0)
    std::fprintf(stderr, "Crew Ledger: could not remove %s: %s\n", temp.c_str(),
                 std::strerror(errno));
  return result;
}

}  // namespace sheet
