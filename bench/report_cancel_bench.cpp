// How soon a running report takes Cancel, and whether its bar is sent each new percentage.
//
//   crewledger-bench-report-cancel [--regenerate] [--records N] [--runs N] [FOLDER]
//
// FOLDER/N (made as for crewledger-bench-view: N/20 members, N training records; N defaults to
// 300,000) is printed by the real "All Training Completed" report (printallrecrds2) on the
// program's thread 1, with its progress window and its timer, on the real clock. The host stands
// in for the desktop: it keeps the bar's values the window is sent and leaves the preview at
// once.
//
// - A whole run: its time from the progress window's opening to its closing, and how many
//   different percentages the bar was sent meanwhile.
// - Runs cancelled at 10%, 50% and 90% of that time: Cancel is delivered from the bench's own
//   thread, as the desktop delivers a click, and the time until the progress window closes is
//   the latency. With it, the bar as last sent before the click and before the close. Goal:
//   under 300 ms.
//
// Prints each point's median and worst latency over N runs (default 5) and, last, the worst
// latency of all over the goal.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "members/procedures.h"
#include "runtime/headless_host.h"
#include "runtime/thread/threads.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
using bench::Clock;

constexpr const char* kReport = "printallrecrds2";
constexpr double kGoalMs = 300;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The host of the runs: what the report's progress window was sent, when it opened and when it
// closed. Called on thread 1 and the bench's own thread.
class CancelHost : public rt::HeadlessHost {
 public:
  // A new run begins.
  void arm() {
    std::lock_guard lock(mutex_);
    window_ = 0;
    closed_ = false;
    percentages_.clear();
  }

  void showWindow(std::shared_ptr<const rw::WindowSnapshot> snapshot) override {
    if (snapshot->procedure == kReport) {
      std::lock_guard lock(mutex_);
      if (window_ == 0) {
        window_ = snapshot->id;
        cancel_ = snapshot->control("?PROGRESS:CANCEL")->def->number;
        openedAt_ = Clock::now();
        changed_.notify_all();
      }
      if (const rw::ControlState* bar = snapshot->control("?PROGRESS:THERMOMETER"))
        percentages_.push_back(bar->progress);
    }
    HeadlessHost::showWindow(std::move(snapshot));
  }
  void closeWindow(int id) override {
    {
      std::lock_guard lock(mutex_);
      if (id == window_ && window_ != 0) {
        closedAt_ = Clock::now();
        closed_ = true;
        changed_.notify_all();
      }
    }
    HeadlessHost::closeWindow(id);
  }

  // Waits until the progress window opened; when it did.
  Clock::time_point waitOpened() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return window_ != 0; });
    return openedAt_;
  }
  // Clicks Cancel; false when the window had closed already.
  bool clickCancel() {
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    rw::Input click;
    click.kind = rw::Input::Kind::Press;
    click.window = window_;
    click.control = cancel_;
    lock.unlock();
    return rw::deliver(click);
  }
  Clock::time_point waitClosed() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_; });
    return closedAt_;
  }
  std::vector<int> percentages() {
    std::lock_guard lock(mutex_);
    return percentages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int window_ = 0, cancel_ = 0;
  bool closed_ = false;
  Clock::time_point openedAt_, closedAt_;
  std::vector<int> percentages_;  // the bar, as each snapshot of the window had it
};

int lastOr0(const std::vector<int>& v) { return v.empty() ? 0 : v.back(); }

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 300000;
  options.runs = 5;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  bench::enterTrainingRecords(options);

  CancelHost host;
  rt::setHost(&host);
  dict::installThreadHooks();

  // The runs, in order: one whole run, then each point of Cancel in turn, `runs` times.
  constexpr double kPoints[] = {0.1, 0.5, 0.9};
  std::vector<double> plan = {0};
  for (int i = 0; i < options.runs; ++i)
    for (const double p : kPoints) plan.push_back(p);

  std::mutex mutex;
  std::condition_variable next;
  std::size_t started = 0;  // runs the program has begun
  std::thread program([&] {
    const bool ran = rt::thread::runMain([&] {
      fw::iniManager().init("crewledger.INI");
      dict::DictionaryInit();
      for (std::size_t i = 0; i < plan.size(); ++i) {
        host.arm();
        {
          std::lock_guard lock(mutex);
          started = i + 1;
        }
        next.notify_all();
        members::printallrecrds2();
      }
      fw::iniManager().kill();
    });
    if (!ran) bench::fail("the program's thread 1 could not start");
  });

  struct Point {
    std::vector<double> latencies;
    int atClick = 0, atClose = 0;  // the bar, last run
    int late = 0;                  // runs that ended before the click
  };
  Point byPoint[std::size(kPoints)];
  double wholeMs = 0, worst = 0;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    {
      std::unique_lock lock(mutex);
      next.wait(lock, [&] { return started > i; });
    }
    const Clock::time_point opened = host.waitOpened();
    if (plan[i] == 0) {
      wholeMs = msBetween(opened, host.waitClosed());
      const std::vector<int> sent = host.percentages();
      const std::set<int> distinct(sent.begin(), sent.end());
      std::printf("whole run: %.0f ms, %zu snapshots of the bar, %zu different percentages\n",
                  wholeMs, sent.size(), distinct.size());
      continue;
    }
    Point& point =
        byPoint[std::find(std::begin(kPoints), std::end(kPoints), plan[i]) - std::begin(kPoints)];
    std::this_thread::sleep_until(opened +
                                  std::chrono::duration<double, std::milli>(plan[i] * wholeMs));
    const int atClick = lastOr0(host.percentages());
    const Clock::time_point clicked = Clock::now();
    if (!host.clickCancel()) {
      ++point.late;
      host.waitClosed();
      continue;
    }
    const double latency = msBetween(clicked, host.waitClosed());
    point.latencies.push_back(latency);
    point.atClick = atClick;
    point.atClose = lastOr0(host.percentages());
    worst = std::max(worst, latency);
  }
  program.join();
  rt::setHost(nullptr);

  for (std::size_t p = 0; p < std::size(kPoints); ++p) {
    const Point& point = byPoint[p];
    const int at = static_cast<int>(kPoints[p] * 100);
    if (point.latencies.empty()) {
      std::printf("cancel at %2d%% of the run: every run had ended before the click\n", at);
      continue;
    }
    std::printf(
        "cancel at %2d%% of the run: latency median %.1f ms, worst %.1f ms (%d run(s) ended "
        "before the click); the bar at the click %d%%, at the close %d%%\n",
        at, bench::median(point.latencies),
        *std::max_element(point.latencies.begin(), point.latencies.end()), point.late,
        point.atClick, point.atClose);
  }
  std::printf("worst latency / goal of %.0f ms: %.2f\n", kGoalMs, worst / kGoalMs);
  return 0;
}
