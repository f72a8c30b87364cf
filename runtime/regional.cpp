/*
 * Keeps the process's regional date and time formats, reads them from a locale's LC_TIME, and
 * expands strftime-style patterns for one day number or one time of day. The current set sits
 * behind a mutex as a shared pointer that is replaced whole, never edited. formatDatePattern and
 * formatTimePattern fill a Moment with only the date's or only the time's parts, and expand walks
 * the pattern, writing each conversion it knows for those parts. dateOrder scans the same kind of
 * pattern to find the order of day, month and year for reading typed dates.
 */
#include "runtime/regional.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "runtime/date.h"

namespace rt {

namespace {

// Indexed by month minus one and by weekday, with 0 as Sunday.
constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
constexpr const char* kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// The process's formats: replaced whole, so a reader keeps the set it took.
std::mutex gLock;
// While null, regionalFormats answers a default-constructed set, the US English one.
std::shared_ptr<const RegionalFormats> gFormats;  // guarded by gLock; null: the default

// A number in at least `width` digits, padded with `pad` (0: not padded).
std::string padded(int value, int width, char pad) {
  // The text is never cut: padded(5, 2, '0') is "05", but padded(123, 2, '0') stays "123".
  std::string digits = std::to_string(value);
  if (pad != 0 && static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), pad);
  }
  return digits;
}

// What the conversions of one value read: the date's parts when `day` > 0, the time's when
// `time` > 0.
struct Moment {
  std::int32_t day = 0;
  CivilDate date{};
  ClockTime clock{};
  bool hasDate = false;
  bool hasTime = false;
};

// Date conversions are read only when hasDate is set and time conversions only when hasTime is
// set; in a date pattern a time conversion such as %H is copied as written. A depth of 2 or more
// drops nested expansions, and %D, %F, %R, %T and %r only nest plain conversions.
void expand(std::string_view pattern, const Moment& m, const RegionalFormats& f, std::string* out,
            int depth) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A '%' that ends the pattern is copied as a plain character.
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      *out += pattern[i];
      continue;
    }
    std::size_t at = i + 1;
    bool bare = false;
    if (pattern[at] == '-') {
      bare = true;
      ++at;
    }
    while (at < pattern.size() && (pattern[at] == 'E' || pattern[at] == 'O')) ++at;
    // Reached when a '%' is followed only by '-', 'E' or 'O' to the end: the rest is copied as
    // written.
    if (at >= pattern.size()) {
      out->append(pattern.substr(i));
      return;
    }
    const char c = pattern[at];
    const auto number = [&](int value, int width, char pad) {
      *out += padded(value, width, bare ? 0 : pad);
    };
    const auto nested = [&](std::string_view inner) {
      if (depth < 2) expand(inner, m, f, out, depth + 1);
    };
    const int hour12 = m.clock.hours % 12 == 0 ? 12 : m.clock.hours % 12;
    bool known = true;
    if (m.hasDate && std::string_view("demyYCbhBaAjuwDF").find(c) != std::string_view::npos) {
      switch (c) {
        case 'd':
          number(m.date.day, 2, '0');
          break;
        case 'e':
          number(m.date.day, 2, ' ');
          break;
        case 'm':
          number(m.date.month, 2, '0');
          break;
        case 'y':
          number(m.date.year % 100, 2, '0');
          break;
        case 'Y':
          number(m.date.year, 1, 0);
          break;
        case 'C':
          number(m.date.year / 100, 2, '0');
          break;
        case 'b':
        case 'h':
          *out += std::string_view(kMonths[m.date.month - 1]).substr(0, 3);
          break;
        case 'B':
          *out += kMonths[m.date.month - 1];
          break;
        case 'a':
          *out += std::string_view(kWeekdays[weekday(m.day)]).substr(0, 3);
          break;
        case 'A':
          *out += kWeekdays[weekday(m.day)];
          break;
        case 'j':
          // The day of the year: for 1 February it is 32 - 1 + 1, shown as "032".
          number(m.day - dayNumber(m.date.year, 1, 1) + 1, 3, '0');
          break;
        case 'u':
          // ISO numbering, Monday 1 through Sunday 7, where %w gives Sunday as 0.
          number(weekday(m.day) == 0 ? 7 : weekday(m.day), 1, 0);
          break;
        case 'w':
          number(weekday(m.day), 1, 0);
          break;
        case 'D':
          nested("%m/%d/%y");
          break;
        case 'F':
          nested("%Y-%m-%d");
          break;
      }
    } else if (m.hasTime && std::string_view("HkIlMSpPRTr").find(c) != std::string_view::npos) {
      switch (c) {
        case 'H':
          number(m.clock.hours, 2, '0');
          break;
        case 'k':
          number(m.clock.hours, 2, ' ');
          break;
        case 'I':
          number(hour12, 2, '0');
          break;
        case 'l':
          number(hour12, 2, ' ');
          break;
        case 'M':
          number(m.clock.minutes, 2, '0');
          break;
        case 'S':
          number(m.clock.seconds, 2, '0');
          break;
        case 'p':
          *out += m.clock.hours < 12 ? f.am : f.pm;
          break;
        case 'P': {
          std::string text = m.clock.hours < 12 ? f.am : f.pm;
          for (char& ch : text) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
          }
          *out += text;
          break;
        }
        case 'R':
          nested("%H:%M");
          break;
        case 'T':
          nested("%H:%M:%S");
          break;
        case 'r':
          nested("%I:%M:%S %p");
          break;
      }
    } else if (c == 'n') {
      *out += '\n';
    } else if (c == 't') {
      *out += '\t';
    } else if (c == '%') {
      *out += '%';
    } else {
      // For an unknown conversion only the '%' is written here, and i is left in place, so the
      // characters after it ('-', 'E', 'O', the letter) are then copied as plain text.
      known = false;
    }
    if (known) {
      i = at;
    } else {
      *out += pattern[i];
    }
  }
}

bool standsForNone(std::string_view name) {
  // Names such as "C.UTF-8" also count as none chosen.
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

}  // namespace

RegionalFormats regionalFormats() {
  std::lock_guard lock(gLock);
  // The copy is made while the lock is held, so it is never taken from a half-replaced set.
  return gFormats ? *gFormats : RegionalFormats{};
}

void setRegionalFormats(RegionalFormats formats) {
  // The new set is built before the lock is taken, so the lock covers only the pointer swap.
  auto set = std::make_shared<const RegionalFormats>(std::move(formats));
  std::lock_guard lock(gLock);
  gFormats = std::move(set);
}

std::optional<RegionalFormats> localeFormats(std::string_view name) {
  std::string chosen(name);
  if (chosen.empty()) {
    // The first variable that is set and not empty wins, even if the system does not know that
    // locale.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value && *value) {
        chosen = value;
        break;
      }
    }
  }
  if (standsForNone(chosen)) return RegionalFormats{};
  // Only the LC_TIME category is loaded, since the other categories are never read.
  const locale_t locale = newlocale(LC_TIME_MASK, chosen.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  RegionalFormats f;
  const auto text = [&](nl_item item, std::string* into) {
    const char* value = nl_langinfo_l(item, locale);
    // An empty or missing item keeps the US English default for that field.
    if (value && *value) *into = value;
  };
  text(D_FMT, &f.shortDate);
  text(T_FMT, &f.time);
  text(AM_STR, &f.am);
  text(PM_STR, &f.pm);
  // Every text was copied into f above, so none points into the freed locale.
  freelocale(locale);
  return f;
}

std::string formatDatePattern(std::string_view pattern, std::int32_t day,
                              const RegionalFormats& formats) {
  // A date of 0 or below is shown as an empty string.
  if (day <= 0) return std::string();
  Moment m;
  m.day = day;
  m.date = civilDate(day);
  m.hasDate = true;
  std::string out;
  expand(pattern, m, formats, &out, 0);
  return out;
}

std::string formatTimePattern(std::string_view pattern, std::int32_t time,
                              const RegionalFormats& formats) {
  if (time <= 0) return std::string();
  Moment m;
  m.clock = clockTime(time);
  m.hasTime = true;
  std::string out;
  expand(pattern, m, formats, &out, 0);
  return out;
}

std::string dateOrder(std::string_view pattern) {
  std::string order;
  const auto add = [&](char part) {
    if (order.find(part) == std::string::npos) order += part;
  };
  // A '%' in the last position cannot start a conversion, so the loop stops before it.
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    std::size_t at = i + 1;
    while (at < pattern.size() && (pattern[at] == '-' || pattern[at] == 'E' || pattern[at] == 'O'))
      ++at;
    if (at >= pattern.size()) break;
    switch (pattern[at]) {
      case 'd':
      case 'e':
        add('d');
        break;
      case 'm':
      case 'b':
      case 'h':
      case 'B':
        add('m');
        break;
      case 'y':
      case 'Y':
        add('y');
        break;
      case 'D':
        add('m');
        add('d');
        add('y');
        break;
      case 'F':
        add('y');
        add('m');
        add('d');
        break;
      default:
        break;
    }
    // Moving past the letter keeps "%%d" from reading a day, since that 'd' follows a literal
    // percent sign. The default "%-m/%-d/%Y" gives "mdy".
    i = at;
  }
  return order;
}

}  // namespace rt
