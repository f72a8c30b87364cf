#include "runtime/headless_host.h"

#include <algorithm>

#include "runtime/thread/threads.h"

namespace rt {

// Lock order: the threads' wakers lock -> mutex_ -> the threads' registry, so the waker may
// take mutex_ and the host may mark threads idle or busy under it.
HeadlessHost::HeadlessHost(Policy policy) : policy_(policy) {
  waker_ = thread::addEndingWaker([this] {
    std::lock_guard lock(mutex_);
    answered_.notify_all();
  });
}

HeadlessHost::~HeadlessHost() { thread::removeEndingWaker(waker_); }

void HeadlessHost::setPolicy(Policy policy) {
  std::lock_guard lock(mutex_);
  policy_ = policy;
}

void HeadlessHost::answer(Button button) {
  std::lock_guard lock(mutex_);
  if (waiters_.empty()) {
    answers_.push_back(button);
    return;
  }
  Waiter* waiter = waiters_.front();
  waiters_.pop_front();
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
  firstShown_ += shown_.size();
  shown_.clear();
}

void HeadlessHost::setAnswer(std::uint64_t box, Button answer) {
  if (box < firstShown_) return;  // cleared meanwhile
  ShownBox& shown = shown_[box - firstShown_];
  shown.answer = answer;
  shown.answered = true;
}

Button HeadlessHost::showMessage(const MessageBox& box) {
  const int thread = thread::current();
  std::unique_lock lock(mutex_);
  const std::uint64_t id = firstShown_ + shown_.size();
  ShownBox record;
  static_cast<MessageBox&>(record) = box;
  record.thread = thread;
  shown_.push_back(std::move(record));

  Button result = kButtonNone;
  if (!answers_.empty()) {
    result = answers_.front();
    answers_.pop_front();
  } else if (policy_ == Policy::DefaultButton) {
    result = box.defaultButton;
  } else if (!thread::ending()) {
    Waiter waiter{thread};
    waiters_.push_back(&waiter);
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
  setAnswer(id, result);
  return result;
}

}  // namespace rt
