// PRINTINSTRUCTORS: every instructor's display name in the instructor list's order.
#include "members/list_report.h"
#include "members/procedures.h"
#include "reports/crewledger004.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

using Report = reports::crewledger004::P13_REPORT;

constexpr ListReportDesign kInstructorList{
    .settings =
        fw::reportSettings<windows::crewledger004::P13_PROGRESSWINDOW, Report>("PRINTINSTRUCTORS"),
    .file = dict::FileId::Employee,
    .key = dict::emp::keyname,
    .field = dict::emp::NAME,
    .use = Report::EMP_NAME,
};

}  // namespace

void PRINTINSTRUCTORS() { runListReport(kInstructorList); }

}  // namespace members
