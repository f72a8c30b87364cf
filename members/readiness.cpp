#include "members/readiness.h"

namespace members {

std::int64_t Readiness::hundredths() const {
  const std::int64_t all = total();
  if (all <= 0 || complete <= 0) return 0;
  // complete * 10000 / all, rounded half away from zero, in 128 bits so that no count of a
  // 64-bit file overflows on the way.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(complete) * 10000u;
  const unsigned __int128 whole = static_cast<unsigned __int128>(all);
  return static_cast<std::int64_t>((scaled * 2 + whole) / (whole * 2));
}

}  // namespace members
