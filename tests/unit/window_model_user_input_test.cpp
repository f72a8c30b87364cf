// What a window model does with the user's input: it comes before a timer that is due, and the
// host is shown what each timer event did; a typed text the program refuses stays where it was
// typed, selected, with the reason; a radio the window as laid out does not reach is hidden,
// so no click or key chooses it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
using Kind = rw::Input::Kind;

constexpr const char* kStructure = R"(module test$input
window P1$QUICKWINDOW
  title "Input"
  at 0 0 200 100
  control 1 entry ?DATE
    at 4 4 60 10
    picture "d3"
  control 2 entry ?NAME
    at 4 20 60 10
  control 3 option ?ANSWER
    at 100 4 60 12
  control 4 radio ?ANSWER:RADIO1
    at 102 5 12 9
    choices "Yes"
    parent 3
  control 5 radio ?ANSWER:RADIO2
    at 120 5 12 9
    choices "No"
    parent 3
  control 6 radio ?ANSWER:RADIO3
    at 205 5 3 9
    text "Imp. Required"
    choices "Imp. Required"
    parent 3
  control 7 radio ?ANSWER:RADIO4
    at 140 101 3 9
    choices "Below"
    parent 3
  control 8 button ?OK
    at 150 80 40 14
  control 9 sheet ?SHEET
    at 4 40 90 50
  control 10 tab ?TAB1
    parent 9
  control 11 tab ?TAB2
    parent 9
  control 12 entry ?WHEN
    at 8 60 60 10
    picture "d3"
    parent 11
end
)";
enum Control {
  kDate = 1,
  kName,
  kAnswer,
  kYes,
  kNo,
  kImpRequired,
  kBelow,
  kOk,
  kSheet,
  kTab1,
  kTab2,
  kWhen
};

// Keeps every snapshot the window sends.
class RecordingHost : public rt::Host {
 public:
  rt::Button showMessage(const rt::MessageBox& box) override { return box.defaultButton; }
  void showWindow(std::shared_ptr<const rw::WindowSnapshot> snapshot) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(snapshot));
  }
  std::shared_ptr<const rw::WindowSnapshot> latest() const {
    std::lock_guard lock(mutex_);
    return shown_.empty() ? nullptr : shown_.back();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const rw::WindowSnapshot>> shown_;
};

class UserInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::setHost(&host);
    ASSERT_TRUE(rt::setClock(rt::dayNumber(2024, 3, 14), rt::timeOfDay(10, 0, 0), true));
    std::string error;
    ASSERT_TRUE(rw::parseStructures("test$input", kStructure, &structures, &error)) << error;
    window = std::make_unique<rw::Window>(structures.front(), "Input");
    // The date entry holds a day number through its picture; it refuses what is no date.
    window->bind(kDate, {[this] { return rt::format(*rt::Picture::parse("d3"), day); },
                         [this](std::string_view typed) {
                           return rt::parseInput(*rt::Picture::parse("d3"), typed, &day, nullptr);
                         }});
    window->bind(kWhen, {[] { return std::string(); },
                         [this](std::string_view typed) {
                           return rt::parseInput(*rt::Picture::parse("d3"), typed, &day, nullptr);
                         }});
    window->display();
    window->open();
    ASSERT_EQ(next(), (Seen{rw::OpenWindow, 0}));
  }
  void TearDown() override {
    window.reset();
    rt::resetClock();
    rt::setHost(nullptr);
  }

  struct Seen {
    int event, field;
    bool operator==(const Seen&) const = default;
  };
  // The next event the window hands out; {kNoEvent, 0} when none waits. The window's thread
  // is no program thread, so the loop never waits.
  Seen next() {
    if (!window->accept()) return {rw::kNoEvent, 0};
    return {window->event(), window->field()};
  }
  // Takes whatever the window has to hand out.
  void drain() {
    while (next().event != rw::kNoEvent) {
    }
  }
  void give(Kind kind, int control, std::string text = {}, int row = 0) {
    rw::Input in;
    in.kind = kind;
    in.window = window->id();
    in.control = control;
    in.text = std::move(text);
    in.row = row;
    ASSERT_TRUE(rw::deliver(in));
  }

  RecordingHost host;
  std::vector<rw::WindowStructure> structures;
  std::unique_ptr<rw::Window> window;
  std::int32_t day = 0;
};

// A timer that came due while the user's input waited comes after that input, and the host is
// sent what the input did before the timer's event is handed out: a window busy on its timer
// (a report's batches) still takes Cancel and still shows its progress between batches.
TEST_F(UserInputTest, InputQueuedBeforeADueTimerIsTakenFirst) {
  window->setTimer(10);
  ASSERT_TRUE(rt::advanceClock(10));  // due
  give(Kind::Type, kName, "Adams");
  give(Kind::Press, kOk);
  EXPECT_TRUE(window->inputWaiting());
  EXPECT_EQ(next(), (Seen{rw::Accepted, kName}));
  EXPECT_EQ(next(), (Seen{rw::Accepted, kOk}));
  EXPECT_FALSE(window->inputWaiting());
  EXPECT_EQ(next(), (Seen{rw::Timer, 0}));
  const auto shown = host.latest();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->control(kName)->value, "Adams") << "shown before the timer's event";

  // What the timer's handler changes shows before the next timer event.
  window->state(kName).value = "tick 1";
  ASSERT_TRUE(rt::advanceClock(10));
  EXPECT_EQ(next(), (Seen{rw::Timer, 0}));
  EXPECT_EQ(host.latest()->control(kName)->value, "tick 1");
  EXPECT_EQ(next(), (Seen{rw::kNoEvent, 0})) << "not due again yet";
}

// An impossible date typed into a date entry is refused where it was typed: the entry keeps
// the text, says why, and is selected; the focus cannot leave it, and nothing of it reaches
// the program, until a real date or a blank is typed. A value the program puts there itself
// replaces it.
TEST_F(UserInputTest, ARefusedTypedTextStaysSelectedWithTheReason) {
  give(Kind::Type, kDate, "Mar 1,2024");
  EXPECT_EQ(next(), (Seen{rw::Accepted, kDate}));
  const std::int32_t first = day;
  EXPECT_EQ(first, rt::dayNumber(2024, 3, 1));

  const unsigned requests = window->window().focusRequests;
  give(Kind::Type, kDate, "Feb 31,2024");
  EXPECT_EQ(next(), (Seen{rw::Rejected, kDate}));
  EXPECT_EQ(day, first) << "nothing of it reached the program";
  const rw::ControlState& date = std::as_const(*window).state(kDate);
  EXPECT_EQ(date.value, "Feb 31,2024");
  EXPECT_EQ(date.refusal, "Invalid date: type a date such as Mar 14,2024, or leave it blank");
  EXPECT_EQ(window->window().focus, kDate);
  EXPECT_EQ(window->window().focusRequests, requests + 1) << "selected even if it had the focus";

  // Another control is clicked: the focus goes back to the refused text, with no event.
  give(Kind::Focus, kName);
  EXPECT_EQ(next(), (Seen{rw::kNoEvent, 0}));
  EXPECT_EQ(window->window().focus, kDate);
  EXPECT_EQ(window->window().focusRequests, requests + 2);
  // Refreshing every control keeps the user's text, and re-checking it refuses it again.
  window->display();
  EXPECT_EQ(std::as_const(*window).state(kDate).value, "Feb 31,2024");
  EXPECT_FALSE(window->update(kDate));

  // A real date ends the refusal; so does a blank, which is no date.
  const struct {
    const char* typed;
    const char* shown;
    std::int32_t day;
  } mends[] = {{"Feb 29,2024", "Feb 29,2024", rt::dayNumber(2024, 2, 29)}, {"", "", 0}};
  for (const auto& mend : mends) {
    SCOPED_TRACE(mend.typed);
    give(Kind::Type, kDate, "31/31/2024");
    EXPECT_EQ(next(), (Seen{rw::Rejected, kDate}));
    give(Kind::Type, kDate, mend.typed);
    EXPECT_EQ(next(), (Seen{rw::Accepted, kDate}));
    EXPECT_EQ(day, mend.day);
    EXPECT_EQ(std::as_const(*window).state(kDate).value, mend.shown);
    EXPECT_EQ(std::as_const(*window).state(kDate).refusal, "");
  }
  give(Kind::Focus, kName);
  EXPECT_EQ(next(), (Seen{rw::Selected, kName}));

  // The program's own value for the control (a date from the calendar) replaces the text.
  give(Kind::Type, kDate, "Feb 30,2024");
  EXPECT_EQ(next(), (Seen{rw::Rejected, kDate}));
  day = rt::dayNumber(2024, 4, 2);
  window->display(kDate);
  EXPECT_EQ(std::as_const(*window).state(kDate).value, "Apr  2,2024");
  EXPECT_EQ(std::as_const(*window).state(kDate).refusal, "");
}

// A refused text the user can no longer reach (its tab is not the chosen one, it was hidden)
// keeps its text but lets the focus go: the focus is never held where no one can see it.
TEST_F(UserInputTest, ARefusedTextOutOfReachLetsTheFocusGo) {
  give(Kind::ChooseTab, kSheet, "", 2);
  EXPECT_EQ(next(), (Seen{rw::NewSelection, kSheet}));
  give(Kind::Type, kWhen, "Feb 30,2024");
  EXPECT_EQ(next(), (Seen{rw::Rejected, kWhen}));
  give(Kind::Focus, kName);
  EXPECT_EQ(next(), (Seen{rw::kNoEvent, 0})) << "held while its tab is chosen";
  EXPECT_EQ(window->window().focus, kWhen);

  const struct {
    const char* what;
    std::function<void()> away, back;
  } cases[] = {
      {"another tab chosen", [this] { give(Kind::ChooseTab, kSheet, "", 1); },
       [this] { give(Kind::ChooseTab, kSheet, "", 2); }},
      {"hidden", [this] { window->state(kWhen).hidden = true; },
       [this] { window->state(kWhen).hidden = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.away();
    drain();
    give(Kind::Focus, kName);
    EXPECT_EQ(next(), (Seen{rw::Selected, kName}));
    EXPECT_EQ(std::as_const(*window).state(kWhen).value, "Feb 30,2024") << "the text stays";
    c.back();
    drain();
  }
}

// The radios of an option group that lie beyond the window's right or bottom edge as laid out
// are hidden: a press of one chooses nothing, and the group keeps its answer.
TEST_F(UserInputTest, ARadioTheWindowDoesNotReachIsHiddenAndNeverChosen) {
  const struct {
    int radio;
    bool hidden;
  } radios[] = {{kYes, false}, {kNo, false}, {kImpRequired, true}, {kBelow, true}};
  for (const auto& r : radios)
    EXPECT_EQ(std::as_const(*window).state(r.radio).hidden, r.hidden) << r.radio;

  give(Kind::Press, kNo);
  EXPECT_EQ(next(), (Seen{rw::Accepted, kAnswer}));
  EXPECT_EQ(std::as_const(*window).state(kAnswer).value, "No");
  for (const int hidden : {kImpRequired, kBelow}) {
    give(Kind::Press, hidden);
    EXPECT_EQ(next(), (Seen{rw::kNoEvent, 0}));
    EXPECT_EQ(std::as_const(*window).state(kAnswer).value, "No");
    EXPECT_EQ(std::as_const(*window).state(kAnswer).selected, 2);
  }
}

}  // namespace
