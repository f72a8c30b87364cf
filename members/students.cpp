// The member form in its two schemes. The dark form carries the member's display name and
// active flag into the member's training records; the light form leaves them alone.
#include "members/member_form.h"
#include "members/procedures.h"
#include "windows/crewledger002.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

using Dark = windows::crewledger002::P1_QUICKWINDOW;
using Light = windows::crewledger004::P69_QUICKWINDOW;

constexpr MemberFormScheme kDark{"UpdateStudents", Dark::window.module, Dark::window.label,
                                 /*carriesToTraining=*/true};
constexpr MemberFormScheme kLight{"UpdateStudents2", Light::window.module, Light::window.label,
                                  /*carriesToTraining=*/false};

}  // namespace

void UpdateStudents() { runMemberForm(kDark); }
void UpdateStudents2() { runMemberForm(kLight); }

}  // namespace members
