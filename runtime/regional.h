// The system's regional settings for the two pictures that follow them: D17, the short date,
// and T7, the time (picture.h). On Linux they are the locale's LC_TIME: its date format
// (D_FMT), its time format (T_FMT) and its AM and PM texts.
//
// The process keeps one set, US English ("3/14/2024", "9:05 AM") until a program sets another:
// the desktop's main() sets the environment's locale at start-up; tests set formats of their
// own, so that they never depend on the machine's. Formats are strftime patterns, of which
// these conversions are known: %d %e %m %y %Y %C %b %h %B %a %A %j %u %w (dates), %H %k %I %l
// %M %S %p %P (times), %D %F %R %T %r, %n %t %%; a '-' after the '%' drops the padding, and
// the E and O modifiers are read past. Names of months and days are English. Anything else
// is shown as written.
//
// Any thread may read and set the formats (under a lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct RegionalFormats {
  std::string shortDate = "%-m/%-d/%Y";
  std::string time = "%-I:%M %p";
  std::string am = "AM";
  std::string pm = "PM";
  bool operator==(const RegionalFormats&) const = default;
};

RegionalFormats regionalFormats();
void setRegionalFormats(RegionalFormats formats);

// The formats of a locale's LC_TIME; "" reads the environment (LC_ALL, then LC_TIME, then
// LANG). The C and POSIX locales, which stand for none chosen, give the US English set.
// nullopt when the system does not know the locale.
std::optional<RegionalFormats> localeFormats(std::string_view name);

// A day number (day 4 is 1 January 1801) and a time of day (hundredths since midnight plus
// one) through a pattern; a day or time of 0 or below shows blank.
std::string formatDatePattern(std::string_view pattern, std::int32_t day,
                              const RegionalFormats& formats);
std::string formatTimePattern(std::string_view pattern, std::int32_t time,
                              const RegionalFormats& formats);

// The order of the day, month and year in a date pattern, as the letters 'd', 'm' and 'y' in
// the order they come ("mdy" for US English); the parts a pattern lacks are left out.
std::string dateOrder(std::string_view pattern);

}  // namespace rt
