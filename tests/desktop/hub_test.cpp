// The member hub on the desktop, in both schemes: started from the toolbar over three members
// and their training records, its tabs chosen with the mouse, and its forms opened from its
// own buttons. Screenshots land in the build (hub-*.png): the hub on several tabs of both
// sheets, and the member and training-record forms it calls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "members/procedures.h"
#include "running_program.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

using desktoptest::pumpUntil;
using desktoptest::screenshotPath;
using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;

struct Member {
  const char* last;
  const char* first;
  const char* active;
  const char* team;
  const char* position;
  const char* company;
};
constexpr Member kMembers[] = {
    {"Okonkwo-Lindqvist", "Margaret", "Yes", "Swift Water", "Rescue Technician",
     "Lakeside Volunteer Fire Department"},
    {"O'Brien", "Bob", "No", "Rope", "Captain", "Harbour Rescue"},
    {"Clark", "Cora", "Yes", "Rope", "Medic", "Lakeside Volunteer Fire Department"},
};
struct Training {
  int member;
  const char* course;
  int completed;  // day of March 2024; 0 none
};
constexpr Training kTraining[] = {
    {1, "Swift-Water Rescue Technician", 14},
    {1, "CPR", 0},
    {2, "First Aid", 10},
    {3, "Rope Rescue", 12},
};

// Writes the fixture on a program thread of its own, as the program would.
void storeFixture() {
  dict::relate(FileId::Customer).open();
  dict::relate(FileId::Orders).open();
  for (const Member& m : kMembers) {
    fw::FileAccessManager& members = dict::access(FileId::Customer);
    EXPECT_EQ(members.primeRecord(), fw::kDone);
    rt::store::RecordBuffer& r = members.buffer();
    r.setText(cus::LASTNAME, m.last);
    r.setText(cus::FIRSTNAME, m.first);
    r.setText(cus::ACTIVEMEMBER, m.active);
    r.setText(cus::TEAM, m.team);
    r.setText(cus::CURRENTPOSITION, m.position);
    r.setText(cus::COMPANY, m.company);
    r.setText(cus::EMAIL, std::string(m.first) + "@example.org");
    r.setMemo(cus::NOTES_MEMO, "Cleared for night drills.");
    EXPECT_EQ(members.insert(), fw::kDone);
  }
  for (const Training& t : kTraining) {
    const Member& m = kMembers[t.member - 1];
    fw::FileAccessManager& orders = dict::access(FileId::Orders);
    EXPECT_EQ(orders.primeRecord(), fw::kDone);
    rt::store::RecordBuffer& r = orders.buffer();
    r.setNumber(ord::CUSTNUMBER, t.member);
    r.setText(ord::NAME, std::string(m.last) + ", " + m.first);
    r.setText(ord::ACTIVE, "Yes");
    r.setText(ord::TRANINIG, t.course);
    r.setText(ord::INSTRUCTOR, "Brown, Alice");
    r.setDate(ord::FOLLOWUP, t.completed ? rt::dayNumber(2024, 3, t.completed) : 0);
    r.setMemo(ord::NOTES_MEMO, "Passed on the first attempt.");
    EXPECT_EQ(orders.insert(), fw::kDone);
  }
  dict::relate(FileId::Orders).close();
  dict::relate(FileId::Customer).close();
}

class HubOnTheDesktop : public desktoptest::RunningProgram<desktop::DesktopHost> {
 public:
  void SetUp() override {
    RunningProgram::SetUp();
    freezeClock(rt::dayNumber(2024, 3, 14), 3600001);
  }

  // Widgets of a kind, from left to right: the member side's before the training side's.
  template <typename W>
  static std::vector<W*> leftToRight(QWidget* window) {
    std::vector<W*> found;
    for (W* w : window->findChildren<W*>())
      if (w->isVisibleTo(window)) found.push_back(w);
    std::sort(found.begin(), found.end(), [window](W* a, W* b) {
      return a->mapTo(window, QPoint()).x() < b->mapTo(window, QPoint()).x();
    });
    return found;
  }
  static std::vector<QAbstractButton*> buttonsTipped(QWidget* window, const char* tip) {
    std::vector<QAbstractButton*> found;
    for (QAbstractButton* b : leftToRight<QAbstractButton>(window))
      if (b->toolTip() == QString::fromUtf8(tip)) found.push_back(b);
    return found;
  }
  void chooseTab(QTabWidget* sheet, int tab) {
    QTabBar* bar = sheet->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
  }
  void shot(QWidget* window, const std::string& name) {
    QTest::qWait(80);
    EXPECT_TRUE(window->grab().save(screenshotPath("hub-" + name + ".png"))) << name;
  }

  // The hub of the scheme shown, on several tabs, then its two forms.
  void useHub(const std::string& scheme) {
    SCOPED_TRACE(scheme);
    ASSERT_TRUE(press("Member Records"));
    QMdiSubWindow* hub = waitForChild(QStringLiteral("Crew Ledger"));
    ASSERT_NE(hub, nullptr) << "the hub never showed";
    const auto tables = leftToRight<QTableView>(hub);
    ASSERT_EQ(tables.size(), 2u);
    QTableView* members = tables[0];
    QTableView* training = tables[1];
    ASSERT_TRUE(pumpUntil([&] { return members->model()->rowCount() == 3; }));
    ASSERT_TRUE(pumpUntil([&] { return training->model()->rowCount() == 1; }));
    shot(hub, scheme + "-current-member");

    const auto sheets = leftToRight<QTabWidget>(hub);
    ASSERT_EQ(sheets.size(), 2u);
    chooseTab(sheets[1], 5);  // "All"
    EXPECT_TRUE(pumpUntil([&] { return training->model()->rowCount() == 4; }));
    chooseTab(sheets[0], 2);  // "First Name"
    QTest::qWait(50);
    EXPECT_EQ(members->model()->rowCount(), 3);
    shot(hub, scheme + "-all-by-first-name");
    chooseTab(sheets[0], 4);  // "Members": the active ones
    EXPECT_TRUE(pumpUntil([&] { return members->model()->rowCount() == 2; }));
    chooseTab(sheets[1], 7);  // "Date Search": completed today
    EXPECT_TRUE(pumpUntil([&] { return training->model()->rowCount() == 1; }));
    shot(hub, scheme + "-date-search");
    chooseTab(sheets[0], 1);
    chooseTab(sheets[1], 1);
    EXPECT_TRUE(pumpUntil([&] { return training->model()->rowCount() == 1; }));

    // The forms, from the hub's own Change buttons: the member's on the left, the training
    // record's on the right.
    const auto change = buttonsTipped(hub, "Edit record");
    ASSERT_EQ(change.size(), 2u);
    for (int side = 0; side < 2; ++side) {
      // The hub takes input again once its thread has it back from the last form; a click
      // before that meets a disabled window, as a user's would.
      ASSERT_TRUE(pumpUntil([&] { return hub->widget()->isEnabled(); }));
      QTest::mouseClick(change[side], Qt::LeftButton);
      QMdiSubWindow* form = waitForChild(QStringLiteral("Changing a Member Record"));
      ASSERT_NE(form, nullptr) << "the form never showed";
      shot(form, (side == 0 ? "member-form-" : "training-form-") + scheme);
      const char* cancel = side == 0 ? "Cancels change and Exit" : "Cancel changes and Exit";
      const auto cancelButton = buttonsTipped(form, cancel);
      ASSERT_EQ(cancelButton.size(), 1u);
      QTest::mouseClick(cancelButton[0], Qt::LeftButton);
      ASSERT_TRUE(
          pumpUntil([&] { return child(QStringLiteral("Changing a Member Record")) == nullptr; }));
    }
    const auto close = buttonsTipped(hub, "Close window");
    ASSERT_EQ(close.size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return hub->widget()->isEnabled(); }));
    QTest::mouseClick(close[0], Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return child(QStringLiteral("Crew Ledger")) == nullptr; }));
  }
};

TEST_F(HubOnTheDesktop, TabsAndFormsInBothSchemes) {
  ASSERT_TRUE(start()) << "the frame never showed";
  ASSERT_TRUE(onProgramThread(storeFixture));
  useHub("dark");
  ASSERT_TRUE(press("Light Mode"));
  ASSERT_TRUE(pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; }));
  useHub("light");
}

}  // namespace
