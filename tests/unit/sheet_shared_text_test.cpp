// The texts cells share: equal characters, however they come, are one text; other characters
// are another; a text compares with characters as a string does.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sheet_export/shared_text.h"

namespace {

using sheet::SharedText;

TEST(SharedText, EqualCharactersAreOneText) {
  const struct Case {
    SharedText a, b;
    bool same;
  } cases[] = {
      {"General", std::string("General"), true},
      {std::string_view("dd/mm/yyyy"), "dd/mm/yyyy", true},
      {SharedText(), "", true},
      {"General", "general", false},
      {"11", "11 ", false},
      {"", " ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.same) << c.a << " | " << c.b;
    EXPECT_EQ(c.a.c_str() == c.b.c_str(), c.same) << c.a << " | " << c.b;  // one copy kept
    EXPECT_EQ(c.a.str() == c.b.str(), c.same) << c.a << " | " << c.b;
  }
}

TEST(SharedText, ComparesWithCharactersAsAString) {
  const SharedText format = "#,##0.00";
  EXPECT_TRUE(format == "#,##0.00");
  EXPECT_TRUE(format == std::string("#,##0.00"));
  EXPECT_TRUE(format == std::string_view("#,##0.00"));
  EXPECT_FALSE(format == "#,##0");
  EXPECT_TRUE(format != "0.00");
  EXPECT_FALSE(format.empty());
  EXPECT_TRUE(SharedText().empty());
  const std::string& text = format;
  EXPECT_EQ(text.size(), 8u);
}

}  // namespace
