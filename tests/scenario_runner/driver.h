// What a scenario needs of the host the program runs on: the windows it shows, read as a user
// reads them, and the user's actions, delivered as that host takes them. The session runs every
// verb once over this; two drivers stand behind it: the headless host (headless_driver.h), whose
// windows are the program's snapshots and whose input is the runtime's Input, and the Qt desktop
// host (desktop_driver.h), whose windows are widgets read back as they show and whose input is
// real mouse clicks and key presses. Everything here is called on the runner's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/headless_host.h"
#include "runtime/host.h"
#include "runtime/window/window.h"

namespace scenario {

// An open window as the user sees it.
struct WindowView {
  int id = 0;
  int thread = 0;
  std::string procedure;
  std::string title;       // as its title bar shows it
  bool takesInput = true;  // false while a window called over it on its thread is open
  rt::window::Rect at;     // where it stands and how large it is, in dialog units
};

// One control of an open window as the user sees it.
struct ControlView {
  const rt::window::ControlDef* def = nullptr;  // the design: number, use, type, what holds it
  std::string text;  // what it shows: an entry's or drop list's text, a label's or button's caption
  bool visible = false;  // itself, what holds it and the tab it lies on are shown
  bool enabled = false;  // itself and what holds it are enabled
  bool readOnly = false;
  std::size_t rows = 0;  // a list's rows, a drop list's choices
  int selected = 0;      // the row a list highlights, a drop list's choice, a sheet's tab; 0 none
  rt::window::Rect at;   // where it stands in its window, dialog units
};

// The logs of what the host showed, oldest first, numbered in one sequence.
using ShownBox = rt::HeadlessHost::ShownBox;
using ShownCalendar = rt::HeadlessHost::ShownCalendar;
using ShownFileDialog = rt::HeadlessHost::ShownFileDialog;
using ShownPreview = rt::HeadlessHost::ShownPreview;
using PreviewChoice = rt::HeadlessHost::PreviewChoice;
using WindowEvent = rt::HeadlessHost::WindowEvent;

// How the user places a window.
struct Placement {
  enum class Kind { Move, Resize, Maximize, Minimize, Restore };
  Kind kind = Kind::Move;
  int x = 0, y = 0;  // Move: the position; Resize: the size (dialog units)
};

class Driver {
 public:
  virtual ~Driver() = default;

  // The host the program is given.
  virtual rt::Host& host() = 0;
  // One round of the host's own work while the runner waits for the program to come to rest
  // (the desktop's event loop); true when the host itself has nothing left to do.
  virtual bool pump() = 0;
  // While set, a box shown on the runner's own thread (a fixture written) takes its default
  // button at once instead of waiting.
  virtual void answerBoxesAtOnce(bool atOnce) = 0;

  // What the host was shown: windows opened and closed, popup menus and print set-ups; boxes,
  // calendars, file dialogs and previews with their answers; pages printed; documents opened.
  // A waiting box, calendar or preview reads as its window shows it.
  virtual std::vector<WindowEvent> windowLog() const = 0;
  virtual std::vector<ShownBox> boxes() const = 0;
  virtual std::vector<ShownCalendar> calendars() const = 0;
  virtual std::vector<ShownFileDialog> fileDialogs() const = 0;
  virtual std::vector<ShownPreview> previews() const = 0;
  virtual int printedPages() const = 0;
  virtual std::vector<std::string> openedDocuments() const = 0;

  // The windows open now, in the order they opened.
  virtual std::vector<WindowView> windows() const = 0;
  // The controls of an open window, in structure order; empty when it is not open.
  virtual std::vector<ControlView> controls(int window) const = 0;
  // The cells of a list's row (from 0) as they show; a list column's header.
  virtual std::vector<std::string> cells(int window, const ControlView& list,
                                         std::size_t row) const = 0;
  virtual std::string header(int window, const ControlView& list, std::size_t column) const = 0;
  // The control that has the focus in the window; 0 none.
  virtual int focus(int window) const = 0;
  // The frame's status zones, from zone 1, and its wallpaper.
  virtual std::vector<std::string> status(int frame) const = 0;
  virtual std::string wallpaper(int frame) const = 0;

  // The user's actions on a control shown and enabled. Each answers empty when the host took
  // it, else why not.
  virtual std::string press(int window, const ControlView& control) = 0;
  // A whole new text typed into an entry or text box, then accepted.
  virtual std::string type(int window, const ControlView& control, const std::string& text) = 0;
  // One key pressed with the focus in the control (moved there first when it is elsewhere):
  // its code and, for a key that types, the character.
  virtual std::string key(int window, const ControlView& control, int code,
                          const std::string& text) = 0;
  virtual std::string select(int window, const ControlView& control, int row) = 0;
  virtual std::string doubleClick(int window, const ControlView& control, int row) = 0;
  virtual std::string chooseTab(int window, const ControlView& sheet, int tab) = 0;
  // The focus moved into the control, as a click or Tab moves it.
  virtual std::string enter(int window, const ControlView& control) = 0;
  // The right button on a list's highlighted row, choosing `item` in the menu that opens.
  virtual std::string popup(int window, const ControlView& list, const std::string& item) = 0;
  // The window's close box; the window brought to the front; moved, sized or its state changed.
  virtual std::string close(int window) = 0;
  virtual std::string activate(int window) = 0;
  virtual std::string place(int window, const Placement& placement) = 0;

  // Answers to what waits: the box shown first, or the calendar, file dialog or preview that
  // waits longest. A calendar or file dialog answered when none waits takes the answer as soon
  // as it opens.
  virtual std::string answerBox(rt::Button button) = 0;
  virtual void answerCalendar(const rt::CalendarAnswer& answer) = 0;
  virtual void answerFileDialog(const rt::FileDialogAnswer& answer) = 0;
  virtual std::string answerPreview(const PreviewChoice& choice) = 0;
  // At the end of a scenario: every box answered with its default button, every calendar closed
  // without a date, every file dialog cancelled, every preview left unprinted; and from now on
  // the same at once.
  virtual void answerEverythingByDefault() = 0;
};

// The driver of the host with no display.
std::unique_ptr<Driver> makeHeadlessDriver();

}  // namespace scenario
