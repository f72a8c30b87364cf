// printcourselist: every course name in the course list's order, with the number of courses
// printed in every page footer.
#include "members/list_report.h"
#include "members/procedures.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

constexpr ListReportDesign kCourseList{
    .procedure = "printcourselist",
    .module = windows::crewledger004::kModule,
    .progressWindow = windows::crewledger004::P7_PROGRESSWINDOW::window.label,
    .report = "P7$REPORT",
    .file = dict::FileId::Courses,
    .key = dict::cou1::keycourses,
    .field = dict::cou1::COURSES,
    .use = "?COU1:COURSES",
};

}  // namespace

void printcourselist() { runListReport(kCourseList); }

}  // namespace members
