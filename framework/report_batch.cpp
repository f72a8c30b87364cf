/*
 * Counts hundredths of a second across days and runs report ticks, resizing each tick's batch by
 * how long it took against the time slice.
 */
#include "framework/report_batch.h"

#include "runtime/clock.h"

namespace fw {

std::int64_t ReportBatch::programClock() {
  constexpr std::int64_t kHundredthsPerDay = 24 * 60 * 60 * 100;
  const rt::ClockReading now = rt::readClock();
  // The day times the hundredths in a day, plus the day's time, keeps the count rising past
  // midnight.
  return std::int64_t{now.day} * kHundredthsPerDay + now.time;
}

int ReportBatch::tick(const std::function<bool()>& take, const std::function<bool()>& yield) {
  const std::int64_t started = clock_();
  int taken = 0;
  for (;;) {
    // The records taken in this tick, from its start, reach the batch size.
    while (taken < recordsPerCycle) {
      if (yield && yield()) return taken;
      if (!take()) return taken;
      ++taken;
    }
    const std::int64_t t = clock_() - started;
    // With timeSlice 100: a t under 80 doubles the batch, a t under 50 also goes on taking in this
    // tick, and a t over 150 halves it.
    if (5 * t < 4 * timeSlice) recordsPerCycle *= 2;
    if (2 * t < timeSlice) continue;
    if (2 * t > 3 * timeSlice && recordsPerCycle > 1) recordsPerCycle /= 2;
    return taken;
  }
}

}  // namespace fw
