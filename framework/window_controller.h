// The window manager of a procedure: the life every window procedure shares. It announces the
// procedure, takes the request the caller left on the thread, opens the procedure's files,
// opens the window and restores its position, runs the event loop, and on the way out closes
// the files, stores the position and leaves the response on the thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/relation_manager.h"
#include "framework/window_resizer.h"
#include "runtime/window/window.h"

namespace fw {

// The thread's own request, response and navigation request, which the window hands on.
struct ThreadSlots {
  std::uint8_t* request = nullptr;
  std::uint8_t* response = nullptr;
  std::int32_t* vcrRequest = nullptr;
};

// Responses a window leaves on the thread.
constexpr int kRequestCompleted = 1;
constexpr int kRequestCancelled = 2;

// Requests a window runs with besides none (0), as the thread carries them.
constexpr int kInsertRequest = 1;
constexpr int kChangeRequest = 2;
constexpr int kDeleteRequest = 3;
constexpr int kSelectRequest = 4;
constexpr int kViewRequest = 6;

// A part of a window with a life of its own inside the procedure's: a list, a drop list. It is
// made by the procedure, registered with addComponent before the window opens, and called on
// the window's thread only.
class WindowComponent {
 public:
  virtual ~WindowComponent() = default;
  // Every event of the window, after the procedure's own handling of it; true when the
  // window should reset its components afterwards.
  virtual bool takeEvent() = 0;
  // Brings the component up to date; `force` when it must refill whatever changed.
  virtual void reset(bool force) = 0;
  // Loads what the user chose into the record buffers (before a report, export or form). False
  // when that record cannot be read again (changed or deleted meanwhile by another station or
  // another list): the component has said so and refilled, and nothing may act on it.
  [[nodiscard]] virtual bool update() { return true; }
  // The window is closing.
  virtual void kill() {}
};

class WindowController {
 public:
  // Builds the window from the structure (module, label) linked into the program.
  WindowController(std::string procedure, std::string_view module, std::string_view label,
                   ThreadSlots slots);
  // Builds the window from a structure the caller keeps alive as long as the window.
  WindowController(std::string procedure, const rt::window::WindowStructure& structure,
                   ThreadSlots slots);
  virtual ~WindowController();
  WindowController(const WindowController&) = delete;
  WindowController& operator=(const WindowController&) = delete;

  // Initialises, runs the event loop when that succeeded, kills whatever happened, and stores
  // the response (cancelled when none was set) on the thread. False when the structure is
  // missing from the program.
  bool run();

  rt::window::Window& window() { return *window_; }
  const std::string& procedure() const { return procedure_; }

  // The framework's fields of a window manager.
  int request = 0;
  int response = 0;
  int firstField = 1;
  bool filesOpened = false;
  bool opened = false;
  std::vector<std::pair<int, int>> buttons;  // (control, response): close the window with it
  // Whether a tab chosen on a sheet refills every list (a forced reset), or only the lists whose
  // order it changes: a window of two large lists sets it false.
  bool tabResetForced = true;
  // How the window's controls follow its size, when its structure lets the user resize it;
  // set in prepare() to differ from the default.
  ResizeSettings resize;

  // Files the procedure opens, in its order, through their relation managers.
  void addFile(FileRelationManager& file) { files_.push_back(&file); }
  // A component must live until the window's run has returned.
  void addComponent(WindowComponent& component) { components_.push_back(&component); }

  // Runs the child procedure `number` for `request` on this thread (a list's form) and gives
  // back its response: clears the thread's navigation request, sets its request, calls
  // callChild and reads the thread's response (cancelled when none was left). A window that runs
  // for viewing calls nothing and answers cancelled.
  int runChild(int number, int request);
  // Brings every component up to date: each loads its highlighted record. False when one could
  // not: it has said so and refilled, and the event being taken goes to no component (a list
  // must not act on the row the user chose it for); the caller calls, prints and writes
  // nothing.
  [[nodiscard]] bool updateComponents();
  // Every component resets; a forced reset refills.
  virtual void resetComponents(bool force);

 protected:
  // Results of the event handlers: whether the event loop goes on.
  enum class Handled : int { kContinue = 0, kExitLoop = 1 };
  using enum Handled;

  [[nodiscard]] virtual Handled init();
  virtual void kill();
  // Kind-specific preparation before the files open (forms, lists).
  virtual void prepare() {}
  // Kind-specific preparation once the files are open, before the window opens (forms prepare
  // for their request); kExitLoop ends the procedure there and the window never opens.
  [[nodiscard]] virtual Handled prepareRequest() { return kContinue; }
  // The procedure's own set-up once the window is open.
  virtual void afterOpen() {}
  // Calls the procedure's child `number`, whose request is on the thread already; procedures
  // that call forms override it.
  virtual void callChild(int number) { (void)number; }

  [[nodiscard]] virtual Handled takeEvent();
  [[nodiscard]] virtual Handled takeWindowEvent();
  // The framework's handling of an accepted control; procedures add theirs after calling it.
  [[nodiscard]] virtual Handled takeAccepted();
  // Any event of a control, after the framework's handling.
  [[nodiscard]] virtual Handled takeFieldEvent() { return kContinue; }
  // A close request (close box, EVENT:CloseDown): other windows close at once.
  [[nodiscard]] virtual Handled takeCloseEvent();

  // A list's close button `control` (List::CLOSE), if the window has one: it answers
  // "cancelled" while the list runs to select a record (nothing was chosen) and "completed"
  // otherwise. For prepare().
  void addListCloseButton(std::string_view control);

  // The number of the window's control named `use`; 0 when `use` is empty or names none.
  int controlNamed(std::string_view use) const;

  void restorePosition();
  void storePosition();

 private:
  std::string procedure_;
  ThreadSlots slots_;
  std::unique_ptr<rt::window::Window> window_;
  std::vector<FileRelationManager*> files_;
  std::vector<WindowComponent*> components_;
  WindowResizer resizer_;
  bool sizedSinceOpen_ = false;
  bool nameOnList_ = false;
  bool eventSpent_ = false;  // the event being taken met a record gone; no component takes it
};

}  // namespace fw
