// PRINTINSTRUCTORS: every instructor's display name in the instructor list's order.
#include "members/list_report.h"
#include "members/procedures.h"

namespace members {

namespace {

constexpr ListReportDesign kInstructorList{
    .procedure = "PRINTINSTRUCTORS",
    .module = "crewledger$crewledger004",
    .progressWindow = "P13$PROGRESSWINDOW",
    .report = "P13$REPORT",
    .file = dict::FileId::Employee,
    .key = dict::emp::keyname,
    .field = dict::emp::NAME,
    .use = "?EMP:NAME",
};

}  // namespace

void PRINTINSTRUCTORS() { runListReport(kInstructorList); }

}  // namespace members
