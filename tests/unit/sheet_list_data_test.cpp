/*
 * Tests PutSArray, which writes a list's queued records into a connected object's worksheet, one
 * sheet column per list column. Each column takes the record field whose number it names and
 * converts it by its picture. Texts stay texts, number texts become numbers, and dates and times
 * become spreadsheet serials. The SheetList fixture connects and adds a workbook in SetUp. Tests
 * that loop call SetUp again for each case to get a fresh application and sheet. readListColumns
 * checks a list on its own, and an object that never connected answers -2 to both calls.
 */
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/date.h"
#include "sheet_fixture.h"

namespace {

using sheet::AnyValue;
using sheet::CellBlock;
using sheet::CellValue;
using sheet::ListControlInfo;
using sheet::ListQueue;
using K = CellValue::Kind;

CellValue text(std::string t) { return CellValue{K::Text, 0, std::move(t)}; }
CellValue num(double n) { return CellValue{K::Number, n, {}}; }
// A default CellValue, which is what an empty cell compares equal to.
const CellValue kEmpty{};

// The day number of 15 March 2024, which appears in the sheet as serial 45366.
const std::int32_t kMar15 = rt::dayNumber(2024, 3, 15);

// A course list: the course name (field 1), its date (field 3) and its hours (field 2).
ListControlInfo courseList() {
  // The header row takes the titles in this order. Each column reads the record field of its own
  // number: 1, 3 and then 2.
  return {true,
          "80L|M~Course~@s30@#1#",
          {{"Course", 0, "", 1, "@S30"}, {"Date", 0, "", 3, "@D6"}, {"Hours", 0, "", 2, "@N4"}}};
}

class SheetList : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    connect(xl);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
  }
  // The cells' operator[] adds an empty cell where none was, so reading a cell also stores one.
  // Tests that count the stored cells must do so before reading any cell that was not written.
  const CellValue& at(std::int32_t row, std::int32_t column) {
    return xl.worksheet()->cells[{row, column}];
  }
  sheet::Cell cell(std::int32_t r, std::int32_t c) { return xl.worksheet()->cellAt(r, c); }
  std::vector<CellValue> row(std::int32_t r, std::int32_t columns = 3) {
    std::vector<CellValue> out;
    for (std::int32_t c = 1; c <= columns; ++c) out.push_back(at(r, c));
    return out;
  }
  sheet::SpreadsheetAutomation xl;
};

TEST_F(SheetList, RowsGoUnderTheHeaderConvertedByTheirColumns) {
  const ListQueue queue = {
      {AnyValue{std::string("First Aid")}, AnyValue{std::int32_t{8}}, AnyValue{kMar15}},
      {AnyValue{std::string("=cmd|' /C calc'!A0")}, AnyValue{std::string("4")},
       AnyValue{std::int32_t{0}}},
  };
  // Modes 1 and 2 write the same cells. With the header flag true, the titles take row 1 and the
  // records take the rows below.
  for (std::int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    SetUp();
    EXPECT_EQ(xl.PutSArray(1, 1, courseList(), queue, true, mode, true, true, ""), 2);
    EXPECT_EQ(row(1), (std::vector<CellValue>{text("Course"), text("Date"), text("Hours")}));
    // The columns take fields 1, 3 and 2 of the first record: "First Aid", the date as serial
    // 45366, and the hours 8.
    EXPECT_EQ(row(2), (std::vector<CellValue>{text("First Aid"), num(45366), num(8)}));
    // A formula-like text stays a text; a date of 0 is an empty cell.
    EXPECT_EQ(row(3), (std::vector<CellValue>{text("=cmd|' /C calc'!A0"), kEmpty, num(4)}));
    // The selection covers the data rows only, without the header, across all three columns.
    EXPECT_EQ(xl.worksheet()->selection, (CellBlock{2, 1, 3, 3}));
    EXPECT_EQ(cell(2, 2).numberFormat, "dd/mm/yyyy");
    EXPECT_GE(xl.worksheet()->columnWidths[2], 10);
    ASSERT_NE(xl.listColumns(), nullptr);
    EXPECT_TRUE(xl.listColumns()->empty());
    EXPECT_EQ(boxes(), Boxes{});
  }
  SetUp();
  // With no header and mode 3, the return is still the record count, 2, but no cell is written.
  EXPECT_EQ(xl.PutSArray(1, 1, courseList(), queue, false, 3, false, false, ""), 2);
  EXPECT_TRUE(xl.worksheet()->cells.empty());  // mode 3 writes no values
}

TEST_F(SheetList, AnEmptyListWritesItsHeaderAlone) {
  ASSERT_EQ(xl.GoTo(1, 1, 1, 1, false), 0);
  // The return is the number of records written, which here is 0.
  EXPECT_EQ(xl.PutSArray(1, 1, courseList(), sheet::ListQueue{}, true, 1, true, true, ""), 0);
  EXPECT_EQ(row(1), (std::vector<CellValue>{text("Course"), text("Date"), text("Hours")}));
  std::int32_t lastRow = 0;
  for (const auto& [at, cell] : xl.worksheet()->cells) lastRow = std::max(lastRow, at.first);
  EXPECT_EQ(lastRow, 1);
  EXPECT_EQ(cell(1, 2).numberFormat, "General");  // no date format on it
  EXPECT_EQ(boxes(), Boxes{});
}

// A record that lacks a field gets an empty cell in its column; the later values stay put.
TEST_F(SheetList, AMissingFieldLeavesAnEmptyCell) {
  const ListQueue queue = {{AnyValue{std::string("CPR")}, std::nullopt, AnyValue{kMar15}},
                           {AnyValue{std::string("Rope")}}};
  // The header is written, so the two records land on rows 2 and 3.
  EXPECT_EQ(xl.PutSArray(1, 1, courseList(), queue, true, 1, false, false, ""), 2);
  EXPECT_EQ(row(2), (std::vector<CellValue>{text("CPR"), num(45366), kEmpty}));
  EXPECT_EQ(row(3), (std::vector<CellValue>{text("Rope"), kEmpty, kEmpty}));
}

TEST_F(SheetList, TextColumnsKeepTheirTextsAsTexts) {
  struct Case {
    const char* textColumns;
    CellValue first, second;
  };
  // An empty string or "0" names no text column, so "007" and "08" become the numbers 7 and 8.
  // "-1" keeps every column as text, and "2" keeps only the second field as text.
  const Case cases[] = {
      {"", num(7), num(8)},      {"0", num(7), num(8)},           {"-1", text("007"), text("08")},
      {"2", num(7), text("08")}, {"12", text("007"), text("08")},  // fields 1, 2 and 12
  };
  const ListControlInfo list{true, "", {{"A", 0, "", 1, "@S5"}, {"B", 0, "", 2, "@S5"}}};
  const ListQueue queue = {{AnyValue{std::string("007")}, AnyValue{std::string("08")}}};
  for (const Case& c : cases) {
    SetUp();
    // No header is written, so the single record lands on row 1.
    EXPECT_EQ(xl.PutSArray(1, 1, list, queue, false, 1, false, false, c.textColumns), 1);
    EXPECT_EQ(at(1, 1), c.first) << c.textColumns;
    EXPECT_EQ(at(1, 2), c.second) << c.textColumns;
  }
}

TEST_F(SheetList, DatesAndTimesBecomeSerials) {
  const ListControlInfo list{true, "", {{"D", 0, "", 1, "@D6"}, {"T", 0, "", 2, "@T4"}}};
  struct Case {
    std::int32_t day, time;
    double serial, fraction;
  };
  // A serial counts days after 30 December 1899. So 31 December 1899 is 1, and 1 March 1900, 60
  // days later, is 61. A time is counted in hundredths of a second, 8640000 to a day, so 12 hours
  // plus one hundredth is 0.5 + 1/8640000.
  const Case cases[] = {
      {rt::dayNumber(1899, 12, 31), 1, 1, 1 / 8640000.0},
      {rt::dayNumber(1900, 3, 1), 12 * 360000 + 1, 61, 0.5 + 1 / 8640000.0},
      {kMar15, 0, 45366, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    const ListQueue queue = {{AnyValue{c.day}, AnyValue{c.time}}};
    EXPECT_EQ(xl.PutSArray(1, 1, list, queue, false, 1, false, false, ""), 1);
    EXPECT_DOUBLE_EQ(at(1, 1).number, c.serial);
    EXPECT_DOUBLE_EQ(at(1, 2).number, c.fraction);
  }
}

TEST_F(SheetList, GroupsMakeAGroupRowWithMergedSpans) {
  // The first two columns carry group 1, titled "Person". The last column carries group 2, which
  // has no title. So row 1 is the group row, row 2 holds the column headers, and data starts on
  // row 3.
  const ListControlInfo list{true,
                             "[30L|M~Name~@s20@]|M~Person~ 20L|M~Team~@s10@",
                             {{"First", 1, "Person", 1, "@S10"},
                              {"Last", 1, "Person", 2, "@S10"},
                              {"Team", 2, "", 3, "@S10"}}};
  const ListQueue queue = {
      {AnyValue{std::string("Ann")}, AnyValue{std::string("Lee")}, AnyValue{std::string("Blue")}}};
  EXPECT_EQ(xl.PutSArray(1, 1, list, queue, true, 1, false, false, ""), 1);
  // The group title goes in the first cell of its span. The other cells hold written empty texts,
  // not missing cells.
  EXPECT_EQ(row(1), (std::vector<CellValue>{text("Person"), text(""), text("")}));
  EXPECT_EQ(row(2), (std::vector<CellValue>{text("First"), text("Last"), text("Team")}));
  EXPECT_EQ(row(3), (std::vector<CellValue>{text("Ann"), text("Lee"), text("Blue")}));
  // "Person" spans A1:B1; the untitled group joins C1 with the header C2 below it.
  EXPECT_EQ(xl.worksheet()->merged, (std::vector<CellBlock>{{1, 1, 1, 2}, {1, 3, 2, 3}}));
  EXPECT_EQ(xl.worksheet()->selection, (CellBlock{3, 1, 3, 3}));
}

TEST_F(SheetList, ListColumnsNeedAListWithGoodPictures) {
  struct Case {
    const char* name;
    ListControlInfo list;
    int result;
  };
  // Each of the last three cases answers -1: a list that is not a list, a list with no column, or
  // a list with a picture not understood ("@Q").
  const Case cases[] = {
      {"a list", courseList(), 0},
      {"not a list", {false, "", {{"A", 0, "", 1, "@S5"}}}, -1},
      {"no column", {true, "", {}}, -1},
      {"a bad picture", {true, "", {{"A", 0, "", 1, "@S5"}, {"B", 0, "", 2, "@Q"}}}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(xl.readListColumns(c.list), c.result) << c.name;
  // An object that never connected answers -2 to both readListColumns and PutSArray.
  sheet::SpreadsheetAutomation bare;
  EXPECT_EQ(bare.readListColumns(courseList()), -2);
  EXPECT_EQ(bare.PutSArray(1, 1, courseList(), sheet::ListQueue{}, true, 1, false, false, ""), -2);
}

}  // namespace
