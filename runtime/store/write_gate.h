// The write gate of a data file: within one process, the writers of a file take their turns in
// the order they came, before SQLite's write lock.
//
// SQLite lets a writer that finds the file locked poll for it, sleeping ever longer between
// tries; under load such a writer can lose every race for seconds while others commit. Writers
// of this process queue here instead and are let in one at a time, first come first served, so
// that none starves. Writers in other processes still meet SQLite's lock and its busy handler.
//
// Contract:
// - There is one gate per file on disk, whatever path reached it: gates are made and found
//   only by of(), by the file's device and inode. Any thread may call of(), enter() and
//   waiting().
// - A turn is held by one writer at a time. enter() waits until every writer that came
//   earlier has had its turn or left the queue, and the gate is free; a writer whose deadline
//   passes first leaves the queue at once, and those behind it move up.
// - A Turn belongs to the thread that entered; it lets the next writer in when released or
//   destroyed. A turn is not re-entrant: a thread holding one must not enter the same gate
//   again (it would wait until its own deadline). Turns of several files may be held at
//   once; every wait ends at its deadline, so two writers each waiting for the other's file
//   end in a time-out, as they would at SQLite's own lock.
//
// Lock order: a file's turn is taken before SQLite's write lock of that file, never while
// holding it. The registry's lock and a gate's lock are each held only inside this module's
// functions, never together, and nothing is called out of this module while either is held.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace rt::store {

class WriteGate : public std::enable_shared_from_this<WriteGate> {
 public:
  using Clock = std::chrono::steady_clock;

  // A writer's turn at the gate: held from a successful enter() until release().
  class Turn {
   public:
    Turn() = default;
    ~Turn() { release(); }
    Turn(Turn&& other) noexcept = default;
    Turn& operator=(Turn&& other) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    bool held() const { return gate_ != nullptr; }
    // Lets the next writer in; nothing when no turn is held.
    void release();

   private:
    friend class WriteGate;
    explicit Turn(std::shared_ptr<WriteGate> gate) : gate_(std::move(gate)) {}
    std::shared_ptr<WriteGate> gate_;  // keeps the gate while the turn is held
  };

  // The gate of the file with this identity, shared by every handle on it in the process
  // while any holds it.
  static std::shared_ptr<WriteGate> of(dev_t device, ino_t inode);

  // Waits for this writer's turn until `deadline`. The Turn returned is held, or not held when
  // the deadline passed first.
  [[nodiscard]] Turn enter(Clock::time_point deadline);

  // How many writers wait for their turn (not counting the one holding it).
  std::size_t waiting() const;

 private:
  WriteGate() = default;
  void leave();

  mutable std::mutex mutex_;
  std::condition_variable turnChanged_;  // the turn was released, or the first waiter left
  // Guarded by mutex_:
  bool held_ = false;
  std::uint64_t nextTicket_ = 0;
  std::deque<std::uint64_t> queue_;  // tickets of the waiting writers, in arrival order
};

}  // namespace rt::store
