// The process-wide globals through which procedures of different threads pass values.
//
// Several threads may write them at once (two member hubs write the same counters); the last
// writer wins. Each is guarded so that this is never a data race.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace dict {

// A fixed-width text shared by all threads: blank at start, cut to its width on assignment.
class SharedText {
 public:
  explicit SharedText(std::size_t width) : width_(width), value_(width, ' ') {}
  std::string get() const;
  void set(std::string_view value);

 private:
  const std::size_t width_;
  mutable std::mutex lock_;
  std::string value_;
};

// A DECIMAL(7,2) shared by all threads, kept in hundredths.
class SharedDecimal {
 public:
  std::int64_t hundredths() const { return value_.load(std::memory_order_relaxed); }
  void setHundredths(std::int64_t v) { value_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> value_{0};
};

struct Globals {
  SharedText exName{20};                            // glo:exname
  std::atomic<std::uint32_t> studentsCompleted{0};  // GLO:STUDENTSCOMPLETED
  SharedDecimal percent;                            // GLO:PERCENT
  SharedDecimal percent2;                           // GLO:PERCENT2
  SharedDecimal percent4;                           // GLO:PERCENT4
};

Globals& globals();

}  // namespace dict
