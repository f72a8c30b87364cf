// A list report: every record of one small file in one key's order, one detail line each,
// measured by a text step on the field it prints. The course and the instructor lists print
// through one such report each; they differ only in their table.
#pragma once

#include <string_view>

#include "dictionary/files.h"
#include "framework/report_controller.h"

namespace members {

struct ListReportDesign {
  fw::ReportSettings settings;  // fw::reportSettings<Progress, Report>("procedure")
  dict::FileId file;
  int key = 0;                // the order
  int field = 0;              // the step field and the detail's one value
  std::string_view use = {};  // the detail's control of `field`
};

// Runs the report on the calling thread until its preview closes; the response is left in
// threadResponse.
void runListReport(const ListReportDesign& design);

}  // namespace members
