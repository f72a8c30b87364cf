// One scenario run: the real program on a host (the headless host, or the Qt desktop host), in
// the working folder the caller has entered, driven command by command, with a transcript on
// stdout. Every verb is written once, over the host's driver (driver.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "scenario_runner/driver.h"
#include "scenario_runner/script.h"

namespace scenario {

struct Options {
  // How long the program may take to come to rest after an action, in real time.
  int settleLimitMs = 10000;
  // The program clock before `today` and `time` change it.
  std::int32_t day = 0;   // 0: 2024-03-14
  std::int32_t time = 0;  // 0: 10:00:00
};

struct Verb;

class Session {
 public:
  enum class Outcome { Done, Failed, Stop };

  // Runs the program on the driver's host; the session installs that host.
  Session(Options options, std::unique_ptr<Driver> driver);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the script and ends the program if it still runs. True when every command did what
  // it said and every expectation held. After a hang the program cannot be ended: the caller
  // must leave the process without destroying the session (hung() tells).
  bool run(const Script& script);
  bool hung() const { return hung_; }

 private:
  friend std::span<const Verb> verbTable();

  enum class Rest { Idle, Ended, Hang };

  Outcome execute(const Command& c);

  // The verbs, each named in the table of verbs (verbs.cpp). Actions:
  Outcome setClock(const Command& c);
  Outcome insertFixture(const Command& c);
  Outcome writeFile(const Command& c);
  Outcome startProgram(const Command& c);
  Outcome chooseWindow(const Command& c);
  Outcome controlInput(const Command& c);
  Outcome placeWindow(const Command& c);
  Outcome answerBox(const Command& c);
  Outcome answerCalendar(const Command& c);
  Outcome answerFileDialog(const Command& c);
  Outcome waitClock(const Command& c);
  Outcome exitProgram(const Command& c);
  Outcome callProcedure(const Command& c);
  Outcome focusWindow(const Command& c);
  Outcome enterControl(const Command& c);
  Outcome choosePopup(const Command& c);
  Outcome previewAction(const Command& c);
  // Expectations:
  Outcome expectMessage(const Command& c);
  Outcome expectCalendar(const Command& c);
  Outcome expectEnded(const Command& c);
  Outcome expectProcedures(const Command& c);
  Outcome expectFiles(const Command& c);
  Outcome expectIni(const Command& c);
  Outcome expectRecords(const Command& c);
  Outcome expectWindows(const Command& c);
  Outcome expectStatus(const Command& c);
  Outcome expectControls(const Command& c);
  Outcome expectWallpaper(const Command& c);
  Outcome expectListValue(const Command& c);
  Outcome expectPosition(const Command& c);
  Outcome expectPlace(const Command& c);
  Outcome expectSelected(const Command& c);
  Outcome expectHeader(const Command& c);
  Outcome expectFocus(const Command& c);
  Outcome expectPreview(const Command& c);
  Outcome expectPage(const Command& c);
  Outcome expectPrinted(const Command& c);
  // Workbooks exported, read back as they were saved (session_workbooks.cpp).
  Outcome expectWorkbooks(const Command& c);
  Outcome chooseWorkbook(const Command& c);
  Outcome expectSheets(const Command& c);
  Outcome expectSheetCell(const Command& c);

  // A window the runner acts on or reads, with its controls as they show.
  struct Target {
    WindowView window;
    std::vector<ControlView> controls;
    const ControlView* control(std::string_view use) const;
    const ControlView* byNumber(int number) const;
  };

  // The control of the window actions go to, by use name; nullopt with `why` set when the
  // window takes no input or has no such control shown and enabled.
  // The window read and its control named by the command's first word; nullopt with `why`.
  std::optional<Target> controlForReading(const Command& c, const ControlView** control,
                                          std::string* why) const;
  std::optional<Target> controlForAction(const Command& c, const ControlView** control,
                                         std::string* why) const;

  // Waits until every program thread is idle or the program has ended, within the limit.
  Rest settle();
  // Settles after an action and prints what happened meanwhile; Stop after a hang.
  Outcome afterAction(const Command& c);
  void printNews();
  void finish();

  // Windows.
  std::optional<WindowView> window(int id) const;
  std::optional<WindowView> frame() const;                                // the open frame
  std::optional<WindowView> anyWindow(std::string_view procedure) const;  // the newest open
  // The window of a procedure that the user would act on: of its open windows that take
  // input, the one opened last.
  std::optional<WindowView> currentWindow(std::string_view procedure) const;
  // The window actions go to: the chosen procedure's current window, or the window chosen by
  // number; nullopt with `why` set when it is not open or takes no input.
  std::optional<Target> targetForAction(std::string* why) const;
  // The same for reading, also when the window takes no input.
  std::optional<Target> targetForReading(std::string* why) const;
  Target targetOf(const WindowView& w) const;
  // The preview now open, or else the last one shown; null when none was shown.
  std::optional<ShownPreview> previewShown() const;
  // True when `w` takes input: no message box, calendar, file dialog or preview waits on its
  // thread; else false with `why` set.
  bool takesInput(const WindowView& w, std::string* why) const;
  // Settles after the driver took an action, or fails the command with why it did not.
  Outcome acted(const Command& c, const std::string& why);
  // Why a control or toolbar button is not hidden, shown, enabled or disabled as `what` says;
  // empty when it is.
  std::string controlState(const std::string& what, const Arg& target) const;

  // Reports.
  Outcome fail(const Command& c, const std::string& why);  // an action: stops the scenario
  Outcome check(const Command& c, bool held, const std::string& why);  // an expectation
  void say(const std::string& line);

  Options options_;
  std::unique_ptr<Driver> driver_;
  std::thread program_;
  bool started_ = false;
  std::atomic<bool> ended_{false};
  std::atomic<bool> programRan_{false};
  bool endReported_ = false;
  bool hung_ = false;
  std::int32_t day_, time_;

  std::string procedure_ = "Main";      // the procedure whose window later actions go to
  int pinned_ = 0;                      // a window chosen by number, 0 for the procedure's current
  std::size_t windowsPrinted_ = 0;      // entries of the host's window log the transcript showed
  std::size_t boxesPrinted_ = 0;        // boxes the transcript showed
  std::size_t calendarsPrinted_ = 0;    // calendars the transcript showed
  std::size_t fileDialogsPrinted_ = 0;  // file dialogs the transcript showed
  std::size_t previewsPrinted_ = 0;     // previews the transcript showed
  std::uint64_t messageCursor_ = 0;     // the box an `expect message` matched last
  int expectations_ = 0;
  int failures_ = 0;
  bool stopped_ = false;
  int workbook_ = 0;  // the exported workbook expectations look at, from 1; 0 the newest
};

}  // namespace scenario
