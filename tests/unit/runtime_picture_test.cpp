/*
 * Tests rt::Picture, which parses a picture string such as "n6.2" or "D3" into a kind, width,
 * decimals and flags. It then exercises rt::format, which shows a number, day number, time or text
 * through a picture, and rt::parseInput, which reads typed text back. Typed cases check values on
 * success, and on refusal check that the output is left untouched and an error message is
 * produced. Round-trip tests require every date, time and number picture to read back what it
 * shows, except for parts the picture does not display. kPi and kMar4 are the day numbers the date
 * cases share.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/date.h"
#include "runtime/picture.h"

namespace {

// A parse failure is recorded against the text but does not stop the test. The default Picture is
// returned so the calling case can still run.
rt::Picture pic(std::string_view text) {
  const std::optional<rt::Picture> p = rt::Picture::parse(text);
  EXPECT_TRUE(p.has_value()) << text;
  return p.value_or(rt::Picture{});
}

// Day 14 tests two-digit days and day names. kMar4 tests how a one-digit day is padded: D3 shows
// "Mar  4" with a blank, while D4 shows "March 4" without one.
const std::int32_t kPi = rt::dayNumber(2024, 3, 14);  // a Thursday
const std::int32_t kMar4 = rt::dayNumber(2024, 3, 4);

// The leading "@" and letter case are optional, and blanks around the text are ignored. "n07" and
// "n_7" fill the width and so have no grouping. "-" allows a sign, "B" blanks zero, and "$" or
// "~kr~" set the currency. In "pPage <<#p" the width is 8, the length of "Page <<#".
TEST(Picture, CompilesWithOrWithoutTheMarkInEitherCase) {
  struct Case {
    std::string_view text;
    rt::PictureKind kind;
    int width, decimals;
    bool grouping, blankWhenZero;
    std::string_view currency;
  };
  using K = rt::PictureKind;
  const Case cases[] = {
      {"s60", K::Text, 60, 0, false, false, ""},
      {"@S20", K::Text, 20, 0, false, false, ""},
      {" s6 ", K::Text, 6, 0, false, false, ""},
      {"n6", K::Number, 6, 0, true, false, ""},
      {"n6.2", K::Number, 6, 2, true, false, ""},
      {"n07", K::Number, 7, 0, false, false, ""},
      {"n_7", K::Number, 7, 0, false, false, ""},
      {"n13", K::Number, 13, 0, true, false, ""},
      {"n-6", K::Number, 6, 0, true, false, ""},
      {"n-7.0", K::Number, 7, 0, true, false, ""},
      {"@N-10.2", K::Number, 10, 2, true, false, ""},
      {"N$10.2", K::Number, 10, 2, true, false, "$"},
      {"N10.2~kr~", K::Number, 10, 2, true, false, "kr"},
      {"n9.2B", K::Number, 9, 2, true, true, ""},
      {"n8V2", K::Number, 8, 2, true, false, ""},
      {"D3B", K::Date, 0, 0, false, true, ""},
      {"d3b", K::Date, 0, 0, false, true, ""},
      {"@D17", K::Date, 0, 0, false, false, ""},
      {"T7", K::Time, 0, 0, false, false, ""},
      {"pPage <<#p", K::Pattern, 8, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    const std::optional<rt::Picture> p = rt::Picture::parse(c.text);
    ASSERT_TRUE(p.has_value()) << c.text;
    EXPECT_EQ(p->kind, c.kind) << c.text;
    // Width is checked only for text, number and pattern pictures.
    if (c.kind != K::Date && c.kind != K::Time) {
      EXPECT_EQ(p->width, c.width) << c.text;
    }
    EXPECT_EQ(p->decimals, c.decimals) << c.text;
    EXPECT_EQ(p->hasGrouping(), c.grouping) << c.text;
    EXPECT_EQ(p->blankWhenZero, c.blankWhenZero) << c.text;
    EXPECT_EQ(p->currency, c.currency) << c.text;
  }
  // The style is the number after D. In "d3b" the blank-when-zero suffix is not part of it.
  EXPECT_EQ(pic("@D17").style, 17);
  EXPECT_EQ(pic("d3b").style, 3);
}

// Examples of refused pictures include: a zero width ("s0", "n0"), trailing junk ("s20x", "d3x"),
// more decimals than width allows ("n2.2"), an unbalanced parenthesis ("n(6"), a repeated suffix
// ("n6BB"), date styles outside 1–18 ("d0", "d19"), time styles outside 1–8 ("t0", "t9"), and
// patterns with no closing p ("pPage").
TEST(Picture, RefusesWhatIsNoPicture) {
  for (std::string_view text :
       {"",   "@",      "  ",   "x20", "s",   "s0",    "s20x",   "s-5",  "n",    "n0",
        "n-", "n6.2.3", "n2.2", "n(6", "n6)", "n-6-",  "n6BB",   "n100", "N~kr", "d",
        "d0", "d19",    "d3x",  "t0",  "t9",  "pPage", "pPagep", "p123p"}) {
    EXPECT_FALSE(rt::Picture::parse(text).has_value()) << '"' << text << '"';
  }
}

// One row of a formatting table: the picture text, the value shown through it, and the text
// expected.
template <class Value>
struct Shown {
  std::string_view picture;
  Value value;
  std::string_view text;
};

// Worked width case for "n6": 12345 grouped is "12,345", exactly 6 characters. 123456 would need 7
// characters with a separator, so it is shown ungrouped. 1234567 does not fit even ungrouped, so
// it becomes "######". A trailing "-" reserves a sign column that is blank for positives. "`"
// swaps the decimal and thousands marks. In "n8V2" the point is implied, so 12.34 shows as "1234".
// In patterns, "#" places are filled with zeros and "<" places shrink, so 1234 overflows the three
// places to "###".
TEST(PictureFormat, ShowsValuesThroughThePicture) {
  const Shown<double> numbers[] = {
      // Numbers: right-aligned in the whole width, grouped by thousands unless filled.
      {"n6", 12345, "12,345"},
      {"n6", 123456, "123456"},  // no room for the separator
      {"n6", 1234567, "######"},
      {"n6", 0, "     0"},
      {"n6", -5, "    -5"},  // a sign is never hidden
      {"n6", 41.5, "    42"},
      {"n07", 123, "0000123"},
      {"n07", 0, "0000000"},
      {"n07", 12345678, "#######"},
      {"n_7", 1234, "   1234"},
      {"n13", 1234567, "    1,234,567"},
      {"n13", 0, "            0"},
      {"n6.2", 200.0 / 3.0, " 66.67"},
      {"n6.2", 100, "100.00"},
      {"n6.2", 0, "  0.00"},
      {"n6.2", 1.005, "  1.01"},
      {"n6.2", 1000, "######"},
      {"n-6", -1234, "-1,234"},
      {"n-6", 1234, " 1,234"},
      {"n-10.2", -12.5, "    -12.50"},
      {"n-10.2", -0.001, "      0.00"},  // rounds to zero: no minus
      {"n-10.0", 42, "        42"},
      {"n-7.0", 1000, "  1,000"},
      {"n-8.0", 0, "       0"},
      {"n6B", 0, "      "},
      {"n6.2B", 0.004, "      "},
      {"n10.2-", -3.5, "     3.50-"},
      {"n10.2-", 3.5, "     3.50 "},
      {"n(10.2)", -3.5, "    (3.50)"},
      {"N$10.2", 1234.5, " $1,234.50"},
      {"N10.2~kr~", 5, "    5.00kr"},
      {"n10`2", 1234.5, "  1.234,50"},
      {"n8V2", 12.34, "    1234"},
      // The page number.
      {"pPage <<#p", 3, "Page 3"},
      {"pPage <<#p", 12, "Page 12"},
      {"pPage <<#p", 123, "Page 123"},
      {"pPage <<#p", 0, "Page 0"},
      {"pPage <<#p", 1234, "Page ###"},
      {"p###-<<#p", 7, "000-7"},
  };
  // The value is streamed into the failure message so each row can be identified.
  for (const auto& c : numbers) {
    EXPECT_EQ(rt::format(pic(c.picture), c.value), c.text) << c.picture << " of " << c.value;
  }
  // Value 0 shows as empty text for every date and time picture, whether or not "B" is present.
  const Shown<std::int32_t> daysAndTimes[] = {
      // Dates.
      {"D1", kPi, "03/14/24"},
      {"D2", kPi, "03/14/2024"},
      {"D3", kPi, "Mar 14,2024"},
      {"D3", kMar4, "Mar  4,2024"},
      {"d3b", kMar4, "Mar  4,2024"},
      {"D4", kPi, "March 14, 2024"},
      {"D4", kMar4, "March 4, 2024"},
      {"D5", kPi, "14/03/24"},
      {"D6", kPi, "14/03/2024"},
      {"D7", kPi, "14 Mar 24"},
      {"D8", kPi, "14 Mar 2024"},
      {"D9", kPi, "24/03/14"},
      {"D10", kPi, "2024/03/14"},
      {"D11", kPi, "240314"},
      {"D12", kPi, "20240314"},
      {"D13", kPi, "03/24"},
      {"D14", kPi, "03/2024"},
      {"D15", kPi, "24/03"},
      {"D16", kPi, "2024/03"},
      {"D17", kPi, "3/14/2024"},
      {"D18", kPi, "Thursday, March 14, 2024"},
      {"D2", rt::dayNumber(1801, 1, 1), "01/01/1801"},
      {"D3", 0, ""},
      {"D3B", 0, ""},
      {"D17", 0, ""},
      // Times.
      {"T1", rt::timeOfDay(9, 5, 3), "09:05"},
      {"T2", rt::timeOfDay(9, 5, 3), "0905"},
      {"T3", rt::timeOfDay(9, 5, 3), "9:05AM"},
      {"T4", rt::timeOfDay(9, 5, 3), "09:05:03"},
      {"T4", rt::timeOfDay(23, 59, 59, 99), "23:59:59"},
      {"T4", rt::timeOfDay(0, 0, 0), "00:00:00"},
      {"T5", rt::timeOfDay(9, 5, 3), "090503"},
      {"T6", rt::timeOfDay(21, 5, 3), "9:05:03PM"},
      {"T7", rt::timeOfDay(9, 5, 3), "9:05 AM"},
      {"T7", rt::timeOfDay(15, 5, 0), "3:05 PM"},
      {"T7", rt::timeOfDay(0, 0, 0), "12:00 AM"},
      {"T7", rt::timeOfDay(12, 30, 0), "12:30 PM"},
      {"T8", rt::timeOfDay(15, 5, 9), "3:05:09 PM"},
      {"T4", 0, ""},
  };
  // These cases use int32 values, so they call the format overload for whole numbers rather than
  // the double one.
  for (const auto& c : daysAndTimes) {
    EXPECT_EQ(rt::format(pic(c.picture), c.value), c.text) << c.picture << " of " << c.value;
  }
}

// Text pictures cut and pad by characters, not bytes. "s4" keeps "René", which is 4 characters in
// 5 bytes, and "s2" keeps 2 euro signs, which take 6 bytes.
TEST(PictureFormat, TextIsCutAndPaddedByCharacters) {
  struct Case {
    std::string_view picture, value, text;
  };
  const Case cases[] = {
      {"s5", "abc", "abc  "},
      {"s3", "abcdef", "abc"},
      {"s4", "Renée Roy", "René"},
      {"s6", "Renée", "Renée "},
      {"s2", "€€€", "€€"},
      // Number pictures read a text as a plain number.
      {"n6", "12345", "12,345"},
      {"n6", "", "     0"},
      {"n07", " 42 ", "0000042"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::format(pic(c.picture), c.value), c.text) << c.picture << " of " << c.value;
  }
  // A number shown through a text picture is written as plain text and padded on the right to the
  // width.
  EXPECT_EQ(rt::format(pic("s5"), 42), "42   ");
  EXPECT_EQ(rt::format(pic("s5"), 2.5), "2.5  ");
}

// One row of an input table: the picture, the text typed, and the value expected.
struct Typed {
  std::string_view picture;
  std::string_view typed;
  std::optional<double> value;  // nullopt: refused
};

// Number pictures accept their own separators, currency and sign forms. A sign is refused when the
// picture has no sign place. Two-digit years fall in 1950–2049: "12/31/49" reads as 2049 and
// "1/1/50" as 1950. Month-and-year pictures read the first day of the month. "T7" accepts 24-hour
// text without AM/PM, but refuses hours that do not fit AM/PM, such as "13:00 PM".
TEST(PictureParse, ReadsTypedValuesAndRefusesBadOnes) {
  const Typed cases[] = {
      // Numbers.
      {"n6", "12,345", 12345},
      {"n6", "  42 ", 42},
      {"n6", "", 0},
      {"n6", "1.5", 2},  // rounded to the picture's decimals
      {"n6", "-5", std::nullopt},
      {"n6", "abc", std::nullopt},
      {"n6", "12a", std::nullopt},
      {"n6", "1234567", std::nullopt},
      {"n6", ".", std::nullopt},
      {"n-6", "-5", -5},
      {"n-6", "5-", -5},
      {"n-6", "(5)", -5},
      {"n-6", "--5", std::nullopt},
      {"n6.2", "66.666", 66.67},
      {"n6.2", "100", 100},
      {"n6.2", "1000", std::nullopt},
      {"n07", "0000123", 123},
      {"n07", "123", 123},
      {"n_7", "9999999", 9999999},
      {"n-10.2", "-12.50", -12.5},
      {"N$10.2", "$1,234.50", 1234.5},
      {"N10.2~kr~", "5 KR", 5},
      {"n10`2", "1.234,50", 1234.5},
      {"n8V2", "1234", 12.34},
      {"n8V2", "12.34", 12.34},
      // Dates: the picture's own form and the usual variants.
      {"D1", "03/14/24", kPi},
      {"D1", "3/14/2024", kPi},
      {"D1", "3-14-24", kPi},
      {"D1", "031424", kPi},
      {"D1", "03142024", kPi},
      {"D1", "02/29/00", rt::dayNumber(2000, 2, 29)},
      {"D1", "12/31/49", rt::dayNumber(2049, 12, 31)},
      {"D1", "1/1/50", rt::dayNumber(1950, 1, 1)},
      {"D1", "", 0},
      {"D1", "   ", 0},
      {"D1", "2/30/24", std::nullopt},
      {"D1", "2/29/1900", std::nullopt},
      {"D1", "13/01/24", std::nullopt},
      {"D1", "0/10/24", std::nullopt},
      {"D1", "3/14", std::nullopt},
      {"D1", "3/14/24/1", std::nullopt},
      {"D1", "3/14/024", std::nullopt},
      {"D1", "3/14/1799", std::nullopt},
      {"D1", "3/14/24x", std::nullopt},
      {"D1", "3;14;24", std::nullopt},
      {"D2", "03/14/2024", kPi},
      {"D3", "Mar 14,2024", kPi},
      {"D3", "Mar  4,2024", kMar4},
      {"D3", "march 4 2024", kMar4},
      {"D3", "3/14/2024", kPi},
      {"D3", "Feb 30,2024", std::nullopt},
      {"D3", "Foo 3,2024", std::nullopt},
      {"D3", "Mar Apr 3,2024", std::nullopt},
      {"d3b", "", 0},
      {"D4", "March 14, 2024", kPi},
      {"D4", "April 31, 2024", std::nullopt},
      {"D6", "14/03/2024", kPi},
      {"D6", "03/14/2024", std::nullopt},  // day first: there is no month 14
      {"D8", "14 Mar 2024", kPi},
      {"D10", "2024/03/14", kPi},
      {"D12", "20240314", kPi},
      {"D14", "03/2024", rt::dayNumber(2024, 3, 1)},
      {"D17", "3/14/2024", kPi},
      {"D18", "Thursday, March 14, 2024", kPi},
      // Times.
      {"T4", "09:05:03", rt::timeOfDay(9, 5, 3)},
      {"T4", "9:05", rt::timeOfDay(9, 5, 0)},
      {"T4", "23:59:59", rt::timeOfDay(23, 59, 59)},
      {"T4", "0:00", rt::timeOfDay(0, 0, 0)},
      {"T4", "", 0},
      {"T4", "24:00", std::nullopt},
      {"T4", "12:60", std::nullopt},
      {"T4", "12:30:60", std::nullopt},
      {"T4", "1:2:3:4", std::nullopt},
      {"T4", "12:345", std::nullopt},
      {"T4", "noon", std::nullopt},
      {"T2", "0905", rt::timeOfDay(9, 5, 0)},
      {"T2", "905", rt::timeOfDay(9, 5, 0)},
      {"T5", "090503", rt::timeOfDay(9, 5, 3)},
      {"T7", "9:05 AM", rt::timeOfDay(9, 5, 0)},
      {"T7", "3:05 pm", rt::timeOfDay(15, 5, 0)},
      {"T7", "12:00 AM", rt::timeOfDay(0, 0, 0)},
      {"T7", "12:10 PM", rt::timeOfDay(12, 10, 0)},
      {"T7", "15:05", rt::timeOfDay(15, 5, 0)},
      {"T7", "13:00 PM", std::nullopt},
      {"T7", "0:30 AM", std::nullopt},
      // The page number.
      {"pPage <<#p", "Page 3", 3},
      {"pPage <<#p", "12", 12},
      {"pPage <<#p", "Page 1234", std::nullopt},
      {"pPage <<#p", "Page x", std::nullopt},
  };
  for (const Typed& c : cases) {
    // The value -99 is never expected for any row, so it shows whether a refusal wrote to the
    // output.
    double value = -99;
    std::string error;
    const bool ok = rt::parseInput(pic(c.picture), c.typed, &value, &error);
    EXPECT_EQ(ok, c.value.has_value()) << c.picture << " typed \"" << c.typed << '"';
    // The value is compared only when the outcome was the expected success. A wrong outcome has
    // already been reported on the line above.
    if (c.value && ok) {
      EXPECT_DOUBLE_EQ(value, *c.value) << c.picture << " typed \"" << c.typed << '"';
    }
    // A refusal must leave the output as it was and fill in the error text.
    if (!c.value && !ok) {
      EXPECT_EQ(value, -99) << "output changed for " << c.picture << " \"" << c.typed << '"';
      EXPECT_FALSE(error.empty()) << c.picture << " \"" << c.typed << '"';
    }
  }
}

// Each date is shown through each style and then read back. For kPi with style D1, "03/14/24" must
// return kPi.
TEST(PictureParse, EveryDatePictureReadsBackWhatItShows) {
  const std::int32_t days[] = {rt::dayNumber(1801, 1, 1),
                               rt::dayNumber(1950, 1, 1),
                               rt::dayNumber(2000, 2, 29),
                               kMar4,
                               kPi,
                               rt::dayNumber(2049, 12, 31),
                               rt::dayNumber(2099, 12, 31)};
  for (int style = 1; style <= 18; ++style) {
    const rt::Picture p = pic("D" + std::to_string(style));
    // A style counts as having a two-digit year when kPi does not show "2024" through it.
    const bool twoDigitYear = rt::format(p, kPi).find("2024") == std::string::npos;
    // Styles 13–16 show only month and year, for example "03/24" and "2024/03".
    const bool noDay = style >= 13 && style <= 16;
    for (const std::int32_t day : days) {
      const rt::CivilDate c = rt::civilDate(day);
      // Years outside 1950–2049, such as 1801 and 2099, cannot come back through a two-digit year,
      // so those dates are skipped for such styles.
      if (twoDigitYear && (c.year < 1950 || c.year > 2049)) continue;
      const std::string shown = rt::format(p, day);
      std::int32_t back = -1;
      ASSERT_TRUE(rt::parseInput(p, shown, &back, nullptr)) << "D" << style << " " << shown;
      // A picture without a day reads back the first of the shown month.
      EXPECT_EQ(back, noDay ? rt::dayNumber(c.year, c.month, 1) : day)
          << "D" << style << " " << shown;
    }
  }
}

TEST(PictureParse, EveryTimePictureReadsBackWhatItShows) {
  const std::int32_t times[] = {rt::timeOfDay(0, 0, 0),   rt::timeOfDay(0, 30, 15),
                                rt::timeOfDay(9, 5, 3),   rt::timeOfDay(12, 0, 0),
                                rt::timeOfDay(12, 59, 1), rt::timeOfDay(23, 59, 59, 99)};
  for (int style = 1; style <= 8; ++style) {
    const rt::Picture p = pic("T" + std::to_string(style));
    // Only these styles show seconds. The others read back with seconds 0, and the fourth part
    // given to timeOfDay, as for 23:59:59 with 99, never comes back for any style.
    const bool seconds = style == 4 || style == 5 || style == 6 || style == 8;
    for (const std::int32_t time : times) {
      const rt::ClockTime t = rt::clockTime(time);
      const std::string shown = rt::format(p, time);
      std::int32_t back = -1;
      ASSERT_TRUE(rt::parseInput(p, shown, &back, nullptr)) << "T" << style << " " << shown;
      EXPECT_EQ(back, rt::timeOfDay(t.hours, t.minutes, seconds ? t.seconds : 0))
          << "T" << style << " " << shown;
    }
  }
}

// The double output must return the exact value. For "n8V2", the shown "1234" must read back as
// 12.34, not 1234.
TEST(PictureParse, NumberPicturesReadBackWhatTheyShow) {
  const Shown<double> cases[] = {
      {"n6", 12345, ""},      {"n6", 123456, ""},    {"n07", 123, ""},      {"n_7", 1234, ""},
      {"n13", 1234567, ""},   {"n6.2", 66.67, ""},   {"n-6", -1234, ""},    {"n-10.2", -12.5, ""},
      {"n-10.0", 42, ""},     {"n10.2-", -3.5, ""},  {"n(10.2)", -3.5, ""}, {"N$10.2", 1234.5, ""},
      {"N10.2~kr~", 5, ""},   {"n10`2", 1234.5, ""}, {"n8V2", 12.34, ""},   {"n6B", 0, ""},
      {"pPage <<#p", 42, ""},
  };
  for (const auto& c : cases) {
    const rt::Picture p = pic(c.picture);
    const std::string shown = rt::format(p, c.value);
    double back = -99;
    ASSERT_TRUE(rt::parseInput(p, shown, &back, nullptr)) << c.picture << " \"" << shown << '"';
    EXPECT_DOUBLE_EQ(back, c.value) << c.picture << " \"" << shown << '"';
  }
}

// parseInput writes to the output type it is given. A std::string output receives the typed value
// reformatted through the picture, while an int32 output receives a whole number.
TEST(PictureParse, OutputsForTextAndWholeNumbers) {
  std::string text = "unchanged";
  ASSERT_TRUE(rt::parseInput(pic("s5"), "Renée Roy", &text, nullptr));
  EXPECT_EQ(text, "Renée");
  // A date typed in another form, "3/4/2024", comes back in the picture's own form, "Mar  4,2024".
  ASSERT_TRUE(rt::parseInput(pic("d3"), "3/4/2024", &text, nullptr));
  EXPECT_EQ(text, "Mar  4,2024");
  ASSERT_TRUE(rt::parseInput(pic("n6"), "12345", &text, nullptr));
  EXPECT_EQ(text, "12,345");
  std::string error;
  // The date does not exist, so the text keeps "12,345" from the previous call.
  EXPECT_FALSE(rt::parseInput(pic("d3"), "Feb 31,2024", &text, &error));
  EXPECT_EQ(text, "12,345");
  EXPECT_FALSE(error.empty());

  std::int32_t whole = -1;
  ASSERT_TRUE(rt::parseInput(pic("d3"), "Mar 14,2024", &whole, nullptr));
  EXPECT_EQ(whole, kPi);
  // -2.5 rounds to -3, not -2, when stored as a whole number.
  ASSERT_TRUE(rt::parseInput(pic("n-10.2"), "-2.5", &whole, nullptr));
  EXPECT_EQ(whole, -3);  // half away from zero
  // 3000000000 exceeds the int32 range, so the call fails and whole keeps -3.
  EXPECT_FALSE(rt::parseInput(pic("s20"), "3000000000", &whole, nullptr));
  EXPECT_EQ(whole, -3);
  // Through a text picture, an int32 output reads the digits with blanks around them ignored.
  ASSERT_TRUE(rt::parseInput(pic("s20"), " 17 ", &whole, nullptr));
  EXPECT_EQ(whole, 17);
}

}  // namespace
