// What the user does on the desktop reaches the program as it does on the headless host, with
// real mouse and keyboard input to the real widgets: entering a control (a click, Tab) tells the
// program, the keys a window takes reach it from its entries, a list takes the focus again
// after its form and its boxes, a called window stays in front of the window that called it,
// Tab and Shift+Tab move through a form in its structure's order, and Enter presses the
// window's default button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "running_program.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/window/window.h"

namespace {

using desktoptest::pumpUntil;
using dict::FileId;
namespace rw = rt::window;

// Three active members with a completed training record each, a course, a team and an
// exercise, written before the program starts.
void storeFixture() {
  const auto insert = desktoptest::insertRecord;
  insert(FileId::Courses,
         [](rt::store::RecordBuffer& r) { r.setText(dict::cou1::COURSES, "Ropes"); });
  insert(FileId::Teams, [](rt::store::RecordBuffer& r) { r.setText(dict::tea::TEAMS, "Red"); });
  struct Member {
    const char* last;
    const char* first;
    const char* team;
    const char* course;
    int completed;  // day of March 2024
  };
  constexpr Member kMembers[] = {
      {"Adams", "Alice", "Blue", "First Aid", 10},
      {"Brown", "Bob", "Red", "CPR", 11},
      {"Clark", "Cora", "Blue", "Rope Rescue", 12},
  };
  int number = 0;
  for (const Member& m : kMembers) {
    ++number;
    insert(FileId::Customer, [&m](rt::store::RecordBuffer& r) {
      r.setText(dict::cus::LASTNAME, m.last);
      r.setText(dict::cus::FIRSTNAME, m.first);
      r.setText(dict::cus::TEAM, m.team);
      r.setText(dict::cus::ACTIVEMEMBER, "Yes");
    });
    insert(FileId::Orders, [&m, number](rt::store::RecordBuffer& r) {
      r.setNumber(dict::ord::CUSTNUMBER, number);
      r.setText(dict::ord::NAME, std::string(m.last) + ", " + m.first);
      r.setText(dict::ord::ACTIVE, "Yes");
      r.setText(dict::ord::TRANINIG, m.course);
      r.setDate(dict::ord::FOLLOWUP, rt::dayNumber(2024, 3, m.completed));
    });
  }
  insert(FileId::Exercise, [](rt::store::RecordBuffer& r) {
    r.setText(dict::exe::NAME, "Flood Drill");
    r.setDate(dict::exe::DATE, rt::dayNumber(2024, 2, 10));
    r.setText(dict::exe::TEAM, "Red");
  });
}

class InputOnTheDesktop : public desktoptest::RunningProgram<desktop::DesktopHost> {
 public:
  void SetUp() override {
    RunningProgram::SetUp();
    freezeClock(rt::dayNumber(2024, 3, 14), 3600001);
  }
  bool start() { return startWith(storeFixture); }

  // The snapshot shown of the procedure's window opened last; null when none shows. Window
  // numbers grow for the whole process, over every test.
  std::shared_ptr<const rw::WindowSnapshot> shownOf(std::string_view procedure) {
    constexpr int kWindowNumbers = 20000;
    std::shared_ptr<const rw::WindowSnapshot> found;
    for (int id = 1; id <= kWindowNumbers; ++id) {
      auto shown = desktopHost().shown(id);
      if (shown && shown->procedure == procedure && shown->window.visible) found = shown;
    }
    return found;
  }
  QMdiSubWindow* windowOf(std::string_view procedure) {
    const auto shown = shownOf(procedure);
    return shown ? qobject_cast<QMdiSubWindow*>(desktopHost().window(shown->id)) : nullptr;
  }
  QMdiSubWindow* waitForWindow(std::string_view procedure) {
    QMdiSubWindow* found = nullptr;
    pumpUntil([&] { return (found = windowOf(procedure)) != nullptr; });
    return found;
  }
  bool waitClosed(std::string_view procedure) {
    return pumpUntil([&] { return windowOf(procedure) == nullptr; });
  }
  // The widget of a control of the procedure's window, as a W; null when there is none.
  template <typename W = QWidget>
  W* widgetOf(std::string_view procedure, std::string_view use) {
    const auto shown = shownOf(procedure);
    const rw::ControlState* state = shown ? shown->control(use) : nullptr;
    if (!state) return nullptr;
    return qobject_cast<W*>(desktopHost().control(shown->id, state->def->number));
  }
  // The control of the procedure's window that has the keyboard focus; 0 when none has it.
  int focusIn(std::string_view procedure) {
    const auto shown = shownOf(procedure);
    QWidget* focus = QApplication::focusWidget();
    if (!shown || !focus) return 0;
    for (const rw::ControlState& c : shown->controls) {
      QWidget* w = desktopHost().control(shown->id, c.def->number);
      if (w && (w == focus || w->isAncestorOf(focus))) return c.def->number;
    }
    return 0;
  }
  int numberOf(std::string_view procedure, std::string_view use) {
    const auto shown = shownOf(procedure);
    const rw::ControlState* state = shown ? shown->control(use) : nullptr;
    return state ? state->def->number : 0;
  }

  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    desktoptest::awaitEnabled(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  static void clickRow(QTableView* list, int row, bool twice = false) {
    ASSERT_NE(list, nullptr);
    desktoptest::awaitEnabled(list);
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The second click that makes it double.
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  // A key pressed where the keyboard focus is, as the user presses it.
  static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, k, modifiers);
  }
  static int rows(QTableView* list) { return list ? list->model()->rowCount() : -1; }

  // The message box shown with that title; null when none shows.
  static QMessageBox* waitForBox(const char* title) {
    QMessageBox* found = nullptr;
    pumpUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->windowTitle() == QString::fromUtf8(title))
          found = box;
      return found != nullptr;
    });
    return found;
  }
  static void answer(const char* title, QMessageBox::StandardButton button) {
    QMessageBox* box = waitForBox(title);
    ASSERT_NE(box, nullptr) << "no box " << title;
    click(box->button(button));
  }

  // Opens the procedure's list from the toolbar.
  QTableView* openList(const char* toolbar, std::string_view procedure, std::string_view list) {
    if (!press(toolbar)) return nullptr;
    if (!waitForWindow(procedure)) return nullptr;
    QTableView* table = nullptr;
    pumpUntil([&] { return (table = widgetOf<QTableView>(procedure, list)) != nullptr; });
    return table;
  }
  // The participant form of a new participation of the fixture's exercise.
  bool openParticipantForm() {
    if (!openList("Exercises", "Exercise", "?BROWSE:1")) return false;
    click(widgetOf("Exercise", "?CHANGE:4"));
    if (!waitForWindow("UpdateExercises")) return false;
    click(widgetOf("UpdateExercises", "?INSERT:2"));
    return waitForWindow("updateparticipants") != nullptr;
  }
  // Saves the participation and leaves the exercise form and the list.
  void closeExercise() {
    click(widgetOf("updateparticipants", "?OK"));
    ASSERT_TRUE(waitClosed("updateparticipants"));
    click(widgetOf("UpdateExercises", "?OK"));
    ASSERT_TRUE(waitClosed("UpdateExercises"));
    click(widgetOf("Exercise", "?CLOSE"));
    ASSERT_TRUE(waitClosed("Exercise"));
  }
};

// Clicking into the member list clears the search of the training list's "Complete" tab of
// the active members and fills that list again.
TEST_F(InputOnTheDesktop, ClickingIntoTheMemberListClearsTheActiveTrainingSearch) {
  ASSERT_TRUE(start());
  QTableView* members = openList("Member Records", "BrowsesStudents", "?LIST:2");
  ASSERT_NE(members, nullptr);
  auto* training = widgetOf<QTableView>("BrowsesStudents", "?LIST1");
  auto* search = widgetOf<QLabel>("BrowsesStudents", "?FILTERENTRY");
  auto* sheet = widgetOf<QTabWidget>("BrowsesStudents", "?CURRENTTAB:2");
  ASSERT_TRUE(training && search && sheet);
  QTabBar* tabs = sheet->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  ASSERT_TRUE(pumpUntil([&] { return rows(training) == 3; }));
  clickRow(training, 0);
  QTest::keyClicks(training, QStringLiteral("cl"));
  ASSERT_TRUE(pumpUntil([&] { return search->text() == "cl" && rows(training) == 1; }));

  clickRow(members, 1);
  EXPECT_TRUE(pumpUntil([&] { return search->text().isEmpty(); }))
      << "the search still shows \"" << search->text().toStdString() << "\"";
  EXPECT_TRUE(pumpUntil([&] { return rows(training) == 3; })) << rows(training) << " rows";
}

// Entering the participant's name field looks the member up: with no member found the picker
// opens, and the member picked there is the participation's, number and all.
TEST_F(InputOnTheDesktop, EnteringTheParticipantNameLooksTheMemberUp) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(openParticipantForm());
  click(widgetOf("updateparticipants", "?PAT:NAME"));
  ASSERT_NE(waitForWindow("BrowsesParticipants"), nullptr) << "entering the name opened no picker";
  auto* picker = widgetOf<QTableView>("BrowsesParticipants", "?LIST:2");
  ASSERT_TRUE(pumpUntil([&] { return rows(picker) == 3; }));
  clickRow(picker, 1, /*twice=*/true);
  ASSERT_TRUE(waitClosed("BrowsesParticipants"));
  auto* first = widgetOf<QLineEdit>("updateparticipants", "?PAT:LASTNAME:2");
  auto* number = widgetOf<QLineEdit>("updateparticipants", "?PAT:CUSNUMBER");
  ASSERT_TRUE(first && number);
  EXPECT_TRUE(pumpUntil([&] { return first->text().trimmed() == "Bob"; }));
  EXPECT_EQ(number->text().trimmed(), "2");
  closeExercise();
}

// The history key reaches the program from an entry: it recalls the value of the form's last
// OK on the thread. Ctrl+H in most forms, Ctrl with the apostrophe key in the member forms.
TEST_F(InputOnTheDesktop, TheHistoryKeyInAnEntryRecallsTheLastOk) {
  struct Case {
    const char* toolbar;
    const char* list;
    const char* listControl;
    const char* insert;
    const char* form;
    const char* entry;
    Qt::Key historyKey;
    const char* typed;
    const char* addedBox;   // the box after OK, answered No; null: none
    const char* cancelBox;  // the box Cancel asks on a changed form
    QMessageBox::StandardButton leave;
    const char* close;
  };
  const Case cases[] = {
      {"Courses", "Courses", "?BROWSE:1", "?INSERT:4", "updatecourses", "?COU1:COURSES", Qt::Key_H,
       "Knots", nullptr, "Changes will be lost!", QMessageBox::Yes, "?CLOSE"},
      {"Member Records", "BrowsesStudents", "?LIST:2", "?INSERT:2", "UpdateStudents",
       "?CUS:LASTNAME", Qt::Key_Apostrophe, "Dunn", "Record Added", "Save Record", QMessageBox::No,
       "?DELETE:3"},
  };
  ASSERT_TRUE(start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ASSERT_NE(openList(c.toolbar, c.list, c.listControl), nullptr);
    click(widgetOf(c.list, c.insert));
    ASSERT_NE(waitForWindow(c.form), nullptr);
    auto* entry = widgetOf<QLineEdit>(c.form, c.entry);
    click(entry);
    QTest::keyClicks(entry, QString::fromUtf8(c.typed));
    click(widgetOf(c.form, "?OK"));
    if (c.addedBox) answer(c.addedBox, QMessageBox::No);
    ASSERT_TRUE(waitClosed(c.form));

    click(widgetOf(c.list, c.insert));
    ASSERT_NE(waitForWindow(c.form), nullptr);
    entry = widgetOf<QLineEdit>(c.form, c.entry);
    click(entry);
    EXPECT_EQ(entry->text(), "");
    QTest::keyClick(entry, c.historyKey, Qt::ControlModifier);
    EXPECT_TRUE(pumpUntil([&] { return entry->text().trimmed() == c.typed; }))
        << "the entry shows \"" << entry->text().toStdString() << "\"";
    click(widgetOf(c.form, "?CANCEL"));
    answer(c.cancelBox, c.leave);
    ASSERT_TRUE(waitClosed(c.form));
    click(widgetOf(c.list, c.close));
    ASSERT_TRUE(waitClosed(c.list));
  }
}

// After its form closes (OK or Cancel) and after "Confirm Delete", whether the user used the
// mouse or the keys, the list has the keyboard focus: its keys work at once.
TEST_F(InputOnTheDesktop, AListTakesTheFocusAfterItsFormsAndBoxes) {
  ASSERT_TRUE(start());
  QTableView* list = openList("Courses", "Courses", "?BROWSE:1");
  ASSERT_NE(list, nullptr);
  const int listNumber = numberOf("Courses", "?BROWSE:1");
  auto listHasTheFocus = [&] {
    return pumpUntil([&] { return focusIn("Courses") == listNumber; });
  };

  click(widgetOf("Courses", "?INSERT:4"));  // the mouse
  ASSERT_NE(waitForWindow("updatecourses"), nullptr);
  auto* entry = widgetOf<QLineEdit>("updatecourses", "?COU1:COURSES");
  click(entry);
  QTest::keyClicks(entry, QStringLiteral("Knots"));
  click(widgetOf("updatecourses", "?OK"));
  ASSERT_TRUE(waitClosed("updatecourses"));
  EXPECT_TRUE(listHasTheFocus()) << "after OK";
  ASSERT_TRUE(pumpUntil([&] { return rows(list) == 2; }));

  key(Qt::Key_Insert);  // the keys
  ASSERT_NE(waitForWindow("updatecourses"), nullptr) << "Insert in the list opened no form";
  click(widgetOf("updatecourses", "?CANCEL"));
  ASSERT_TRUE(waitClosed("updatecourses"));
  EXPECT_TRUE(listHasTheFocus()) << "after Cancel";

  key(Qt::Key_Delete);
  answer("Confirm Delete", QMessageBox::No);
  EXPECT_TRUE(listHasTheFocus()) << "after No to Confirm Delete";

  click(widgetOf("Courses", "?DELETE:4"));
  answer("Confirm Delete", QMessageBox::Yes);
  ASSERT_TRUE(pumpUntil([&] { return rows(list) == 1; }));
  EXPECT_TRUE(listHasTheFocus()) << "after Yes to Confirm Delete";
  key(Qt::Key_Insert);
  ASSERT_NE(waitForWindow("updatecourses"), nullptr) << "Insert in the list opened no form";
  click(widgetOf("updatecourses", "?CANCEL"));
  ASSERT_TRUE(waitClosed("updatecourses"));
  click(widgetOf("Courses", "?CLOSE"));
  ASSERT_TRUE(waitClosed("Courses"));
}

// Clicking a list, on its rows or its title bar, while its form is open leaves the form in
// front and active: the list takes no input until the form has gone.
TEST_F(InputOnTheDesktop, AFormStaysInFrontOfItsList) {
  ASSERT_TRUE(start());
  QTableView* table = openList("Courses", "Courses", "?BROWSE:1");
  ASSERT_NE(table, nullptr);
  QMdiSubWindow* list = windowOf("Courses");
  click(widgetOf("Courses", "?INSERT:4"));
  QMdiSubWindow* form = waitForWindow("updatecourses");
  ASSERT_NE(form, nullptr);
  QMdiArea* area = desktopHost().documentArea();
  auto formInFront = [&] {
    return pumpUntil([&] {
      return area->activeSubWindow() == form &&
             area->subWindowList(QMdiArea::StackingOrder).last() == form;
    });
  };
  ASSERT_TRUE(formInFront());

  const int titleBar = list->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, list);
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() / 2, titleBar / 2));
  QTest::qWait(50);
  EXPECT_TRUE(formInFront()) << "after a click on the list's title bar";
  // On purpose while the list takes no input.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualRect(table->model()->index(0, 0)).center());
  QTest::qWait(50);
  EXPECT_TRUE(formInFront()) << "after a click on the list's rows";

  click(widgetOf("updatecourses", "?CANCEL"));
  ASSERT_TRUE(waitClosed("updatecourses"));
  EXPECT_TRUE(pumpUntil([&] { return area->activeSubWindow() == list; }));
  click(widgetOf("Courses", "?CLOSE"));
  ASSERT_TRUE(waitClosed("Courses"));
}

// Tab from a form's first field goes through every control that takes the focus in the
// structure's order, round to the first, and Shift+Tab the other way; a notes box takes no Tab
// as a character.
TEST_F(InputOnTheDesktop, TabAndShiftTabMoveThroughEachFormInItsStructuresOrder) {
  struct Case {
    const char* toolbar;
    const char* list;
    const char* listControl;
    const char* insert;
    const char* form;
    const char* notes;  // null: the form has none
    const char* close;
  };
  const Case cases[] = {
      {"Courses", "Courses", "?BROWSE:1", "?INSERT:4", "updatecourses", nullptr, "?CLOSE"},
      {"Member Records", "BrowsesStudents", "?LIST:2", "?INSERT:2", "UpdateStudents", "?CUS:NOTES",
       "?DELETE:3"},
      {"Member Records", "BrowsesStudents", "?LIST:2", "?INSERT", "UpdateTraining", "?ORD:NOTES",
       "?DELETE:3"},
      {"Action Items", "BROWSEACTIONITEMS", "?BROWSE:1", "?INSERT:3", "UpdateAction", nullptr,
       "?CLOSE"},
  };
  ASSERT_TRUE(start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ASSERT_NE(openList(c.toolbar, c.list, c.listControl), nullptr);
    click(widgetOf(c.list, c.insert));
    ASSERT_NE(waitForWindow(c.form), nullptr);
    const auto shown = shownOf(c.form);
    ASSERT_NE(shown, nullptr);
    // What Tab can reach, in the structure's order: of an option group only one radio, the
    // chosen one or else the first.
    auto radioOf = [&](int group) {
      int first = 0;
      for (const rw::ControlState& s : shown->controls) {
        auto* radio = qobject_cast<QRadioButton*>(desktopHost().control(shown->id, s.def->number));
        if (!radio || s.def->parent != group) continue;
        if (radio->isChecked()) return s.def->number;
        if (first == 0) first = s.def->number;
      }
      return first;
    };
    std::vector<int> order;
    for (const rw::ControlState& s : shown->controls) {
      QWidget* w = desktopHost().control(shown->id, s.def->number);
      if (!w) continue;
      QWidget* takes = w->focusProxy() ? w->focusProxy() : w;
      if (qobject_cast<QRadioButton*>(w) && radioOf(s.def->parent) != s.def->number) continue;
      if (takes->isVisible() && takes->isEnabled() && (takes->focusPolicy() & Qt::TabFocus))
        order.push_back(s.def->number);
    }
    ASSERT_GE(order.size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return focusIn(c.form) == order.front(); }))
        << "the first field has no focus: " << focusIn(c.form);
    for (bool backwards : {false, true}) {
      std::vector<int> reached;
      for (std::size_t i = 0; i < order.size(); ++i) {
        key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        reached.push_back(focusIn(c.form));
      }
      std::vector<int> expected;
      for (std::size_t i = 1; i <= order.size(); ++i) {
        expected.push_back(backwards ? order[(order.size() - i) % order.size()]
                                     : order[i % order.size()]);
      }
      EXPECT_EQ(reached, expected) << (backwards ? "Shift+Tab" : "Tab");
    }
    if (c.notes) {
      auto* notes = widgetOf<QPlainTextEdit>(c.form, c.notes);
      ASSERT_NE(notes, nullptr);
      EXPECT_FALSE(notes->toPlainText().contains('\t'));
    }
    click(widgetOf(c.form, "?CANCEL"));
    ASSERT_TRUE(waitClosed(c.form));
    click(widgetOf(c.list, c.close));
    ASSERT_TRUE(waitClosed(c.list));
  }
}

// Enter in the member picker chooses the highlighted member: its Select button is the window's
// default button while the list has rows, and no button is while it has none.
TEST_F(InputOnTheDesktop, EnterInThePickerSelectsTheHighlightedMember) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(openParticipantForm());
  click(widgetOf("updateparticipants", "?CALLLOOKUP"));
  ASSERT_NE(waitForWindow("BrowsesParticipants"), nullptr);
  auto* picker = widgetOf<QTableView>("BrowsesParticipants", "?LIST:2");
  auto* select = widgetOf<QPushButton>("BrowsesParticipants", "?SELECT");
  ASSERT_TRUE(picker && select);
  ASSERT_TRUE(pumpUntil([&] { return rows(picker) == 3; }));
  EXPECT_TRUE(pumpUntil([&] { return select->isDefault(); }));

  // A search that empties the list: Enter chooses nothing.
  clickRow(picker, 0);
  QTest::keyClicks(picker, QStringLiteral("zz"));
  ASSERT_TRUE(pumpUntil([&] { return rows(picker) == 0; }));
  EXPECT_TRUE(pumpUntil([&] { return !select->isDefault(); }));
  key(Qt::Key_Return);
  QTest::qWait(100);
  EXPECT_NE(windowOf("BrowsesParticipants"), nullptr);
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  ASSERT_TRUE(pumpUntil([&] { return rows(picker) == 3; }));

  clickRow(picker, 2);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitClosed("BrowsesParticipants")) << "Enter chose no member";
  auto* name = widgetOf<QLineEdit>("updateparticipants", "?PAT:NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return name->text().trimmed() == "Clark"; }));
  closeExercise();
}

}  // namespace
