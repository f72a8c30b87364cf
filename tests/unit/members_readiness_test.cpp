// The readiness figures: 64-bit counts and the complete share in exact hundredths, rounded half
// away from zero, as the statistics window shows it through "n6.2" (right-aligned in six
// characters).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "members/readiness.h"
#include "runtime/picture.h"

namespace {

TEST(Readiness, TotalAndPercentageInExactHundredths) {
  struct Case {
    std::int64_t complete, incomplete;
    std::int64_t total, hundredths;
    const char* shown;
  };
  const Case cases[] = {
      {3, 1, 4, 7500, " 75.00"},
      {2, 1, 3, 6667, " 66.67"},
      {1, 2, 3, 3333, " 33.33"},
      {23, 137, 160, 1438, " 14.38"},  // 14.375: binary floating point makes it 14.37
      {1, 799, 800, 13, "  0.13"},     // 0.125 rounds away from zero
      {1, 7, 8, 1250, " 12.50"},
      {5, 0, 5, 10000, "100.00"},
      {0, 5, 5, 0, "  0.00"},
      {0, 0, 0, 0, "  0.00"},  // nothing counted: no division, no message
      // Beyond the 99,999 that a DECIMAL(7,2) counter held, and beyond 32 bits.
      {150000, 50000, 200000, 7500, " 75.00"},
      {5000000001, 4999999999, 10000000000, 5000, " 50.00"},
  };
  const auto picture = rt::Picture::parse("n6.2");
  ASSERT_TRUE(picture.has_value());
  for (const Case& c : cases) {
    const members::Readiness r{c.complete, c.incomplete};
    SCOPED_TRACE(std::to_string(c.complete) + " of " + std::to_string(c.total));
    EXPECT_EQ(r.total(), c.total);
    EXPECT_EQ(r.hundredths(), c.hundredths);
    EXPECT_EQ(rt::format(*picture, static_cast<double>(r.hundredths()) / 100.0), c.shown);
  }
}

}  // namespace
