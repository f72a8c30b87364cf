// The one clock of the process: today's date and the time of day for every thread.
//
// It follows the system's local time until a test or a scenario sets it. Once set it either
// runs on in real time from the moment it was given (crossing midnight into the next day) or,
// when frozen, stands still until advanced. Every function may be called from any thread.
#pragma once

#include <cstdint>

namespace rt {

// A date and a time read together, so that they belong to the same moment.
struct ClockReading {
  std::int32_t day = 0;   // day number (date.h)
  std::int32_t time = 0;  // time of day: hundredths of a second since midnight plus one
};

ClockReading readClock();

// Today's day number.
std::int32_t today();

// The time of day now.
std::int32_t clockNow();

// Sets the clock to `day` at `time` (0, no time, is taken as midnight). Unless frozen the clock
// runs on from there. Answers false, leaving the clock as it was, for a day outside day 1 to
// 31 December 9999 or a time beyond the end of the day.
bool setClock(std::int32_t day, std::int32_t time, bool frozen = false);

// Moves the clock by `hundredths` (backwards when negative). The system clock is first taken
// over at its current moment and then runs on from the moved moment. Answers false, leaving the
// clock as it was, when the move would leave day 1 to 31 December 9999.
bool advanceClock(std::int64_t hundredths);

// Back to the system's local time.
void resetClock();

}  // namespace rt
