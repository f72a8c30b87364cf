#include "scenario_runner/session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <variant>

#include "dictionary/thread_data.h"
#include "framework/error_manager.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/store/layout.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "runtime/window/window.h"
#include "scenario_runner/data.h"
#include "shell/main_program.h"

namespace scenario {

namespace {

using rt::window::ControlState;
using rt::window::ControlType;
using rt::window::Input;
using rt::window::WindowSnapshot;
using Policy = rt::HeadlessHost::Policy;
using WindowEvent = rt::HeadlessHost::WindowEvent;

constexpr const char* kFrame = "Main";
constexpr const char* kIniFile = "crewledger.INI";
constexpr std::int64_t kClockStep = 100;  // `wait` moves the clock a second at a time
constexpr int kParentDepth = 16;          // controls nest no deeper than this
constexpr int kClosingRounds = 20;        // windows closed one by one when a scenario ends

std::string joined(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', '|');
  return out;
}

std::string clipped(std::string_view text) { return std::string(rt::clip(text)); }

std::string buttonsOf(unsigned buttons) {
  std::string out;
  for (unsigned bit = 1; bit <= rt::kButtonCancel; bit <<= 1) {
    if ((buttons & bit) == 0) continue;
    if (!out.empty()) out += ' ';
    out += buttonName(static_cast<rt::Button>(bit));
  }
  return "[" + out + "]";
}

std::string describeBox(const rt::HeadlessHost::ShownBox& box) {
  return "message " + quote(box.title) + " " + quote(joined(box.text));
}

std::string dayText(std::int32_t day) {
  if (day <= rt::kNoDate) return "no date";
  const rt::CivilDate d = rt::civilDate(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string describeCalendar(const rt::HeadlessHost::ShownCalendar& calendar) {
  return "calendar " + quote(calendar.request.title) + " " + dayText(calendar.request.start);
}

const ControlState* byNumber(const WindowSnapshot& w, int number) {
  for (const ControlState& c : w.controls)
    if (c.def != nullptr && c.def->number == number) return &c;
  return nullptr;
}

const ControlState* byUse(const WindowSnapshot& w, std::string_view use) {
  for (const ControlState& c : w.controls)
    if (c.def != nullptr && rt::store::sameName(c.def->use, use)) return &c;
  return nullptr;
}

// The caption a user reads on a control.
std::string captionOf(const ControlState& c) {
  return c.text.empty() && c.def != nullptr ? c.def->text : c.text;
}

// What a control shows: the caption of a label or button, the value of anything that holds one.
std::string shownText(const ControlState& c) {
  if (c.def == nullptr) return c.value;
  switch (c.def->type) {
    case ControlType::Prompt:
    case ControlType::Button:
    case ControlType::Box:
    case ControlType::Tab:
    case ControlType::Sheet:
    case ControlType::Option:
    case ControlType::Radio:
    case ControlType::Check:
    case ControlType::Toolbar:
      return c.value.empty() ? captionOf(c) : c.value;
    default:
      return c.value;
  }
}

// The place of a tab among its sheet's tabs, from 1.
int tabIndex(const WindowSnapshot& w, const ControlState& tab) {
  int index = 0;
  for (const ControlState& c : w.controls) {
    if (c.def == nullptr || c.def->type != ControlType::Tab || c.def->parent != tab.def->parent)
      continue;
    ++index;
    if (&c == &tab) return index;
  }
  return 0;
}

// A control shows when neither it nor what holds it is hidden, and a tab that holds it is the
// one chosen on its sheet.
bool isVisible(const WindowSnapshot& w, const ControlState& control) {
  const ControlState* at = &control;
  for (int depth = 0; at != nullptr && depth < kParentDepth; ++depth) {
    if (at->hidden) return false;
    if (at->def == nullptr || at->def->parent == 0) return true;
    const ControlState* parent = byNumber(w, at->def->parent);
    if (parent != nullptr && parent->def != nullptr && parent->def->type == ControlType::Tab) {
      const ControlState* sheet = byNumber(w, parent->def->parent);
      if (sheet != nullptr) {
        const int chosen = sheet->selected == 0 ? 1 : sheet->selected;
        if (tabIndex(w, *parent) != chosen) return false;
      }
    }
    at = parent;
  }
  return true;
}

bool isEnabled(const WindowSnapshot& w, const ControlState& control) {
  const ControlState* at = &control;
  for (int depth = 0; at != nullptr && depth < kParentDepth; ++depth) {
    if (at->disabled) return false;
    if (at->def == nullptr || at->def->parent == 0) return true;
    at = byNumber(w, at->def->parent);
  }
  return true;
}

// The frame's toolbar buttons with that caption.
std::vector<const ControlState*> toolbarButtons(const WindowSnapshot& frame,
                                                std::string_view text) {
  std::vector<const ControlState*> found;
  for (const ControlState& c : frame.controls)
    if (c.def != nullptr && c.def->number < 0 && c.def->type != ControlType::Toolbar &&
        captionOf(c) == text)
      found.push_back(&c);
  return found;
}

std::string describeWindow(const WindowSnapshot& w) {
  return w.procedure + " " + quote(w.window.title) + " (thread " + std::to_string(w.thread) + ")";
}

std::string openWindowList(const std::vector<std::shared_ptr<const WindowSnapshot>>& windows) {
  if (windows.empty()) return "no window is open";
  std::string out = "open: ";
  for (std::size_t i = 0; i < windows.size(); ++i)
    out += (i == 0 ? "" : ", ") + describeWindow(*windows[i]);
  return out;
}

// A UTF-8 text cut into its characters.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    length = std::min(length, text.size() - at);
    out.emplace_back(text.substr(at, length));
    at += length;
  }
  return out;
}

// The key code of a typed character: letters by their capital, as keyboards report them.
int keyCodeOf(const std::string& character) {
  if (character.size() != 1) return 0;
  const auto c = static_cast<unsigned char>(character[0]);
  return std::isalpha(c) ? std::toupper(c) : c;
}

}  // namespace

Session::Session(Options options)
    : options_(options), host_(Policy::Wait), day_(options.day), time_(options.time) {
  if (day_ == 0) day_ = rt::dayNumber(2024, 3, 14);
  if (time_ == 0) time_ = rt::timeOfDay(10, 0, 0);
  rt::setHost(&host_);
  dict::installThreadHooks();
  // Checked again at every `today` and `time`; the defaults are always in range.
  (void)rt::setClock(day_, time_, /*frozen=*/true);
}

Session::~Session() {
  if (program_.joinable()) program_.join();
  rt::setHost(nullptr);
}

void Session::say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool Session::run(const Script& script) {
  for (const Command& c : script.commands) {
    say("[" + std::to_string(c.line) + "] " + c.source);
    if (execute(c) == Outcome::Stop) {
      stopped_ = true;
      say("    (the scenario stops here)");
      break;
    }
  }
  finish();
  const bool passed = failures_ == 0 && !stopped_;
  if (passed) {
    say("== PASS " + script.name + ": " + std::to_string(expectations_) + " expectations held");
  } else {
    say("== FAIL " + script.name + ": " + std::to_string(failures_) + " failure(s), " +
        std::to_string(expectations_) + " expectations checked");
  }
  return passed;
}

Session::Outcome Session::execute(const Command& c) {
  if (c.verb.starts_with("expect ")) return expectation(c);
  return action(c);
}

Session::Outcome Session::fail(const Command& c, const std::string& why) {
  ++failures_;
  say("    FAIL line " + std::to_string(c.line) + ": " + why);
  return Outcome::Stop;
}

Session::Outcome Session::check(const Command& c, bool held, const std::string& why) {
  ++expectations_;
  if (held) {
    say("    PASS");
    return Outcome::Done;
  }
  ++failures_;
  say("    FAIL line " + std::to_string(c.line) + ": " + why);
  return Outcome::Failed;
}

Session::Rest Session::settle() {
  if (!started_) return Rest::Idle;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.settleLimitMs);
  // Idle twice in a row, a moment apart: a thread handed work is marked busy at once, so this
  // only guards against a thread that wakes by itself.
  int idleSeen = 0;
  for (;;) {
    if (ended_) {
      if (program_.joinable()) program_.join();
      return Rest::Ended;
    }
    // With no thread left the program is on its way out of runMain: not at rest yet.
    if (rt::thread::allIdle() && rt::thread::running() > 0) {
      if (++idleSeen >= 2) return Rest::Idle;
    } else {
      idleSeen = 0;
    }
    if (std::chrono::steady_clock::now() > deadline) return Rest::Hang;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Session::Outcome Session::afterAction(const Command& c) {
  const Rest rest = settle();
  printNews();
  if (rest == Rest::Hang) {
    hung_ = true;
    return fail(c, "the program did not come to rest within " +
                       std::to_string(options_.settleLimitMs / 1000) +
                       " s: a program thread stays busy (a hang or an endless loop)");
  }
  return Outcome::Done;
}

void Session::printNews() {
  struct News {
    std::uint64_t sequence;
    std::string line;
  };
  std::vector<News> news;
  // Both logs only grow: what is new in each is what lies past the part already shown.
  const auto log = host_.windowLog();
  for (std::size_t i = windowsPrinted_; i < log.size(); ++i) {
    const WindowEvent& e = log[i];
    std::string line;
    switch (e.kind) {
      case WindowEvent::Kind::Opened: {
        // The title the window shows now: a form sets its caption once its loop runs.
        const auto now = host_.window(e.id);
        line = "window opened: " + e.procedure + " " + quote(now ? now->window.title : e.title) +
               " (thread " + std::to_string(e.thread) + ")";
        break;
      }
      case WindowEvent::Kind::Closed:
        line = "window closed: " + e.procedure + " " + quote(e.title) + " (thread " +
               std::to_string(e.thread) + ")";
        break;
      case WindowEvent::Kind::PrintSetup:
        line = "print setup dialog, confirmed (thread " + std::to_string(e.thread) + ")";
        break;
    }
    news.push_back({e.sequence, std::move(line)});
  }
  windowsPrinted_ = log.size();
  const auto boxes = host_.shown();
  for (std::size_t i = boxesPrinted_; i < boxes.size(); ++i) {
    const auto& box = boxes[i];
    std::string line = describeBox(box) + " " + buttonsOf(box.buttons) + " default " +
                       buttonName(box.defaultButton) + " (thread " + std::to_string(box.thread) +
                       ")";
    line += box.answered ? ", answered " + buttonName(box.answer) : ", waiting";
    news.push_back({box.sequence, std::move(line)});
  }
  boxesPrinted_ = boxes.size();
  const auto calendars = host_.calendars();
  for (std::size_t i = calendarsPrinted_; i < calendars.size(); ++i) {
    const auto& calendar = calendars[i];
    std::string line =
        describeCalendar(calendar) + " (thread " + std::to_string(calendar.thread) + ")";
    if (!calendar.answered)
      line += ", waiting";
    else
      line += calendar.answer.chosen ? ", answered " + dayText(calendar.answer.day)
                                     : ", closed without a date";
    news.push_back({calendar.sequence, std::move(line)});
  }
  calendarsPrinted_ = calendars.size();
  std::sort(news.begin(), news.end(),
            [](const News& a, const News& b) { return a.sequence < b.sequence; });
  for (const News& n : news) say("    " + n.line);
  if (started_ && ended_ && !endReported_) {
    endReported_ = true;
    say(programRan_ ? "    program ended" : "    program could not start");
  }
}

Session::Snapshot Session::takesInput(Snapshot w, std::string* why) const {
  // A message box is modal to the windows of its thread: they take nothing until it is answered.
  for (const auto& box : host_.shown()) {
    if (!box.answered && box.thread == w->thread) {
      *why = "a message box waits on the thread of " + describeWindow(*w) + ": " +
             describeBox(box) + "; answer it first";
      return nullptr;
    }
  }
  for (const auto& calendar : host_.calendars()) {
    if (!calendar.answered && calendar.thread == w->thread) {
      *why = "a calendar waits on the thread of " + describeWindow(*w) + ": " +
             describeCalendar(calendar) + "; answer it first";
      return nullptr;
    }
  }
  return w;
}

Session::Snapshot Session::anyWindow(std::string_view procedure) const {
  Snapshot found;
  for (auto& w : host_.openWindows())
    if (w->procedure == procedure) found = w;
  return found;
}

Session::Snapshot Session::frame() const { return anyWindow(kFrame); }

Session::Snapshot Session::targetForAction(std::string* why) const {
  if (!started_ || ended_) {
    *why = "the program is not running";
    return nullptr;
  }
  Snapshot w;
  if (pinned_ != 0) {
    w = host_.window(pinned_);
    if (!w) {
      *why = "the chosen window of " + procedure_ + " has closed";
      return nullptr;
    }
  } else {
    if (w = host_.currentWindow(procedure_); w) return takesInput(w, why);
    w = anyWindow(procedure_);
    if (!w) {
      *why =
          "no window of " + procedure_ + " is open (" + openWindowList(host_.openWindows()) + ")";
      return nullptr;
    }
  }
  if (w->window.acceptsInput) return takesInput(w, why);
  std::string over;
  for (const auto& o : host_.openWindows())
    if (o->thread == w->thread && o->id != w->id && o->window.acceptsInput)
      over += (over.empty() ? "" : ", ") + o->procedure;
  *why = "the window of " + procedure_ + " takes no input while a window called over it is open" +
         (over.empty() ? std::string() : " (" + over + ")");
  return nullptr;
}

Session::Snapshot Session::targetForReading(std::string* why) const {
  if (!started_ || ended_) {
    *why = "the program is not running";
    return nullptr;
  }
  Snapshot w;
  if (pinned_ != 0) {
    w = host_.window(pinned_);
    if (!w) *why = "the chosen window of " + procedure_ + " has closed";
    return w;
  }
  w = host_.currentWindow(procedure_);
  if (!w) w = anyWindow(procedure_);
  if (!w)
    *why = "no window of " + procedure_ + " is open (" + openWindowList(host_.openWindows()) + ")";
  return w;
}

Session::Outcome Session::deliver(const Command& c, const Input& input) {
  if (!rt::window::deliver(input)) return fail(c, "the window closed before the input reached it");
  return afterAction(c);
}

Session::Outcome Session::action(const Command& c) {
  const std::string& v = c.verb;
  const auto& a = c.args;

  if (v == "today" || v == "time") {
    if (v == "today") day_ = *isoDay(a[0].text);
    if (v == "time") time_ = *isoTime(a[0].text);
    if (!rt::setClock(day_, time_, /*frozen=*/true))
      return fail(c, "the clock refused that moment");
    if (!started_ || ended_) return Outcome::Done;
    rt::window::clockMoved();
    return afterAction(c);
  }

  if (v == "insert") {
    const auto file = fileByLabel(a[0].text);
    if (!file) return fail(c, "there is no data file " + a[0].text);
    // No box may block the runner's own thread: a message shown meanwhile takes its default
    // and fails the command.
    const std::size_t boxesBefore = host_.shown().size();
    host_.setPolicy(Policy::DefaultButton);
    std::string error;
    const bool ok = insertRecord(*file, {a.begin() + 1, a.end()}, &error);
    host_.setPolicy(Policy::Wait);
    const bool quiet = host_.shown().size() == boxesBefore;
    printNews();
    if (!ok) return fail(c, error);
    if (!quiet) return fail(c, "the program showed a message while the record was written");
    say("    record added to " + dict::layoutOf(*file).label());
    return Outcome::Done;
  }

  if (v == "write") {
    // A file as a user or another program might leave it: "|" ends a line.
    std::string content = a[1].text;
    std::replace(content.begin(), content.end(), '|', '\n');
    if (!content.empty()) content += '\n';
    std::FILE* file = std::fopen(a[0].text.c_str(), "wb");
    if (file == nullptr) return fail(c, "cannot write " + a[0].text + ": " + std::strerror(errno));
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    if (std::fclose(file) != 0 || !written)
      return fail(c, "cannot write " + a[0].text + ": " + std::strerror(errno));
    return Outcome::Done;
  }

  if (v == "start") {
    if (started_ && !ended_) return fail(c, "the program is already running");
    if (program_.joinable()) program_.join();
    started_ = true;
    ended_ = false;
    endReported_ = false;
    programRan_ = false;
    auto begun = std::make_shared<std::atomic<bool>>(false);
    program_ = std::thread([this, begun] {
      programRan_ = rt::thread::runMain([begun] {
        *begun = true;
        shell::mainProgram(shell::Main);
      });
      ended_ = true;
    });
    // Thread 1 exists once the main program runs; until then every thread counts idle.
    while (!*begun && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Outcome outcome = afterAction(c);
    if (outcome == Outcome::Done && ended_ && !programRan_)
      return fail(c, "the program could not start (thread 1 could not be made)");
    return outcome;
  }

  if (v == "window") {
    if (!started_ || ended_) return fail(c, "the program is not running");
    std::vector<Snapshot> windows;
    for (auto& w : host_.openWindows())
      if (w->procedure == a[0].text) windows.push_back(w);
    if (windows.empty())
      return fail(c, "no window of " + a[0].text + " is open (" +
                         openWindowList(host_.openWindows()) + ")");
    procedure_ = a[0].text;
    pinned_ = 0;
    Snapshot chosen = host_.currentWindow(procedure_);
    if (a.size() == 2) {
      const auto n = static_cast<std::size_t>(*integerOf(a[1].text));
      if (n > windows.size())
        return fail(c, "only " + std::to_string(windows.size()) + " window(s) of " + procedure_ +
                           " are open");
      chosen = windows[n - 1];
      pinned_ = chosen->id;
    }
    if (!chosen) chosen = windows.back();
    say("    now acting on " + describeWindow(*chosen));
    return Outcome::Done;
  }

  if (v == "press") {
    if (a[0].quoted) {
      if (!started_ || ended_) return fail(c, "the program is not running");
      const Snapshot f = frame();
      if (!f) return fail(c, "the frame is not open");
      const auto buttons = toolbarButtons(*f, a[0].text);
      if (buttons.empty()) return fail(c, "the frame has no toolbar button " + quote(a[0].text));
      const ControlState* button = nullptr;
      for (const ControlState* b : buttons)
        if (button == nullptr && isVisible(*f, *b)) button = b;
      if (button == nullptr)
        return fail(c, "the toolbar button " + quote(a[0].text) + " is hidden");
      if (!isEnabled(*f, *button))
        return fail(c, "the toolbar button " + quote(a[0].text) + " is disabled");
      if (!f->window.acceptsInput)
        return fail(c, "the frame takes no input while a window called on its thread is open");
      if (std::string why; !takesInput(f, &why)) return fail(c, why);
      Input input;
      input.kind = Input::Kind::Press;
      input.window = f->id;
      input.control = button->def->number;
      return deliver(c, input);
    }
  }

  if (v == "press" || v == "type" || v == "key" || v == "tab" || v == "select" || v == "dblclick") {
    std::string why;
    const Snapshot w = targetForAction(&why);
    if (!w) return fail(c, why);
    const ControlState* control = byUse(*w, a[0].text);
    if (control == nullptr)
      return fail(c, "the window " + describeWindow(*w) + " has no control " + a[0].text);
    if (!isVisible(*w, *control)) return fail(c, a[0].text + " is hidden");
    if (!isEnabled(*w, *control)) return fail(c, a[0].text + " is disabled");
    Input input;
    input.window = w->id;
    input.control = control->def->number;
    if (v == "press") {
      input.kind = Input::Kind::Press;
      return deliver(c, input);
    }
    if (v == "type") {
      if (control->readOnly) return fail(c, a[0].text + " is read-only");
      input.kind = Input::Kind::Type;
      input.text = a[1].text;
      return deliver(c, input);
    }
    if (v == "key") {
      input.kind = Input::Kind::Key;
      if (!a[1].quoted) {
        input.key = *keyByName(a[1].text);
        return deliver(c, input);
      }
      for (const std::string& character : characters(a[1].text)) {
        input.key = keyCodeOf(character);
        input.text = character;
        if (const Outcome o = deliver(c, input); o != Outcome::Done) return o;
      }
      return Outcome::Done;
    }
    const int row = static_cast<int>(*integerOf(a[1].text));
    if (v == "tab") {
      int tabs = 0;
      for (const ControlState& t : w->controls)
        if (t.def != nullptr && t.def->type == ControlType::Tab &&
            t.def->parent == control->def->number)
          ++tabs;
      if (row > tabs)
        return fail(c, a[0].text + " has " + std::to_string(tabs) + " tab(s), not " + a[1].text);
      input.kind = Input::Kind::ChooseTab;
    } else {
      std::size_t rows = control->rows ? control->rows->cells.size() : control->def->choices.size();
      if (static_cast<std::size_t>(row) > rows)
        return fail(c, a[0].text + " has " + std::to_string(rows) + " row(s), not " + a[1].text);
      input.kind = v == "select" ? Input::Kind::Select : Input::Kind::DoubleClick;
    }
    input.row = row;
    return deliver(c, input);
  }

  if (v == "close" || v == "move" || v == "resize" || v == "maximize" || v == "minimize" ||
      v == "restore") {
    std::string why;
    const Snapshot w = targetForAction(&why);
    if (!w) return fail(c, why);
    Input input;
    input.window = w->id;
    if (v == "close") {
      input.kind = Input::Kind::Close;
      return deliver(c, input);
    }
    input.kind = Input::Kind::Placed;
    input.at = w->window.at;
    input.maximized = w->window.maximized;
    input.minimized = w->window.minimized;
    if (v == "move") {
      input.at.x = static_cast<int>(*integerOf(a[0].text));
      input.at.y = static_cast<int>(*integerOf(a[1].text));
    } else if (v == "resize") {
      input.at.width = static_cast<int>(*integerOf(a[0].text));
      input.at.height = static_cast<int>(*integerOf(a[1].text));
    }
    input.maximized = v == "maximize";
    input.minimized = v == "minimize";
    return deliver(c, input);
  }

  if (v == "answer") {
    if (!started_ || ended_) return fail(c, "the program is not running");
    const rt::Button button = *buttonByName(a[0].text);
    for (const auto& box : host_.shown()) {
      if (box.answered) continue;
      if ((box.buttons & button) == 0)
        return fail(c, "the waiting " + describeBox(box) + " has no " + buttonName(button) +
                           " button: " + buttonsOf(box.buttons));
      host_.answer(button);
      return afterAction(c);
    }
    return fail(c, "no message box is waiting for an answer");
  }

  if (v == "calendar") {
    // Answers the calendar now waiting, or else the next one shown.
    rt::CalendarAnswer answer;
    if (const auto day = isoDay(a[0].text)) answer = {true, *day};
    host_.answerCalendar(answer);
    if (!started_ || ended_) return Outcome::Done;
    return afterAction(c);
  }

  if (v == "choose") return fail(c, "not available yet: the headless host has no file dialog");

  if (v == "wait") {
    std::int64_t left = *hundredthsOf(a[0].text);
    if (!started_ || ended_) {
      if (!rt::advanceClock(left)) return fail(c, "the clock cannot move that far");
      return Outcome::Done;
    }
    // A second at a time, so that a timer of a second fires once for each.
    while (left > 0) {
      const std::int64_t step = std::min(left, kClockStep);
      if (!rt::advanceClock(step)) return fail(c, "the clock cannot move that far");
      left -= step;
      rt::window::clockMoved();
      if (const Outcome o = afterAction(c); o != Outcome::Done) return o;
      if (ended_) break;
    }
    const rt::ClockReading now = rt::readClock();
    day_ = now.day;
    time_ = now.time;
    return Outcome::Done;
  }

  if (v == "exit") {
    if (!started_ || ended_) return fail(c, "the program is not running");
    const Snapshot f = frame();
    if (!f) return fail(c, "the frame is not open");
    const ControlState* exit = nullptr;
    for (const ControlState* b : toolbarButtons(*f, "Exit"))
      if (isVisible(*f, *b) && isEnabled(*f, *b)) exit = b;
    if (exit == nullptr) return fail(c, "the frame shows no \"Exit\" button");
    if (!f->window.acceptsInput)
      return fail(c, "the frame takes no input while a window called on its thread is open");
    if (std::string why; !takesInput(f, &why)) return fail(c, why);
    Input input;
    input.kind = Input::Kind::Press;
    input.window = f->id;
    input.control = exit->def->number;
    if (const Outcome o = deliver(c, input); o != Outcome::Done) return o;
    if (ended_) return Outcome::Done;
    std::string waiting;
    for (const auto& box : host_.shown())
      if (!box.answered) waiting += "; waiting: " + describeBox(box);
    return fail(c,
                "the program did not end (" + openWindowList(host_.openWindows()) + waiting + ")");
  }

  return fail(c, "the runner cannot do \"" + v + "\"");
}

Session::Outcome Session::expectation(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;

  if (what == "message" || what == "nomessage") {
    // Boxes are looked at in order, each once: from the one after the box the previous
    // `expect message` matched.
    std::string since;
    for (const auto& box : host_.shown()) {
      if (box.sequence <= messageCursor_) continue;
      if (what == "message" && box.title == a[0].text &&
          (a.size() == 1 || joined(box.text) == a[1].text)) {
        messageCursor_ = box.sequence;
        return check(c, true, {});
      }
      since += (since.empty() ? "" : "; ") + describeBox(box);
      if (what == "nomessage") messageCursor_ = box.sequence;
    }
    if (what == "nomessage") return check(c, since.empty(), "shown: " + since);
    return check(c, false,
                 since.empty() ? "no message was shown since the last one expected"
                               : "no such message; shown since the last one expected: " + since);
  }

  if (what == "calendar") {
    // The calendar now waiting, or else the last one shown.
    const auto calendars = host_.calendars();
    const rt::HeadlessHost::ShownCalendar* seen = nullptr;
    for (const auto& calendar : calendars)
      if (!calendar.answered && seen == nullptr) seen = &calendar;
    if (seen == nullptr && !calendars.empty()) seen = &calendars.back();
    if (seen == nullptr) return check(c, false, "no calendar was shown");
    return check(c, seen->request.title == a[0].text && seen->request.start == *isoDay(a[1].text),
                 "the calendar is " + describeCalendar(*seen) +
                     (seen->answered ? " (answered)" : " (waiting)"));
  }

  if (what == "ended") {
    return check(c, started_ && ended_,
                 started_ ? "the program still runs (" + openWindowList(host_.openWindows()) + ")"
                          : "the program was never started");
  }

  if (what == "procedures") {
    const auto running = fw::errorManager().procedures();
    bool same = running.size() == a.size();
    std::string actual;
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (same && running[i].name != a[i].text) same = false;
      actual += (i == 0 ? "" : ", ") + quote(running[i].name) + " (thread " +
                std::to_string(running[i].thread) + ")";
    }
    if (same && !actual.empty()) say("    " + actual);
    return check(c, same, "the running procedures are " + (actual.empty() ? "none" : actual));
  }

  if (what == "file" || what == "nofile") {
    std::string wrong;
    for (const Arg& name : a) {
      std::error_code ec;
      const bool exists = std::filesystem::exists(name.text, ec);
      if (ec)
        wrong +=
            (wrong.empty() ? "" : "; ") + ("cannot look for " + name.text + ": " + ec.message());
      else if (exists != (what == "file"))
        wrong += (wrong.empty() ? "" : "; ") + name.text + (exists ? " exists" : " does not exist");
    }
    return check(c, wrong.empty(), wrong);
  }

  if (what == "ini") {
    const IniFile ini = readIni(kIniFile);
    const std::string section = a[0].text;
    if (a.size() == 2) {
      return check(c, ini.section(section) == nullptr,
                   std::string(kIniFile) + " has the section [" + section + "]");
    }
    const auto value = ini.value(section, a[1].text);
    const std::string found = !ini.exists ? "there is no " + std::string(kIniFile)
                              : value ? "[" + section + "] " + a[1].text + " is " + quote(*value)
                                      : "[" + section + "] has no " + a[1].text;
    if (!a[2].quoted && rt::store::sameName(a[2].text, "none")) return check(c, !value, found);
    if (!a[2].quoted && rt::store::sameName(a[2].text, "any")) {
      if (value) say("    " + found);
      return check(c, value.has_value(), found);
    }
    return check(c, value && *value == a[2].text, found);
  }

  if (what == "record" || what == "count") {
    const auto file = fileByLabel(a[0].text);
    if (!file) return check(c, false, "there is no data file " + a[0].text);
    std::string error;
    if (what == "count") {
      std::int64_t count = 0;
      if (!countRecords(*file, &count, &error)) return check(c, false, error);
      return check(c, count == *integerOf(a[1].text),
                   a[0].text + " has " + std::to_string(count) + " record(s)");
    }
    Lookup lookup;
    if (!findRecord(*file, {a.begin() + 1, a.end()}, &lookup, &error))
      return check(c, false, error);
    std::string seen;
    for (const std::string& s : lookup.seen) seen += "; " + s;
    return check(c, lookup.found,
                 "no such record among " + std::to_string(lookup.records) + " record(s)" + seen);
  }

  if (what == "window" || what == "closed") {
    if (!started_) return check(c, false, "the program was never started");
    std::vector<Snapshot> windows;
    for (auto& w : host_.openWindows())
      if (w->procedure == a[0].text) windows.push_back(w);
    if (what == "closed")
      return check(c, windows.empty(), "still open: " + openWindowList(windows).substr(6));
    bool held = false;
    for (const auto& w : windows)
      if (a.size() == 1 || w->window.title == a[1].text) held = true;
    return check(c, held,
                 "no window of " + a[0].text +
                     (a.size() == 2 ? " titled " + quote(a[1].text) : "") + " is open (" +
                     openWindowList(host_.openWindows()) + ")");
  }

  if (what == "status") {
    if (!started_ || ended_) return check(c, false, "the program is not running");
    const Snapshot f = frame();
    if (!f) return check(c, false, "the frame is not open");
    const auto zone = static_cast<std::size_t>(*integerOf(a[0].text));
    const auto& status = f->window.status;
    if (zone > status.size())
      return check(c, false, "the status bar has " + std::to_string(status.size()) + " zone(s)");
    return check(c, status[zone - 1] == a[1].text,
                 "zone " + a[0].text + " shows " + quote(status[zone - 1]));
  }

  if (what == "hidden" || what == "shown" || what == "enabled" || what == "disabled") {
    // Each target on its own; the expectation holds when all do.
    std::string wrong;
    for (const Arg& target : a) {
      if (const std::string why = controlState(what, target); !why.empty())
        wrong += (wrong.empty() ? "" : "; ") + why;
    }
    return check(c, wrong.empty(), wrong);
  }

  if (what == "wallpaper") {
    if (!started_ || ended_) return check(c, false, "the program is not running");
    const Snapshot f = frame();
    if (!f) return check(c, false, "the frame is not open");
    return check(c, f->window.wallpaper == a[0].text,
                 "the frame's wallpaper is " + quote(f->window.wallpaper));
  }

  if (what == "rows" || what == "row" || what == "value") {
    std::string why;
    const Snapshot w = targetForReading(&why);
    if (!w) return check(c, false, why);
    const ControlState* control = byUse(*w, a[0].text);
    if (control == nullptr)
      return check(c, false, "the window " + describeWindow(*w) + " has no control " + a[0].text);
    if (what == "value") {
      const std::string shown = shownText(*control);
      return check(c, clipped(shown) == clipped(a[1].text), a[0].text + " shows " + quote(shown));
    }
    const std::size_t rows = control->rows ? control->rows->cells.size() : 0;
    const auto n = *integerOf(a[1].text);
    if (what == "rows")
      return check(c, static_cast<long long>(rows) == n,
                   a[0].text + " has " + std::to_string(rows) + " row(s)");
    if (n < 1 || static_cast<std::size_t>(n) > rows)
      return check(c, false, a[0].text + " has " + std::to_string(rows) + " row(s)");
    const auto& cells = control->rows->cells[static_cast<std::size_t>(n - 1)];
    bool same = cells.size() >= a.size() - 2;
    std::string actual;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i + 2 < a.size() && (i >= cells.size() || clipped(cells[i]) != clipped(a[i + 2].text)))
        same = false;
      actual += (i == 0 ? "" : " ") + quote(clipped(cells[i]));
    }
    return check(c, same, "row " + a[1].text + " is " + actual);
  }

  if (what == "position") {
    std::string why;
    const Snapshot w = targetForReading(&why);
    if (!w) return check(c, false, why);
    const auto& at = w->window.at;
    bool held = at.x == *integerOf(a[0].text) && at.y == *integerOf(a[1].text);
    if (a.size() == 4)
      held = held && at.width == *integerOf(a[2].text) && at.height == *integerOf(a[3].text);
    return check(c, held,
                 describeWindow(*w) + " is at " + std::to_string(at.x) + " " +
                     std::to_string(at.y) + ", " + std::to_string(at.width) + " by " +
                     std::to_string(at.height));
  }

  return check(c, false, "the runner cannot check \"" + c.verb + "\"");
}

std::string Session::controlState(const std::string& what, const Arg& target) const {
  const bool wantShown = what == "shown" || what == "enabled";
  if (target.quoted) {
    if (!started_ || ended_) return "the program is not running";
    const Snapshot f = frame();
    if (!f) return "the frame is not open";
    const auto buttons = toolbarButtons(*f, target.text);
    if (buttons.empty()) return "the frame has no toolbar button " + quote(target.text);
    // Both toolbar sets carry most captions: the button a user sees is the one that counts.
    const ControlState* visible = nullptr;
    for (const ControlState* b : buttons)
      if (visible == nullptr && isVisible(*f, *b)) visible = b;
    if (what == "hidden" || what == "shown") {
      if ((visible != nullptr) == wantShown) return {};
      return quote(target.text) + (visible != nullptr ? " is shown" : " is hidden");
    }
    if (visible == nullptr) return quote(target.text) + " is hidden";
    const bool enabled = isEnabled(*f, *visible);
    if (enabled == wantShown) return {};
    return quote(target.text) + (enabled ? " is enabled" : " is disabled");
  }
  std::string why;
  const Snapshot w = targetForReading(&why);
  if (!w) return why;
  const ControlState* control = byUse(*w, target.text);
  if (control == nullptr)
    return "the window " + describeWindow(*w) + " has no control " + target.text;
  if (what == "hidden" || what == "shown") {
    const bool shown = isVisible(*w, *control);
    if (shown == wantShown) return {};
    return target.text + (shown ? " is shown" : " is hidden");
  }
  const bool enabled = isEnabled(*w, *control);
  if (enabled == wantShown) return {};
  return target.text + (enabled ? " is enabled" : " is disabled");
}

void Session::finish() {
  if (!started_ || hung_) return;
  if (!ended_) {
    say("[end] the program still runs: closing its windows, every message answered by default");
    host_.setPolicy(Policy::DefaultButton);
    for (int round = 0; round < kClosingRounds && !ended_; ++round) {
      for (const auto& box : host_.shown())
        if (!box.answered) host_.answer(box.defaultButton);
      for (const auto& calendar : host_.calendars())
        if (!calendar.answered) host_.answerCalendar({});
      // Thread 1's windows from the newest: the frame closes last and ends the program.
      Snapshot last;
      for (auto& w : host_.openWindows())
        if (w->thread == 1 && w->window.acceptsInput) last = w;
      if (last) {
        Input close;
        close.kind = Input::Kind::Close;
        close.window = last->id;
        (void)rt::window::deliver(close);  // a window that closed meanwhile needs nothing
      }
      const Rest rest = settle();
      printNews();
      if (rest == Rest::Hang) break;
    }
    if (!ended_) {
      hung_ = true;
      ++failures_;
      say("    FAIL: the program did not end when its frame was closed (" +
          openWindowList(host_.openWindows()) + ")");
      return;
    }
  }
  if (program_.joinable()) program_.join();
}

}  // namespace scenario
