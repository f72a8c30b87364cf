// Instructors: the reference list of instructors' display names (EMP:NAME, "Last, First" as
// typed) that training records name. The list and form show and edit the display name only;
// a record added here keeps in EMP:LASTNAME and EMP:FIRSTNAME whatever the thread's record
// buffer last held, since adding clears only the fields of the list's order.
#include "members/procedures.h"
#include "members/reference_list.h"

namespace members {

namespace {

constexpr ReferenceDesign kInstructors{
    .file = dict::FileId::Employee,
    .key = dict::emp::keyname,
    .field = dict::emp::NAME,
    .search = "?SEARCHING:2",
    .insert = "?INSERT:4",
    .change = "?CHANGE:4",
    .remove = "?DELETE:4",
    .print = "?BUTTON1",
    .report = PRINTINSTRUCTORS,
    .entry = "?EMP:NAME:2",
};

constexpr Twins kTwins{
    .dark = {"Instructors", "crewledger$crewledger001", "P73$QUICKWINDOW", "updateemployee",
             "crewledger$crewledger001", "P65$QUICKWINDOW", updateemployee},
    .light = {"Instructors2", "crewledger$crewledger006", "P1$QUICKWINDOW", "updateemployee2",
              "crewledger$crewledger006", "P9$QUICKWINDOW", updateemployee2},
};
static_assert(wellFormed(kTwins));

}  // namespace

void Instructors() { runList(kInstructors, kTwins.dark); }
void Instructors2() { runList(kInstructors, kTwins.light); }
void updateemployee() { runForm(kInstructors, kTwins.dark); }
void updateemployee2() { runForm(kInstructors, kTwins.light); }

}  // namespace members
