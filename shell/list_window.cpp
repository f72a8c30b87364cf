#include "shell/list_window.h"

#include <string>
#include <utility>

#include "dictionary/thread_data.h"

namespace shell {

ListWindow::ListWindow(const ListWindowSettings& settings, const ListWindowScheme& scheme,
                       fw::BrowseSettings browse)
    : WindowController(std::string(scheme.procedure), scheme.module, scheme.label, threadSlots()),
      settings_(settings),
      scheme_(scheme),
      browse_(*this, dict::relate(settings.file), std::move(browse), dict::threadData().scope) {
  if (settings.files.empty()) addFile(dict::relate(settings.file));
  for (const dict::FileId file : settings.files) addFile(dict::relate(file));
}

void ListWindow::prepare() { addListCloseButton(settings_.close); }

void ListWindow::callChild(int number) {
  if (number == kForm && scheme_.form) scheme_.form();
}

ListWindow::Handled ListWindow::takeWindowEvent() {
  const Handled result = WindowController::takeWindowEvent();
  if (window().event() == rt::window::Event::OpenWindow && !settings_.focusOnOpen.empty())
    window().window().focus = window().control(settings_.focusOnOpen);
  return result;
}

ListWindow::Handled ListWindow::takeAccepted() {
  if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
  rt::window::Window& w = window();
  const int control = w.field();
  if (settings_.excel && control == w.control(settings_.excel->button)) {
    // The list's rows as they are at the click go to a new workbook; none when the highlighted
    // record is gone (the list has said so and refilled). Failures have shown their boxes.
    if (!updateComponents()) return kContinue;
    (void)sheet::exportList(sheet_, w, *settings_.excel);
    resetComponents(false);
    return kContinue;
  }
  for (const PrintButton& b : settings_.prints) {
    if (control != w.control(b.control)) continue;
    // The report reads the thread's record buffers as the list leaves them.
    if (!updateComponents()) return kContinue;
    if (b.report) {
      dict::threadData().threadRequest = 0;
      b.report();
    }
    resetComponents(false);
  }
  return kContinue;
}

}  // namespace shell
