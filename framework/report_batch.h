// How many records one timer tick of a report takes. Batches adapt so that a tick takes about
// one time slice: a tick starts with RECORDSPERCYCLE records, doubles it while a batch takes
// under 0.8 of the slice, goes on in the same tick while it is under half the slice, and
// halves it (not below 1) when the tick took over 1.5 slices. A tick gives way at once to the
// user's input, so that Cancel is taken between two records, not after the slice.
//
// Used on the report's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace fw {

class ReportBatch {
 public:
  // Hundredths of a second from any fixed moment.
  using Clock = std::function<std::int64_t()>;

  // The program's clock (runtime/clock.h), which tests may set.
  static std::int64_t programClock();

  explicit ReportBatch(Clock clock = programClock) : clock_(std::move(clock)) {}

  int recordsPerCycle = 1;  // RECORDSPERCYCLE
  int timeSlice = 100;      // TIMESLICE, hundredths of a second

  // One timer tick: takes records with `take` (false when there are no more: the tick stops at
  // once) and adapts the batch size. `yield`, asked before each record, ends the tick there
  // when it holds (the user's input waits, a Cancel among it). Returns the records taken.
  int tick(const std::function<bool()>& take, const std::function<bool()>& yield = nullptr);

 private:
  Clock clock_;
};

}  // namespace fw
