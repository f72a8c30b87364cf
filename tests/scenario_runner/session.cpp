/*
 * Runs a parsed scenario against the program through a Driver that stands for the host. run echoes
 * each command, and execute sends it through the verb table to one of the handlers here. Every
 * action is followed by afterAction, which waits in settle until the program's threads and the
 * host are at rest; printNews then writes what the host logged since the last look. The program
 * runs on program_, started by startProgram, and started_, ended_ and programRan_ tell the
 * handlers whether it runs. procedure_ and pinned_, set by chooseWindow, pick the window that
 * later commands act on or read. A failed action stops the scenario, a failed expectation is
 * counted and the scenario goes on, and finish closes whatever is still open.
 */
#include "scenario_runner/session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "framework/error_manager.h"
#include "members/procedures.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/store/layout.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "runtime/window/list_format.h"
#include "runtime/window/window.h"
#include "scenario_runner/data.h"
#include "scenario_runner/verbs.h"
#include "shell/main_program.h"
#include "shell/procedures.h"

namespace scenario {

namespace {

using rt::window::ControlType;

// The procedure name of the frame window. frame() finds it with anyWindow, and the toolbar, status
// bar and wallpaper are read from it.
constexpr const char* kFrame = "Main";
// The settings file that expectIni reads, by this relative name.
constexpr const char* kIniFile = "crewledger.INI";
constexpr std::int64_t kClockStep = 100;  // `wait` moves the clock a second at a time
constexpr int kClosingRounds = 20;        // windows closed one by one when a scenario ends

// Puts a multi-line box text on one line: "Saved\nDone" reads as "Saved|Done". expectMessage
// compares this form with the scenario's text.
std::string joined(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', '|');
  return out;
}

// A text with its leading and trailing blanks taken off: a right-aligned number "     3"
// reads as "3".
std::string trimmed(std::string_view text) {
  // This loop takes off only leading spaces, so "     3" reads as "3". What rt::clip changes is up
  // to rt::clip.
  text = rt::clip(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

// Tests each single bit from 1 up to kButtonCancel's value and names every bit that is set, in bit
// order. Bits above kButtonCancel are not listed.
std::string buttonsOf(unsigned buttons) {
  std::string out;
  for (unsigned bit = 1; bit <= rt::kButtonCancel; bit <<= 1) {
    if ((buttons & bit) == 0) continue;
    if (!out.empty()) out += ' ';
    out += buttonName(static_cast<rt::Button>(bit));
  }
  return "[" + out + "]";
}

std::string describeBox(const ShownBox& box) {
  return "message " + quote(box.title) + " " + quote(joined(box.text));
}

std::string dayText(std::int32_t day) {
  // Day numbers at or below kNoDate read "no date". Any other day is written in the yyyy-mm-dd
  // form that isoDay reads.
  if (day <= rt::kNoDate) return "no date";
  const rt::CivilDate d = rt::civilDate(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string describeCalendar(const ShownCalendar& calendar) {
  return "calendar " + quote(calendar.request.title) + " " + dayText(calendar.request.start);
}

std::string describeFileDialog(const ShownFileDialog& dialog) {
  return "file dialog " + quote(dialog.request.title);
}

// A preview without a page model is shown with an empty title and 0 pages.
std::string describePreview(const ShownPreview& preview) {
  const auto& pages = preview.request.pages;
  return "preview " + quote(pages ? pages->title : std::string()) + " " +
         std::to_string(pages ? pages->pages.size() : 0) + " page(s)";
}

std::string pageList(const std::vector<int>& pages) {
  std::string out;
  for (int page : pages) out += (out.empty() ? "" : " ") + std::to_string(page);
  return out;
}

// The texts of a page in reading order: top to bottom, then left to right; blanks trimmed,
// empty texts left out.
std::vector<std::string> readingOrder(const rt::report::Page& page) {
  // Only pointers are sorted, so the page itself stays untouched. The sort is stable, so texts
  // with the same y and left keep the order the page has them in.
  std::vector<const rt::report::PageText*> texts;
  for (const auto& t : page.texts) texts.push_back(&t);
  std::stable_sort(texts.begin(), texts.end(), [](const auto* a, const auto* b) {
    return a->box.y != b->box.y ? a->box.y < b->box.y : a->left < b->left;
  });
  std::vector<std::string> out;
  for (const auto* t : texts)
    if (std::string text = trimmed(t->text); !text.empty()) out.push_back(std::move(text));
  return out;
}

// The frame's toolbar buttons with that caption.
std::vector<const ControlView*> toolbarButtons(const std::vector<ControlView>& frame,
                                               std::string_view text) {
  // Takes the controls with a negative number and an exact caption match, leaving out the Toolbar
  // container controls themselves.
  std::vector<const ControlView*> found;
  for (const ControlView& c : frame)
    if (c.def->number < 0 && c.def->type != ControlType::Toolbar && c.text == text)
      found.push_back(&c);
  return found;
}

// The button a user sees among those with a caption (both toolbar sets carry most captions).
const ControlView* shownButton(const std::vector<const ControlView*>& buttons) {
  // Returns the first visible button, or nullptr when every button with that caption is hidden.
  for (const ControlView* b : buttons)
    if (b->visible) return b;
  return nullptr;
}

std::string describeWindow(const WindowView& w) {
  return w.procedure + " " + quote(w.title) + " (thread " + std::to_string(w.thread) + ")";
}

std::string openWindowList(const std::vector<WindowView>& windows) {
  if (windows.empty()) return "no window is open";
  std::string out = "open: ";
  for (std::size_t i = 0; i < windows.size(); ++i)
    out += (i == 0 ? "" : ", ") + describeWindow(windows[i]);
  return out;
}

// A UTF-8 text cut into its characters.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The length comes from the lead byte: 0xC3 0xA9 is one two-byte piece. A stray continuation
    // byte is taken as a piece of its own.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // A sequence cut off at the end of the text is clipped to the bytes that remain.
    length = std::min(length, text.size() - at);
    out.emplace_back(text.substr(at, length));
    at += length;
  }
  return out;
}

// The key that types a character, as the desktop host sends it: a typed '-' or '.' is its
// key's number, never the character's code, which would be Insert or Delete.
int keyCodeOf(const std::string& character) {
  // A character longer than one byte gives 0, which goes to the driver as the key code along with
  // the character's text.
  if (character.size() != 1) return 0;
  return rt::window::keyOfCharacter(static_cast<unsigned char>(character[0]));
}

}  // namespace

const ControlView* Session::Target::control(std::string_view use) const {
  // Use names match in any case, and the first control with the name wins.
  for (const ControlView& c : controls)
    if (rt::store::sameName(c.def->use, use)) return &c;
  return nullptr;
}

const ControlView* Session::Target::byNumber(int number) const {
  for (const ControlView& c : controls)
    if (c.def->number == number) return &c;
  return nullptr;
}

Session::Session(Options options, std::unique_ptr<Driver> driver)
    : options_(options), driver_(std::move(driver)), day_(options.day), time_(options.time) {
  if (day_ == 0) day_ = rt::dayNumber(2024, 3, 14);
  if (time_ == 0) time_ = rt::timeOfDay(10, 0, 0);
  // The host is set before thread hooks are installed and before any program thread exists.
  rt::setHost(&driver_->host());
  dict::installThreadHooks();
  // Checked again at every `today` and `time`; the defaults are always in range.
  (void)rt::setClock(day_, time_, /*frozen=*/true);
}

Session::~Session() {
  // The program thread is joined before the host is cleared, since that thread may still be using
  // it.
  if (program_.joinable()) program_.join();
  rt::setHost(nullptr);
}

void Session::say(const std::string& line) {
  // Flushing after each line keeps the transcript in order with anything else the process writes,
  // even if it dies.
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool Session::run(const Script& script) {
  for (const Command& c : script.commands) {
    say("[" + std::to_string(c.line) + "] " + c.source);
    // Only Stop ends the scenario. Failed, which comes from a false expectation, lets the next
    // command run.
    if (execute(c) == Outcome::Stop) {
      stopped_ = true;
      say("    (the scenario stops here)");
      break;
    }
  }
  // finish runs even after a stop, so a program left running is closed or reported as hung.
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
  // The script was read against the same table: every verb in it is there.
  const Verb* verb = findVerb(c.verb);
  if (verb == nullptr) return fail(c, "the runner cannot do \"" + c.verb + "\"");
  // The verb's run is a pointer to a Session member, called on this session.
  return (this->*verb->run)(c);
}

// Counts a failure but not an expectation, and always stops the scenario.
Session::Outcome Session::fail(const Command& c, const std::string& why) {
  ++failures_;
  say("    FAIL line " + std::to_string(c.line) + ": " + why);
  return Outcome::Stop;
}

// Counts every expectation. A false one counts as a failure too but returns Failed, so run goes
// on.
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
  // Before start there are no program threads to wait for. One pump lets the host do its own work.
  if (!started_) {
    driver_->pump();
    return Rest::Idle;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.settleLimitMs);
  // Idle twice in a row, a moment apart, with the host's own work done in between: a thread
  // handed work is marked busy at once, so this only guards against a thread that wakes by
  // itself, and against what the host has still to show.
  int idleSeen = 0;
  for (;;) {
    const bool hostDone = driver_->pump();
    if (ended_) {
      // Once the program has ended, the thread is joined and the host pumped until its work is
      // done, so the last closings reach the log.
      if (program_.joinable()) program_.join();
      while (!driver_->pump()) {
      }
      return Rest::Ended;
    }
    // With no thread left the program is on its way out of runMain: not at rest yet.
    if (hostDone && rt::thread::allIdle() && rt::thread::running() > 0) {
      if (++idleSeen >= 2) return Rest::Idle;
    } else {
      idleSeen = 0;
    }
    // Past settleLimitMs the program counts as hung, and the loop never waits longer than that.
    if (std::chrono::steady_clock::now() > deadline) return Rest::Hang;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Session::Outcome Session::afterAction(const Command& c) {
  const Rest rest = settle();
  // News is printed before a hang fails, so the transcript shows what the program did before it
  // stuck.
  printNews();
  if (rest == Rest::Hang) {
    // hung_ makes finish skip closing windows on a program that will not answer.
    hung_ = true;
    return fail(c, "the program did not come to rest within " +
                       std::to_string(options_.settleLimitMs / 1000) +
                       " s: a program thread stays busy (a hang or an endless loop)");
  }
  return Outcome::Done;
}

Session::Outcome Session::acted(const Command& c, const std::string& why) {
  // A driver action returns why it could not be done, or an empty string when it was sent.
  if (!why.empty()) return fail(c, why);
  return afterAction(c);
}

void Session::printNews() {
  struct News {
    std::uint64_t sequence;
    std::string line;
  };
  // The four dialog logs and the window log are read separately. Each entry carries a sequence
  // number, so sorting news by it interleaves them in the order they happened.
  std::vector<News> news;
  // Both logs only grow: what is new in each is what lies past the part already shown.
  const auto log = driver_->windowLog();
  // windowsPrinted_ and the other cursors hold how much of each log has been printed, so each
  // entry appears once.
  for (std::size_t i = windowsPrinted_; i < log.size(); ++i) {
    const WindowEvent& e = log[i];
    std::string line;
    switch (e.kind) {
      case WindowEvent::Kind::Opened: {
        // The title the window shows now: a form sets its caption once its loop runs.
        const auto now = window(e.id);
        line = "window opened: " + e.procedure + " " + quote(now ? now->title : e.title) +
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
      case WindowEvent::Kind::Popup: {
        line = "popup " + quote(e.title) + " [";
        for (std::size_t n = 0; n < e.menu.items.size(); ++n) {
          const auto& item = e.menu.items[n];
          line += (n ? " " : "") + quote(item.text) + (item.disabled ? " (disabled)" : "");
        }
        line += "] (thread " + std::to_string(e.thread) + ")";
        // chosen counts menu items from 1, and 0 means the popup was closed without a choice.
        line += e.chosen ? ", chose " + quote(e.menu.items[e.chosen - 1].text) : ", closed";
        break;
      }
    }
    news.push_back({e.sequence, std::move(line)});
  }
  windowsPrinted_ = log.size();
  // Every dialog a thread waited on reads the same: what it was, its thread, then how it was
  // answered, or that it still waits.
  auto dialogNews = [&news](std::uint64_t sequence, std::string what, int thread, bool answered,
                            const std::string& answer) {
    what += " (thread " + std::to_string(thread) + ")";
    what += answered ? ", " + answer : ", waiting";
    news.push_back({sequence, std::move(what)});
  };
  const auto boxes = driver_->boxes();
  for (std::size_t i = boxesPrinted_; i < boxes.size(); ++i) {
    const auto& box = boxes[i];
    // A box is printed once, with the state it has now. A box still waiting shows as waiting and
    // is not printed again when answered later.
    dialogNews(box.sequence,
               describeBox(box) + " " + buttonsOf(box.buttons) + " default " +
                   buttonName(box.defaultButton),
               box.thread, box.answered, "answered " + buttonName(box.answer));
  }
  boxesPrinted_ = boxes.size();
  const auto calendars = driver_->calendars();
  for (std::size_t i = calendarsPrinted_; i < calendars.size(); ++i) {
    const auto& c = calendars[i];
    dialogNews(c.sequence, describeCalendar(c), c.thread, c.answered,
               c.answer.chosen ? "answered " + dayText(c.answer.day) : "closed without a date");
  }
  calendarsPrinted_ = calendars.size();
  const auto fileDialogs = driver_->fileDialogs();
  for (std::size_t i = fileDialogsPrinted_; i < fileDialogs.size(); ++i) {
    const auto& d = fileDialogs[i];
    dialogNews(d.sequence, describeFileDialog(d), d.thread, d.answered,
               d.answer.chosen ? "chose " + quote(d.answer.path) : "cancelled");
  }
  fileDialogsPrinted_ = fileDialogs.size();
  const auto previews = driver_->previews();
  for (std::size_t i = previewsPrinted_; i < previews.size(); ++i) {
    const auto& p = previews[i];
    dialogNews(p.sequence, describePreview(p), p.thread, p.answered,
               p.answer.printed.empty() ? "closed without printing"
                                        : "printed pages " + pageList(p.answer.printed));
  }
  previewsPrinted_ = previews.size();
  std::sort(news.begin(), news.end(),
            [](const News& a, const News& b) { return a.sequence < b.sequence; });
  for (const News& n : news) say("    " + n.line);
  // The end is reported once per start. programRan_ tells a normal end from a main thread that
  // could not be made.
  if (started_ && ended_ && !endReported_) {
    endReported_ = true;
    say(programRan_ ? "    program ended" : "    program could not start");
  }
}

// Goes through the open dialogs in a fixed order: boxes, calendars, file dialogs, then previews.
// The first unanswered one on the window's thread becomes the reason.
bool Session::takesInput(const WindowView& w, std::string* why) const {
  // A message box is modal to the windows of its thread: they take nothing until it is answered.
  for (const auto& box : driver_->boxes()) {
    if (!box.answered && box.thread == w.thread) {
      *why = "a message box waits on the thread of " + describeWindow(w) + ": " + describeBox(box) +
             "; answer it first";
      return false;
    }
  }
  for (const auto& calendar : driver_->calendars()) {
    if (!calendar.answered && calendar.thread == w.thread) {
      *why = "a calendar waits on the thread of " + describeWindow(w) + ": " +
             describeCalendar(calendar) + "; answer it first";
      return false;
    }
  }
  for (const auto& dialog : driver_->fileDialogs()) {
    if (!dialog.answered && dialog.thread == w.thread) {
      *why = "a file dialog waits on the thread of " + describeWindow(w) + ": " +
             describeFileDialog(dialog) + "; answer it first";
      return false;
    }
  }
  for (const auto& preview : driver_->previews()) {
    if (!preview.answered && preview.thread == w.thread) {
      *why = "a " + describePreview(preview) + " is open on the thread of " + describeWindow(w) +
             "; leave it first";
      return false;
    }
  }
  return true;
}

std::optional<WindowView> Session::window(int id) const {
  // Each call asks the driver for a fresh list, so the view returned is a copy and not kept up to
  // date.
  for (WindowView& w : driver_->windows())
    if (w.id == id) return std::move(w);
  return std::nullopt;
}

// Keeps the last match in the driver's list.
std::optional<WindowView> Session::anyWindow(std::string_view procedure) const {
  std::optional<WindowView> found;
  for (WindowView& w : driver_->windows())
    if (w.procedure == procedure) found = std::move(w);
  return found;
}

// Like anyWindow, but only among the windows that take input.
std::optional<WindowView> Session::currentWindow(std::string_view procedure) const {
  std::optional<WindowView> found;
  for (WindowView& w : driver_->windows())
    if (w.procedure == procedure && w.takesInput) found = std::move(w);
  return found;
}

std::optional<WindowView> Session::frame() const { return anyWindow(kFrame); }

Session::Target Session::targetOf(const WindowView& w) const {
  return Target{w, driver_->controls(w.id)};
}

// A pinned window must still be open and must take input. Without a pin, a window of procedure_
// that takes input is preferred. When every window of procedure_ is under a called window, the
// message names the windows over it on the same thread.
std::optional<Session::Target> Session::targetForAction(std::string* why) const {
  if (!started_ || ended_) {
    *why = "the program is not running";
    return std::nullopt;
  }
  std::optional<WindowView> w;
  if (pinned_ != 0) {
    w = window(pinned_);
    if (!w) {
      *why = "the chosen window of " + procedure_ + " has closed";
      return std::nullopt;
    }
  } else {
    if (w = currentWindow(procedure_); w) {
      if (!takesInput(*w, why)) return std::nullopt;
      return targetOf(*w);
    }
    w = anyWindow(procedure_);
    if (!w) {
      *why = "no window of " + procedure_ + " is open (" + openWindowList(driver_->windows()) + ")";
      return std::nullopt;
    }
  }
  if (w->takesInput) {
    if (!takesInput(*w, why)) return std::nullopt;
    return targetOf(*w);
  }
  std::string over;
  for (const WindowView& o : driver_->windows())
    if (o.thread == w->thread && o.id != w->id && o.takesInput)
      over += (over.empty() ? "" : ", ") + o.procedure;
  *why = "the window of " + procedure_ + " takes no input while a window called over it is open" +
         (over.empty() ? std::string() : " (" + over + ")");
  return std::nullopt;
}

// Unlike targetForAction, open dialogs and called windows do not matter here, so a window can be
// read while a message box waits on it.
std::optional<Session::Target> Session::targetForReading(std::string* why) const {
  if (!started_ || ended_) {
    *why = "the program is not running";
    return std::nullopt;
  }
  std::optional<WindowView> w;
  if (pinned_ != 0) {
    w = window(pinned_);
    if (!w) {
      *why = "the chosen window of " + procedure_ + " has closed";
      return std::nullopt;
    }
    return targetOf(*w);
  }
  w = currentWindow(procedure_);
  if (!w) w = anyWindow(procedure_);
  if (!w) {
    *why = "no window of " + procedure_ + " is open (" + openWindowList(driver_->windows()) + ")";
    return std::nullopt;
  }
  return targetOf(*w);
}

Session::Outcome Session::setClock(const Command& c) {
  const std::string& v = c.verb;
  const auto& a = c.args;
  // The verb check has accepted the date or time, so the optional is not tested here.
  if (v == "today") day_ = *isoDay(a[0].text);
  if (v == "time") time_ = *isoTime(a[0].text);
  // The clock is set even before start, so the program begins at the chosen moment.
  if (!rt::setClock(day_, time_, /*frozen=*/true)) return fail(c, "the clock refused that moment");
  if (!started_ || ended_) return Outcome::Done;
  // A running program is told the clock moved, so its timers and date displays can react before
  // the settle.
  rt::window::clockMoved();
  return afterAction(c);
}

Session::Outcome Session::insertFixture(const Command& c) {
  const auto& a = c.args;
  const auto file = fileByLabel(a[0].text);
  if (!file) return fail(c, "there is no data file " + a[0].text);
  // No box may block the runner's own thread: a message shown meanwhile takes its default
  // and fails the command.
  const std::size_t boxesBefore = driver_->boxes().size();
  driver_->answerBoxesAtOnce(true);
  std::string error;
  const bool ok = insertRecord(*file, {a.begin() + 1, a.end()}, &error);
  // Answering at once is switched off before anything can fail, so later boxes wait for the
  // scenario again.
  driver_->answerBoxesAtOnce(false);
  const bool quiet = driver_->boxes().size() == boxesBefore;
  // News is printed before the failure, so the message the program showed appears in the
  // transcript.
  printNews();
  if (!ok) return fail(c, error);
  if (!quiet) return fail(c, "the program showed a message while the record was written");
  say("    record added to " + dict::layoutOf(*file).label());
  return Outcome::Done;
}

Session::Outcome Session::writeFile(const Command& c) {
  const auto& a = c.args;
  // A file as a user or another program might leave it: "|" ends a line.
  std::string content = a[1].text;
  // A text of "a|b" is written as "a\nb\n". An empty text gives an empty file with no line end.
  std::replace(content.begin(), content.end(), '|', '\n');
  if (!content.empty()) content += '\n';
  // A file in a folder of the working folder ("Photos/drill.jpg") gets its folder.
  const std::filesystem::path folder = std::filesystem::path(a[0].text).parent_path();
  std::error_code made;
  // create_directories reports through made, so a folder it cannot make fails the command without
  // throwing.
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  if (made) return fail(c, "cannot make the folder of " + a[0].text + ": " + made.message());
  // Binary mode writes the '\n' line ends as they are on every platform.
  std::FILE* file = std::fopen(a[0].text.c_str(), "wb");
  if (file == nullptr) return fail(c, "cannot write " + a[0].text + ": " + std::strerror(errno));
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  if (std::fclose(file) != 0 || !written)
    return fail(c, "cannot write " + a[0].text + ": " + std::strerror(errno));
  return Outcome::Done;
}

Session::Outcome Session::startProgram(const Command& c) {
  // A program that has ended may be started again, and its old thread is joined first.
  if (started_ && !ended_) return fail(c, "the program is already running");
  if (program_.joinable()) program_.join();
  started_ = true;
  ended_ = false;
  endReported_ = false;
  programRan_ = false;
  // The flag is shared, so it lives as long as either the waiting code or the program thread holds
  // it.
  auto begun = std::make_shared<std::atomic<bool>>(false);
  // The procedures the frame starts, as the desktop program registers them.
  members::registerProcedures();
  exercises::registerProcedures();
  program_ = std::thread([this, begun] {
    // runMain returns whether the main thread could be made. Its result and ended_ are set on the
    // program thread.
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

Session::Outcome Session::chooseWindow(const Command& c) {
  const auto& a = c.args;
  if (!started_ || ended_) return fail(c, "the program is not running");
  std::vector<WindowView> windows;
  // A window the program has just opened may take the host a moment to show, as a user waits
  // for it; the headless host shows it at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls every 5 ms for up to 5 seconds. Windows are collected only while none has been found, so
  // no window is listed twice.
  for (;;) {
    for (WindowView& w : driver_->windows())
      if (w.procedure == a[0].text) windows.push_back(std::move(w));
    if (!windows.empty() || std::chrono::steady_clock::now() >= deadline) break;
    (void)driver_->pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (windows.empty())
    return fail(
        c, "no window of " + a[0].text + " is open (" + openWindowList(driver_->windows()) + ")");
  procedure_ = a[0].text;
  // Choosing again always drops an earlier pin.
  pinned_ = 0;
  std::optional<WindowView> chosen = currentWindow(procedure_);
  if (a.size() == 2) {
    // The index counts from 1 in the driver's order. A window picked this way stays pinned even
    // when it no longer takes input.
    const auto n = static_cast<std::size_t>(*integerOf(a[1].text));
    if (n > windows.size())
      return fail(c, "only " + std::to_string(windows.size()) + " window(s) of " + procedure_ +
                         " are open");
    chosen = windows[n - 1];
    pinned_ = chosen->id;
  }
  // Without an index, the window that takes input is preferred, or else the last one listed.
  // procedure_ alone is kept, so later commands look again each time.
  if (!chosen) chosen = windows.back();
  say("    now acting on " + describeWindow(*chosen));
  return Outcome::Done;
}

// Looks up the control named by the first arg in the window targetForReading picks.
std::optional<Session::Target> Session::controlForReading(const Command& c,
                                                          const ControlView** control,
                                                          std::string* why) const {
  std::optional<Target> w = targetForReading(why);
  if (!w) return std::nullopt;
  *control = w->control(c.args[0].text);
  if (*control == nullptr) {
    *why = "the window " + describeWindow(w->window) + " has no control " + c.args[0].text;
    return std::nullopt;
  }
  return w;
}

// Like controlForReading, but in the window targetForAction picks. The control must also be
// visible and enabled.
std::optional<Session::Target> Session::controlForAction(const Command& c,
                                                         const ControlView** control,
                                                         std::string* why) const {
  std::optional<Target> w = targetForAction(why);
  if (!w) return std::nullopt;
  const std::string& use = c.args[0].text;
  *control = w->control(use);
  if (*control == nullptr) {
    *why = "the window " + describeWindow(w->window) + " has no control " + use;
    return std::nullopt;
  }
  if (!(*control)->visible) {
    *why = use + " is hidden";
    return std::nullopt;
  }
  if (!(*control)->enabled) {
    *why = use + " is disabled";
    return std::nullopt;
  }
  return w;
}

Session::Outcome Session::controlInput(const Command& c) {
  const std::string& v = c.verb;
  const auto& a = c.args;
  // A quoted first word is always pressed as the frame's toolbar button with that caption,
  // whatever the verb. The checks are those a user meets: the button is shown and enabled, the
  // frame takes input, and no dialog waits on its thread.
  if (a[0].quoted) {
    if (!started_ || ended_) return fail(c, "the program is not running");
    const std::optional<WindowView> f = frame();
    if (!f) return fail(c, "the frame is not open");
    const std::vector<ControlView> controls = driver_->controls(f->id);
    const auto buttons = toolbarButtons(controls, a[0].text);
    if (buttons.empty()) return fail(c, "the frame has no toolbar button " + quote(a[0].text));
    const ControlView* button = shownButton(buttons);
    if (button == nullptr) return fail(c, "the toolbar button " + quote(a[0].text) + " is hidden");
    if (!button->enabled) return fail(c, "the toolbar button " + quote(a[0].text) + " is disabled");
    if (!f->takesInput)
      return fail(c, "the frame takes no input while a window called on its thread is open");
    if (std::string why; !takesInput(*f, &why)) return fail(c, why);
    return acted(c, driver_->press(f->id, *button));
  }

  std::string why;
  const std::optional<Target> w = targetForAction(&why);
  if (!w) return fail(c, why);
  const ControlView* control = w->control(a[0].text);
  if (control == nullptr)
    return fail(c, "the window " + describeWindow(w->window) + " has no control " + a[0].text);
  if (!control->visible) return fail(c, a[0].text + " is hidden");
  if (!control->enabled) return fail(c, a[0].text + " is disabled");
  const int id = w->window.id;
  if (v == "press") return acted(c, driver_->press(id, *control));
  if (v == "type") {
    if (control->readOnly) return fail(c, a[0].text + " is read-only");
    return acted(c, driver_->type(id, *control, a[1].text));
  }
  if (v == "key") {
    // A bare key is one key event without text, from keyByName, such as Ctrl+H or Enter.
    if (!a[1].quoted) return acted(c, driver_->key(id, *control, *keyByName(a[1].text), {}));
    // A quoted text is typed one character at a time, each with its own settle. The first
    // character that fails stops the rest.
    for (const std::string& character : characters(a[1].text)) {
      const Outcome o = acted(c, driver_->key(id, *control, keyCodeOf(character), character));
      if (o != Outcome::Done) return o;
    }
    return Outcome::Done;
  }
  // For tab, select and doubleclick, the second arg is a whole number the verb check has accepted.
  const int row = static_cast<int>(*integerOf(a[1].text));
  if (v == "tab") {
    int tabs = 0;
    // The tabs of a tab control are the Tab controls whose parent is this control's number.
    for (const ControlView& t : w->controls)
      if (t.def->type == ControlType::Tab && t.def->parent == control->def->number) ++tabs;
    if (row > tabs)
      return fail(c, a[0].text + " has " + std::to_string(tabs) + " tab(s), not " + a[1].text);
    return acted(c, driver_->chooseTab(id, *control, row));
  }
  // The row must not exceed the rows the control reports. A list with 3 rows refuses row 4.
  if (static_cast<std::size_t>(row) > control->rows)
    return fail(c,
                a[0].text + " has " + std::to_string(control->rows) + " row(s), not " + a[1].text);
  if (v == "select") return acted(c, driver_->select(id, *control, row));
  return acted(c, driver_->doubleClick(id, *control, row));
}

Session::Outcome Session::placeWindow(const Command& c) {
  const std::string& v = c.verb;
  const auto& a = c.args;
  std::string why;
  const std::optional<Target> w = targetForAction(&why);
  if (!w) return fail(c, why);
  const int id = w->window.id;
  if (v == "close") return acted(c, driver_->close(id));
  Placement p;
  if (v == "move" || v == "resize") {
    p.kind = v == "move" ? Placement::Kind::Move : Placement::Kind::Resize;
    p.x = static_cast<int>(*integerOf(a[0].text));
    p.y = static_cast<int>(*integerOf(a[1].text));
  } else {
    // Any other verb that reaches here restores the window.
    p.kind = v == "maximize"   ? Placement::Kind::Maximize
             : v == "minimize" ? Placement::Kind::Minimize
                               : Placement::Kind::Restore;
  }
  return acted(c, driver_->place(id, p));
}

Session::Outcome Session::focusWindow(const Command& c) {
  std::string why;
  const std::optional<Target> w = targetForAction(&why);
  if (!w) return fail(c, why);
  return acted(c, driver_->activate(w->window.id));
}

Session::Outcome Session::enterControl(const Command& c) {
  const ControlView* control = nullptr;
  std::string why;
  const std::optional<Target> w = controlForAction(c, &control, &why);
  if (!w) return fail(c, why);
  return acted(c, driver_->enter(w->window.id, *control));
}

Session::Outcome Session::choosePopup(const Command& c) {
  const ControlView* control = nullptr;
  std::string why;
  const std::optional<Target> w = controlForAction(c, &control, &why);
  if (!w) return fail(c, why);
  const std::string& item = c.args[1].text;
  // Log entries past this count were made by this popup command.
  const std::size_t logged = driver_->windowLog().size();
  if (const Outcome o = acted(c, driver_->popup(w->window.id, *control, item)); o != Outcome::Done)
    return o;
  const auto log = driver_->windowLog();
  for (std::size_t i = logged; i < log.size(); ++i) {
    const WindowEvent& e = log[i];
    if (e.kind != WindowEvent::Kind::Popup) continue;
    // The first popup logged after the action decides the outcome. If an item was chosen, the
    // command is done.
    if (e.chosen != 0) return Outcome::Done;
    std::string items;
    bool disabled = false;
    for (const auto& entry : e.menu.items) {
      items += (items.empty() ? "" : " ") + quote(entry.text);
      // Tells an item that is shown disabled from an item the menu does not have.
      disabled = disabled || (entry.text == item && entry.disabled);
    }
    return fail(
        c, "the popup " + quote(e.title) +
               (disabled ? " shows " + quote(item) + " disabled" : " has no item " + quote(item)) +
               ": [" + items + "]");
  }
  // No popup entry was logged at all, so the control opened no menu.
  return fail(c, c.args[0].text + " opened no popup menu");
}

// Returns the first preview still waiting; failing that, the last one shown, or none.
std::optional<ShownPreview> Session::previewShown() const {
  const auto previews = driver_->previews();
  for (const auto& preview : previews)
    if (!preview.answered) return preview;
  if (previews.empty()) return std::nullopt;
  return previews.back();
}

Session::Outcome Session::previewAction(const Command& c) {
  using Choice = PreviewChoice;
  const auto& a = c.args;
  if (!started_ || ended_) return fail(c, "the program is not running");
  const auto preview = previewShown();
  // previewShown returns an answered preview only when none waits, so this means no preview is
  // open.
  if (!preview || preview->answered) return fail(c, "no preview is open");
  Choice choice;
  if (isWord(a[0], "close")) {
    choice.kind = Choice::Kind::Close;
  } else if (isWord(a[0], "current")) {
    choice.kind = Choice::Kind::PrintCurrent;
  } else if (a.size() == 1) {
    choice.kind = Choice::Kind::PrintAll;
  } else {
    // With two words the second is a page number, which must not exceed the preview's page count.
    const int page = static_cast<int>(*integerOf(a[1].text));
    const int pages =
        preview->request.pages ? static_cast<int>(preview->request.pages->pages.size()) : 0;
    if (page > pages)
      return fail(c, "the " + describePreview(*preview) + " has no page " + a[1].text);
    choice.kind = Choice::Kind::PrintPages;
    choice.pages = {page};
  }
  const Outcome outcome = acted(c, driver_->answerPreview(choice));
  if (outcome == Outcome::Stop) return outcome;
  // The answer of the preview just left, which the transcript showed as waiting.
  for (const auto& p : driver_->previews())
    if (p.sequence == preview->sequence)
      say(std::string("    preview left, ") +
          (p.answer.printed.empty() ? "nothing printed"
                                    : "printed pages " + pageList(p.answer.printed)));
  return outcome;
}

Session::Outcome Session::expectPreview(const Command& c) {
  const auto& a = c.args;
  const auto preview = previewShown();
  if (!preview) return check(c, false, "no preview was shown");
  if (preview->answered)
    return check(c, false, "no preview is open; the last was " + describePreview(*preview));
  const auto& pages = preview->request.pages;
  // The title must match exactly and the page count must equal the number given.
  const bool held = pages && pages->title == a[0].text &&
                    static_cast<long long>(pages->pages.size()) == *integerOf(a[1].text);
  return check(c, held, "the preview open is " + describePreview(*preview));
}

Session::Outcome Session::expectPage(const Command& c) {
  const auto& a = c.args;
  const bool absent = c.verb == "expect notonpage";
  const auto preview = previewShown();
  // A preview that was already left can still be read, because previewShown falls back to the last
  // one.
  if (!preview || !preview->request.pages) return check(c, false, "no preview was shown");
  const auto& model = *preview->request.pages;
  const long long number = *integerOf(a[0].text);
  if (number > static_cast<long long>(model.pages.size()))
    return check(c, false, "the " + describePreview(*preview) + " has no page " + a[0].text);
  // Pages count from 1, so page 2 is model.pages[1].
  const std::vector<std::string> texts = readingOrder(model.pages[number - 1]);
  std::string shown;
  for (const std::string& t : texts) shown += (shown.empty() ? "" : " ") + quote(t);
  if (absent) {
    // Each text must be absent as a whole trimmed text. A text that is only part of a longer one
    // does not count.
    for (std::size_t i = 1; i < a.size(); ++i)
      if (std::find(texts.begin(), texts.end(), a[i].text) != texts.end())
        return check(c, false, quote(a[i].text) + " is printed on page " + a[0].text);
    return check(c, true, {});
  }
  // In reading order, other texts allowed between them.
  std::size_t at = 0;
  for (std::size_t i = 1; i < a.size(); ++i) {
    while (at < texts.size() && texts[at] != a[i].text) ++at;
    if (at == texts.size())
      return check(c, false,
                   quote(a[i].text) + " is not printed after the texts before it; page " +
                       a[0].text + " reads " + shown);
    ++at;
  }
  return check(c, true, {});
}

Session::Outcome Session::expectPrinted(const Command& c) {
  // The count is whatever the driver reports for all printing, compared with the number given.
  const int printed = driver_->printedPages();
  return check(c, printed == *integerOf(c.args[0].text),
               std::to_string(printed) + " page(s) were printed");
}

Session::Outcome Session::answerBox(const Command& c) {
  const auto& a = c.args;
  if (!started_ || ended_) return fail(c, "the program is not running");
  const rt::Button button = *buttonByName(a[0].text);
  // Only the first box still waiting is answered. The button must be one it shows.
  for (const auto& box : driver_->boxes()) {
    if (box.answered) continue;
    if ((box.buttons & button) == 0)
      return fail(c, "the waiting " + describeBox(box) + " has no " + buttonName(button) +
                         " button: " + buttonsOf(box.buttons));
    return acted(c, driver_->answerBox(button));
  }
  return fail(c, "no message box is waiting for an answer");
}

Session::Outcome Session::answerFileDialog(const Command& c) {
  // Answers the file dialog now waiting, or else the next one shown.
  rt::FileDialogAnswer answer;
  // A quoted path chooses that file. A bare word leaves the answer unchosen, so the dialog is
  // cancelled.
  if (isQuoted(c.args[0])) answer = {true, c.args[0].text};
  driver_->answerFileDialog(answer);
  // Before start the answer is only given to the driver, and there is nothing to settle.
  if (!started_ || ended_) return Outcome::Done;
  return afterAction(c);
}

Session::Outcome Session::answerCalendar(const Command& c) {
  // Answers the calendar now waiting, or else the next one shown.
  rt::CalendarAnswer answer;
  // A word that is not a valid date leaves the answer unchosen, so the calendar closes without a
  // date.
  if (const auto day = isoDay(c.args[0].text)) answer = {true, *day};
  driver_->answerCalendar(answer);
  if (!started_ || ended_) return Outcome::Done;
  return afterAction(c);
}

Session::Outcome Session::expectCalendar(const Command& c) {
  const auto& a = c.args;
  // The calendar now waiting, or else the last one shown.
  const auto calendars = driver_->calendars();
  const ShownCalendar* seen = nullptr;
  for (const auto& calendar : calendars)
    if (!calendar.answered && seen == nullptr) seen = &calendar;
  if (seen == nullptr && !calendars.empty()) seen = &calendars.back();
  if (seen == nullptr) return check(c, false, "no calendar was shown");
  // Both the title and the start day must match, whether the calendar still waits or was answered.
  return check(c, seen->request.title == a[0].text && seen->request.start == *isoDay(a[1].text),
               "the calendar is " + describeCalendar(*seen) +
                   (seen->answered ? " (answered)" : " (waiting)"));
}

Session::Outcome Session::waitClock(const Command& c) {
  const auto& a = c.args;
  std::int64_t left = *hundredthsOf(a[0].text);
  if (!started_ || ended_) {
    // Before start the clock jumps at once, since no timer can fire.
    if (!rt::advanceClock(left)) return fail(c, "the clock cannot move that far");
    return Outcome::Done;
  }
  // A second at a time, so that a timer of a second fires once for each.
  while (left > 0) {
    // "2.5" gives 250 hundredths, moved as 100, 100, 50, with a settle after each step.
    const std::int64_t step = std::min(left, kClockStep);
    if (!rt::advanceClock(step)) return fail(c, "the clock cannot move that far");
    left -= step;
    rt::window::clockMoved();
    if (const Outcome o = afterAction(c); o != Outcome::Done) return o;
    // Once the program ends, the remaining time is not moved.
    if (ended_) break;
  }
  // day_ and time_ take the moved clock, so a later today or time changes only its own part and
  // keeps the rest of the wait.
  const rt::ClockReading now = rt::readClock();
  day_ = now.day;
  time_ = now.time;
  return Outcome::Done;
}

Session::Outcome Session::callProcedure(const Command& c) {
  if (!started_ || ended_) return fail(c, "the program is not running");
  const shell::Procedure procedure = shell::findProcedure(c.args[0].text);
  if (procedure == nullptr) return fail(c, "the program has no procedure " + c.args[0].text);
  // The member is 0 when no second word is given.
  const auto member =
      static_cast<std::int32_t>(c.args.size() == 2 ? *integerOf(c.args[1].text) : 0);
  // As a hub calls a report: the member it chose in the thread's data, the request 0.
  const int thread = rt::thread::start(
      [procedure, member] {
        dict::threadData().reportMember = member;
        dict::threadData().threadRequest = 0;
        procedure();
      },
      0);
  // rt::thread::start returns 0 when it could not start a thread.
  if (thread == 0) return fail(c, "no program thread is left to call it on");
  return afterAction(c);
}

Session::Outcome Session::exitProgram(const Command& c) {
  if (!started_ || ended_) return fail(c, "the program is not running");
  const std::optional<WindowView> f = frame();
  if (!f) return fail(c, "the frame is not open");
  const std::vector<ControlView> controls = driver_->controls(f->id);
  const ControlView* exit = nullptr;
  for (const ControlView* b : toolbarButtons(controls, "Exit"))
    if (b->visible && b->enabled) exit = b;
  if (exit == nullptr) return fail(c, "the frame shows no \"Exit\" button");
  if (!f->takesInput)
    return fail(c, "the frame takes no input while a window called on its thread is open");
  if (std::string why; !takesInput(*f, &why)) return fail(c, why);
  if (const Outcome o = acted(c, driver_->press(f->id, *exit)); o != Outcome::Done) return o;
  // Pressing Exit must end the program within the settle. Otherwise the open windows and waiting
  // boxes are listed.
  if (ended_) return Outcome::Done;
  std::string waiting;
  for (const auto& box : driver_->boxes())
    if (!box.answered) waiting += "; waiting: " + describeBox(box);
  return fail(c, "the program did not end (" + openWindowList(driver_->windows()) + waiting + ")");
}

Session::Outcome Session::expectMessage(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;
  // Boxes are looked at in order, each once: from the one after the box the previous
  // `expect message` matched.
  std::string since;
  for (const auto& box : driver_->boxes()) {
    // messageCursor_ holds the sequence number of the last box consumed, so boxes at or before it
    // are never looked at again.
    if (box.sequence <= messageCursor_) continue;
    if (what == "message" && box.title == a[0].text &&
        (a.size() == 1 || joined(box.text) == a[1].text)) {
      // A match consumes every box up to it. With boxes 5 "Saved" and 6 "Error", expecting "Error"
      // moves the cursor to 6, so "Saved" can no longer be expected.
      messageCursor_ = box.sequence;
      return check(c, true, {});
    }
    since += (since.empty() ? "" : "; ") + describeBox(box);
    // nomessage consumes every box it sees, and holds only when there was none since the cursor.
    if (what == "nomessage") messageCursor_ = box.sequence;
  }
  // A failed message expectation leaves the cursor where it was.
  if (what == "nomessage") return check(c, since.empty(), "shown: " + since);
  return check(c, false,
               since.empty() ? "no message was shown since the last one expected"
                             : "no such message; shown since the last one expected: " + since);
}

Session::Outcome Session::expectEnded(const Command& c) {
  // Only an ended program holds. A program never started gets its own reason.
  return check(c, started_ && ended_,
               started_ ? "the program still runs (" + openWindowList(driver_->windows()) + ")"
                        : "the program was never started");
}

Session::Outcome Session::expectProcedures(const Command& c) {
  const auto& a = c.args;
  const auto running = fw::errorManager().procedures();
  // The names must match in number and order exactly. The thread numbers are only shown.
  bool same = running.size() == a.size();
  std::string actual;
  for (std::size_t i = 0; i < running.size(); ++i) {
    if (same && running[i].name != a[i].text) same = false;
    actual += (i == 0 ? "" : ", ") + quote(running[i].name) + " (thread " +
              std::to_string(running[i].thread) + ")";
  }
  // A list that matched is still printed, so the transcript shows the threads.
  if (same && !actual.empty()) say("    " + actual);
  return check(c, same, "the running procedures are " + (actual.empty() ? "none" : actual));
}

Session::Outcome Session::expectFiles(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;
  std::string wrong;
  for (const Arg& name : a) {
    std::error_code ec;
    // Every name is checked and every wrong one is listed. A filesystem error counts as wrong too.
    const bool exists = std::filesystem::exists(name.text, ec);
    if (ec)
      wrong += (wrong.empty() ? "" : "; ") + ("cannot look for " + name.text + ": " + ec.message());
    else if (exists != (what == "file"))
      wrong += (wrong.empty() ? "" : "; ") + name.text + (exists ? " exists" : " does not exist");
  }
  return check(c, wrong.empty(), wrong);
}

Session::Outcome Session::expectIni(const Command& c) {
  const auto& a = c.args;
  const IniFile ini = readIni(kIniFile);
  const std::string section = a[0].text;
  // With a section alone, the expectation is that the file has no such section.
  if (a.size() == 2) {
    return check(c, ini.section(section) == nullptr,
                 std::string(kIniFile) + " has the section [" + section + "]");
  }
  const auto value = ini.value(section, a[1].text);
  const std::string found = !ini.exists ? "there is no " + std::string(kIniFile)
                            : value     ? "[" + section + "] " + a[1].text + " is " + quote(*value)
                                        : "[" + section + "] has no " + a[1].text;
  // A bare none wants the key absent, and a bare any wants it present with any value. A quoted
  // "none" or "any" is compared as a text.
  if (!a[2].quoted && rt::store::sameName(a[2].text, "none")) return check(c, !value, found);
  if (!a[2].quoted && rt::store::sameName(a[2].text, "any")) {
    if (value) say("    " + found);
    return check(c, value.has_value(), found);
  }
  return check(c, value && *value == a[2].text, found);
}

Session::Outcome Session::expectRecords(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;
  const auto file = fileByLabel(a[0].text);
  if (!file) return check(c, false, "there is no data file " + a[0].text);
  std::string error;
  if (what == "count") {
    std::int64_t count = 0;
    // A file that cannot be counted fails the expectation with the error found.
    if (!countRecords(*file, &count, &error)) return check(c, false, error);
    return check(c, count == *integerOf(a[1].text),
                 a[0].text + " has " + std::to_string(count) + " record(s)");
  }
  Lookup lookup;
  if (!findRecord(*file, {a.begin() + 1, a.end()}, &lookup, &error)) return check(c, false, error);
  std::string seen;
  // The records findRecord looked at are listed after the count, so the message shows what was
  // there.
  for (const std::string& s : lookup.seen) seen += "; " + s;
  return check(c, lookup.found,
               "no such record among " + std::to_string(lookup.records) + " record(s)" + seen);
}

Session::Outcome Session::expectWindows(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;
  if (!started_) return check(c, false, "the program was never started");
  std::vector<WindowView> windows;
  for (WindowView& w : driver_->windows())
    if (w.procedure == a[0].text) windows.push_back(std::move(w));
  // The list passed holds only windows of that procedure, and it is used only when it is not
  // empty. Cutting 6 characters takes off the leading "open: ".
  if (what == "closed")
    return check(c, windows.empty(), "still open: " + openWindowList(windows).substr(6));
  bool held = false;
  for (const WindowView& w : windows)
    if (a.size() == 1 || w.title == a[1].text) held = true;
  return check(c, held,
               "no window of " + a[0].text + (a.size() == 2 ? " titled " + quote(a[1].text) : "") +
                   " is open (" + openWindowList(driver_->windows()) + ")");
}

Session::Outcome Session::expectStatus(const Command& c) {
  const auto& a = c.args;
  if (!started_ || ended_) return check(c, false, "the program is not running");
  const std::optional<WindowView> f = frame();
  if (!f) return check(c, false, "the frame is not open");
  // Status zones count from 1, so zone 1 is status[0].
  const auto zone = static_cast<std::size_t>(*integerOf(a[0].text));
  const std::vector<std::string> status = driver_->status(f->id);
  if (zone > status.size())
    return check(c, false, "the status bar has " + std::to_string(status.size()) + " zone(s)");
  return check(c, status[zone - 1] == a[1].text,
               "zone " + a[0].text + " shows " + quote(status[zone - 1]));
}

Session::Outcome Session::expectControls(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;
  // Each target on its own; the expectation holds when all do.
  std::string wrong;
  // Every target is checked, so the message lists all that are wrong, not only the first.
  for (const Arg& target : a) {
    if (const std::string why = controlState(what, target); !why.empty())
      wrong += (wrong.empty() ? "" : "; ") + why;
  }
  return check(c, wrong.empty(), wrong);
}

Session::Outcome Session::expectWallpaper(const Command& c) {
  const auto& a = c.args;
  if (!started_ || ended_) return check(c, false, "the program is not running");
  const std::optional<WindowView> f = frame();
  if (!f) return check(c, false, "the frame is not open");
  const std::string wallpaper = driver_->wallpaper(f->id);
  return check(c, wallpaper == a[0].text, "the frame's wallpaper is " + quote(wallpaper));
}

Session::Outcome Session::expectListValue(const Command& c) {
  const std::string what = c.verb.substr(std::string_view("expect ").size());
  const auto& a = c.args;
  std::string why;
  const ControlView* control = nullptr;
  const std::optional<Target> w = controlForReading(c, &control, &why);
  if (!w) return check(c, false, why);
  // Both sides are trimmed, so "  3" and "3" match.
  if (what == "value")
    return check(c, trimmed(control->text) == trimmed(a[1].text),
                 a[0].text + " shows " + quote(control->text));
  const std::size_t rows = control->rows;
  const auto n = *integerOf(a[1].text);
  if (what == "rows")
    return check(c, static_cast<long long>(rows) == n,
                 a[0].text + " has " + std::to_string(rows) + " row(s)");
  // Row numbers count from 1 and must be within the rows.
  if (n < 1 || static_cast<std::size_t>(n) > rows)
    return check(c, false, a[0].text + " has " + std::to_string(rows) + " row(s)");
  const std::vector<std::string> cells =
      driver_->cells(w->window.id, *control, static_cast<std::size_t>(n - 1));
  // The row must have at least as many cells as texts given. Cells past the last text given are
  // not compared, so cells "Smith", "  3", "x" match the texts "Smith" "3".
  bool same = cells.size() >= a.size() - 2;
  std::string actual;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i + 2 < a.size() && trimmed(cells[i]) != trimmed(a[i + 2].text)) same = false;
    actual += (i == 0 ? "" : " ") + quote(trimmed(cells[i]));
  }
  return check(c, same, "row " + a[1].text + " is " + actual);
}

Session::Outcome Session::expectPosition(const Command& c) {
  const auto& a = c.args;
  std::string why;
  const std::optional<Target> w = targetForReading(&why);
  if (!w) return check(c, false, why);
  const auto& at = w->window.at;
  bool held = at.x == *integerOf(a[0].text) && at.y == *integerOf(a[1].text);
  // Four numbers check size as well as place. Two numbers check the place alone.
  if (a.size() == 4)
    held = held && at.width == *integerOf(a[2].text) && at.height == *integerOf(a[3].text);
  return check(c, held,
               describeWindow(w->window) + " is at " + std::to_string(at.x) + " " +
                   std::to_string(at.y) + ", " + std::to_string(at.width) + " by " +
                   std::to_string(at.height));
}

Session::Outcome Session::expectPlace(const Command& c) {
  const auto& a = c.args;
  std::string why;
  const ControlView* control = nullptr;
  const std::optional<Target> w = controlForReading(c, &control, &why);
  if (!w) return check(c, false, why);
  const rt::window::Rect& at = control->at;
  const bool held = at.x == *integerOf(a[1].text) && at.y == *integerOf(a[2].text) &&
                    at.width == *integerOf(a[3].text) && at.height == *integerOf(a[4].text);
  return check(c, held,
               a[0].text + " is at " + std::to_string(at.x) + " " + std::to_string(at.y) + ", " +
                   std::to_string(at.width) + " by " + std::to_string(at.height));
}

Session::Outcome Session::expectSelected(const Command& c) {
  std::string why;
  const ControlView* control = nullptr;
  const std::optional<Target> w = controlForReading(c, &control, &why);
  if (!w) return check(c, false, why);
  const std::string now =
      control->selected == 0 ? "no row" : "row " + std::to_string(control->selected);
  // A selection of 0 means no row is highlighted.
  return check(c, control->selected == *integerOf(c.args[1].text),
               c.args[0].text + " highlights " + now);
}

Session::Outcome Session::expectHeader(const Command& c) {
  std::string why;
  const ControlView* control = nullptr;
  const std::optional<Target> w = controlForReading(c, &control, &why);
  if (!w) return check(c, false, why);
  // The column count comes from the control's list format, and columns count from 1.
  const auto columns = rt::window::parseListFormat(control->def->format);
  const auto n = static_cast<std::size_t>(*integerOf(c.args[1].text));
  if (n > columns.size())
    return check(c, false,
                 c.args[0].text + " has " + std::to_string(columns.size()) + " column(s)");
  const std::string header = driver_->header(w->window.id, *control, n - 1);
  return check(
      c, header == c.args[2].text,
      "column " + c.args[1].text + " of " + c.args[0].text + " is headed " + quote(header));
}

Session::Outcome Session::expectFocus(const Command& c) {
  std::string why;
  const ControlView* control = nullptr;
  const std::optional<Target> w = controlForReading(c, &control, &why);
  if (!w) return check(c, false, why);
  // driver_->focus returns a control number. A number that matches no control reads as no control.
  const ControlView* focused = w->byNumber(driver_->focus(w->window.id));
  const std::string on = focused != nullptr ? focused->def->use : "no control";
  return check(c, focused == control, "the focus is on " + on);
}

std::string Session::controlState(const std::string& what, const Arg& target) const {
  // wantShown is true for shown and enabled, and false for hidden and disabled. The method returns
  // an empty string when the state holds, and otherwise the reason.
  const bool wantShown = what == "shown" || what == "enabled";
  if (target.quoted) {
    if (!started_ || ended_) return "the program is not running";
    const std::optional<WindowView> f = frame();
    if (!f) return "the frame is not open";
    const std::vector<ControlView> controls = driver_->controls(f->id);
    const auto buttons = toolbarButtons(controls, target.text);
    if (buttons.empty()) return "the frame has no toolbar button " + quote(target.text);
    const ControlView* visible = shownButton(buttons);
    if (what == "hidden" || what == "shown") {
      if ((visible != nullptr) == wantShown) return {};
      return quote(target.text) + (visible != nullptr ? " is shown" : " is hidden");
    }
    // A toolbar caption whose buttons are all hidden cannot be enabled or disabled, so it reads as
    // hidden.
    if (visible == nullptr) return quote(target.text) + " is hidden";
    if (visible->enabled == wantShown) return {};
    return quote(target.text) + (visible->enabled ? " is enabled" : " is disabled");
  }
  std::string why;
  const std::optional<Target> w = targetForReading(&why);
  if (!w) return why;
  const ControlView* control = w->control(target.text);
  if (control == nullptr)
    return "the window " + describeWindow(w->window) + " has no control " + target.text;
  if (what == "hidden" || what == "shown") {
    if (control->visible == wantShown) return {};
    return target.text + (control->visible ? " is shown" : " is hidden");
  }
  if (control->enabled == wantShown) return {};
  return target.text + (control->enabled ? " is enabled" : " is disabled");
}

void Session::finish() {
  // A hung program is left alone, since closing windows would only wait out more settles.
  if (!started_ || hung_) return;
  if (!ended_) {
    say("[end] the program still runs: closing its windows, every message answered by default");
    // At most kClosingRounds rounds. Each round first sets every dialog, now and later, to take
    // its default answer.
    for (int round = 0; round < kClosingRounds && !ended_; ++round) {
      driver_->answerEverythingByDefault();
      // Thread 1's windows from the newest: the frame closes last and ends the program.
      std::optional<WindowView> last;
      for (WindowView& w : driver_->windows())
        if (w.thread == 1 && w.takesInput) last = std::move(w);
      if (last) (void)driver_->close(last->id);  // a window that closed meanwhile needs nothing
      const Rest rest = settle();
      printNews();
      // A hang stops the rounds early, and the program is then reported as not ending.
      if (rest == Rest::Hang) break;
    }
    if (!ended_) {
      hung_ = true;
      ++failures_;
      say("    FAIL: the program did not end when its frame was closed (" +
          openWindowList(driver_->windows()) + ")");
      return;
    }
  }
  // The program ended, so its thread finishes and can be joined here.
  if (program_.joinable()) program_.join();
}

}  // namespace scenario
