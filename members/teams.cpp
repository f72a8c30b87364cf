// Teams: the reference list of team names that members and exercises record (cut to their own
// fields' widths). Its relations to members and exercises change nothing on a rename or delete.
// Two sort orders, chosen by the tab sheet, list and search alike.
#include "members/procedures.h"
#include "members/reference_list.h"
#include "windows/crewledger003.h"
#include "windows/crewledger005.h"

namespace members {

namespace {

namespace rw = rt::window;
using DarkList = windows::crewledger003::P1_QUICKWINDOW;
using DarkForm = windows::crewledger003::P9_QUICKWINDOW;
using LightList = windows::crewledger005::P1_QUICKWINDOW;
using LightForm = windows::crewledger005::P10_QUICKWINDOW;

constexpr ReferenceDesign kTeams{
    .file = dict::FileId::Teams,
    .key = dict::tea::teamkey,
    .field = dict::tea::TEAMS,
    .orders = 2,
    .search = rw::sharedBy<LightList>(DarkList::FILTERENTRY_2),
    .list = rw::sharedBy<LightList>(DarkList::BROWSE_1),
    .tabs = rw::sharedBy<LightList>(DarkList::CURRENTTAB),
    .close = rw::sharedBy<LightList>(DarkList::CLOSE),
    .insert = rw::sharedBy<LightList>(DarkList::INSERT_3),
    .change = rw::sharedBy<LightList>(DarkList::CHANGE_3),
    .remove = rw::sharedBy<LightList>(DarkList::DELETE_3),
    .entry = rw::sharedBy<LightForm>(DarkForm::TEA_TEAMS),
    .ok = rw::sharedBy<LightForm>(DarkForm::OK),
    .cancel = rw::sharedBy<LightForm>(DarkForm::CANCEL),
};

constexpr Twins kTwins{
    .dark = {"browseteams", DarkList::window.module, DarkList::window.label, "UpdateTeams",
             DarkForm::window.module, DarkForm::window.label, UpdateTeams},
    .light = {"browseteams2", LightList::window.module, LightList::window.label, "UpdateTeams2",
              LightForm::window.module, LightForm::window.label, UpdateTeams2},
};
static_assert(wellFormed(kTwins));

}  // namespace

void browseteams() { runList(kTeams, kTwins.dark); }
void browseteams2() { runList(kTeams, kTwins.light); }
void UpdateTeams() { runForm(kTeams, kTwins.dark); }
void UpdateTeams2() { runForm(kTeams, kTwins.light); }

}  // namespace members
