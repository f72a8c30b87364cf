// The members' record forms in view mode, which no list of theirs asks for but a caller may:
// each opens captioned "View Record" with its entry read-only, and answers "cancelled"
// without writing anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "framework/window_controller.h"
#include "members/procedures.h"
#include "runtime/headless_host.h"
#include "runtime/text.h"
#include "support/program.h"

namespace {

using dict::FileId;

// Keeps the last snapshot shown, so that a window's state can be read after it closed. The
// forms here run on the test's thread, the only one that calls it.
class KeepingHost : public rt::HeadlessHost {
 public:
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override {
    last = snapshot;
    HeadlessHost::showWindow(std::move(snapshot));
  }
  std::shared_ptr<const rt::window::WindowSnapshot> last;
};

class MembersFormTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    rt::setHost(&keeping);
    fw::iniManager().init(".\\crewledger.INI");
  }
  void TearDown() override {
    fw::iniManager().kill();
    ProgramTest::TearDown();
  }
  KeepingHost keeping;
};

struct ViewCase {
  void (*form)();
  std::string_view procedure;
  FileId file;
  int field;
  std::string_view entry;
};

TEST_F(MembersFormTest, ViewRequestShowsTheRecordReadOnlyAndAnswersCancelled) {
  const ViewCase cases[] = {
      {members::updatecourses, "updatecourses", FileId::Courses, dict::cou1::COURSES,
       "?COU1:COURSES"},
      {members::updatecourses2, "updatecourses2", FileId::Courses, dict::cou1::COURSES,
       "?COU1:COURSES"},
      {members::updateemployee, "updateemployee", FileId::Employee, dict::emp::NAME, "?EMP:NAME:2"},
      {members::updateemployee2, "updateemployee2", FileId::Employee, dict::emp::NAME,
       "?EMP:NAME:2"},
      {members::UpdateTeams, "UpdateTeams", FileId::Teams, dict::tea::TEAMS, "?TEA:TEAMS"},
      {members::UpdateTeams2, "UpdateTeams2", FileId::Teams, dict::tea::TEAMS, "?TEA:TEAMS"},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(std::string(c.procedure));
    dict::record(c.file).clear();
    dict::record(c.file).setText(c.field, "Shown");
    dict::threadData().threadRequest = fw::kViewRequest;
    c.form();
    EXPECT_EQ(dict::threadData().threadResponse, fw::kRequestCancelled);
    const auto last = keeping.last;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->procedure, c.procedure);
    EXPECT_EQ(last->window.title, "View Record");
    const auto* entry = last->control(c.entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->readOnly);
    EXPECT_EQ(rt::clip(entry->value), "Shown");
    EXPECT_EQ(dict::file(c.file).records(), 0);
    EXPECT_TRUE(keeping.shown().empty());
  }
}

}  // namespace
