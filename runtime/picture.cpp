/*
 * Compiles picture strings (S text, N number, D date, T time, P pattern, each optionally led by
 * '@') into a Picture, formats values through them, and reads typed input back. Picture::parse
 * picks a per-kind compiler by the first letter, and that compiler fills the Picture's fields.
 * format and the three parseInput overloads then dispatch on picture.kind to the matching
 * formatter or reader. Dates and times travel as numbers converted through the date.h helpers, and
 * styles D17 and T7 call regionalFormats() on each use. Number input is checked against the
 * picture by formatting it, and the string overload of parseInput hands back the value as the
 * field would show it.
 */
#include "runtime/picture.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "runtime/date.h"
#include "runtime/regional.h"

namespace rt {

namespace {

// Indexed by month minus one; monthOfWord also uses these names to recognise typed month words.
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
// Indexed by what weekday() returns; isWeekdayWord matches typed weekday words against these
// names.
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// Layouts of the date pictures D1..D18. Runs of m, d, y and w are the month, day, year and
// weekday, their length the form (m 1 bare, 2 two digits, 3 short name, 4 full name; d 1 bare,
// 2 two digits, "_d" two places blank padded; y 2 or 4 digits; wwww the weekday name).
const char* const kDateLayouts[19] = {
    nullptr,        "mm/dd/yy", "mm/dd/yyyy",        "mmm _d,yyyy",
    "mmmm d, yyyy", "dd/mm/yy", "dd/mm/yyyy",        "dd mmm yy",
    "dd mmm yyyy",  "yy/mm/dd", "yyyy/mm/dd",        "yymmdd",
    "yyyymmdd",     "mm/yy",    "mm/yyyy",           "yy/mm",
    "yyyy/mm",      "m/d/yyyy", "wwww, mmmm d, yyyy"};  // D17: see formatDate

// Layouts of the time pictures T1..T8: h hours (one letter bare, two padded), mm minutes,
// ss seconds, xm AM or PM (and hours on the 12-hour clock).
const char* const kTimeLayouts[9] = {nullptr,  "hh:mm",     "hhmm",    "h:mmxm",    "hh:mm:ss",
                                     "hhmmss", "h:mm:ssxm", "h:mm xm", "h:mm:ss xm"};

// The pictures that follow the regional settings (regional.h): the short date and the time.
constexpr int kRegionalDate = 17;
// The T7 entry of kTimeLayouts is not used for output, because formatTime uses the regional time
// pattern instead; parseTime ignores the picture, so it does not depend on T7 either.
constexpr int kRegionalTime = 7;

// Limit for S widths, counted in characters.
constexpr int kMaxTextWidth = 65535;
// Limit for N widths, so "N65" is rejected.
constexpr int kMaxNumberWidth = 64;
// Keeps 10 to the power of decimals exact as a double and keeps the integer divisor in
// formatNumber well inside 64 bits.
constexpr int kMaxDecimals = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Folds ASCII only; the bytes of UTF-8 characters pass through unchanged.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

// Strips spaces and tabs only, never other whitespace.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += isContinuation(c) ? 0 : 1;
  return n;
}

// The bytes of the first `chars` characters of s.
std::size_t prefixBytes(std::string_view s, std::size_t chars) {
  // Stops at the lead byte of character number `chars` (counting from 0), so the result ends just
  // before it, or is s.size() when s is shorter. For "éa" (3 bytes) with chars 1, the result is 2.
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size(); ++i) {
    if (!isContinuation(s[i]) && n++ == chars) break;
  }
  return i;
}

// Width counts characters, not bytes: the text is cut to that many characters and then padded with
// spaces up to it.
std::string cutAndPad(std::string_view s, int width) {
  const auto w = static_cast<std::size_t>(width);
  std::string out(s.substr(0, prefixBytes(s, w)));
  const std::size_t n = charCount(out);
  if (n < w) out.append(w - n, ' ');
  return out;
}

// Pads only to two digits: 7 gives "07", and 2024 stays "2024".
std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// The error text is optional; callers pass null when they want only the yes/no answer.
void setError(std::string* error, const char* message) {
  if (error != nullptr) *error = message;
}

// Reads an unsigned run of digits (at most 9) from s at i.
bool readInt(std::string_view s, std::size_t& i, int& value) {
  // The 9-digit cap keeps value within int (at most 999,999,999). A tenth digit is left unread,
  // and callers then reject it because they expect the end or another character. Returns false
  // when no digit stands at i.
  const std::size_t start = i;
  value = 0;
  while (i < s.size() && isDigit(s[i]) && i - start < 9) value = value * 10 + (s[i++] - '0');
  return i > start;
}

// ---------------------------------------------------------------------------------------------
// Compiling.

bool parseNumberPicture(std::string_view rest, Picture& p) {
  // Fixed order: currency, leading sign, fill, width, then a decimal mark with decimals, trailing
  // sign, currency, and B. For "$-12.2", the currency is "$" in front, the sign is '-', the width
  // is 12 and the decimals are 2 after '.'.
  std::size_t i = 0;
  // At most one currency is taken: once one is set, the second call returns at once. A currency is
  // either "$" or the text between two tildes; "~~" and an unclosed tilde reject the picture.
  auto readCurrency = [&](bool first) {
    if (!p.currency.empty() || i >= rest.size()) return true;
    if (rest[i] == '$') {
      p.currency = "$";
      p.currencyFirst = first;
      ++i;
    } else if (rest[i] == '~') {
      const std::size_t close = rest.find('~', i + 1);
      if (close == std::string_view::npos || close == i + 1) return false;
      p.currency = std::string(rest.substr(i + 1, close - i - 1));
      p.currencyFirst = first;
      i = close + 1;
    }
    return true;
  };

  if (!readCurrency(true)) return false;
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '(')) p.leadingSign = rest[i++];
  if (i < rest.size() && (rest[i] == '0' || rest[i] == '_')) p.fill = rest[i++];
  if (i >= rest.size() || !isDigit(rest[i])) return false;
  if (!readInt(rest, i, p.width) || p.width < 1 || p.width > kMaxNumberWidth) return false;
  // '`' stands for a comma mark, and 'V' for implied decimals, stored as '\0' and never printed.
  // The digits after the mark may be left out.
  if (i < rest.size() && (rest[i] == '.' || rest[i] == '`' || upperAscii(rest[i]) == 'V')) {
    p.decimalMark = rest[i] == '.' ? '.' : rest[i] == '`' ? ',' : '\0';
    ++i;
    if (i < rest.size() && isDigit(rest[i]) && !readInt(rest, i, p.decimals)) return false;
    // The decimals must leave room for at least one whole digit, so "N3.3" is rejected.
    if (p.decimals > kMaxDecimals || p.decimals >= p.width) return false;
  }
  if (i < rest.size() && (rest[i] == '-' || rest[i] == ')')) p.trailingSign = rest[i++];
  // Parentheses come as a pair or not at all; a minus at both ends is also rejected.
  if ((p.leadingSign == '(') != (p.trailingSign == ')')) return false;
  if (p.leadingSign == '-' && p.trailingSign == '-') return false;
  if (!readCurrency(false)) return false;
  if (i < rest.size() && upperAscii(rest[i]) == 'B') {
    p.blankWhenZero = true;
    ++i;
  }
  // Any character left over rejects the whole picture.
  if (i != rest.size()) return false;
  // Grouping is turned on only when p.fill is ' ', so a '0' or '_' fill leaves it off. The
  // separator is the opposite of the decimal mark: '.' with a comma mark, ',' otherwise.
  if (p.fill == ' ') p.grouping = p.decimalMark == ',' ? '.' : ',';
  return true;
}

// Dn[B] or Tn[B] with n in 1..max.
bool parseStyle(std::string_view rest, int max, Picture& p) {
  // readInt would take up to nine digits, but i > 2 limits the style to two, so "D017" fails. An
  // optional B may follow.
  std::size_t i = 0;
  if (!readInt(rest, i, p.style) || i > 2 || p.style < 1 || p.style > max) return false;
  if (i < rest.size() && upperAscii(rest[i]) == 'B') {
    p.blankWhenZero = true;
    ++i;
  }
  return i == rest.size();
}

// `rest` still ends with the closing 'P', optionally followed by 'B'; "P<#-##PB" arrives as
// "<#-##PB". The B is stripped first, then the P must be the last character.
bool parsePatternPicture(std::string_view rest, Picture& p) {
  if (rest.size() >= 2 && upperAscii(rest.back()) == 'B' &&
      upperAscii(rest[rest.size() - 2]) == 'P') {
    p.blankWhenZero = true;
    rest.remove_suffix(1);
  }
  if (rest.empty() || upperAscii(rest.back()) != 'P') return false;
  rest.remove_suffix(1);
  // A pattern without any '<' or '#' place is rejected.
  if (rest.find_first_of("<#") == std::string_view::npos) return false;
  p.pattern = std::string(rest);
  // The width counts every pattern character, literals included.
  p.width = static_cast<int>(charCount(rest));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Numbers.

std::string groupDigits(const std::string& digits, char separator) {
  // A separator goes before each group of three counted from the right: "1234567" becomes
  // "1,234,567".
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// The value scaled to the picture's decimals and rounded half away from zero; false when it
// is out of range. The small nudge keeps 1.005 (stored just below) rounding up to 1.01.
bool scaleNumber(const Picture& p, double value, std::uint64_t& scaled) {
  // NaN and infinities never fit a field.
  if (!std::isfinite(value)) return false;
  const double s = std::fabs(value) * std::pow(10.0, p.decimals);
  // The 9e18 bound keeps the value below 2^64, so the cast to uint64 is defined. The sign is
  // dropped here, and callers restore it from the original value.
  if (s >= 9.0e18) return false;
  // Worked case: 1.005 with two decimals gives s of about 100.49999999999999. The nudge of about
  // 1e-10 plus 0.5 gives just over 101, and the floor is 101.
  scaled = static_cast<std::uint64_t>(std::floor(s + s * 1e-12 + 0.5));
  return true;
}

// The number through the picture, or nullopt when it does not fit.
std::optional<std::string> formatNumber(const Picture& p, double value) {
  std::uint64_t scaled = 0;
  if (!scaleNumber(p, value, scaled)) return std::nullopt;
  // Blanking tests the value after rounding, so 0.004 with two decimals also shows as width
  // spaces.
  if (scaled == 0 && p.blankWhenZero) return std::string(static_cast<std::size_t>(p.width), ' ');

  std::uint64_t divisor = 1;
  for (int k = 0; k < p.decimals; ++k) divisor *= 10;
  const std::string digits = std::to_string(scaled / divisor);
  std::string fraction;
  if (p.decimals > 0) {
    fraction = std::to_string(scaled % divisor);
    // The fraction is left-padded to the number of decimals: scaled 105 with two decimals gives
    // digits "1" and fraction "05".
    fraction.insert(0, static_cast<std::size_t>(p.decimals) - fraction.size(), '0');
    // With implied decimals no mark is printed and the digits run together: 1.05 through "N5V2"
    // shows "105".
    if (p.decimalMark != '\0') fraction.insert(fraction.begin(), p.decimalMark);
  }

  // A value that rounds to zero gets no sign, so -0.001 with two decimals prints as zero.
  const bool negative = value < 0 && scaled != 0;
  std::string prefix, suffix;
  // A positive value gets a trailing space so that its digits line up with negative rows ending in
  // ')'.
  if (p.leadingSign == '(') {
    prefix = negative ? "(" : "";
    suffix = negative ? ")" : " ";
  } else if (p.trailingSign == '-') {
    suffix = negative ? "-" : " ";  // keeps the digits of all rows in line
  } else if (negative) {
    prefix = "-";
  }
  // The currency stands outside the sign, for example "$(12.00)" or "(12.00)$".
  if (!p.currency.empty()) {
    if (p.currencyFirst) {
      prefix.insert(0, p.currency);
    } else {
      suffix += p.currency;
    }
  }

  const auto width = static_cast<std::size_t>(p.width);
  // The grouped form is tried first and the ungrouped form next. In width 6, 12345 shows as
  // "12,345", while 123456 is too wide grouped (7) and shows as "123456". If neither form fits,
  // the result is nullopt, and format shows width '#' characters.
  for (const bool grouped : {true, false}) {
    if (grouped && p.grouping == 0) continue;
    const std::string core = (grouped ? groupDigits(digits, p.grouping) : digits) + fraction;
    // The core is plain ASCII, so its bytes are its characters; prefix and suffix are counted as
    // characters because a tilde currency may contain multibyte text.
    const std::size_t used = charCount(prefix) + core.size() + charCount(suffix);
    if (used > width) continue;
    const std::size_t pad = width - used;
    // A zero fill goes between the sign or currency and the digits ("-0012"). Otherwise spaces go
    // in front of everything, which right-aligns the text.
    if (p.fill == '0') return prefix + std::string(pad, '0') + core + suffix;
    return std::string(pad, ' ') + prefix + core + suffix;
  }
  return std::nullopt;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The defaults are what Text pictures read with: a sign allowed, ',' grouping and '.' as the
// point.
struct NumberSyntax {
  bool signAllowed = true;
  char grouping = ',';
  char decimalMark = '.';  // '\0': implied decimals, '.' may still be typed
  int impliedDecimals = 0;
  std::string_view currency;
};

// Reads a typed number: an optional sign (leading or trailing minus, or parentheses), an
// optional currency text at either end, digits with grouping separators and a decimal mark.
bool readNumber(std::string_view typed, const NumberSyntax& syntax, double& value,
                std::string* error) {
  // The loop peels a sign and a currency off either end, in any order, until nothing changes, and
  // accepts only one sign. With currency "$", "($12.50)" loses the parentheses, then the "$", and
  // reads as negative 12.50.
  std::string_view s = trim(typed);
  bool negative = false;
  bool signSeen = false;
  for (bool changed = true; changed && !s.empty();) {
    changed = false;
    // Parentheses count only when they enclose the whole remaining text.
    if (!signSeen && s.size() >= 2 && s.front() == '(' && s.back() == ')') {
      s = trim(s.substr(1, s.size() - 2));
      negative = signSeen = changed = true;
    } else if (!signSeen && (s.front() == '-' || s.front() == '+')) {
      negative = s.front() == '-';
      s = trim(s.substr(1));
      signSeen = changed = true;
    } else if (!signSeen && s.back() == '-') {
      s = trim(s.substr(0, s.size() - 1));
      negative = signSeen = changed = true;
    } else if (!syntax.currency.empty() && startsWithNoCase(s, syntax.currency)) {
      s = trim(s.substr(syntax.currency.size()));
      changed = true;
    } else if (!syntax.currency.empty() && endsWithNoCase(s, syntax.currency)) {
      s = trim(s.substr(0, s.size() - syntax.currency.size()));
      changed = true;
    }
  }

  // With implied decimals a typed '.' still acts as the point.
  const char point = syntax.decimalMark == '\0' ? '.' : syntax.decimalMark;
  std::string clean;
  bool digitSeen = false;
  bool pointSeen = false;
  for (char c : s) {
    if (isDigit(c)) {
      clean += c;
      digitSeen = true;
    } else if (c == point && !pointSeen) {
      clean += '.';
      pointSeen = true;
    } else if (c == syntax.grouping && !pointSeen) {
      continue;
    } else {
      setError(error, "Invalid number");
      return false;
    }
  }
  // A sign or a point with no digit is not a number.
  if (!digitSeen) {
    setError(error, "Invalid number");
    return false;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  if (ec != std::errc() || end != clean.data() + clean.size()) {
    setError(error, "Invalid number");
    return false;
  }
  // Implied decimals apply only when no point was typed: through "N6V2", typed "1250" reads as
  // 12.5, while typed "12.5" stays 12.5.
  if (syntax.decimalMark == '\0' && !pointSeen) v /= std::pow(10.0, syntax.impliedDecimals);
  // The sign is rejected even when the value is zero, so "-0" fails a picture without a sign.
  if (negative && !syntax.signAllowed) {
    setError(error, "Negative numbers are not allowed");
    return false;
  }
  value = negative ? -v : v;
  return true;
}

// A plain number written in text ("12", "-3.5"); 0 for anything else.
double plainNumber(std::string_view text) {
  // A leading '+' is skipped because from_chars does not accept it. Empty text and anything not
  // wholly a number give 0.
  const std::string_view s = trim(text);
  double v = 0;
  const char* first = s.data();
  if (!s.empty() && s.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() ? v : 0.0;
}

// Whole numbers below 1e15 print without a fraction ("12", not "12.000000"); other values use
// to_chars' shortest form. NaN and infinities give empty text.
std::string numberAsText(double value) {
  if (!std::isfinite(value)) return std::string();
  if (std::fabs(value) < 1e15 && value == std::floor(value)) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// ---------------------------------------------------------------------------------------------
// Dates and times.

std::string formatDate(const Picture& p, std::int32_t day) {
  // A day number of zero or below shows blank.
  if (day <= 0) return std::string();
  if (p.style == kRegionalDate) {
    const RegionalFormats regional = regionalFormats();
    return formatDatePattern(regional.shortDate, day, regional);
  }
  const CivilDate c = civilDate(day);
  const std::string_view layout = kDateLayouts[p.style];
  std::string out;
  for (std::size_t i = 0; i < layout.size();) {
    const char ch = layout[i];
    // "_d" pads the day to two places with a space: day 5 shows " 5".
    if (ch == '_' && i + 1 < layout.size() && layout[i + 1] == 'd') {
      if (c.day < 10) out += ' ';
      out += std::to_string(c.day);
      i += 2;
      continue;
    }
    // Any other layout character is copied as it stands.
    if (ch != 'm' && ch != 'd' && ch != 'y' && ch != 'w') {
      out += ch;
      ++i;
      continue;
    }
    // The length of the run picks the form: "mmm" gives the first three letters of the month name,
    // "mmmm" the full name.
    std::size_t run = 0;
    while (i + run < layout.size() && layout[i + run] == ch) ++run;
    i += run;
    const std::string_view month = kMonthNames[c.month - 1];
    switch (ch) {
      case 'm':
        out += run == 1   ? std::to_string(c.month)
               : run == 2 ? twoDigits(c.month)
               : run == 3 ? std::string(month.substr(0, 3))
                          : std::string(month);
        break;
      case 'd':
        out += run == 1 ? std::to_string(c.day) : twoDigits(c.day);
        break;
      case 'y':
        // A run of two gives the last two digits of the year (2024 gives "24"); a longer run gives
        // the full year.
        out += run == 2 ? twoDigits(c.year % 100) : std::to_string(c.year);
        break;
      default:
        // A run of 'w' of any length prints the full weekday name.
        out += kWeekdayNames[weekday(day)];
        break;
    }
  }
  return out;
}

std::string formatTime(const Picture& p, std::int32_t time) {
  // A time of zero or below shows blank.
  if (time <= 0) return std::string();
  if (p.style == kRegionalTime) {
    const RegionalFormats regional = regionalFormats();
    return formatTimePattern(regional.time, time, regional);
  }
  const ClockTime t = clockTime(time);
  const std::string_view layout = kTimeLayouts[p.style];
  // The 12-hour clock is chosen by the presence of 'x' in the layout: hour 0 shows 12, and hour 13
  // shows 1.
  const bool twelveHour = layout.find('x') != std::string_view::npos;
  int hours = t.hours;
  if (twelveHour) hours = hours % 12 == 0 ? 12 : hours % 12;
  std::string out;
  for (std::size_t i = 0; i < layout.size();) {
    const char ch = layout[i];
    // Runs are measured for every character. Minutes and seconds always show two digits, and
    // literal characters are repeated as many times as they run.
    std::size_t run = 0;
    while (i + run < layout.size() && layout[i + run] == ch) ++run;
    switch (ch) {
      case 'h':
        out += run == 1 ? std::to_string(hours) : twoDigits(hours);
        break;
      case 'm':
        out += twoDigits(t.minutes);
        break;
      case 's':
        out += twoDigits(t.seconds);
        break;
      case 'x':
        out += t.hours < 12 ? "AM" : "PM";
        // "xm" is consumed as one unit, so its 'm' is not read as minutes.
        run = 2;  // the 'm' after the 'x'
        break;
      default:
        out.append(run, ch);
        break;
    }
    i += run;
  }
  return out;
}

struct Token {
  bool number = false;
  std::string_view text;
};

// Splits typed text into runs of digits and runs of letters; any other character must be one
// of `separators`.
bool tokenize(std::string_view s, std::string_view separators, std::vector<Token>& tokens) {
  // Separators are skipped and not kept, so "12//5" tokenizes like "12/5". Letters and digits
  // split without one, so "12pm" gives "12" and "pm". Any other character fails the whole read.
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (isDigit(c) || isLetter(c)) {
      const bool number = isDigit(c);
      std::size_t j = i;
      while (j < s.size() && (number ? isDigit(s[j]) : isLetter(s[j]))) ++j;
      tokens.push_back({number, s.substr(i, j - i)});
      i = j;
    } else if (separators.find(c) != std::string_view::npos) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// 1..12 when the word names a month (its full name or at least its first three letters).
int monthOfWord(std::string_view word) {
  // A word matches a month when it is at least three letters long and begins that month's name:
  // "Sept" gives 9, "Mar" gives 3, and "Ma" gives 0.
  for (int m = 0; m < 12; ++m) {
    const std::string_view name = kMonthNames[m];
    if (word.size() >= 3 && word.size() <= name.size() && startsWithNoCase(name, word)) {
      return m + 1;
    }
  }
  return 0;
}

// Weekday words are accepted and then ignored by parseDate, so a leading "Tue" does not change the
// date read.
bool isWeekdayWord(std::string_view word) {
  for (const char* name : kWeekdayNames) {
    const std::string_view n = name;
    if (word.size() >= 3 && word.size() <= n.size() && startsWithNoCase(n, word)) return true;
  }
  return false;
}

// Callers pass at most four digits, so the value stays within int.
int tokenValue(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

bool parseDate(const Picture& p, std::string_view typed, std::int32_t& day, std::string* error) {
  // Blank input is a valid "no date".
  const std::string_view s = trim(typed);
  if (s.empty()) {
    day = kNoDate;
    return true;
  }
  // The parts the picture shows, in its order: 'm', 'd' and 'y'.
  std::string order;
  // The order comes from the layout's letters: "dd mmm yy" gives "dmy", and "mm/yy" gives "my",
  // where the day then stays 1.
  for (char ch : std::string_view(kDateLayouts[p.style])) {
    if ((ch == 'm' || ch == 'd' || ch == 'y') && order.find(ch) == std::string::npos) {
      order += ch;
    }
  }
  // The regional order is used only when dateOrder finds all three parts; otherwise the D17
  // layout's "mdy" stays.
  if (p.style == kRegionalDate) {
    // Typed in the order the regional short date shows, where it shows all three.
    if (std::string regional = dateOrder(regionalFormats().shortDate); regional.size() == 3) {
      order = std::move(regional);
    }
  }

  std::vector<Token> tokens;
  if (!tokenize(s, "/-., \t", tokens)) {
    setError(error, "Invalid date");
    return false;
  }
  int month = 0;
  std::vector<std::string_view> numbers;
  for (const Token& t : tokens) {
    if (t.number) {
      numbers.push_back(t.text);
    } else if (const int m = monthOfWord(t.text); m != 0 && month == 0) {
      month = m;
    } else if (!isWeekdayWord(t.text)) {
      setError(error, "Invalid date");
      return false;
    }
  }
  std::string parts = order;
  // A month typed as a word is no longer expected among the numbers.
  if (month != 0) parts.erase(parts.find('m'), 1);

  // All digits in one run: the parts packed, two digits each and the year two or four.
  if (numbers.size() == 1 && parts.size() >= 2 && numbers[0].size() > 2) {
    const std::string_view packed = numbers[0];
    const std::size_t yearDigits = packed.size() - 2 * (parts.size() - 1);
    // The length check rejects runs that are too short before yearDigits is used.
    if (packed.size() < 2 * parts.size() || (yearDigits != 2 && yearDigits != 4)) {
      setError(error, "Invalid date");
      return false;
    }
    numbers.clear();
    std::size_t at = 0;
    for (char part : parts) {
      const std::size_t n = part == 'y' ? yearDigits : 2;
      numbers.push_back(packed.substr(at, n));
      at += n;
    }
  }
  // Too few or too many numbers for the parts expected is an error.
  if (numbers.size() != parts.size()) {
    setError(error, "Invalid date");
    return false;
  }

  int dayOfMonth = 1;
  int year = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string_view n = numbers[k];
    if (parts[k] == 'y') {
      if (n.size() <= 2) {
        const int yy = tokenValue(n);
        // Years of one or two digits pivot at 50: 00 to 49 become 2000s, and 50 to 99 become
        // 1900s.
        year = yy < 50 ? 2000 + yy : 1900 + yy;
      } else if (n.size() == 4) {
        year = tokenValue(n);
      } else {
        setError(error, "Invalid date");
        return false;
      }
    } else if (n.size() > 2) {
      setError(error, "Invalid date");
      return false;
    } else if (parts[k] == 'm') {
      month = tokenValue(n);
    } else {
      dayOfMonth = tokenValue(n);
    }
  }
  // Any combination that dayNumber answers kNoDate for, such as month 13, is rejected here.
  const std::int32_t result = dayNumber(year, month, dayOfMonth);
  if (result == kNoDate) {
    setError(error, "Invalid date");
    return false;
  }
  day = result;
  return true;
}

// The picture plays no part, because every time picture reads input the same way. Blank input is a
// valid "no time".
bool parseTime(std::string_view typed, std::int32_t& time, std::string* error) {
  const std::string_view s = trim(typed);
  if (s.empty()) {
    time = kNoTime;
    return true;
  }
  std::vector<Token> tokens;
  if (!tokenize(s, ":. \t", tokens)) {
    setError(error, "Invalid time");
    return false;
  }
  char half = 0;  // 'A' or 'P'
  // A trailing word must be AM, PM, A or P in any case.
  if (!tokens.empty() && !tokens.back().number) {
    const std::string_view w = tokens.back().text;
    if (equalsNoCase(w, "AM") || equalsNoCase(w, "A")) half = 'A';
    if (equalsNoCase(w, "PM") || equalsNoCase(w, "P")) half = 'P';
    if (half == 0) {
      setError(error, "Invalid time");
      return false;
    }
    tokens.pop_back();
  }
  std::vector<std::string_view> numbers;
  for (const Token& t : tokens) {
    if (!t.number) {
      setError(error, "Invalid time");
      return false;
    }
    numbers.push_back(t.text);
  }
  // A packed run of odd length gets a one-digit hour: "930" gives 9 and 30, "1230" gives 12 and
  // 30, and "123045" adds 45 seconds. More than six digits is rejected.
  if (numbers.size() == 1 && numbers[0].size() > 2) {
    const std::string_view packed = numbers[0];
    if (packed.size() > 6) {
      setError(error, "Invalid time");
      return false;
    }
    const std::size_t hourDigits = 2 - packed.size() % 2;
    numbers = {packed.substr(0, hourDigits)};
    for (std::size_t at = hourDigits; at < packed.size(); at += 2) {
      numbers.push_back(packed.substr(at, 2));
    }
  }
  // One to three numbers are accepted; missing minutes and seconds stay 0.
  bool ok = !numbers.empty() && numbers.size() <= 3;
  int v[3] = {0, 0, 0};
  for (std::size_t k = 0; ok && k < numbers.size(); ++k) {
    ok = numbers[k].size() <= 2;
    if (ok) v[k] = tokenValue(numbers[k]);
  }
  int hours = v[0];
  if (ok && half != 0) {
    // With AM or PM the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes
    // 13.
    ok = hours >= 1 && hours <= 12;
    hours = hours % 12 + (half == 'P' ? 12 : 0);
  }
  ok = ok && hours < 24 && v[1] < 60 && v[2] < 60;
  if (!ok) {
    setError(error, "Invalid time");
    return false;
  }
  time = timeOfDay(hours, v[1], v[2]);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Patterns.

std::string formatPattern(const Picture& p, double value) {
  // Each '<' and each '#' is one digit place; other characters are literals.
  std::size_t places = 0;
  for (char c : p.pattern) places += (c == '<' || c == '#') ? 1 : 0;
  std::string digits;
  // The value is rounded to a whole number. Non-finite values, values below -0.5 and values of
  // 1e18 or more leave digits empty, and every place then shows '#'.
  if (std::isfinite(value) && value > -0.5 && value < 1e18) {
    digits = std::to_string(std::llround(value));
  }
  // The blank takes as many spaces as the pattern has characters.
  if (p.blankWhenZero && digits == "0") return std::string(charCount(p.pattern), ' ');
  const bool fits = !digits.empty() && digits.size() <= places;
  // The places in front of the number's own digits hold leading zeros.
  const std::size_t leading = fits ? places - digits.size() : 0;
  if (fits) digits.insert(0, leading, '0');

  std::string out;
  std::size_t place = 0;
  for (char c : p.pattern) {
    if (c != '<' && c != '#') {
      out += c;
      continue;
    }
    const std::size_t k = place++;
    // Too many digits turn every place into '#' and keep the literals.
    if (!fits) {
      out += '#';
    } else if (!(c == '<' && k < leading)) {
      out += digits[k];
    }
  }
  return out;
}

// Literal text before the first place and after the last may be typed or left out, in any case.
// Inside, digits are collected in order, while spaces and the pattern's own literals are skipped
// wherever they stand. Fewer digits than places are accepted, and empty input reads as 0.
bool parsePattern(const Picture& p, std::string_view typed, double& value, std::string* error) {
  const std::string_view pattern = p.pattern;
  const std::size_t first = pattern.find_first_of("<#");
  const std::size_t last = pattern.find_last_of("<#");
  const std::string_view head = trim(pattern.substr(0, first));
  const std::string_view tail = trim(pattern.substr(last + 1));
  std::string_view s = trim(typed);
  if (!head.empty() && startsWithNoCase(s, head)) s = s.substr(head.size());
  if (!tail.empty() && endsWithNoCase(s, tail)) s = s.substr(0, s.size() - tail.size());
  const std::string_view inner = pattern.substr(first, last - first + 1);
  std::size_t places = 0;
  for (char c : inner) places += (c == '<' || c == '#') ? 1 : 0;

  double v = 0;
  std::size_t count = 0;
  for (char c : s) {
    if (isDigit(c)) {
      v = v * 10 + (c - '0');
      ++count;
    } else if (c != ' ' && (c == '<' || c == '#' || inner.find(c) == std::string_view::npos)) {
      setError(error, "Invalid number");
      return false;
    }
  }
  if (count > places) {
    setError(error, "Number is too large for the field");
    return false;
  }
  value = v;
  return true;
}

}  // namespace

// The leading '@' is optional, and `source` keeps the trimmed text with it. The kind letter may be
// either case.
std::optional<Picture> Picture::parse(std::string_view text) {
  const std::string_view source = trim(text);
  std::string_view t = source;
  if (!t.empty() && t.front() == '@') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;

  Picture p;
  p.source = std::string(source);
  // What follows the kind letter goes to the per-kind compiler.
  const std::string_view rest = t.substr(1);
  bool ok = false;
  switch (upperAscii(t.front())) {
    case 'S': {
      std::size_t i = 0;
      // "S" with no width, or a width outside 1..65535, is rejected.
      ok =
          readInt(rest, i, p.width) && i == rest.size() && p.width >= 1 && p.width <= kMaxTextWidth;
      p.kind = PictureKind::Text;
      break;
    }
    case 'N':
      p.kind = PictureKind::Number;
      ok = parseNumberPicture(rest, p);
      break;
    case 'D':
      p.kind = PictureKind::Date;
      ok = parseStyle(rest, 18, p);
      break;
    case 'T':
      p.kind = PictureKind::Time;
      ok = parseStyle(rest, 8, p);
      break;
    case 'P':
      p.kind = PictureKind::Pattern;
      ok = parsePatternPicture(rest, p);
      break;
    // An unknown kind letter leaves ok false, so nullopt is returned.
    default:
      break;
  }
  if (!ok) return std::nullopt;
  return p;
}

std::string format(const Picture& picture, double value) {
  switch (picture.kind) {
    case PictureKind::Text:
      // A Text picture shows a number in its plain written form, cut and padded to the width.
      return cutAndPad(numberAsText(value), picture.width);
    case PictureKind::Number: {
      const std::optional<std::string> s = formatNumber(picture, value);
      // A number that does not fit fills the whole width with '#'.
      return s ? *s : std::string(static_cast<std::size_t>(picture.width), '#');
    }
    case PictureKind::Date:
      // The value is rounded to a whole day number. The 1e9 bound keeps the cast within int32, and
      // values beyond it show blank.
      return std::isfinite(value) && std::fabs(value) < 1e9
                 ? formatDate(picture, static_cast<std::int32_t>(std::llround(value)))
                 : std::string();
    case PictureKind::Time:
      return std::isfinite(value) && std::fabs(value) < 1e9
                 ? formatTime(picture, static_cast<std::int32_t>(std::llround(value)))
                 : std::string();
    case PictureKind::Pattern:
      return formatPattern(picture, value);
  }
  return std::string();
}

std::string format(const Picture& picture, std::string_view text) {
  if (picture.kind == PictureKind::Text) return cutAndPad(text, picture.width);
  // For other kinds the text must be a plain number; anything else is formatted as 0.
  return format(picture, plainNumber(text));
}

bool parseInput(const Picture& picture, std::string_view typed, double* value, std::string* error) {
  double v = 0;
  switch (picture.kind) {
    case PictureKind::Text:
      // Through this overload a Text picture accepts only blank, which reads as 0, or a number in
      // the default syntax.
      if (!trim(typed).empty() && !readNumber(typed, NumberSyntax{}, v, error)) return false;
      break;
    case PictureKind::Number: {
      NumberSyntax syntax;
      // A negative number may be typed only when the picture shows a sign.
      syntax.signAllowed = picture.leadingSign != 0 || picture.trailingSign != 0;
      syntax.grouping = picture.decimalMark == ',' ? '.' : ',';
      syntax.decimalMark = picture.decimalMark;
      syntax.impliedDecimals = picture.decimals;
      syntax.currency = picture.currency;
      if (!trim(typed).empty() && !readNumber(typed, syntax, v, error)) return false;
      std::uint64_t scaled = 0;
      // Formatting the value checks that it fits the picture's width, grouped or not, and not only
      // its scale.
      if (!scaleNumber(picture, v, scaled) || !formatNumber(picture, v)) {
        setError(error, "Number is too large for the field");
        return false;
      }
      // The value kept is rounded the way format rounds it, so typed 1.005 with two decimals is
      // stored as 1.01.
      const double rounded = static_cast<double>(scaled) / std::pow(10.0, picture.decimals);
      v = v < 0 ? -rounded : rounded;
      break;
    }
    case PictureKind::Date: {
      std::int32_t day = kNoDate;
      if (!parseDate(picture, typed, day, error)) return false;
      v = day;
      break;
    }
    case PictureKind::Time: {
      std::int32_t time = kNoTime;
      if (!parseTime(typed, time, error)) return false;
      v = time;
      break;
    }
    case PictureKind::Pattern:
      if (!parsePattern(picture, typed, v, error)) return false;
      break;
  }
  if (value != nullptr) *value = v;
  return true;
}

// std::round rounds halves away from zero, so 12.5 through a Number picture gives 13. Anything
// outside int32 after rounding is an error.
bool parseInput(const Picture& picture, std::string_view typed, std::int32_t* value,
                std::string* error) {
  double v = 0;
  if (!parseInput(picture, typed, &v, error)) return false;
  const double r = std::round(v);
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    setError(error, "Number is too large for the field");
    return false;
  }
  if (value != nullptr) *value = static_cast<std::int32_t>(r);
  return true;
}

bool parseInput(const Picture& picture, std::string_view typed, std::string* text,
                std::string* error) {
  // Text keeps the typed characters as they are, untrimmed and unpadded, cut to the width in
  // characters.
  if (picture.kind == PictureKind::Text) {
    if (text != nullptr) {
      *text =
          std::string(typed.substr(0, prefixBytes(typed, static_cast<std::size_t>(picture.width))));
    }
    return true;
  }
  double v = 0;
  // Other kinds are parsed and then re-formatted, so the text is what the field shows: through
  // "P##-##P", typed "12 34" comes back as "12-34".
  if (!parseInput(picture, typed, &v, error)) return false;
  if (text != nullptr) *text = format(picture, v);
  return true;
}

}  // namespace rt
