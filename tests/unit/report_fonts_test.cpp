#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/fonts.h"

namespace {

using rt::report::Font;

const Font kArial8{"Arial", 8, false, false};
const Font kSegoe12Bold{"Segoe UI", 12, true, false};

// Widths from the advances of Liberation Sans (2048 units to the em), in thousandths of an
// inch: 8 points are 8000/72 thousandths to the em.
TEST(ReportFonts, WidthsAreTheSumOfTheAdvances) {
  struct Case {
    Font font;
    std::string_view text;
    int width;
  };
  const Case cases[] = {
      {kArial8, "", 0},
      {kArial8, " ", 31},            // 569 units
      {kArial8, "0123456789", 618},  // digits are 1139 each
      {kArial8, "Records:", 445},    // 8195 units
      {{"Arial", 16, false, false}, "Records:", 889},
      {{"MS Sans Serif", 8, false, false}, "Records:", 445},  // every name is measured alike
      {{"Arial", 8, true, false}, "Records:", 482},           // bold is wider
      {{"Arial", 8, false, true}, "Records:", 445},           // italic keeps the widths
      {kArial8, "\xC3\xA9t\xC3\xA9", 154},                    // "été": two-byte characters
      {kArial8, "\xE2\x82\xAC", 62},                          // the euro sign
      {kArial8, "\xE4\xB8\xAD", 66},                          // not in the table: the average
      {kArial8, "\xFF", 66},                                  // a malformed byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::report::textWidth(c.font, c.text), c.width) << c.text;
  }
}

TEST(ReportFonts, LineHeightGrowsWithTheSize) {
  EXPECT_EQ(rt::report::lineHeight(kArial8), 124);  // (1854 + 434) units
  EXPECT_EQ(rt::report::ascent(kArial8), 101);
  EXPECT_EQ(rt::report::lineHeight({"Arial", 10, false, false}), 155);
  EXPECT_EQ(rt::report::lineHeight(kSegoe12Bold), 186);
}

TEST(ReportFonts, WrapsAtBlanksAndLineEnds) {
  const int w = rt::report::textWidth(kArial8, "aaaa bbbb");  // room for two words
  struct Case {
    std::string_view text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", w, {}},
      {"aaaa", w, {"aaaa"}},
      {"aaaa bbbb", w, {"aaaa bbbb"}},
      {"aaaa bbbb cccc", w, {"aaaa bbbb", "cccc"}},
      {"aaaa   bbbb   cccc   ", w, {"aaaa", "bbbb", "cccc"}},  // blanks at a break go
      {"aaaa\r\nbbbb\ncccc\rdddd", w, {"aaaa", "bbbb", "cccc", "dddd"}},
      {"aaaa\n\nbbbb\n", w, {"aaaa", "", "bbbb"}},
      {"aaaabbbbccccdddd", w, {"aaaabbbb", "ccccdddd"}},  // a word wider than the box
      {"aaaa bbbb", 1, {"a", "a", "a", "a", "b", "b", "b", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::report::wrapText(kArial8, c.text, c.width), c.lines) << c.text;
  }
}

}  // namespace
