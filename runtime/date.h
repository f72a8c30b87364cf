// Day numbers and times of day.
//
// A date is a day number: day 4 is 1 January 1801 (a Thursday) and 0 means "no date".
// A time of day is hundredths of a second since midnight plus one; 0 means "no time".
#pragma once

#include <cstdint>

namespace rt {

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

constexpr std::int32_t kNoDate = 0;
constexpr std::int32_t kNoTime = 0;

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDate(int year, int month, int day);

// The day number of a calendar date, or kNoDate when the date does not exist.
std::int32_t dayNumber(int year, int month, int day);
inline std::int32_t dayNumber(CivilDate d) { return dayNumber(d.year, d.month, d.day); }

// The calendar date of a day number; {0,0,0} for kNoDate or a negative day number.
CivilDate civilDate(std::int32_t day);

// 0 Sunday .. 6 Saturday.
int weekday(std::int32_t day);

// Time of day from hours, minutes, seconds and hundredths, and back.
std::int32_t timeOfDay(int hours, int minutes, int seconds, int hundredths = 0);
struct ClockTime {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
ClockTime clockTime(std::int32_t time);

}  // namespace rt
