// The training-record form in both schemes: captions by request, the hub's member copied in
// when the window opens (a long name whole), closing an untouched new record,
// the duplicate training record, the "Save Record" question and the calendar.
//
// What the user does is delivered when the form's window first shows with an OpenWindow
// behind it; the form's loop then runs until it closes or the input is used up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/error_manager.h"
#include "framework/ini_manager.h"
#include "framework/window_controller.h"
#include "members/procedures.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "support/program.h"

namespace {

using dict::FileId;
using rt::window::Input;
namespace ord = dict::ord;
namespace cus = dict::cus;

struct Step {
  Input::Kind kind;
  std::string_view use;
  std::string text = {};
  int number = 0;  // the row chosen, or the key pressed
};

// Plays each thread's steps into the first training form window it shows, all at once when
// it opens (behind its OpenWindow), and keeps each thread's last snapshot of the form. On the
// test's own thread the form's loop ends when the input is used up, the window as it was.
class ScriptHost : public rt::HeadlessHost {
 public:
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override {
    if (snapshot->procedure.starts_with("UpdateTraining")) {
      std::vector<Step> steps;
      {
        std::lock_guard<std::mutex> guard(lock_);
        last_[snapshot->thread] = snapshot;
        if (opened_.insert(snapshot->id).second) steps = script_[snapshot->thread];
      }
      for (const Step& step : steps) {
        Input input;
        input.kind = step.kind;
        input.window = snapshot->id;
        if (!step.use.empty()) input.control = snapshot->control(step.use)->def->number;
        input.text = step.text;
        input.row = step.number;
        input.key = step.number;
        EXPECT_TRUE(rt::window::deliver(input));
      }
    }
    HeadlessHost::showWindow(std::move(snapshot));
  }
  // A window's number is given again once it closed.
  void closeWindow(int id) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      opened_.erase(id);
    }
    HeadlessHost::closeWindow(id);
  }
  void script(int thread, std::vector<Step> steps) {
    std::lock_guard<std::mutex> guard(lock_);
    script_[thread] = std::move(steps);
  }
  std::shared_ptr<const rt::window::WindowSnapshot> last(int thread) {
    std::lock_guard<std::mutex> guard(lock_);
    return last_[thread];
  }

 private:
  std::mutex lock_;  // guards the maps
  std::map<int, std::vector<Step>> script_;
  std::map<int, std::shared_ptr<const rt::window::WindowSnapshot>> last_;
  std::set<int> opened_;  // windows given their steps
};

using Form = void (*)();
constexpr Form kForms[] = {members::UpdateTraining, members::UpdateTraining2};

class TrainingFormTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    rt::setHost(&script);
    fw::iniManager().init(".\\crewledger.INI");
    // The hub keeps its files open while its form runs.
    for (FileId id : {FileId::Customer, FileId::Orders}) {
      dict::relate(id).open();
      ASSERT_EQ(dict::access(id).use(), fw::kDone);
    }
    addCourse("First Aid");
    addCourse("Rope Rescue");
    addMember(7, "Okafor, Ada", "Yes");
  }
  void TearDown() override {
    for (FileId id : {FileId::Orders, FileId::Customer}) dict::relate(id).close();
    fw::iniManager().init("");
    ProgramTest::TearDown();
  }

  static void addCourse(std::string_view name) {
    fw::FileAccessManager& a = dict::access(FileId::Courses);
    ASSERT_EQ(a.use(), fw::kDone);
    ASSERT_EQ(a.primeRecord(), fw::kDone);
    a.buffer().setText(dict::cou1::COURSES, name);
    ASSERT_EQ(a.insert(), fw::kDone);
  }
  static void addMember(int number, std::string_view name, std::string_view active) {
    fw::FileAccessManager& a = dict::access(FileId::Customer);
    ASSERT_EQ(a.primeRecord(), fw::kDone);
    a.buffer().setNumber(cus::CUSTNUMBER, number);
    a.buffer().setText(cus::LASTNAME, name);
    a.buffer().setText(cus::ACTIVEMEMBER, active);
    a.buffer().setText(cus::CITY, "Harbour Town");
    ASSERT_EQ(a.insert(), fw::kDone);
  }
  // As the hub leaves the thread for an insert: its member chosen, a new training record
  // primed.
  static void chooseMember(std::string_view name, std::string_view number,
                           std::string_view active) {
    dict::ThreadData& t = dict::threadData();
    t.selectedName.set(name);
    t.selectedNumber.set(number);
    t.selectedActive.set(active);
  }
  static void primeTraining() { ASSERT_EQ(dict::access(FileId::Orders).primeRecord(), fw::kDone); }
  int run(Form form, int request, std::vector<Step> steps) {
    script.script(rt::thread::current(), std::move(steps));
    dict::threadData().threadRequest = static_cast<std::uint8_t>(request);
    form();
    return dict::threadData().threadResponse;
  }
  std::shared_ptr<const rt::window::WindowSnapshot> shownForm() {
    return script.last(rt::thread::current());
  }
  static rt::store::RecordBuffer& training() { return dict::record(FileId::Orders); }
  static int trainingRecords() {
    rt::store::DataFile& f = dict::file(FileId::Orders);
    f.setReadReserved(false);
    int n = 0;
    EXPECT_EQ(f.set(-1), rt::store::kNoError);
    while (f.next() == rt::store::kNoError) ++n;
    f.setReadReserved(true);
    return n;
  }
  // Titles and texts of the boxes shown since the last call.
  std::vector<std::pair<std::string, std::string>> boxesShown() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& box : script.shown()) out.emplace_back(box.title, box.text);
    script.clearShown();
    return out;
  }
  std::vector<std::string> titlesShown() {
    std::vector<std::string> titles;
    for (const auto& [title, text] : boxesShown()) titles.push_back(title);
    return titles;
  }

  ScriptHost script;
};

TEST_F(TrainingFormTest, CaptionFollowsTheRequestInBothSchemes) {
  const struct Case {
    int request;
    std::string_view title;
  } cases[] = {
      {fw::kInsertRequest, "Adding a Member Record"},
      {fw::kChangeRequest, "Changing a Member Record"},
      {fw::kViewRequest, "View Member Record"},
  };
  for (Form form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      chooseMember("Okafor, Ada", "7", "Yes");
      if (c.request == fw::kInsertRequest) primeTraining();
      run(form, c.request, {{Input::Kind::Close, {}}});
      ASSERT_NE(shownForm(), nullptr);
      EXPECT_EQ(shownForm()->window.title, c.title);
      EXPECT_EQ(shownForm()->structure->label,
                form == members::UpdateTraining ? "P26$QUICKWINDOW" : "P78$QUICKWINDOW");
    }
  }
  EXPECT_TRUE(titlesShown().empty());
}

TEST_F(TrainingFormTest, NewRecordTakesTheChosenMemberAndClosesUntouchedWithoutAQuestion) {
  // A name longer than any cut but ORD:NAME's own.
  const std::string longName = "Vandenberghe-Oyelaran-Castellanos, Maximiliana Theodora";
  for (Form form : kForms) {
    chooseMember(longName, "7", "Yes");
    primeTraining();
    training().setDate(ord::FOLLOWUP, rt::dayNumber(2024, 1, 2));  // the last record's date
    EXPECT_EQ(run(form, fw::kInsertRequest, {{Input::Kind::Close, {}}}), fw::kRequestCancelled);
    EXPECT_TRUE(titlesShown().empty());
    EXPECT_EQ(rt::clip(training().text(ord::NAME)), longName);
    EXPECT_EQ(training().number(ord::CUSTNUMBER), 7);
    EXPECT_EQ(training().date(ord::FOLLOWUP), 0);
    EXPECT_EQ(rt::clip(training().text(ord::SHIPCITY)), "Harbour Town");
    EXPECT_EQ(trainingRecords(), 0);
  }
}

TEST_F(TrainingFormTest, WindowShowsTheChosenMemberWhateverTheRecordHeld) {
  for (Form form : kForms) {
    chooseMember("Okafor, Ada", "7", "Yes");
    training().clear();
    training().setText(ord::NAME, "Someone, Else");
    training().setNumber(ord::CUSTNUMBER, 99);
    training().setText(ord::ACTIVE, "No");
    run(form, fw::kChangeRequest, {});
    const auto shown = shownForm();
    EXPECT_EQ(rt::clip(shown->control("?ORD:NAME:2")->value), "Okafor, Ada");
    EXPECT_EQ(rt::clip(shown->control("?ORD:CUSTNUMBER:2")->value), "0000007");
    EXPECT_EQ(rt::clip(shown->control("?ORD:ACTIVE")->value), "Yes");
  }
}

TEST_F(TrainingFormTest, OkSavesTheWholeNameAndASecondSameTrainingIsADuplicate) {
  const std::string longName = "Vandenberghe-Oyelaran-Castellanos, Maximiliana Theodora";
  const std::vector<Step> chooseFirstAid = {{Input::Kind::Select, "?LIST1", {}, 1},
                                            {Input::Kind::Press, "?OK"}};
  chooseMember(longName, "7", "Yes");
  primeTraining();
  EXPECT_EQ(run(members::UpdateTraining, fw::kInsertRequest, chooseFirstAid),
            fw::kRequestCompleted);
  EXPECT_EQ(rt::clip(training().text(ord::TRANINIG)), "First Aid");
  EXPECT_EQ(rt::clip(training().text(ord::NAME)), longName);
  EXPECT_EQ(trainingRecords(), 1);
  EXPECT_TRUE(titlesShown().empty());

  // The same member, course and (no) completion date again: refused, the form stays open.
  primeTraining();
  run(members::UpdateTraining2, fw::kInsertRequest, chooseFirstAid);
  const auto shown = boxesShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Duplicate Key Error");
  EXPECT_NE(shown[0].second.find("ORD:KeyCustOrderNumber"), std::string::npos) << shown[0].second;
  EXPECT_EQ(trainingRecords(), 1);
}

TEST_F(TrainingFormTest, SaveRecordQuestionOnClosingAChangedRecord) {
  const struct Case {
    rt::Button answer;
    int response;
    int records;
    bool closed;
  } cases[] = {
      {rt::kButtonYes, fw::kRequestCompleted, 1, true},
      {rt::kButtonNo, fw::kRequestCancelled, 0, true},
      {rt::kButtonCancel, fw::kRequestCancelled, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    chooseMember("Okafor, Ada", "7", "Yes");
    primeTraining();
    script.answer(c.answer);
    const int response = run(members::UpdateTraining, fw::kInsertRequest,
                             {{Input::Kind::Select, "?LIST1", {}, 2}, {Input::Kind::Close, {}}});
    EXPECT_EQ(titlesShown(), std::vector<std::string>{"Save Record"});
    EXPECT_EQ(response, c.response);
    EXPECT_EQ(trainingRecords(), c.records);
    // Kept open: the window's last snapshot still offers the course chosen.
    if (!c.closed) {
      EXPECT_EQ(rt::clip(training().text(ord::TRANINIG)), "Rope Rescue");
    }
    // Leave the file as the next case expects.
    rt::store::DataFile& f = dict::file(FileId::Orders);
    ASSERT_EQ(f.set(-1), rt::store::kNoError);
    while (f.next() == rt::store::kNoError) ASSERT_EQ(f.erase(), rt::store::kNoError);
  }
}

TEST_F(TrainingFormTest, CalendarSetsTheCompletionDateOnlyWhenOneIsChosen) {
  const std::int32_t chosen = rt::dayNumber(2024, 2, 29);
  const std::int32_t before = rt::dayNumber(2023, 5, 1);
  const struct Case {
    rt::CalendarAnswer answer;
    std::int32_t expected;
  } cases[] = {
      {{true, chosen}, chosen},
      {{false, 0}, before},
  };
  for (const Case& c : cases) {
    chooseMember("Okafor, Ada", "7", "Yes");
    training().clear();
    training().setNumber(ord::CUSTNUMBER, 7);
    training().setDate(ord::FOLLOWUP, before);
    script.answerCalendar(c.answer);
    run(members::UpdateTraining2, fw::kChangeRequest, {{Input::Kind::Press, "?CALENDAR"}});
    const auto calendars = script.calendars();
    ASSERT_FALSE(calendars.empty());
    EXPECT_EQ(calendars.back().request.title, "Select Completion Date");
    EXPECT_EQ(calendars.back().request.start, before);
    EXPECT_EQ(training().date(ord::FOLLOWUP), c.expected);
  }
}

}  // namespace
