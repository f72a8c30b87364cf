/*
 * Tests for the calendar helpers: dayNumber maps a year, month and day to a count where 1 January
 * 1801 is 4, civilDate maps a count back, weekday gives 0 for Sunday, and timeOfDay and clockTime
 * convert to and from hundredths since midnight plus one. Fixed tables pin known values and refuse
 * impossible dates, and one test walks every day through 2099 against its own month table.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/date.h"

namespace {

TEST(DayNumber, MatchesTheCalendar) {
  // Expected numbers counted independently: days since 1801-01-01 plus 4.
  struct Case {
    int y, m, d;
    std::int32_t day;
    int weekday;  // 0 Sunday
  };
  const Case cases[] = {
      {1800, 12, 31, 3, 3},   {1801, 1, 1, 4, 4},       {1801, 1, 2, 5, 5},
      {1801, 3, 1, 63, 0},    {1899, 12, 31, 36162, 0}, {1900, 2, 28, 36221, 3},
      {1900, 3, 1, 36222, 4}, {2000, 1, 1, 72687, 6},   {2000, 2, 29, 72746, 2},
      {2000, 3, 1, 72747, 3}, {2024, 3, 14, 81526, 4},  {2099, 12, 31, 109211, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::dayNumber(c.y, c.m, c.d), c.day) << c.y << '-' << c.m << '-' << c.d;
    const rt::CivilDate back = rt::civilDate(c.day);
    EXPECT_EQ(back.year, c.y) << c.day;
    EXPECT_EQ(back.month, c.m) << c.day;
    EXPECT_EQ(back.day, c.d) << c.day;
    EXPECT_EQ(rt::weekday(c.day), c.weekday) << c.day;
  }
}

TEST(DayNumber, RefusesDatesThatDoNotExist) {
  struct Case {
    int y, m, d;
  };
  // Since 1800-12-31 is day 3, 1800-12-28 would be day 0, which is not a date; the earliest
  // accepted day is 1800-12-29, day 1.
  const Case cases[] = {{1900, 2, 29}, {2023, 2, 29}, {2100, 2, 29}, {2024, 2, 30},
                        {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 10}, {2024, 1, 0},
                        {2024, 1, 32}, {0, 1, 1},     {1800, 12, 28}};
  for (const Case& c : cases) {
    EXPECT_EQ(rt::dayNumber(c.y, c.m, c.d), rt::kNoDate) << c.y << '-' << c.m << '-' << c.d;
  }
  EXPECT_NE(rt::dayNumber(2024, 2, 29), rt::kNoDate);
  EXPECT_NE(rt::dayNumber(2000, 2, 29), rt::kNoDate);
}

TEST(DayNumber, NoDateHasNoCalendarDate) {
  // Zero and negative day numbers give a date of all zeros.
  for (const std::int32_t day : {0, -1, -1000}) {
    const rt::CivilDate c = rt::civilDate(day);
    EXPECT_EQ(c.year, 0);
    EXPECT_EQ(c.month, 0);
    EXPECT_EQ(c.day, 0);
  }
}

// Walks the calendar a day at a time with its own month lengths and checks every day number
// from 1 January 1801 to 31 December 2099 both ways, and the weekday cycle.
TEST(DayNumber, RoundTripsEveryDayTo2099) {
  const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = 1801, m = 1, d = 1;
  std::int32_t day = 4;
  int wd = 4;  // 1 January 1801 was a Thursday
  int failures = 0;
  // Stops after five failures to keep the output short; day is incremented at the end of each
  // pass, including the last.
  for (; y < 2100 && failures < 5; ++day) {
    const rt::CivilDate c = rt::civilDate(day);
    if (c.year != y || c.month != m || c.day != d || rt::dayNumber(y, m, d) != day ||
        rt::weekday(day) != wd) {
      ADD_FAILURE() << "day " << day << " should be " << y << '-' << m << '-' << d;
      ++failures;
    }
    // The Gregorian rule: 2000 is leap, 1900 and 2100 are not.
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    const int length = m == 2 && leap ? 29 : kLengths[m - 1];
    wd = (wd + 1) % 7;
    if (++d > length) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  // The for-increment ran once more after the final date, hence day - 1.
  EXPECT_EQ(day - 1, 109211);  // the last day checked was 31 December 2099
}

TEST(DateHelpers, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(rt::isLeapYear(2000));
  EXPECT_TRUE(rt::isLeapYear(2024));
  EXPECT_FALSE(rt::isLeapYear(1900));
  EXPECT_FALSE(rt::isLeapYear(2023));
  EXPECT_EQ(rt::daysInMonth(1900, 2), 28);
  EXPECT_EQ(rt::daysInMonth(2000, 2), 29);
  EXPECT_EQ(rt::daysInMonth(2024, 4), 30);
  EXPECT_EQ(rt::daysInMonth(2024, 13), 0);
}

TEST(TimeOfDay, CountsHundredthsFromMidnightPlusOne) {
  struct Case {
    int h, m, s, cs;
    std::int32_t time;
  };
  // Worked case: 9:05:03.42 is (9*3600 + 5*60 + 3) * 100 + 42 + 1 = 3270300 + 43 = 3270343.
  const Case cases[] = {
      {0, 0, 0, 0, 1},        {0, 0, 1, 0, 101},      {0, 1, 0, 0, 6001},
      {1, 0, 0, 0, 360001},   {12, 0, 0, 0, 4320001}, {23, 59, 59, 99, 8640000},
      {9, 5, 3, 42, 3270343},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::timeOfDay(c.h, c.m, c.s, c.cs), c.time);
    const rt::ClockTime t = rt::clockTime(c.time);
    EXPECT_EQ(t.hours, c.h) << c.time;
    EXPECT_EQ(t.minutes, c.m) << c.time;
    EXPECT_EQ(t.seconds, c.s) << c.time;
    EXPECT_EQ(t.hundredths, c.cs) << c.time;
  }
  const rt::ClockTime none = rt::clockTime(rt::kNoTime);
  EXPECT_EQ(none.hours + none.minutes + none.seconds + none.hundredths, 0);
}

}  // namespace
