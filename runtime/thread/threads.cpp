#include "runtime/thread/threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace rt::thread {
namespace {

// One OS thread: who joins it, and whether its end has run. Kept apart from the number,
// which is free for reuse as soon as the thread's end has run, before the OS thread is gone.
struct Record {
  pthread_t handle{};
  bool finished = false;  // its end has run and its number is free
  bool claimed = false;   // someone joins it
  bool parked = false;    // it halted second and blocks until the exit: never to be joined
};

// A thread number and the per-thread state the runtime keeps for it.
struct Slot {
  bool used = false;
  bool idle = false;
  std::deque<Event> queue;
  std::condition_variable wake;
  std::shared_ptr<Record> record;
};

// Lock order: wakersMutex -> (a host's own lock, taken by its waker) -> mutex. Nothing is
// called out of this module while `mutex` is held.
struct Registry {
  std::mutex mutex;
  std::array<Slot, kMaxThreads + 1> slots;  // by number; [0] is not a thread
  int used = 0;
  std::atomic<bool> ending{false};  // written under `mutex`, read anywhere
  bool halting = false;
  Hooks hooks;
  // Threads whose end ran while no one was joining them; joined by the next start() or at
  // the end of the program, so that their stacks do not pile up.
  std::vector<std::shared_ptr<Record>> unjoined;
  std::condition_variable finished;  // a thread's end has run, or a halt began
  std::condition_variable idleChanged;

  std::mutex wakersMutex;
  std::vector<std::pair<int, std::function<void()>>> wakers;
  int nextWakerId = 1;
};

// Never destroyed: a thread still leaving after main() has returned must find it intact.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

struct Local {
  int number = 0;
  Hooks hooks;  // the hooks in force when the thread began
  bool endRun = false;
};
thread_local Local local;
// The calling thread's part in a halt: it halts first and ends the process, or it halts
// while another thread already does.
enum class HaltRole { None, First, Second };
thread_local HaltRole haltRole = HaltRole::None;

void report(const char* what, int code) {
  // Nothing else can be told: the caller has no one to pass an error to.
  (void)std::fprintf(stderr, "crewledger: %s failed (error %d)\n", what, code);
}

// The stack a thread gets: the request, never below the floor, in whole pages. 0 when the
// request cannot be rounded.
std::size_t stackSizeFor(std::size_t requested) {
  std::size_t size = std::max(requested, kStackFloor);
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return size;
  const auto pageSize = static_cast<std::size_t>(page);
  if (size > SIZE_MAX - pageSize) return 0;
  return (size + pageSize - 1) / pageSize * pageSize;
}

int createThread(void* (*entry)(void*), void* arg, std::size_t stackSize, pthread_t* handle) {
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) return rc;
  rc = pthread_attr_setstacksize(&attr, stackSize);
  if (rc == 0) rc = pthread_create(handle, &attr, entry, arg);
  const int destroyed = pthread_attr_destroy(&attr);
  if (destroyed != 0) report("pthread_attr_destroy", destroyed);
  return rc;
}

void join(const std::shared_ptr<Record>& record) {
  const int rc = pthread_join(record->handle, nullptr);
  if (rc != 0) report("pthread_join", rc);
}

void joinAll(std::vector<std::shared_ptr<Record>>& records) {
  for (const auto& record : records) join(record);
  records.clear();
}

// Takes a number for a thread that is about to begin; under the registry lock.
void reserve(Registry& r, int number, std::shared_ptr<Record> record) {
  Slot& slot = r.slots[number];
  slot.used = true;
  slot.idle = false;
  slot.queue.clear();
  slot.record = std::move(record);
  ++r.used;
}

void beginThread(int number) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    local.hooks = r.hooks;
  }
  local.number = number;
  local.endRun = false;
  if (local.hooks.start) local.hooks.start();
}

// The calling thread's end hook, at most once: a halt may reach it again from inside it.
void runEnd() {
  if (local.number == 0 || local.endRun) return;
  local.endRun = true;
  if (local.hooks.end) local.hooks.end();
}

// Destroys the calling thread's state and frees its number.
void finishThread() {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    Slot& slot = r.slots[local.number];
    slot.used = false;
    slot.idle = false;
    slot.queue.clear();
    --r.used;
    std::shared_ptr<Record> record = std::move(slot.record);
    record->finished = true;
    if (!record->claimed && !record->parked) {
      record->claimed = true;
      r.unjoined.push_back(std::move(record));
    }
    r.finished.notify_all();
    r.idleChanged.notify_all();
  }
  local.number = 0;
  local.hooks = {};
}

void callWakers() {
  Registry& r = registry();
  std::lock_guard lock(r.wakersMutex);
  for (const auto& [id, wake] : r.wakers) wake();
}

// Under the registry lock.
void wakeAllLocked(Registry& r) {
  r.ending.store(true);
  for (Slot& slot : r.slots) slot.wake.notify_all();
  r.finished.notify_all();
  r.idleChanged.notify_all();
}

void beginEnding() {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    wakeAllLocked(r);
  }
  callWakers();
}

// Thread 1 at the end of the program: joins every other thread in order of number, each
// running its own end as its procedure leaves wait(). Gives up when a halt begins: the
// halting thread waits for thread 1 in turn.
void endOthers() {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  for (;;) {
    if (r.halting) return;
    std::shared_ptr<Record> next;
    for (int number = 2; number <= kMaxThreads && !next; ++number) {
      const Slot& slot = r.slots[number];
      if (slot.used && !slot.record->claimed) next = slot.record;
    }
    if (!next && !r.unjoined.empty()) {
      next = std::move(r.unjoined.back());
      r.unjoined.pop_back();
    }
    if (!next) return;
    next->claimed = true;
    r.finished.wait(lock, [&] { return next->finished || r.halting; });
    // Once a halt has begun the halting thread ends the process; a thread that halted second
    // is finished but parked for good, and joining it would never return.
    if (r.halting) {
      if (!next->finished) next->claimed = false;  // the halting thread joins it
      return;
    }
    lock.unlock();
    join(next);
    lock.lock();
  }
}

[[noreturn]] void exitNow(int exitCode) {
  // Buffered output would be lost by _exit; nothing more can be done if flushing fails.
  (void)std::fflush(nullptr);
  _exit(exitCode);
}

// Blocks for good: the halting thread is about to end the process.
[[noreturn]] void parkForever() {
  for (;;) pause();
}

struct StartArgs {
  int number = 0;
  std::function<void()> procedure;
};

void* programThread(void* arg) {
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(arg));
  beginThread(args->number);
  args->procedure();
  args->procedure = nullptr;  // what the procedure captured goes before its thread's end
  runEnd();
  finishThread();
  return nullptr;
}

void* mainThread(void* arg) {
  std::unique_ptr<std::function<void()>> program(static_cast<std::function<void()>*>(arg));
  beginThread(1);
  (*program)();
  *program = nullptr;
  beginEnding();
  endOthers();
  runEnd();
  finishThread();
  return nullptr;
}

bool allIdleLocked(const Registry& r) {
  for (const Slot& slot : r.slots) {
    if (slot.used && !slot.idle) return false;
  }
  return true;
}

}  // namespace

void setHooks(Hooks hooks) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.hooks = std::move(hooks);
}

int current() { return local.number; }

bool runMain(std::function<void()> mainProgram) {
  Registry& r = registry();
  auto program = std::make_unique<std::function<void()>>(std::move(mainProgram));
  auto record = std::make_shared<Record>();
  {
    std::lock_guard lock(r.mutex);
    if (r.slots[1].used || r.ending.load()) return false;
    const int rc = createThread(mainThread, program.get(), stackSizeFor(0), &record->handle);
    if (rc != 0) {
      report("starting program thread 1", rc);
      return false;
    }
    program.release();  // mainThread owns it now
    reserve(r, 1, record);
  }
  std::vector<std::shared_ptr<Record>> unjoined;
  {
    std::unique_lock lock(r.mutex);
    r.finished.wait(lock, [&] { return record->finished || r.halting; });
    if (r.halting) {
      // A halt under way exits the process from its own thread, after joining thread 1;
      // returning would let the caller run on (and destroy statics) meanwhile.
      lock.unlock();
      parkForever();
    }
    unjoined.swap(r.unjoined);  // thread 1 among them
  }
  joinAll(unjoined);
  std::lock_guard lock(r.mutex);
  r.ending.store(false);
  return true;
}

void endOtherThreads() {
  if (local.number != 1) return;
  beginEnding();
  endOthers();
}

int start(std::function<void()> procedure, std::size_t stackSize) {
  Registry& r = registry();
  const std::size_t stack = stackSizeFor(stackSize);
  if (stack == 0) return 0;
  std::vector<std::shared_ptr<Record>> unjoined;
  {
    std::lock_guard lock(r.mutex);
    if (r.ending.load()) return 0;
    unjoined.swap(r.unjoined);
  }
  joinAll(unjoined);

  auto args = std::make_unique<StartArgs>();
  args->procedure = std::move(procedure);
  auto record = std::make_shared<Record>();
  std::lock_guard lock(r.mutex);
  if (r.ending.load()) return 0;
  int number = 2;  // 1 belongs to the main program
  while (number <= kMaxThreads && r.slots[number].used) ++number;
  if (number > kMaxThreads) return 0;
  args->number = number;
  // Made under the lock: an ending that begins meanwhile finds the thread in its slot.
  const int rc = createThread(programThread, args.get(), stack, &record->handle);
  if (rc != 0) {
    report("pthread_create", rc);
    return 0;
  }
  args.release();  // programThread owns it now
  reserve(r, number, std::move(record));
  return number;
}

int running() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.used;
}

void halt(int exitCode) {
  // Reached again from the calling thread's own end hook, run below.
  if (haltRole == HaltRole::First) exitNow(exitCode);
  if (haltRole == HaltRole::Second) {
    if (local.number != 0) finishThread();
    parkForever();
  }
  Registry& r = registry();
  const int self = local.number;
  {
    std::unique_lock lock(r.mutex);
    if (r.halting) {
      // Another thread halts first and waits for this one: end here, then wait to be
      // taken down with the process. No one may join this thread.
      haltRole = HaltRole::Second;
      if (self != 0) r.slots[self].record->parked = true;
      lock.unlock();
      if (self != 0) {
        runEnd();
        finishThread();
      }
      parkForever();
    }
    haltRole = HaltRole::First;
    r.halting = true;
    wakeAllLocked(r);
  }
  callWakers();
  std::vector<std::shared_ptr<Record>> unjoined;
  {
    std::unique_lock lock(r.mutex);
    const int remaining = self != 0 ? 1 : 0;
    r.finished.wait(lock, [&] { return r.used == remaining; });
    // Every other thread has ended and is here to be joined, but for those that halted
    // second: they block until the exit and are never joined.
    unjoined.swap(r.unjoined);
  }
  joinAll(unjoined);
  runEnd();
  exitNow(exitCode);
}

bool post(int thread, const Event& event) {
  if (thread < 1 || thread > kMaxThreads) return false;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Slot& slot = r.slots[thread];
  if (!slot.used) return false;
  slot.queue.push_back(event);
  slot.idle = false;  // busy from now, not only once it has woken
  slot.wake.notify_one();
  return true;
}

namespace {

// Waits for the calling thread's next event, until `deadline` when there is one. The thread
// counts as idle while it waits.
bool waitUntil(Event& event, const std::chrono::steady_clock::time_point* deadline,
               bool* timedOut) {
  const int self = local.number;
  if (self == 0) return false;
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  Slot& slot = r.slots[self];
  for (;;) {
    if (r.ending.load()) {
      slot.idle = false;
      return false;
    }
    if (!slot.queue.empty()) {
      event = slot.queue.front();
      slot.queue.pop_front();
      slot.idle = false;
      return true;
    }
    if (deadline != nullptr && std::chrono::steady_clock::now() >= *deadline) {
      slot.idle = false;  // it runs again on its own
      *timedOut = true;
      return false;
    }
    slot.idle = true;
    r.idleChanged.notify_all();
    if (deadline == nullptr)
      slot.wake.wait(lock);
    else
      (void)slot.wake.wait_until(lock, *deadline);  // the loop looks at why it woke
  }
}

}  // namespace

bool wait(Event& event) { return waitUntil(event, nullptr, nullptr); }

bool waitFor(Event& event, int milliseconds, bool* timedOut) {
  *timedOut = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  return waitUntil(event, &deadline, timedOut);
}

bool poll(Event& event) {
  const int self = local.number;
  if (self == 0) return false;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Slot& slot = r.slots[self];
  if (r.ending.load() || slot.queue.empty()) return false;
  event = slot.queue.front();
  slot.queue.pop_front();
  return true;
}

void onEnding(std::function<void()> wake) {
  // Kept for the life of the process, so the id is not needed.
  (void)addEndingWaker(std::move(wake));
}

int addEndingWaker(std::function<void()> wake) {
  Registry& r = registry();
  std::lock_guard lock(r.wakersMutex);
  const int id = r.nextWakerId++;
  r.wakers.emplace_back(id, std::move(wake));
  return id;
}

void removeEndingWaker(int id) {
  Registry& r = registry();
  std::lock_guard lock(r.wakersMutex);
  std::erase_if(r.wakers, [id](const auto& waker) { return waker.first == id; });
}

bool ending() { return registry().ending.load(); }

bool halting() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.halting;
}

void setIdle(bool idle) {
  const int self = local.number;
  if (self == 0) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.slots[self].idle = idle;
  if (idle) r.idleChanged.notify_all();
}

void markBusy(int thread) {
  if (thread < 1 || thread > kMaxThreads) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Slot& slot = r.slots[thread];
  if (slot.used) slot.idle = false;
}

bool allIdle() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return allIdleLocked(r);
}

void waitAllIdle() {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.idleChanged.wait(lock, [&] { return allIdleLocked(r); });
}

}  // namespace rt::thread
