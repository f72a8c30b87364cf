// The readiness statistics window of calcstats and calcstats2: two hidden lists count the
// active training records with and without a completion date each time they reload, and the
// window shows the two counts, their total and the complete share. The figures are worked out
// when the window opens and every time it gains the focus (whose forced reset reloads both
// lists), so records written on other threads show when the user comes back to it.
//
// Made, run and destroyed on one program thread, whose Orders buffers and managers it uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/browse_manager.h"
#include "framework/window_controller.h"
#include "members/readiness.h"
#include "sheet_export/spreadsheet_automation.h"

namespace members {

// The names and the structure of one scheme's window.
struct StatisticsScheme {
  std::string_view procedure, module, label;
};
inline constexpr StatisticsScheme kStatisticsDark{"calcstats", "crewledger$crewledger004",
                                                  "P19$QUICKWINDOW"};
inline constexpr StatisticsScheme kStatisticsLight{"calcstats2", "crewledger$crewledger005",
                                                   "P18$QUICKWINDOW"};

// A list that counts its view: whenever it reloads it reads the whole view, straight through
// (quick scan) under the wait cursor, and the rows it read are the count. A reload that fails
// leaves the list, and so the count, as they were.
class CountingList final : public fw::BrowseManager {
 public:
  // `lastColumn` is the list's third column, a field of the training record.
  CountingList(fw::WindowController& window, std::string list, std::string filter, int lastColumn);

  std::int64_t count() const { return static_cast<std::int64_t>(rowCount()); }
  void reset(bool force) override;
};

class StatisticsWindow : public fw::WindowController {
 public:
  explicit StatisticsWindow(const StatisticsScheme& scheme);

  // The figures the window shows now.
  const Readiness& figures() const { return figures_; }

 protected:
  void prepare() override;
  [[nodiscard]] Handled takeWindowEvent() override;
  [[nodiscard]] Handled takeAccepted() override;

 private:
  void showFigures();
  void show(const char* use, const char* picture, double value);

  CountingList complete_, incomplete_;
  Readiness figures_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel button's, for as long as the window is open
};

}  // namespace members
