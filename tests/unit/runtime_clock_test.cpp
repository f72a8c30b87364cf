/*
 * Tests for the runtime clock read through today, clockNow and readClock. The clock follows the
 * system's local date until setClock pins it to a day and time, either frozen or running on in
 * real time, and advanceClock shifts it by a signed count of hundredths. The fixture resets the
 * clock before and after each test, so a set or frozen clock cannot leak into the next test. Times
 * are hundredths of a second from midnight plus one, so a day's times run from 1 to kDay.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "runtime/clock.h"
#include "runtime/date.h"

namespace {

// Hundredths in one day, 8,640,000, which is also the time value of 23:59:59.99.
constexpr std::int64_t kDay = 24LL * 60 * 60 * 100;

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { rt::resetClock(); }
  void TearDown() override { rt::resetClock(); }
};

// The system's local date, worked out here on its own.
std::int32_t localToday() {
  const time_t now = time(nullptr);
  struct tm parts {};
  // Returns 0 when the local time cannot be read, which the first test asserts against.
  if (localtime_r(&now, &parts) == nullptr) return 0;
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  return rt::dayNumber(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

TEST_F(Clock, FollowsTheSystemsLocalDateUntilSet) {
  // Reading the local date on both sides of today() lets the test pass even if midnight falls
  // between the calls.
  const std::int32_t before = localToday();
  const std::int32_t day = rt::today();
  const std::int32_t after = localToday();
  ASSERT_NE(before, 0);
  EXPECT_TRUE(day == before || day == after) << day;
  const std::int32_t t = rt::clockNow();
  EXPECT_GE(t, 1);
  EXPECT_LE(t, kDay);
}

TEST_F(Clock, FrozenClockMovesOnlyWhenAdvanced) {
  const std::int32_t day = rt::dayNumber(2024, 3, 14);
  ASSERT_TRUE(rt::setClock(day, rt::timeOfDay(10, 30, 0), /*frozen=*/true));
  // Sleeping shows that a frozen clock does not move with real time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rt::today(), day);
  EXPECT_EQ(rt::clockNow(), rt::timeOfDay(10, 30, 0));

  struct Case {
    int y, m, d;
    std::int32_t time;
    std::int64_t advance;
    int ey, em, ed;
    std::int32_t expected;
  };
  // First case: 23:59:59.50 plus 100 hundredths crosses midnight and keeps the .50, giving
  // 00:00:00.50 the next day. Last case: 00:00:01 minus 200 hundredths goes back two seconds to
  // 23:59:59 on 29 February.
  const Case cases[] = {
      // Crossing midnight, month, year and leap-day ends.
      {2024, 3, 14, rt::timeOfDay(23, 59, 59, 50), 100, 2024, 3, 15, rt::timeOfDay(0, 0, 0, 50)},
      {2023, 12, 31, rt::timeOfDay(23, 59, 59, 99), 1, 2024, 1, 1, rt::timeOfDay(0, 0, 0)},
      {2024, 2, 28, rt::timeOfDay(12, 0, 0), kDay, 2024, 2, 29, rt::timeOfDay(12, 0, 0)},
      {2023, 2, 28, rt::timeOfDay(12, 0, 0), kDay, 2023, 3, 1, rt::timeOfDay(12, 0, 0)},
      {2024, 3, 14, rt::timeOfDay(8, 0, 0), 90 * 60 * 100, 2024, 3, 14, rt::timeOfDay(9, 30, 0)},
      // Backwards across midnight.
      {2024, 3, 1, rt::timeOfDay(0, 0, 1), -200, 2024, 2, 29, rt::timeOfDay(23, 59, 59)},
  };
  for (const Case& c : cases) {
    // Each case sets and freezes the clock again, so advances do not add up across cases.
    ASSERT_TRUE(rt::setClock(rt::dayNumber(c.y, c.m, c.d), c.time, true));
    ASSERT_TRUE(rt::advanceClock(c.advance));
    const rt::ClockReading r = rt::readClock();
    EXPECT_EQ(r.day, rt::dayNumber(c.ey, c.em, c.ed)) << c.y << '-' << c.m << '-' << c.d;
    EXPECT_EQ(r.time, c.expected) << c.y << '-' << c.m << '-' << c.d;
  }
}

TEST_F(Clock, SetClockRunsOnInRealTimeAcrossMidnight) {
  const std::int32_t day = rt::dayNumber(2024, 3, 14);
  const std::int32_t noon = rt::timeOfDay(12, 0, 0);
  ASSERT_TRUE(rt::setClock(day, noon));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  rt::ClockReading r = rt::readClock();
  EXPECT_EQ(r.day, day);
  // A running clock has moved past noon after 30 ms but stays well inside the hour.
  EXPECT_GT(r.time, noon);
  EXPECT_LT(r.time, rt::timeOfDay(13, 0, 0));

  // One hundredth before midnight: the next reading is tomorrow.
  ASSERT_TRUE(rt::setClock(day, rt::timeOfDay(23, 59, 59, 99)));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  r = rt::readClock();
  EXPECT_EQ(r.day, day + 1);
  EXPECT_LT(r.time, rt::timeOfDay(1, 0, 0));

  // Advancing a running clock moves it and it keeps running.
  ASSERT_TRUE(rt::setClock(day, noon));
  ASSERT_TRUE(rt::advanceClock(kDay));
  r = rt::readClock();
  EXPECT_EQ(r.day, day + 1);
  EXPECT_GE(r.time, noon);
}

TEST_F(Clock, AdvancingTheSystemClockTakesItOver) {
  const std::int32_t before = localToday();
  // No setClock has been called, so the advance starts from the system's date: the clock reads two
  // days past local today until resetClock hands it back.
  ASSERT_TRUE(rt::advanceClock(2 * kDay));
  const std::int32_t day = rt::today();
  const std::int32_t after = localToday();
  EXPECT_TRUE(day == before + 2 || day == after + 2) << day;
  rt::resetClock();
  const std::int32_t back = rt::today();
  EXPECT_TRUE(back == before || back == localToday()) << back;
}

TEST_F(Clock, RefusesMomentsOutsideTheCalendar) {
  const std::int32_t day = rt::dayNumber(2024, 3, 14);
  const std::int32_t time = rt::timeOfDay(10, 0, 0);
  ASSERT_TRUE(rt::setClock(day, time, true));
  EXPECT_FALSE(rt::setClock(0, time, true));
  EXPECT_FALSE(rt::setClock(-5, time, true));
  EXPECT_FALSE(rt::setClock(day, -1, true));
  EXPECT_FALSE(rt::setClock(day, static_cast<std::int32_t>(kDay) + 1, true));
  EXPECT_FALSE(rt::setClock(rt::dayNumber(9999, 12, 31) + 1, time, true));
  // Going back day * kDay hundredths would land on day 0, which is outside the calendar.
  EXPECT_FALSE(rt::advanceClock(-static_cast<std::int64_t>(day) * kDay));
  EXPECT_FALSE(rt::advanceClock(INT64_MAX));
  EXPECT_FALSE(rt::advanceClock(INT64_MIN));
  // The refused calls above left the frozen clock exactly where it was set.
  const rt::ClockReading r = rt::readClock();
  EXPECT_EQ(r.day, day);
  EXPECT_EQ(r.time, time);

  // No time is taken as midnight; the last hundredth of the day is allowed.
  ASSERT_TRUE(rt::setClock(day, rt::kNoTime, true));
  EXPECT_EQ(rt::clockNow(), rt::timeOfDay(0, 0, 0));
  ASSERT_TRUE(rt::setClock(day, static_cast<std::int32_t>(kDay), true));
  EXPECT_EQ(rt::today(), day);
  ASSERT_TRUE(rt::setClock(1, rt::timeOfDay(0, 0, 0), true));
  // Day 1 at midnight is the earliest moment, so stepping one hundredth back is refused.
  EXPECT_FALSE(rt::advanceClock(-1));
}

}  // namespace
