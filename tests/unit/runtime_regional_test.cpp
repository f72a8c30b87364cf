// The short date (D17) and the time (T7) follow the regional settings the program set: the
// locale's LC_TIME formats on the desktop, formats of the tests' own here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/date.h"
#include "runtime/picture.h"
#include "runtime/regional.h"

namespace {

class RegionalTest : public ::testing::Test {
 protected:
  void TearDown() override { rt::setRegionalFormats({}); }

  static std::string shown(const char* picture, double value) {
    return rt::format(*rt::Picture::parse(picture), value);
  }
};

// The date and time formats of some locales' LC_TIME, as glibc gives them.
TEST_F(RegionalTest, ShortDateAndTimeFollowTheFormatsSet) {
  struct Case {
    const char* where;
    rt::RegionalFormats formats;
    const char* date;       // 14 March 2024
    const char* morning;    // 9:05:03
    const char* afternoon;  // 15:05:00
  };
  const Case cases[] = {
      {"none set", {}, "3/14/2024", "9:05 AM", "3:05 PM"},
      {"en_US", {"%m/%d/%Y", "%r", "AM", "PM"}, "03/14/2024", "09:05:03 AM", "03:05:00 PM"},
      {"en_GB", {"%d/%m/%y", "%T", "am", "pm"}, "14/03/24", "09:05:03", "15:05:00"},
      {"de_DE", {"%d.%m.%Y", "%T", "", ""}, "14.03.2024", "09:05:03", "15:05:00"},
      {"fr_FR", {"%d/%m/%Y", "%T", "", ""}, "14/03/2024", "09:05:03", "15:05:00"},
      {"sv_SE", {"%Y-%m-%d", "%H.%M.%S", "", ""}, "2024-03-14", "09.05.03", "15.05.00"},
      {"zh_CN",
       {"%Y\u5E74%m\u6708%d\u65E5", "%H\u65F6%M\u5206%S\u79D2", "\u4E0A\u5348", "\u4E0B\u5348"},
       "2024\u5E7403\u670814\u65E5",
       "09\u65F605\u520603\u79D2",
       "15\u65F605\u520600\u79D2"},
      {"ja_JP",
       {"%Y\u5E74%m\u6708%d\u65E5", "%H\u6642%M\u5206%S\u79D2", "", ""},
       "2024\u5E7403\u670814\u65E5",
       "09\u664205\u520603\u79D2",
       "15\u664205\u520600\u79D2"},
      {"padding dropped, names",
       {"%a %-d %b %y", "%-l:%M %P", "AM", "PM"},
       "Thu 14 Mar 24",
       "9:05 am",
       "3:05 pm"},
      {"ISO, percent", {"%F %%", "%R", "", ""}, "2024-03-14 %", "09:05", "15:05"},
  };
  const double day = rt::dayNumber(2024, 3, 14);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    rt::setRegionalFormats(c.formats);
    EXPECT_EQ(shown("D17", day), c.date);
    EXPECT_EQ(shown("@d17", day), c.date);
    EXPECT_EQ(shown("T7", rt::timeOfDay(9, 5, 3)), c.morning);
    EXPECT_EQ(shown("T7", rt::timeOfDay(15, 5, 0)), c.afternoon);
    EXPECT_EQ(shown("D17", 0), "");
    EXPECT_EQ(shown("T7", 0), "");
    // The other pictures do not follow.
    EXPECT_EQ(shown("D2", day), "03/14/2024");
    EXPECT_EQ(shown("T4", rt::timeOfDay(9, 5, 3)), "09:05:03");
  }
}

// A date typed into a D17 field is read in the order the short date shows.
TEST_F(RegionalTest, TypedShortDatesAreReadInTheRegionalOrder) {
  struct Case {
    rt::RegionalFormats formats;
    const char* typed;
  };
  const Case cases[] = {
      {{}, "3/14/2024"},
      {{"%d/%m/%y", "%T", "", ""}, "14/03/24"},
      {{"%d.%m.%Y", "%T", "", ""}, "14.3.2024"},
      {{"%Y-%m-%d", "%T", "", ""}, "2024-03-14"},
      {{"%e %B %Y", "%T", "", ""}, "14 March 2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rt::setRegionalFormats(c.formats);
    std::int32_t day = 0;
    std::string error;
    ASSERT_TRUE(rt::parseInput(*rt::Picture::parse("D17"), c.typed, &day, &error)) << error;
    EXPECT_EQ(day, rt::dayNumber(2024, 3, 14));
  }
}

TEST_F(RegionalTest, OrderOfTheDatesParts) {
  EXPECT_EQ(rt::dateOrder("%-m/%-d/%Y"), "mdy");
  EXPECT_EQ(rt::dateOrder("%d.%m.%Y"), "dmy");
  EXPECT_EQ(rt::dateOrder("%Y\u5E74%m\u6708%d\u65E5"), "ymd");
  EXPECT_EQ(rt::dateOrder("%F"), "ymd");
  EXPECT_EQ(rt::dateOrder("%D"), "mdy");
  EXPECT_EQ(rt::dateOrder("%Ey/%Om/%e"), "ymd");
  EXPECT_EQ(rt::dateOrder("%m/%y"), "my");
}

// The C and POSIX locales stand for no regional settings: the program keeps US English. A
// locale the system does not know gives nothing, and the caller keeps what it had.
TEST_F(RegionalTest, LocalesWithoutSettingsKeepUsEnglish) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "C.utf8"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rt::localeFormats(name), rt::RegionalFormats{});
  }
  EXPECT_EQ(rt::localeFormats("xx_NOWHERE.UTF-8"), std::nullopt);

  // The environment: LC_ALL before LC_TIME before LANG.
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto kept = std::make_tuple(keep("LC_ALL"), keep("LC_TIME"), keep("LANG"));
  ASSERT_EQ(setenv("LC_ALL", "", 1), 0);
  ASSERT_EQ(setenv("LC_TIME", "xx_NOWHERE.UTF-8", 1), 0);
  ASSERT_EQ(setenv("LANG", "C.UTF-8", 1), 0);
  EXPECT_EQ(rt::localeFormats(""), std::nullopt);
  ASSERT_EQ(setenv("LC_ALL", "POSIX", 1), 0);
  EXPECT_EQ(rt::localeFormats(""), rt::RegionalFormats{});
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      EXPECT_EQ(setenv(name, value->c_str(), 1), 0);
    } else {
      EXPECT_EQ(unsetenv(name), 0);
    }
  };
  restore("LC_ALL", std::get<0>(kept));
  restore("LC_TIME", std::get<1>(kept));
  restore("LANG", std::get<2>(kept));
}

}  // namespace
