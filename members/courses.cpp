// Courses: the reference list of course names that training records and member positions
// name. Nothing ties those records to a course record, so changing this list changes no other.
#include "members/excel_rows.h"
#include "members/procedures.h"
#include "members/reference_list.h"
#include "windows/crewledger001.h"
#include "windows/crewledger005.h"

namespace members {

namespace {

namespace rw = rt::window;
using DarkList = windows::crewledger001::P9_QUICKWINDOW;
using DarkForm = windows::crewledger001::P1_QUICKWINDOW;
using LightList = windows::crewledger005::P27_QUICKWINDOW;
using LightForm = windows::crewledger005::P35_QUICKWINDOW;

// One design serves both schemes: each control is named by its dark window's name through sharedBy
// with the light list or form, so the one use name finds the control in either window.
constexpr ReferenceDesign kCourses{
    .file = dict::FileId::Courses,
    .key = dict::cou1::keycourses,
    .field = dict::cou1::COURSES,
    .search = rw::sharedBy<LightList>(DarkList::FILTERENTRY),
    .list = rw::sharedBy<LightList>(DarkList::BROWSE_1),
    .close = rw::sharedBy<LightList>(DarkList::CLOSE),
    .insert = rw::sharedBy<LightList>(DarkList::INSERT_4),
    .change = rw::sharedBy<LightList>(DarkList::CHANGE_4),
    .remove = rw::sharedBy<LightList>(DarkList::DELETE_4),
    .print = rw::sharedBy<LightList>(DarkList::BUTTON1),
    .report = printcourselist,
    .excel = &members::kExportCourses,
    .entry = rw::sharedBy<LightForm>(DarkForm::COU1_COURSES),
    .ok = rw::sharedBy<LightForm>(DarkForm::OK),
    .cancel = rw::sharedBy<LightForm>(DarkForm::CANCEL),
};

// Each scheme's twin pairs its list procedure and window with its form procedure and window; the
// form's procedure name is spelled beside the function that runs it, and the list procedures below
// choose a twin while sharing kCourses.
constexpr Twins kTwins{
    .dark = {"Courses", DarkList::window.module, DarkList::window.label, "updatecourses",
             DarkForm::window.module, DarkForm::window.label, updatecourses},
    .light = {"Courses2", LightList::window.module, LightList::window.label, "updatecourses2",
              LightForm::window.module, LightForm::window.label, updatecourses2},
};
// Checked while compiling: if wellFormed rejects the twins, the build stops rather than a window
// failing when it opens.
static_assert(wellFormed(kTwins));
// The Excel row finds its window by procedure name, so its dark and light names must stay
// "Courses" and "Courses2" like the twins' list names; renaming either side alone stops the build.
static_assert(members::kExportCourses.dark == kTwins.dark.list &&
              members::kExportCourses.light == kTwins.light.list);

}  // namespace

// Each pair runs the same list or form over kCourses and differs only in the twin it passes.
void Courses() { runList(kCourses, kTwins.dark); }
void Courses2() { runList(kCourses, kTwins.light); }
void updatecourses() { runForm(kCourses, kTwins.dark); }
void updatecourses2() { runForm(kCourses, kTwins.light); }

}  // namespace members
