// Program threads: numbers, hooks, events, stacks, idle state, the end of the program and
// the halt.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <latch>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "runtime/thread/threads.h"
#include "support/main_program_thread.h"

namespace {

namespace th = rt::thread;

constexpr int kQuit = testsupport::kQuitEvent;
constexpr int kHalt = 2;
constexpr int kHaltExitCode = 3;

// Serves events until asked to quit or the program ends; halts when asked to.
void serve() {
  th::Event event;
  while (th::wait(event)) {
    if (event.code == kQuit) return;
    if (event.code == kHalt) th::halt(kHaltExitCode);
  }
}

struct Step {
  int thread;
  std::string what;
  std::thread::id os;
};

class Journal {
 public:
  void add(std::string what) {
    std::lock_guard lock(mutex_);
    steps_.push_back({th::current(), std::move(what), std::this_thread::get_id()});
  }
  std::vector<Step> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  // What thread `number` did, in order, checking it all ran on one OS thread.
  std::vector<std::string> of(int number) const {
    std::vector<std::string> what;
    std::set<std::thread::id> os;
    for (const Step& step : steps()) {
      if (step.thread != number) continue;
      what.push_back(step.what);
      os.insert(step.os);
    }
    EXPECT_LE(os.size(), 1u) << "thread " << number << " ran on several OS threads";
    return what;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Step> steps_;
};

// The main program on an OS thread of its own, as under the desktop host, so that the test
// thread can drive it like a user: start threads, post events, wait until all are idle. It
// serves events unless the test gives it something else to run.
class Program : public testsupport::MainProgramThread {
 public:
  explicit Program(std::function<void()> main = serve) : MainProgramThread(std::move(main)) {}
};

class ThreadsTest : public ::testing::Test {
 protected:
  void TearDown() override { th::setHooks({}); }
};

TEST_F(ThreadsTest, NumbersMainIsOneOthersTakeTheLowestFree) {
  Journal journal;
  const auto recorded = [&journal] {
    journal.add("ran");
    serve();
  };
  Program program([&journal] {
    journal.add("main");
    serve();
  });
  EXPECT_EQ(th::current(), 0) << "the test's own thread is not a program thread";

  EXPECT_EQ(th::start(recorded, 0), 2);
  EXPECT_EQ(th::start(recorded, 0), 3);
  EXPECT_EQ(th::start(recorded, 0), 4);
  ASSERT_TRUE(th::post(3, {kQuit}));
  th::waitAllIdle();
  EXPECT_EQ(th::running(), 3);
  EXPECT_FALSE(th::post(3, {kQuit})) << "an ended thread gets no more events";
  EXPECT_EQ(th::start(recorded, 0), 3) << "a freed number is taken again";
  EXPECT_EQ(th::start(recorded, 0), 5);
  th::waitAllIdle();

  EXPECT_TRUE(program.finish());
  EXPECT_EQ(th::running(), 0);
  EXPECT_FALSE(th::ending()) << "the next program starts afresh";
  EXPECT_EQ(journal.of(1), std::vector<std::string>{"main"});
  EXPECT_EQ(journal.of(3), (std::vector<std::string>{"ran", "ran"}));
  for (const Step& step : journal.steps()) {
    EXPECT_NE(step.os, std::this_thread::get_id()) << "thread " << step.thread;
  }
}

TEST_F(ThreadsTest, SixtyFourNumbersAtMost) {
  Program program;
  std::set<int> numbers;
  for (int i = 2; i <= th::kMaxThreads; ++i) {
    const int number = th::start(serve, 0);
    ASSERT_NE(number, 0) << "thread " << i;
    numbers.insert(number);
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(th::kMaxThreads - 1));
  EXPECT_EQ(*numbers.begin(), 2);
  EXPECT_EQ(*numbers.rbegin(), th::kMaxThreads);
  EXPECT_EQ(th::running(), th::kMaxThreads);
  EXPECT_EQ(th::start(serve, 0), 0);

  ASSERT_TRUE(th::post(40, {kQuit}));
  th::waitAllIdle();
  EXPECT_EQ(th::start(serve, 0), 40);
  EXPECT_EQ(th::start(serve, 0), 0);
  EXPECT_TRUE(program.finish());
  EXPECT_EQ(th::running(), 0);
}

// The end of the main program ends every other thread, each running its own end on its own
// thread, before thread 1's end, and runMain returns only after all of them.
TEST_F(ThreadsTest, EndOfMainEndsEveryThreadBeforeThreadOne) {
  Journal journal;
  std::atomic<int> startedWhileEnding{-1};
  th::setHooks({[&journal] { journal.add("start"); },
                [&journal, &startedWhileEnding] {
                  journal.add("end");
                  if (th::current() == 2) startedWhileEnding = th::start(serve, 0);
                }});
  constexpr int kReady = 7;
  const auto child = [&journal] {
    journal.add("procedure");
    th::post(1, {kReady});
    serve();
  };
  const bool ran = th::runMain([&] {
    journal.add("procedure");
    for (int i = 0; i < 3; ++i) ASSERT_NE(th::start(child, 0), 0);
    // Each child has posted its event before it waits; ending meets it waiting or about to.
    th::Event event;
    for (int ready = 0; ready < 3 && th::wait(event);) ready += event.code == kReady;
  });

  ASSERT_TRUE(ran);
  EXPECT_EQ(th::running(), 0);
  const std::vector<std::string> lifecycle{"start", "procedure", "end"};
  for (int number = 1; number <= 4; ++number) EXPECT_EQ(journal.of(number), lifecycle) << number;
  const std::vector<Step> steps = journal.steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().thread, 1);
  EXPECT_EQ(steps.back().what, "end");
  EXPECT_EQ(startedWhileEnding, 0) << "no thread starts while the threads end";
}

TEST_F(ThreadsTest, EventsGoToTheirThreadInOrder) {
  struct Received {
    int thread;
    int code, control, window;
  };
  std::mutex mutex;
  std::vector<Received> received;
  constexpr int kPollSelf = 9;
  const auto recorder = [&] {
    th::Event event;
    while (th::wait(event) && event.code != kQuit) {
      if (event.code == kPollSelf) {
        th::post(th::current(), {21});
        th::post(th::current(), {22});
        th::Event polled;
        while (th::poll(polled)) {
          std::lock_guard lock(mutex);
          received.push_back({th::current(), polled.code, polled.control, polled.window});
        }
        continue;
      }
      std::lock_guard lock(mutex);
      received.push_back({th::current(), event.code, event.control, event.window});
    }
  };
  Program program;
  const int a = th::start(recorder, 0);
  const int b = th::start(recorder, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_TRUE(th::post(b, {10, 11, 12}));
  EXPECT_TRUE(th::post(a, {13, 14, 0}));
  EXPECT_TRUE(th::post(b, {15, 16, 17}));
  th::waitAllIdle();
  EXPECT_TRUE(th::post(a, {kPollSelf}));
  th::waitAllIdle();

  std::vector<std::tuple<int, int, int, int>> got;
  std::lock_guard lock(mutex);
  for (const Received& r : received) got.emplace_back(r.thread, r.code, r.control, r.window);
  std::stable_sort(got.begin(), got.end(),
                   [](const auto& x, const auto& y) { return std::get<0>(x) < std::get<0>(y); });
  const std::vector<std::tuple<int, int, int, int>> expected{
      {a, 13, 14, 0}, {a, 21, 0, 0}, {a, 22, 0, 0}, {b, 10, 11, 12}, {b, 15, 16, 17}};
  EXPECT_EQ(got, expected);

  th::Event event;
  EXPECT_FALSE(th::wait(event)) << "the test's thread has no queue";
  EXPECT_FALSE(th::poll(event));
  for (int missing : {0, -1, th::kMaxThreads + 1, b + 1}) {
    EXPECT_FALSE(th::post(missing, {kQuit})) << missing;
  }
}

TEST_F(ThreadsTest, APostedThreadIsBusyAtOnce) {
  std::latch release(1);
  Program program;
  const int worker = th::start(
      [&release] {
        th::Event event;
        while (th::wait(event) && event.code != kQuit) release.wait();
      },
      0);
  ASSERT_NE(worker, 0);
  th::waitAllIdle();
  EXPECT_TRUE(th::allIdle());
  ASSERT_TRUE(th::post(worker, {5}));
  // Busy whether or not it has woken yet; it stays so until released.
  EXPECT_FALSE(th::allIdle());
  release.count_down();
  th::waitAllIdle();
  EXPECT_TRUE(th::allIdle());
}

TEST_F(ThreadsTest, StackIsAtLeastTheRequestAndTheFloor) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 0);
  const std::size_t requests[] = {0, 25'000, th::kStackFloor + 1, 3 * th::kStackFloor + 5};
  Program program;
  for (std::size_t request : requests) {
    std::size_t size = 0;
    int rc = -1;
    std::latch done(1);
    const int number = th::start(
        [&] {
          pthread_attr_t attr;
          rc = pthread_getattr_np(pthread_self(), &attr);
          if (rc == 0) {
            rc = pthread_attr_getstacksize(&attr, &size);
            const int destroyed = pthread_attr_destroy(&attr);
            if (rc == 0) rc = destroyed;
          }
          done.count_down();
        },
        request);
    ASSERT_NE(number, 0) << request;
    done.wait();
    ASSERT_EQ(rc, 0) << request;
    EXPECT_GE(size, std::max(request, th::kStackFloor)) << request;
    EXPECT_EQ(size % static_cast<std::size_t>(page), 0u) << request;
  }
}

// --- halt -----------------------------------------------------------------------------------

// Threads 1 to 4 run; every thread's end adds its number to a set and writes
// "end N: ended <set>" to stderr, so the line of the last end shows every thread that ended.
std::mutex endedMutex;
std::set<int> ended;
constexpr int kEveryThread = -1;
std::atomic<int> haltInEndOf{0};  // the thread whose end halts too, or kEveryThread

void recordEnd() {
  std::lock_guard lock(endedMutex);
  const int self = th::current();
  ended.insert(self);
  std::string line = "end " + std::to_string(self) + ": ended";
  for (int number : ended) line += " " + std::to_string(number);
  line += "\n";
  (void)std::fputs(line.c_str(), stderr);
  (void)std::fflush(stderr);
}

enum class Halter { ThreadOne, OtherThread, NotAProgramThread, TwoAtOnce, EndOfAThread };

struct HaltCase {
  const char* name;
  Halter halter;
  int haltInEnd;         // see haltInEndOf
  const char* lastLine;  // the stderr line that proves every end ran, the halter's last
};

void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }

void runHaltScenario(Halter halter, int haltInEnd) {
  haltInEndOf = haltInEnd;
  th::setHooks({{}, [] {
                  recordEnd();
                  if (haltInEndOf == kEveryThread || th::current() == haltInEndOf) {
                    th::halt(kHaltExitCode);
                  }
                }});
  Program program;
  for (int i = 0; i < 3; ++i) {
    if (th::start(serve, 0) == 0) _exit(10);
  }
  th::waitAllIdle();
  switch (halter) {
    case Halter::ThreadOne:
      th::post(1, {kHalt});
      break;
    case Halter::OtherThread:
      th::post(3, {kHalt});
      break;
    case Halter::NotAProgramThread:
      th::halt(kHaltExitCode);
    case Halter::TwoAtOnce:
      th::post(2, {kHalt});
      th::post(4, {kHalt});
      break;
    case Halter::EndOfAThread:
      program.finish();
      break;
  }
  for (;;) pause();  // the halt ends the process
}

class HaltDeathTest : public ::testing::TestWithParam<HaltCase> {};

TEST_P(HaltDeathTest, EveryThreadRunsItsEndAndTheProcessExitsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const HaltCase& c = GetParam();
  EXPECT_EXIT(runHaltScenario(c.halter, c.haltInEnd), ::testing::ExitedWithCode(kHaltExitCode),
              c.lastLine);
}

INSTANTIATE_TEST_SUITE_P(
    Halters, HaltDeathTest,
    ::testing::Values(
        HaltCase{"ThreadOne", Halter::ThreadOne, 0, "end 1: ended 1 2 3 4\n"},
        HaltCase{"OtherThread", Halter::OtherThread, 0, "end 3: ended 1 2 3 4\n"},
        HaltCase{"NotAProgramThread", Halter::NotAProgramThread, 0, ": ended 1 2 3 4\n"},
        HaltCase{"TwoAtOnce", Halter::TwoAtOnce, 0, "end [24]: ended 1 2 3 4\n"},
        // Thread 2's end has run before it halts; whichever end runs last shows them all.
        HaltCase{"EndOfAThread", Halter::EndOfAThread, 2, ": ended 1 2 3 4\n"},
        // Ends that halt again, in the halting threads and in the threads being ended.
        HaltCase{"EveryEndHaltsToo", Halter::OtherThread, kEveryThread, "end 3: ended 1 2 3 4\n"},
        HaltCase{"TwoAtOnceEveryEndHaltsToo", Halter::TwoAtOnce, kEveryThread,
                 "end [24]: ended 1 2 3 4\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
