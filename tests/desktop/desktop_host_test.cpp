// The desktop host on real widgets, on Qt's offscreen platform: windows built from the linked
// structures, snapshots applied to them, the user's input going back, and the dialogs that
// block a program thread. Screenshots of the frame and the About window land in the build.
#include "desktop/desktop_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/calendar_dialog.h"
#include "desktop/placement.h"
#include "desktop/qt_support.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace {

using desktoptest::clickWhenEnabled;
using desktoptest::pumpUntil;
using desktoptest::screenshotPath;

namespace rw = rt::window;
using desktop::DesktopHost;
using Kind = rw::Input::Kind;

const rw::WindowStructure* frameStructure() {
  return rw::findStructure("crewledger$crewledger001", "P17$APPFRAME");
}

const rw::WindowStructure* aboutStructure() {
  return rw::findStructure("crewledger$crewledger004", "P28$QUICKWINDOW");
}

class DesktopHostTest : public ::testing::Test {
 public:
  void SetUp() override { rt::setHost(&host); }
  void TearDown() override { rt::setHost(nullptr); }

  // Waits until the host shows the window's snapshot of `version` or later.
  bool shows(int id, unsigned version = 0) {
    return pumpUntil([&] {
      const auto shown = host.shown(id);
      return shown && shown->version >= version;
    });
  }

  DesktopHost host;
};

// Each button of the dark set as the frame shows it at start.
struct ToolbarButton {
  int number;
  const char* text;
};
constexpr ToolbarButton kDarkSet[] = {
    {-2, "Member Records"}, {-3, "Courses"},      {-5, "Exercises"},     {-6, "Historic Records"},
    {-11, "Reset Window"},  {-13, "About"},       {-9, "Exit"},          {-7, "Assigned Teams"},
    {-4, "Instructors"},    {-8, "Action Items"}, {-12, "Quick Stats."}, {-10, "Print Setup"},
    {-15, "Light Mode"},
};
constexpr int kLightSet[] = {-14, -16, -17, -18, -19, -20, -21, -22, -23, -24, -25, -26, -27};

TEST_F(DesktopHostTest, FrameAndAboutWindowFromTheLinkedStructures) {
  const rw::WindowStructure* frameStruct = frameStructure();
  const rw::WindowStructure* aboutStruct = aboutStructure();
  ASSERT_NE(frameStruct, nullptr) << "no structure P17$APPFRAME in crewledger$crewledger001";
  ASSERT_NE(aboutStruct, nullptr) << "no structure P28$QUICKWINDOW in crewledger$crewledger004";

  rw::Window frame(*frameStruct, "Main");
  frame.window().status = {"", "", "Thursday, March 14, 2024", "10:15:00"};
  frame.open();
  ASSERT_TRUE(shows(frame.id())) << "the frame never showed";
  QMainWindow* main = host.frame();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Crew Ledger"));
  EXPECT_FALSE(main->windowIcon().isNull());

  for (const ToolbarButton& expected : kDarkSet) {
    SCOPED_TRACE(expected.text);
    auto* button = qobject_cast<QToolButton*>(host.control(frame.id(), expected.number));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisibleTo(main));
    EXPECT_EQ(button->text(), QString::fromUtf8(expected.text));
    EXPECT_FALSE(button->icon().isNull());
    // Legible on the dark fill.
    EXPECT_GT(button->palette().color(QPalette::ButtonText).lightness(), 200);
  }
  for (int number : kLightSet) {
    QWidget* button = host.control(frame.id(), number);
    ASSERT_NE(button, nullptr) << number;
    EXPECT_FALSE(button->isVisibleTo(main)) << number;
  }
  const QList<QLabel*> zones = main->statusBar()->findChildren<QLabel*>();
  ASSERT_GE(zones.size(), 4);
  EXPECT_EQ(zones[2]->text(), QStringLiteral("Thursday, March 14, 2024"));
  EXPECT_EQ(zones[3]->text(), QStringLiteral("10:15:00"));

  // The About window as its own thread shows it, over the frame.
  rw::Window about(*aboutStruct, "about");
  auto aboutShot = std::make_shared<rw::WindowSnapshot>(*about.snapshot());
  aboutShot->window.visible = true;
  host.showWindow(aboutShot);
  ASSERT_TRUE(shows(about.id())) << "the About window never showed";
  auto* sub = qobject_cast<QMdiSubWindow*>(host.window(about.id()));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), host.documentArea());
  EXPECT_EQ(sub->windowTitle(), QStringLiteral("About Crew Ledger"));
  EXPECT_TRUE(sub->isVisible());
  auto* close = qobject_cast<QAbstractButton*>(host.control(about.id(), 2));
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->icon().isNull());
  EXPECT_EQ(close->toolTip(), QStringLiteral("Cancel Operation"));

  // The pointer off the toolbar, so that no button shows as under it.
  QTest::mouseMove(main, QPoint(main->width() - 2, main->height() / 2));
  QTest::qWait(50);
  EXPECT_TRUE(main->grab().save(screenshotPath("frame.png")));
  EXPECT_TRUE(sub->grab().save(screenshotPath("about.png")));
}

// A report's progress window as it reads on: the bar, the percentage centred under it, and
// Cancel with its icon.
TEST_F(DesktopHostTest, AReportsProgressWindowShowsItsBarPercentageAndCancel) {
  const rw::WindowStructure* frameStruct = frameStructure();
  const rw::WindowStructure* progress =
      rw::findStructure("crewledger$crewledger004", "P7$PROGRESSWINDOW");
  ASSERT_NE(frameStruct, nullptr);
  ASSERT_NE(progress, nullptr) << "no structure P7$PROGRESSWINDOW in crewledger$crewledger004";
  rw::Window frame(*frameStruct, "Main");
  frame.open();
  ASSERT_TRUE(shows(frame.id()));
  rw::Window window(*progress, "printcourselist");
  window.state(window.control("?PROGRESS:THERMOMETER")).progress = 42;
  window.state(window.control("?PROGRESS:PCTTEXT")).text = "42% Complete";
  auto shot = std::make_shared<rw::WindowSnapshot>(*window.snapshot());
  shot->window.visible = true;
  host.showWindow(shot);
  ASSERT_TRUE(shows(window.id()));
  auto* sub = qobject_cast<QMdiSubWindow*>(host.window(window.id()));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->windowTitle(), QStringLiteral("Report courses"));
  // It names no icon of its own and shows the program's, the frame's.
  EXPECT_EQ(sub->windowIcon().cacheKey(), host.frame()->windowIcon().cacheKey());
  auto* percent = qobject_cast<QLabel*>(host.control(window.id(), 3));
  ASSERT_NE(percent, nullptr);
  EXPECT_EQ(percent->text(), QStringLiteral("42% Complete"));
  auto* cancel = qobject_cast<QAbstractButton*>(host.control(window.id(), 4));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  QTest::qWait(50);
  EXPECT_TRUE(sub->grab().save(screenshotPath("progress.png")));
}

// The frame's "Light Mode": the program swaps the button sets, removes the wallpaper and sets
// the light fill; the same widgets change, none is built again.
TEST_F(DesktopHostTest, NewSnapshotsChangeTheWidgetsInPlace) {
  const rw::WindowStructure* frameStruct = frameStructure();
  ASSERT_NE(frameStruct, nullptr) << "no structure P17$APPFRAME in crewledger$crewledger001";
  rw::Window frame(*frameStruct, "Main");
  frame.open();
  ASSERT_TRUE(shows(frame.id()));
  QMainWindow* main = host.frame();
  QWidget* courses = host.control(frame.id(), -3);
  QMdiArea* area = host.documentArea();
  ASSERT_NE(area, nullptr);
  const QPoint middle = area->viewport()->rect().center();
  const QColor withWallpaper = area->viewport()->grab().toImage().pixelColor(middle);

  for (const ToolbarButton& dark : kDarkSet) frame.state(dark.number).hidden = true;
  for (int light : kLightSet) frame.state(light).hidden = false;
  frame.window().wallpaper.clear();
  frame.window().toolbarFill = 0xC0C0C0;
  frame.state(-17).text = "Courses ";
  frame.publish();
  ASSERT_TRUE(shows(frame.id(), frame.snapshot()->version));

  EXPECT_EQ(host.frame(), main);
  EXPECT_EQ(host.control(frame.id(), -3), courses);
  EXPECT_FALSE(courses->isVisibleTo(main));
  auto* lightCourses = qobject_cast<QToolButton*>(host.control(frame.id(), -17));
  ASSERT_NE(lightCourses, nullptr);
  EXPECT_TRUE(lightCourses->isVisibleTo(main));
  EXPECT_EQ(lightCourses->text(), QStringLiteral("Courses "));
  EXPECT_LT(lightCourses->palette().color(QPalette::ButtonText).lightness(), 60);
  const QColor plain = area->viewport()->grab().toImage().pixelColor(middle);
  EXPECT_EQ(plain.rgb(), area->background().color().rgb());
  EXPECT_NE(plain.rgb(), withWallpaper.rgb());
  QTest::mouseMove(main, QPoint(main->width() - 2, main->height() / 2));
  EXPECT_TRUE(main->grab().save(screenshotPath("frame-light.png")));
}

// A pressed toolbar button reaches the frame's model as its Accepted event.
TEST_F(DesktopHostTest, APressedToolbarButtonReachesTheWindowModel) {
  const rw::WindowStructure* frameStruct = frameStructure();
  ASSERT_NE(frameStruct, nullptr) << "no structure P17$APPFRAME in crewledger$crewledger001";
  rw::Window frame(*frameStruct, "Main");
  frame.open();
  ASSERT_TRUE(shows(frame.id()));
  while (frame.accept()) {
  }  // OpenWindow and whatever else came first

  auto* about = qobject_cast<QToolButton*>(host.control(frame.id(), -13));
  ASSERT_NE(about, nullptr);
  QTest::mouseClick(about, Qt::LeftButton);
  ASSERT_TRUE(frame.accept());
  EXPECT_EQ(frame.event(), rw::Accepted);
  EXPECT_EQ(frame.field(), -13);
}

// A window with one control of each kind that takes input.
constexpr const char* kInputWindow = R"(module test$inputs
window INPUTS
  title "Inputs"
  at 10 10 300 170
  font "Microsoft Sans Serif" 10
  color FFFFFFH 1F1F1FH
  flags resizable mdi
  control 1 list ?BROWSE:1
    at 4 4 150 60
    format "80L(2)|M~Last Name~@s20@60L(2)|M~First Name~@s20@"
  control 2 entry ?NAME
    at 160 4 80 10
  control 3 button ?OK
    at 250 4 40 14
    text "&OK"
  control 4 sheet ?SHEET
    at 4 70 200 80
  control 5 tab ?TAB1
    text "First"
    parent 4
  control 6 check ?ACTIVE
    at 10 90 60 10
    text "Active"
    parent 5
  control 7 tab ?TAB2
    text "Second"
    parent 4
  control 8 droplist ?TEAM
    at 10 90 80 12
    format "80L(2)|M~Teams~HT(000000H)HB(DCDCDCH)@s20@"
    choices "Red" "Blue" "Green"
    color FFFFFFH 292929H FFFFFFH 4A2E0AH
    parent 7
  control 9 option ?KIND
    at 210 70 80 40
    text "Kind"
  control 10 radio ?KIND:1
    at 215 80 60 10
    text "Staff"
    parent 9
  control 11 radio ?KIND:2
    at 215 92 60 10
    text "Volunteer"
    parent 9
  control 12 text ?NOTES
    at 160 20 130 40
  control 13 prompt ?NAME:PROMPT
    at 160 62 60 10
    text "&Last && first:"
    color 00FFFFH default
  control 14 string ?CENTRED
    at 160 130 60 10
    text "50% Complete"
    set align "center"
  control 15 string ?RIGHT
    at 160 142 60 10
    text "Right"
    set align "right"
end
)";

class DesktopInputTest : public DesktopHostTest {
 public:
  void SetUp() override {
    DesktopHostTest::SetUp();
    std::string error;
    ASSERT_TRUE(rw::parseStructures("test$inputs", kInputWindow, &structures, &error)) << error;
    host.setInputSink([this](const rw::Input& input) {
      inputs.push_back(input);
      return true;
    });
    // Under a frame, as every window of the program.
    ASSERT_NE(frameStructure(), nullptr) << "no structure P17$APPFRAME in crewledger$crewledger001";
    frame = std::make_unique<rw::Window>(*frameStructure(), "Main");
    frame->open();
    window = std::make_unique<rw::Window>(structures.front(), "Inputs");
    auto rows = std::make_shared<rw::ListRows>();
    rows->cells = {{"Adams", "Alice"}, {"Baker", "Bob"}, {"Clark", "Carol"}};
    window->state(1).rows = rows;
    window->state(1).selected = 1;
    window->state(2).value = "Adams";
    window->open();
    ASSERT_TRUE(shows(window->id()));
    inputs.clear();
  }

  template <typename W>
  W* widget(int control) {
    return qobject_cast<W*>(host.control(window->id(), control));
  }

  std::vector<rw::WindowStructure> structures;
  std::unique_ptr<rw::Window> frame;
  std::unique_ptr<rw::Window> window;
  std::vector<rw::Input> inputs;
};

// A text stands across its place as its structure says: at the left unless it asks for the
// centre or the right.
TEST_F(DesktopInputTest, TextsStandWhereTheirStructureAlignsThem) {
  const struct {
    int control;
    Qt::Alignment across;
  } cases[] = {{13, Qt::AlignLeft}, {14, Qt::AlignHCenter}, {15, Qt::AlignRight}};
  for (const auto& c : cases) {
    auto* label = widget<QLabel>(c.control);
    ASSERT_NE(label, nullptr) << c.control;
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.across) << c.control;
  }
}

// The input a user action should give.
rw::Input expected(Kind kind, int control, int row = 0, std::string text = {}, int key = 0) {
  rw::Input input;
  input.kind = kind;
  input.control = control;
  input.row = row;
  input.text = std::move(text);
  input.key = key;
  return input;
}

struct InputCase {
  const char* name;
  std::function<void(DesktopInputTest&)> act;
  rw::Input expected;
};

TEST_F(DesktopInputTest, UserActionsBecomeInput) {
  const InputCase cases[] = {
      {"button click",
       [](DesktopInputTest& t) { QTest::mouseClick(t.widget<QAbstractButton>(3), Qt::LeftButton); },
       expected(Kind::Press, 3)},
      {"typing into an entry, then leaving it",
       [](DesktopInputTest& t) {
         auto* entry = t.widget<QLineEdit>(2);
         entry->setFocus();
         entry->selectAll();
         QTest::keyClicks(entry, "Baker");
         t.widget<QTableView>(1)->setFocus();
       },
       expected(Kind::Type, 2, 0, "Baker")},
      {"the next list row by the keyboard",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Down); },
       expected(Kind::Select, 1, 2)},
      {"End in a list",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_End); },
       expected(Kind::Select, 1, 3)},
      {"Home in a list",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Home); },
       expected(Kind::Select, 1, 1)},
      {"a letter typed into a list",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_B); },
       expected(Kind::Key, 1, 0, "b", 'B')},
      {"Ctrl+H in a list",
       [](DesktopInputTest& t) {
         QTest::keyClick(t.widget<QTableView>(1), Qt::Key_H, Qt::ControlModifier);
       },
       expected(Kind::Key, 1, 0, "", rw::kKeyCtrl + 'H')},
      // A typed character comes with its key's number, never its own code: '-' and '.' are
      // not Insert and Delete.
      {"'-' typed into a list",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Minus); },
       expected(Kind::Key, 1, 0, "-", 0xBD)},
      {"'.' typed into a list",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Period); },
       expected(Kind::Key, 1, 0, ".", 0xBE)},
      {"Ctrl with the apostrophe key",
       [](DesktopInputTest& t) {
         QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Apostrophe, Qt::ControlModifier);
       },
       expected(Kind::Key, 1, 0, "", 734)},
      {"Shift+Enter in a list",
       [](DesktopInputTest& t) {
         QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Return, Qt::ShiftModifier);
       },
       expected(Kind::Key, 1, 0, "", rw::kKeyShift + rw::kKeyEnter)},
      {"the menu key in a list",
       [](DesktopInputTest& t) { QTest::keyClick(t.widget<QTableView>(1), Qt::Key_Menu); },
       expected(Kind::Key, 1, 0, "", rw::kKeyApps)},
      {"the right button on a row",
       [](DesktopInputTest& t) {
         auto* list = t.widget<QTableView>(1);
         const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
         QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
         QApplication::sendEvent(list->viewport(), &click);
       },
       expected(Kind::Key, 1, 2, "", rw::kKeyMouseRight)},
      {"a double click on a row",
       [](DesktopInputTest& t) {
         auto* list = t.widget<QTableView>(1);
         const QRect row = list->visualRect(list->model()->index(2, 0));
         // As a user's: a click, then the second click that makes it double.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
       },
       expected(Kind::DoubleClick, 1, 3)},
      {"a check box",
       [](DesktopInputTest& t) { QTest::mouseClick(t.widget<QCheckBox>(6), Qt::LeftButton); },
       expected(Kind::Press, 6)},
      {"a radio",
       [](DesktopInputTest& t) { QTest::mouseClick(t.widget<QRadioButton>(11), Qt::LeftButton); },
       expected(Kind::Press, 11)},
      {"the second tab", [](DesktopInputTest& t) { t.widget<QTabWidget>(4)->setCurrentIndex(1); },
       expected(Kind::ChooseTab, 4, 2)},
      {"a memo left after typing",
       [](DesktopInputTest& t) {
         auto* notes = t.widget<QPlainTextEdit>(12);
         notes->setFocus();
         QTest::keyClicks(notes, "Medic");
         t.widget<QLineEdit>(2)->setFocus();
       },
       expected(Kind::Type, 12, 0, "Medic")},
      {"the close box", [](DesktopInputTest& t) { t.host.window(t.window->id())->close(); },
       expected(Kind::Close, 0)},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    inputs.clear();
    c.act(*this);
    ASSERT_TRUE(pumpUntil([&] { return !inputs.empty(); })) << "no input";
    // The last input is the action's own (a double click selects its row first).
    const rw::Input& input = inputs.back();
    EXPECT_EQ(input.kind, c.expected.kind);
    EXPECT_EQ(input.window, window->id());
    EXPECT_EQ(input.control, c.expected.control);
    EXPECT_EQ(input.row, c.expected.row);
    EXPECT_EQ(input.text, c.expected.text);
    EXPECT_EQ(input.key, c.expected.key);
  }
  // The close box only asks: the window stays until the program closes it.
  EXPECT_TRUE(host.window(window->id())->isVisible());
}

// What the user does in an entry or a text box, and the inputs it gives, in order. The
// window takes Ctrl+H from every control.
TEST_F(DesktopInputTest, EnteringAControlAndTheKeysOfEntriesAndTextBoxes) {
  window->addAlertKey(rw::kKeyCtrl + 'H');
  window->publish();
  ASSERT_TRUE(shows(window->id(), window->snapshot()->version));
  const int ctrlH = rw::kKeyCtrl + 'H';
  const struct {
    const char* name;
    std::function<void(DesktopInputTest&)> act;
    std::vector<rw::Input> expected;
  } cases[] = {
      {"a click into an entry",
       [](DesktopInputTest& t) { QTest::mouseClick(t.widget<QLineEdit>(2), Qt::LeftButton); },
       {expected(Kind::Focus, 2)}},
      {"a click on a row of a list",
       [](DesktopInputTest& t) {
         auto* list = t.widget<QTableView>(1);
         const QRect row = list->visualRect(list->model()->index(1, 0));
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
       },
       {expected(Kind::Focus, 1), expected(Kind::Select, 1, 2)}},
      {"Tab from the entry, Shift+Tab back",
       [](DesktopInputTest& t) {
         t.widget<QLineEdit>(2)->setFocus();
         QTest::keyClick(t.widget<QLineEdit>(2), Qt::Key_Tab);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
       },
       {expected(Kind::Focus, 3), expected(Kind::Focus, 2)}},
      {"typing into an entry, then Enter",
       [](DesktopInputTest& t) {
         auto* entry = t.widget<QLineEdit>(2);
         entry->setFocus();
         entry->selectAll();
         QTest::keyClicks(entry, "Baker");
         QTest::keyClick(entry, Qt::Key_Return);
       },
       {expected(Kind::Type, 2, 0, "Baker"), expected(Kind::Key, 2, 0, "", rw::kKeyEnter)}},
      {"the window's key in an entry, after typing",
       [](DesktopInputTest& t) {
         auto* entry = t.widget<QLineEdit>(2);
         entry->setFocus();
         QTest::keyClicks(entry, "x");
         QTest::keyClick(entry, Qt::Key_H, Qt::ControlModifier);
       },
       {expected(Kind::Type, 2, 0, "Bakerx"), expected(Kind::Key, 2, 0, "", ctrlH)}},
      {"the window's key in a text box",
       [](DesktopInputTest& t) {
         t.widget<QPlainTextEdit>(12)->setFocus();
         QTest::keyClick(t.widget<QPlainTextEdit>(12), Qt::Key_H, Qt::ControlModifier);
       },
       {expected(Kind::Key, 12, 0, "", ctrlH)}},
      {"Tab in a text box moves on to the next control, the list round the window",
       [](DesktopInputTest& t) {
         t.widget<QPlainTextEdit>(12)->setFocus();
         QTest::keyClick(t.widget<QPlainTextEdit>(12), Qt::Key_Tab);
       },
       {expected(Kind::Focus, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inputs.clear();
    c.act(*this);
    ASSERT_TRUE(pumpUntil([&] { return inputs.size() >= c.expected.size(); })) << "no input";
    QTest::qWait(20);
    ASSERT_EQ(inputs.size(), c.expected.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(inputs[i].kind, c.expected[i].kind) << i;
      EXPECT_EQ(inputs[i].control, c.expected[i].control) << i;
      EXPECT_EQ(inputs[i].row, c.expected[i].row) << i;
      EXPECT_EQ(inputs[i].text, c.expected[i].text) << i;
      EXPECT_EQ(inputs[i].key, c.expected[i].key) << i;
    }
  }
  // The window's key never edits the entry or the text box, nor Tab the text box.
  EXPECT_EQ(widget<QLineEdit>(2)->text(), QStringLiteral("Bakerx"));
  EXPECT_EQ(widget<QPlainTextEdit>(12)->toPlainText(), QString());
}

// The button Enter presses shows as the window's default button, and no other does.
TEST_F(DesktopInputTest, TheDefaultButtonShows) {
  auto* ok = widget<QPushButton>(3);
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isDefault());
  for (int button : {3, 0}) {
    window->window().defaultButton = button;
    window->publish();
    ASSERT_TRUE(shows(window->id(), window->snapshot()->version));
    EXPECT_EQ(ok->isDefault(), button == 3) << button;
  }
}

TEST_F(DesktopInputTest, TheDropListOnTheSecondTab) {
  auto* team = widget<QComboBox>(8);
  auto* active = widget<QCheckBox>(6);
  ASSERT_NE(team, nullptr);
  EXPECT_FALSE(team->isVisible());
  EXPECT_TRUE(active->isVisible());
  widget<QTabWidget>(4)->setCurrentIndex(1);
  // What lies on a tab shows with its tab, at once.
  EXPECT_TRUE(team->isVisible());
  EXPECT_FALSE(active->isVisible());
  inputs.clear();
  team->setFocus();
  QTest::keyClick(team, Qt::Key_Down);
  ASSERT_TRUE(pumpUntil([&] { return !inputs.empty(); }));
  EXPECT_EQ(inputs.front().kind, Kind::Select);
  EXPECT_EQ(inputs.front().control, 8);
  EXPECT_EQ(inputs.front().row, 1);

  // The rows it drops down stand under the format's header, in the header's colours, and
  // take the field's own colours.
  auto* view = qobject_cast<QTreeView*>(team->view());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->isHeaderHidden());
  EXPECT_EQ(team->model()->headerData(0, Qt::Horizontal), QStringLiteral("Teams"));
  EXPECT_EQ(view->header()->palette().color(QPalette::Button), QColor(0xDC, 0xDC, 0xDC));
  EXPECT_EQ(view->header()->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
  EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0x29, 0x29, 0x29));
  EXPECT_EQ(view->palette().color(QPalette::Text), QColor(0xFF, 0xFF, 0xFF));
  team->showPopup();
  QTest::qWait(50);
  EXPECT_TRUE(view->window()->grab().save(screenshotPath("drop-list-popup.png")));
  team->hidePopup();
}

TEST_F(DesktopInputTest, SnapshotsUpdateTheSameWidgets) {
  auto* list = widget<QTableView>(1);
  auto* entry = widget<QLineEdit>(2);
  auto* prompt = widget<QLabel>(13);
  ASSERT_NE(list, nullptr);
  const QAbstractItemModel* model = list->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal), QStringLiteral("Last Name"));
  EXPECT_EQ(model->headerData(1, Qt::Horizontal), QStringLiteral("First Name"));
  EXPECT_EQ(model->index(1, 1).data(), QStringLiteral("Bob"));
  EXPECT_EQ(list->currentIndex().row(), 0);
  EXPECT_EQ(entry->text(), QStringLiteral("Adams"));
  EXPECT_EQ(prompt->text(), QStringLiteral("Last & first:"));
  EXPECT_EQ(prompt->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0x00));
  EXPECT_TRUE(host.window(window->id())->grab().save(screenshotPath("controls.png")));

  auto rows = std::make_shared<rw::ListRows>();
  rows->cells = {{"Dunn", "Dora"}, {"Evans", "Eve"}};
  window->state(1).rows = rows;
  window->state(1).selected = 2;
  window->state(2).value = "Dunn";
  window->state(3).hidden = true;
  window->state(12).disabled = true;
  window->window().title = "Inputs again";
  window->window().focus = 2;
  window->publish();
  ASSERT_TRUE(shows(window->id(), window->snapshot()->version));

  EXPECT_EQ(widget<QTableView>(1), list);
  EXPECT_EQ(widget<QLineEdit>(2), entry);
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(list->currentIndex().row(), 1);
  EXPECT_EQ(entry->text(), QStringLiteral("Dunn"));
  EXPECT_FALSE(widget<QWidget>(3)->isVisible());
  EXPECT_FALSE(widget<QWidget>(12)->isEnabled());
  EXPECT_EQ(host.window(window->id())->windowTitle(), QStringLiteral("Inputs again"));
  EXPECT_EQ(host.window(window->id())->focusWidget(), entry);
  // Applying a snapshot is not the user's doing.
  EXPECT_TRUE(inputs.empty());
}

TEST_F(DesktopInputTest, AWindowCalledOverAnotherTakesItsInput) {
  rw::Window called(structures.front(), "Called");
  called.open();  // on this thread: the window under it takes no input meanwhile
  ASSERT_TRUE(shows(window->id(), window->snapshot()->version));
  ASSERT_TRUE(shows(called.id()));
  auto* sub = qobject_cast<QMdiSubWindow*>(host.window(window->id()));
  ASSERT_NE(sub, nullptr);
  EXPECT_FALSE(sub->widget()->isEnabled());
  called.close();
  ASSERT_TRUE(pumpUntil([&] { return host.window(called.id()) == nullptr; }));
  ASSERT_TRUE(shows(window->id(), window->snapshot()->version));
  EXPECT_TRUE(sub->widget()->isEnabled());
}

TEST_F(DesktopInputTest, MovingAWindowTellsWhereInDialogUnits) {
  QWidget* sub = host.window(window->id());
  const desktop::DialogUnits units = desktop::DialogUnits::of(widget<QWidget>(2)->font());
  sub->move(units.toX(40), units.toY(30));
  ASSERT_TRUE(pumpUntil([&] { return !inputs.empty(); }));
  const rw::Input& placed = inputs.back();
  EXPECT_EQ(placed.kind, Kind::Placed);
  EXPECT_EQ(placed.at.x, 40);
  EXPECT_EQ(placed.at.y, 30);
  EXPECT_EQ(placed.at.width, 300);
  EXPECT_EQ(placed.at.height, 170);
  EXPECT_FALSE(placed.maximized);
}

// The real program on the desktop host, in a fresh working folder.
class ProgramOnTheDesktop : public DesktopHostTest {
 public:
  void SetUp() override {
    DesktopHostTest::SetUp();
    dict::installThreadHooks();
  }
  void TearDown() override {
    // Ended whatever a failed test left open.
    if (program.joinable()) {
      for (QMdiSubWindow* about : aboutWindows()) closeAbout(about);
      if (!exitProgram()) ADD_FAILURE() << "the program did not end";
    }
    DesktopHostTest::TearDown();
  }

  // Starts the program; true once its frame shows the toolbar.
  bool start() {
    ended = false;
    program = std::thread([this] {
      rt::thread::runMain([] { shell::mainProgram(shell::Main); });
      ended = true;
    });
    return pumpUntil([&] { return toolbarButton("About") && toolbarButton("Exit"); });
  }
  // Waits for the program to end, whatever happened: a hung program is a failure, not a hung
  // test.
  bool finish() {
    if (!pumpUntil([&] { return ended.load(); })) {
      program.detach();
      return false;
    }
    program.join();
    return pumpUntil([&] { return host.frame() == nullptr; });
  }
  bool exitProgram() {
    QToolButton* exit = toolbarButton("Exit");
    if (exit) QTest::mouseClick(exit, Qt::LeftButton);
    return finish();
  }

  QToolButton* toolbarButton(const char* text) {
    QMainWindow* main = host.frame();
    if (!main) return nullptr;
    for (QToolButton* button : main->findChildren<QToolButton*>()) {
      if (button->isVisibleTo(main) && button->text() == QString::fromUtf8(text)) return button;
    }
    return nullptr;
  }
  bool press(const char* text) {
    QToolButton* button = toolbarButton(text);
    if (!button) return false;
    // A user waits for a frame busy with a window of its own thread (the light scheme's)
    // before clicking: a click on the disabled toolbar is lost.
    clickWhenEnabled(button);
    return true;
  }
  // Switches to the light scheme and waits for its toolbar.
  bool lightMode() {
    return press("Light Mode") && pumpUntil([&] { return toolbarButton("Dark Mode") != nullptr; });
  }
  // The About windows shown, in the order they opened.
  QList<QMdiSubWindow*> aboutWindows() {
    QList<QMdiSubWindow*> shown;
    QMdiArea* area = host.documentArea();
    if (!area) return shown;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
      if (sub->isVisible() && sub->windowTitle() == QStringLiteral("About Crew Ledger")) {
        shown << sub;
      }
    }
    return shown;
  }
  // Presses "About" and waits for one more About window; null when none came.
  QMdiSubWindow* openAbout() {
    const qsizetype before = aboutWindows().size();
    if (!press("About") || !pumpUntil([&] { return aboutWindows().size() > before; })) {
      return nullptr;
    }
    return aboutWindows().back();
  }
  bool closeAbout(QMdiSubWindow* about) {
    QAbstractButton* close = nullptr;
    for (QAbstractButton* button : about->findChildren<QAbstractButton*>()) {
      if (button->toolTip() == QStringLiteral("Cancel Operation")) close = button;
    }
    if (!close) return false;
    const qsizetype before = aboutWindows().size();
    QTest::mouseClick(close, Qt::LeftButton);
    return pumpUntil([&] { return aboutWindows().size() < before; });
  }
  // A window's place as ./crewledger.INI keeps it: XPos and YPos.
  static QPoint stored(const char* procedure) {
    fw::IniManager ini;
    ini.init("crewledger.INI");
    return QPoint(std::stoi(ini.fetch(procedure, "XPos", "-1")),
                  std::stoi(ini.fetch(procedure, "YPos", "-1")));
  }
  // Where the user's moves have settled: the host tells the program a little after the last.
  static void settle() { QTest::qWait(400); }
  void screenshot(const char* name) {
    QMainWindow* main = host.frame();
    // The pointer off the toolbar, so that no button shows as under it.
    QTest::mouseMove(main, QPoint(main->width() - 2, main->height() / 2));
    QTest::qWait(50);
    EXPECT_TRUE(main->grab().save(screenshotPath(name))) << name;
  }

  testsupport::TempDir folder;
  std::atomic<bool> ended{false};
  std::thread program;
};

// Centred in the frame's document area, to a dialog unit: a window is placed on their grid.
bool centredIn(const QMdiArea& area, const QWidget& window) {
  const QSize room = area.viewport()->size();
  const QPoint middle((room.width() - window.width()) / 2, (room.height() - window.height()) / 2);
  const QPoint off = window.pos() - middle;
  return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2;
}

// The frame with its clock, the About window on a thread of its own, and Exit ending the
// program.
TEST_F(ProgramOnTheDesktop, TheProgramRunsOnTheDesktop) {
  ASSERT_TRUE(start()) << "the frame never showed its toolbar";
  QMainWindow* main = host.frame();
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Crew Ledger"));
  const QList<QLabel*> zones = main->statusBar()->findChildren<QLabel*>();
  ASSERT_GE(zones.size(), 4);
  EXPECT_TRUE(pumpUntil([&] { return zones[2]->text().contains(QStringLiteral(", ")); }))
      << "no date in the status bar";

  QMdiSubWindow* about = openAbout();
  ASSERT_NE(about, nullptr) << "no About window";
  screenshot("program.png");
  EXPECT_TRUE(closeAbout(about)) << "the About window stayed";
  EXPECT_TRUE(exitProgram()) << "Exit did not end the program";
}

// A centred window is stored where it showed, and opens there again; so does every About
// opened while another shows. In both schemes: the dark About on threads of its own, the light
// one on the frame's thread.
TEST_F(ProgramOnTheDesktop, ACentredWindowOpensWhereItClosedUnmoved) {
  struct Scheme {
    const char* procedure;
    bool light;
    const char* centred;
    const char* reopened;
  };
  const Scheme schemes[] = {
      {"about", false, "about-centred-dark.png", "about-reopened-dark.png"},
      {"about2", true, "about-centred-light.png", "about-reopened-light.png"},
  };
  ASSERT_TRUE(start());
  QMdiArea* area = host.documentArea();
  for (const Scheme& scheme : schemes) {
    SCOPED_TRACE(scheme.procedure);
    if (scheme.light) {
      ASSERT_TRUE(lightMode());
    }
    QMdiSubWindow* first = openAbout();
    ASSERT_NE(first, nullptr);
    const QPoint centre = first->pos();
    EXPECT_TRUE(centredIn(*area, *first)) << centre.x() << "," << centre.y();
    screenshot(scheme.centred);
    settle();  // the program has learnt the place by now
    EXPECT_EQ(first->pos(), centre) << "the window moved by itself";
    if (!scheme.light) {
      // A second one while the first shows: centred as well, not in the corner.
      QMdiSubWindow* second = openAbout();
      ASSERT_NE(second, nullptr);
      settle();
      EXPECT_EQ(second->pos(), centre);
      ASSERT_TRUE(closeAbout(second));
    }
    const desktop::DialogUnits units = desktop::DialogUnits::of(first->font());
    ASSERT_TRUE(closeAbout(first));
    // The window goes from the screen a moment before its procedure stores where it was.
    ASSERT_TRUE(pumpUntil([&] { return stored(scheme.procedure) != QPoint(-1, -1); }));
    EXPECT_EQ(stored(scheme.procedure), QPoint(units.fromX(centre.x()), units.fromY(centre.y())));

    QMdiSubWindow* again = openAbout();
    ASSERT_NE(again, nullptr);
    settle();
    EXPECT_EQ(again->pos(), centre) << "not where it closed";
    screenshot(scheme.reopened);
    ASSERT_TRUE(closeAbout(again));
  }
  EXPECT_TRUE(exitProgram());
}

// The user moves the frame while the light About runs on the frame's thread and the frame takes
// no input: the frame stays where it was put, and Exit stores that place.
TEST_F(ProgramOnTheDesktop, AMoveOfAWindowThatTakesNoInputIsKept) {
  ASSERT_TRUE(start());
  QMainWindow* main = host.frame();
  ASSERT_TRUE(lightMode());
  QMdiSubWindow* about = openAbout();
  ASSERT_NE(about, nullptr);
  ASSERT_FALSE(toolbarButton("About")->isEnabled()) << "the frame should take no input now";
  const QPoint putAt = main->geometry().topLeft() + QPoint(37, 23);
  main->move(main->pos() + QPoint(37, 23));
  ASSERT_TRUE(pumpUntil([&] { return main->geometry().topLeft() == putAt; }));
  // Closed before the host has told the program of the move, and again after it has.
  ASSERT_TRUE(closeAbout(about));
  settle();
  EXPECT_EQ(main->geometry().topLeft(), putAt) << "the frame snapped back";

  const QPoint second = putAt + QPoint(-20, 15);
  about = openAbout();
  ASSERT_NE(about, nullptr);
  main->move(main->pos() + QPoint(-20, 15));
  settle();
  ASSERT_TRUE(closeAbout(about));
  settle();
  EXPECT_EQ(main->geometry().topLeft(), second) << "the frame snapped back";

  const desktop::DialogUnits units = desktop::DialogUnits::of(main->font());
  ASSERT_TRUE(exitProgram());
  EXPECT_EQ(stored("Main"), QPoint(units.fromX(second.x()), units.fromY(second.y())));
}

// Windows still open when the program ends close down first and store their positions.
TEST_F(ProgramOnTheDesktop, ExitStoresThePositionsOfTheWindowsStillOpen) {
  ASSERT_TRUE(start());
  QMdiSubWindow* about = openAbout();
  ASSERT_NE(about, nullptr);
  about->move(30, 20);
  settle();
  const desktop::DialogUnits units = desktop::DialogUnits::of(about->font());
  ASSERT_TRUE(exitProgram());
  EXPECT_EQ(stored("about"), QPoint(units.fromX(30), units.fromY(20)));
}

// A stored place off every screen (a monitor since unplugged, a hand-edited file) or a size
// larger than the screen: the frame and the About window open where the user can reach them,
// and that place is what is stored next.
TEST_F(ProgramOnTheDesktop, AStoredPlaceOffTheScreensIsNotRestored) {
  {
    std::ofstream ini("crewledger.INI");
    ini << "[Main]\nMaximize=No\nMinimize=No\nXPos=90000\nYPos=90000\nWidth=99999\n"
           "Height=99999\n[about]\nXPos=-4000\nYPos=3000\n";
  }
  ASSERT_TRUE(start());
  QMainWindow* main = host.frame();
  const QRect screen = main->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(main->geometry().topLeft())) << "the frame is out of reach";
  EXPECT_LE(main->width(), screen.width());
  EXPECT_LE(main->height(), screen.height());
  QMdiSubWindow* about = openAbout();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(centredIn(*host.documentArea(), *about));
  ASSERT_TRUE(closeAbout(about));
  const QPoint frameAt = main->geometry().topLeft();
  const desktop::DialogUnits units = desktop::DialogUnits::of(main->font());
  ASSERT_TRUE(exitProgram());
  EXPECT_EQ(stored("Main"), QPoint(units.fromX(frameAt.x()), units.fromY(frameAt.y())));
}

// Whether a stored place is kept: the room is a screen (or the frame's document area) of
// 1000 by 700 pixels at 0, 0.
TEST(Placement, AStoredPlaceIsKeptOnlyWhereTheUserCanReachIt) {
  const QRect room(0, 0, 1000, 700);
  const struct Case {
    const char* name;
    QRect wanted;
    std::optional<QRect> placed;  // none: the window opens at its first position
  } cases[] = {
      {"well inside", {100, 50, 400, 300}, QRect(100, 50, 400, 300)},
      {"half off the right edge", {800, 50, 400, 300}, QRect(800, 50, 400, 300)},
      {"its title bar just on the screen", {968, 667, 400, 300}, QRect(968, 667, 400, 300)},
      {"too little of its title bar", {969, 10, 400, 300}, std::nullopt},
      {"too near the bottom", {10, 668, 400, 300}, std::nullopt},
      {"its title bar above the screen", {100, -1, 400, 300}, std::nullopt},
      {"left of the screen", {-400, 10, 400, 300}, std::nullopt},
      {"far off", {90000, 90000, 400, 300}, std::nullopt},
      {"larger than the screen", {0, 0, 32767, 32767}, QRect(0, 0, 1000, 700)},
      {"a narrow window, all on the screen", {990, 10, 10, 10}, QRect(990, 10, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktop::fitted(c.wanted, {room}), c.placed);
  }
  // The second of two screens side by side.
  const QList<QRect> screens{room, QRect(1000, 0, 1920, 1080)};
  EXPECT_EQ(desktop::fitted(QRect(1500, 900, 800, 600), screens), QRect(1500, 900, 800, 600));
  EXPECT_EQ(desktop::fitted(QRect(1500, 200, 4000, 3000), screens), QRect(1500, 200, 1920, 1080));
  // A child window: no larger than the screen, whatever its room.
  EXPECT_EQ(desktop::fitted(QRect(10, 10, 4000, 3000), {room}, QSize(1920, 1080)),
            QRect(10, 10, 1920, 1080));
}

// Message boxes of each kind the program shows, answered by the user.
struct BoxCase {
  const char* name;
  rt::MessageBox box;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
  QMessageBox::StandardButton click;
  rt::Button answer;
};

TEST_F(DesktopHostTest, AMessageBoxBlocksItsThreadUntilAnswered) {
  const BoxCase cases[] = {
      {"question",
       {"Confirm Delete", "Are you sure you want to delete the highlighted record?",
        rt::BoxIcon::Question, rt::kButtonYes | rt::kButtonNo, rt::kButtonYes},
       QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes,
       QMessageBox::No,
       rt::kButtonNo},
      {"notice on three lines",
       {"Record Insert Error",
        "An error was experienced during the creation of a record.\nFile: "
        "ORDERS\nError: Disk full (5).",
        rt::BoxIcon::Warning, rt::kButtonOk, rt::kButtonOk},
       QMessageBox::Ok,
       QMessageBox::Ok,
       QMessageBox::Ok,
       rt::kButtonOk},
      {"save with cancel the default",
       {"Save Record", "Do you want to save the changes to this record?", rt::BoxIcon::Question,
        rt::kButtonYes | rt::kButtonNo | rt::kButtonCancel, rt::kButtonCancel},
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Cancel,
       QMessageBox::Yes,
       rt::kButtonYes},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<unsigned> answer{999};
    std::thread program([&] { answer = host.showMessage(c.box); });
    QMessageBox* box = nullptr;
    const bool opened = pumpUntil([&] {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box != nullptr;
    });
    if (!opened) {
      program.detach();
      FAIL() << "no message box";
    }
    EXPECT_EQ(box->windowTitle(), QString::fromStdString(c.box.title));
    EXPECT_EQ(box->text(), QString::fromStdString(c.box.text));
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
    EXPECT_EQ(answer.load(), 999u) << "answered before the user did";
    box->button(c.click)->click();
    program.join();
    EXPECT_EQ(answer.load(), static_cast<unsigned>(c.answer));
  }
}

TEST_F(DesktopHostTest, ThePrinterSetUpTellsWhetherItWasConfirmed) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    std::atomic<int> result{-1};
    std::thread program([&] { result = host.printSetup() ? 1 : 0; });
    QPrintDialog* dialog = nullptr;
    const bool opened = pumpUntil([&] {
      dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      return dialog != nullptr;
    });
    if (!opened) {
      program.detach();
      FAIL() << "no printer set-up dialog";
    }
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print Setup"));
    if (confirm) {
      dialog->accept();
    } else {
      dialog->reject();
    }
    program.join();
    EXPECT_EQ(result.load(), confirm ? 1 : 0);
  }
}

// A calendar blocks its thread until the user chooses a date or closes it; it opens at the
// date asked, with weeks from Sunday and red weekends.
TEST_F(DesktopHostTest, TheCalendarAnswersTheDateChosen) {
  const struct Case {
    const char* name;
    bool selectOnClose;
    bool pressOk;
    bool chosen;
  } cases[] = {
      {"OK takes the highlighted day", true, true, true},
      {"Cancel chooses nothing", true, false, false},
      {"OK without select on close chooses nothing", false, true, false},
  };
  const std::int32_t start = rt::dayNumber(2024, 6, 10);
  const std::int32_t picked = rt::dayNumber(2024, 6, 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::CalendarRequest request;
    request.title = "Select a Date";
    request.start = start;
    request.selectOnClose = c.selectOnClose;
    std::atomic<bool> done{false};
    rt::CalendarAnswer answer{true, -1};
    std::thread program([&] {
      answer = host.showCalendar(request);
      done = true;
    });
    desktop::CalendarDialog* dialog = nullptr;
    if (!pumpUntil([&] {
          dialog = qobject_cast<desktop::CalendarDialog*>(QApplication::activeModalWidget());
          return dialog != nullptr;
        })) {
      program.detach();
      FAIL() << "no calendar";
    }
    EXPECT_FALSE(done.load()) << "answered before the user did";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a Date"));
    QCalendarWidget* calendar = dialog->calendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 6, 10));
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Wednesday).foreground().color(), QColor(Qt::black));
    if (c.pressOk) {
      EXPECT_TRUE(dialog->grab().save(screenshotPath("calendar.png")));
    }
    calendar->setSelectedDate(QDate(2024, 6, 15));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(c.pressOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    program.join();
    const rt::CalendarAnswer expected =
        c.chosen ? rt::CalendarAnswer{true, picked} : rt::CalendarAnswer{};
    EXPECT_EQ(answer, expected);
  }
}

// The program ends while one of its threads waits for a box: the thread gets no answer and the
// box goes away.
TEST_F(DesktopHostTest, TheEndOfTheProgramReleasesABoxNobodyAnswered) {
  std::promise<void> boxShown;
  std::atomic<unsigned> answer{999};
  std::atomic<bool> started{false};
  std::thread program([&] {
    started = rt::thread::runMain([&] {
      const int second = rt::thread::start(
          [&] {
            answer = host.showMessage({"Notice", "Waiting", rt::BoxIcon::None});
          },
          0);
      if (second == 0) return;
      boxShown.get_future().wait();
    });
  });
  const bool opened = pumpUntil([] { return QApplication::activeModalWidget() != nullptr; });
  boxShown.set_value();
  ASSERT_TRUE(opened) << "no message box";
  ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  program.join();
  EXPECT_TRUE(started.load());
  EXPECT_EQ(answer.load(), static_cast<unsigned>(rt::kButtonNone));
}

TEST(DialogUnits, ForeignFontsGetAMetricCompatibleStandIn) {
  const QFont font = desktop::makeFont({"Microsoft Sans Serif", 10, false, false}, QFont());
  EXPECT_TRUE(font.family() == QStringLiteral("Liberation Sans") ||
              font.family() == QStringLiteral("DejaVu Sans"))
      << font.family().toStdString();
  const desktop::DialogUnits units = desktop::DialogUnits::of(font);
  // A 10-point sans serif at the usual resolution: characters about 7 pixels wide, 16 high.
  EXPECT_GT(units.x, 1.2);
  EXPECT_LT(units.x, 2.5);
  EXPECT_GT(units.y, 1.5);
  EXPECT_LT(units.y, 3.0);
  for (const rw::Rect r : {rw::Rect{0, 0, 62, 15}, rw::Rect{40, 30, 273, 124}}) {
    const rw::Rect back = units.fromPixels(units.toPixels(r));
    EXPECT_EQ(back.x, r.x);
    EXPECT_EQ(back.y, r.y);
    EXPECT_EQ(back.width, r.width);
    EXPECT_EQ(back.height, r.height);
  }
}

// Exported workbooks go to the user's documents folder, made when it is missing.
TEST_F(DesktopHostTest, TheDocumentsFolderIsTheUsersAndIsMadeWhenMissing) {
  char pattern[] = "/tmp/desktop_home_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const QByteArray home = qgetenv("HOME");
  const QByteArray documents = qgetenv("XDG_DOCUMENTS_DIR");
  qputenv("HOME", pattern);
  qunsetenv("XDG_DOCUMENTS_DIR");
  const std::string folder = host.documentsFolder();
  qputenv("HOME", home);
  if (!documents.isEmpty()) qputenv("XDG_DOCUMENTS_DIR", documents);
  EXPECT_EQ(folder, std::string(pattern) + "/Documents");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::remove_all(pattern);
}

// A saved workbook counts as opened only when a program took it: an opener that finds no
// program, or no opener at all, answers false, so that the user is told where the file is.
TEST_F(DesktopHostTest, OpeningADocumentTellsWhetherAProgramTookIt) {
  char pattern[] = "/tmp/desktop_opener_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string document = folder + "/Courses 2024-03-14 10.00.00.xlsx";
  std::ofstream(document) << "workbook";
  const QByteArray path = qgetenv("PATH");
  const QByteArray browser = qgetenv("BROWSER");
  const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
  // The opener on the path is the case's alone (xdg-open answers 3 or 4 when nothing opened).
  qputenv("PATH", QByteArray(pattern));
  qunsetenv("BROWSER");
  qunsetenv("DEFAULT_BROWSER");
  const struct Case {
    const char* name;
    const char* opener;  // the body of the xdg-open script; null: none
    bool opened;
  } cases[] = {
      {"a program took it", "[ \"$1\" = \"$DOCUMENT\" ] && exit 0; exit 5", true},
      {"no program for the document", "exit 3", false},
      {"no opener", nullptr, false},
  };
  qputenv("DOCUMENT", QByteArray::fromStdString(document));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = folder + "/xdg-open";
    std::filesystem::remove(script);
    if (c.opener) {
      std::ofstream(script) << "#!/bin/sh\n" << c.opener << "\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::atomic<int> result{-1};
    std::thread program([&] { result = host.openDocument(document) ? 1 : 0; });
    const bool answered = pumpUntil([&] { return result.load() != -1; });
    if (!answered) {
      program.detach();
      FAIL() << "no answer";
    }
    program.join();
    EXPECT_EQ(result.load(), c.opened ? 1 : 0);
  }
  qputenv("PATH", path);
  if (!browser.isEmpty()) qputenv("BROWSER", browser);
  if (!defaultBrowser.isEmpty()) qputenv("DEFAULT_BROWSER", defaultBrowser);
  qunsetenv("DOCUMENT");
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  // No display needed: the widgets draw into memory.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
