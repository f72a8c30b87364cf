// The host with no display: tests and the scenario runner script its answers and read back
// what the program showed.
//
// Answers are queued in advance with answer() and used in order, by whichever box comes
// next on any thread. When none is queued, the policy decides: answer the box's default
// button at once (unit tests), or block the calling program thread, counted idle, until a
// driver queues an answer or the program ends (the scenario runner).
//
// Calendars work like boxes: answers queued with answerCalendar() go to the calendar that
// waits longest, or else to the next one shown; with none queued the policy decides (no date
// at once, or wait). Every calendar shown is kept with its settings and its answer.
//
// Previews work like calendars too: what the user does in one (print all pages, some pages, the
// page shown, or leave) is queued with answerPreview() for the preview that waits longest, or
// else the next one shown; with none queued the policy decides (leave at once, or wait). Every
// preview shown is kept with its page model and its answer, and the pages it sent to the
// printer are counted. A preview opens at page 1, which stays the page shown.
//
// Windows: the host keeps the newest snapshot of every open window and a log of windows
// opened and closed (and of print set-up dialogs), numbered in one sequence with the boxes so
// that a driver can tell what happened in which order. Every member may be called from any
// thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host.h"

namespace rt {

class HeadlessHost : public Host {
 public:
  enum class Policy { DefaultButton, Wait };

  struct ShownBox : MessageBox {
    int thread = 0;  // the program thread that showed it; 0 for any other thread
    Button answer = kButtonNone;
    bool answered = false;       // false while the box still waits for its answer
    std::uint64_t sequence = 0;  // its place among everything the host was shown
  };

  struct ShownCalendar {
    CalendarRequest request;
    int thread = 0;  // the program thread that showed it; 0 for any other thread
    CalendarAnswer answer;
    bool answered = false;       // false while the calendar still waits for its answer
    std::uint64_t sequence = 0;  // its place among everything the host was shown
  };

  struct ShownFileDialog {
    FileDialogRequest request;
    int thread = 0;  // the program thread that showed it; 0 for any other thread
    FileDialogAnswer answer;
    bool answered = false;       // false while the dialog still waits for its answer
    std::uint64_t sequence = 0;  // its place among everything the host was shown
  };

  // What the user does in a preview.
  struct PreviewChoice {
    enum class Kind { Close, PrintAll, PrintPages, PrintCurrent };
    Kind kind = Kind::Close;
    std::vector<int> pages;  // PrintPages: the pages, from 1
  };

  struct ShownPreview {
    PreviewRequest request;
    int thread = 0;  // the program thread that showed it; 0 for any other thread
    PreviewAnswer answer;
    bool answered = false;       // false while the preview is still open
    std::uint64_t sequence = 0;  // its place among everything the host was shown
  };

  // What happened to a window, the print set-up dialog and popup menus.
  struct WindowEvent {
    enum class Kind { Opened, Closed, PrintSetup, Popup };
    Kind kind = Kind::Opened;
    std::uint64_t sequence = 0;  // shared with the boxes
    int id = 0;                  // the window; 0 for the print set-up dialog
    int thread = 0;
    std::string procedure;  // empty for the print set-up dialog
    std::string title;      // as its first snapshot (Opened) or its last (Closed) had it
    // Popup: the menu, the item the driver wanted and the place of the one chosen (0 none:
    // nothing was wanted, or the menu had no such item that could be chosen).
    PopupMenu menu;
    std::string wanted;
    int chosen = 0;
  };

  explicit HeadlessHost(Policy policy = Policy::DefaultButton);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Applies to boxes shown from now on; a box already waiting keeps waiting.
  void setPolicy(Policy policy);
  // The answer to the box that waits longest, or else to the next box shown. It is returned
  // as given, even when the box has no such button, so that a script's mistake shows.
  void answer(Button button);
  // Answers queued and not used yet.
  std::size_t pendingAnswers() const;
  // Every box shown since the last clearShown(), oldest first.
  std::vector<ShownBox> shown() const;
  void clearShown();

  Button showMessage(const MessageBox& box) override;

  // The answer to the calendar that waits longest, or else to the next calendar shown.
  void answerCalendar(CalendarAnswer answer);
  std::size_t pendingCalendarAnswers() const;
  // Every calendar shown, oldest first.
  std::vector<ShownCalendar> calendars() const;
  CalendarAnswer showCalendar(const CalendarRequest& request) override;

  // File dialogs work like calendars: the answer goes to the dialog that waits longest, or
  // else to the next one shown; with none queued the policy decides (cancel at once, or
  // wait). A chosen name that is not an absolute path is taken in the folder the dialog
  // opened in, as a user picking it there would.
  void answerFileDialog(FileDialogAnswer answer);
  std::size_t pendingFileDialogAnswers() const;
  // Every file dialog shown, oldest first.
  std::vector<ShownFileDialog> fileDialogs() const;
  FileDialogAnswer chooseFile(const FileDialogRequest& request) override;

  // The choice for the preview that waits longest, or else for the next preview shown.
  void answerPreview(PreviewChoice choice);
  std::size_t pendingPreviewAnswers() const;
  // Every preview shown, oldest first.
  std::vector<ShownPreview> previews() const;
  // Pages sent to the printer from every preview so far.
  int printedPages() const;
  // Answers with the pages the choice names that the model has (the current page is page 1),
  // and the preview maximised where the request asks for it.
  PreviewAnswer showPreview(const PreviewRequest& request) override;

  // A window's first snapshot opens it; a later one replaces the one kept unless it is older
  // (a lower version). Snapshots of a window already closed are ignored.
  void showWindow(std::shared_ptr<const window::WindowSnapshot> snapshot) override;
  void closeWindow(int id) override;
  // Confirms the dialog at once and logs it.
  bool printSetup() override;
  // Chooses the item queued with choosePopup (by its text) and logs the menu; closes it
  // without a choice when none is queued or the menu has no such item that can be chosen.
  int showPopup(const PopupMenu& menu) override;
  // The item the next popup menu shown chooses, by its text ("&Change"); clearPopupChoices
  // drops those not used.
  void choosePopup(std::string item);
  void clearPopupChoices();

  // The newest snapshot of each open window, in the order they opened.
  std::vector<std::shared_ptr<const window::WindowSnapshot>> openWindows() const;
  // The newest snapshot of an open window; null when it is not open.
  std::shared_ptr<const window::WindowSnapshot> window(int id) const;
  // The window of a procedure that the user would act on: of its open windows that take
  // input, the one opened last. Null when none is open or none takes input.
  std::shared_ptr<const window::WindowSnapshot> currentWindow(std::string_view procedure) const;
  // Every window opened and closed, and every print set-up, oldest first.
  std::vector<WindowEvent> windowLog() const;
  int printSetups() const;

  // The wait cursor: counts its nesting, and how often it came up.
  void setBusy(bool busy) override;
  // How many setBusy(true) are not yet matched; the cursor shows while this is above 0.
  int busyDepth() const;
  // How many times the cursor came up (the nesting went from 0 to 1).
  int busyShown() const;

  // Documents: the folder answered (the working directory until set; empty answers none), and
  // every document opened, oldest first. Nothing is really opened.
  void setDocumentsFolder(std::string folder);
  std::string documentsFolder() override;
  bool openDocument(const std::string& path) override;
  std::vector<std::string> openedDocuments() const;

 private:
  struct Waiter {
    int thread = 0;
    bool done = false;
    Button answer = kButtonNone;
  };

  // Under mutex_.
  void setAnswer(std::uint64_t box, Button answer);

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  Policy policy_;
  std::deque<Button> answers_;
  std::deque<Waiter*> waiters_;  // oldest first
  std::vector<ShownBox> shown_;
  std::uint64_t firstShown_ = 0;  // the index of shown_[0] among all boxes shown
  int waker_ = 0;

  // Calendars, under mutex_; a waiting calendar is its index in calendars_.
  std::deque<CalendarAnswer> calendarAnswers_;
  std::deque<std::size_t> calendarWaiters_;  // oldest first
  std::vector<ShownCalendar> calendars_;

  // File dialogs, under mutex_; a waiting dialog is its index in fileDialogs_.
  std::deque<FileDialogAnswer> fileDialogAnswers_;
  std::deque<std::size_t> fileDialogWaiters_;  // oldest first
  std::vector<ShownFileDialog> fileDialogs_;

  // Previews, under mutex_; a waiting preview is its index in previews_.
  std::deque<PreviewChoice> previewChoices_;
  std::deque<std::size_t> previewWaiters_;  // oldest first
  std::vector<ShownPreview> previews_;
  int printedPages_ = 0;

  std::uint64_t nextSequence_ = 1;
  // Open windows by id, each with its place in the opening order.
  struct OpenWindow {
    std::uint64_t opened = 0;
    std::shared_ptr<const window::WindowSnapshot> snapshot;
  };
  std::map<int, OpenWindow> open_;
  std::set<int> closed_;
  std::vector<WindowEvent> windowLog_;
  int printSetups_ = 0;
  int busyDepth_ = 0;
  int busyShown_ = 0;
  std::deque<std::string> popupChoices_;
  std::optional<std::string> documentsFolder_;  // unset: the working directory
  std::vector<std::string> opened_;
};

}  // namespace rt
