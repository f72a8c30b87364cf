// Record forms: captions by request, insert, change, view and delete, the questions on
// closing, the reserved number given back, "Record Added", the history key, drop lists filled
// from a file and the calendar button.
//
// Each form runs on the test's thread over a small test window; what the user does is queued
// when the window opens and the answers to its questions are queued in the headless host, so
// the form's event loop runs until the form closes or the input is used up (the form then
// stays open: closedByForm tells which).
#include "framework/form_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/text.h"
#include "support/program.h"

namespace {

using dict::FileId;
using rt::window::Input;
namespace cus = dict::cus;
namespace ord = dict::ord;
namespace act = dict::act;
namespace tea = dict::tea;

// The window every ScriptedForm runs over. Steps and settings name its controls by their use
// strings, such as ?TEXT1 and ?OK. The n3 picture on ?NUMBER is what lets a five-digit member
// number fail the picture check when OK is pressed.
constexpr std::string_view kStructure = R"(module test$forms
window FORM
  title "Test Form"
  at 0 0 300 200
  control 1 entry ?TEXT1
    picture s25
  control 2 entry ?TEXT2
    picture s20
  control 3 entry ?NUMBER
    picture n3
  control 4 entry ?DATE
    picture d2
  control 5 text ?NOTES
  control 6 droplist ?LIST
  control 7 button ?CALENDAR
  control 8 button ?LOOKUP
  control 9 button ?OK
  control 10 button ?CANCEL
end
)";

// Parses the structure text on the first call only, through a function-local static, and hands
// back the first window it yields. A parse error is reported as a non-fatal gtest failure together
// with the parser's message.
const rt::window::WindowStructure& testStructure() {
  static const std::vector<rt::window::WindowStructure> parsed = [] {
    std::vector<rt::window::WindowStructure> out;
    std::string error;
    if (!rt::window::parseStructures("", kStructure, &out, &error)) ADD_FAILURE() << error;
    return out;
  }();
  return parsed.front();
}

// What the user does, by control.
struct Step {
  Input::Kind kind;
  std::string_view use;
  std::string text;
  // A single number serves both select and key steps, and afterOpen copies it into the input's row
  // and key alike.
  int number = 0;  // the row chosen, or the key pressed
};
// Builders that keep the step tables short. Only the field each kind needs is filled; the others
// keep their defaults.
Step type(std::string_view use, std::string text) { return {Input::Kind::Type, use, text}; }
Step press(std::string_view use) { return {Input::Kind::Press, use, {}}; }
Step key(std::string_view use, int code) { return {Input::Kind::Key, use, {}, code}; }
Step select(std::string_view use, int row) { return {Input::Kind::Select, use, {}, row}; }
// A close box has no control. afterOpen turns its empty use string into control 0.
Step closeBox() { return {Input::Kind::Close, {}, {}}; }

// Member fields bound to the form's controls. The last member is true only for ?TEXT1 and ?NOTES,
// and those are the controls the history-key tests treat as registered; ?TEXT2 is the unregistered
// one. ?NOTES has 0 as its field and the memo in the third member, where the other fields have -1.
constexpr fw::FormField kMemberFields[] = {
    {"?TEXT1", cus::LASTNAME, -1, true},
    {"?TEXT2", cus::COMPANY, -1, false},
    {"?NUMBER", cus::CUSTNUMBER, -1, false},
    {"?NOTES", 0, cus::NOTES_MEMO, true},
};
// Action controls the view test expects disabled. ?OK is not in the list and stays enabled and
// visible in view mode.
constexpr std::string_view kViewDisabled[] = {"?CALENDAR", "?LIST", "?LOOKUP"};

// Settings shared by most tests. The procedure name also separates histories, so each history case
// uses its own name. Tests change captions, insertAction, cancelAction, historyKey, fields and
// calendars on the copy this returns.
fw::FormSettings memberForm(std::string_view procedure) {
  fw::FormSettings s;
  s.procedure = procedure;
  s.fields = kMemberFields;
  s.viewDisabled = kViewDisabled;
  s.okControl = "?OK";
  s.cancelControl = "?CANCEL";
  return s;
}

// A FormController driven by a queued script. It records what the form did so that tests can
// inspect it after run returns.
class ScriptedForm : public fw::FormController {
 public:
  // The controller works on dict::relate(file) and on the thread-data slots from slots(), so it
  // shares the record buffer that the fixture's helpers fill.
  ScriptedForm(const fw::FormSettings& settings, FileId file, std::vector<Step> steps)
      : FormController(settings, testStructure(), dict::relate(file), slots()),
        steps_(std::move(steps)) {}

  // Runs the form with the request; its response.
  int run(int request) {
    // Hands the request over through the same thread-data field that slots() gives the controller,
    // narrowed to a byte. The response is read back from its slot once the loop ends.
    dict::threadData().threadRequest = static_cast<std::uint8_t>(request);
    // run's boolean result has to be true for every form, including forms that never open their
    // window.
    EXPECT_TRUE(WindowController::run());
    return dict::threadData().threadResponse;
  }

  // Called from prime() after the counter is bumped. Tests use it to set record values, to end the
  // form before it opens by setting response, or to act as another station.
  std::function<void(ScriptedForm&)> onPrime;
  // Counts every prime. Answering Yes to "Record Added" primes a fresh record, so one insert
  // followed by Yes gives 2.
  int primes = 0;
  // True only when takeEvent returned kExitLoop. False means the script ran out while the form was
  // still open.
  bool closedByForm = false;
  // Set only in afterOpen. A delete request and a prime hook that cancels both leave it false.
  bool wasOpened = false;
  // Filled in kill() before the base tears the window down. control() and focused() read it, so
  // they are used only after run.
  std::shared_ptr<const rt::window::WindowSnapshot> last;  // the window as the form ended

  const rt::window::ControlState& control(std::string_view use) const {
    return *last->control(use);
  }
  // Looks up the control whose id the snapshot's window holds as its focus and returns that
  // control's use string.
  std::string_view focused() const { return last->control(last->window.focus)->def->use; }

 protected:
  // The counter is raised before the hook runs, so a hook that should act only on the second prime
  // can test primes < 2.
  void prime() override {
    ++primes;
    if (onPrime) onPrime(*this);
  }
  // The base runs first so the window exists. Every step is then delivered in order, so the loop
  // works through them after the form has opened. If the window never opens, no input is queued.
  void afterOpen() override {
    FormController::afterOpen();
    wasOpened = true;
    for (const Step& step : steps_) {
      Input input;
      input.kind = step.kind;
      input.window = window().id();
      // window().control maps a use string to the control's id in this window.
      input.control = step.use.empty() ? 0 : window().control(step.use);
      input.text = step.text;
      input.row = step.number;
      input.key = step.number;
      rt::window::deliver(input);
    }
  }
  // Passes on the base result unchanged and only notes whether the form ended its own loop.
  Handled takeEvent() override {
    const Handled result = FormController::takeEvent();
    if (result == kExitLoop) closedByForm = true;
    return result;
  }
  // Snapshots first, so the controls' values, flags, rows and focus are still there to read.
  void kill() override {
    last = window().snapshot();
    FormController::kill();
  }

 private:
  // Pointers to the thread's request, response and VCR-request fields. run() writes and reads the
  // first two directly.
  static fw::ThreadSlots slots() {
    dict::ThreadData& td = dict::threadData();
    return {&td.threadRequest, &td.threadResponse, &td.threadVcrRequest};
  }
  std::vector<Step> steps_;
};

// Each test starts with the customer, action and teams files open, as the calling list would have
// them.
class FormTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Loads settings from the INI file for the forms. TearDown resets it with an empty path.
    fw::iniManager().init(".\\crewledger.INI");
    // The calling list keeps its files open.
    for (FileId id : {FileId::Customer, FileId::Action, FileId::Teams}) {
      dict::relate(id).open();
      ASSERT_EQ(dict::access(id).use(), fw::kDone);
    }
  }
  void TearDown() override {
    // Closes the relations in the reverse order of opening.
    for (FileId id : {FileId::Teams, FileId::Action, FileId::Customer}) dict::relate(id).close();
    fw::iniManager().init("");
    ProgramTest::TearDown();
  }

  // The shared customer buffer and file that the forms, lastNames' checks and the position helpers
  // all work through.
  static rt::store::RecordBuffer& member() { return dict::record(FileId::Customer); }
  static rt::store::DataFile& members() { return dict::file(FileId::Customer); }

  // A member in the file; the buffer holds it afterwards.
  static rt::store::Position addMember(std::string_view lastName) {
    fw::FileAccessManager& a = dict::access(FileId::Customer);
    EXPECT_EQ(a.primeRecord(), fw::kDone);
    a.buffer().setText(cus::LASTNAME, lastName);
    EXPECT_EQ(a.insert(), fw::kDone);
    return a.file().position();
  }
  // As the list does for its form: a new record with its defaults and a reserved number.
  static void primeNewMember() {
    // After this, members().records() counts the reserved record, while lastNames() leaves it out.
    ASSERT_EQ(dict::access(FileId::Customer).primeRecord(), fw::kDone);
  }
  // Reads the record at the position into the shared buffer, which is the state a change, view or
  // delete form starts from.
  static void load(rt::store::Position pos) {
    ASSERT_EQ(members().getPosition(pos), rt::store::kNoError);
  }

  // The last names in the file (reserved records left out), in the order they were added.
  static std::vector<std::string> lastNames() {
    rt::store::DataFile other(dict::layoutOf(FileId::Customer));
    EXPECT_EQ(other.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
    other.setReadReserved(false);
    std::vector<std::string> names;
    EXPECT_EQ(other.set(-1), rt::store::kNoError);
    while (other.next() == rt::store::kNoError)
      names.emplace_back(rt::clip(other.buffer().text(cus::LASTNAME)));
    return names;
  }

  // Erases every record through the shared file so that the next insert case starts from an empty
  // file.
  static void removeAllMembers() {
    ASSERT_EQ(members().set(-1), rt::store::kNoError);
    while (members().next() == rt::store::kNoError)
      ASSERT_EQ(members().erase(), rt::store::kNoError);
  }
  // Drops the message text and keeps only the titles. Each case reads them once after its run and
  // compares the whole list.
  std::vector<std::string> titlesShown() {
    std::vector<std::string> titles;
    for (const auto& [title, text] : takeShown()) titles.push_back(title);
    return titles;
  }
  using Titles = std::vector<std::string>;
};

// Each request is tried against a caption family. Request 4 has no caption and gives an empty
// title. No steps are queued, so each form stays open until run returns.
TEST_F(FormTest, CaptionFollowsTheRequestAndTheFormsFamily) {
  const struct Case {
    int request;
    fw::FormCaptions captions;
    const char* title;
  } cases[] = {
      {fw::kViewRequest, fw::kRecordCaptions, "View Record"},
      {fw::kInsertRequest, fw::kRecordCaptions, "Record Will Be Added"},
      {fw::kChangeRequest, fw::kRecordCaptions, "Record Will Be Changed"},
      {fw::kInsertRequest, fw::kMemberCaptions, "Adding a Member Record"},
      {fw::kChangeRequest, fw::kMemberCaptions, "Changing a Member Record"},
      {fw::kViewRequest, fw::kTrainingCaptions, "View Member Record"},
      {4, fw::kRecordCaptions, ""},  // a request without a caption
  };
  // One member serves every case. Insert cases prime a new record instead of loading this one.
  const rt::store::Position adams = addMember("Adams");
  for (const Case& c : cases) {
    // An insert form expects a primed record with a reserved number, as the calling list gives it.
    // The other requests need the record loaded into the buffer.
    if (c.request == fw::kInsertRequest)
      primeNewMember();
    else
      load(adams);
    fw::FormSettings settings = memberForm("Captions");
    settings.captions = c.captions;
    ScriptedForm form(settings, FileId::Customer, {});
    form.run(c.request);
    EXPECT_EQ(form.last->window.title, c.title) << c.request;
  }
  // The insert cases typed nothing and pressed nothing, so no named record was added and their
  // reserved records do not show.
  EXPECT_EQ(lastNames(), std::vector<std::string>{"Adams"}) << "nothing written";
}

// OK adds even an untouched primed record, which is stored with an empty name. Cancel or the close
// box returns 2 and frees the reserved record. Cancel after typing asks first.
TEST_F(FormTest, InsertAddsTheRecordOrGivesItsReservedNumberBack) {
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<rt::Button> answers;
    int response;
    std::vector<std::string> names;
    Titles boxes;
  } cases[] = {
      {"cancel with nothing typed", {press("?CANCEL")}, {}, 2, {}, {}},
      {"close box with nothing typed", {closeBox()}, {}, 2, {}, {}},
      {"typed and OK", {type("?TEXT1", "Baker"), press("?OK")}, {}, 1, {"Baker"}, {}},
      {"OK with nothing typed adds the primed record", {press("?OK")}, {}, 1, {""}, {}},
      {"typed, cancel, Yes",
       {type("?TEXT1", "Baker"), press("?CANCEL")},
       {rt::kButtonYes},
       2,
       {},
       {"Changes will be lost!"}},
  };
  for (const Case& c : cases) {
    primeNewMember();
    // The reserved record counts here, so exactly one record exists before the form runs.
    ASSERT_EQ(members().records(), 1) << "the list reserved a record";
    // Answers are queued in the headless host before the run, one for each question the case
    // expects.
    for (rt::Button b : c.answers) host.answer(b);
    ScriptedForm form(memberForm("Insert"), FileId::Customer, c.steps);
    EXPECT_EQ(form.run(fw::kInsertRequest), c.response) << c.name;
    EXPECT_TRUE(form.closedByForm) << c.name;
    EXPECT_EQ(lastNames(), c.names) << c.name;
    // Worked numbers: after a cancel, 0 records remain, the reserved one having gone back; after
    // OK, 1 remains, the added one.
    EXPECT_EQ(members().records(), static_cast<std::int64_t>(c.names.size()))
        << c.name << ": no reserved record is left behind";
    EXPECT_EQ(titlesShown(), c.boxes) << c.name;
    // Zero left over shows that every queued question was actually asked.
    EXPECT_EQ(host.pendingAnswers(), 0u) << c.name;
    // Clears the file so the next case's reserved-record count starts from zero.
    removeAllMembers();
  }
}

// Values set in the prime hook are the form's starting point, so cancelling afterwards asks
// nothing. A hook that sets kRequestCancelled ends the form before any window appears.
TEST_F(FormTest, PrimeHookSetsValuesOrEndsTheFormBeforeItOpens) {
  primeNewMember();
  ScriptedForm primed(memberForm("Prime"), FileId::Customer, {press("?CANCEL")});
  primed.onPrime = [](ScriptedForm& f) { f.record().setText(cus::COMPANY, "Crew"); };
  EXPECT_EQ(primed.run(fw::kInsertRequest), 2);
  EXPECT_EQ(primed.control("?TEXT2").value, "Crew");
  EXPECT_EQ(titlesShown(), Titles{}) << "prime values are not a change";

  primeNewMember();
  ScriptedForm refused(memberForm("Prime"), FileId::Customer, {});
  refused.onPrime = [](ScriptedForm& f) { f.response = fw::kRequestCancelled; };
  // The window log's length before the run, compared afterwards to show that no window was shown.
  const std::size_t windowsBefore = host.windowLog().size();
  EXPECT_EQ(refused.run(fw::kInsertRequest), 2);
  EXPECT_FALSE(refused.wasOpened);
  EXPECT_EQ(host.windowLog().size(), windowsBefore) << "no window was shown";
  // With the form refused before opening, the record primed just above no longer counts.
  EXPECT_EQ(members().records(), 0) << "the reserved number went back";
}

// With kAskAnother, Yes to "Record Added" primes a fresh record in the same window. A cancel after
// that still answers 1, because a record was added during this run.
TEST_F(FormTest, RecordAddedYesGoesOnWithAFreshRecordAndCancelStillAnswersCompleted) {
  fw::FormSettings settings = memberForm("UpdateStudentsTest");
  settings.insertAction = fw::InsertAction::kAskAnother;
  primeNewMember();
  // The number reserved for the first record. After the run, the buffer holds the added record
  // with this same number.
  const std::int32_t firstNumber = member().number(cus::CUSTNUMBER);
  host.answer(rt::kButtonYes);  // "Record Added": add another
  ScriptedForm form(settings, FileId::Customer,
                    {type("?TEXT1", "Adams"), press("?OK"), press("?CANCEL")});
  form.onPrime = [](ScriptedForm& f) { f.record().setText(cus::COMPANY, "Crew"); };
  EXPECT_EQ(form.run(fw::kInsertRequest), 1);
  EXPECT_EQ(titlesShown(), Titles{"Record Added"});
  EXPECT_EQ(form.primes, 2) << "the prime hook ran for the fresh record";
  EXPECT_EQ(lastNames(), std::vector<std::string>{"Adams"});
  // Worked count: Adams was added, and the fresh record's reserved number went back on cancel,
  // which leaves 1 record.
  EXPECT_EQ(members().records(), 1) << "the second record's number went back";
  EXPECT_EQ(rt::clip(member().text(cus::LASTNAME)), "Adams") << "the buffer holds the last added";
  EXPECT_EQ(member().number(cus::CUSTNUMBER), firstNumber);
  // The fresh record shows the prime hook's company and an empty last name, not the values just
  // added.
  EXPECT_EQ(form.control("?TEXT1").value, "") << "the fresh record starts from the primed one";
  EXPECT_EQ(form.control("?TEXT2").value, "Crew");

  // Primes again because the first run left the buffer on Adams.
  primeNewMember();
  host.answer(rt::kButtonNo);  // "Record Added": no more
  ScriptedForm once(settings, FileId::Customer, {type("?TEXT1", "Baker"), press("?OK")});
  EXPECT_EQ(once.run(fw::kInsertRequest), 1);
  // Answering No ends the form after the first add, so no cancel step is needed.
  EXPECT_TRUE(once.closedByForm);
  EXPECT_EQ(lastNames(), (std::vector<std::string>{"Adams", "Baker"}));
}

// When the record just added has been erased by another station before cancel, the form shows
// "Record Retrieval Error". It still answers 1, but has no record to hand back.
TEST_F(FormTest, TheLastAddedRecordGoneBeforeCancelIsToldNotHandedBack) {
  fw::FormSettings settings = memberForm("UpdateStudentsGone");
  settings.insertAction = fw::InsertAction::kAskAnother;
  primeNewMember();
  host.answer(rt::kButtonYes);  // "Record Added": add another
  // A second, independent read-write handle that plays the other station.
  rt::store::DataFile other(dict::layoutOf(FileId::Customer));
  ASSERT_EQ(other.open(rt::store::OpenMode::ReadWrite), rt::store::kNoError);
  ScriptedForm form(settings, FileId::Customer,
                    {type("?TEXT1", "Adams"), press("?OK"), press("?CANCEL")});
  // Another station deletes the record just added while the fresh one is being typed.
  form.onPrime = [&](ScriptedForm& f) {
    // The first prime is the form's opening record. Only the prime after "Record Added" erases the
    // record at lastInsertedPosition.
    if (f.primes < 2) return;
    ASSERT_EQ(other.getPosition(f.lastInsertedPosition), rt::store::kNoError);
    ASSERT_EQ(other.erase(), rt::store::kNoError);
  };
  EXPECT_EQ(form.run(fw::kInsertRequest), 1) << "a record was added in this run";
  EXPECT_EQ(titlesShown(), (Titles{"Record Added", "Record Retrieval Error"}));
  EXPECT_EQ(lastNames(), std::vector<std::string>{});
}

// Change writes only when the values differ from the loaded record. The cancelAction picks the
// question on cancel: Yes, No or Cancel give 2, 1 or stay open, according to whether the question
// is about losing or about saving.
TEST_F(FormTest, ChangeWritesOnlyAChangedRecordAndAsksBeforeLosingChanges) {
  const struct Case {
    const char* name;
    fw::CancelAction cancelAction;
    std::vector<Step> steps;
    std::vector<rt::Button> answers;
    int response;      // 0: the form stays open
    const char* kept;  // the last name in the file afterwards
    Titles boxes;
  } cases[] = {
      {"OK unchanged", fw::CancelAction::kAskLost, {press("?OK")}, {}, 1, "Adams", {}},
      {"changed and OK",
       fw::CancelAction::kAskLost,
       {type("?TEXT1", "Baker"), press("?OK")},
       {},
       1,
       "Baker",
       {}},
      {"cancel unchanged", fw::CancelAction::kAskLost, {press("?CANCEL")}, {}, 2, "Adams", {}},
      {"changed, cancel, No keeps the form",
       fw::CancelAction::kAskLost,
       {type("?TEXT2", "Crew"), type("?TEXT1", "Baker"), press("?CANCEL")},
       {rt::kButtonNo},
       0,
       "Adams",
       {"Changes will be lost!"}},
      {"changed, close box, Yes",
       fw::CancelAction::kAskLost,
       {type("?TEXT1", "Baker"), closeBox()},
       {rt::kButtonYes},
       2,
       "Adams",
       {"Changes will be lost!"}},
      {"changed back is unchanged",
       fw::CancelAction::kAskLost,
       {type("?TEXT1", "Baker"), type("?TEXT1", "Adams"), press("?CANCEL")},
       {},
       2,
       "Adams",
       {}},
      {"save record: Yes saves",
       fw::CancelAction::kAskSave,
       {type("?TEXT1", "Baker"), press("?CANCEL")},
       {rt::kButtonYes},
       1,
       "Baker",
       {"Save Record"}},
      {"save record: No discards",
       fw::CancelAction::kAskSave,
       {type("?TEXT1", "Baker"), press("?CANCEL")},
       {rt::kButtonNo},
       2,
       "Adams",
       {"Save Record"}},
      {"save record: Cancel keeps the form",
       fw::CancelAction::kAskSave,
       {type("?TEXT2", "Crew"), type("?TEXT1", "Baker"), press("?CANCEL")},
       {rt::kButtonCancel},
       0,
       "Adams",
       {"Save Record"}},
  };
  for (const Case& c : cases) {
    // Each case adds and loads a fresh Adams, which is erased at the end of the case.
    const rt::store::Position adams = addMember("Adams");
    load(adams);
    for (rt::Button b : c.answers) host.answer(b);
    fw::FormSettings settings = memberForm("Change");
    settings.cancelAction = c.cancelAction;
    ScriptedForm form(settings, FileId::Customer, c.steps);
    const int response = form.run(fw::kChangeRequest);
    // A form left open has no meaningful response. What is checked is that focus went back to
    // ?TEXT1, even when ?TEXT2 was typed in first.
    if (c.response == 0) {
      EXPECT_FALSE(form.closedByForm) << c.name;
      EXPECT_EQ(form.focused(), "?TEXT1") << c.name << ": the first field is selected";
    } else {
      EXPECT_TRUE(form.closedByForm) << c.name;
      EXPECT_EQ(response, c.response) << c.name;
      // After a write, the buffer holds the written record. After a discard, it holds the record
      // as loaded.
      EXPECT_EQ(rt::clip(member().text(cus::LASTNAME)), c.kept)
          << c.name << ": the buffer holds the record as written, or as handed over";
    }
    EXPECT_EQ(lastNames(), std::vector<std::string>{c.kept}) << c.name;
    EXPECT_EQ(titlesShown(), c.boxes) << c.name;
    EXPECT_EQ(host.pendingAnswers(), 0u) << c.name;
    // Removes the case's member through the shared file so that lastNames sees only the next
    // case's record.
    ASSERT_EQ(members().getPosition(adams), rt::store::kNoError);
    ASSERT_EQ(members().erase(), rt::store::kNoError);
  }
}

// The buffer is loaded with Adams before another station writes "Other". An unchanged OK then
// writes nothing and shows no message, and the other station's value stays.
TEST_F(FormTest, OkOnAnUnchangedFormWritesNothingOverAnotherStationsChange) {
  const rt::store::Position adams = addMember("Adams");
  load(adams);
  rt::store::DataFile other(dict::layoutOf(FileId::Customer));
  ASSERT_EQ(other.open(rt::store::OpenMode::ReadWrite), rt::store::kNoError);
  ASSERT_EQ(other.getPosition(adams), rt::store::kNoError);
  ScriptedForm form(memberForm("Unchanged"), FileId::Customer, {press("?OK")});
  // A hook with no effect; priming changes nothing here.
  form.onPrime = [&](ScriptedForm&) {};
  // The other station writes while the form is open, before OK.
  other.buffer().setText(cus::LASTNAME, "Other");
  ASSERT_EQ(other.put(), rt::store::kNoError);
  EXPECT_EQ(form.run(fw::kChangeRequest), 1);
  EXPECT_EQ(titlesShown(), Titles{});
  EXPECT_EQ(lastNames(), std::vector<std::string>{"Other"});
}

// A change written over a record that another station changed since it was loaded is refused. The
// form shows that station's version and stays open. The value typed before OK is still in the
// history for the next form with the same procedure.
TEST_F(FormTest, ARecordChangedMeanwhileShowsTheOtherVersionAndTheHistoryKeyRecallsTyping) {
  const rt::store::Position adams = addMember("Adams");
  load(adams);
  rt::store::DataFile other(dict::layoutOf(FileId::Customer));
  ASSERT_EQ(other.open(rt::store::OpenMode::ReadWrite), rt::store::kNoError);
  ASSERT_EQ(other.getPosition(adams), rt::store::kNoError);
  other.buffer().setText(cus::LASTNAME, "Other");
  ASSERT_EQ(other.put(), rt::store::kNoError);

  ScriptedForm form(memberForm("Concurrent"), FileId::Customer,
                    {type("?TEXT1", "Mine"), press("?OK")});
  // Worked case: the buffer holds Adams, the file holds Other, and the form types Mine. The write
  // is refused and ?TEXT1 shows Other.
  form.run(fw::kChangeRequest);
  EXPECT_FALSE(form.closedByForm) << "the form stays open";
  EXPECT_EQ(titlesShown(), Titles{"Record Was Not Updated"});
  EXPECT_EQ(form.control("?TEXT1").value, "Other") << "the other version is shown";
  EXPECT_EQ(form.focused(), "?TEXT1");

  // The same form again on this thread: its history holds what was typed before OK.
  load(adams);
  ScriptedForm again(memberForm("Concurrent"), FileId::Customer,
                     {key("?TEXT1", fw::kHistoryKeyCtrlH), press("?OK")});
  // The history key restores Mine in ?TEXT1. OK then writes it over Other.
  EXPECT_EQ(again.run(fw::kChangeRequest), 1);
  EXPECT_EQ(lastNames(), std::vector<std::string>{"Mine"});
}

// Each case has its own procedure, so its history starts empty. The key recalls a registered
// field's value from the last OK of that form, and only the form's own key does so. Otherwise the
// loaded value stays.
TEST_F(FormTest, HistoryKeyRecallsRegisteredFieldsFromTheLastOkOnThisThread) {
  const struct Case {
    const char* name;
    const char* procedure;  // each its own history
    bool okFirst;           // an OK of the same form ran before on this thread
    std::string_view control;
    int historyKey;
    int keyPressed;
    const char* shown;
  } cases[] = {
      {"before any OK: blank", "HistoryBlank", false, "?TEXT1", fw::kHistoryKeyCtrlH,
       fw::kHistoryKeyCtrlH, ""},
      {"after an OK: that value", "HistoryOk", true, "?TEXT1", fw::kHistoryKeyCtrlH,
       fw::kHistoryKeyCtrlH, "Baker"},
      {"the form's own key", "HistoryQuote", true, "?TEXT1", fw::kHistoryKeyCtrlQuote,
       fw::kHistoryKeyCtrlQuote, "Baker"},
      {"another form's key does nothing", "HistoryOther", true, "?TEXT1", fw::kHistoryKeyCtrlQuote,
       fw::kHistoryKeyCtrlH, "Carter"},
      {"a control not registered", "HistoryUnregistered", true, "?TEXT2", fw::kHistoryKeyCtrlH,
       fw::kHistoryKeyCtrlH, "Carter Co"},
  };
  // Baker and Carter are given different companies, so a recall shows as a changed value. Each put
  // writes the buffer that addMember left on that record.
  const rt::store::Position baker = addMember("Baker");
  member().setText(cus::COMPANY, "Baker Co");
  ASSERT_EQ(members().put(), rt::store::kNoError);
  const rt::store::Position carter = addMember("Carter");
  member().setText(cus::COMPANY, "Carter Co");
  ASSERT_EQ(members().put(), rt::store::kNoError);
  for (const Case& c : cases) {
    fw::FormSettings settings = memberForm(c.procedure);
    settings.historyKey = c.historyKey;
    // The earlier OK on Baker is unchanged, so it writes nothing, but it still fills the history
    // with Baker.
    if (c.okFirst) {
      load(baker);
      ScriptedForm first(settings, FileId::Customer, {press("?OK")});
      EXPECT_EQ(first.run(fw::kChangeRequest), 1) << c.name;
    }
    load(carter);
    ScriptedForm form(settings, FileId::Customer, {key(c.control, c.keyPressed)});
    form.run(fw::kChangeRequest);
    EXPECT_EQ(form.control(c.control).value, c.shown) << c.name;
    EXPECT_EQ(titlesShown(), Titles{}) << c.name;
  }
}

// A memo registered for the key keeps the text typed into it. Compare the entry case, where
// pressing the key with no earlier OK gives a blank.
TEST_F(FormTest, AMemoRegisteredForTheHistoryKeyKeepsItsText) {
  const rt::store::Position adams = addMember("Adams");
  load(adams);
  ScriptedForm form(memberForm("HistoryMemo"), FileId::Customer,
                    {type("?NOTES", "typed"), key("?NOTES", fw::kHistoryKeyCtrlH)});
  form.run(fw::kChangeRequest);
  EXPECT_EQ(form.control("?NOTES").value, "typed");
}

// In view mode every entry is read only and every listed action is disabled. OK returns 2 as a
// cancel, and okControl reads 0, although the ?OK control itself stays enabled and visible.
TEST_F(FormTest, ViewModeIsReadOnlyAndAnswersCancelledEvenAfterOk) {
  const rt::store::Position adams = addMember("Adams");
  load(adams);
  ScriptedForm form(memberForm("View"), FileId::Customer,
                    {type("?TEXT1", "Baker"), press("?CALENDAR"), press("?OK")});
  EXPECT_EQ(form.run(fw::kViewRequest), 2);
  EXPECT_TRUE(form.closedByForm);
  EXPECT_EQ(form.okControl, 0);
  for (std::string_view entry : {"?TEXT1", "?TEXT2", "?NUMBER", "?DATE", "?NOTES"})
    EXPECT_TRUE(form.control(entry).readOnly) << entry;
  for (std::string_view action : kViewDisabled)
    EXPECT_TRUE(form.control(action).disabled) << action;
  EXPECT_FALSE(form.control("?OK").disabled);
  EXPECT_FALSE(form.control("?OK").hidden);
  // The calendar button is disabled in view mode, so pressing it opens no calendar.
  EXPECT_EQ(host.calendars().size(), 0u);
  EXPECT_EQ(lastNames(), std::vector<std::string>{"Adams"});
  EXPECT_EQ(titlesShown(), Titles{});
}

// A delete request asks "Confirm Delete" without opening the window. It answers 1 only when the
// member is actually erased. A training record that carries the member's number blocks the erase
// with an integrity error.
TEST_F(FormTest, DeleteAsksAndNeverOpensTheWindow) {
  const struct Case {
    const char* name;
    rt::Button answer;
    bool hasTraining;
    int response;
    Titles boxes;
    std::size_t left;
  } cases[] = {
      {"No", rt::kButtonNo, false, 2, {"Confirm Delete"}, 1},
      {"Yes", rt::kButtonYes, false, 1, {"Confirm Delete"}, 0},
      {"Yes, refused by the training records",
       rt::kButtonYes,
       true,
       2,
       {"Confirm Delete", "Referential Integrity Delete Error"},
       1},
  };
  for (const Case& c : cases) {
    const rt::store::Position adams = addMember("Adams");
    const std::int32_t number = member().number(cus::CUSTNUMBER);
    if (c.hasTraining) {
      // The orders relation is not opened in SetUp. It is opened only long enough to insert a
      // training record that carries this member's number.
      fw::FileAccessManager& training = dict::access(FileId::Orders);
      training.open();
      ASSERT_EQ(training.primeRecord(), fw::kDone);
      training.buffer().setNumber(ord::CUSTNUMBER, number);
      ASSERT_EQ(training.insert(), fw::kDone);
      training.close();
    }
    load(adams);
    host.answer(c.answer);
    ScriptedForm form(memberForm("Delete"), FileId::Customer, {});
    const std::size_t windowsBefore = host.windowLog().size();
    EXPECT_EQ(form.run(fw::kDeleteRequest), c.response) << c.name;
    EXPECT_FALSE(form.wasOpened) << c.name;
    EXPECT_EQ(host.windowLog().size(), windowsBefore) << c.name << ": no window was shown";
    EXPECT_EQ(titlesShown(), c.boxes) << c.name;
    EXPECT_EQ(lastNames().size(), c.left) << c.name;
    // A member that survived is erased by hand so that the next case counts from zero.
    if (c.left == 1) {
      ASSERT_EQ(members().getPosition(adams), rt::store::kNoError);
      ASSERT_EQ(members().erase(), rt::store::kNoError);
    }
  }
}

// OK checks every entry against its picture, not just the ones edited. The stored number 12345
// fails n3, so nothing is written, even though ?TEXT1 was changed, and ?NUMBER gets the focus.
// This failure shows no message box.
TEST_F(FormTest, OkReChecksEveryEntryAgainstItsPicture) {
  // 12345 does not fit the picture n3: the entry shows ### and cannot be read back.
  const rt::store::Position adams = addMember("Adams");
  member().setNumber(cus::CUSTNUMBER, 12345);
  ASSERT_EQ(members().put(), rt::store::kNoError);
  load(adams);
  ScriptedForm form(memberForm("AcceptAll"), FileId::Customer,
                    {type("?TEXT1", "Baker"), press("?OK")});
  form.run(fw::kChangeRequest);
  EXPECT_FALSE(form.closedByForm);
  EXPECT_EQ(form.focused(), "?NUMBER") << "the entry that failed is selected";
  EXPECT_EQ(lastNames(), std::vector<std::string>{"Adams"}) << "nothing was written";
  EXPECT_EQ(titlesShown(), Titles{});
}

// The insert fails the file's field check because no member has number 99. The form shows "Field
// contents error", stays open with focus on ?TEXT1, and adds nothing.
TEST_F(FormTest, AFailedInsertKeepsTheFormOpen) {
  // A training record whose member number no member has fails the file's field check.
  constexpr fw::FormField kTrainingFields[] = {{"?NUMBER", ord::CUSTNUMBER, -1, false}};
  fw::FormSettings settings = memberForm("Training");
  settings.fields = kTrainingFields;
  dict::relate(FileId::Orders).open();
  // The buffer is cleared directly instead of primed, so no record is reserved and records() can
  // be expected to be 0.
  dict::record(FileId::Orders).clear();
  ScriptedForm form(settings, FileId::Orders, {type("?NUMBER", "99"), press("?OK")});
  form.run(fw::kInsertRequest);
  EXPECT_FALSE(form.closedByForm);
  EXPECT_EQ(form.focused(), "?TEXT1") << "the first field is selected";
  EXPECT_EQ(titlesShown(), Titles{"Field contents error"});
  EXPECT_EQ(dict::file(FileId::Orders).records(), 0);
  dict::relate(FileId::Orders).close();
}

// Each failed write shows "Field contents error", acknowledged with OK, and then "Record Update
// Error". No closes with 2, Cancel stays open, and Yes retries, which gives a second pair of
// boxes.
TEST_F(FormTest, AnUpdateThatFailsAsksRecordUpdateError) {
  // The training record names a member no member has: the field check refuses each try.
  const struct Case {
    const char* name;
    std::vector<rt::Button> answers;  // notices are acknowledged with OK
    int response;                     // 0: the form stays open
    Titles boxes;
  } cases[] = {
      {"No closes cancelled",
       {rt::kButtonOk, rt::kButtonNo},
       2,
       {"Field contents error", "Record Update Error"}},
      {"Cancel stays",
       {rt::kButtonOk, rt::kButtonCancel},
       0,
       {"Field contents error", "Record Update Error"}},
      {"Yes tries again",
       {rt::kButtonOk, rt::kButtonYes, rt::kButtonOk, rt::kButtonNo},
       2,
       {"Field contents error", "Record Update Error", "Field contents error",
        "Record Update Error"}},
  };
  constexpr fw::FormField kTrainingFields[] = {{"?NUMBER", ord::CUSTNUMBER, -1, false},
                                               {"?TEXT1", ord::NAME, -1, false}};
  fw::FormSettings settings = memberForm("TrainingChange");
  settings.fields = kTrainingFields;
  dict::relate(FileId::Orders).open();
  fw::FileAccessManager& training = dict::access(FileId::Orders);
  for (const Case& c : cases) {
    ASSERT_EQ(training.primeRecord(), fw::kDone);
    // Member number 0 passes the field check, so the insert succeeds.
    training.buffer().setNumber(ord::CUSTNUMBER, 0);  // no member: passes the check
    ASSERT_EQ(training.insert(), fw::kDone);
    const rt::store::Position pos = training.file().position();
    // 77 is set only in the buffer, after the insert. The form starts from this buffer, so its
    // write carries 77 and fails the check.
    training.buffer().setNumber(ord::CUSTNUMBER, 77);
    for (rt::Button b : c.answers) host.answer(b);
    ScriptedForm form(settings, FileId::Orders, {type("?TEXT1", "Course"), press("?OK")});
    const int response = form.run(fw::kChangeRequest);
    EXPECT_EQ(form.closedByForm, c.response != 0) << c.name;
    if (c.response == 0)
      EXPECT_EQ(form.focused(), "?TEXT1") << c.name;
    else
      EXPECT_EQ(response, c.response) << c.name;
    EXPECT_EQ(titlesShown(), c.boxes) << c.name;
    EXPECT_EQ(host.pendingAnswers(), 0u) << c.name;
    // Rereads the record from the file. A CUSTNUMBER still at 0 shows that none of the tries were
    // written.
    ASSERT_EQ(training.file().getPosition(pos), rt::store::kNoError);
    EXPECT_EQ(training.buffer().number(ord::CUSTNUMBER), 0) << c.name << ": nothing written";
    ASSERT_EQ(training.file().erase(), rt::store::kNoError);
  }
  dict::relate(FileId::Orders).close();
}

// A form over the team of a member: a drop list of the teams file.
constexpr fw::FormField kTeamFields[] = {{"?TEXT1", cus::LASTNAME, -1, true}};
// The drop list shows the teams file's TEAMS column. Choosing a row copies TEAMS into the member's
// TEAM field, and rows come in teamkey order.
constexpr int kTeamColumns[] = {tea::TEAMS};
constexpr fw::FieldPair kTeamUpdate[] = {{tea::TEAMS, cus::TEAM}};
constexpr fw::DropListSettings kTeamList{"?LIST", tea::teamkey, kTeamColumns, kTeamUpdate};

// The member form with a single field plus the drop list. The list is added in the constructor,
// after the base has been built over the customer relation.
class TeamForm : public ScriptedForm {
 public:
  TeamForm(std::vector<Step> steps) : ScriptedForm(settings(), FileId::Customer, std::move(steps)) {
    addDropList(kTeamList, dict::relate(FileId::Teams));
  }
  static fw::FormSettings settings() {
    fw::FormSettings s = memberForm("Teams");
    s.fields = kTeamFields;
    return s;
  }
};

// Rows are numbered from 1, with 0 meaning none. With Blue first and Green second in key order, a
// member in Green selects 2, and choosing row 1 copies Blue. A team with no row selects 0 and
// keeps its text.
TEST_F(FormTest, DropListFromAFileSelectsTheRecordsRowOrNoneAndCopiesTheChosenRow) {
  fw::FileAccessManager& teams = dict::access(FileId::Teams);
  for (const char* name : {"Red", "Blue", "Green"}) {
    teams.buffer().clear();
    teams.buffer().setText(tea::TEAMS, name);
    ASSERT_EQ(teams.insert(), fw::kDone);
  }
  const struct Case {
    const char* name;
    const char* team;  // the member's team
    std::vector<Step> steps;
    int selected;
    const char* shown;
    const char* written;
  } cases[] = {
      {"the record's row", "Green", {}, 2, "Green", "Green"},
      {"no row: none selected, the value kept", "Purple", {}, 0, "Purple", "Purple"},
      {"choosing a row copies it", "Purple", {select("?LIST", 1), press("?OK")}, 1, "Blue", "Blue"},
  };
  for (const Case& c : cases) {
    // The member is named after the case. Its team is written to the file before the form loads
    // it.
    const rt::store::Position pos = addMember(c.name);
    member().setText(cus::TEAM, c.team);
    ASSERT_EQ(members().put(), rt::store::kNoError);
    load(pos);
    TeamForm form(c.steps);
    form.run(fw::kChangeRequest);
    const auto& list = form.control("?LIST");
    // rows is checked for presence before it is dereferenced.
    ASSERT_TRUE(list.rows) << c.name;
    ASSERT_EQ(list.rows->cells.size(), 3u) << c.name;
    EXPECT_EQ(list.rows->cells[0][0], "Blue") << c.name << ": in the key's order";
    EXPECT_EQ(list.selected, c.selected) << c.name;
    EXPECT_EQ(list.value, c.shown) << c.name;
    // Rereads from the file. Cases with no steps never press OK, so the member keeps its team.
    ASSERT_EQ(members().getPosition(pos), rt::store::kNoError);
    EXPECT_EQ(rt::clip(member().text(cus::TEAM)), c.written) << c.name;
  }
}

// A form over an action item: its entry date has a calendar button.
constexpr fw::FormField kActionFields[] = {{"?DATE", act::ENTRYDATE, -1, true}};
// Binds the calendar button to the entry date and gives the title the calendar request must carry.
constexpr fw::FormCalendar kActionCalendar[] = {{"?CALENDAR", act::ENTRYDATE, "Select a Date"}};

// The calendar opens at the field's date. A chosen date replaces the field, shown through the d2
// picture: month 2, day 1 of 2024 appears as 02/01/2024. Closing without a date keeps 06/10/2024.
// The request's other settings must match fixed values.
TEST_F(FormTest, CalendarButtonOpensTheCalendarAtTheFieldsDate) {
  const struct Case {
    const char* name;
    rt::CalendarAnswer answer;
    const char* shown;
  } cases[] = {
      {"a date chosen", {true, rt::dayNumber(2024, 2, 1)}, "02/01/2024"},
      {"closed without a date", {}, "06/10/2024"},
  };
  for (const Case& c : cases) {
    // The action buffer is the record the form shows. It is cleared and given its date before each
    // run.
    rt::store::RecordBuffer& action = dict::record(FileId::Action);
    action.clear();
    action.setDate(act::ENTRYDATE, rt::dayNumber(2024, 6, 10));
    fw::FormSettings settings = memberForm("UpdateActionTest");
    settings.fields = kActionFields;
    settings.calendars = kActionCalendar;
    // The queued calendar answer. An empty answer means the calendar was closed without choosing.
    host.answerCalendar(c.answer);
    ScriptedForm form(settings, FileId::Action, {press("?CALENDAR")});
    form.run(fw::kChangeRequest);
    EXPECT_EQ(form.control("?DATE").value, c.shown) << c.name;
    const auto calendars = host.calendars();
    ASSERT_FALSE(calendars.empty()) << c.name;
    const rt::CalendarRequest& shown = calendars.back().request;
    EXPECT_EQ(shown.title, "Select a Date") << c.name;
    EXPECT_EQ(shown.start, rt::dayNumber(2024, 6, 10)) << c.name;
    EXPECT_EQ(shown.firstDayOfWeek, 7) << c.name;
    EXPECT_EQ(shown.weekendColor, 255) << c.name;
    EXPECT_EQ(shown.dayColor, 0) << c.name;
    EXPECT_EQ(shown.holidayColor, 32768) << c.name;
    EXPECT_TRUE(shown.selectOnClose) << c.name;
    EXPECT_FALSE(shown.rightAligned) << c.name;
  }
}

// A field with no date, or a date the calendar cannot show (before 1801 or after 2099), opens
// the calendar on today; any other date opens it on that date.
TEST_F(FormTest, CalendarStartsOnTodayWhenTheFieldHasNoDateItCanShow) {
  // The first and last dates the calendar can show. The cases test each bound and the day just
  // outside it.
  const std::int32_t first = rt::dayNumber(1801, 1, 1);
  const std::int32_t last = rt::dayNumber(2099, 12, 31);
  const struct Case {
    const char* name;
    std::int32_t field;
    std::int32_t start;  // 0: today
  } cases[] = {
      {"no date", 0, 0},
      {"before 1801", first - 1, 0},
      {"after 2099", last + 1, 0},
      {"1 January 1801", first, first},
      {"31 December 2099", last, last},
  };
  for (const Case& c : cases) {
    rt::store::RecordBuffer& action = dict::record(FileId::Action);
    action.clear();
    action.setDate(act::ENTRYDATE, c.field);
    fw::FormSettings settings = memberForm("UpdateActionTest");
    settings.fields = kActionFields;
    settings.calendars = kActionCalendar;
    // The answer is empty, so the field is left as it was. Only the request's start date matters
    // here.
    host.answerCalendar({});
    ScriptedForm form(settings, FileId::Action, {press("?CALENDAR")});
    form.run(fw::kChangeRequest);
    const auto calendars = host.calendars();
    ASSERT_FALSE(calendars.empty()) << c.name;
    // A case start of 0 stands for today, compared against rt::today() when the check runs.
    EXPECT_EQ(calendars.back().request.start, c.start == 0 ? rt::today() : c.start) << c.name;
  }
}

}  // namespace
