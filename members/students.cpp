// The member form in its two schemes. The dark form carries the member's display name and
// active flag into the member's training records; the light form leaves them alone.
#include "members/member_form.h"
#include "members/procedures.h"

namespace members {

namespace {

constexpr MemberFormScheme kDark{"UpdateStudents", "crewledger$crewledger002", "P1$QUICKWINDOW",
                                 /*carriesToTraining=*/true};
constexpr MemberFormScheme kLight{"UpdateStudents2", "crewledger$crewledger004", "P69$QUICKWINDOW",
                                  /*carriesToTraining=*/false};

}  // namespace

void UpdateStudents() { runMemberForm(kDark); }
void UpdateStudents2() { runMemberForm(kLight); }

}  // namespace members
