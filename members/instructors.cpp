// Instructors: the reference list of instructors' display names (EMP:NAME, "Last, First" as
// typed) that training records name. The list and form show and edit the display name only;
// a record added here keeps in EMP:LASTNAME and EMP:FIRSTNAME whatever the thread's record
// buffer last held, since adding clears only the fields of the list's order.
#include "members/procedures.h"
#include "members/reference_list.h"
#include "windows/crewledger001.h"
#include "windows/crewledger006.h"

namespace members {

namespace {

namespace rw = rt::window;
using DarkList = windows::crewledger001::P73_QUICKWINDOW;
using DarkForm = windows::crewledger001::P65_QUICKWINDOW;
using LightList = windows::crewledger006::P1_QUICKWINDOW;
using LightForm = windows::crewledger006::P9_QUICKWINDOW;

constexpr ReferenceDesign kInstructors{
    .file = dict::FileId::Employee,
    .key = dict::emp::keyname,
    .field = dict::emp::NAME,
    .search = rw::sharedBy<LightList>(DarkList::SEARCHING_2),
    .list = rw::sharedBy<LightList>(DarkList::BROWSE_1),
    .close = rw::sharedBy<LightList>(DarkList::CLOSE),
    .insert = rw::sharedBy<LightList>(DarkList::INSERT_4),
    .change = rw::sharedBy<LightList>(DarkList::CHANGE_4),
    .remove = rw::sharedBy<LightList>(DarkList::DELETE_4),
    .print = rw::sharedBy<LightList>(DarkList::BUTTON1),
    .report = PRINTINSTRUCTORS,
    .entry = rw::sharedBy<LightForm>(DarkForm::EMP_NAME_2),
    .ok = rw::sharedBy<LightForm>(DarkForm::OK),
    .cancel = rw::sharedBy<LightForm>(DarkForm::CANCEL),
};

constexpr Twins kTwins{
    .dark = {"Instructors", DarkList::window.module, DarkList::window.label, "updateemployee",
             DarkForm::window.module, DarkForm::window.label, updateemployee},
    .light = {"Instructors2", LightList::window.module, LightList::window.label, "updateemployee2",
              LightForm::window.module, LightForm::window.label, updateemployee2},
};
static_assert(wellFormed(kTwins));

}  // namespace

void Instructors() { runList(kInstructors, kTwins.dark); }
void Instructors2() { runList(kInstructors, kTwins.light); }
void updateemployee() { runForm(kInstructors, kTwins.dark); }
void updateemployee2() { runForm(kInstructors, kTwins.light); }

}  // namespace members
