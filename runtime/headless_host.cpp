/*
 * Implements the host that has no display. Each box, calendar, file dialog and preview is recorded
 * with a sequence number and answered in one of three ways: from a queue filled by an answer...()
 * call, by the policy at once, or by blocking the program thread, marked idle on answered_, until
 * a driver answers or the program ends. All state is kept under mutex_. The answer...() methods
 * hand an answer to the oldest waiter and mark its thread busy before notifying; the show...()
 * methods look for a queued answer first. Windows, print set-up and popups are never waited on:
 * they are logged in windowLog_ in the same sequence.
 */
#include "runtime/headless_host.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/thread/threads.h"

namespace rt {

// Lock order: the threads' wakers lock -> mutex_ -> the threads' registry, so the waker may
// take mutex_ and the host may mark threads idle or busy under it.
HeadlessHost::HeadlessHost(Policy policy) : policy_(policy) {
  // Wakes every blocked prompt so that its wait predicate rechecks thread::ending(). Taking mutex_
  // before notifying means a wake-up cannot slip in between a thread's predicate check and its
  // wait.
  waker_ = thread::addEndingWaker([this] {
    std::lock_guard lock(mutex_);
    answered_.notify_all();
  });
}

// Removed so that the waker can no longer reach this host's mutex_ and answered_ once they are
// destroyed.
HeadlessHost::~HeadlessHost() { thread::removeEndingWaker(waker_); }

void HeadlessHost::setPolicy(Policy policy) {
  std::lock_guard lock(mutex_);
  policy_ = policy;
}

void HeadlessHost::answer(Button button) {
  std::lock_guard lock(mutex_);
  // When no box is waiting, the answer is queued for the next showMessage(); otherwise the box
  // that began waiting first takes it.
  if (waiters_.empty()) {
    answers_.push_back(button);
    return;
  }
  Waiter* waiter = waiters_.front();
  waiters_.pop_front();
  // The Waiter lives on the waiting thread's stack. It is still there because that thread cannot
  // leave wait() until it reacquires mutex_, which this call holds.
  waiter->answer = button;
  waiter->done = true;
  // Busy from this moment: a driver waiting for every thread to be idle must not see it
  // idle before it has woken.
  thread::markBusy(waiter->thread);
  answered_.notify_all();
}

std::size_t HeadlessHost::pendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::vector<HeadlessHost::ShownBox> HeadlessHost::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void HeadlessHost::clearShown() {
  std::lock_guard lock(mutex_);
  // Advancing firstShown_ keeps box ids counting across clears: after three boxes and a clear, the
  // next box gets id 3 and lands at shown_[0].
  firstShown_ += shown_.size();
  shown_.clear();
}

void HeadlessHost::setAnswer(std::uint64_t box, Button answer) {
  if (box < firstShown_) return;  // cleared meanwhile
  // Ids count every box ever shown, so box - firstShown_ is the box's place in the current shown_.
  ShownBox& shown = shown_[box - firstShown_];
  shown.answer = answer;
  shown.answered = true;
}

Button HeadlessHost::showMessage(const MessageBox& box) {
  const int thread = thread::current();
  std::unique_lock lock(mutex_);
  // The id is taken before any wait because clearShown() or other boxes may change shown_
  // meanwhile; setAnswer() uses it to find this record again.
  const std::uint64_t id = firstShown_ + shown_.size();
  ShownBox record;
  static_cast<MessageBox&>(record) = box;
  record.thread = thread;
  record.sequence = nextSequence_++;
  shown_.push_back(std::move(record));

  // A queued answer wins over the policy. Under Wait, when the program is already ending, the box
  // returns kButtonNone without blocking.
  Button result = kButtonNone;
  if (!answers_.empty()) {
    result = answers_.front();
    answers_.pop_front();
  } else if (policy_ == Policy::DefaultButton) {
    result = box.defaultButton;
  } else if (!thread::ending()) {
    // The waiter sits on this stack frame, so it must leave waiters_ before the function returns:
    // answer() removes it when answering, and the else branch below removes it when the wait ends
    // without an answer.
    Waiter waiter{thread};
    waiters_.push_back(&waiter);
    // Counted idle while blocked, so that a driver waiting for every thread to go idle knows an
    // answer is due.
    thread::setIdle(true);
    answered_.wait(lock, [&] { return waiter.done || thread::ending(); });
    if (waiter.done) {
      result = waiter.answer;
    } else {
      // Closed by the end of the program, with no answer.
      waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    }
    thread::setIdle(false);
  }
  // Stores the result, kButtonNone included, on the box's record unless the box was cleared
  // meanwhile.
  setAnswer(id, result);
  return result;
}

void HeadlessHost::answerCalendar(CalendarAnswer answer) {
  std::lock_guard lock(mutex_);
  if (calendarWaiters_.empty()) {
    calendarAnswers_.push_back(answer);
    return;
  }
  // Waiters are held as indexes because calendars_ is a vector that reallocates when another
  // calendar is shown.
  ShownCalendar& waiting = calendars_[calendarWaiters_.front()];
  calendarWaiters_.pop_front();
  waiting.answer = answer;
  waiting.answered = true;
  // Busy from this moment, as for a box.
  thread::markBusy(waiting.thread);
  answered_.notify_all();
}

std::size_t HeadlessHost::pendingCalendarAnswers() const {
  std::lock_guard lock(mutex_);
  return calendarAnswers_.size();
}

std::vector<HeadlessHost::ShownCalendar> HeadlessHost::calendars() const {
  std::lock_guard lock(mutex_);
  return calendars_;
}

CalendarAnswer HeadlessHost::showCalendar(const CalendarRequest& request) {
  const int thread = thread::current();
  std::unique_lock lock(mutex_);
  const std::size_t index = calendars_.size();
  ShownCalendar shown;
  shown.request = request;
  // A calendar asked to start on no date shows today, as the desktop's does.
  if (shown.request.start <= kNoDate) shown.request.start = today();
  shown.thread = thread;
  shown.sequence = nextSequence_++;
  calendars_.push_back(std::move(shown));

  // Under DefaultButton with nothing queued, or under Wait once the program is ending, the default
  // CalendarAnswer is returned at once.
  if (!calendarAnswers_.empty()) {
    calendars_[index].answer = calendarAnswers_.front();
    calendarAnswers_.pop_front();
  } else if (policy_ == Policy::Wait && !thread::ending()) {
    calendarWaiters_.push_back(index);
    thread::setIdle(true);
    // calendars_ may grow meanwhile: the calendar is found again by its index.
    answered_.wait(lock, [&] { return calendars_[index].answered || thread::ending(); });
    // A wake-up caused by ending leaves the index in calendarWaiters_. Erasing it keeps a later
    // answerCalendar() from giving its answer to a calendar that no longer waits.
    if (!calendars_[index].answered) std::erase(calendarWaiters_, index);
    thread::setIdle(false);
  }
  // Closed without an answer (no date) unless one was given.
  calendars_[index].answered = true;
  return calendars_[index].answer;
}

namespace {

// A name chosen in a dialog, as the path of the file in the folder the dialog showed.
FileDialogAnswer inFolder(FileDialogAnswer answer, const std::string& folder) {
  if (answer.chosen && !answer.path.empty() && answer.path.front() != '/' && !folder.empty())
    answer.path = folder + (folder.back() == '/' ? "" : "/") + answer.path;
  return answer;
}

}  // namespace

void HeadlessHost::answerFileDialog(FileDialogAnswer answer) {
  std::lock_guard lock(mutex_);
  if (fileDialogWaiters_.empty()) {
    fileDialogAnswers_.push_back(std::move(answer));
    return;
  }
  ShownFileDialog& waiting = fileDialogs_[fileDialogWaiters_.front()];
  fileDialogWaiters_.pop_front();
  // The folder used is that of the dialog that waited, not that of the next dialog shown.
  waiting.answer = inFolder(std::move(answer), waiting.request.folder);
  waiting.answered = true;
  thread::markBusy(waiting.thread);
  answered_.notify_all();
}

std::size_t HeadlessHost::pendingFileDialogAnswers() const {
  std::lock_guard lock(mutex_);
  return fileDialogAnswers_.size();
}

std::vector<HeadlessHost::ShownFileDialog> HeadlessHost::fileDialogs() const {
  std::lock_guard lock(mutex_);
  return fileDialogs_;
}

FileDialogAnswer HeadlessHost::chooseFile(const FileDialogRequest& request) {
  const int thread = thread::current();
  std::unique_lock lock(mutex_);
  const std::size_t index = fileDialogs_.size();
  ShownFileDialog shown;
  shown.request = request;
  shown.thread = thread;
  shown.sequence = nextSequence_++;
  fileDialogs_.push_back(std::move(shown));

  if (!fileDialogAnswers_.empty()) {
    // A queued answer is joined to a folder only here, once the dialog it belongs to is known.
    fileDialogs_[index].answer = inFolder(fileDialogAnswers_.front(), request.folder);
    fileDialogAnswers_.pop_front();
  } else if (policy_ == Policy::Wait && !thread::ending()) {
    fileDialogWaiters_.push_back(index);
    thread::setIdle(true);
    answered_.wait(lock, [&] { return fileDialogs_[index].answered || thread::ending(); });
    if (!fileDialogs_[index].answered) std::erase(fileDialogWaiters_, index);
    thread::setIdle(false);
  }
  // Closed without an answer (cancelled) unless one was given.
  fileDialogs_[index].answered = true;
  return fileDialogs_[index].answer;
}

namespace {

// The answer a preview gets for a choice: the pages it names that the model has.
PreviewAnswer previewAnswer(const PreviewRequest& request,
                            const HeadlessHost::PreviewChoice& choice) {
  using Kind = HeadlessHost::PreviewChoice::Kind;
  PreviewAnswer answer;
  // A request without a page model counts as having no pages, so every print choice then prints
  // nothing.
  const int pages = request.pages ? static_cast<int>(request.pages->pages.size()) : 0;
  switch (choice.kind) {
    case Kind::Close:
      break;
    case Kind::PrintAll:
      for (int page = 1; page <= pages; ++page) answer.printed.push_back(page);
      break;
    case Kind::PrintPages:
      // Pages keep the choice's order and duplicates, and those outside 1..pages are dropped: with
      // 3 pages, {2, 5, 2} prints {2, 2}.
      for (int page : choice.pages)
        if (page >= 1 && page <= pages) answer.printed.push_back(page);
      break;
    case Kind::PrintCurrent:
      if (pages > 0) answer.printed.push_back(1);
      break;
  }
  // The window place is echoed back marked known, and maximised when the request asks for it,
  // whatever the choice.
  answer.previewPlace = request.previewPlace;
  answer.previewPlace.known = true;
  if (request.maximize) answer.previewPlace.maximized = true;
  answer.askPagesPlace = request.askPagesPlace;
  return answer;
}

}  // namespace

void HeadlessHost::answerPreview(PreviewChoice choice) {
  std::lock_guard lock(mutex_);
  if (previewWaiters_.empty()) {
    previewChoices_.push_back(std::move(choice));
    return;
  }
  ShownPreview& waiting = previews_[previewWaiters_.front()];
  previewWaiters_.pop_front();
  waiting.answer = previewAnswer(waiting.request, choice);
  waiting.answered = true;
  // Counted when the answer is made, on either path, so printedPages() grows as soon as a choice
  // is given.
  printedPages_ += static_cast<int>(waiting.answer.printed.size());
  // Busy from this moment, as for a box.
  thread::markBusy(waiting.thread);
  answered_.notify_all();
}

std::size_t HeadlessHost::pendingPreviewAnswers() const {
  std::lock_guard lock(mutex_);
  return previewChoices_.size();
}

std::vector<HeadlessHost::ShownPreview> HeadlessHost::previews() const {
  std::lock_guard lock(mutex_);
  return previews_;
}

int HeadlessHost::printedPages() const {
  std::lock_guard lock(mutex_);
  return printedPages_;
}

PreviewAnswer HeadlessHost::showPreview(const PreviewRequest& request) {
  const int thread = thread::current();
  std::unique_lock lock(mutex_);
  const std::size_t index = previews_.size();
  ShownPreview shown;
  shown.request = request;
  shown.thread = thread;
  shown.sequence = nextSequence_++;
  previews_.push_back(std::move(shown));

  if (!previewChoices_.empty()) {
    const PreviewChoice choice = std::move(previewChoices_.front());
    previewChoices_.pop_front();
    previews_[index].answer = previewAnswer(request, choice);
    previews_[index].answered = true;
    printedPages_ += static_cast<int>(previews_[index].answer.printed.size());
  } else if (policy_ == Policy::Wait && !thread::ending()) {
    previewWaiters_.push_back(index);
    thread::setIdle(true);
    // previews_ may grow meanwhile: the preview is found again by its index.
    answered_.wait(lock, [&] { return previews_[index].answered || thread::ending(); });
    if (!previews_[index].answered) std::erase(previewWaiters_, index);
    thread::setIdle(false);
  }
  // A default PreviewChoice is Close, so this prints nothing and leaves printedPages_ as it is,
  // while the window place is still filled in.
  if (!previews_[index].answered) {
    // Left without printing: nobody answers, or the program is ending.
    previews_[index].answer = previewAnswer(request, {});
    previews_[index].answered = true;
  }
  return previews_[index].answer;
}

void HeadlessHost::showWindow(std::shared_ptr<const window::WindowSnapshot> snapshot) {
  if (!snapshot) return;
  std::lock_guard lock(mutex_);
  const int id = snapshot->id;
  // Ids are never removed from closed_, so once a window is closed, every later snapshot with its
  // id is dropped.
  if (closed_.contains(id)) return;
  auto found = open_.find(id);
  if (found != open_.end()) {
    // An equal version also replaces the kept snapshot, so a resent snapshot becomes the one kept.
    if (snapshot->version >= found->second.snapshot->version)
      found->second.snapshot = std::move(snapshot);
    return;
  }
  WindowEvent event;
  event.kind = WindowEvent::Kind::Opened;
  event.sequence = nextSequence_++;
  event.id = id;
  event.thread = snapshot->thread;
  event.procedure = snapshot->procedure;
  event.title = snapshot->window.title;
  windowLog_.push_back(std::move(event));
  // The sequence of the Opened event also serves as the opening order that openWindows() and
  // currentWindow() compare.
  open_.emplace(id, OpenWindow{windowLog_.back().sequence, std::move(snapshot)});
}

void HeadlessHost::closeWindow(int id) {
  std::lock_guard lock(mutex_);
  // Recorded as closed even when the window was never shown, so a snapshot arriving later cannot
  // open it; a second close of the same id does nothing.
  if (!closed_.insert(id).second) return;
  auto found = open_.find(id);
  // A window closed before it was ever shown leaves nothing to log.
  if (found == open_.end()) return;
  // The Closed event takes thread, procedure and title from the last snapshot kept, which may
  // differ from those logged at opening.
  const window::WindowSnapshot& last = *found->second.snapshot;
  WindowEvent event;
  event.kind = WindowEvent::Kind::Closed;
  event.sequence = nextSequence_++;
  event.id = id;
  event.thread = last.thread;
  event.procedure = last.procedure;
  event.title = last.window.title;
  windowLog_.push_back(std::move(event));
  open_.erase(found);
}

bool HeadlessHost::printSetup() {
  std::lock_guard lock(mutex_);
  ++printSetups_;
  WindowEvent event;
  event.kind = WindowEvent::Kind::PrintSetup;
  event.sequence = nextSequence_++;
  event.thread = thread::current();
  windowLog_.push_back(std::move(event));
  return true;
}

int HeadlessHost::showPopup(const PopupMenu& menu) {
  std::lock_guard lock(mutex_);
  WindowEvent event;
  event.kind = WindowEvent::Kind::Popup;
  event.sequence = nextSequence_++;
  event.thread = thread::current();
  event.title = menu.title;
  event.menu = menu;
  // A queued choice is used up by this popup whether or not it matches, so a wrong name does not
  // carry over to the next menu.
  if (!popupChoices_.empty()) {
    event.wanted = std::move(popupChoices_.front());
    popupChoices_.pop_front();
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const PopupMenu::Item& item = menu.items[i];
      // Matches the exact text, ampersand included, skipping separators and disabled items, and
      // counts places from 1: with items &Add, -, &Change, wanting &Change returns 3.
      if (item.text == event.wanted && item.text != "-" && !item.disabled) {
        event.chosen = static_cast<int>(i + 1);
        break;
      }
    }
  }
  // Read before the move, since event is moved into the log on the next line.
  const int chosen = event.chosen;
  windowLog_.push_back(std::move(event));
  return chosen;
}

void HeadlessHost::choosePopup(std::string item) {
  std::lock_guard lock(mutex_);
  popupChoices_.push_back(std::move(item));
}

void HeadlessHost::clearPopupChoices() {
  std::lock_guard lock(mutex_);
  popupChoices_.clear();
}

std::vector<std::shared_ptr<const window::WindowSnapshot>> HeadlessHost::openWindows() const {
  std::lock_guard lock(mutex_);
  std::vector<const OpenWindow*> byOpening;
  byOpening.reserve(open_.size());
  for (const auto& [id, entry] : open_) byOpening.push_back(&entry);
  // open_ is ordered by id, so the entries are sorted again by their opening sequence.
  std::sort(byOpening.begin(), byOpening.end(),
            [](const OpenWindow* a, const OpenWindow* b) { return a->opened < b->opened; });
  std::vector<std::shared_ptr<const window::WindowSnapshot>> result;
  result.reserve(byOpening.size());
  for (const OpenWindow* entry : byOpening) result.push_back(entry->snapshot);
  return result;
}

std::shared_ptr<const window::WindowSnapshot> HeadlessHost::window(int id) const {
  std::lock_guard lock(mutex_);
  const auto found = open_.find(id);
  return found == open_.end() ? nullptr : found->second.snapshot;
}

std::shared_ptr<const window::WindowSnapshot> HeadlessHost::currentWindow(
    std::string_view procedure) const {
  std::lock_guard lock(mutex_);
  const OpenWindow* best = nullptr;
  for (const auto& [id, entry] : open_) {
    const window::WindowSnapshot& snapshot = *entry.snapshot;
    if (snapshot.procedure != procedure || !snapshot.window.acceptsInput) continue;
    if (best == nullptr || entry.opened > best->opened) best = &entry;
  }
  return best == nullptr ? nullptr : best->snapshot;
}

std::vector<HeadlessHost::WindowEvent> HeadlessHost::windowLog() const {
  std::lock_guard lock(mutex_);
  return windowLog_;
}

void HeadlessHost::setBusy(bool busy) {
  std::lock_guard<std::mutex> guard(mutex_);
  // busyShown_ rises only when the depth steps from 0 to 1: true, true, false, false, true leaves
  // depth 1 and busyShown 2. A false at depth 0 is ignored.
  if (busy && busyDepth_++ == 0) ++busyShown_;
  if (!busy && busyDepth_ > 0) --busyDepth_;
}

int HeadlessHost::busyDepth() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return busyDepth_;
}

int HeadlessHost::busyShown() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return busyShown_;
}

int HeadlessHost::printSetups() const {
  std::lock_guard lock(mutex_);
  return printSetups_;
}

void HeadlessHost::setDocumentsFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  documentsFolder_ = std::move(folder);
}

std::string HeadlessHost::documentsFolder() {
  {
    std::lock_guard lock(mutex_);
    // A folder set to an empty string is returned as it is, not replaced by the working directory.
    if (documentsFolder_) return *documentsFolder_;
  }
  // The working directory is read outside the lock; when it cannot be read, the answer is an empty
  // string.
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string{} : here.string();
}

bool HeadlessHost::openDocument(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Only records the path: nothing is opened, and the result is always true.
  opened_.push_back(path);
  return true;
}

std::vector<std::string> HeadlessHost::openedDocuments() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace rt
