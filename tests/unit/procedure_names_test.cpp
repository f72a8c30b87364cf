// Names the code still looks up by their text resolve. Procedures the code calls by name,
// through the registry the subsystems fill at start-up (so that the frame knows no subsystem
// and a test can stand in for a report): every name the frame and the member hubs use is
// registered. The names the report manager looks up in whatever progress window and report it
// runs: every progress window and every report the program links has them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "exercises/procedures.h"
#include "framework/report_controller.h"
#include "members/member_hub.h"
#include "members/procedures.h"
#include "runtime/report/structure.h"
#include "runtime/window/structure.h"
#include "shell/procedures.h"

namespace {

TEST(ProcedureNames, EveryNameTheCodeCallsIsRegistered) {
  members::registerProcedures();
  exercises::registerProcedures();
  std::vector<std::string_view> names = shell::frameProcedureNames();
  for (std::string_view name : members::hubProcedureNames()) names.push_back(name);
  ASSERT_GE(names.size(), 17u);
  for (std::string_view name : names)
    EXPECT_NE(shell::findProcedure(name), nullptr) << std::string(name) << " is not registered";
}

TEST(ReportManagerNames, EveryProgressWindowAndReportHasThem) {
  namespace rw = rt::window;
  namespace rr = rt::report;
  int progressWindows = 0, reports = 0;
  for (const rw::Resource& r : rw::resources()) {
    const std::string_view kind = r.name.substr(0, r.name.find('/'));
    if (kind == "windows") {
      std::vector<rw::WindowStructure> windows;
      ASSERT_TRUE(rw::parseStructures({}, r.data, &windows, nullptr)) << r.name;
      for (const rw::WindowStructure& w : windows) {
        if (!w.label.ends_with("$PROGRESSWINDOW")) continue;
        ++progressWindows;
        for (std::string_view name : fw::kProgressControls)
          EXPECT_NE(w.control(name), nullptr) << w.module << " " << w.label << " " << name;
      }
    } else if (kind == "reports") {
      std::vector<rr::ReportStructure> structures;
      ASSERT_TRUE(rr::parseReports({}, r.data, &structures, nullptr)) << r.name;
      for (const rr::ReportStructure& s : structures) {
        ++reports;
        for (std::string_view name : fw::kReportStamps) {
          bool found = false;
          for (const rr::Band& band : s.bands)
            for (const rr::ReportControl& c : band.controls) found = found || c.use == name;
          EXPECT_TRUE(found) << s.module << " " << s.label << " " << name;
        }
      }
    }
  }
  // Every report runs on a progress window of its own.
  EXPECT_GT(reports, 0);
  EXPECT_EQ(progressWindows, reports);
}

}  // namespace
