// The member hub's buttons that reach other procedures by name: the reports get the member
// they print for, on the hub's thread; "Stats." runs the dark statistics on the hub's thread;
// names the program does not have do nothing. And the member chosen for the training form is
// the highlighted training row's, or the member on the left when the training list is empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "members/member_hub.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "shell/procedures.h"
#include "support/program.h"

namespace {

using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;
namespace rw = rt::window;

// What a stand-in report saw when the hub called it.
struct Call {
  std::string name;
  std::int32_t member = 0;
  int request = 0;
};
std::vector<Call> calls;

template <const char* Name>
void standIn() {
  calls.push_back({Name, dict::threadData().reportMember, dict::threadData().threadRequest});
}
constexpr char kHistory[] = "parintallcurrentstudent";
constexpr char kCertificate[] = "parintcertificate";
constexpr char kStatistics[] = "calcstats";

class HubTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    calls.clear();
    shell::registerProcedure(kHistory, standIn<kHistory>);
    shell::registerProcedure(kCertificate, standIn<kCertificate>);
    shell::registerProcedure(kStatistics, standIn<kStatistics>);
    dict::relate(FileId::Customer).setForcingOpen();
    dict::relate(FileId::Customer).open();
    addMember("Adams", "Alice");  // 1
    addMember("O'Brien", "Bob");  // 2
    addMember("Clark", "Cora");   // 3
    addTraining(1, "Adams, Alice", "CPR", rt::dayNumber(2024, 3, 1));
    addTraining(2, "O'Brien, Bob", "First Aid", rt::dayNumber(2024, 3, 2));
    addTraining(3, "Clark, Cora", "Rope Rescue", 0);
    dict::relate(FileId::Customer).close();
    hub = std::make_unique<members::DrivenHub>(members::darkHub());
  }
  void TearDown() override {
    hub.reset();
    ProgramTest::TearDown();
  }

  static void addMember(const char* last, const char* first) {
    fw::FileAccessManager& a = dict::access(FileId::Customer);
    ASSERT_EQ(a.primeRecord(), fw::kDone);
    a.buffer().setText(cus::LASTNAME, last);
    a.buffer().setText(cus::FIRSTNAME, first);
    a.buffer().setText(cus::ACTIVEMEMBER, "Yes");
    ASSERT_EQ(a.insert(), fw::kDone);
  }
  static void addTraining(int member, const char* name, const char* course, int completed) {
    fw::FileAccessManager& a = dict::access(FileId::Orders);
    ASSERT_EQ(a.primeRecord(), fw::kDone);
    a.buffer().setNumber(ord::CUSTNUMBER, member);
    a.buffer().setText(ord::NAME, name);
    a.buffer().setText(ord::TRANINIG, course);
    a.buffer().setDate(ord::FOLLOWUP, completed);
    ASSERT_EQ(a.insert(), fw::kDone);
  }

  void deliver(rw::Input::Kind kind, const char* use, int row = 0, std::string text = {}) {
    rw::Input in;
    in.kind = kind;
    in.window = hub->window().id();
    in.control = hub->window().control(use);
    in.row = row;
    in.text = std::move(text);
    if (kind == rw::Input::Kind::Key)
      in.key = rw::keyOfCharacter(static_cast<unsigned char>(in.text[0]));
    ASSERT_TRUE(rw::deliver(in)) << use;
    hub->pump();
  }

  std::unique_ptr<members::DrivenHub> hub;
};

TEST_F(HubTest, TheOneMemberReportsPrintForTheMemberOfTheHighlightedRow) {
  const struct Case {
    const char* what;
    int trainingTab;
    int memberRow;       // 0: leave it
    int trainingRow;     // 0: leave it
    const char* search;  // typed into the member list; empty: none
    std::int32_t member;
  } cases[] = {
      // Members by last name: Adams 1, Clark 3, O'Brien 2.
      {"the member's own record", 1, 1, 0, "", 1},
      {"a record of another member on All", 5, 1, 3, "", 2},
      {"no record on the tab: the member on the left", 1, 2, 0, "", 3},
      {"no member and no record", 1, 0, 0, "zz", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    deliver(rw::Input::Kind::ChooseTab, "?CURRENTTAB:2", c.trainingTab);
    if (c.memberRow) deliver(rw::Input::Kind::Select, "?LIST:2", c.memberRow);
    if (c.trainingRow) deliver(rw::Input::Kind::Select, "?LIST1", c.trainingRow);
    for (char ch : std::string(c.search)) deliver(rw::Input::Kind::Key, "?LIST:2", 0, {ch});
    calls.clear();
    dict::threadData().threadRequest = 6;  // whatever was left: a report runs with none
    deliver(rw::Input::Kind::Press, "?BUTTON3");
    deliver(rw::Input::Kind::Press, "?BUTTON3:4");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, kHistory);
    EXPECT_EQ(calls[1].name, kCertificate);
    for (const Call& call : calls) {
      EXPECT_EQ(call.member, c.member) << call.name;
      EXPECT_EQ(call.request, 0) << call.name;
    }
  }
}

TEST_F(HubTest, StatisticsRunOnTheHubsThreadAndMissingReportsDoNothing) {
  deliver(rw::Input::Kind::Press, "?BUTTON1");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, kStatistics);
  calls.clear();
  // Not registered here: the member lists and the training reports, and the Excel buttons.
  for (const char* button :
       {"?BUTTON3:2", "?BUTTON3:3", "?BUTTON2:4", "?BUTTON2:3", "?BUTTON2", "?BUTTON2:2"})
    deliver(rw::Input::Kind::Press, button);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(hub->memberRows(), 3u);
}

}  // namespace
