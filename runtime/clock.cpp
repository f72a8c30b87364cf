/*
 * Keeps one process-wide clock as a moment in hundredths of a second from the start of day 0,
 * guarded by a single mutex. In System mode every reading comes from the local time. setClock
 * switches to Running, which advances from a set moment by the steady clock, or to Frozen, which
 * stays put. advanceClock shifts either one, and resetClock returns to the system time. readClock
 * splits a moment into a day and a time of day.
 */
#include "runtime/clock.h"

#include <time.h>

#include <chrono>
#include <mutex>

#include "runtime/date.h"

namespace rt {

namespace {

constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

enum class Mode { System, Running, Frozen };

// A moment is counted in hundredths of a second from the start of day 0.
struct ClockState {
  Mode mode = Mode::System;
  std::int64_t base = 0;                          // the moment set (Running, Frozen)
  std::chrono::steady_clock::time_point setAt{};  // when it was set (Running)
};

std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}

ClockState& clockState() {
  static ClockState s;
  return s;
}

// The system's local time now as a moment.
std::int64_t systemMoment() {
  const auto now = std::chrono::system_clock::now();
  const time_t secs = std::chrono::system_clock::to_time_t(now);
  struct tm parts {};
  if (localtime_r(&secs, &parts) == nullptr && gmtime_r(&secs, &parts) == nullptr) {
    // If neither the local nor the UTC conversion works, the moment is midnight at the start of 1
    // January 1970.
    return static_cast<std::int64_t>(dayNumber(1970, 1, 1)) * kHundredthsPerDay;
  }
  // The milliseconds come from the epoch count; a time before the epoch can give a negative
  // remainder, which is read as 0.
  const std::int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const int second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second stays in its minute
  const std::int64_t day = dayNumber(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  // Example: 10:30:15.456 gives ((10*60+30)*60+15)*100 + 45 = 3781545 hundredths past the day's
  // start.
  return day * kHundredthsPerDay + ((parts.tm_hour * 60 + parts.tm_min) * 60 + second) * 100 +
         (ms < 0 ? 0 : ms / 10);
}

// The clock's moment now; the caller holds the lock.
std::int64_t momentLocked(const ClockState& s) {
  switch (s.mode) {
    case Mode::Running: {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - s.setAt);
      // The elapsed milliseconds are cut to hundredths and added to the set moment.
      return s.base + elapsed.count() / 10;
    }
    case Mode::Frozen:
      return s.base;
    case Mode::System:
      break;
  }
  return systemMoment();
}

// The clock stays within the calendar: day 1 to 31 December 9999.
std::int64_t lastMoment() {
  // This is the last hundredth of 31 December 9999.
  return (static_cast<std::int64_t>(dayNumber(9999, 12, 31)) + 1) * kHundredthsPerDay - 1;
}

}  // namespace

ClockReading readClock() {
  std::int64_t moment = 0;
  {
    const std::lock_guard<std::mutex> lock(clockMutex());
    moment = momentLocked(clockState());
  }
  ClockReading r;
  r.day = static_cast<std::int32_t>(moment / kHundredthsPerDay);
  // The time counts from 1: midnight reads 1 and the day's last hundredth reads 8640000.
  r.time = static_cast<std::int32_t>(moment % kHundredthsPerDay) + 1;
  return r;
}

std::int32_t today() { return readClock().day; }

std::int32_t clockNow() { return readClock().time; }

bool setClock(std::int32_t day, std::int32_t time, bool frozen) {
  // A time of 0 is accepted and taken as midnight, as is 1.
  if (day < 1 || time < 0 || time > kHundredthsPerDay) return false;
  if (static_cast<std::int64_t>(day) * kHundredthsPerDay > lastMoment()) return false;
  const std::lock_guard<std::mutex> lock(clockMutex());
  ClockState& s = clockState();
  s.mode = frozen ? Mode::Frozen : Mode::Running;
  // This undoes the 1-based time, so time 1 sets the moment at the day's start.
  s.base = static_cast<std::int64_t>(day) * kHundredthsPerDay + (time > 0 ? time - 1 : 0);
  s.setAt = std::chrono::steady_clock::now();
  return true;
}

bool advanceClock(std::int64_t hundredths) {
  const std::lock_guard<std::mutex> lock(clockMutex());
  ClockState& s = clockState();
  const std::int64_t now = momentLocked(s);
  // The shifted moment must stay between the start of day 1 and lastMoment; otherwise nothing
  // changes.
  if (hundredths < kHundredthsPerDay - now || hundredths > lastMoment() - now) return false;
  // In System mode the clock is first pinned to the current system moment, so that the shift
  // applies from now and the clock keeps running.
  if (s.mode == Mode::System) {
    s.mode = Mode::Running;
    s.base = now;
    s.setAt = std::chrono::steady_clock::now();
  }
  s.base += hundredths;
  return true;
}

void resetClock() {
  const std::lock_guard<std::mutex> lock(clockMutex());
  // Only the mode changes; base and setAt are left in place, and System mode never reads them.
  clockState().mode = Mode::System;
}

}  // namespace rt
