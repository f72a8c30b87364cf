/*
 * Tests how values become cell contents. A table of inputs checks sheet::cellValueOf: plain
 * decimal strings and finite numbers become numbers, formulas and other number-like spellings stay
 * text, and NaN or infinity give an empty cell. A fixture connects an automation object and opens
 * a new workbook. Through it the tests check that putCellValue, putRangeValue and the
 * rowAppend/PutSAVector pair put values into their cells, select a cell only when asked, and
 * report failures by return code and error box.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "sheet_fixture.h"

namespace {

using sheet::CellValue;
using K = CellValue::Kind;

// Trailing blanks are dropped before the check, so "12.50  " gives 12.5 and the last text loses
// its blanks. A leading blank, an exponent, a hex prefix, a second point or a lone point keeps the
// input a text.
TEST(SheetValues, OnlyPlainDecimalNumbersBecomeNumbers) {
  struct Case {
    sheet::AnyValue value;
    K kind;
    double number;
    const char* text;
  };
  const Case cases[] = {
      {std::string("007"), K::Number, 7, ""},
      {std::string("12.50  "), K::Number, 12.5, ""},
      {std::string("-3"), K::Number, -3, ""},
      {std::string(".5"), K::Number, 0.5, ""},
      {66.67, K::Number, 66.67, ""},
      {std::int32_t{45366}, K::Number, 45366, ""},
      {std::numeric_limits<double>::quiet_NaN(), K::Empty, 0, ""},
      {-std::numeric_limits<double>::infinity(), K::Empty, 0, ""},
      {std::string("=1+1"), K::Text, 0, "=1+1"},
      {std::string("=HYPERLINK(\"x\")"), K::Text, 0, "=HYPERLINK(\"x\")"},
      {std::string("0x1F"), K::Text, 0, "0x1F"},
      {std::string("nan"), K::Text, 0, "nan"},
      {std::string("inf"), K::Text, 0, "inf"},
      {std::string("-infinity"), K::Text, 0, "-infinity"},
      {std::string("1e5"), K::Text, 0, "1e5"},
      {std::string("1.2.3"), K::Text, 0, "1.2.3"},
      {std::string(" 12"), K::Text, 0, " 12"},
      {std::string("."), K::Text, 0, "."},
      {std::string("Müller & <Sons>   "), K::Text, 0, "Müller & <Sons>"},
  };
  for (const Case& c : cases) {
    const CellValue v = sheet::cellValueOf(c.value);
    EXPECT_EQ(v.kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(v.number, c.number) << c.text;
    EXPECT_EQ(v.text, c.text);
  }
}

class SheetValue : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    connect(xl);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
  }
  // Looks the cell up by row, then column, in the cells of the object's current worksheet.
  const CellValue& at(std::int32_t row, std::int32_t column) {
    return xl.worksheet()->cells[{row, column}];
  }
  sheet::SpreadsheetAutomation xl;
};

TEST_F(SheetValue, CellValuesGoToTheirCellsAndMaySelectThem) {
  // The last argument asks for selection, so the selection becomes the one-cell block from 4,1 to
  // 4,1. The next call passes false and leaves it there.
  EXPECT_EQ(xl.putCellValue(4, 1, 66.67, false, true), 0);
  EXPECT_EQ(at(4, 1), (CellValue{K::Number, 66.67, {}}));
  EXPECT_EQ(xl.worksheet()->selection, (sheet::CellBlock{4, 1, 4, 1}));
  EXPECT_EQ(xl.putCellValue(5, 1, std::string("Overall"), false, false), 0);
  EXPECT_EQ(xl.worksheet()->selection, (sheet::CellBlock{4, 1, 4, 1}));  // not selected
  // The apostrophe keeps a number-like text a text.
  EXPECT_EQ(xl.putRangeValue("B2", std::string("007"), true, false), 0);
  EXPECT_EQ(at(2, 2), (CellValue{K::Text, 0, "007"}));
  EXPECT_EQ(xl.putRangeValue("B3", std::string("007"), false, false), 0);
  EXPECT_EQ(at(3, 2), (CellValue{K::Number, 7, {}}));
  // A row far down is addressed whole.
  EXPECT_EQ(xl.putCellValue(10000, 10, std::string("last"), false, false), 0);
  EXPECT_EQ(at(10000, 10).text, "last");
  EXPECT_EQ(at(1000, 10).kind, K::Empty);
  // "B2:" is an incomplete address. The call returns -1, and the application's error text is shown
  // in a box.
  EXPECT_EQ(xl.putRangeValue("B2:", std::string("x"), false, false), -1);
  EXPECT_EQ(boxes(), Boxes{"Range: Method 'Range' of object '_Worksheet' failed"});

  sheet::SpreadsheetAutomation bare;
  // An object that was never connected returns -2 from both calls.
  EXPECT_EQ(bare.putCellValue(1, 1, 1, false, false), -2);
  EXPECT_EQ(bare.putRangeValue("A1", 1, false, false), -2);
}

TEST_F(SheetValue, ARowOfValuesIsWrittenFromItsFirstColumn) {
  // With nothing appended yet, the row buffer is empty and no cell is created.
  EXPECT_EQ(xl.PutSAVector(1, 1), 0);  // an empty row writes nothing
  EXPECT_TRUE(xl.worksheet()->cells.empty());
  xl.rowAppend(std::string("Course"));
  xl.rowAppend(std::string("=SUM(A1)"));
  xl.rowAppend(std::int32_t{3});
  // Values go from column 2 onward in append order. The formula stays a text, and the int32
  // becomes a number.
  EXPECT_EQ(xl.PutSAVector(2, 2), 0);
  EXPECT_EQ(at(2, 2), (CellValue{K::Text, 0, "Course"}));
  EXPECT_EQ(at(2, 3), (CellValue{K::Text, 0, "=SUM(A1)"}));
  EXPECT_EQ(at(2, 4), (CellValue{K::Number, 3, {}}));
  // The next "Value" call fails once, so PutSAVector returns 254 and reports the invoke error.
  xl.application()->failOnce("Value", sheet::kErrFail);
  EXPECT_EQ(xl.PutSAVector(3, 1), 254);
  EXPECT_EQ(boxes(), Boxes{"Invoke (6): Unspecified error"});
  // After the buffer is cleared, writing row 4 leaves its first cell empty.
  xl.rowClear();
  EXPECT_EQ(xl.PutSAVector(4, 1), 0);
  EXPECT_EQ(at(4, 1).kind, K::Empty);
}

}  // namespace
