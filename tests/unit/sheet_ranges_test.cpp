/*
 * Tests the range operations of a connected automation object against its fake worksheet: building
 * A1 and R1C1 addresses, taking parts of the used block, borders, fonts, number formats, column
 * fitting, fills, merges and selections. Most operations act on the current range set by GoTo,
 * UsedRange or selectAddress. With no current range they return -1, and a bad parameter gives -2
 * with a message box. Expectations are read straight from the worksheet's stored cells, so they
 * show what reached the sheet, not only what the calls returned.
 */
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sheet_fixture.h"

namespace {

using sheet::Cell;
using sheet::CellBlock;
using sheet::SpreadsheetAutomation;

// A connected object with a new workbook; rows() fills its sheet like an export: a header row
// and data rows across columns A to G.
class SheetRange : public SheetTest {
 protected:
  // An ASSERT failing here stops the test before its body runs.
  void SetUp() override {
    SheetTest::SetUp();
    connect(xl);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
  }
  // Row 1 holds "H" and rows 2 to dataRows + 1 hold "v" in columns 1 to 7; rows(5) gives a used
  // block of {1, 1, 6, 7}.
  void rows(int dataRows) {
    for (int r = 1; r <= dataRows + 1; ++r) {
      for (int c = 1; c <= 7; ++c) {
        ASSERT_EQ(xl.putCellValue(r, c, std::string(r == 1 ? "H" : "v"), false, false), 0);
      }
    }
  }
  Cell cell(std::int32_t row, std::int32_t column) { return xl.worksheet()->cellAt(row, column); }
  CellBlock selection() { return xl.worksheet()->selection; }

  SpreadsheetAutomation xl;
};

TEST_F(SheetRange, AddressesAreBuiltWholeInBothStyles) {
  struct Case {
    std::int32_t style, r1, c1, r2, c2;
    bool absolute;
    const char* address;
  };
  // Style 1 writes A1 addresses and style 2 R1C1; any other style gives an empty address. A zero
  // row or column means whole columns or rows. A zero end takes the start's value in A1, as in
  // B3:B9 and 3:3, but in R1C1 a lone row stays R3.
  const Case cases[] = {
      {1, 3, 2, 0, 0, false, "B3"},
      {1, 3, 2, 0, 0, true, "$B$3"},
      {1, 3, 2, 9, 4, false, "B3:D9"},
      {1, 3, 2, 9, 0, false, "B3:B9"},
      {1, 3, 0, 5, 0, false, "3:5"},
      {1, 3, 0, 5, 0, true, "$3:$5"},
      {1, 3, 0, 0, 0, false, "3:3"},
      {1, 0, 2, 0, 4, false, "B:D"},
      {1, 0, 2, 0, 4, true, "$B:$D"},
      {1, 0, 28, 0, 0, false, "AB:AB"},
      // Never cut, whatever its length.
      {1, 10000, 10, 0, 0, true, "$J$10000"},
      {1, 1048576, 16384, 0, 0, true, "$XFD$1048576"},
      {1, 2, 1, 100000, 26, true, "$A$2:$Z$100000"},
      {2, 3, 2, 0, 0, false, "R3C2"},
      {2, 3, 2, 9, 4, false, "R3C2:R9C4"},
      {2, 3, 2, 0, 4, false, "R3C2:R3C4"},
      {2, 3, 0, 0, 0, false, "R3"},
      {2, 3, 0, 9, 0, false, "R3:R9"},
      {2, 0, 2, 0, 4, false, "C2:C4"},
      {3, 3, 2, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    // Seeded so the style 3 case shows the address is overwritten with an empty string.
    std::string address = "untouched";
    EXPECT_EQ(xl.buildAddress(c.style, c.r1, c.c1, c.r2, c.c2, c.absolute, address), 0)
        << c.address;
    EXPECT_EQ(address, c.address);
  }
  // Rows 2 to 4 and columns 3 to 5, which is C2:E4; all-zero bounds in buildAddress take this
  // current range.
  ASSERT_EQ(xl.GoTo(2, 3, 4, 5, false), 0);
  std::string address;
  EXPECT_EQ(xl.buildAddress(1, 0, 0, 0, 0, false, address), 0);  // the current range's
  EXPECT_EQ(address, "C2:E4");
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(SheetRange, UsedRangeGoesToPartsOfTheUsedBlock) {
  rows(5);
  struct Case {
    std::int32_t r1, c1, r2, c2;
    CellBlock block;
  };
  // A zero bound takes the used block's edge: {2, 4, 0, 4} ends at the last used row, 6, and {1,
  // 1, 1, 0} at the last used column, 7.
  const Case cases[] = {
      {2, 4, 0, 4, {2, 4, 6, 4}},  // one data column
      {1, 1, 1, 0, {1, 1, 1, 7}},  // the header row
      {2, 1, 0, 0, {2, 1, 6, 7}},  // every data row
      {0, 0, 0, 0, {1, 1, 6, 7}},
  };
  for (const Case& c : cases) {
    std::array<std::int32_t, 4> bounds{};
    // One call fills the four bounds, and it also sets the current range, the selection and the
    // range object, which all must agree.
    EXPECT_EQ(xl.UsedRange(c.r1, c.c1, c.r2, c.c2, false, bounds.data(), 4), 0);
    const CellBlock& b = c.block;
    const std::array<std::int32_t, 4> expected{b.firstRow, b.firstColumn, b.lastRow, b.lastColumn};
    EXPECT_EQ(bounds, expected);
    EXPECT_EQ(xl.currentRange(), expected);
    EXPECT_EQ(selection(), c.block);
    ASSERT_TRUE(xl.range());
    EXPECT_EQ(xl.range()->block, c.block);
  }
}

// A sheet with the header row alone has no data rows: the data's formats land nowhere, and
// never on the header (rows 2 to 1 would be the header row again).
TEST_F(SheetRange, NoDataRowsMakeNoCurrentRange) {
  rows(0);
  // Selecting the header first shows that a failing UsedRange drops the range GoTo had set,
  // instead of leaving it in place.
  ASSERT_EQ(xl.GoTo(1, 1, 1, 7, false), 0);
  EXPECT_EQ(xl.UsedRange(2, 1, 0, 0, false), -1);
  EXPECT_EQ(xl.range(), nullptr);
  EXPECT_EQ(xl.setBorders(2, 1, 2, -1), -1);
  EXPECT_EQ(xl.setFont("", 0, -1, 700), -1);
  EXPECT_EQ(xl.setCellsFormat(5, "dd", "mmm", "yyyy", "/"), -1);
  EXPECT_EQ(cell(1, 1).top.lineStyle, sheet::kLineNone);
  EXPECT_FALSE(cell(1, 1).font.bold);
  EXPECT_EQ(cell(1, 1).numberFormat, "General");
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(SheetRange, FormatOperationsWithoutARangeDoNothing) {
  SpreadsheetAutomation bare;
  connect(bare);
  // The object is connected but has no workbook. The last four calls return -2 without a range, so
  // adding 1 lets every call share the -1 check.
  const std::function<int()> calls[] = {
      [&] { return bare.setBorders(2, 1, 2, -1); },
      [&] { return bare.setInteriorColor(0xD3D3D3, false); },
      [&] { return bare.setFont("", 0, -1, 700); },
      [&] { return bare.setCellsFormat(2, "2"); },
      [&] { return bare.setNumberFormat("0"); },
      [&] { return bare.AutoFit(0); },
      [&] { return bare.setHorizontalAlignment(-4108) + 1; },  // -2: no range
      [&] { return bare.setVerticalAlignment(-4108) + 1; },
      [&] { return bare.setWrapText(true) + 1; },
      [&] { return bare.mergeCells(-4108, -4108, true, false, false) + 1; },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), -1);
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(SheetRange, BordersDrawEdgesAndInsideLinesOfTheBlock) {
  struct Case {
    const char* name;
    std::int32_t mode;
    CellBlock block;
    std::int32_t row, column;
    const char* sides;
  };
  // Mode 2 draws every side of every cell in the block, while mode 1 draws only the block's outer
  // edges: in a 3 by 3 outline the top-left corner gets left and top ("1100"), and the middle cell
  // gets nothing.
  const Case cases[] = {
      {"one cell", 2, {1, 1, 1, 1}, 1, 1, "1111"},
      {"one row: no inside horizontal", 2, {1, 1, 1, 3}, 1, 2, "1111"},
      {"one row, first cell", 2, {1, 1, 1, 3}, 1, 1, "1111"},
      {"grid, middle cell", 2, {1, 1, 3, 3}, 2, 2, "1111"},
      {"outline, middle cell", 1, {1, 1, 3, 3}, 2, 2, "0000"},
      {"outline, corner", 1, {1, 1, 3, 3}, 1, 1, "1100"},
      {"outline, bottom right", 1, {1, 1, 3, 3}, 3, 3, "0011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again with a new connected object and workbook, so borders from an earlier
    // case cannot show in its cell.
    SheetTest::SetUp();
    SpreadsheetAutomation fresh;
    connect(fresh);
    ASSERT_EQ(fresh.AddWBook(true, ""), 0);
    const CellBlock& b = c.block;
    ASSERT_EQ(fresh.GoTo(b.firstRow, b.firstColumn, b.lastRow, b.lastColumn, false), 0);
    EXPECT_EQ(fresh.setBorders(c.mode, 1, 2, -1), 0);
    // Which of the cell's sides end up thin: left, top, bottom, right.
    const Cell x = fresh.worksheet()->cellAt(c.row, c.column);
    std::string s;
    for (const sheet::Border* side : {&x.left, &x.top, &x.bottom, &x.right}) {
      s += side->lineStyle == 1 && side->weight == 2 ? "1" : "0";
    }
    EXPECT_EQ(s, c.sides);
  }
  SheetTest::SetUp();
  SpreadsheetAutomation fresh;
  connect(fresh);
  ASSERT_EQ(fresh.AddWBook(true, ""), 0);
  // Mode 3 is rejected with -2 and a message box.
  EXPECT_EQ(fresh.setBorders(3, 1, 2, -1), -2);
  EXPECT_EQ(boxes(), Boxes{"Error: Wrong parameter (table mode) passed!"});
  // One failing LineStyle call is reported in a box, yet the call still returns 0.
  fresh.application()->failOnce("LineStyle", sheet::kErrFail);
  EXPECT_EQ(fresh.setBorders(1, 1, 2, -1), 0);  // the last border's result
  EXPECT_EQ(boxes(), Boxes{"Invoke (119): Unspecified error"});
}

TEST_F(SheetRange, FontStylesColoursAndSizes) {
  ASSERT_EQ(xl.GoTo(1, 1, 1, 1, false), 0);
  struct Case {
    std::int32_t size, color, style;
    const char* sizeAfter;
    std::int32_t colorAfter;
    bool bold, italic;
    std::int32_t underline;
  };
  // All cases act on one cell in sequence, so each expectation builds on the ones before: the
  // second case keeps the first's colour and bold, and size stays 14 after the fourth.
  const Case cases[] = {
      {0, 0x0000FF, 700, "11", 0x0000FF, true, false, sheet::kUnderlineNone},
      {0, 0, 0, "11", 0x0000FF, true, false, sheet::kUnderlineNone},  // 0 leaves all
      {0, -1, 400, "11", 0, false, false, sheet::kUnderlineNone},     // -1 is black
      {14, 0, 4096, "14", 0, false, true, sheet::kUnderlineNone},
      {0, 0, 12988, "14", 0, true, true, 2},
      {0, 0, 8592, "14", 0, false, false, 2},  // 400 + underline
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xl.setFont("", c.size, c.color, c.style), 0) << c.style;
    const sheet::CellFont f = cell(1, 1).font;
    EXPECT_EQ(f.size, c.sizeAfter) << c.style;
    EXPECT_EQ(f.color, c.colorAfter) << c.style;
    EXPECT_EQ(f.bold, c.bold) << c.style;
    EXPECT_EQ(f.italic, c.italic) << c.style;
    EXPECT_EQ(f.underline, c.underline) << c.style;
  }
  // Giving a name with zero size, colour and style changes only the font name.
  EXPECT_EQ(xl.setFont("Arial", 0, 0, 0), 0);
  EXPECT_EQ(cell(1, 1).font.name, "Arial");
}

TEST_F(SheetRange, CellsFormatsByType) {
  ASSERT_EQ(xl.GoTo(1, 1, 1, 1, false), 0);
  using O = std::optional<std::string>;
  struct Case {
    std::int32_t type;
    const char* p1;
    O p2, p3, p4, p5;
    const char* format;
  };
  // Type 1 is General, and type 2 a number whose P1 sets decimals and P2 the thousands separator,
  // with P4 "1" adding an empty zero section. Type 3 prefixes a currency from P3, and an empty P3
  // gives "$". Type 5 joins date parts with P4 or the application's separator and drops an empty
  // part, type 6 joins time parts with ":" and P5 "1" adds AM/PM, and type 7 gives a percentage
  // with P1 decimals.
  const Case cases[] = {
      {1, "0", {}, {}, {}, {}, "General"},
      {2, "2", "1", {}, {}, {}, "#,##0.00"},
      {2, "2", "1", {}, "1", {}, "#,##0.00;-#,##0.00;;@"},
      {2, "0", "0", {}, "0", {}, "0"},
      {3, "0", "0", "$", {}, {}, "[$$-409]#,##0"},
      {3, "2", "0", "KR", {}, {}, "[$KR]#,##0.00"},
      {3, "2", "0", "", {}, {}, "$#,##0.00"},
      {4, "0", {}, {}, {}, {}, "@"},
      {5, "dd", "mmm", "yyyy", "/", {}, "dd/mmm/yyyy"},
      {5, "dd", "mm", "yy", {}, {}, "dd/mm/yy"},  // the application's date separator
      {5, "mm", "yyyy", "", "-", {}, "mm-yyyy"},
      {6, "h", "mm", "ss", {}, {}, "h:mm:ss"},
      {6, "h", "mm", "", {}, "1", "h:mm AM/PM"},
      {7, "1", {}, {}, {}, {}, "0.0%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xl.setCellsFormat(c.type, c.p1, c.p2, c.p3, c.p4, c.p5), 0) << c.format;
    EXPECT_EQ(cell(1, 1).numberFormat, c.format);
  }
  // An unknown type 8 returns -2 and leaves the previous "0.0%" format in place.
  EXPECT_EQ(xl.setCellsFormat(8, "0"), -2);
  EXPECT_EQ(cell(1, 1).numberFormat, "0.0%");
  EXPECT_EQ(boxes(), Boxes{"Error: Incorrect cells format type passed!"});
}

// A fitted column is one wider than its longest text in characters, whatever their bytes.
TEST_F(SheetRange, AFittedColumnCountsCharactersNotBytes) {
  // Eight characters of three bytes each are 24 bytes but give a width of 9, just as "abc" gives
  // 4.
  const struct Case {
    const char* text;
    double width;
  } cases[] = {
      {"abc", 4},
      {"abcdefghijklmnopq", 18},
      {"Müller & <Sons>", 16},
      {"ÉéÈèÊêËë", 9},          // two bytes each
      {"日本語のテキスト", 9},  // three bytes each
      {"aéaéaéaéaé", 11},       // characters across eight-byte words
      {"🚒 Fire engine 🚒", 16},  // four bytes each for the emoji
  };
  std::int32_t column = 0;
  for (const Case& c : cases)
    ASSERT_EQ(xl.putCellValue(1, ++column, std::string(c.text), false, false), 0) << c.text;
  // All-zero bounds make the whole used block current, which AutoFit needs as its range.
  ASSERT_EQ(xl.UsedRange(0, 0, 0, 0, false), 0);
  ASSERT_EQ(xl.AutoFit(0), 0);
  column = 0;
  for (const Case& c : cases)
    EXPECT_EQ(xl.worksheet()->columnWidths.at(++column), c.width) << c.text;
}

// A number in General is as wide as %.10g writes it: whole numbers by their digits and sign,
// on both sides of the point where the exponent form begins.
TEST_F(SheetRange, AFittedColumnOfNumbersCountsWhatGeneralShows) {
  // The width is the %.10g text's length plus one: 1e9 prints as ten digits for 11, while 1e10
  // prints as "1e+10" for 6.
  const struct Case {
    double number;
    double width;
  } cases[] = {
      {0, 2},    {-0.0, 3},  {16000, 6}, {-42, 4},   {999999999, 10}, {-999999999, 11},
      {1e9, 11}, {-1e9, 12}, {1e10, 6},  {123.5, 6}, {2.5e-5, 8},     {-3.25, 6},
  };
  std::int32_t column = 0;
  for (const Case& c : cases)
    ASSERT_EQ(xl.putCellValue(1, ++column, c.number, false, false), 0) << c.number;
  ASSERT_EQ(xl.UsedRange(0, 0, 0, 0, false), 0);
  ASSERT_EQ(xl.AutoFit(0), 0);
  column = 0;
  for (const Case& c : cases)
    EXPECT_EQ(xl.worksheet()->columnWidths.at(++column), c.width) << c.number;
}

TEST_F(SheetRange, FillsSelectionsMergesAndWidths) {
  ASSERT_EQ(xl.putCellValue(2, 1, std::string("Müller & <Sons>"), false, false), 0);
  // With the date format set on this cell, the number shows as the eleven-character date the later
  // width check expects.
  ASSERT_EQ(xl.putCellValue(2, 3, 45366, false, false), 0);
  ASSERT_EQ(xl.GoTo(2, 3, 2, 3, false), 0);
  ASSERT_EQ(xl.setCellsFormat(5, "dd", "mmm", "yyyy", "/"), 0);
  ASSERT_EQ(xl.UsedRange(0, 0, 0, 0, false), 0);
  EXPECT_EQ(xl.AutoFit(0), 0);
  const auto& widths = xl.worksheet()->columnWidths;
  EXPECT_GE(widths.at(1), 15);     // "Müller & <Sons>": characters, not bytes
  EXPECT_GE(widths.at(3), 11);     // "15/Mar/2024"
  // Column 2 was never written, so no width is stored for it.
  EXPECT_EQ(widths.count(2), 0u);  // nothing to fit

  ASSERT_EQ(xl.GoTo(1, 1, 1, 3, false), 0);
  // Fills the header block's cells; -1 then clears the fill again.
  EXPECT_EQ(xl.setInteriorColor(0xD3D3D3, false), 0);
  EXPECT_EQ(cell(1, 2).fill, 0xD3D3D3);
  EXPECT_EQ(xl.setInteriorColor(-1, false), 0);
  EXPECT_EQ(cell(1, 2).fill, -1);
  // The merge records one merged block over the selection and leaves the centred alignment and
  // wrap on its cells.
  EXPECT_EQ(xl.mergeCells(-4108, -4108, true, false, false), 0);
  ASSERT_EQ(xl.worksheet()->merged.size(), 1u);
  EXPECT_EQ(xl.worksheet()->merged[0], (CellBlock{1, 1, 1, 3}));
  EXPECT_EQ(cell(1, 3).horizontalAlignment, -4108);
  EXPECT_TRUE(cell(1, 3).wrap);
  EXPECT_EQ(xl.ShowAlert(false, true), 1);  // alerts back on after the merge

  // The A1 address becomes rows 2 to 5 and columns 2 to 3, set as both the selection and the
  // current range.
  EXPECT_EQ(xl.selectAddress("B2:C5"), 0);
  EXPECT_EQ(selection(), (CellBlock{2, 2, 5, 3}));
  EXPECT_EQ(xl.currentRange(), (std::array<std::int32_t, 4>{2, 2, 5, 3}));
  // A malformed address returns -1 and reports the failure in a box.
  EXPECT_EQ(xl.selectAddress("B2:"), -1);
  EXPECT_EQ(boxes(), Boxes{"Range: Method 'Range' of object '_Worksheet' failed"});
  // All-zero bounds select the whole sheet, up to kMaxRow and kMaxColumn.
  EXPECT_EQ(xl.GoTo(0, 0, 0, 0, false), 0);  // every cell of the sheet
  EXPECT_EQ(selection(), (CellBlock{1, 1, sheet::kMaxRow, sheet::kMaxColumn}));
}

}  // namespace
