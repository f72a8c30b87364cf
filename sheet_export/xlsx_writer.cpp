#include "sheet_export/xlsx_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "runtime/store/on_disk.h"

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

Look lookOf(const CellLook& c) {
  return {c.numberFormat, c.font.bold,
          c.fill,         libraryBorder(c.left),
          c.left.color,   libraryBorder(c.top),
          c.top.color,    libraryBorder(c.bottom),
          c.bottom.color, libraryBorder(c.right),
          c.right.color,  c.font.size};
}

bool isPlain(const Look& look) { return look == lookOf(CellLook{}); }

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

// Whether every byte is below 0x80: eight bytes at a time.
bool plainAscii(std::string_view text) {
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if ((w & kTop) != 0) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

lxw_error writeValue(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const CellValue& value,
                     lxw_format* f) {
  switch (value.kind) {
    case CellValue::Kind::Number:
      return worksheet_write_number(ws, row, col, value.number, f);
    case CellValue::Kind::Text:
      // Always a string: a text that starts with "=" stays that text. Bytes another tool
      // wrote into the data are no reason for a file that no reader opens.
      // Nearly every text is plain ASCII, which is well formed as it stands: written without
      // a copy.
      if (plainAscii(value.text))
        return worksheet_write_string(ws, row, col, value.text.c_str(), f);
      return worksheet_write_string(ws, row, col, wellFormedUtf8(value.text).c_str(), f);
    case CellValue::Kind::Empty:
      break;
  }
  return f ? worksheet_write_blank(ws, row, col, f) : LXW_NO_ERROR;
}

// Writes the cells, widths and selection of one sheet, row after row as the library's constant
// memory asks; false when the library refuses a cell. A cell is written when it holds a value
// or its look differs from a new cell's (an empty cell of a formatted block).
bool writeSheet(lxw_workbook* wb, lxw_worksheet* ws, const Sheet& sheet,
                std::map<Look, lxw_format*>& made) {
  CellBlock used;
  if (sheet.used(used)) {
    // The formats are worked out once for each part of the sheet the formats treat alike, and
    // each part's library format found once.
    const LookGrid looks(sheet, used);
    const std::vector<CellStore::Row>& rows = sheet.cells.rows();
    auto values = rows.begin();
    std::size_t band = SIZE_MAX;
    std::vector<lxw_format*> formats;  // the band's, per column of the used block
    std::vector<std::int32_t> blanks;  // the band's formatted columns
    for (std::int32_t row = used.firstRow; row <= used.lastRow;) {
      if (band == SIZE_MAX || row >= looks.bandEnd(band)) {
        band = looks.band(row);
        formats.clear();
        blanks.clear();
        for (std::int32_t c = used.firstColumn; c <= used.lastColumn; ++c) {
          formats.push_back(formatFor(wb, made, lookOf(looks.look(band, c))));
          if (looks.formatted(band, c)) blanks.push_back(c);
        }
      }
      const bool hasValues = values != rows.end() && values->row == row;
      if (!hasValues && blanks.empty()) {
        // Nothing to write until the next row of values or the next part of the sheet.
        row =
            values != rows.end() ? std::min(values->row, looks.bandEnd(band)) : looks.bandEnd(band);
        continue;
      }
      const auto at = static_cast<lxw_row_t>(row - 1);
      auto blank = blanks.begin();
      const auto writeBlanksBefore = [&](std::int32_t column) {
        for (; blank != blanks.end() && *blank < column; ++blank) {
          const auto i = static_cast<std::size_t>(*blank - used.firstColumn);
          if (worksheet_write_blank(ws, at, static_cast<lxw_col_t>(*blank - 1), formats[i]) !=
              LXW_NO_ERROR)
            return false;
        }
        return true;
      };
      if (hasValues) {
        for (const auto& [key, value] : values->cells) {
          const std::int32_t column = key.second;
          if (!writeBlanksBefore(column)) return false;
          if (blank != blanks.end() && *blank == column) ++blank;
          const auto i = static_cast<std::size_t>(column - used.firstColumn);
          if (writeValue(ws, at, static_cast<lxw_col_t>(column - 1), value, formats[i]) !=
              LXW_NO_ERROR)
            return false;
        }
        ++values;
      }
      if (!writeBlanksBefore(used.lastColumn + 1)) return false;
      ++row;
    }
  }
  for (const auto& [column, width] : sheet.columnWidths) {
    const auto c = static_cast<lxw_col_t>(column - 1);
    // The file cannot hold a wider column: past the limit the width would wrap to a sliver.
    const double stored = std::clamp(width, 0.0, kMaxColumnWidth);
    if (worksheet_set_column(ws, c, c, stored, nullptr) != LXW_NO_ERROR) return false;
  }
  const CellBlock& s = sheet.selection;
  worksheet_set_selection(ws, s.firstRow - 1, static_cast<lxw_col_t>(s.firstColumn - 1),
                          s.lastRow - 1, static_cast<lxw_col_t>(s.lastColumn - 1));
  return true;
}

// The system's reason for the last failed call, or `otherwise` when errno names none.
std::string systemReason(int error, const char* otherwise) {
  return error != 0 ? std::strerror(error) : otherwise;
}

XlsxResult writeTo(const Workbook& book, const std::string& file, std::string* reason) {
  errno = 0;
  // Each row goes to the library's temporary file as it is written, rather than the library
  // keeping a second copy of every cell the workbook already holds; texts are then kept in
  // their cells (inline) rather than in the table of shared strings.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
  if (!wb) {
    *reason = systemReason(errno, "the workbook could not be made");
    return XlsxResult::kWriteFailed;
  }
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
  int error = 0;
  {
    std::lock_guard lock(closing);
    errno = 0;
    closed = workbook_close(wb);
    error = errno;
  }
  if (!ok) {
    *reason = "a cell or a column could not be written";
    return XlsxResult::kWriteFailed;
  }
  if (closed != LXW_NO_ERROR) {
    // A full disk or a folder gone read-only shows in errno; else the library's own words.
    *reason = systemReason(error, lxw_strerror(closed));
    return XlsxResult::kWriteFailed;
  }
  return XlsxResult::kWritten;
}

// The temporary files of saves: "<target>.saving-<host>-<pid>-<n>".
constexpr std::string_view kSaving = ".xlsx.saving-";

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  std::string host = name;
  return host.empty() ? "localhost" : host;
}

int systemRenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int systemLink(const char* from, const char* to) { return link(from, to); }

std::atomic<int (*)(const char*, const char*)> renameNoReplaceCall{systemRenameNoReplace};
std::atomic<int (*)(const char*, const char*)> linkCall{systemLink};

// Whether a refused naming call only means that the folder does not offer it, so that the next
// way may work.
bool notOffered(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM || error == EXDEV || error == EMLINK;
}

// Removes the temporary files that saves of this host's programs left in `folder` when they
// were killed. A file whose owner may still be saving stays.
void removeLeftovers(const std::string& folder, const std::string& host) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;  // the save itself says why the folder cannot be used
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const auto at = name.rfind(kSaving);
    if (at == std::string_view::npos) continue;
    // <host>-<pid>-<n>, the host name perhaps with dashes of its own.
    const std::string_view rest = name.substr(at + kSaving.size());
    const auto lastDash = rest.rfind('-');
    if (lastDash == std::string_view::npos || lastDash == 0) continue;
    const auto pidDash = rest.rfind('-', lastDash - 1);
    if (pidDash == std::string_view::npos || rest.substr(0, pidDash) != host) continue;
    const std::string pidText(rest.substr(pidDash + 1, lastDash - pidDash - 1));
    char* end = nullptr;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    // On this host a process number that no process has is a save that will never finish.
    if (pidText.empty() || *end != '\0' || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    const std::string leftover = folder + "/" + std::string(name);
    if (unlink(leftover.c_str()) != 0 && errno != ENOENT)
      std::fprintf(stderr, "Crew Ledger: could not remove %s: %s\n", leftover.c_str(),
                   std::strerror(errno));
  }
  if (closedir(dir) != 0)
    std::fprintf(stderr, "Crew Ledger: %s: %s\n", folder.c_str(), std::strerror(errno));
}

// A new temporary file beside `path`, made with the user's usual permissions (the umask
// applies, as to any file the user makes); its name in `temp`. -1 with errno on failure.
int makeTemporary(const std::string& path, const std::string& host, std::string* temp) {
  static std::atomic<unsigned> made{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = path + ".saving-" + host + "-" + std::to_string(getpid()) + "-" +
            std::to_string(made.fetch_add(1) + 1);
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the written file `temp` the name `path`, never over a file of that name.
XlsxResult claimName(const std::string& temp, const std::string& path, std::string* reason) {
  auto failed = [reason](int error) {
    *reason = std::strerror(error);
    return error == EEXIST ? XlsxResult::kFileExists : XlsxResult::kLinkFailed;
  };
  // A rename that refuses to replace: one step, no second name.
  if (renameNoReplaceCall.load()(temp.c_str(), path.c_str()) == 0) return XlsxResult::kWritten;
  if (!notOffered(errno)) return failed(errno);
  // A hard link, which the caller's removal of the temporary name then leaves alone.
  if (linkCall.load()(temp.c_str(), path.c_str()) == 0) return XlsxResult::kWritten;
  if (!notOffered(errno)) return failed(errno);
  // Folders that take neither: the name is claimed by an exclusive create, and the written file
  // replaces that empty claim of ours.
  const int claim = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (claim < 0) return failed(errno);
  struct stat mine {};
  const bool known = fstat(claim, &mine) == 0;
  if (close(claim) != 0 || !known) {
    const int error = errno;
    if (unlink(path.c_str()) != 0)
      std::fprintf(stderr, "Crew Ledger: could not remove %s: %s\n", path.c_str(),
                   std::strerror(errno));
    return failed(error);
  }
  if (rename(temp.c_str(), path.c_str()) == 0) return XlsxResult::kWritten;
  const int error = errno;
  // The empty claim goes, if it is still ours.
  struct stat now {};
  if (stat(path.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino &&
      now.st_size == 0 && unlink(path.c_str()) != 0)
    std::fprintf(stderr, "Crew Ledger: could not remove %s: %s\n", path.c_str(),
                 std::strerror(errno));
  return failed(error);
}

// Code points no reader needs to take: the non-characters.
bool nonCharacter(std::uint32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

NamingCalls setNamingCalls(NamingCalls calls) {
  return {renameNoReplaceCall.exchange(calls.renameNoReplace), linkCall.exchange(calls.link)};
}

NamingCalls systemNamingCalls() { return {systemRenameNoReplace, systemLink}; }

std::string wellFormedUtf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length a lead byte announces and the range its second byte must lie in, so that no
    // overlong form, surrogate or code point past U+10FFFF passes.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // Each ill-formed part, as far as it went right, is one replacement.
    std::size_t n = 1;
    std::uint32_t code = length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    while (length != 0 && n < length && i + n < text.size()) {
      const unsigned char b = byte(i + n);
      if (b < (n == 1 ? low : 0x80) || b > (n == 1 ? high : 0xBF)) break;
      code = (code << 6) | (b & 0x3Fu);
      ++n;
    }
    if (length == 0 || n < length || nonCharacter(code)) {
      out += kReplacement;
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

XlsxResult writeXlsx(const Workbook& book, const std::string& path, std::string* reason) {
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  const std::string host = hostName();
  removeLeftovers(rt::store::folderOf(path), host);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return XlsxResult::kFileExists;
  if (errno != ENOENT) {
    *reason = std::strerror(errno);
    return XlsxResult::kCannotCreate;
  }
  // The library opens its file for writing over; it gets a new name of our own, which is then
  // given the target's name only if nobody has taken it meanwhile.
  std::string temp;
  const int fd = makeTemporary(path, host, &temp);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return XlsxResult::kCannotCreate;
  }
  if (close(fd) != 0) {
    *reason = std::strerror(errno);
    if (unlink(temp.c_str()) != 0)
      std::fprintf(stderr, "Crew Ledger: could not remove %s: %s\n", temp.c_str(),
                   std::strerror(errno));
    return XlsxResult::kCannotCreate;
  }
  XlsxResult result = writeTo(book, temp, reason);
  if (result == XlsxResult::kWritten) result = claimName(temp, path, reason);
  // What is left under the temporary name is a second name of the saved file (a hard link) or
  // the rest of a failed save; the target is what it would have been either way, so the result
  // stands, and a leftover goes with the next save into this folder.
  if (unlink(temp.c_str()) != 0 && errno != ENOENT)
    std::fprintf(stderr, "Crew Ledger: could not remove %s: %s\n", temp.c_str(),
                 std::strerror(errno));
  return result;
}

}  // namespace sheet
