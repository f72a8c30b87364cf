// How long the desktop takes from a procedure's snapshot of a refilled list to the list painted,
// at 100,000 rows, on Qt's offscreen platform.
//
//   crewledger-bench-list-paint [--runs N] [--rows N]
//
// A list window of the dark scheme shows on the desktop host. Each run hands the window new rows
// (two sets of the same size, taken in turn, made before the clock starts, as a refill makes
// them before it sends the window), then times the window's snapshot going to the host, the host
// applying it and the list painting itself. Prints the best and the median time, then the
// median's ratio to the goal of 50 ms.
#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_host.h"
#include "runtime/host.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 50.0;

constexpr const char* kListWindow = R"(module bench$lists
window LIST
  title "Training Records"
  at 0 0 400 260
  font "Microsoft Sans Serif" 10
  color FFFFFFH 1F1F1FH
  control 1 list ?BROWSE:1
    at 2 16 396 240
    format "120L(2)|M~Name~HT(FFFFFFH)HB(262626H)@s60@120L(2)|M~Training~HT(FFFFFFH)HB(262626H)@s60@60R(2)|M~Date~HT(FFFFFFH)HB(262626H)@d17@"
    color FFFFFFH 292929H FFFFFFH 4A2E0AH
end
)";

// Rows as the browse of the training records sends them: name, course, date.
std::shared_ptr<const rw::ListRows> makeRows(int count, const char* course) {
  auto rows = std::make_shared<rw::ListRows>();
  rows->cells.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows->cells.push_back(
        {"Member " + std::to_string(i + 1) + ", First", course,
         std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024"});
  }
  return rows;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argument(argc, argv, "--runs", 20);
  const int rowCount = argument(argc, argv, "--rows", 100000);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));

  std::vector<rw::WindowStructure> structures;
  std::string error;
  if (!rw::parseStructures("bench$lists", kListWindow, &structures, &error)) {
    std::fprintf(stderr, "the bench's window does not parse: %s\n", error.c_str());
    return 2;
  }
  desktop::DesktopHost host;
  rt::setHost(&host);

  const std::shared_ptr<const rw::ListRows> sets[] = {makeRows(rowCount, "First Aid"),
                                                      makeRows(rowCount, "Search and Rescue")};
  auto window = std::make_unique<rw::Window>(structures.front(), "TrainingRecords");
  window->state(1).rows = sets[1];
  window->state(1).selected = 1;
  window->open();

  // Sends the window and waits until the host has applied it and the list has painted.
  auto refillAndPaint = [&]() -> bool {
    window->publish();
    const unsigned version = window->snapshot()->version;
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      const auto shown = host.shown(window->id());
      if (shown && shown->version >= version) break;
      if (Clock::now() > limit) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    auto* list = qobject_cast<QTableView*>(host.control(window->id(), 1));
    if (!list) return false;
    list->viewport()->repaint();
    return true;
  };
  if (!refillAndPaint()) {
    std::fprintf(stderr, "the list never showed\n");
    return 2;
  }

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    window->state(1).rows = sets[run % 2];
    window->state(1).selected = 1 + (run * 7919) % rowCount;
    const Clock::time_point start = Clock::now();
    if (!refillAndPaint()) {
      std::fprintf(stderr, "run %d: the refill never showed\n", run + 1);
      return 2;
    }
    times.push_back(millisecondsSince(start));
  }
  window.reset();
  QCoreApplication::processEvents();
  rt::setHost(nullptr);

  std::sort(times.begin(), times.end());
  const double best = times.front();
  const double median = times[times.size() / 2];
  std::printf("list of %d rows, snapshot to painted list, %d runs\n", rowCount, runs);
  std::printf("  best    %8.2f ms\n", best);
  std::printf("  median  %8.2f ms\n", median);
  std::printf("ratio to the goal (median / %.0f ms): %.3f\n", kGoalMs, median / kGoalMs);
  return 0;
}
