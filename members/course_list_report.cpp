// printcourselist: every course name in the course list's order, with the number of courses
// printed in every page footer.
#include "members/list_report.h"
#include "members/procedures.h"
#include "reports/crewledger004.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

using Report = reports::crewledger004::P7_REPORT;

constexpr ListReportDesign kCourseList{
    .settings =
        fw::reportSettings<windows::crewledger004::P7_PROGRESSWINDOW, Report>("printcourselist"),
    .file = dict::FileId::Courses,
    .key = dict::cou1::keycourses,
    .field = dict::cou1::COURSES,
    .use = Report::COU1_COURSES,
};

}  // namespace

void printcourselist() { runListReport(kCourseList); }

}  // namespace members
