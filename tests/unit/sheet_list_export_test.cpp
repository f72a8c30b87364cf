// The Excel buttons' recipe on a window's list: the workbook each row of the table makes, as
// the file saved in the documents folder shows it to an independent reader (openpyxl) and to a
// real spreadsheet program (LibreOffice Calc converting it to CSV); the readiness figures; the
// file names; an application that cannot be reached.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exercises/excel_rows.h"
#include "members/excel_rows.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"
#include "sheet_export/list_export.h"
#include "sheet_fixture.h"

#ifndef CREWLEDGER_SOURCE_DIR
#error "the test needs CREWLEDGER_SOURCE_DIR"
#endif

namespace {

namespace rw = rt::window;
using sheet::ExportOutcome;

// One window holding a list under each use name the table's rows copy, all alike: a name, a
// count, a completion date and a note.
constexpr const char* kStructure = R"(module test$export
window P1$QUICKWINDOW
  title "Lists"
  at 0 0 300 200
  control 1 list ?BROWSE:1
    at 0 0 10 10
    format "80L(2)|M~Name~@s30@40R(2)|M~Count~@n6@50L(2)|M~Completed~@d6@60L(2)|M~Note~@s20@"
  control 2 list ?LIST
    at 0 0 10 10
    format "80L(2)|M~Name~@s30@40R(2)|M~Count~@n6@50L(2)|M~Completed~@d6@60L(2)|M~Note~@s20@"
  control 3 list ?LIST:2
    at 0 0 10 10
    format "80L(2)|M~Name~@s30@40R(2)|M~Count~@n6@50L(2)|M~Completed~@d6@60L(2)|M~Note~@s20@"
  control 4 list ?LIST1
    at 0 0 10 10
    format "80L(2)|M~Name~@s30@40R(2)|M~Count~@n6@50L(2)|M~Completed~@d6@60L(2)|M~Note~@s20@"
  control 5 list ?LIST:3
    at 0 0 10 10
    format "80L(2)|M~Name~@s30@40R(2)|M~Count~@n6@50L(2)|M~Completed~@d6@60L(2)|M~Note~@s20@"
end
)";

const std::int32_t kMarch15 = rt::dayNumber(2024, 3, 15);  // serial 45366

// The rows as the lists store them: texts, numbers and day numbers in decimal.
std::vector<std::vector<std::string>> listRows() {
  return {
      {"Müller & <Sons>", "12", std::to_string(kMarch15), "=SUM(A1)"},
      {"Ropes", "3", "0", "ok"},
  };
}

class ListExport : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    char pattern[] = "/tmp/list_export_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    host_.setDocumentsFolder(folder_);
    std::string error;
    ASSERT_TRUE(rw::parseStructures("test$export", kStructure, &structures_, &error)) << error;
    window_ = std::make_unique<rw::Window>(structures_.front(), "Lists");
    fill(listRows());
  }
  void TearDown() override {
    window_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    SheetTest::TearDown();
  }

  void fill(const std::vector<std::vector<std::string>>& cells) {
    auto rows = std::make_shared<rw::ListRows>();
    rows->cells = cells;
    for (int control = 1; control <= 5; ++control) window_->state(control).rows = rows;
  }

  // What openpyxl reads in a saved file, one fact a line.
  std::set<std::string> readBack(const std::string& path) {
    const std::string command = std::string("/usr/bin/python3 ") + CREWLEDGER_SOURCE_DIR +
                                "/tests/support/read_xlsx.py '" + path + "' 2>&1";
    std::set<std::string> facts;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return facts;
    std::string text;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    EXPECT_EQ(pclose(pipe), 0) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) facts.insert(line);
    return facts;
  }

  std::vector<rw::WindowStructure> structures_;
  std::unique_ptr<rw::Window> window_;
  std::string folder_;
};

// Lines that must be among the facts; a width line names the least width.
void expectFacts(const std::set<std::string>& facts, const std::vector<std::string>& wanted) {
  std::string all;
  for (const std::string& f : facts) all += f + "\n";
  for (const std::string& w : wanted) EXPECT_TRUE(facts.count(w)) << w << "\nread:\n" << all;
}

double widthOf(const std::set<std::string>& facts, const std::string& sheet, char column) {
  const std::string prefix = "width " + sheet + " " + column + " ";
  for (const std::string& f : facts)
    if (f.rfind(prefix, 0) == 0) return std::stod(f.substr(prefix.size()));
  return 0;
}

TEST_F(ListExport, EachRowMakesItsSheetWithItsLookAsTheSavedFileShowsIt) {
  const std::string kThinGrid = "|border thin thin thin thin";
  const std::string kNoGrid = "|border none none none none";
  const struct Case {
    const sheet::ListExportRow* row;
    std::string sheets;     // in tab order
    std::string sheet;      // the one the list went to
    std::string header;     // the look of A1
    std::string data;       // the look of A2
    std::string completed;  // the look of C2, the completion date
    std::string selection;
    bool connectedAfter;
    std::vector<std::string> more = {};  // further facts of the row's own
  } cases[] = {
      {&members::kExportCourses, "Courses|Sheet1", "Courses",
       "General|bold 1|size 11|fill D3D3D3" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid, "A2:D3", true},
      {&members::kExportTraining, "Training|Sheet1", "Training",
       "General|bold 1|size 11|fill D3D3D3" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid,
       "dd/mmm/yyyy|bold 0|size 11|fill none" + kThinGrid, "A2:D3", false},
      {&exercises::kExportExerciseParticipants, "Exercise Participants|Sheet1",
       "Exercise Participants", "General|bold 1|size 11|fill DCDCDC" + kThinGrid,
       "General|bold 0|size 11|fill none" + kNoGrid,
       // Its date column is the fifth, past this list's four: formatted all the same, it
       // joins the used range and the selection.
       "General|bold 0|size 11|fill none" + kNoGrid, "A2:E3", true},
      {&exercises::kExportNotExercised, "Have Not Been Exercised|Sheet1", "Have Not Been Exercised",
       "General|bold 1|size 11|fill D3D3D3" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid, "A2:D3", false},
      {&exercises::kExportMembersExercised2,
       "Sheet1",
       "Sheet1",
       "General|bold 1|size 11|fill D3D3D3" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid,
       "A2:D3",
       true,
       // Its date column is the fourth, a text here: the format lands there all the same.
       {"look Sheet1 D2 dd/mmm/yy|bold 0|size 11|fill none" + kThinGrid}},
      // Every column formatted from its picture first (the count grouped in thousands, the date
      // as its picture shows it); then the row's own date format on the fourth column
      // replaces the one its picture gave.
      {&exercises::kExportMembersExercised,
       "Members Exercised|Sheet1",
       "Members Exercised",
       "General|bold 1|size 11|fill D3D3D3" + kThinGrid,
       "General|bold 0|size 11|fill none" + kThinGrid,
       "dd/mm/yyyy|bold 0|size 11|fill none" + kThinGrid,
       "A2:D3",
       true,
       {"look Members Exercised B2 #,##0|bold 0|size 11|fill none" + kThinGrid,
        "look Members Exercised D2 dd/mm/yy|bold 0|size 11|fill none" + kThinGrid}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row->name);
    sheet::SpreadsheetAutomation xl;
    const ExportOutcome out = sheet::exportList(xl, *window_, *c.row);
    EXPECT_EQ(boxes(), Boxes{});
    ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
    EXPECT_EQ(host_.openedDocuments().back(), out.path);
    EXPECT_EQ(xl.connected(), c.connectedAfter);
    const std::set<std::string> facts = readBack(out.path);
    const std::string& s = c.sheet;
    expectFacts(facts, {"sheets " + c.sheets, "active " + s, "selection " + s + " " + c.selection,
                        "cell " + s + " A1 s Name", "cell " + s + " B1 s Count",
                        "cell " + s + " C1 s Completed", "cell " + s + " D1 s Note",
                        "cell " + s + " A2 s Müller & <Sons>", "cell " + s + " B2 n 12",
                        "cell " + s + " C2 n 45366", "cell " + s + " D2 s =SUM(A1)",
                        "cell " + s + " A3 s Ropes", "look " + s + " A1 " + c.header,
                        "look " + s + " A2 " + c.data, "look " + s + " C2 " + c.completed});
    expectFacts(facts, c.more);
    // No date is an empty cell; it is written at all only for the grid it carries.
    if (c.row->dataBorders) expectFacts(facts, {"cell " + s + " C3 e "});
    for (const std::string& f : facts)
      EXPECT_EQ(f.rfind("cell " + s + " A4", 0), std::string::npos) << "below the data: " << f;
  }
}

TEST_F(ListExport, DateColumnsAreFittedAgainOnceTheyShowAsDates) {
  // The row's date column shows "15/Mar/2024" (11 characters), wider than its serial number.
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportTraining);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
  const std::set<std::string> facts = readBack(out.path);
  EXPECT_GE(widthOf(facts, "Training", 'C'), 11.0);
  EXPECT_GE(widthOf(facts, "Training", 'A'), 15.0);  // "Müller & <Sons>" counted in characters
}

// A memo shown whole (Notes, Role Players: 255 characters) widens its column only as far as a
// spreadsheet's column goes; a wider one would wrap round to a sliver.
TEST_F(ListExport, AColumnFittedToAWholeMemoIsAsWideAsAColumnGoes) {
  fill({{"Ropes", "3", "0", std::string(255, 'n')}, {"Knots", "4", "0", std::string(300, 'w')}});
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportCourses);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
  const double width = widthOf(readBack(out.path), "Courses", 'D');
  EXPECT_GE(width, 255.0);
  EXPECT_LT(width, 256.0);  // 255 characters and the cell's padding
}

// Texts another tool wrote into the data files, with bytes that are no UTF-8 or with
// non-characters: the workbook still opens, such bytes replaced by U+FFFD.
TEST_F(ListExport, TextsNoReaderTakesAreWrittenReplacedAndTheWorkbookOpens) {
  fill({{"Stra\xDF"
         "e",
         "3", "0", "x\xEF\xBF\xBEy"},
        {"\xED\xA0\x80"
         "Cut",
         "4", "0", "ok\xE2\x82"}});
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportCourses);
  EXPECT_EQ(boxes(), Boxes{});
  ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
  const std::string r = "\xEF\xBF\xBD";
  expectFacts(readBack(out.path),
              {"cell Courses A2 s Stra" + r + "e", "cell Courses D2 s x" + r + "y",
               "cell Courses A3 s " + r + r + r + "Cut", "cell Courses D3 s ok" + r});
}

TEST_F(ListExport, AHeaderOfItsOwnSizeKeepsItInTheFile) {
  // No row of the table changes the size from the book's 11 points; one that did would see
  // its size in the file.
  sheet::ListExportRow larger = members::kExportCourses;
  larger.headerSize = 14;
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, larger);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
  expectFacts(readBack(out.path),
              {"look Courses A1 General|bold 1|size 14|fill D3D3D3|border thin thin thin thin",
               "look Courses A2 General|bold 0|size 11|fill none|border thin thin thin thin"});
}

TEST_F(ListExport, AnEmptyListGivesTheHeaderRowAloneStyled) {
  fill({});
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportCourses);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
  const std::set<std::string> facts = readBack(out.path);
  expectFacts(facts,
              {"sheets Courses|Sheet1", "cell Courses A1 s Name", "cell Courses D1 s Note",
               "look Courses A1 General|bold 1|size 11|fill D3D3D3|border thin thin thin thin"});
  for (const std::string& f : facts)
    EXPECT_EQ(f.rfind("cell Courses A2", 0), std::string::npos) << f;
}

TEST_F(ListExport, TheReadinessFiguresGoToTheFirstSheetWithThePercentageSelected) {
  const struct Case {
    sheet::ReadinessFigures figures;
    std::string percent;
  } cases[] = {
      {{40, 20, 66.666666}, "n 66.67"},
      {{5, 5, 50.0}, "n 50"},
      {{0, 0, 0.0}, "n 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    sheet::SpreadsheetAutomation xl;
    const ExportOutcome out = sheet::exportReadiness(xl, c.figures);
    ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
    EXPECT_TRUE(xl.connected());
    const std::set<std::string> facts = readBack(out.path);
    expectFacts(
        facts,
        {"sheets Sheet1", "selection Sheet1 A4", "cell Sheet1 A4 " + c.percent,
         "cell Sheet1 A2 n " + std::to_string(c.figures.complete),
         "cell Sheet1 A3 n " + std::to_string(c.figures.incomplete),
         "cell Sheet1 B2 s Active Training Complete", "cell Sheet1 B3 s Active Training Incomplete",
         "cell Sheet1 B4 s Overall Readiness Percent",
         "cell Sheet1 A1 s Readiness Statistics. Calculated by Individual Training "
         "Sessions Required",
         "cell Sheet1 A5 s Overall readiness simply means that not all members have "
         "completed all required training elements. If 100%, all training has been "
         "completed.",
         "look Sheet1 A4 General|bold 0|size 11|fill none|border none none none none"});
  }
}

TEST_F(ListExport, ASecondExportInTheSameSecondNeverWritesOverTheFirst) {
  // Both exports in the same second, whatever the machine's speed: the clock stands still.
  ASSERT_TRUE(rt::setClock(rt::dayNumber(2024, 3, 14), 10 * 360000 + 1, /*frozen=*/true));
  struct ClockBack {
    ~ClockBack() { rt::resetClock(); }
  } clockBack;
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome first = sheet::exportList(xl, *window_, members::kExportCourses);
  // A file the user keeps under the next name is passed over too.
  const std::string taken = first.path.substr(0, first.path.size() - 5) + " (2).xlsx";
  std::ofstream(taken) << "kept";
  const ExportOutcome second = sheet::exportList(xl, *window_, members::kExportCourses);
  ASSERT_EQ(second.kind, ExportOutcome::Kind::Opened);
  EXPECT_NE(second.path, first.path);
  EXPECT_EQ(second.path, first.path.substr(0, first.path.size() - 5) + " (3).xlsx");
  std::ifstream kept(taken);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_EQ(host_.openedDocuments(), (std::vector<std::string>{first.path, second.path}));
  // Each saved workbook left the application: a long session keeps none of them.
  EXPECT_TRUE(sheet::SpreadsheetApp::instances().front()->workbooks().empty());
}

TEST_F(ListExport, FileNamesComeFromTheSheetAndTheMoment) {
  const std::int32_t day = rt::dayNumber(2024, 3, 5);
  const std::int32_t time = rt::timeOfDay(9, 7, 3, 50);
  const struct Case {
    std::string folder;
    int attempt;
    std::string path;
  } cases[] = {
      {"/home/u/Documents", 1, "/home/u/Documents/Training 2024-03-05 09.07.03.xlsx"},
      {"/home/u/Documents/", 2, "/home/u/Documents/Training 2024-03-05 09.07.03 (2).xlsx"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sheet::exportFileName(c.folder, "Training", day, time, c.attempt), c.path);
}

TEST_F(ListExport, AnApplicationThatCannotStartMakesNoWorkbookAndOneBox) {
  sheet::SpreadsheetApp::setInstalled(false);
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportCourses);
  sheet::SpreadsheetApp::setInstalled(true);
  EXPECT_EQ(out.kind, ExportOutcome::Kind::NoWorkbook);
  const Boxes shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("CoCreateInstance: ", 0), 0u) << shown[0];
  EXPECT_TRUE(host_.openedDocuments().empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ListExport, WithoutADocumentsFolderNothingIsSavedAndTheUserIsTold) {
  host_.setDocumentsFolder({});
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportCourses);
  EXPECT_EQ(out.kind, ExportOutcome::Kind::NotSaved);
  EXPECT_EQ(boxes(), Boxes{"Excel: There is no documents folder to save the workbook in."});
  EXPECT_TRUE(host_.openedDocuments().empty());
}

TEST_F(ListExport, AWorkbookThatCannotBeSavedIsToldWithTheSystemsReason) {
  host_.setDocumentsFolder(folder_ + "/gone");
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportCourses);
  EXPECT_EQ(out.kind, ExportOutcome::Kind::NotSaved);
  EXPECT_EQ(boxes(), Boxes{"Excel: The workbook could not be saved as " + out.path +
                           ": No such file or directory."});
  EXPECT_TRUE(host_.openedDocuments().empty());
}

// A row names its button and list as its windows have them.
TEST(ListExportRows, TheButtonAndTheListAreThoseOfTheirWindows) {
  const struct Case {
    const sheet::ListExportRow* row;
    std::string_view module, label;
  } cases[] = {
      {&members::kExportCourses, "crewledger$crewledger001", "P9$QUICKWINDOW"},
      {&members::kExportCourses, "crewledger$crewledger005", "P27$QUICKWINDOW"},
      {&exercises::kExportExercises, "crewledger$crewledger001", "P54$QUICKWINDOW"},
      {&exercises::kExportExercises, "crewledger$crewledger005", "P43$QUICKWINDOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + std::string(c.label));
    const rw::WindowStructure* s = rw::findStructure(c.module, c.label);
    ASSERT_NE(s, nullptr);
    const rw::ControlDef* button = nullptr;
    const rw::ControlDef* list = nullptr;
    for (const rw::ControlDef& d : s->controls) {
      if (d.use == c.row->button) button = &d;
      if (d.use == c.row->list) list = &d;
    }
    ASSERT_NE(button, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(button->number, c.row->buttonControl);
    EXPECT_EQ(button->text, c.row->buttonText);
    EXPECT_EQ(list->number, c.row->listControl);
    EXPECT_EQ(list->type, rw::ControlType::List);
  }
}

// A real spreadsheet program opens the saved file: LibreOffice Calc, headless, converts the
// sheet shown to CSV with the values the export wrote, the date shown through its format.
TEST_F(ListExport, ASpreadsheetProgramReadsTheSavedValues) {
  sheet::SpreadsheetAutomation xl;
  const ExportOutcome out = sheet::exportList(xl, *window_, members::kExportTraining);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::Opened);
  std::filesystem::copy_file(out.path, folder_ + "/book.xlsx");
  // A profile of its own, so that no running office and no user's settings take part.
  const std::string command =
      "HOME='" + folder_ + "' soffice --headless --norestore " + "-env:UserInstallation=file://" +
      folder_ + "/profile " + "--convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76 " +
      "--outdir '" + folder_ + "' '" + folder_ + "/book.xlsx' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream csv(folder_ + "/book.csv");
  ASSERT_TRUE(csv) << "no CSV was made";
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Name,Count,Completed,Note",
                                      "Müller & <Sons>,12,15/Mar/2024,=SUM(A1)", "Ropes,3,,ok"}));
}

}  // namespace
