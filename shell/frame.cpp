// Main: the application frame. Its toolbar starts each list on a thread of its own, switches
// between the dark and the light scheme, resets window positions, shows the About window,
// opens the printer set-up and ends the program; its status bar shows the weekday, date and
// time, refreshed once a second. It keeps the training records open for its whole life.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "runtime/clock.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "shell/procedures.h"
#include "windows/crewledger001.h"

namespace shell {

namespace {

using rt::window::Event;
using F = windows::crewledger001::P17_APPFRAME;

constexpr const char* kWallpaper = "images\\Back4.jpg";
constexpr int kDarkToolbar = 0x262626;
constexpr int kLightToolbar = 0xC0C0C0;
constexpr int kTimerHundredths = 100;
constexpr std::size_t kStack = 25000;
constexpr std::size_t kMemberHubStack = 50000;

// Seven names, nine characters each: the weekday of day number d starts at (d mod 7) * 9.
constexpr std::string_view kWeekdays =
    "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";

// A toolbar button that starts a procedure on a new thread, in each scheme.
struct StartButton {
  int dark, light;
  const char* darkProcedure;
  std::size_t darkStack;
  const char* lightProcedure;
  std::size_t lightStack;
};

constexpr std::array<StartButton, 8> kStartButtons{{
    {F::MEMBERRECORDS.number, F::MEMBERRECORDS2.number, "BrowsesStudents", kMemberHubStack,
     "BrowsesStudents2", kStack},
    {F::COURSES.number, F::COURSES2.number, "Courses", kStack, "Courses2", kStack},
    {F::INSTRUCTORS.number, F::INSTRUCTORS2.number, "Instructors", kStack, "Instructors2", kStack},
    {F::EXERCISES.number, F::EXERCISES2.number, "Exercise", kStack, "Exercise2", kStack},
    {F::HISTORICRECORDS.number, F::HISTORICRECORDS2.number, "historic", kStack, "historic2",
     kStack},
    {F::ASSIGNEDTEAMS.number, F::ASSIGNEDTEAMS2.number, "browseteams", kStack, "browseteams2",
     kStack},
    {F::ACTIONITEMS.number, F::ACTIONITEMS2.number, "BROWSEACTIONITEMS", kStack,
     "BROWSEACTIONITEMS2", kStack},
    {F::QUICKSTATS.number, F::QUICKSTATS2.number, "calcstats", kStack, "calcstats2", kStack},
}};

// The other buttons, by their control numbers in the dark and the light set.
constexpr int kDarkAbout = F::ABOUT.number, kLightAbout = F::ABOUT2.number;
// The light set's Reset Window (RESETWINDOW2) does nothing.
constexpr int kDarkReset = F::RESETWINDOW.number;
constexpr int kDarkExit = F::EXIT.number, kLightExit = F::EXIT2.number;
constexpr int kDarkPrintSetup = F::PRINTSETUP.number, kLightPrintSetup = F::PRINTSETUP2.number;
constexpr int kLightMode = F::LIGHTMODE.number, kDarkMode = F::DARKMODE.number;

constexpr std::array<int, 13> kDarkSet{
    F::MEMBERRECORDS.number,   F::COURSES.number,       F::INSTRUCTORS.number, F::EXERCISES.number,
    F::HISTORICRECORDS.number, F::ASSIGNEDTEAMS.number, F::ACTIONITEMS.number, F::EXIT.number,
    F::PRINTSETUP.number,      F::RESETWINDOW.number,   F::QUICKSTATS.number,  F::ABOUT.number,
    F::LIGHTMODE.number};
constexpr std::array<int, 13> kLightSet{
    F::ACTIONITEMS2.number,     F::MEMBERRECORDS2.number, F::COURSES2.number,
    F::EXERCISES2.number,       F::ASSIGNEDTEAMS2.number, F::INSTRUCTORS2.number,
    F::HISTORICRECORDS2.number, F::QUICKSTATS2.number,    F::RESETWINDOW2.number,
    F::PRINTSETUP2.number,      F::EXIT2.number,          F::ABOUT2.number,
    F::DARKMODE.number};
// Every button of a set is one of the frame's (none is left as 0).
static_assert(std::find(kDarkSet.begin(), kDarkSet.end(), 0) == kDarkSet.end() &&
              std::find(kLightSet.begin(), kLightSet.end(), 0) == kLightSet.end());

// What differs between the two schemes of the frame.
struct Scheme {
  const std::array<int, 13>* shown;
  const std::array<int, 13>* hidden;
  const char* wallpaper;
  int toolbarFill;
};
const Scheme kDark{&kDarkSet, &kLightSet, kWallpaper, kDarkToolbar};
const Scheme kLight{&kLightSet, &kDarkSet, "", kLightToolbar};

class Frame : public fw::WindowController {
 public:
  Frame() : WindowController("Main", F::window.module, F::window.label, threadSlots()) {
    addFile(dict::relate(dict::FileId::Orders));
  }

 protected:
  void prepare() override {
    // The training records open at once, their related files are counted open on thread 1.
    dict::relate(dict::FileId::Orders).setForcingOpen();
  }

  void afterOpen() override {
    auto& w = window().window();
    if (w.timer < 1 || w.timer > kTimerHundredths) window().setTimer(kTimerHundredths);
    w.toolbarFill = kDarkToolbar;
    showClock();
  }

  Handled takeWindowEvent() override {
    const Handled result = WindowController::takeWindowEvent();
    if (window().event() == Event::Timer) showClock();
    return result;
  }

  Handled takeAccepted() override {
    if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
    const int control = window().field();
    for (const auto& b : kStartButtons) {
      if (control == b.dark) startProcedure(b.darkProcedure, b.darkStack);
      if (control == b.light) startProcedure(b.lightProcedure, b.lightStack);
    }
    switch (control) {
      case kDarkAbout:
        startProcedure("about", kStack);
        break;
      case kLightAbout:
        about2();  // on the frame's own thread; returns when the window closes
        break;
      case kDarkReset:
        resetWindows();
        break;
      case kDarkPrintSetup:
      case kLightPrintSetup:
        rt::host().printSetup();
        break;
      case kDarkExit:
      case kLightExit:
        return kExitLoop;
      case kLightMode:
        switchTo(kLight);
        break;
      case kDarkMode:
        switchTo(kDark);
        break;
      default:
        break;
    }
    return kContinue;
  }

 private:
  static void startProcedure(const char* name, std::size_t stack) {
    // A procedure the program does not have yet starts nothing.
    Procedure p = findProcedure(name);
    if (p == nullptr) return;
    // All 64 threads in use: the window cannot open; the frame goes on.
    if (rt::thread::start(p, stack) == 0)
      std::fprintf(stderr, "Crew Ledger: no thread left to start %s\n", name);
  }

  // EVENT:CloseDown to the current window of every other thread; the frame does not wait.
  static void closeOtherWindows() {
    const int own = rt::thread::current();
    for (int t = 2; t <= rt::thread::kMaxThreads; ++t)
      if (t != own) rt::window::postToThread(t, Event::CloseDown);
  }

  void switchTo(const Scheme& scheme) {
    for (int c : *scheme.hidden) window().state(c).hidden = true;
    for (int c : *scheme.shown) window().state(c).hidden = false;
    window().window().wallpaper = scheme.wallpaper;
    window().window().toolbarFill = scheme.toolbarFill;
    closeOtherWindows();
  }

  static void resetWindows() {
    closeOtherWindows();
    // The INI file the windows store their positions in goes at once; windows that close
    // later write a new one.
    if (!fw::iniManager().deleteFile())
      std::fprintf(stderr, "Crew Ledger: could not delete %s\n",
                   fw::iniManager().fileName().c_str());
  }

  void showClock() {
    static const auto d4 = rt::Picture::parse("D4");
    static const auto t4 = rt::Picture::parse("T4");
    const rt::ClockReading now = rt::readClock();
    auto& status = window().window().status;
    if (status.size() < 4) status.resize(4);
    const std::string_view weekday = kWeekdays.substr(static_cast<std::size_t>(now.day % 7) * 9, 9);
    status[2] = std::string(rt::clip(weekday)) + ", " + rt::format(*d4, now.day);
    status[3] = rt::format(*t4, now.time);
  }
};

}  // namespace

void Main() {
  Frame frame;
  // Without its structure the program has no frame to show.
  if (!frame.run()) std::fprintf(stderr, "Crew Ledger: the frame's window structure is missing\n");
}

std::vector<std::string_view> frameProcedureNames() {
  std::vector<std::string_view> names{"about"};
  for (const StartButton& b : kStartButtons) {
    names.push_back(b.darkProcedure);
    names.push_back(b.lightProcedure);
  }
  return names;
}

}  // namespace shell
