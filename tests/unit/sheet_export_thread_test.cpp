// Windows on different threads export at once, each through its own object, into the one
// running application.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sheet_export/spreadsheet_app.h"
#include "sheet_export/spreadsheet_automation.h"

namespace {

TEST(SheetExportThreads, ExportsOnManyThreadsKeepToTheirOwnWorkbooks) {
  sheet::SpreadsheetApp::resetAll();
  constexpr int kThreads = 4;
  constexpr int kSheets = 25;
  // Each slot is written only by its own thread and is read only after every thread has joined.
  std::vector<sheet::WorkbookRef> books(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &books] {
      sheet::SpreadsheetAutomation xl;
      // A thread that cannot connect or add a workbook returns with its slot empty, which the
      // ASSERT_TRUE below reports.
      if (xl.connect(true, false, true, false) != 0 || xl.AddWBook(true, "") != 0) return;
      for (int s = 0; s < kSheets; ++s) {
        (void)xl.AddSheet("T" + std::to_string(t) + "S" + std::to_string(s), "", false,
                          sheet::kAfterLast, false, sheet::kWorksheet);
        (void)xl.scrUpdating(s % 2 == 0, false);
      }
      books[static_cast<std::size_t>(t)] = xl.workbook();
    });
  }
  for (std::thread& th : threads) th.join();
  // Every thread's connect attached to the one application rather than starting its own.
  ASSERT_EQ(sheet::SpreadsheetApp::instances().size(), 1u);
  const auto app = sheet::SpreadsheetApp::instances().front();
  EXPECT_EQ(app->workbooks().size(), static_cast<std::size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_TRUE(books[static_cast<std::size_t>(t)]) << t;
    const std::vector<std::string> names = app->sheetNames(books[static_cast<std::size_t>(t)]);
    // Each workbook keeps its own first sheet, followed by the 25 sheets added after the last one,
    // in order: index s+1 holds sheet s.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kSheets + 1)) << t;
    for (int s = 0; s < kSheets; ++s) {
      EXPECT_EQ(names[static_cast<std::size_t>(s + 1)],
                "T" + std::to_string(t) + "S" + std::to_string(s));
    }
  }
  sheet::SpreadsheetApp::resetAll();
}

}  // namespace
