// The host with no display: tests and the scenario runner script its answers and read back
// what the program showed.
//
// Answers are queued in advance with answer() and used in order, by whichever box comes
// next on any thread. When none is queued, the policy decides: answer the box's default
// button at once (unit tests), or block the calling program thread, counted idle, until a
// driver queues an answer or the program ends (the scenario runner).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "runtime/host.h"

namespace rt {

class HeadlessHost : public Host {
 public:
  enum class Policy { DefaultButton, Wait };

  struct ShownBox : MessageBox {
    int thread = 0;  // the program thread that showed it; 0 for any other thread
    Button answer = kButtonNone;
    bool answered = false;  // false while the box still waits for its answer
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
  std::uint64_t firstShown_ = 0;  // the sequence number of shown_[0]
  int waker_ = 0;
};

}  // namespace rt
