// Lists on different threads export at once, each through its own object, in the same second:
// every export saves a file of its own beside the others, none over another, and each file
// holds its own list.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "members/excel_rows.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"
#include "sheet_export/list_export.h"
#include "sheet_export/spreadsheet_app.h"

#ifndef CREWLEDGER_SOURCE_DIR
#error "the test needs CREWLEDGER_SOURCE_DIR"
#endif

namespace {

namespace rw = rt::window;

// One window with a single list control numbered 1; every thread builds its own Window from this
// parsed structure and fills control 1's rows.
constexpr const char* kStructure = R"(module test$exports
window P1$QUICKWINDOW
  title "Courses"
  at 0 0 200 100
  control 1 list ?BROWSE:1
    at 4 4 100 80
    format "80L(2)|M~Course~@s60@"
end
)";

// Four threads each run five exports, so twenty files must appear, all with distinct paths, and
// each must read back with its own thread's course text.
TEST(SheetListExportThreads, ExportsInTheSameSecondEachSaveAFileOfTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kExports = 5;
  // Resetting spreadsheet application state before and after keeps other tests' state out of this
  // one.
  sheet::SpreadsheetApp::resetAll();
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new directory's path, used as
  // the documents folder and removed at the end.
  char pattern[] = "/tmp/list_export_threads_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  rt::HeadlessHost host;
  host.setDocumentsFolder(pattern);
  // The host is process-wide and every thread's export goes through it; it is cleared again before
  // the test returns.
  rt::setHost(&host);
  // Pins the clock so all twenty exports fall in one second; names built from the time alone would
  // then collide.
  ASSERT_TRUE(rt::setClock(rt::dayNumber(2024, 3, 14), rt::timeOfDay(10, 0, 0), true));
  std::vector<rw::WindowStructure> structures;
  std::string error;
  ASSERT_TRUE(rw::parseStructures("test$exports", kStructure, &structures, &error)) << error;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value so each thread writes a different course text; structures is shared
    // and only read.
    threads.emplace_back([t, &structures] {
      rw::Window window(structures.front(), "Courses");
      auto rows = std::make_shared<rw::ListRows>();
      rows->cells = {{"Course of thread " + std::to_string(t)}};
      window.state(1).rows = rows;
      // Each thread has its own automation object; none is shared across threads.
      sheet::SpreadsheetAutomation xl;
      // The result is dropped; success is judged by what the host recorded as opened.
      for (int e = 0; e < kExports; ++e)
        (void)sheet::exportList(xl, window, members::kExportCourses);
    });
  }
  for (std::thread& th : threads) th.join();

  const std::vector<std::string> opened = host.openedDocuments();
  EXPECT_EQ(opened.size(), static_cast<std::size_t>(kThreads * kExports));
  // If the set of paths is as large as the list, no path was opened twice.
  EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), opened.size());
  // Each file holds its own thread's list, read back by an independent reader.
  std::string command =
      std::string("/usr/bin/python3 ") + CREWLEDGER_SOURCE_DIR + "/tests/support/read_xlsx.py";
  for (const std::string& path : opened) {
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // Every path is single-quoted and appended, so one reader run checks all the files.
    command += " '" + path + "'";
  }
  // stderr is merged in so a reader failure shows up in the assertion message.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // pclose gives the reader's exit status; anything but 0 fails and prints what it wrote.
  ASSERT_EQ(pclose(pipe), 0) << text;
  std::multiset<std::string> courses;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("cell Courses A2 s ", 0) == 0) courses.insert(line.substr(18));
  // Exactly one A2 course per opened file.
  EXPECT_EQ(courses.size(), opened.size());
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(courses.count("Course of thread " + std::to_string(t)),
              static_cast<std::size_t>(kExports));
  // No message box may have been shown by any export.
  EXPECT_TRUE(host.shown().empty());

  rt::resetClock();
  rt::setHost(nullptr);
  sheet::SpreadsheetApp::resetAll();
  std::filesystem::remove_all(pattern);
}

}  // namespace
