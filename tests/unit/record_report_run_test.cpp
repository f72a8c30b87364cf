// The report manager over the course list's progress window and report: "No Records" for an
// empty file, the file's own message when the first read fails, Cancel between batches and
// before the next record, and a run to the end that hands its pages to the preview.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "framework/record_process.h"
#include "framework/report_controller.h"
#include "runtime/clock.h"
#include "runtime/regional.h"
#include "runtime/text.h"
#include "support/program.h"

namespace {

namespace rw = rt::window;
using dict::FileId;

// The report manager driven by the test: it opens, then takes what is queued at each pump.
class DrivenReport : public fw::ReportController {
 public:
  using ReportController::ReportController;
  ~DrivenReport() override { finish(); }

  void start() {
    ASSERT_EQ(init(), kContinue);
    pump();
  }
  // Runs every event queued; false once the window closed.
  bool pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) {
        finish();
        return false;
      }
    return !finished_;
  }
  void finish() {
    if (!finished_) kill();
    finished_ = true;
  }
  void cancel() {
    rw::Input in;
    in.kind = rw::Input::Kind::Press;
    in.window = window().id();
    in.control = window().control("?PROGRESS:CANCEL");
    ASSERT_TRUE(rw::deliver(in));
  }
  std::string percentShown() { return window().state(window().control("?PROGRESS:PCTTEXT")).value; }

  // Called after each record's detail is printed, before the next read.
  std::function<void()> afterRecord;

 protected:
  void takeRecord() override {
    ReportController::takeRecord();
    if (afterRecord) afterRecord();
  }

 private:
  bool finished_ = false;
};

class ReportRunTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    fw::iniManager().init("crewledger.INI");
  }
  void TearDown() override {
    report.reset();
    process.reset();
    fw::iniManager().kill();
    ProgramTest::TearDown();
  }

  void addCourses(int count) {
    auto& courses = dict::relate(FileId::Courses);
    courses.open();
    for (int n = 1; n <= count; ++n) {
      auto& rec = dict::record(FileId::Courses);
      rec.clear();
      rec.setText(dict::cou1::COURSES, "Course " + std::to_string(100 + n));
      EXPECT_EQ(dict::access(FileId::Courses).insert(), fw::kDone);
    }
    courses.close();
  }

  // The course list's report, each timer tick taking `perTick` records; every batch takes a
  // whole time slice unless `clock` says otherwise.
  void open(int perTick = 1000, fw::ReportBatch::Clock clock = nullptr) {
    auto& courses = dict::relate(FileId::Courses);
    process = std::make_unique<fw::RecordProcess>(courses, dict::cou1::keycourses,
                                                  dict::cou1::COURSES, step);
    auto& td = dict::threadData();
    report = std::make_unique<DrivenReport>(
        fw::ReportSettings{"printcourselist", "crewledger$crewledger004", "P7$PROGRESSWINDOW",
                           "P7$REPORT"},
        *process, fw::ThreadSlots{&td.threadRequest, &td.threadResponse, &td.threadVcrRequest});
    report->addFile(courses);
    ASSERT_NE(report->report(), nullptr);
    ASSERT_TRUE(report->report()->bind("?COU1:COURSES", [] {
      return std::string(rt::clip(dict::record(FileId::Courses).text(dict::cou1::COURSES)));
    }));
    // By default every batch takes one time slice: the batch size stays as it is.
    report->batch = fw::ReportBatch(
        clock ? std::move(clock) : fw::ReportBatch::Clock([this] { return ticks += 100; }));
    report->batch.recordsPerCycle = perTick;
    report->start();
  }
  // Lets the progress window's timer fire once.
  bool tick() {
    EXPECT_TRUE(rt::advanceClock(10));
    return report->pump();
  }

  fw::StepString step;
  std::unique_ptr<fw::RecordProcess> process;
  std::unique_ptr<DrivenReport> report;
  std::int64_t ticks = 0;
};

TEST_F(ReportRunTest, AnEmptyFileSaysNoRecordsAndShowsNoPreview) {
  open();
  EXPECT_FALSE(report->pump());
  EXPECT_EQ(takeShown(), (std::vector<std::pair<std::string, std::string>>{
                             {"No Records", "There are no records available to process."}}));
  EXPECT_EQ(report->response, fw::kRequestCancelled);
  EXPECT_TRUE(host.previews().empty());
}

TEST_F(ReportRunTest, AFirstReadThatFailsShowsTheFilesErrorNotNoRecords) {
  addCourses(3);
  // Another program takes the table away under the file this thread has open: every read
  // fails from then on.
  auto& courses = dict::relate(FileId::Courses);
  courses.open();
  ASSERT_EQ(courses.access().use(), fw::kDone);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dict::access(FileId::Courses).file().path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "ALTER TABLE \"COURSES\" RENAME TO \"gone\"", nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
  }
  open();
  EXPECT_FALSE(report->pump());
  const auto shown = takeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Record Retrieval Error");
  EXPECT_NE(shown[0].second.find("COURSES"), std::string::npos) << shown[0].second;
  EXPECT_EQ(report->response, fw::kRequestCancelled);
  EXPECT_TRUE(host.previews().empty());
  courses.close();
}

TEST_F(ReportRunTest, CancelBetweenBatchesEndsWithNoPreview) {
  addCourses(5);
  open(/*perTick=*/2);
  EXPECT_EQ(report->percentShown(), "1% Complete");  // the first record is read at opening
  ASSERT_TRUE(tick());
  EXPECT_EQ(process->recordsProcessed, 3);
  report->cancel();
  EXPECT_FALSE(report->pump());
  EXPECT_EQ(report->response, fw::kRequestCancelled);
  EXPECT_EQ(report->pages(), nullptr);
  EXPECT_TRUE(host.previews().empty());
  EXPECT_TRUE(takeShown().empty());
}

// Cancel is taken before the next record is read, whenever it is pressed: waiting when the
// timer comes due, or pressed while a batch runs. Each record here costs a hundredth of a
// second, so a batch left alone would go on for half a slice, some fifty records.
TEST_F(ReportRunTest, CancelIsTakenBeforeTheNextRecord) {
  const struct Case {
    const char* what;
    int cancelAfter;  // records printed in the batch before Cancel is pressed; -1 before it
    int recordsRead;  // when the run ended, the first (read at opening) included
  } cases[] = {
      {"pressed before the timer came due", -1, 1},
      {"pressed during a batch", 5, 6},
  };
  addCourses(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    report.reset();
    process.reset();
    open(/*perTick=*/1, [this] { return std::int64_t{process->recordsProcessed}; });
    int printed = 0;
    report->afterRecord = [&] {
      if (++printed == c.cancelAfter) report->cancel();
    };
    if (c.cancelAfter < 0) report->cancel();
    EXPECT_FALSE(tick()) << "the window closed";
    EXPECT_EQ(process->recordsProcessed, c.recordsRead);
    EXPECT_EQ(report->response, fw::kRequestCancelled);
    EXPECT_EQ(report->pages(), nullptr);
  }
  EXPECT_TRUE(host.previews().empty());
}

TEST_F(ReportRunTest, ARunToTheEndPreviewsItsPagesAndKeepsThePreviewsPlace) {
  addCourses(5);
  open(/*perTick=*/2);
  ASSERT_TRUE(tick());
  ASSERT_TRUE(tick());
  EXPECT_FALSE(tick());  // the fifth record, then the end
  EXPECT_EQ(report->response, fw::kRequestCompleted);
  EXPECT_EQ(report->percentShown(), "100% Complete");
  const auto previews = host.previews();
  ASSERT_EQ(previews.size(), 1u);
  const auto& pages = *previews[0].request.pages;
  EXPECT_EQ(pages.title, "courses Report");
  ASSERT_EQ(pages.pages.size(), 1u);
  int details = 0;
  for (const auto& text : pages.pages[0].texts) details += text.text.starts_with("Course 1");
  EXPECT_EQ(details, 5);
  EXPECT_TRUE(previews[0].request.maximize);
  EXPECT_EQ(fw::iniManager().fetch(fw::kPreviewSection, "Maximize"), "Yes");
}

// The footers show the moment the report opened in the short date and the time of the
// regional settings, whatever they are (here set by the test, as the desktop sets the locale's).
TEST_F(ReportRunTest, FootersShowTheRegionalShortDateAndTime) {
  struct Case {
    rt::RegionalFormats formats;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {{}, "3/14/2024", "10:00 AM"},
      {{"%d.%m.%Y", "%T", "", ""}, "14.03.2024", "10:00:00"},
      {{"%d/%m/%y", "%H:%M", "am", "pm"}, "14/03/24", "10:00"},
  };
  addCourses(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    rt::setRegionalFormats(c.formats);
    const std::size_t before = host.previews().size();
    open();
    EXPECT_FALSE(tick());
    const auto previews = host.previews();
    ASSERT_EQ(previews.size(), before + 1);
    std::vector<std::string> footer;
    for (const auto& text : previews.back().request.pages->pages.at(0).texts) {
      if (text.box.y >= 10500) footer.push_back(text.text);
    }
    EXPECT_EQ(footer, (std::vector<std::string>{"Date:", c.date, "Time:", c.time, "Records:", "1",
                                                "Page 1"}));
    report.reset();
    process.reset();
  }
  rt::setRegionalFormats({});
}

}  // namespace
