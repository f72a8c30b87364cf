// The historic participation window of historic and historic2: on the left every
// participation with its member (one whose member is gone still shows), in the order or under
// the age filter of the chosen tab; on the right the active members who have never taken part
// in an exercise. Each list prints and exports; the counts under the lists are those of the
// window's opening and are not worked out again.
//
// Made, run and destroyed on one program thread, whose Patic and Customer buffers and managers
// it uses; the name "datesearch" is bound on that thread while it lives.
#pragma once

#include <cstdint>
#include <string_view>

#include "exercises/excel_rows.h"
#include "framework/browse_manager.h"
#include "framework/calendar.h"
#include "framework/window_controller.h"
#include "sheet_export/list_export.h"
#include "windows/crewledger002.h"
#include "windows/crewledger005.h"

namespace exercises {

struct HistoricScheme {
  std::string_view procedure;  // its INI section and its name on the list of procedures
  std::string_view module;
  std::string_view label;
  const sheet::ListExportRow* exercised;  // the left list's Excel button
  // The dark window exports the left list before its own handling of the button and without
  // bringing the lists up to date; the light one after both.
  bool exportsFirst;
};

inline constexpr HistoricScheme kHistoricDark{"historic", windows::crewledger002::kModule,
                                              windows::crewledger002::P76_QUICKWINDOW::window.label,
                                              &exercises::kExportMembersExercised, true};
inline constexpr HistoricScheme kHistoricLight{
    "historic2", windows::crewledger005::kModule,
    windows::crewledger005::P84_QUICKWINDOW::window.label, &exercises::kExportMembersExercised2,
    false};

class HistoricWindow : public fw::WindowController {
 public:
  explicit HistoricWindow(const HistoricScheme& scheme);
  ~HistoricWindow() override;

  // What the lists show now.
  std::size_t participations() const { return participations_.rowCount(); }
  std::size_t neverExercised() const { return neverExercised_.rowCount(); }

 protected:
  void prepare() override;
  [[nodiscard]] Handled takeWindowEvent() override;
  [[nodiscard]] Handled takeAccepted() override;
  [[nodiscard]] Handled takeFieldEvent() override;

 private:
  void show(std::string_view use, const char* picture, std::size_t value);
  void exportList(const sheet::ListExportRow& row);
  void print(void (*report)());
  void pickDate();

  const HistoricScheme& scheme_;
  fw::BrowseManager participations_;
  fw::BrowseManager neverExercised_;
  fw::Calendar calendar_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel buttons', for as long as the window is open
  std::int32_t dateSearch_ = 0;
};

}  // namespace exercises
