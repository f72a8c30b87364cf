// PRINTINSTRUCTORS: every instructor's display name in the instructor list's order.
#include "members/list_report.h"
#include "members/procedures.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

constexpr ListReportDesign kInstructorList{
    .procedure = "PRINTINSTRUCTORS",
    .module = windows::crewledger004::kModule,
    .progressWindow = windows::crewledger004::P13_PROGRESSWINDOW::window.label,
    .report = "P13$REPORT",
    .file = dict::FileId::Employee,
    .key = dict::emp::keyname,
    .field = dict::emp::NAME,
    .use = "?EMP:NAME",
};

}  // namespace

void PRINTINSTRUCTORS() { runListReport(kInstructorList); }

}  // namespace members
