// Display pictures: how a value is shown in a control or report, and how typed text is read
// back into a value.
//
// A picture is written with or without its leading picture mark '@'; letters may be in either
// case ("s20", "@S20", "d3b", "N-10.2"). The kinds:
//
// Text  sN      the text cut to N characters (whole UTF-8 characters) and blank padded to N.
//               Typed text is kept, cut to N characters.
//
// Number  N [currency] [sign] [fill] width [mark decimals] [sign] [currency] [B]
//   currency  "$" or a text between tildes ("~kr~"), in front of or after the number.
//   sign      "-" in front or behind: a minus sign may be shown and typed; "(" ... ")": negative
//             numbers in parentheses; a trailing sign keeps a blank in its place for other
//             numbers, so digits line up. Without a sign a negative value is still shown with a
//             leading minus (never hidden), but typing one is refused.
//   fill      "0": leading zeros ("n07" of 123 is "0000123"); "_": leading blanks. Either fill
//             turns off the thousands separator; without a fill the number is blank filled and
//             grouped by thousands with ',' ("n6" of 12345 is "12,345").
//   width     the whole width of the shown text: sign, currency, separators, decimal point and
//             decimals included ("n6.2" holds at most "999.99"). The text is right-aligned in it.
//             A grouped number that does not fit is shown without its separators; a number that
//             does not fit even then shows as width '#' characters.
//   mark      "." decimal point; "`" decimal comma (and '.' groups thousands); "V" implied: the
//             decimals are shown without a mark, and typed digits without a mark are read with
//             the implied decimals. The digits after the mark count the decimals (none: 0).
//             Values are rounded half away from zero to the decimals.
//   B         blank when zero: 0 shows as width blanks.
//   Zero shows as "0" (with its decimals).
//
// Date  Dn[B], n from 1 to 18 (day numbers as in date.h; 0 is no date):
//   D1 "03/14/24"  D2 "03/14/2024"  D3 "Mar 14,2024" (day blank padded: "Mar  4,2024")
//   D4 "March 14, 2024"  D5 "14/03/24"  D6 "14/03/2024"  D7 "14 Mar 24"  D8 "14 Mar 2024"
//   D9 "24/03/14"  D10 "2024/03/14"  D11 "240314"  D12 "20240314"  D13 "03/24"  D14 "03/2024"
//   D15 "24/03"  D16 "2024/03"
//   D17 is the short date of the regional settings (regional.h), US English "3/14/2024" until
//   the program sets others; typed D17 dates are read in its order. D18 is the long date of
//   US English: "Thursday, March 14, 2024".
//   No date (0 or below) shows blank, with or without B.
//   Typed dates: the parts in the picture's order, separated by any of "/-., " or, for all-digit
//   input, packed (6 digits with a two-digit year, 8 with a four-digit year). A month may also be
//   typed by name ("mar", "March") anywhere; weekday names are ignored. A two-digit year 00-49
//   means 2000-2049 and 50-99 means 1950-1999. Pictures without a day read the 1st. A date that
//   does not exist (31 February, month 13) is refused, never moved to another day. Blank input
//   is no date.
//
// Time  Tn[B], n from 1 to 8 (times as in date.h; 0 is no time and shows blank):
//   T1 "09:05"  T2 "0905"  T3 "9:05AM"  T4 "09:05:03"  T5 "090503"  T6 "9:05:03AM"
//   T7 is the time of the regional settings (regional.h), US English "9:05 AM" until the
//   program sets others. T8 is the long time of US English: "9:05:03 AM".
//   Typed times: "h:mm" or "h:mm:ss" (any of ":. " between the parts), or packed digits
//   ("905", "0905", "090503"), with an optional AM/PM (or A/P); without it hours run 0-23.
//   Blank input is no time.
//
// Pattern  P...P[B]: the text between the marks is shown as written, with the number in its
//   digit places: '#' always shows its digit, '<' is left out while it would be a leading zero,
//   so the text closes up. "pPage <<#p" of 3 is "Page 3", of 123 "Page 123". A number that does
//   not fit (or is negative) shows '#' in every digit place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

enum class PictureKind { Text, Number, Date, Time, Pattern };

struct Picture {
  PictureKind kind = PictureKind::Text;
  std::string source;  // as written, surrounding blanks removed
  int width = 0;       // text: characters; number: the whole shown width; pattern: its length
  int style = 0;       // the n of Dn or Tn
  bool blankWhenZero = false;

  // Numbers.
  int decimals = 0;
  char fill = ' ';         // ' ' blanks, '0' zeros, '_' blanks without grouping
  char grouping = 0;       // ',' or '.'; 0 none
  char decimalMark = '.';  // '.' or ','; 0 when the decimals are implied
  char leadingSign = 0;    // '-' or '('; 0 none
  char trailingSign = 0;   // '-' or ')'; 0 none
  std::string currency;    // shown as written (upper case is the caller's business)
  bool currencyFirst = true;

  // Patterns: the text between the marks.
  std::string pattern;

  // The picture compiled from its text; nullopt when it is not a picture.
  static std::optional<Picture> parse(std::string_view text);

  bool hasGrouping() const { return grouping != 0; }
};

// The value shown through the picture. Dates and times are their day numbers and times of day.
std::string format(const Picture& picture, double value);

// A text shown through the picture. Number, date, time and pattern pictures read the text as a
// plain number first (blank or not a number: 0).
std::string format(const Picture& picture, std::string_view text);

// Reads typed text back into a value. On failure the output is left as it was, `error` (when
// given) gets a short message for the user, and the answer is false.
bool parseInput(const Picture& picture, std::string_view typed, double* value, std::string* error);

// As above, for whole numbers, day numbers and times; a number is rounded to the nearest whole
// number and refused when it lies outside the 32-bit range.
bool parseInput(const Picture& picture, std::string_view typed, std::int32_t* value,
                std::string* error);

// As above, giving the text to store: for a text picture the typed text cut to the width, for
// any other picture the value shown through the picture.
bool parseInput(const Picture& picture, std::string_view typed, std::string* text,
                std::string* error);

}  // namespace rt
