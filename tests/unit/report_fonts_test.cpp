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
      {kArial8, "\xFF", 114},  // a malformed byte: U+FFFD, which DejaVu Sans draws
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::report::textWidth(c.font, c.text), c.width) << c.text;
  }
}

// A character Liberation Sans has no glyph for is measured in the face that draws it: an
// ideograph of Noto Sans CJK is one em wide (8 points: 8000/72 thousandths), bold in bold, and
// an emoji is Symbola's. The text is cut into runs where the face changes; a text Liberation
// Sans draws whole (Cyrillic, accented letters, combining accents) has no runs.
TEST(ReportFonts, EachCharacterIsMeasuredInTheFaceThatDrawsIt) {
  const Font kArial16BoldItalic{"Arial", 16, true, true};
  struct Run {
    std::size_t begin, end;
    std::string_view family;
    bool bold;
    int x;
  };
  struct Case {
    Font font;
    std::string_view text;
    int width;
    std::vector<Run> runs;
  };
  const Case cases[] = {
      {kArial8,
       "\u6025\u6551\u8BAD\u7EC3\u8BFE\u7A0B",
       667,  // 急救训练课程: six ems
       {{0, 18, "Noto Sans CJK SC", false, 0}}},
      {kArial16BoldItalic,
       "\u674E\u8001\u5E08",
       667,  // 李老师, bold and upright
       {{0, 9, "Noto Sans CJK SC", true, 0}}},
      {kArial8,
       "First Aid \u6025\u6551",
       661,
       {{0, 10, "Liberation Sans", false, 0}, {10, 16, "Noto Sans CJK SC", false, 438}}},
      {kArial8,
       "First Aid \u6025 Ice Rescue",
       1136,
       {{0, 10, "Liberation Sans", false, 0},
        {10, 13, "Noto Sans CJK SC", false, 438},
        {13, 24, "Liberation Sans", false, 549}}},
      {kArial8,
       "\u6025 Aid",
       303,  // 1 em and 3529 units
       {{0, 3, "Noto Sans CJK SC", false, 0}, {3, 7, "Liberation Sans", false, 111}}},
      // Ivanov in Cyrillic: Liberation Sans's own widths (И 1479, в 1067, а 1139, н 1116,
      // о 1139 units), not an average.
      {kArial8, "\u0418\u0432\u0430\u043D\u043E\u0432", 383, {}},
      {kArial8, "Zo\u00EB \u00C5ngstr\u00F6m", 698, {}},
      {kArial8, "Zoe\u0308 A\u030Angstro\u0308m", 698, {}},         // the same, accents combining
      {kArial8, "\U0001F691", 115, {{0, 4, "Symbola", false, 0}}},  // 🚑
      {kArial8, "\u2764\uFE0F", 93, {{0, 6, "DejaVu Sans", false, 0}}},  // ❤ and its selector
      {kArial16BoldItalic, "\U0001F691", 229, {{0, 4, "Symbola", false, 0}}},
      {kArial8, "\U000F0000", 41, {}},  // no face has it: the missing mark, 748 units
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<rt::report::TextRun> runs;
    EXPECT_EQ(rt::report::measureText(c.font, c.text, &runs), c.width);
    EXPECT_EQ(rt::report::textWidth(c.font, c.text), c.width);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const rt::report::Face face = rt::report::face(runs[i].face);
      EXPECT_EQ(runs[i].begin, c.runs[i].begin);
      EXPECT_EQ(runs[i].end, c.runs[i].end);
      EXPECT_EQ(face.family, c.runs[i].family);
      EXPECT_EQ(face.bold, c.runs[i].bold);
      EXPECT_FALSE(face.italic && face.family != std::string_view("Liberation Sans"));
      EXPECT_EQ(runs[i].x, c.runs[i].x);
    }
  }
  EXPECT_EQ(rt::report::face(rt::report::firstFace(kArial16BoldItalic)).family,
            std::string_view("Liberation Sans"));
  EXPECT_TRUE(rt::report::face(rt::report::firstFace(kArial16BoldItalic)).italic);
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
      // Ideographs break between any two; an accent stays with its letter.
      {"\u6025\u6551\u8BAD\u7EC3\u8BFE\u7A0B",
       4 * 111,
       {"\u6025\u6551\u8BAD\u7EC3", "\u8BFE\u7A0B"}},
      {"e\u0301e\u0301", 1, {"e\u0301", "e\u0301"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::report::wrapText(kArial8, c.text, c.width), c.lines) << c.text;
  }
}

}  // namespace
