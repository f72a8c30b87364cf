// Window models on program threads: the event loop, inputs from the host, windows called over
// others, events posted to other threads, timers on the program's clock, snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "runtime/window/window.h"

namespace {

namespace th = rt::thread;
namespace w = rt::window;
using Kind = w::Input::Kind;
using Lines = std::vector<std::string>;

// Each value is the control number testStructure gives, one more than the control's position among
// its add calls, so this list and those calls must stay in the same order.
enum Control {
  kOk = 1,
  kName,
  kList,
  kSheet,
  kTab1,
  kTab2,
  kCheck,
  kOption,
  kRadio1,
  kRadio2,
  kDrop,
  kOff,
  kOpenForm,
  kStartThread,
};

// Built once and returned by reference; snapshots point at this single instance, which the open
// test checks by address.
const w::WindowStructure& testStructure() {
  static const w::WindowStructure structure = [] {
    w::WindowStructure s;
    s.module = "test$window";
    s.label = "TESTWINDOW";
    s.title = "Members";
    s.icon = "images\\alarm2.ico";
    s.at = {10, 20, 200, 100};
    s.statusZones = {100, 100};
    // Numbers each control by its position, so parent values such as kSheet and kOption name
    // controls added earlier; the returned pointer is used at once, before the next push_back.
    const auto add = [&s](w::ControlType type, std::string use, int parent = 0) {
      w::ControlDef def;
      def.number = static_cast<int>(s.controls.size()) + 1;
      def.type = type;
      def.use = std::move(use);
      def.parent = parent;
      s.controls.push_back(std::move(def));
      return &s.controls.back();
    };
    add(w::ControlType::Button, "?OK")->text = "OK";
    add(w::ControlType::Entry, "?NAME");
    add(w::ControlType::List, "?LIST");
    add(w::ControlType::Sheet, "?SHEET");
    add(w::ControlType::Tab, "?TAB1", kSheet);
    add(w::ControlType::Tab, "?TAB2", kSheet);
    add(w::ControlType::Check, "?CHECK");
    add(w::ControlType::Option, "?OPTION");
    add(w::ControlType::Radio, "?RADIO1", kOption)->choices = {"A"};
    add(w::ControlType::Radio, "?RADIO2", kOption)->choices = {"B"};
    add(w::ControlType::DropList, "?DROP")->choices = {"Red", "Green"};
    // Disabled from the start, so a press on it gives no event and changes nothing.
    add(w::ControlType::Button, "?OFF")->disabled = true;
    add(w::ControlType::Button, "?OPENFORM");
    add(w::ControlType::Button, "?STARTTHREAD");
    return s;
  }();
  return structure;
}

// Records what the program shows; every call may come from any program thread.
class FakeHost : public rt::Host {
 public:
  // Answers every message box with its own default button, since no user is there to choose.
  rt::Button showMessage(const rt::MessageBox& box) override { return box.defaultButton; }
  void showWindow(std::shared_ptr<const w::WindowSnapshot> snapshot) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(snapshot));
  }
  void closeWindow(int id) override {
    std::lock_guard lock(mutex_);
    closed_.push_back(id);
  }
  std::size_t shownCount() const {
    std::lock_guard lock(mutex_);
    return shown_.size();
  }
  std::vector<int> closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // The newest snapshot of the procedure's window.
  std::shared_ptr<const w::WindowSnapshot> latest(std::string_view procedure) const {
    std::lock_guard lock(mutex_);
    // Scans from the newest snapshot back, so a window shown several times gives its latest state;
    // nullptr when the procedure never showed a window, which idOf turns into 0.
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
      if ((*it)->procedure == procedure) return *it;
    }
    return nullptr;
  }

 private:
  mutable std::mutex mutex_;
  // Every snapshot shown, oldest first; older ones are kept so tests can compare them with newer
  // ones.
  std::vector<std::shared_ptr<const w::WindowSnapshot>> shown_;
  std::vector<int> closed_;
};

// What the program's windows received, one line per event: "Main EVENT:Accepted ?OK".
class Journal {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  Lines lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines added since the journal had `from` of them.
  Lines since(std::size_t from) const {
    Lines all = lines();
    // Clamping from to the current size gives an empty list rather than an out-of-range iterator
    // when the journal was cleared after the count was taken.
    return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }
  std::size_t size() const { return lines().size(); }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  Lines lines_;
};

// Builds a journal line from procedure and event name, then adds the field's use, the key code and
// the typed text, each only when non-zero or non-empty.
std::string describe(const w::Window& window) {
  std::string line = window.procedure() + " " + std::string(w::eventName(window.event()));
  if (window.field() != 0) line += " " + window.state(window.field()).def->use;
  if (window.keyCode() != 0) line += " key=" + std::to_string(window.keyCode());
  if (!window.keyText().empty()) line += " text=" + window.keyText();
  return line;
}

// A procedure's window: what it does before it opens and on each event, after the journal
// has recorded the event. CloseWindow and CloseDown close it.
struct Script {
  // Called once with the built window just before open, for example to set a timer.
  std::function<void(w::Window&)> setup;
  // Called for every event except CloseWindow and CloseDown, after the journal line was added.
  std::function<void(w::Window&)> handle;
};

// Runs a window of the test structure on the calling thread until it closes. ?NAME is bound
// to a local that refuses the text "bad"; the list holds three rows; Delete is an alert key.
void runWindow(const std::string& procedure, Journal& journal, const Script& script = {}) {
  w::Window window(testStructure(), procedure);
  std::string name = "initial";
  // The setter's false makes the text "bad" a Rejected event and leaves name unchanged; any other
  // text is stored.
  window.bind(kName, {[&name] { return name; },
                      [&name](std::string_view typed) {
                        if (typed == "bad") return false;
                        name = std::string(typed);
                        return true;
                      }});
  // Copies the bound value into ?NAME before the window opens, so the first snapshot already shows
  // "initial".
  window.display();
  auto rows = std::make_shared<w::ListRows>();
  rows->cells = {{"Adams", "Alice"}, {"Baker", "Bob"}, {"Clark", "Cleo"}};
  window.state(kList).rows = std::move(rows);
  // Makes a Delete key on any control arrive as AlertKey instead of PreAlertKey.
  window.addAlertKey(w::kKeyDelete);
  if (script.setup) script.setup(window);
  window.open();
  while (window.accept()) {
    std::string line = describe(window);
    // The bound local is read after the event was handled, so an accepted "Adams" shows
    // bound=Adams and a refused "bad" still shows bound=initial.
    if (window.field() == kName) line += " bound=" + name;
    journal.add(std::move(line));
    // Closing here makes the next accept return false, which ends the loop; the script's handler
    // never sees these two events.
    if (window.event() == w::CloseWindow || window.event() == w::CloseDown) {
      window.close();
      continue;
    }
    if (script.handle) script.handle(window);
  }
  // Written after the loop, so it marks the return from a nested form's loop as well as the end of
  // a thread's window.
  journal.add(procedure + " ended");
}

bool accepted(const w::Window& window, int control) {
  // True only for an Accepted event on the given control.
  return window.event() == w::Accepted && window.field() == control;
}

class WindowThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::setHost(&host_); }
  void TearDown() override {
    if (runner_.joinable()) {
      // Close whatever the test left open on thread 1: the main program then returns.
      while (w::postToThread(1, w::CloseDown)) th::waitAllIdle();
      runner_.join();
    }
    rt::setHost(nullptr);
    // Keeps the set, frozen clock of the timer test from carrying into later tests.
    rt::resetClock();
  }

  // Runs `main` as the main program on its own OS thread, as under a host, and waits until
  // it is idle.
  void start(std::function<void()> main) {
    // The latch holds start until runMain has entered main, so waitAllIdle below finds thread 1
    // running instead of returning before it exists.
    std::latch begun(1);
    runner_ = std::thread([this, &begun, main = std::move(main)] {
      // ran_ is written on the runner thread and read only after join.
      ran_ = th::runMain([&begun, &main] {
        begun.count_down();
        main();
      });
    });
    begun.wait();
    th::waitAllIdle();
  }
  void startMain(Script script = {}) {
    start([this, script = std::move(script)] { runWindow("Main", journal_, script); });
  }
  // Waits until the program has ended; what runMain returned.
  bool join() {
    runner_.join();
    return ran_;
  }

  int idOf(std::string_view procedure) const {
    const auto snapshot = host_.latest(procedure);
    // 0 when the procedure has never shown a window.
    return snapshot != nullptr ? snapshot->id : 0;
  }
  bool act(std::string_view procedure, Kind kind, int control = 0, std::string text = {},
           int row = 0, int key = 0) {
    w::Input input;
    input.kind = kind;
    input.window = idOf(procedure);
    input.control = control;
    input.text = std::move(text);
    input.row = row;
    input.key = key;
    return act(input);
  }
  bool act(const w::Input& input) {
    // Waiting until every thread is idle lets the events this input caused be handled, and new
    // snapshots be sent, before the test looks.
    const bool delivered = w::deliver(input);
    th::waitAllIdle();
    return delivered;
  }

  FakeHost host_;
  Journal journal_;
  // Runs the main program; TearDown closes and joins it when a test left it running.
  std::thread runner_;
  bool ran_ = false;
};

TEST_F(WindowThreadTest, OpenPublishesAndCloseEndsTheLoop) {
  startMain();
  EXPECT_EQ(journal_.lines(), Lines{"Main EVENT:OpenWindow"});
  const auto shown = host_.latest("Main");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->thread, 1);
  EXPECT_EQ(shown->parent, 0);
  EXPECT_EQ(shown->structure, &testStructure());
  EXPECT_TRUE(shown->window.visible);
  EXPECT_TRUE(shown->window.acceptsInput);
  EXPECT_EQ(shown->window.title, "Members");
  EXPECT_EQ(shown->window.icon, "images\\alarm2.ico");
  EXPECT_EQ(shown->window.status.size(), 2u);
  ASSERT_EQ(shown->controls.size(), testStructure().controls.size());
  EXPECT_EQ(shown->control("?name")->value, "initial") << "shown from its binding";
  EXPECT_EQ(shown->control("?OK")->text, "OK");
  EXPECT_TRUE(shown->control(kOff)->disabled);
  EXPECT_EQ(shown->control("?SHEET")->selected, 1) << "a sheet starts on its first tab";
  EXPECT_EQ(shown->control("?NOSUCH"), nullptr);

  const int id = shown->id;
  // Activated arrives as GainFocus; Close arrives as CloseWindow, which ends Main's loop and with
  // it the main program, so runMain returns true.
  EXPECT_TRUE(act("Main", Kind::Activated));
  EXPECT_TRUE(act("Main", Kind::Close));
  EXPECT_TRUE(join()) << "the main program returned once its window closed";
  EXPECT_EQ(journal_.lines(), (Lines{"Main EVENT:OpenWindow", "Main EVENT:GainFocus",
                                     "Main EVENT:CloseWindow", "Main ended"}));
  EXPECT_EQ(host_.closed(), std::vector<int>{id});
  w::Input late;
  late.window = id;
  EXPECT_FALSE(w::deliver(late)) << "a closed window takes no input";
}

struct InputCase {
  std::string name;
  Kind kind;
  int control;
  std::string text;
  int row;
  int key;
  Lines events;  // after OpenWindow, without the procedure's name
  int checked;   // the control whose state is checked afterwards
  // Expected value and selection of the checked control in Main's latest snapshot.
  std::string value;
  int selected;
};

TEST_F(WindowThreadTest, InputsBecomeEventsAndChangeControls) {
  const std::string doubleClick = " key=" + std::to_string(w::kKeyMouseLeft2);
  // Worth tracing: a row past the three rows, the current tab or a missing tab give no event and
  // change nothing; pressing on ?TAB2 selects tab 2 of its sheet; pressing ?RADIO2 accepts its
  // parent ?OPTION with value "B", selection 2; a drop list choice gives NewSelection then
  // Accepted; the key 'A' typed as "a" is no alert key and arrives as PreAlertKey with key=65.
  const std::vector<InputCase> cases = {
      {"press", Kind::Press, kOk, "", 0, 0, {"EVENT:Accepted ?OK"}, kOk, "", 0},
      {"press disabled", Kind::Press, kOff, "", 0, 0, {}, kOff, "", 0},
      {"type",
       Kind::Type,
       kName,
       "Adams",
       0,
       0,
       {"EVENT:Accepted ?NAME bound=Adams"},
       kName,
       "Adams",
       0},
      {"type refused",
       Kind::Type,
       kName,
       "bad",
       0,
       0,
       {"EVENT:Rejected ?NAME bound=initial"},
       kName,
       "bad",
       0},
      {"select row", Kind::Select, kList, "", 2, 0, {"EVENT:NewSelection ?LIST"}, kList, "", 2},
      {"select beyond rows", Kind::Select, kList, "", 4, 0, {}, kList, "", 0},
      {"double click",
       Kind::DoubleClick,
       kList,
       "",
       3,
       0,
       {"EVENT:NewSelection ?LIST" + doubleClick},
       kList,
       "",
       3},
      {"choose tab",
       Kind::ChooseTab,
       kSheet,
       "",
       2,
       0,
       {"EVENT:NewSelection ?SHEET"},
       kSheet,
       "",
       2},
      {"choose tab by tab",
       Kind::ChooseTab,
       kTab2,
       "",
       0,
       0,
       {"EVENT:NewSelection ?SHEET"},
       kSheet,
       "",
       2},
      {"choose current tab", Kind::ChooseTab, kSheet, "", 1, 0, {}, kSheet, "", 1},
      {"choose missing tab", Kind::ChooseTab, kSheet, "", 3, 0, {}, kSheet, "", 1},
      {"check", Kind::Press, kCheck, "", 0, 0, {"EVENT:Accepted ?CHECK"}, kCheck, "1", 1},
      {"radio", Kind::Press, kRadio2, "", 0, 0, {"EVENT:Accepted ?OPTION"}, kOption, "B", 2},
      {"drop list",
       Kind::Select,
       kDrop,
       "",
       2,
       0,
       {"EVENT:NewSelection ?DROP", "EVENT:Accepted ?DROP"},
       kDrop,
       "Green",
       2},
      {"alert key",
       Kind::Key,
       kList,
       "",
       0,
       w::kKeyDelete,
       {"EVENT:AlertKey ?LIST key=" + std::to_string(w::kKeyDelete)},
       kList,
       "",
       0},
      {"other key",
       Kind::Key,
       kList,
       "a",
       0,
       'A',
       {"EVENT:PreAlertKey ?LIST key=65 text=a"},
       kList,
       "",
       0},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh main program, so no case sees state left by the one before.
    journal_.clear();
    startMain();
    EXPECT_TRUE(act("Main", c.kind, c.control, c.text, c.row, c.key));
    Lines expected;
    for (const std::string& event : c.events) expected.push_back("Main " + event);
    // since(1) skips the OpenWindow line that every fresh start writes.
    EXPECT_EQ(journal_.since(1), expected);
    const w::ControlState* state = host_.latest("Main")->control(c.checked);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->value, c.value);
    EXPECT_EQ(state->selected, c.selected);
    // Closes Main and joins the runner as the fixture does, then installs the host again for the
    // next case.
    TearDown();
    SetUp();
  }
}

TEST_F(WindowThreadTest, PlacingTheWindowGivesItsEvents) {
  struct Placement {
    w::Rect at;
    bool maximized, minimized;
    Lines events;
  };
  // Each placement is compared with the one before it: moving with the same size gives only Moved,
  // the same placement twice gives nothing, maximizing adds Moved and Sized, minimizing gives only
  // Iconized, and restoring from it moves and sizes the window back.
  const std::vector<Placement> placements = {
      {{30, 40, 200, 100}, false, false, {"EVENT:Moved"}},
      {{30, 40, 300, 150}, false, false, {"EVENT:Sized"}},
      {{30, 40, 300, 150}, false, false, {}},
      {{0, 0, 800, 600}, true, false, {"EVENT:Maximized", "EVENT:Moved", "EVENT:Sized"}},
      {{0, 0, 800, 600}, false, true, {"EVENT:Iconized"}},
      {{30, 40, 300, 150}, false, false, {"EVENT:Restored", "EVENT:Moved", "EVENT:Sized"}},
  };
  startMain();
  for (std::size_t i = 0; i < placements.size(); ++i) {
    SCOPED_TRACE(i);
    const Placement& p = placements[i];
    // Counting first lets since() return only the events this placement caused.
    const std::size_t before = journal_.size();
    w::Input input;
    input.kind = Kind::Placed;
    input.window = idOf("Main");
    input.at = p.at;
    input.maximized = p.maximized;
    input.minimized = p.minimized;
    EXPECT_TRUE(act(input));
    Lines expected;
    for (const std::string& event : p.events) expected.push_back("Main " + event);
    EXPECT_EQ(journal_.since(before), expected);
    const w::WindowState& shown = host_.latest("Main")->window;
    EXPECT_EQ(shown.at.x, p.at.x);
    EXPECT_EQ(shown.at.height, p.at.height);
    EXPECT_EQ(shown.maximized, p.maximized);
    EXPECT_EQ(shown.minimized, p.minimized);
  }
}

// A form called from a list on the same thread runs its own loop; the list takes no input
// meanwhile, and what is posted to it waits until the form has closed.
TEST_F(WindowThreadTest, WindowCalledOverAnotherTakesTheInput) {
  // The form's loop runs inside Main's handler on thread 1, so Main's loop resumes only when
  // runWindow("Form") returns.
  startMain({nullptr, [this](w::Window& window) {
               if (accepted(window, kOpenForm)) runWindow("Form", journal_);
             }});
  const int mainId = idOf("Main");
  EXPECT_TRUE(act("Main", Kind::Press, kOpenForm));
  EXPECT_EQ(journal_.since(1), (Lines{"Main EVENT:Accepted ?OPENFORM", "Form EVENT:OpenWindow"}));
  EXPECT_FALSE(host_.latest("Main")->window.acceptsInput);
  EXPECT_EQ(host_.latest("Form")->parent, mainId);
  EXPECT_TRUE(host_.latest("Form")->window.acceptsInput);

  std::size_t before = journal_.size();
  EXPECT_FALSE(act("Main", Kind::Press, kOk)) << "dropped: the form runs";
  // Sent as code, control and window to thread 1's queue; it waits there while the form runs, and
  // Main receives it right after "Form ended".
  ASSERT_TRUE(th::post(1, {w::Completed, 0, mainId}));  // straight to the caller's window
  th::waitAllIdle();
  // The form alone takes input, so only its Accepted is journaled and the queued Completed stays
  // unread.
  EXPECT_TRUE(act("Form", Kind::Press, kOk));
  EXPECT_EQ(journal_.since(before), Lines{"Form EVENT:Accepted ?OK"});

  before = journal_.size();
  const int formId = idOf("Form");
  EXPECT_TRUE(act("Form", Kind::Close));
  EXPECT_EQ(journal_.since(before),
            (Lines{"Form EVENT:CloseWindow", "Form ended", "Main EVENT:Completed"}));
  EXPECT_EQ(host_.closed(), std::vector<int>{formId});
  EXPECT_TRUE(host_.latest("Main")->window.acceptsInput);
  EXPECT_TRUE(act("Main", Kind::Press, kOk));
  EXPECT_EQ(journal_.lines().back(), "Main EVENT:Accepted ?OK");
}

// The frame posts CloseDown to the current window of other threads: with a form open over a
// list, the form gets it and the list stays.
TEST_F(WindowThreadTest, PostToThreadReachesItsCurrentWindow) {
  const auto list = [this] {
    runWindow("List", journal_, {nullptr, [this](w::Window& window) {
                                   if (accepted(window, kOpenForm)) runWindow("Form", journal_);
                                 }});
  };
  // Has a queue but never opens a window; it waits until the program ends.
  const auto windowless = [] {
    th::Event event;
    while (th::wait(event)) {
    }
  };
  startMain({nullptr, [&](w::Window& window) {
               if (accepted(window, kOpenForm)) {
                 // Threads take the lowest free number, so the list's thread is 2 and the
                 // windowless one, started next, is 3.
                 ASSERT_EQ(th::start(list, 0), 2);
               }
               if (accepted(window, kStartThread)) {
                 ASSERT_EQ(th::start(windowless, 0), 3);
               }
             }});
  EXPECT_TRUE(act("Main", Kind::Press, kOpenForm));
  EXPECT_TRUE(act("Main", Kind::Press, kStartThread));
  // The snapshot reports the program thread its window runs on.
  EXPECT_EQ(host_.latest("List")->thread, 2);
  EXPECT_TRUE(act("List", Kind::Press, kOpenForm));
  ASSERT_EQ(journal_.lines().back(), "Form EVENT:OpenWindow");

  // A thread that has not opened its window yet gets the event on its own queue, for the
  // window it opens next.
  EXPECT_TRUE(w::postToThread(3, w::CloseDown)) << "a thread without windows yet";
  // Thread 5 was never started and 0 is no program thread, so both posts fail.
  EXPECT_FALSE(w::postToThread(5, w::CloseDown)) << "no such thread";
  EXPECT_FALSE(w::postToThread(0, w::CloseDown));

  std::size_t before = journal_.size();
  // The first CloseDown reaches the form, the window current on thread 2, and the list keeps
  // running.
  EXPECT_TRUE(w::postToThread(2, w::CloseDown));
  th::waitAllIdle();
  EXPECT_EQ(journal_.since(before), (Lines{"Form EVENT:CloseDown", "Form ended"}));

  before = journal_.size();
  // With the form gone the list is current, so this one ends its loop and thread 2 with it.
  EXPECT_TRUE(w::postToThread(2, w::CloseDown));
  th::waitAllIdle();
  EXPECT_EQ(journal_.since(before), (Lines{"List EVENT:CloseDown", "List ended"}));
  EXPECT_FALSE(w::postToThread(2, w::CloseDown)) << "the list's thread has ended";
  // Thread 1 and the windowless thread 3 remain.
  EXPECT_EQ(th::running(), 2);
}

// The end of the main program ends the event loops of the other threads' windows.
TEST_F(WindowThreadTest, ProgramEndClosesTheOtherThreadsWindows) {
  startMain({nullptr, [this](w::Window& window) {
               if (accepted(window, kOpenForm)) {
                 ASSERT_NE(th::start([this] { runWindow("List", journal_); }, 0), 0);
               }
             }});
  EXPECT_TRUE(act("Main", Kind::Press, kOpenForm));
  const int listId = idOf("List");
  ASSERT_NE(listId, 0);
  // Closing Main returns the main program; ending it then ends thread 2's loop, which the order of
  // "Main ended" before "List ended" shows.
  EXPECT_TRUE(act("Main", Kind::Close));
  EXPECT_TRUE(join());
  const Lines lines = journal_.lines();
  const auto mainEnded = std::find(lines.begin(), lines.end(), "Main ended");
  EXPECT_NE(std::find(mainEnded, lines.end(), "List ended"), lines.end())
      << "the list's loop ended after the main program had returned";
  const std::vector<int> closed = host_.closed();
  EXPECT_NE(std::find(closed.begin(), closed.end(), listId), closed.end());
}

// Timers run on the program's clock; a frozen clock moves only when the test moves it.
TEST_F(WindowThreadTest, TimersFollowTheProgramClock) {
  const std::int32_t day = rt::dayNumber(2024, 3, 14);
  // Starts two seconds before midnight on a frozen clock, so the window's timer moves only with
  // the steps below.
  ASSERT_TRUE(rt::setClock(day, rt::timeOfDay(23, 59, 58), /*frozen=*/true));
  // The timer is set in setup, before open, with a period of 100.
  startMain({[](w::Window& window) { window.setTimer(100); }, nullptr});

  struct Step {
    const char* what;
    std::function<bool()> move;
    int timers;  // Timer events so far
  };
  // Counts are cumulative: 99 is short of the period, one more makes it due, a jump of ten periods
  // still gives a single Timer event, and setting the clock back gives none until a full period
  // has passed after it.
  const std::vector<Step> steps = {
      {"not yet due", [] { return rt::advanceClock(99); }, 0},
      {"due", [] { return rt::advanceClock(1); }, 1},
      {"across midnight", [] { return rt::advanceClock(100); }, 2},
      {"ten periods give one", [] { return rt::advanceClock(1000); }, 3},
      {"clock set back", [day] { return rt::setClock(day, rt::timeOfDay(12, 0, 0), true); }, 3},
      {"a period after it was set back", [] { return rt::advanceClock(100); }, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.move());
    // Lets the window model check its timers against the moved clock before the threads go idle.
    w::clockMoved();
    th::waitAllIdle();
    const Lines lines = journal_.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Main EVENT:Timer"), step.timers);
  }
  EXPECT_EQ(host_.latest("Main")->window.timer, 100);
}

TEST_F(WindowThreadTest, SnapshotsDoNotChangeAfterwards) {
  startMain();
  const auto first = host_.latest("Main");
  ASSERT_NE(first, nullptr);
  const std::size_t count = host_.shownCount();
  // Pressing OK changes no control, so no new snapshot is sent.
  EXPECT_TRUE(act("Main", Kind::Press, kOk));
  EXPECT_EQ(host_.shownCount(), count) << "nothing changed, nothing sent";

  EXPECT_TRUE(act("Main", Kind::Type, kName, "Adams"));
  const auto second = host_.latest("Main");
  // Typing makes a new snapshot object; the earlier one keeps its old value and a lower version.
  ASSERT_NE(second, first);
  EXPECT_EQ(first->control(kName)->value, "initial");
  EXPECT_EQ(second->control(kName)->value, "Adams");
  EXPECT_LT(first->version, second->version);
  ASSERT_NE(first->control(kList)->rows, nullptr);
  EXPECT_EQ(first->control(kList)->rows.get(), second->control(kList)->rows.get())
      << "list rows are shared, not copied";
}

// Outside a program thread the loop never waits: it gives what is queued, then false.
TEST(WindowModel, LoopOutsideAProgramThreadGivesWhatIsQueued) {
  w::Window window(testStructure(), "Plain");
  // Lookup by use ignores case, so "?ok" finds ?OK; an unknown use gives 0 and an unknown number a
  // state without definition.
  EXPECT_EQ(window.control("?ok"), kOk);
  EXPECT_EQ(window.control("?Nothing"), 0);
  EXPECT_EQ(window.state(99).def, nullptr);
  // Posted before open; the window still gives OpenWindow first, then the queued events in the
  // order posted.
  window.post(w::Completed);
  window.open();
  window.post(w::Accepted, kOk);
  EXPECT_TRUE(window.accept());
  EXPECT_EQ(window.event(), w::OpenWindow) << "before what was posted while it was built";
  EXPECT_TRUE(window.accept());
  EXPECT_EQ(window.event(), w::Completed);
  EXPECT_TRUE(window.accept());
  EXPECT_EQ(window.event(), w::Accepted);
  EXPECT_EQ(window.field(), kOk);
  // On the test's thread accept returns false once the queue is empty, and the window stays open.
  EXPECT_FALSE(window.accept());
  EXPECT_TRUE(window.isOpen());
  window.close();
  // After close, posted events are no longer delivered.
  window.post(w::Accepted, kOk);
  EXPECT_FALSE(window.accept()) << "closed";
}

TEST(WindowModel, BindingsDisplayAndUpdate) {
  w::Window window(testStructure(), "Plain");
  std::string held = "one";
  window.bind(kName, {[&held] { return held; },
                      [&held](std::string_view typed) {
                        if (typed.empty()) return false;
                        held = std::string(typed);
                        return true;
                      }});
  // display with a control number refreshes only that control, so ?NAME keeps its empty value
  // until display() refreshes them all.
  window.display(kOk);
  EXPECT_EQ(window.state(kName).value, "");
  window.display();
  EXPECT_EQ(window.state(kName).value, "one");
  window.state(kName).value = "two";
  // update passes the control's value to the setter; its false for empty text leaves held at
  // "two".
  EXPECT_TRUE(window.update(kName));
  EXPECT_EQ(held, "two");
  window.state(kName).value = "";
  EXPECT_FALSE(window.update(kName));
  EXPECT_EQ(held, "two");
  EXPECT_TRUE(window.update(kOk)) << "nothing bound, nothing refused";
  EXPECT_FALSE(window.update(99));
}

TEST(WindowEvents, NamesAndCodes) {
  // Every event listed must round-trip through eventByName and have a name no other event shares.
  const std::vector<int> events = {
      w::Accepted,  w::NewSelection, w::ScrollUp,    w::ScrollDown,  w::PageUp,      w::PageDown,
      w::ScrollTop, w::ScrollBottom, w::Locate,      w::AlertKey,    w::PreAlertKey, w::Selected,
      w::Rejected,  w::DroppedDown,  w::TabChanging, w::CloseWindow, w::CloseDown,   w::OpenWindow,
      w::LoseFocus, w::GainFocus,    w::Timer,       w::Moved,       w::Sized,       w::Restored,
      w::Maximized, w::Iconized,     w::Completed,
  };
  std::vector<std::string_view> names;
  for (int event : events) {
    const std::string_view name = w::eventName(event);
    EXPECT_TRUE(name.starts_with("EVENT:")) << event;
    EXPECT_EQ(w::eventByName(name), event) << name;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "names are unique";

  EXPECT_EQ(w::eventName(w::Accepted), "EVENT:Accepted");
  EXPECT_EQ(w::eventName(w::CloseDown), "EVENT:CloseDown");
  EXPECT_EQ(w::eventName(w::kNoEvent), "");
  // eventByName ignores case and accepts a name without its EVENT: prefix; unknown or empty names
  // give kNoEvent.
  EXPECT_EQ(w::eventByName("event:newselection"), w::NewSelection);
  EXPECT_EQ(w::eventByName("Timer"), w::Timer);
  EXPECT_EQ(w::eventByName("EVENT:Nothing"), w::kNoEvent);
  EXPECT_EQ(w::eventByName(""), w::kNoEvent);
}

}  // namespace
