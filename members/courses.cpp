// Courses: the reference list of course names that training records and member positions
// name. Nothing ties those records to a course record, so changing this list changes no other.
#include "members/excel_rows.h"
#include "members/procedures.h"
#include "members/reference_list.h"

namespace members {

namespace {

constexpr ReferenceDesign kCourses{
    .file = dict::FileId::Courses,
    .key = dict::cou1::keycourses,
    .field = dict::cou1::COURSES,
    .search = "?FILTERENTRY",
    .insert = "?INSERT:4",
    .change = "?CHANGE:4",
    .remove = "?DELETE:4",
    .print = "?BUTTON1",
    .report = printcourselist,
    .excel = &members::kExportCourses,
    .entry = "?COU1:COURSES",
};

constexpr Twins kTwins{
    .dark = {"Courses", "crewledger$crewledger001", "P9$QUICKWINDOW", "updatecourses",
             "crewledger$crewledger001", "P1$QUICKWINDOW", updatecourses},
    .light = {"Courses2", "crewledger$crewledger005", "P27$QUICKWINDOW", "updatecourses2",
              "crewledger$crewledger005", "P35$QUICKWINDOW", updatecourses2},
};
static_assert(wellFormed(kTwins));
static_assert(members::kExportCourses.dark == kTwins.dark.list &&
              members::kExportCourses.light == kTwins.light.list);

}  // namespace

void Courses() { runList(kCourses, kTwins.dark); }
void Courses2() { runList(kCourses, kTwins.light); }
void updatecourses() { runForm(kCourses, kTwins.dark); }
void updatecourses2() { runForm(kCourses, kTwins.light); }

}  // namespace members
