// The readiness statistics window of calcstats and calcstats2: two counting lists hold the
// active training records with and without a completion date, counted afresh at every reload,
// and the window shows the two counts, their total and the complete share. The figures are
// worked out when the window opens and every time it gains the focus (whose forced reset
// reloads both lists), so records written on other threads show when the user comes back to it.
//
// The lists stand beyond the right edge of a window that cannot be resized, so no row of theirs
// is ever seen: SQLite counts the records of both in one pass (rt::store::Tally) without reading
// one, and each list holds as many rows as it counted, with nothing in them to show. The counts
// are those of reading the lists' views row by row.
//
// Made, run and destroyed on one program thread, whose Orders buffers and managers it uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/window_controller.h"
#include "members/readiness.h"
#include "runtime/store/tally.h"
#include "sheet_export/spreadsheet_automation.h"
#include "windows/crewledger004.h"
#include "windows/crewledger005.h"

namespace members {

// The names and the structure of one scheme's window.
struct StatisticsScheme {
  std::string_view procedure, module, label;
};
inline constexpr StatisticsScheme kStatisticsDark{
    "calcstats", windows::crewledger004::P19_QUICKWINDOW::window.module,
    windows::crewledger004::P19_QUICKWINDOW::window.label};
inline constexpr StatisticsScheme kStatisticsLight{
    "calcstats2", windows::crewledger005::P18_QUICKWINDOW::window.module,
    windows::crewledger005::P18_QUICKWINDOW::window.label};

class StatisticsWindow : public fw::WindowController {
 public:
  explicit StatisticsWindow(const StatisticsScheme& scheme);

  // The figures the window shows now.
  const Readiness& figures() const { return figures_; }
  // Every forced reset reloads the counting lists: they count (quick scan, under the wait
  // cursor) before the components reset. A count that fails leaves both lists and their counts
  // as they were, says "Record Retrieval Error" and closes the window.
  void resetComponents(bool force) override;

 protected:
  void prepare() override;
  [[nodiscard]] Handled takeWindowEvent() override;
  [[nodiscard]] Handled takeAccepted() override;

 private:
  void count();
  void showRows(std::string_view list, std::int64_t rows);
  void showFigures();
  void show(std::string_view use, const char* picture, double value);

  rt::store::Tally tally_;  // the complete list's filter, then the incomplete list's
  bool tallyReady_ = false;
  Readiness counted_;  // the lists' counts
  Readiness figures_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel button's, for as long as the window is open
};

}  // namespace members
