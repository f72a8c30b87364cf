// The readiness figures of the statistics window: how many active training records are
// complete and how many are not, their total, and the complete share as a percentage.
//
// Counts are 64-bit, so a file of any size is counted whole. The percentage is worked exactly
// in whole hundredths of a percent and rounded half away from zero (23 of 160 is 14.375%,
// shown 14.38, where binary floating point would give 14.37); with nothing counted it is 0.
// Plain values: any thread may use them.
#pragma once

#include <cstdint>

namespace members {

struct Readiness {
  std::int64_t complete = 0;
  std::int64_t incomplete = 0;

  std::int64_t total() const { return complete + incomplete; }
  // complete / total * 100 in hundredths, rounded half away from zero; 0 when total is 0.
  std::int64_t hundredths() const;
};

}  // namespace members
