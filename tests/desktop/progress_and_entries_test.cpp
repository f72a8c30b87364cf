// The user's input on the desktop where the headless host cannot show it, with real Qt mouse
// and keyboard input: a report's progress window shows each new percentage and takes Cancel;
// the arrow keys in the exercise form's answers never choose the hidden "Imp. Required" radio;
// an impossible date typed into a date entry is refused where it was typed, selected, and the
// status bar says why, while OK saves nothing; a date typed into the historic window's "Date
// Search" entry refills its list. The program's clock stands still, so that the tests decide
// when a report's timer comes due.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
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

using desktoptest::insertRecord;
using desktoptest::pumpUntil;
using dict::FileId;
namespace rw = rt::window;

// The desktop host, keeping the progress every report window was sent and answering previews
// without showing them.
class RecordingHost : public desktoptest::ForwardingHost {
 public:
  void showWindow(std::shared_ptr<const rw::WindowSnapshot> snapshot) override {
    if (snapshot->procedure == "printcourselist") {
      if (const rw::ControlState* bar = snapshot->control("?PROGRESS:THERMOMETER")) {
        std::lock_guard lock(mutex);
        progress.push_back(bar->progress);
      }
    }
    desktop.showWindow(std::move(snapshot));
  }
  rt::PreviewAnswer showPreview(const rt::PreviewRequest&) override {
    std::lock_guard lock(mutex);
    ++previews;
    return {};
  }
  std::vector<int> progressSent() {
    std::lock_guard lock(mutex);
    return progress;
  }
  int previewsShown() {
    std::lock_guard lock(mutex);
    return previews;
  }

 private:
  std::mutex mutex;
  std::vector<int> progress;
  int previews = 0;
};
class ProgressAndEntriesOnTheDesktop : public desktoptest::RunningProgram<RecordingHost> {
 public:
  void SetUp() override {
    RunningProgram::SetUp();
    freezeClock(rt::dayNumber(2024, 9, 1), rt::timeOfDay(10, 0, 0));
  }

  // The newest window the program shows for `procedure`; 0 when none shows.
  int windowOf(const char* procedure) {
    int found = 0;
    for (int id = 1; id <= 2000; ++id)
      if (const auto s = desktopHost().shown(id); s && s->procedure == procedure) found = id;
    return found;
  }
  const rw::ControlState* stateOf(const char* procedure, const char* use) {
    const int id = windowOf(procedure);
    shown_ = id ? desktopHost().shown(id) : nullptr;
    return shown_ ? shown_->control(use) : nullptr;
  }
  // The value the program shows in a control of the procedure's window.
  std::string valueOf(const char* procedure, const char* use) {
    const rw::ControlState* state = stateOf(procedure, use);
    return state ? state->value : "<no such control>";
  }
  template <typename W = QWidget>
  W* widgetOf(const char* procedure, const char* use) {
    const rw::ControlState* state = stateOf(procedure, use);
    if (!state) return nullptr;
    return qobject_cast<W*>(desktopHost().control(windowOf(procedure), state->def->number));
  }
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    desktoptest::awaitEnabled(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  // A key pressed where the keyboard's focus is, as the user presses it.
  static void keyOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the focus";
    QTest::keyClick(focus, key, modifiers);
  }
  // A whole new text typed into an entry, ended by `leave` (Tab moves on, Enter stays).
  void typeInto(QLineEdit* entry, const char* text, Qt::Key leave) {
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return entry->hasFocus(); }));
    entry->selectAll();
    QTest::keyClicks(entry, QString::fromUtf8(text));
    keyOnFocus(leave);
  }
  // Waits until the keyboard's focus is where the procedure's window put it when it opened,
  // so that it does not move there after the test's own clicks.
  bool settled(const char* procedure) {
    return pumpUntil([&] {
      const int id = windowOf(procedure);
      const auto shown = id ? desktopHost().shown(id) : nullptr;
      return shown && shown->window.focus != 0 &&
             QApplication::focusWidget() == desktopHost().control(id, shown->window.focus);
    });
  }
  // What the frame's status bar shows in its first zone.
  QString statusMessage() {
    QMainWindow* frame = desktopHost().frame();
    const QList<QLabel*> zones =
        frame ? frame->statusBar()->findChildren<QLabel*>() : QList<QLabel*>();
    return zones.isEmpty() ? QString() : zones.front()->text();
  }

 private:
  std::shared_ptr<const rw::WindowSnapshot> shown_;
};

// The course list's report on a clock that stands still: its first timer event reads every
// record in one batch. The bar is sent each new percentage as the batch reaches it, and a
// second run ends at once on Cancel, with no preview.
TEST_F(ProgressAndEntriesOnTheDesktop, AReportShowsEachNewPercentageAndTakesCancel) {
  ASSERT_TRUE(startWith([] {
    for (int n = 0; n < 400; ++n) {
      insertRecord(FileId::Courses, [n](rt::store::RecordBuffer& r) {
        // Names spread over the letters, so that the text step climbs from 1 to 100.
        const std::string name = std::string(1, static_cast<char>('A' + n % 26)) +
                                 static_cast<char>('a' + n / 26) + " course " + std::to_string(n);
        r.setText(dict::cou1::COURSES, name);
      });
    }
  }));
  ASSERT_TRUE(press("Courses"));
  ASSERT_NE(waitForChild(QStringLiteral("Crew Ledger Courses")), nullptr);
  ASSERT_TRUE(settled("Courses"));

  click(widgetOf("Courses", "?BUTTON1"));
  ASSERT_TRUE(pumpUntil([&] { return windowOf("printcourselist") != 0; }));
  ASSERT_TRUE(rt::advanceClock(10));  // the timer comes due
  rw::clockMoved();
  ASSERT_TRUE(pumpUntil([&] { return host.previewsShown() == 1; })) << "the run never ended";
  const std::vector<int> sent = host.progressSent();
  const std::set<int> percentages(sent.begin(), sent.end());
  EXPECT_GE(percentages.size(), 30u) << "the bar moved only between batches";
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
  EXPECT_EQ(sent.back(), 100);
  ASSERT_TRUE(pumpUntil([&] { return windowOf("printcourselist") == 0; }));

  // Cancel, clicked before the next batch, ends the run there.
  click(widgetOf("Courses", "?BUTTON1"));
  ASSERT_TRUE(pumpUntil([&] { return windowOf("printcourselist") != 0; }));
  const std::size_t before = host.progressSent().size();
  click(widgetOf("printcourselist", "?PROGRESS:CANCEL"));
  ASSERT_TRUE(pumpUntil([&] { return windowOf("printcourselist") == 0; }))
      << "Cancel was not taken";
  ASSERT_TRUE(rt::advanceClock(10));
  rw::clockMoved();
  QTest::qWait(50);
  EXPECT_EQ(host.previewsShown(), 1) << "a cancelled run shows no preview";
  const std::vector<int> cancelled = host.progressSent();
  for (std::size_t i = before; i < cancelled.size(); ++i)
    EXPECT_LE(cancelled[i], 1) << "records were read after Cancel";
}

// In the exercise form's assessment the arrow keys move among the answers the form shows;
// from "No" there is none further, and the hidden "Imp. Required" radio is never chosen.
TEST_F(ProgressAndEntriesOnTheDesktop, ArrowKeysNeverChooseTheHiddenAnswer) {
  ASSERT_TRUE(startWith([] {
    insertRecord(FileId::Exercise, [](rt::store::RecordBuffer& r) {
      r.setText(dict::exe::NAME, "Harbour Ammonia Release");
      r.setDate(dict::exe::DATE, rt::dayNumber(2024, 3, 9));
    });
  }));
  ASSERT_TRUE(press("Exercises"));
  ASSERT_NE(waitForChild(QStringLiteral("CL Exercises")), nullptr);
  ASSERT_TRUE(settled("Exercise"));
  click(widgetOf("Exercise", "?CHANGE:4"));
  ASSERT_NE(waitForChild(QStringLiteral("Record Will Be Changed")), nullptr);
  ASSERT_TRUE(settled("UpdateExercises"));
  auto* sheet = widgetOf<QTabWidget>("UpdateExercises", "?SHEET2");
  ASSERT_NE(sheet, nullptr);
  sheet->setCurrentIndex(2);  // "Assessment - Observations - Improvement"

  auto* no = widgetOf<QRadioButton>("UpdateExercises", "?EXE:A1:RADIO3");
  auto* hidden = widgetOf<QRadioButton>("UpdateExercises", "?EXE:A1:RADIO4");
  ASSERT_TRUE(no && hidden);
  ASSERT_TRUE(pumpUntil([&] { return no->isVisible(); }));
  EXPECT_FALSE(hidden->isVisible());
  click(no);
  ASSERT_TRUE(pumpUntil([&] { return valueOf("UpdateExercises", "?EXE:A1") == "No"; }));
  ASSERT_EQ(QApplication::focusWidget(), no);
  keyOnFocus(Qt::Key_Right);
  keyOnFocus(Qt::Key_Down);
  // An answer of the next row, taken after the keys: by then the keys have had their effect.
  click(widgetOf("UpdateExercises", "?EXE:A2:RADIO1"));
  ASSERT_TRUE(pumpUntil([&] { return valueOf("UpdateExercises", "?EXE:A2") == "NA"; }));
  EXPECT_EQ(valueOf("UpdateExercises", "?EXE:A1"), "No");
  EXPECT_TRUE(no->isChecked());
  EXPECT_FALSE(hidden->isChecked());

  click(widgetOf("UpdateExercises", "?OK"));
  EXPECT_TRUE(
      pumpUntil([&] { return child(QStringLiteral("Record Will Be Changed")) == nullptr; }));
}

// "Feb 31,2024" typed into the action item's completion date and left with Tab: the entry
// keeps it, takes the focus back with the text selected, and the status bar says why; OK
// saves nothing and selects it again. A real date ends the reason and is saved.
TEST_F(ProgressAndEntriesOnTheDesktop, AnImpossibleDateIsRefusedWhereItWasTyped) {
  ASSERT_TRUE(startWith([] {
    insertRecord(FileId::Exercise,
                 [](rt::store::RecordBuffer& r) { r.setText(dict::exe::NAME, "Flood Drill"); });
    insertRecord(FileId::Action, [](rt::store::RecordBuffer& r) {
      r.setText(dict::act::EXNAME, "Flood Drill");
      r.setDate(dict::act::ENTRYDATE, rt::dayNumber(2024, 2, 11));
      r.setText(dict::act::DESCRIPTIONOFACTION, "Radios failed");
      r.setText(dict::act::RESPONSIBILITY, "Lee");
    });
  }));
  ASSERT_TRUE(press("Action Items"));
  ASSERT_TRUE(settled("BROWSEACTIONITEMS"));
  auto* list = widgetOf<QTableView>("BROWSEACTIONITEMS", "?BROWSE:1");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return list->model()->rowCount() == 1; }));
  click(widgetOf("BROWSEACTIONITEMS", "?CHANGE:3"));
  ASSERT_NE(waitForChild(QStringLiteral("Record Will Be Changed")), nullptr);
  ASSERT_TRUE(settled("UpdateAction"));
  auto* date = widgetOf<QLineEdit>("UpdateAction", "?ACT:COMPLETEDDATE:4");
  ASSERT_NE(date, nullptr);

  typeInto(date, "Feb 31,2024", Qt::Key_Tab);
  EXPECT_TRUE(pumpUntil([&] {
    return QApplication::focusWidget() == date && date->selectedText() == "Feb 31,2024";
  })) << "the entry shows \""
      << date->text().toStdString() << "\"";
  EXPECT_TRUE(statusMessage().startsWith(QStringLiteral("Invalid date")))
      << statusMessage().toStdString();

  click(widgetOf("UpdateAction", "?OK"));
  EXPECT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == date; }))
      << "OK did not select the refused date";
  EXPECT_NE(child(QStringLiteral("Record Will Be Changed")), nullptr) << "saved";
  EXPECT_EQ(date->text(), QStringLiteral("Feb 31,2024"));

  // Mended and ended with Enter, which leaves the focus there: the reason goes.
  typeInto(date, "Feb 29,2024", Qt::Key_Return);
  ASSERT_TRUE(
      pumpUntil([&] { return valueOf("UpdateAction", "?ACT:COMPLETEDDATE:4") == "Feb 29,2024"; }));
  EXPECT_TRUE(pumpUntil([&] { return !statusMessage().startsWith(QStringLiteral("Invalid")); }))
      << statusMessage().toStdString();
  click(widgetOf("UpdateAction", "?OK"));
  ASSERT_TRUE(
      pumpUntil([&] { return child(QStringLiteral("Record Will Be Changed")) == nullptr; }));
  EXPECT_TRUE(pumpUntil([&] {
    const QAbstractItemModel* rows = list->model();
    for (int c = 0; c < rows->columnCount(); ++c)
      if (rows->index(0, c).data().toString().trimmed() == "Feb 29,2024") return true;
    return false;
  })) << "the completion date was not saved";
}

// A date typed into the historic window's "Date Search" entry, ended with Enter, refills the
// participations at once.
TEST_F(ProgressAndEntriesOnTheDesktop, ADateTypedInTheHistoricWindowRefillsItsList) {
  ASSERT_TRUE(startWith([] {
    const struct {
      const char* name;
      std::int32_t day;
    } participations[] = {{"Adams", rt::dayNumber(2024, 9, 1)},
                          {"Baker", rt::dayNumber(2024, 2, 27)}};
    for (const auto& p : participations) {
      insertRecord(FileId::Patic, [&p](rt::store::RecordBuffer& r) {
        r.setText(dict::pat::NAME, p.name);
        r.setText(dict::pat::EXNAME, "Flood Drill");
        r.setDate(dict::pat::DATE, p.day);
      });
    }
  }));
  ASSERT_TRUE(press("Historic Records"));
  ASSERT_TRUE(settled("historic"));
  widgetOf<QTabWidget>("historic", "?CURRENTTAB")->setCurrentIndex(2);  // "Date Search"
  auto* list = widgetOf<QTableView>("historic", "?LIST:3");
  ASSERT_NE(list, nullptr);
  const auto firstName = [list] {
    return list->model()->rowCount() == 1 ? list->model()->index(0, 0).data().toString().trimmed()
                                          : QString();
  };
  ASSERT_TRUE(pumpUntil([&] { return firstName() == "Adams"; })) << "today's participation";
  auto* entry = widgetOf<QLineEdit>("historic", "?DATESEARCH");
  ASSERT_TRUE(pumpUntil([&] { return entry && entry->isVisible(); }));
  typeInto(entry, "Feb 27,2024", Qt::Key_Return);
  EXPECT_TRUE(pumpUntil([&] { return firstName() == "Baker"; })) << "the list was not refilled";
}

}  // namespace
