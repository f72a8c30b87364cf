#include "runtime/date.h"

namespace rt {

namespace {

// Days from 1 March of year 0 in the proleptic Gregorian calendar (era arithmetic).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe);
}

// Day number 4 is 1 January 1801. A compile-time constant, so that day numbers are right even
// for other files' static initialisers.
constexpr std::int64_t kEpochOffset = daysFromCivil(1801, 1, 1) - 4;

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

std::int32_t dayNumber(int year, int month, int day) {
  if (!isValidDate(year, month, day)) return kNoDate;
  const std::int64_t n =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
  return n > 0 ? static_cast<std::int32_t>(n) : kNoDate;
}

CivilDate civilDate(std::int32_t day) {
  if (day <= 0) return {};
  // z counts days from 1 March of year 0, as daysFromCivil does.
  const std::int64_t z = static_cast<std::int64_t>(day) + kEpochOffset;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

int weekday(std::int32_t day) {
  // Day 4 is a Thursday (4), so the day number modulo 7 is the weekday.
  const int w = day % 7;
  return w < 0 ? w + 7 : w;
}

std::int32_t timeOfDay(int hours, int minutes, int seconds, int hundredths) {
  return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1;
}

ClockTime clockTime(std::int32_t time) {
  if (time <= 0) return {};
  std::int32_t t = time - 1;
  ClockTime c;
  c.hundredths = t % 100;
  t /= 100;
  c.seconds = t % 60;
  t /= 60;
  c.minutes = t % 60;
  c.hours = t / 60;
  return c;
}

}  // namespace rt
