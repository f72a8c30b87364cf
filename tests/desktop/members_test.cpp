// The members' reference lists and forms on the desktop, driven with the mouse and keyboard as
// a user would: the toolbar starts each list, Insert opens its form, typing into the entry and
// OK adds a record, typing into the list narrows it, and the close button ends it; in both
// schemes. Screenshots of every list and form land in the build (lists-*.png).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "desktop/desktop_host.h"
#include "dictionary/thread_data.h"
#include "members/procedures.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

bool pumpUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

QString screenshotPath(const std::string& name) {
  return QStringLiteral(CREWLEDGER_SCREENSHOT_DIR "/") + QString::fromStdString(name);
}

// One list as the user meets it: its toolbar button, its window's title and the record typed.
struct ListCase {
  const char* button;
  const char* title;
  const char* shot;
  const char* record;
  const char* search;  // narrows the list to the record typed
};

constexpr ListCase kLists[] = {
    {"Courses", "Crew Ledger Courses", "courses", "Water Rescue", "wat"},
    {"Instructors", "Instructors", "instructors", "O'Brien, Pat", "o'b"},
    {"Assigned Teams", "Browse Teams", "teams", "Swift-Water Team 1", "t-w"},
};

class MembersOnTheDesktop : public ::testing::Test {
 public:
  void SetUp() override {
    rt::setHost(&host);
    dict::installThreadHooks();
    members::registerProcedures();
  }
  void TearDown() override {
    if (program.joinable()) {
      press("Exit");
      if (!pumpUntil([&] { return ended.load(); })) {
        program.detach();
        ADD_FAILURE() << "the program did not end";
      } else {
        program.join();
      }
    }
    rt::setHost(nullptr);
  }

  bool start() {
    program = std::thread([this] {
      rt::thread::runMain([] { shell::mainProgram(shell::Main); });
      ended = true;
    });
    return pumpUntil([&] { return toolbarButton("Exit") != nullptr; });
  }
  QToolButton* toolbarButton(const char* text) {
    QMainWindow* main = host.frame();
    if (!main) return nullptr;
    for (QToolButton* button : main->findChildren<QToolButton*>())
      if (button->isVisibleTo(main) && button->text() == QString::fromUtf8(text)) return button;
    return nullptr;
  }
  bool press(const char* text) {
    QToolButton* button = toolbarButton(text);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  // The shown child window with that title; null when none shows.
  QMdiSubWindow* child(const QString& title) {
    QMdiArea* area = host.documentArea();
    if (!area) return nullptr;
    for (QMdiSubWindow* sub : area->subWindowList())
      if (sub->isVisible() && sub->windowTitle() == title) return sub;
    return nullptr;
  }
  QMdiSubWindow* waitForChild(const QString& title) {
    QMdiSubWindow* found = nullptr;
    pumpUntil([&] { return (found = child(title)) != nullptr; });
    return found;
  }
  static QAbstractButton* buttonTipped(QWidget* window, const char* tip) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
      if (button->toolTip() == QString::fromUtf8(tip)) return button;
    return nullptr;
  }
  static bool showsText(QWidget* window, const QString& text) {
    for (QLabel* label : window->findChildren<QLabel*>())
      if (label->isVisible() && label->text().trimmed() == text) return true;
    return false;
  }
  void shot(QWidget* window, const std::string& name) {
    QTest::qWait(50);
    EXPECT_TRUE(window->grab().save(screenshotPath("lists-" + name + ".png"))) << name;
  }

  // Adds the case's record through the form, narrows the list to it, and closes the list.
  void useList(const ListCase& c, const std::string& scheme) {
    SCOPED_TRACE(std::string(c.button) + " " + scheme);
    ASSERT_TRUE(press(c.button));
    QMdiSubWindow* list = waitForChild(QString::fromUtf8(c.title));
    ASSERT_NE(list, nullptr) << "the list never showed";
    auto* table = list->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);

    QAbstractButton* insert = buttonTipped(list, "Insert a Record");
    ASSERT_NE(insert, nullptr);
    QTest::mouseClick(insert, Qt::LeftButton);
    QMdiSubWindow* form = waitForChild(QStringLiteral("Record Will Be Added"));
    ASSERT_NE(form, nullptr) << "the form never showed";
    auto* entry = form->findChild<QLineEdit*>();
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClicks(entry, QString::fromUtf8(c.record));
    shot(form, std::string(c.shot) + "-form-" + scheme);
    QTest::mouseClick(buttonTipped(form, "Accept data and close the window"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return child(QStringLiteral("Record Will Be Added")) == nullptr; }))
        << "the form stayed open";
    ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() >= 2; }));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::keyClicks(table, QString::fromUtf8(c.search));
    EXPECT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 1; }))
        << "the search did not narrow the list";
    EXPECT_TRUE(pumpUntil([&] { return showsText(list, QString::fromUtf8(c.search)); }))
        << "the search line does not show the search";
    EXPECT_EQ(table->model()->index(0, 0).data().toString().trimmed(), QString::fromUtf8(c.record));
    EXPECT_EQ(table->model()->rowCount(), 1);
    shot(list, std::string(c.shot) + "-" + scheme);

    QTest::mouseClick(buttonTipped(list, "Close Window"), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return child(QString::fromUtf8(c.title)) == nullptr; }));
  }

  testsupport::TempDir folder;
  desktop::DesktopHost host;
  std::atomic<bool> ended{false};
  std::thread program;
};

TEST_F(MembersOnTheDesktop, EachListAndFormWithMouseAndKeyboardInBothSchemes) {
  ASSERT_TRUE(start()) << "the frame never showed";
  // A record to stand beside the one added, so that the search has something to leave out.
  for (const ListCase& c : kLists) {
    ASSERT_TRUE(press(c.button));
    QMdiSubWindow* list = waitForChild(QString::fromUtf8(c.title));
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(buttonTipped(list, "Insert a Record"), Qt::LeftButton);
    QMdiSubWindow* form = waitForChild(QStringLiteral("Record Will Be Added"));
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->findChild<QLineEdit*>(), QStringLiteral("Adams, First Aid"));
    QTest::mouseClick(buttonTipped(form, "Accept data and close the window"), Qt::LeftButton);
    ASSERT_TRUE(
        pumpUntil([&] { return child(QStringLiteral("Record Will Be Added")) == nullptr; }));
    QTest::mouseClick(buttonTipped(list, "Close Window"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return child(QString::fromUtf8(c.title)) == nullptr; }));
  }
  for (const ListCase& c : kLists) useList(c, "dark");
  ASSERT_TRUE(press("Light Mode"));
  ASSERT_TRUE(pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; }));
  // The records the dark lists added are there; the light lists add one more each.
  const ListCase light[] = {
      {"Courses", "Crew Ledger Courses", "courses", "Ice Rescue", "ice"},
      {"Instructors", "Instructors", "instructors", "St. Clair, Lee", "st."},
      {"Assigned Teams", "Browse Teams", "teams", "Rope Team", "rope"},
  };
  for (const ListCase& c : light) useList(c, "light");
}

}  // namespace
