/*
 * Checks rw::parseListFormat, which turns a list format string into one ListColumn per column,
 * against columns a case expects. Each case's format goes through expectColumns: it parses the
 * format, asserts the column count, then compares every ListColumn field with a Column built by
 * chaining setters onto a bare column. The cases cover widths, alignment letters, indents,
 * pictures, border and resize marks, bracketed groups, underline and fixed marks, header colours,
 * unclosed marks, and formats that hold only headers between bars.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string_view>
#include <vector>

#include "runtime/window/list_format.h"
#include "runtime/window/structure.h"

namespace {

namespace rw = rt::window;

// A column as a case expects it: what the case does not set is as a bare column has it, and
// the header aligns as the column.
struct Column {
  // The expected column itself. Every field not set here or by a setter keeps the value a default
  // ListColumn has.
  rw::ListColumn c;

  // The width is taken as given, so a case can expect 0 for header-only formats or INT_MAX for a
  // clamped width.
  Column(const char* header, int width, char alignment = 'L') {
    c.header = header;
    c.width = width;
    // The chained assignment gives the header the column's alignment. A case with its own header
    // alignment, such as "~No.~C(0)", overrides it afterwards with headerAlignment().
    c.alignment = c.headerAlignment = alignment;
  }
  // Each setter uses the comma operator to assign and then return *this, so one expression can
  // chain several setters inside a braced case list.
  Column& headerAlignment(char a) { return c.headerAlignment = a, *this; }
  Column& picture(const char* p) { return c.picture = p, *this; }
  Column& indent(int units) { return c.indent = units, *this; }
  Column& border() { return c.rightBorder = true, *this; }
  Column& resizable() { return c.resizable = true, *this; }
  Column& underlined() { return c.underlined = true, *this; }
  Column& fixed() { return c.fixed = true, *this; }
  Column& headerText(int bgr) { return c.headerText = bgr, *this; }
  Column& headerBackground(int bgr) { return c.headerBackground = bgr, *this; }
};

// Fields are compared one by one so that a failure names the field that differs rather than only
// reporting two unequal columns.
void expectColumn(const rw::ListColumn& seen, const rw::ListColumn& wanted) {
  EXPECT_EQ(seen.header, wanted.header);
  EXPECT_EQ(seen.width, wanted.width);
  EXPECT_EQ(seen.alignment, wanted.alignment);
  EXPECT_EQ(seen.picture, wanted.picture);
  EXPECT_EQ(seen.indent, wanted.indent);
  EXPECT_EQ(seen.headerAlignment, wanted.headerAlignment);
  EXPECT_EQ(seen.rightBorder, wanted.rightBorder);
  EXPECT_EQ(seen.resizable, wanted.resizable);
  EXPECT_EQ(seen.underlined, wanted.underlined);
  EXPECT_EQ(seen.fixed, wanted.fixed);
  EXPECT_EQ(seen.headerText, wanted.headerText);
  EXPECT_EQ(seen.headerBackground, wanted.headerBackground);
}

// The format is the only input, so every expectation about a format is stated as the full list of
// columns it yields, in order.
void expectColumns(std::string_view format, const std::vector<Column>& wanted) {
  // The trace puts the format into every failure raised below, including failures from
  // expectColumn.
  SCOPED_TRACE(format);
  const std::vector<rw::ListColumn> columns = rw::parseListFormat(format);
  // ASSERT_EQ returns from this helper on a size mismatch, so the loop never indexes past the
  // shorter vector.
  ASSERT_EQ(columns.size(), wanted.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The index is traced as well, so a failure shows which column of the format is wrong.
    SCOPED_TRACE(i);
    expectColumn(columns[i], wanted[i].c);
  }
}

struct Case {
  std::string_view format;
  std::vector<Column> columns;
};

// In "80L(2)|M~Last Name~@s20@", 80 is the width, L the alignment, (2) the indent, | the right
// border, M the resize mark, ~…~ the header and @…@ the picture. Columns follow each other with no
// separator.
TEST(ListFormat, ColumnsGiveTheirHeadersWidthsAlignmentsAndPictures) {
  const Case cases[] = {
      {"80L(2)|M~Last Name~@s20@",
       {Column("Last Name", 80).picture("s20").indent(2).border().resizable()}},
      {"80L(2)|M~Last Name~@s20@60L(2)|M~First Name~@s20@",
       {Column("Last Name", 80).picture("s20").indent(2).border().resizable(),
        Column("First Name", 60).picture("s20").indent(2).border().resizable()}},
      // The header's own alignment; its indent is read past.
      {"80L(2)|M~Last~@s20@40R(2)|M~No.~C(0)@n6@",
       {Column("Last", 80).picture("s20").indent(2).border().resizable(),
        Column("No.", 40, 'R').headerAlignment('C').picture("n6").indent(2).border().resizable()}},
      {"40R(2)|M~No.~C(0)@n_6@#1#",
       {Column("No.", 40, 'R').headerAlignment('C').picture("n_6").indent(2).border().resizable()}},
      {"40R(4)~No.~C(0)@n_6@",
       {Column("No.", 40, 'R').headerAlignment('C').picture("n_6").indent(4)}},
      // Lowercase letters align as capitals.
      {"40r~No.~c@n6@30d~Sum~",
       {Column("No.", 40, 'R').headerAlignment('C').picture("n6"), Column("Sum", 30, 'D')}},
      // Only a column's first header and picture count.
      {"30L~A~~B~R@s5@@s9@", {Column("A", 30).picture("s5")}},
      // Digits without an alignment letter start no column.
      {"12x30C~A~", {Column("A", 30, 'C')}},
      // A width or indent too large for a number is held at the largest.
      {"99999999999L(99999999999)~Wide~",
       {Column("Wide", std::numeric_limits<int>::max()).indent(std::numeric_limits<int>::max())}},
      {"40L(x)~Odd indent~", {Column("Odd indent", 40)}},
      {"", {}},
  };
  // Each case is checked independently. A failed count assertion ends only that case's
  // expectColumns call, not the loop.
  for (const Case& c : cases) expectColumns(c.format, c.columns);
}

// A bracket group's own header and marks, such as "]|~Group~" or "]|MHB(262626H)~Training~", must
// not be applied to the group's last column. Columns after the group, like "Team", still parse
// normally.
TEST(ListFormat, AGroupsHeaderAndModifiersAreNotItsLastColumns) {
  const Case cases[] = {
      {"[60L~A~@d6@30C~B~]|~Group~", {Column("A", 60).picture("d6"), Column("B", 30, 'C')}},
      {"[50L(2)|M~Course~@s30@40L(2)|M~Date~@d17@]|~Training~60L~Team~",
       {Column("Course", 50).picture("s30").indent(2).border().resizable(),
        Column("Date", 40).picture("d17").indent(2).border().resizable(), Column("Team", 60)}},
      {"[50L(2)~Course~40D(3)~Date~]|MHB(262626H)~Training~",
       {Column("Course", 50).indent(2), Column("Date", 40, 'D').indent(3)}},
      {"[30L~A~]~G~R(0)@s9@", {Column("A", 30)}},
  };
  for (const Case& c : cases) expectColumns(c.format, c.columns);
}

// "_" marks a column underlined and "F" marks it fixed. The second case shows that the marks stay
// on the column that carries them: "46L(4)|M_F" is underlined and fixed, while "46L(4)|M_" is only
// underlined.
TEST(ListFormat, UnderlinedAndFixedColumnsAreTheirOwn) {
  const Case cases[] = {
      // A fixed first column; the next is neither fixed nor underlined.
      {"40L(2)|MF~Name~@s40@40L(2)|M~Asset~@s40@",
       {Column("Name", 40).picture("s40").indent(2).border().resizable().fixed(),
        Column("Asset", 40).picture("s40").indent(2).border().resizable()}},
      {"46L(4)|M_F~Ex Name~@s40@46L(4)|M_~Entry~@D3B@",
       {Column("Ex Name", 46).picture("s40").indent(4).border().resizable().underlined().fixed(),
        Column("Entry", 46).picture("D3B").indent(4).border().resizable().underlined()}},
      // Marks inside a header or a picture are text, not modifiers.
      {"40R~F_~@n_6@", {Column("F_", 40, 'R').picture("n_6")}},
  };
  for (const Case& c : cases) expectColumns(c.format, c.columns);
}

// HT sets the header text colour and HB the header background, each from hex digits in parentheses
// with an optional trailing H. "HT(XYZ)" has no valid digits and "HB(1000000)" has seven digits,
// so neither sets a colour.
TEST(ListFormat, HeaderColoursAreBlueGreenRedOrNone) {
  const Case cases[] = {
      {"80L(2)|M_~Course~HT(FFFFFFH)HB(262626H)@s60@",
       {Column("Course", 80)
            .picture("s60")
            .indent(2)
            .border()
            .resizable()
            .underlined()
            .headerText(0xFFFFFF)
            .headerBackground(0x262626)}},
      // The second column: its own header text, not the first one's background.
      {"60L~A~HB(0000FF)50C(1)|~B~L(0)HT(FF0000H)",
       {Column("A", 60).headerBackground(0x0000FF),
        Column("B", 50, 'C').headerAlignment('L').indent(1).border().headerText(0xFF0000)}},
      {"40L~Bad~HT(XYZ)HB(1000000)", {Column("Bad", 40)}},
      // The last of two colours counts, even when it is none.
      {"40L~A~HT(FF)HT(00FF00)HB(FF)HB(QQ)", {Column("A", 40).headerText(0x00FF00)}},
  };
  for (const Case& c : cases) expectColumns(c.format, c.columns);
}

// With no closing mark, the rest of the format becomes the header, indent, picture or colour. In
// "40L#1~A~" the "#" mark swallows "1~A~", so the column has no header.
TEST(ListFormat, AnUnclosedMarkTakesTheRest) {
  const Case cases[] = {
      {"40L~Open", {Column("Open", 40)}},
      {"40L(3", {Column("", 40).indent(3)}},
      {"40L~A~@s20", {Column("A", 40).picture("s20")}},
      {"40L~A~HT(FF", {Column("A", 40).headerText(0xFF)}},
      {"40L#1~A~", {Column("", 40)}},
  };
  for (const Case& c : cases) expectColumns(c.format, c.columns);
}

// With no width and alignment anywhere, each bar-separated piece becomes a header with width 0.
// Blanks and tabs around a piece are trimmed, a ~…~ header keeps its inner blanks and ignores text
// after its closing mark, and a trailing bar adds one empty header.
TEST(ListFormat, WithoutAColumnItIsHeadersBetweenBars) {
  const Case cases[] = {
      {"Name|Team", {Column("Name", 0), Column("Team", 0)}},
      {" Name |\tTeam ", {Column("Name", 0), Column("Team", 0)}},
      {"~ No. ~ x|Team|", {Column(" No. ", 0), Column("Team", 0), Column("", 0)}},
  };
  for (const Case& c : cases) expectColumns(c.format, c.columns);
}

}  // namespace
