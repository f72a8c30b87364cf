// The headless host's windows: the newest snapshot of each open window, the log of windows
// opened and closed, the current window of a procedure, the print set-up dialog, and all of it
// from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/headless_host.h"

namespace {

using rt::HeadlessHost;
using rt::window::WindowSnapshot;
using Kind = HeadlessHost::WindowEvent::Kind;

// Builds a snapshot holding only the fields these tests look at; the thread defaults to 1 and the
// version to 0, and the host drops a snapshot older than the one it already keeps for that id.
std::shared_ptr<const WindowSnapshot> snapshot(int id, const std::string& procedure,
                                               const std::string& title, unsigned version = 0,
                                               bool acceptsInput = true, int thread = 1) {
  auto s = std::make_shared<WindowSnapshot>();
  s->id = id;
  s->thread = thread;
  s->procedure = procedure;
  s->window.title = title;
  s->window.acceptsInput = acceptsInput;
  s->version = version;
  return s;
}

// Reduces snapshots to their ids so that a whole order can be checked in one comparison.
std::vector<int> ids(const std::vector<std::shared_ptr<const WindowSnapshot>>& windows) {
  std::vector<int> result;
  for (const auto& w : windows) result.push_back(w->id);
  return result;
}

TEST(HeadlessHostWindows, KeepsTheNewestSnapshotAndLogsOpeningAndClosing) {
  HeadlessHost host;
  host.showWindow(snapshot(7, "Main", "Crew Ledger", 1));
  host.showWindow(snapshot(3, "about", "About Crew Ledger", 1, true, 2));
  host.showWindow(snapshot(7, "Main", "Crew Ledger (2)", 2));
  host.showWindow(snapshot(7, "Main", "stale", 1));  // older than the one kept
  // A null snapshot is taken without effect: the open windows below are still only 7 and 3.
  host.showWindow(nullptr);

  EXPECT_EQ(ids(host.openWindows()), (std::vector<int>{7, 3})) << "in the order they opened";
  ASSERT_NE(host.window(7), nullptr);
  EXPECT_EQ(host.window(7)->window.title, "Crew Ledger (2)");

  host.closeWindow(3);
  host.closeWindow(3);                                               // twice: logged once
  host.showWindow(snapshot(3, "about", "After close", 2, true, 2));  // late: ignored
  host.closeWindow(99);                                              // never shown: nothing to log
  host.showWindow(snapshot(99, "late", "Never shown", 1));

  // Closing 99 before it was ever shown still keeps its later snapshot out, just as the late
  // snapshot of 3 is kept out.
  EXPECT_EQ(host.window(3), nullptr);
  EXPECT_EQ(host.window(99), nullptr);
  EXPECT_EQ(ids(host.openWindows()), (std::vector<int>{7}));

  struct Expected {
    Kind kind;
    int id;
    int thread;
    const char* procedure;
    const char* title;
  };
  // The closed entry carries the thread, procedure and title of the last snapshot kept for 3.
  // Showing 7 again logs no second opening.
  const Expected expected[] = {
      {Kind::Opened, 7, 1, "Main", "Crew Ledger"},
      {Kind::Opened, 3, 2, "about", "About Crew Ledger"},
      {Kind::Closed, 3, 2, "about", "About Crew Ledger"},
  };
  const auto log = host.windowLog();
  ASSERT_EQ(log.size(), std::size(expected));
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log[i].id, expected[i].id) << i;
    EXPECT_EQ(log[i].thread, expected[i].thread) << i;
    EXPECT_EQ(log[i].procedure, expected[i].procedure) << i;
    EXPECT_EQ(log[i].title, expected[i].title) << i;
    // One sequence counter numbers the log, so each entry's number is larger than the one before
    // it.
    if (i > 0) {
      EXPECT_GT(log[i].sequence, log[i - 1].sequence) << i;
    }
  }
}

// The current window is the most recently opened window whose procedure name matches exactly and
// whose snapshot accepts input; a newer window that takes no input is passed over.
TEST(HeadlessHostWindows, CurrentWindowIsTheNewestOfTheProcedureThatTakesInput) {
  struct Window {
    int id;
    const char* procedure;
    bool acceptsInput;
  };
  struct Case {
    const char* name;
    std::vector<Window> windows;  // in opening order
    const char* procedure;
    int expected;  // 0: none
  };
  const Case cases[] = {
      {"newest of two", {{4, "about", true}, {2, "about", true}}, "about", 2},
      {"newest takes no input", {{4, "list", true}, {2, "list", false}}, "list", 4},
      {"none takes input", {{4, "list", false}}, "list", 0},
      {"other procedure", {{4, "about", true}}, "about2", 0},
      {"names are exact", {{4, "Courses", true}}, "courses", 0},
      {"nothing open", {}, "Main", 0},
  };
  for (const Case& c : cases) {
    HeadlessHost host;
    for (const Window& w : c.windows)
      host.showWindow(snapshot(w.id, w.procedure, "t", 0, w.acceptsInput));
    const auto current = host.currentWindow(c.procedure);
    EXPECT_EQ(current ? current->id : 0, c.expected) << c.name;
  }
}

TEST(HeadlessHostWindows, PrintSetupIsConfirmedAndNumberedWithTheBoxes) {
  HeadlessHost host;
  host.showWindow(snapshot(1, "Main", "Crew Ledger"));
  rt::MessageBox box;
  box.title = "Note";
  host.showMessage(box);
  // The headless host confirms the dialog and counts it in printSetups.
  EXPECT_TRUE(host.printSetup());
  EXPECT_EQ(host.printSetups(), 1);

  const auto log = host.windowLog();
  const auto shown = host.shown();
  ASSERT_EQ(log.size(), 2u);
  ASSERT_EQ(shown.size(), 1u);
  // The print set-up goes into the window log and the box into shown, yet both take numbers from
  // one counter: window opened, then box, then print set-up.
  EXPECT_EQ(log[1].kind, Kind::PrintSetup);
  EXPECT_EQ(log[1].thread, 0) << "the test's thread is not a program thread";
  EXPECT_LT(log[0].sequence, shown[0].sequence);
  EXPECT_LT(shown[0].sequence, log[1].sequence);
}

// Threads open, change and close their own windows while another reads: every window is
// logged opened once and closed once, in that order, and the sequence has no repeats.
TEST(HeadlessHostWindows, ManyThreadsAtOnce) {
  HeadlessHost host;
  constexpr int kThreads = 6;
  constexpr int kWindowsEach = 40;
  std::atomic<bool> done{false};
  // Runs every reading method alongside the writers and discards the results; only a null entry in
  // openWindows fails here.
  std::thread reader([&] {
    while (!done) {
      for (const auto& w : host.openWindows()) {
        ASSERT_NE(w, nullptr);
        (void)host.window(w->id);
      }
      (void)host.currentWindow("worker");
      (void)host.windowLog();
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&host, t] {
      for (int i = 0; i < kWindowsEach; ++i) {
        // Ids never overlap between threads and start at 1: thread t uses t*40+1 to t*40+40, so
        // thread 2 gets 81 to 120. This lets state be indexed by id.
        const int id = t * kWindowsEach + i + 1;
        for (unsigned version = 0; version < 3; ++version)
          host.showWindow(snapshot(id, "worker", "w" + std::to_string(version), version));
        // With i at 0, 10, 20 and 30, each thread asks for four print set-ups, which gives the
        // kThreads * 4 term below.
        if (i % 10 == 0) host.printSetup();
        host.closeWindow(id);
      }
    });
  }
  for (auto& w : workers) w.join();
  // Set only after every worker has joined, so the reader reads for as long as any writer writes.
  done = true;
  reader.join();

  EXPECT_TRUE(host.openWindows().empty());
  const auto log = host.windowLog();
  // Versions 1 and 2 of a window log nothing, so the log holds 6 * 40 * 2 = 480 opened and closed
  // entries plus 6 * 4 = 24 print set-ups, 504 in all.
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kThreads * kWindowsEach * 2 + kThreads * 4));
  std::vector<int> state(kThreads * kWindowsEach + 1, 0);  // 0 never, 1 open, 2 closed
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (i > 0) {
      ASSERT_GT(log[i].sequence, log[i - 1].sequence);
    }
    if (log[i].kind == Kind::PrintSetup) continue;
    int& s = state[log[i].id];
    if (log[i].kind == Kind::Opened) {
      EXPECT_EQ(s, 0) << log[i].id;
      // An opened entry takes the first snapshot's title, while a closed entry takes the title of
      // the newest snapshot kept.
      EXPECT_EQ(log[i].title, "w0");
      s = 1;
    } else {
      EXPECT_EQ(s, 1) << log[i].id;
      EXPECT_EQ(log[i].title, "w2") << "the last snapshot's title";
      s = 2;
    }
  }
  // Slot 0 is never an id, so the count starts at slot 1; every one of the 240 windows must end
  // closed.
  EXPECT_EQ(std::count(state.begin() + 1, state.end(), 2), kThreads * kWindowsEach);
}

}  // namespace
