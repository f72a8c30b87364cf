/*
 * Tests workbook and sheet handling in SpreadsheetAutomation against the fixture's application.
 * Each operation returns -2 without the objects it needs. A new workbook makes its first sheet and
 * A1 selection current, and a failed call keeps the previous workbook and sheet. AddSheet places a
 * sheet by position and an optional reference sheet and names it within the application's limits.
 * getShItem finds sheets by number or name, MoveWS reorders the current sheet, and chart sheets
 * are bound apart from the worksheet. failOnce makes a named member fail once, and boxes() shows
 * the messages that failures report.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sheet_fixture.h"

namespace {

using sheet::SpreadsheetApp;
using sheet::SpreadsheetAutomation;
using Names = std::vector<std::string>;

// An object connected, with a new workbook whose first sheet is current.
class SheetBook : public SheetTest {
 protected:
  // connect must come before AddWBook; on an unconnected object AddWBook returns -2.
  void SetUp() override {
    SheetTest::SetUp();
    connect(xl);
    ASSERT_EQ(xl.AddWBook(true, ""), 0);
  }
  // The names come in workbook order, from the object's own workbook rather than the application's
  // active one.
  Names names() { return xl.application()->sheetNames(xl.workbook()); }
  std::string current() { return xl.worksheet() ? xl.worksheet()->name : "(none)"; }

  SpreadsheetAutomation xl;
};

TEST_F(SheetTest, WorkbookAndSheetOperationsNeedTheirObjects) {
  SpreadsheetAutomation xl;
  std::int32_t count = 0;
  sheet::SheetRef found;
  const std::function<int()> calls[] = {
      [&] { return xl.AddWBook(true, ""); },
      [&] { return xl.selectWorkbook(nullptr, true); },
      [&] { return xl.bindSheet(nullptr, true); },
      [&] { return xl.GetShCount(count); },
      [&] { return xl.getShItem(false, "1", false, found); },
      [&] { return xl.AddSheet("X", "", false, 0, false, sheet::kWorksheet); },
      [&] { return xl.MoveWS(0, ""); },
      [&] { return xl.setShName("X", true); },
  };
  // On a never-connected object, every call returns -2.
  for (const auto& call : calls) EXPECT_EQ(call(), -2);
  connect(xl);  // connected, but no workbook yet
  // From GetShCount on, each call needs a workbook, so it still returns -2 after connecting. The
  // first three calls are not run again here.
  for (std::size_t i = 3; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), -2) << i;
  // None of these -2 returns shows a box.
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(SheetBook, ANewWorkbookMakesItsFirstSheetAndSelectionCurrent) {
  EXPECT_EQ(names(), Names{"Sheet1"});
  EXPECT_EQ(current(), "Sheet1");
  EXPECT_EQ(xl.sheetType(), sheet::kWorksheet);
  // currentRange gives the selection as four numbers; the single cell A1 is 1,1,1,1.
  EXPECT_EQ(xl.currentRange(), (std::array<std::int32_t, 4>{1, 1, 1, 1}));
  std::int32_t count = 0;
  EXPECT_EQ(xl.GetShCount(count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(SheetBook, AFailedNewWorkbookKeepsThePreviousOne) {
  const sheet::WorkbookRef before = xl.workbook();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool omitTemplate;
    const char* templateText;
    Boxes boxes;
  };
  // One case makes Workbooks.Add fail once. The other names a template file that does not exist.
  // Both return -1 and leave the workbook from SetUp and its Sheet1 current.
  const Case cases[] = {
      {"refused",
       [&] { xl.application()->failOnce("Workbooks.Add", sheet::kErrFail); },
       true,
       "",
       {"AddWBook: Unspecified error"}},
      {"template file",
       [] {},
       false,
       "C:\\nowhere.xlt",
       {"AddWBook: The template could not be opened."}},
  };
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(xl.AddWBook(c.omitTemplate, c.templateText), -1) << c.name;
    EXPECT_EQ(boxes(), c.boxes) << c.name;
    EXPECT_EQ(xl.workbook(), before) << c.name;
    EXPECT_EQ(current(), "Sheet1") << c.name;
  }
  // The text "-4167" is taken as a template type, not a file path. The call succeeds and replaces
  // the workbook.
  EXPECT_EQ(xl.AddWBook(false, "-4167"), 0);  // the worksheet template type
  EXPECT_NE(xl.workbook(), before);
}

TEST_F(SheetBook, AddSheetPlacesAndNamesTheNewCurrentSheet) {
  struct Case {
    const char* name;
    const char* newName;
    const char* reference;
    bool keepDefaultName;
    std::int32_t position;
    bool noPosition;
    Names sheets;
    std::string current;
    Boxes boxes;
  };
  // Cutting to 31 characters drops the final "m".
  const std::string long32 = "Readiness statistics of the team";  // 32 characters
  // Position 0 goes before the first sheet, or before the reference sheet, and 1 goes after the
  // last. With a reference, positions 2 and 3 go before and after it. noPosition and other values
  // such as 7 use the default place, before the active sheet. A reference that is not found falls
  // back to that place and shows getShItem's box. A refused name still adds the sheet under its
  // default name, with a setShName box.
  const Case cases[] = {
      {"before the first", "Courses", "", false, 0, false, {"Courses", "Sheet1"}, "Courses", {}},
      {"after the last", "Training", "", false, 1, false, {"Sheet1", "Training"}, "Training", {}},
      {"default place: before the active",
       "Students",
       "",
       false,
       1,
       true,
       {"Students", "Sheet1"},
       "Students",
       {}},
      {"position other", "Students", "", false, 7, false, {"Students", "Sheet1"}, "Students", {}},
      {"empty name keeps the default", "", "", false, 0, false, {"Sheet2", "Sheet1"}, "Sheet2", {}},
      {"blank name keeps the default",
       "   ",
       "",
       false,
       0,
       false,
       {"Sheet2", "Sheet1"},
       "Sheet2",
       {}},
      {"keepDefaultName", "Courses", "", true, 0, false, {"Sheet2", "Sheet1"}, "Sheet2", {}},
      {"trailing blanks dropped",
       "Courses   ",
       "",
       false,
       0,
       false,
       {"Courses", "Sheet1"},
       "Courses",
       {}},
      {"cut to 31",
       long32.c_str(),
       "",
       false,
       1,
       false,
       {"Sheet1", "Readiness statistics of the tea"},
       "Readiness statistics of the tea",
       {}},
      {"cut to 31 characters, not bytes",
       "Übungsteilnehmer der Einsatzgruppe Süd",
       "",
       false,
       1,
       false,
       {"Sheet1", "Übungsteilnehmer der Einsatzgru"},
       "Übungsteilnehmer der Einsatzgru",
       {}},
      {"after the sheet named", "X", "Sheet1", false, 3, false, {"Sheet1", "X"}, "X", {}},
      {"digits name a sheet number", "X", "1", false, 3, false, {"Sheet1", "X"}, "X", {}},
      {"no such reference: default place",
       "X",
       "Nope",
       false,
       2,
       false,
       {"X", "Sheet1"},
       "X",
       {"getShItem: Subscript out of range"}},
      {"a name the application refuses",
       "a/b",
       "",
       false,
       1,
       false,
       {"Sheet1", "Sheet2"},
       "Sheet2",
       {"setShName: You typed an invalid name for a sheet or chart."}},
  };
  // Each case reruns the fixture's SetUp and uses a new object, so sheets added by earlier cases
  // never carry over. The fixture's own xl is not used.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SheetTest::SetUp();
    SpreadsheetAutomation fresh;
    connect(fresh);
    ASSERT_EQ(fresh.AddWBook(true, ""), 0);
    EXPECT_EQ(fresh.AddSheet(c.newName, c.reference, c.keepDefaultName, c.position, c.noPosition,
                             sheet::kWorksheet),
              0);
    EXPECT_EQ(fresh.application()->sheetNames(fresh.workbook()), c.sheets);
    EXPECT_EQ(fresh.worksheet()->name, c.current);
    EXPECT_EQ(boxes(), c.boxes);
  }
}

// When Sheets.Add fails once, AddSheet returns -1 and neither the sheet list nor the current sheet
// changes.
TEST_F(SheetBook, AFailedAddSheetKeepsTheCurrentSheet) {
  xl.application()->failOnce("Sheets.Add", sheet::kErrFail);
  EXPECT_EQ(xl.AddSheet("Courses", "", false, 0, false, sheet::kWorksheet), -1);
  EXPECT_EQ(boxes(), Boxes{"AddSheet: Unspecified error"});
  EXPECT_EQ(names(), Names{"Sheet1"});
  EXPECT_EQ(current(), "Sheet1");
}

TEST_F(SheetBook, GetShItemFindsBySheetNumberOrName) {
  ASSERT_EQ(xl.AddSheet("3", "", false, 1, false, sheet::kWorksheet), 0);
  ASSERT_EQ(xl.AddSheet("Courses", "", false, 1, false, sheet::kWorksheet), 0);
  struct Case {
    bool takeActive;
    const char* key;
    bool keyIsName;
    int result;
    const char* found;
    Boxes boxes;
  };
  // After SetUp the order is Sheet1, "3", Courses. So the digits "3" mean the third sheet unless
  // keyIsName is set. Names match regardless of case and trailing blanks. "0" and "-3" give -1
  // with no box, while a number or name past the end gives -2 and a box. takeActive ignores the
  // key.
  const Case cases[] = {
      {false, "1", false, 0, "Sheet1", {}},
      {false, "3", false, 0, "Courses", {}},
      {false, "3", true, 0, "3", {}},
      {false, "Courses  ", false, 0, "Courses", {}},
      {false, "courses", false, 0, "Courses", {}},
      {false, "0", false, -1, "", {}},
      {false, "-3", false, -1, "", {}},
      {false, "4", false, -2, "", {"getShItem: Subscript out of range"}},
      {false, "Nope", false, -2, "", {"getShItem: Subscript out of range"}},
      {true, "", false, 0, "Courses", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    sheet::SheetRef found;
    EXPECT_EQ(xl.getShItem(c.takeActive, c.key, c.keyIsName, found), c.result);
    EXPECT_EQ(found ? found->name : "", c.found);
    EXPECT_EQ(boxes(), c.boxes);
  }
}

TEST_F(SheetBook, MoveWSMovesTheCurrentSheet) {
  ASSERT_EQ(xl.AddSheet("A", "", false, 1, false, sheet::kWorksheet), 0);
  ASSERT_EQ(xl.AddSheet("B", "", false, 1, false, sheet::kWorksheet), 0);
  struct Case {
    std::int32_t position;
    const char* reference;
    int result;
    Names sheets;
  };
  // The cases run one after another on the same book; B is current and starts last. Trace: 0 with
  // no reference moves B to the front; 1 moves it to the end; 2 with "A" puts it before A; 3 with
  // "A" puts it after A. 9 fails with 254 and leaves the order alone.
  const Case cases[] = {
      {0, "", 0, {"B", "Sheet1", "A"}},   {1, "", 0, {"Sheet1", "A", "B"}},
      {2, "A", 0, {"Sheet1", "B", "A"}},  {3, "A", 0, {"Sheet1", "A", "B"}},
      {9, "", 254, {"Sheet1", "A", "B"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xl.MoveWS(c.position, c.reference), c.result) << c.position;
    EXPECT_EQ(names(), c.sheets) << c.position;
  }
  // Only the failed move shows a box.
  EXPECT_EQ(boxes(), Boxes{"MoveWS: Move method of Worksheet class failed"});
}

TEST_F(SheetBook, AChartSheetIsBoundAsAChartAndKeepsTheWorksheet) {
  // Adding a chart sheet binds it as the chart, and the worksheet objects still refer to Sheet1.
  ASSERT_EQ(xl.AddSheet("Plot", "", false, 0, false, sheet::kChartSheet), 0);
  EXPECT_EQ(xl.sheetType(), sheet::kChartSheet);
  ASSERT_TRUE(xl.chart());
  EXPECT_EQ(xl.chart()->name, "Plot");
  EXPECT_EQ(current(), "Sheet1");  // the worksheet objects stay as they were
  ASSERT_EQ(xl.AddSheet("Last", "", false, 1, false, sheet::kChartSheet), 0);
  EXPECT_EQ(names(), (Names{"Plot", "Sheet1", "Last"}));
  // Renaming the current chart to the taken name "Sheet1" returns 254, reported under setChName.
  EXPECT_EQ(xl.setShName("Sheet1", true), 254);
  EXPECT_EQ(boxes(), Boxes{"setChName: You typed an invalid name for a sheet or chart."});
  EXPECT_EQ(xl.bindSheet(nullptr, false), 0);  // the active sheet: the chart "Last"
  EXPECT_EQ(xl.sheetType(), sheet::kChartSheet);
}

TEST_F(SheetBook, BindSheetReportsFailedQueriesUnderTheirNames) {
  struct Case {
    const char* member;
    int result;
    Boxes boxes;
  };
  // Each case makes one member fail once. The results differ by member: 254 for the query, -2 for
  // ActiveSheet, -1 for Selection, and 0 when PageSetup or Cells fail.
  const Case cases[] = {
      {"QueryInterface(_Worksheet)", 254, {"qInterfaceWsheet: Unspecified error"}},
      {"ActiveSheet", -2, {"getActiveSh: Unspecified error"}},
      {"Selection", -1, {"Selection: Unspecified error"}},
      // Page set-up and cells failing leave them out and the sheet is bound.
      {"PageSetup", 0, {"GetPageSetup: Unspecified error"}},
      {"Cells", 0, {"Cells: Unspecified error"}},
  };
  for (const Case& c : cases) {
    xl.application()->failOnce(c.member, sheet::kErrFail);
    EXPECT_EQ(xl.bindSheet(nullptr, true), c.result) << c.member;
    EXPECT_EQ(boxes(), c.boxes) << c.member;
  }
}

TEST_F(SheetBook, ASelectedWorkbookMustExist) {
  // When Workbooks.Count fails, selectWorkbook returns -1 and leaves the object with no workbook.
  // A second call binds the active workbook again, together with its Sheet1.
  xl.application()->failOnce("Workbooks.Count", sheet::kErrFail);
  EXPECT_EQ(xl.selectWorkbook(nullptr, true), -1);
  EXPECT_EQ(boxes(), Boxes{"WBCount: Unspecified error"});
  EXPECT_FALSE(xl.workbook());
  EXPECT_EQ(xl.selectWorkbook(nullptr, true), 0);  // the active one
  EXPECT_EQ(current(), "Sheet1");
}

// Two exports at once, each through its own object: every sheet goes into the workbook that
// its own export made, whichever workbook the application made active since.
TEST_F(SheetTest, EachExportWorksOnTheWorkbookItMade) {
  SpreadsheetAutomation first, second;
  connect(first);
  connect(second);
  ASSERT_EQ(first.AddWBook(true, ""), 0);
  ASSERT_EQ(second.AddWBook(true, ""), 0);  // now the application's active workbook
  ASSERT_EQ(first.AddSheet("Courses", "", false, 0, false, sheet::kWorksheet), 0);
  ASSERT_EQ(second.AddSheet("Training", "", false, 1, false, sheet::kWorksheet), 0);
  const auto& app = first.application();
  // Both objects share the same application.
  ASSERT_EQ(app, second.application());
  ASSERT_NE(first.workbook(), second.workbook());
  // "Courses" went into the first object's workbook even though the second workbook was active by
  // then.
  EXPECT_EQ(app->sheetNames(first.workbook()), (Names{"Courses", "Sheet1"}));
  EXPECT_EQ(app->sheetNames(second.workbook()), (Names{"Sheet1", "Training"}));
  EXPECT_EQ(first.worksheet()->name, "Courses");
  // The application holds exactly the two workbooks these objects made.
  EXPECT_EQ(app->workbooks().size(), 2u);
}

}  // namespace
