// mapPicture: the cells format that a list column's display picture gives its data.
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/picture.h"
#include "sheet_export/spreadsheet_automation.h"

namespace sheet {
namespace {

// Date parts in display order, by date picture number.
struct DateParts {
  int style;
  const char *p1, *p2, *p3;
};
// The parts for a date picture number, looked up by style; a number with no row here, such as 17
// or 18, keeps empty parts unless the locale table below fills them.
constexpr DateParts kDateParts[] = {
    {1, "mm", "dd", "yy"},     {2, "mm", "dd", "yyyy"},  {3, "mmm", "dd", "yyyy"},
    {4, "mmmm", "dd", "yyyy"}, {5, "dd", "mm", "yy"},    {6, "dd", "mm", "yyyy"},
    {7, "dd", "mmm", "yy"},    {8, "dd", "mmm", "yyyy"}, {9, "yy", "mm", "dd"},
    {10, "yyyy", "mm", "dd"},  {11, "yy", "mm", "dd"},   {12, "yyyy", "mm", "dd"},
    {13, "mm", "yy", ""},      {14, "mm", "yyyy", ""},   {15, "yy", "mm", ""},
    {16, "yyyy", "mm", ""},
};

// The locale's date orders (0 month first, 1 day first, 2 year first) for D17 and D18, with
// the parts used when the locale cannot be read.
struct LocaleOrder {
  int style;
  std::int32_t item;  // LOCALE_IDATE, LOCALE_ILDATE
  const char* month;
  const char* year;
  DateParts fallback;
};
// For D17 and D18 the locale's order places the parts. For D17 with order "1" the parts are dd,
// mm, yy; with order "2" they are yy, mm, dd. Any other answer leaves the empty parts from above.
constexpr LocaleOrder kLocaleOrders[] = {
    {17, 33, "mm", "yy", {17, "dd", "mm", "yy"}},
    {18, 34, "mmmm", "yy", {18, "dd", "mmmm", "yyyy"}},
};

// Decimals by the decimal mark: the digits right after the first ".", "`" or "V" from the
// third character on.
int markedDecimals(const std::string& picture) {
  // Searching from index 2 skips the '@' and the kind letter. For "@N10.2" the mark is at 4 and
  // atoi("2") gives 2. A mark with no digits after it gives 0.
  const std::size_t at = picture.find_first_of(".`V", 2);
  if (at == std::string::npos) return 0;
  return std::atoi(picture.c_str() + at + 1);
}

}  // namespace

int SpreadsheetAutomation::mapPicture(std::string_view picture, ListColumnFormat& format) {
  if (!IEXCELAPPLICATION) return kMissing;
  // Leading blanks go. An all-blank picture becomes empty because npos is clamped to the size.
  std::string text(picture.substr(std::min(picture.find_first_not_of(' '), picture.size())));
  text = text.substr(0, 100);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An empty picture falls back to "S20", which takes the default branch below.
  if (text.empty()) text = "S20";
  // The '@' is added when missing, so text[1] is always the kind letter the switch tests.
  if (text.front() != '@') text.insert(text.begin(), '@');
  const std::optional<rt::Picture> compiled = rt::Picture::parse(text);
  // A picture that does not parse fails without touching `format`.
  if (!compiled || text.size() < 2) return kFailed;

  switch (text[1]) {
    case 'D': {
      format.XLSFORMAT = 5;
      format.DATATYPE = 4;
      // The one or two characters after 'D' give the picture number. "@D6" gives 6 and "@D17"
      // gives 17; a non-digit gives 0, which has no parts.
      const int n = std::atoi(text.substr(2, 2).c_str());
      DateParts parts{n, "", "", ""};
      for (const DateParts& d : kDateParts) {
        if (d.style == n) parts = d;
      }
      for (const LocaleOrder& o : kLocaleOrders) {
        if (o.style != n) continue;
        std::string order;
        const Status read = IEXCELAPPLICATION->localeInfo(o.item, order);
        // When the locale cannot be read, the low 16 bits of the status are kept and shown, and
        // the fixed fallback parts are used.
        if (read.failed()) {
          lastSystemError_ = static_cast<std::uint32_t>(read.hr) & 0xFFFFu;
          showSystemError();
          parts = o.fallback;
        } else if (order == "0") {
          parts = {n, o.month, "dd", o.year};
        } else if (order == "1") {
          parts = {n, "dd", o.month, o.year};
        } else if (order == "2") {
          parts = {n, o.year, o.month, "dd"};
        }
      }
      // P1 to P3 reach setCellsFormat as the date parts in display order; an empty part is skipped
      // there.
      format.P1 = parts.p1;
      format.P2 = parts.p2;
      format.P3 = parts.p3;
      break;
    }
    case 'T': {
      format.XLSFORMAT = 6;
      format.DATATYPE = 5;
      // The character after 'T' decides whether seconds show. 1, 2, 3 and 7 drop them, so "@T1"
      // gives h and mm only.
      const char n = text.size() > 2 ? text[2] : ' ';
      format.P1 = "h";
      format.P2 = "mm";
      format.P3 = (n == '1' || n == '2' || n == '3' || n == '7') ? "" : "ss";
      break;
    }
    case 'N': {
      int decimals = 0;
      // A '$' after the kind letter makes a currency format. Its decimals come from the decimal
      // mark, not from the parsed picture.
      if (text.find('$', 2) != std::string::npos) {
        format.XLSFORMAT = 3;
        format.P3 = "$";
        decimals = markedDecimals(text);
      } else if (const std::size_t tilde = text.find('~', 2); tilde != std::string::npos) {
        format.XLSFORMAT = 3;
        const std::size_t end = text.find('~', tilde + 1);
        format.P3 = end == std::string::npos ? "" : text.substr(tilde + 1, end - tilde - 1);
        decimals = markedDecimals(text);
      } else {
        format.XLSFORMAT = 2;
        // A trailing 'B' sets P4 to "1". setCellsFormat then adds an empty zero section, so zeros
        // show blank.
        format.P4 = text.back() == 'B' ? "1" : "0";
        decimals = compiled->decimals;
      }
      format.P1 = std::to_string(decimals);
      format.P2 = compiled->hasGrouping() ? "1" : "0";
      // DATATYPE is 6 for whole numbers and 10 with decimals. columnValue converts only types 4
      // and 5, so both of these pass values through.
      format.DATATYPE = decimals == 0 ? 6 : 10;
      break;
    }
    default:
      format.XLSFORMAT = 1;
      format.DATATYPE = 18;
      format.P1 = "0";
      break;
  }
  return kDone;
}

}  // namespace sheet
