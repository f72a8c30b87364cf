// The one interface to whoever shows windows and answers dialogs: the desktop host (Qt) for
// users, the headless host for tests. The runtime never knows which one it has.
//
// Host calls are made from program threads and block the calling thread until the user
// answers; the host never blocks on a program thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/report/page.h"
#include "runtime/window/window.h"

namespace rt {

// Buttons of a message box; a set of them is a bit mask.
enum Button : unsigned {
  kButtonNone = 0,
  kButtonOk = 1,
  kButtonYes = 2,
  kButtonNo = 4,
  kButtonAbort = 8,
  kButtonRetry = 16,
  kButtonIgnore = 32,
  kButtonCancel = 64,
};

enum class BoxIcon { None, Information, Question, Warning, Error };

struct MessageBox {
  std::string title;
  std::string text;  // lines separated by '\n'
  BoxIcon icon = BoxIcon::None;
  unsigned buttons = kButtonOk;
  Button defaultButton = kButtonOk;
};

// A popup menu's items in order; an item whose text is "-" is a separator.
struct PopupMenu {
  std::string title;
  struct Item {
    std::string text;  // with its '&' mark: "&Change"
    bool disabled = false;
  };
  std::vector<Item> items;
};

// A calendar to pick one date from. Colours are blue-green-red numbers, as in structures.
struct CalendarRequest {
  std::string title;
  std::int32_t start = 0;  // the date shown chosen at first (a day number); 0: today
  int firstDayOfWeek = 7;  // 7: weeks start on Sunday, 1: on Monday
  int weekendColor = 0x0000FF;
  int dayColor = 0x000000;
  int holidayColor = 0x008000;
  bool selectOnClose = true;  // closing with OK takes the date shown chosen
  bool rightAligned = false;
};

// What the user did with a calendar: chose a date, or closed it without one.
struct CalendarAnswer {
  bool chosen = false;
  std::int32_t day = 0;  // the date chosen, when chosen
  bool operator==(const CalendarAnswer&) const = default;
};

// A file dialog to open one existing file. `folder` is where it opens (an absolute path); the
// program's working folder is never changed by it, whatever the user browses.
struct FileDialogRequest {
  std::string title;
  struct Filter {
    std::string name;      // "JPEG"
    std::string patterns;  // "*.JPG", several separated by ';'
  };
  std::vector<Filter> filters;  // the first is chosen at first
  std::string folder;
};

// What the user did with a file dialog: chose a file (its absolute path), or cancelled.
struct FileDialogAnswer {
  bool chosen = false;
  std::string path;
  bool operator==(const FileDialogAnswer&) const = default;
};

// Where one of the host's own windows stands (the print preview, its "Pages to Print" box), as
// the INI file keeps it; dialog units. `known` is false when nothing was stored.
struct HostPlacement {
  bool known = false;
  bool maximized = false;
  bool minimized = false;
  window::Rect at;
};

// A finished report to preview. The host draws the pages exactly as the page model places
// them; it prints only when the user asks, through the printer chosen in the print set-up.
struct PreviewRequest {
  std::shared_ptr<const report::PageModel> pages;  // its title is the print job's name
  bool allowZoom = true;
  bool allowPrintCurrent = true;  // "Print C&urrent Page" offered
  bool maximize = true;           // opens maximised, at page 1, one page across and one down
  HostPlacement previewPlace;     // INI section "_PreviewWindow_"
  HostPlacement askPagesPlace;    // INI section "_PreviewAskPagesWindow_"
};

// What the user did in the preview.
struct PreviewAnswer {
  std::vector<int> printed;  // the pages sent to the printer, numbered from 1; empty: none
  bool printFailed = false;  // the printer refused; `printError` says why
  std::string printError;
  HostPlacement previewPlace;  // where the two windows stood, to be stored again
  HostPlacement askPagesPlace;
};

class Host {
 public:
  virtual ~Host() = default;
  // Shows a message box and returns the button pressed. A box closed without an answer
  // returns kButtonNone.
  virtual Button showMessage(const MessageBox& box) = 0;

  // Windows: a window opened or changed (the newest snapshot replaces the one shown), and a
  // window closed. They return at once; the host shows the snapshot in its own time.
  virtual void showWindow(std::shared_ptr<const window::WindowSnapshot> snapshot) {
    (void)snapshot;
  }
  virtual void closeWindow(int id) { (void)id; }

  // The printer set-up dialog; true when the user confirmed it.
  virtual bool printSetup() { return false; }

  // The print preview; blocks the calling program thread until the user leaves it. A host
  // with nobody to ask prints nothing.
  virtual PreviewAnswer showPreview(const PreviewRequest& request) {
    (void)request;
    return {};
  }

  // The wait cursor over the program's windows, while a program thread waits on a lock or
  // loads a list. Calls nest: the cursor shows from the first setBusy(true) until as many
  // setBusy(false) have followed. Returns at once.
  virtual void setBusy(bool busy) { (void)busy; }

  // A popup menu at the mouse (a list's "Browse Actions"); blocks the calling program thread
  // until the user chose. Returns the place of the item chosen in `menu.items`, from 1, or 0
  // when the menu was closed without a choice. Separators and disabled items are never chosen.
  virtual int showPopup(const PopupMenu& menu) {
    (void)menu;
    return 0;
  }

  // A calendar; blocks the calling program thread until the user chose a date or closed it.
  // A host with nobody to ask answers "no date".
  virtual CalendarAnswer showCalendar(const CalendarRequest& request) {
    (void)request;
    return {};
  }

  // The folder where the user keeps documents, as an absolute path: exported workbooks are
  // saved there. Empty when the host knows none. Any thread.
  virtual std::string documentsFolder() { return {}; }

  // Opens a saved document with the desktop's program for its kind (a workbook with the
  // spreadsheet program) and returns at once, without waiting for that program. False when
  // the document could not be handed over. Any thread.
  virtual bool openDocument(const std::string& path) {
    (void)path;
    return false;
  }

  // A file dialog; blocks the calling program thread until the user chose a file or cancelled.
  // A host with nobody to ask answers "cancelled".
  virtual FileDialogAnswer chooseFile(const FileDialogRequest& request) {
    (void)request;
    return {};
  }
};

// The process's host. Set once at start-up, before any program thread runs; null puts the
// fallback back.
void setHost(Host* host);
// The host set, or, when none is, a fallback that answers every box with its default button
// at once and writes the box to stderr as one line: [title] text {buttons} -> default.
Host& host();

// Shows the wait cursor for as long as it lives.
class BusyCursor {
 public:
  BusyCursor() { host().setBusy(true); }
  ~BusyCursor() { host().setBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace rt
