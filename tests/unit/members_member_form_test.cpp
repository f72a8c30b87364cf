// The member form in both schemes: captions, "Record Added", "Save Record", the postal code's
// width, and the dark form's carrying of the member's name and active flag into the member's
// training records in one transaction with the member (the light form leaves them alone).
//
// The forms run on the test's thread; what the user does is delivered when the form's window
// first shows, and the answers to its questions are queued in the headless host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "framework/window_controller.h"
#include "members/procedures.h"
#include "runtime/headless_host.h"
#include "runtime/text.h"
#include "support/program.h"

namespace {

using dict::FileId;
using rt::window::Input;
namespace cus = dict::cus;
namespace ord = dict::ord;

// One user action for a form window: its kind, the use name of the control it targets (empty for
// none), and any typed text.
struct Step {
  Input::Kind kind;
  std::string_view use;
  std::string text;
};
// The helpers build steps: typing into an entry, pressing a control, and the window's close box,
// which targets no control.
Step type(std::string_view use, std::string text) { return {Input::Kind::Type, use, text}; }
Step press(std::string_view use) { return {Input::Kind::Press, use, {}}; }
Step closeBox() { return {Input::Kind::Close, {}, {}}; }

// Delivers the script to the first window shown and keeps the last snapshot.
class ScriptHost : public rt::HeadlessHost {
 public:
  // Only the first window shown after `script` is set gets its steps, all delivered at once before
  // the base host records the window; later windows, such as the form shown again after "Record
  // Added", get nothing.
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override {
    if (snapshot) {
      last = snapshot;
      if (!script.empty()) {
        // Emptying the script before delivering matters: any further showWindow call during or
        // after these steps finds nothing left to deliver twice. The moved-from vector is not
        // guaranteed empty, so it is cleared explicitly.
        const std::vector<Step> steps = std::move(script);
        script.clear();
        for (const Step& s : steps) {
          Input input;
          input.kind = s.kind;
          input.window = snapshot->id;
          // Each control is looked up by use name in this snapshot, and its definition number is
          // the input's target; control 0 stands for the window itself.
          input.control = s.use.empty() ? 0 : snapshot->control(s.use)->def->number;
          input.text = s.text;
          rt::window::deliver(input);
        }
      }
    }
    HeadlessHost::showWindow(std::move(snapshot));
  }
  // Steps waiting for the next window to show; run() fills it.
  std::vector<Step> script;
  // The snapshot shown last, read after the form has closed to check its procedure, caption and
  // controls.
  std::shared_ptr<const rt::window::WindowSnapshot> last;
};

class MemberFormTest : public testsupport::ProgramTest {
 protected:
  // The form procedures need the ini manager and both files open; TearDown undoes these steps in
  // reverse order.
  void SetUp() override {
    ProgramTest::SetUp();
    rt::setHost(&script);
    fw::iniManager().init(".\\crewledger.INI");
    dict::relate(FileId::Customer).open();
    dict::relate(FileId::Orders).open();
  }
  void TearDown() override {
    dict::relate(FileId::Orders).close();
    dict::relate(FileId::Customer).close();
    fw::iniManager().kill();
    ProgramTest::TearDown();
  }

  // A member written as the hub's Insert would leave it; its position.
  rt::store::Position addMember(std::string_view last, std::string_view first) {
    fw::FileAccessManager& members = dict::access(FileId::Customer);
    EXPECT_EQ(members.primeRecord(), fw::kDone);
    members.buffer().setText(cus::LASTNAME, last);
    members.buffer().setText(cus::FIRSTNAME, first);
    members.buffer().setText(cus::ACTIVEMEMBER, "Yes");
    EXPECT_EQ(members.insert(), fw::kDone);
    // The position right after the insert is where the new member was written; numberAt and
    // memberName read it back through that position.
    return members.file().position();
  }
  // Reads the member at `pos` into the Customer record buffer, which also leaves that member in
  // the buffer for the next run() to work on.
  std::int32_t numberAt(rt::store::Position pos) {
    EXPECT_EQ(dict::file(FileId::Customer).getPosition(pos), rt::store::kNoError);
    return dict::record(FileId::Customer).number(cus::CUSTNUMBER);
  }
  void addTraining(std::int32_t member, std::string_view name, std::string_view course) {
    fw::FileAccessManager& orders = dict::access(FileId::Orders);
    EXPECT_EQ(orders.primeRecord(), fw::kDone);
    orders.buffer().setNumber(ord::CUSTNUMBER, member);
    orders.buffer().setText(ord::NAME, name);
    orders.buffer().setText(ord::ACTIVE, "Yes");
    orders.buffer().setText(ord::TRANINIG, course);
    EXPECT_EQ(orders.insert(), fw::kDone);
  }
  // "NAME/ACTIVE" of every training record, in the order added.
  std::vector<std::string> training() {
    std::vector<std::string> out;
    rt::store::DataFile& file = dict::file(FileId::Orders);
    // Only positions 1 to 20 are scanned; positions holding no record are skipped.
    for (rt::store::Position pos = 1; pos <= 20; ++pos)
      if (file.getPosition(pos) == rt::store::kNoError)
        out.push_back(std::string(rt::clip(file.buffer().text(ord::NAME))) + "/" +
                      std::string(rt::clip(file.buffer().text(ord::ACTIVE))));
    return out;
  }
  std::string memberName(rt::store::Position pos) {
    EXPECT_EQ(dict::file(FileId::Customer).getPosition(pos), rt::store::kNoError);
    return std::string(rt::clip(dict::record(FileId::Customer).text(cus::LASTNAME)));
  }
  // Runs the form for `request` on the record in the buffer.
  int run(void (*form)(), int request, std::vector<Step> steps) {
    // The steps go out when the form's window first shows; the request is narrowed to the byte
    // that threadRequest holds.
    script.script = std::move(steps);
    dict::threadData().threadRequest = static_cast<std::uint8_t>(request);
    form();
    return dict::threadData().threadResponse;
  }
  // The titles of the message boxes the form showed since the last call; the list is cleared so
  // that each check sees only its own run's questions.
  std::vector<std::string> questions() {
    std::vector<std::string> out;
    for (const auto& box : script.shown()) out.push_back(box.title);
    script.clearShown();
    return out;
  }

  ScriptHost script;
};

// `carries` is true only for the dark form, which writes the member's name and active flag into
// that member's training records.
struct Scheme {
  void (*form)();
  std::string_view procedure;
  bool carries;
};
constexpr Scheme kSchemes[] = {
    {members::UpdateStudents, "UpdateStudents", true},
    {members::UpdateStudents2, "UpdateStudents2", false},
};

TEST_F(MemberFormTest, CaptionsByRequest) {
  for (const Scheme& s : kSchemes) {
    SCOPED_TRACE(std::string(s.procedure));
    const rt::store::Position smith = addMember("Smith", "Anne");
    ASSERT_EQ(dict::access(FileId::Customer).primeRecord(), fw::kDone);
    // Primed right before, the buffer holds a fresh member with its new number; closing untouched
    // cancels.
    EXPECT_EQ(run(s.form, fw::kInsertRequest, {closeBox()}), fw::kRequestCancelled);
    EXPECT_EQ(script.last->procedure, s.procedure);
    EXPECT_EQ(script.last->window.title, "Adding a Member Record");
    // Loads Smith into the buffer so that the change request works on a stored member.
    numberAt(smith);
    EXPECT_EQ(run(s.form, fw::kChangeRequest, {closeBox()}), fw::kRequestCancelled);
    EXPECT_EQ(script.last->window.title, "Changing a Member Record");
    // Both closes happen with nothing changed, so neither one asks "Save Record".
    EXPECT_TRUE(questions().empty());
  }
}

TEST_F(MemberFormTest, RecordAddedYesStartsAFreshMemberAndNoCloses) {
  for (const Scheme& s : kSchemes) {
    SCOPED_TRACE(std::string(s.procedure));
    const int before = dict::file(FileId::Customer).records();
    ASSERT_EQ(dict::access(FileId::Customer).primeRecord(), fw::kDone);
    const std::int32_t first = dict::record(FileId::Customer).number(cus::CUSTNUMBER);
    // Answers are used in order: Yes to the first "Record Added" clears the form for a second
    // member, and No to the second closes it.
    script.answer(rt::kButtonYes);
    script.answer(rt::kButtonNo);
    EXPECT_EQ(run(s.form, fw::kInsertRequest,
                  {type("?CUS:LASTNAME", "Smith"), press("?OK"), type("?CUS:LASTNAME", "Jones"),
                   press("?OK")}),
              fw::kRequestCompleted);
    EXPECT_EQ((std::vector<std::string>{"Record Added", "Record Added"}), questions());
    EXPECT_EQ(dict::file(FileId::Customer).records(), before + 2);
    // The buffer holds the member added last, with the next number.
    EXPECT_EQ(rt::clip(dict::record(FileId::Customer).text(cus::LASTNAME)), "Jones");
    // Smith took the primed number `first`, so Jones, primed after the Yes, gets `first + 1`.
    EXPECT_EQ(dict::record(FileId::Customer).number(cus::CUSTNUMBER), first + 1);
  }
}

TEST_F(MemberFormTest, SaveRecordQuestionOnClosingAChangedMember) {
  struct Case {
    std::vector<rt::Button> answers;
    int response;
    std::string stored;
    int questions;
  };
  // Each case closes after typing "Smyth"; Yes stores it, and No leaves the stored "Smith"
  // unchanged.
  const Case cases[] = {
      {{rt::kButtonYes}, fw::kRequestCompleted, "Smyth", 1},
      {{rt::kButtonNo}, fw::kRequestCancelled, "Smith", 1},
      // Cancel keeps the form open; the second close is answered No.
      {{rt::kButtonCancel, rt::kButtonNo}, fw::kRequestCancelled, "Smith", 2},
  };
  for (const Scheme& s : kSchemes) {
    for (const Case& c : cases) {
      // The trace names the scheme and the first answer's numeric value.
      SCOPED_TRACE(std::string(s.procedure) + " " + std::to_string(c.answers.front()));
      const rt::store::Position smith = addMember("Smith", "Anne");
      for (rt::Button b : c.answers) script.answer(b);
      // The second close box is needed only when the first answer, Cancel, keeps the form open.
      std::vector<Step> steps{type("?CUS:LASTNAME", "Smyth"), closeBox()};
      if (c.answers.size() > 1) steps.push_back(closeBox());
      EXPECT_EQ(run(s.form, fw::kChangeRequest, steps), c.response);
      EXPECT_EQ(questions(), std::vector<std::string>(c.questions, "Save Record"));
      EXPECT_EQ(memberName(smith), c.stored);
    }
  }
}

TEST_F(MemberFormTest, DarkFormCarriesNameAndFlagToTheMembersTrainingOnly) {
  for (const Scheme& s : kSchemes) {
    SCOPED_TRACE(std::string(s.procedure));
    // Training records from the earlier scheme remain in the file, so only those added after
    // `earlier` are compared.
    const std::size_t earlier = training().size();
    const std::int32_t smith = numberAt(addMember("Smith", "Anne"));
    const std::int32_t other = numberAt(addMember("Brown", "Carl"));
    addTraining(smith, "Smith, Anne", "CPR");
    addTraining(other, "Brown, Carl", "CPR");
    addTraining(smith, "Smith, Anne", "First Aid");
    // numberAt(other) last left Brown in the buffer; setting Smith's number and fetching by that
    // key loads Smith for the form.
    dict::record(FileId::Customer).setNumber(cus::CUSTNUMBER, smith);
    ASSERT_EQ(dict::access(FileId::Customer).tryFetch(cus::KeyCustNumber), fw::kDone);
    // RADIO2 sets the active flag to "No", which is what the expected "/No" values reflect.
    EXPECT_EQ(
        run(s.form, fw::kChangeRequest,
            {type("?CUS:LASTNAME", "Smyth"), press("?CUS:ACTIVEMEMBER:RADIO2"), press("?OK")}),
        fw::kRequestCompleted);
    EXPECT_TRUE(questions().empty());
    const std::vector<std::string> carried{"Smyth, Anne/No", "Brown, Carl/Yes", "Smyth, Anne/No"};
    const std::vector<std::string> untouched{"Smith, Anne/Yes", "Brown, Carl/Yes",
                                             "Smith, Anne/Yes"};
    const std::vector<std::string> all = training();
    // Brown's middle record stays "Yes" under both schemes: only Smith's own records are carried.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(earlier), all.end()),
              s.carries ? carried : untouched);
  }
}

TEST_F(MemberFormTest, FailedMemberWriteLeavesTheTrainingRecordsAlone) {
  const rt::store::Position pos = addMember("Smith", "Anne");
  const std::int32_t smith = numberAt(pos);
  addTraining(smith, "Smith, Anne", "CPR");
  ASSERT_EQ(dict::file(FileId::Customer).getPosition(pos), rt::store::kNoError);
  // Another station changes the member after the hub read it.
  {
    // A second data file on the same path stands for another station; its write happens after the
    // buffer read Smith, so the form's later write of that buffer fails.
    rt::store::DataFile station(dict::file(FileId::Customer).layout(),
                                dict::file(FileId::Customer).path());
    ASSERT_EQ(station.open(rt::store::OpenMode::ReadWrite), rt::store::kNoError);
    ASSERT_EQ(station.getPosition(pos), rt::store::kNoError);
    station.buffer().setText(cus::CITY, "Elsewhere");
    ASSERT_EQ(station.put(), rt::store::kNoError);
  }
  // The failed OK shows "Record Was Not Updated" and keeps the form open; the close box then asks
  // "Save Record".
  script.answer(rt::kButtonNo);  // "Save Record" after the failed OK: leave
  EXPECT_EQ(run(members::UpdateStudents, fw::kChangeRequest,
                {type("?CUS:LASTNAME", "Smyth"), press("?OK"), closeBox()}),
            fw::kRequestCancelled);
  EXPECT_EQ(questions(), (std::vector<std::string>{"Record Was Not Updated", "Save Record"}));
  // The single training record added here keeps its name and flag because the member's write
  // failed.
  EXPECT_EQ(training(), std::vector<std::string>{"Smith, Anne/Yes"});
  EXPECT_EQ(memberName(pos), "Smith");
}

TEST_F(MemberFormTest, PostalCodeEntryTakesTenCharacters) {
  for (const Scheme& s : kSchemes) {
    SCOPED_TRACE(std::string(s.procedure));
    const rt::store::Position pos = addMember("Smith", "Anne");
    // Thirteen characters are typed, and the s10 picture keeps the first ten: "K1A 0B1-12".
    EXPECT_EQ(
        run(s.form, fw::kChangeRequest, {type("?CUS:ZIPCODE", "K1A 0B1-12345"), press("?OK")}),
        fw::kRequestCompleted);
    EXPECT_EQ(script.last->control("?CUS:ZIPCODE")->def->picture, "s10");
    ASSERT_EQ(dict::file(FileId::Customer).getPosition(pos), rt::store::kNoError);
    // The text is compared unclipped, so the stored field must hold exactly those ten characters.
    EXPECT_EQ(dict::record(FileId::Customer).text(cus::ZIPCODE), "K1A 0B1-12");
  }
}

}  // namespace
