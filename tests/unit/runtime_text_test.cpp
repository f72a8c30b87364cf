#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/text.h"

namespace {

std::string stored(std::size_t width, std::string_view src) {
  std::string field(width, '\xFF');  // any leftover byte would show as garbage
  rt::assignField(field.data(), width, src);
  return field;
}

TEST(AssignField, KeepsLeadingWholeCharactersAndPads) {
  struct Case {
    std::size_t width;
    std::string_view src;
    std::string_view expected;
  };
  const Case cases[] = {
      // A 40-character team name in a 12-byte field keeps its first 12.
      {12, "North Coast Search and Rescue Volunteer Tm", "North Coast "},
      {12, "Red Team", "Red Team    "},
      {8, "Red Team", "Red Team"},
      {5, "", "     "},
      // "é" is two bytes; a width ending inside it leaves it out and pads.
      {4, "Renée", "Ren "},
      {5, "Renée", "René"},
      {6, "Renée", "Renée"},
      {3, "ñandú", "ña"},
      {2, "ñandú", "ñ"},
      {1, "ñandú", " "},
      // Three- and four-byte characters.
      {3, "a€b", "a  "},
      {4, "a€b", "a€"},
      {4, "x\xF0\x9F\x9A\x92", "x   "},
      {5, "x\xF0\x9F\x9A\x92", "x\xF0\x9F\x9A\x92"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stored(c.width, c.src), c.expected) << c.src << " in " << c.width;
  }
}

TEST(Upper, UpperCasesAccentedLetters) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"équipe nord", "ÉQUIPE NORD"},
      {"ñandú", "ÑANDÚ"},
      {"Müller-Øster", "MÜLLER-ØSTER"},
      {"straße", "STRAßE"},  // ß has no one-letter capital in the simple case mapping
      {"abc 123 !?", "ABC 123 !?"},
      {"ÀÉÎ already", "ÀÉÎ ALREADY"},
      {"bad \xC3 byte", "BAD \xC3 BYTE"},  // a broken character is kept as it is
      // Upper cases of another length: two bytes to three, two bytes to one.
      {"\u0250\u0250\u0250\u0250 x", "\u2C6F\u2C6F\u2C6F\u2C6F X"},
      {"\u0131stanbul", "ISTANBUL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::upper(c.in), c.out) << c.in;
    // Appended, after what the text holds already.
    std::string out = "kept: ";
    rt::appendUpper(c.in, out);
    EXPECT_EQ(out, "kept: " + std::string(c.out)) << c.in;
  }
}

TEST(FoldKey, IgnoresCaseAndTrailingBlanks) {
  EXPECT_EQ(rt::foldKey("Émile   "), "ÉMILE");
  EXPECT_EQ(rt::foldKey("  lead"), "  LEAD");
  EXPECT_EQ(rt::foldKey("émile"), rt::foldKey("ÉMILE  "));
  EXPECT_NE(rt::foldKey("emile"), rt::foldKey("émile"));
  EXPECT_EQ(rt::foldKey("    "), "");
}

TEST(Clip, RemovesTrailingBlanksOnly) {
  EXPECT_EQ(rt::clip("  Red Team   "), "  Red Team");
  EXPECT_EQ(rt::clip(std::string_view("ab\0\0", 4)), "ab");
  EXPECT_EQ(rt::clip("   "), "");
}

// Padded fields are looked at eight bytes at a time: a last kept byte anywhere in a word, any
// mix of blanks and NULs after it, and bytes that differ from a blank or a NUL in one bit only.
TEST(Clip, KeepsTheLastOtherByteWhereverItStandsInAPaddedField) {
  for (const char kept : {'x', '\xA0', '\x80', '!', '\x01', '\t', '\x60'}) {
    for (std::size_t at = 0; at < 40; ++at) {
      for (std::size_t pad : {0, 1, 7, 8, 9, 23}) {
        std::string s(at, 'a');
        s += kept;
        for (std::size_t i = 0; i < pad; ++i) s += i % 3 == 1 ? '\0' : ' ';
        EXPECT_EQ(rt::clip(s), s.substr(0, at + 1))
            << "kept " << int(static_cast<unsigned char>(kept)) << " at " << at << " pad " << pad;
      }
    }
  }
}

TEST(CompareText, PadsTheShorterWithBlanks) {
  struct Case {
    std::string_view a, b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "abc   ", 0}, {"abc   ", "abc", 0}, {"", "   ", 0},
      {"abc", "abd", -1},   {"ab", "ab!", -1},  // blank sorts before '!'
      {"ab\x01", "ab", -1},                     // ... and after control characters
      {"Z", "a", -1},                           // case matters: byte order
      {"a", "A", 1},        {"é", "z", 1},      // bytes compare unsigned
  };
  for (const Case& c : cases) {
    const int r = rt::compareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

}  // namespace
