// Program threads: real OS threads numbered 1 to 64, each running one procedure with its own
// per-thread data.
//
// Thread 1 runs the main program; it is not the OS main thread, which belongs to the host.
// Each program thread has an event queue of its own; a thread waits on it, and other threads
// post to it by thread number.
#pragma once

#include <cstddef>
#include <functional>

namespace rt::thread {

constexpr int kMaxThreads = 64;

// Requested stack sizes below this are raised to it: SQLite, the C++ library and the
// sanitizers need far more than the few tens of kilobytes a procedure may ask for.
constexpr std::size_t kStackFloor = 8 * 1024 * 1024;

// What every program thread runs around its procedure: the start hook after the thread's own
// data is made, the end hook before it is destroyed. Set once, before the first thread starts.
struct Hooks {
  std::function<void()> start;
  std::function<void()> end;
};
void setHooks(Hooks hooks);

// The calling thread's number, 1..64; 0 for a thread that is not a program thread.
int current();

// Runs `mainProgram` as thread 1 and waits until it returns; then ends every other program
// thread still running, one after another, each running its thread end, and finally thread 1's
// own thread end. Returns true when all have ended; false, without running anything, when
// thread 1 could not be made (or is already running). Thread 1 is a new OS thread, never the
// caller's. After a halt it never returns: the process exits from the halting thread.
bool runMain(std::function<void()> mainProgram);

// Thread 1, once the main program is done with its windows: ends every other program thread
// as the end of the program does (their waits return "ending", each runs its procedures'
// close-down and its thread end, and is joined), so that what they store on their way out
// is stored while the main program can still take it. No thread starts afterwards; runMain
// finds none left to end. Returns at once on any other thread, and when a halt begins.
void endOtherThreads();

// Starts `procedure` on a new program thread with at least `stackSize` bytes of stack (never
// less than kStackFloor, in whole pages). Returns the new thread's number, the lowest free
// one from 2 (1 is the main program's), or 0 when all 64 are in use, the threads are ending
// or the thread could not be made. Its queue exists from the moment start() returns.
int start(std::function<void()> procedure, std::size_t stackSize);

// The number of program threads running now (thread 1 included).
int running();

// Ending the program at once after a fatal error: every other program thread is asked to end
// and waited for, each running its thread end; then the calling thread runs its own and the
// process exits with `exitCode` (by _exit: no static destructor runs while the host's thread
// still works). Does not return. It may also be called from a thread that is not a program
// thread. When a second thread calls it while a halt is under way, that thread runs its own
// thread end and then blocks until the first one exits the process.
[[noreturn]] void halt(int exitCode);

// An event for a program thread's queue. The window layer gives the codes their meaning.
struct Event {
  int code = 0;
  int control = 0;
  int window = 0;  // which of the thread's windows it is for; 0 for the current one
};

// Posts an event to the queue of program thread `thread`; false when no such thread runs.
bool post(int thread, const Event& event);
// Waits for the next event of the calling program thread. Returns false, with no event, when
// the threads are ending.
bool wait(Event& event);
// As wait(), for at most `milliseconds` (0 or less: no waiting). When the time runs out with
// no event it returns false with *timedOut set; false with *timedOut clear means the threads
// are ending (or the caller is not a program thread). The thread counts idle while it waits.
bool waitFor(Event& event, int milliseconds, bool* timedOut);
// Takes the next event without waiting; false when the queue is empty or the threads are
// ending (events still queued then are dropped with the thread).
bool poll(Event& event);

// Something that blocks a program thread outside wait() (a host's dialog) registers how to
// wake it when the threads are ending. Every registered waker is called each time the threads
// start ending (the end of the main program, a halt), on the thread that ends them, under the
// lock of the wakers' list only (so a waker neither adds nor removes wakers). The blocking
// call must test ending() under the same lock the waker takes, or the wake can be lost. onEnding
// keeps `wake` for the life of the process; something that lives shorter registers with
// addEndingWaker and removes itself.
void onEnding(std::function<void()> wake);
// Returns the id for removeEndingWaker. Once removeEndingWaker has returned, the waker is
// not running and is never called again.
int addEndingWaker(std::function<void()> wake);
void removeEndingWaker(int id);

// True once a halt or the end of the main program has asked the threads to end, until runMain
// has returned. Blocking waits of program threads return early then, so that every thread
// reaches its end; start() makes no thread meanwhile.
bool ending();
// True once a halt has begun: the program is ending after a fatal error, and nothing of the
// normal shutdown (stored window positions, the INI manager's last write) should happen.
bool halting();

// Idle program threads: a thread is idle while it waits in wait() with an empty queue, or
// while it is blocked in a host call that has nothing to answer it with yet. A test driver
// waits until every program thread is idle before it looks at the program or acts again.
//
// A blocking host call marks the calling thread idle before it blocks and busy after.
void setIdle(bool idle);
// Marks program thread `thread` busy at once, from the thread that hands it something to do
// (an answer to its dialog), so that no driver sees it idle before it has woken. post() does
// the same for the thread it posts to.
void markBusy(int thread);
// True when every program thread running is idle (also when none runs).
bool allIdle();
// Blocks until allIdle().
void waitAllIdle();

}  // namespace rt::thread
