// The one interface to whoever shows windows and answers dialogs: the desktop host (Qt) for
// users, the headless host for tests. The runtime never knows which one it has.
//
// Host calls are made from program threads and block the calling thread until the user
// answers; the host never blocks on a program thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
