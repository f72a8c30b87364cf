/*
 * Runs one window procedure from start to end: run() calls init(), then passes each event the
 * window accepts to takeEvent() until a handler answers kExitLoop, and always finishes with
 * kill(). init() takes the request from the thread's slots and clears them, opens the files, lets
 * prepareRequest() end the procedure before the window opens, then restores the stored placement,
 * lays out the controls and opens the window. takeEvent() hands an event to the window,
 * accepted-control or sheet handlers, then to the field handler, then to each component. kill()
 * undoes init() in reverse: components, window, files in reverse order, stored placement,
 * procedure name.
 */
#include "framework/window_controller.h"

#include "framework/error_manager.h"
#include "framework/ini_manager.h"
#include "runtime/thread/threads.h"

namespace fw {

using rt::window::ControlType;
using rt::window::Event;

WindowController::WindowController(std::string procedure, std::string_view module,
                                   std::string_view label, ThreadSlots slots)
    : procedure_(std::move(procedure)), slots_(slots) {
  if (const auto* structure = rt::window::findStructure(module, label))
    window_ = std::make_unique<rt::window::Window>(*structure, procedure_);
}

WindowController::WindowController(std::string procedure,
                                   const rt::window::WindowStructure& structure, ThreadSlots slots)
    : procedure_(std::move(procedure)), slots_(slots) {
  window_ = std::make_unique<rt::window::Window>(structure, procedure_);
}

WindowController::~WindowController() = default;

int WindowController::runChild(int number, int childRequest) {
  // A viewing window runs no child and leaves the thread's slots untouched.
  if (request == kViewRequest) return kRequestCancelled;
  if (slots_.vcrRequest) *slots_.vcrRequest = 0;
  if (slots_.request) *slots_.request = static_cast<std::uint8_t>(childRequest);
  if (slots_.response) *slots_.response = 0;
  callChild(number);
  const int answer = slots_.response ? *slots_.response : 0;
  // A child that left 0 counts as cancelled, so callers never see 0.
  return answer == 0 ? kRequestCancelled : answer;
}

bool WindowController::updateComponents() {
  bool loaded = true;
  // Every list loads its row, so that one refilled after a failure leaves the others right.
  for (WindowComponent* c : components_) loaded = c->update() && loaded;
  // takeEvent() reads this flag to keep the event from every component.
  if (!loaded) eventSpent_ = true;
  return loaded;
}

void WindowController::resetComponents(bool force) {
  for (WindowComponent* c : components_) c->reset(force);
}

bool WindowController::run() {
  if (!window_) {
    if (slots_.response) *slots_.response = kRequestCancelled;
    return false;
  }
  // kill() runs even when init() stopped early, since files may already be open and the procedure
  // name pushed.
  if (init() == kContinue) {
    while (window_->accept())
      if (takeEvent() == kExitLoop) break;
  }
  kill();
  if (slots_.response)
    *slots_.response = static_cast<std::uint8_t>(response == 0 ? kRequestCancelled : response);
  return true;
}

WindowController::Handled WindowController::init() {
  errorManager().pushProcedure(procedure_);
  nameOnList_ = true;
  request = slots_.request ? *slots_.request : 0;
  firstField = 1;
  // The request is cleared once copied, so a child run from this window finds only what runChild()
  // writes.
  if (slots_.request) *slots_.request = 0;
  if (slots_.response) *slots_.response = 0;
  // The toolbar dispatcher has no navigation buttons to forward on these windows.
  prepare();
  for (FileRelationManager* f : files_) f->open();
  filesOpened = true;
  if (prepareRequest() != kContinue) return kExitLoop;
  // The window shows first where it was last left, at that size and laid out for it.
  resizer_.attach(*window_, resize);
  restorePosition();
  resizer_.layOut();
  window_->open();
  opened = true;
  afterOpen();
  // The first reset: lists choose their order and fill.
  resetComponents(true);
  return kContinue;
}

void WindowController::kill() {
  // Each component closes once: a window killed again has none left to reach.
  for (WindowComponent* c : components_) c->kill();
  components_.clear();
  if (window_->isOpen()) window_->close();
  if (filesOpened)
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) (*it)->close();
  filesOpened = false;
  // A program halted by a fatal error stores no window position.
  if (opened && !rt::thread::halting()) storePosition();
  // The flag is cleared so a second kill() pops nothing more.
  if (nameOnList_) errorManager().popProcedure();
  nameOnList_ = false;
}

WindowController::Handled WindowController::takeEvent() {
  rt::window::Window& w = *window_;
  eventSpent_ = false;
  Handled result = kContinue;
  // Field 0 means the event belongs to the window, not to a control.
  if (w.field() == 0) {
    result = takeWindowEvent();
  } else if (w.event() == Event::Accepted) {
    result = takeAccepted();
  } else if (w.event() == Event::NewSelection) {
    const auto* def = w.state(w.field()).def;
    if (def != nullptr && def->type == ControlType::Sheet) resetComponents(tabResetForced);
  }
  // Control handling runs only when no earlier handler ended the loop.
  if (result == kContinue && w.field() != 0) result = takeFieldEvent();
  if (result == kExitLoop) return result;
  bool reset = false;
  for (WindowComponent* c : components_) {
    if (eventSpent_) break;
    // Each component takes the event even after one asked for a reset; the single unforced reset
    // follows.
    reset = c->takeEvent() || reset;
  }
  if (reset) resetComponents(false);
  return result;
}

WindowController::Handled WindowController::takeWindowEvent() {
  rt::window::Window& w = *window_;
  switch (w.event()) {
    case Event::OpenWindow:
      w.window().focus = firstField;
      return kContinue;
    case Event::GainFocus:
      resetComponents(true);
      return kContinue;
    case Event::Sized:
      resizer_.layOut();
      // The first size after opening is the window taking its place, not the user's.
      if (sizedSinceOpen_) resetComponents(true);
      sizedSinceOpen_ = true;
      return kContinue;
    case Event::CloseWindow:
    case Event::CloseDown:
      return takeCloseEvent();
    default:
      return kContinue;
  }
}

WindowController::Handled WindowController::takeAccepted() {
  const int control = window_->field();
  // The first pair whose control matches sets the response and closes the window.
  for (const auto& [button, buttonResponse] : buttons) {
    if (button != control) continue;
    response = buttonResponse;
    return takeCloseEvent();
  }
  return kContinue;
}

WindowController::Handled WindowController::takeCloseEvent() { return kExitLoop; }

int WindowController::controlNamed(std::string_view use) const {
  return use.empty() ? 0 : window_->control(use);
}

void WindowController::addListCloseButton(std::string_view control) {
  // With no such control, controlNamed() gives 0 and no button is added.
  if (const int close = controlNamed(control))
    buttons.emplace_back(close, request == kSelectRequest ? kRequestCancelled : kRequestCompleted);
}

void WindowController::restorePosition() {
  const auto stored = iniManager().restorePlacement(procedure_);
  if (!stored) return;
  rt::window::WindowState& w = window_->window();
  const bool resizable = window_->structure().resizable;
  // Maximized state is undone before the stored position is applied, and set again only after it.
  if (w.maximized && !stored->maximized) w.maximized = false;
  if (stored->x) w.at.x = *stored->x;
  if (stored->y) w.at.y = *stored->y;
  if (stored->x || stored->y) w.positioned = true;
  // A window the user cannot resize keeps its designed size.
  if (resizable && stored->width) w.at.width = *stored->width;
  if (resizable && stored->height) w.at.height = *stored->height;
  if (stored->maximized && !w.maximized) w.maximized = true;
  w.minimized = stored->minimized;
}

void WindowController::storePosition() {
  const rt::window::WindowState& w = window_->window();
  WindowPlacement p;
  p.maximized = w.maximized;
  p.minimized = w.minimized;
  // A maximized or minimized window stores no position or size, so its next restore keeps the
  // current one.
  if (!w.maximized && !w.minimized) {
    p.x = w.at.x;
    p.y = w.at.y;
    if (window_->structure().resizable) {
      p.width = w.at.width;
      p.height = w.at.height;
    }
  }
  iniManager().storePlacement(procedure_, p);
}

}  // namespace fw
