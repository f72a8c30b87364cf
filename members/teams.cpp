// Teams: the reference list of team names that members and exercises record (cut to their own
// fields' widths). Its relations to members and exercises change nothing on a rename or delete.
// Two sort orders, chosen by the tab sheet, list and search alike.
#include "members/procedures.h"
#include "members/reference_list.h"

namespace members {

namespace {

constexpr ReferenceDesign kTeams{
    .file = dict::FileId::Teams,
    .key = dict::tea::teamkey,
    .field = dict::tea::TEAMS,
    .orders = 2,
    .search = "?FILTERENTRY:2",
    .insert = "?INSERT:3",
    .change = "?CHANGE:3",
    .remove = "?DELETE:3",
    .entry = "?TEA:TEAMS",
};

constexpr Twins kTwins{
    .dark = {"browseteams", "crewledger$crewledger003", "P1$QUICKWINDOW", "UpdateTeams",
             "crewledger$crewledger003", "P9$QUICKWINDOW", UpdateTeams},
    .light = {"browseteams2", "crewledger$crewledger005", "P1$QUICKWINDOW", "UpdateTeams2",
              "crewledger$crewledger005", "P10$QUICKWINDOW", UpdateTeams2},
};
static_assert(wellFormed(kTwins));

}  // namespace

void browseteams() { runList(kTeams, kTwins.dark); }
void browseteams2() { runList(kTeams, kTwins.light); }
void UpdateTeams() { runForm(kTeams, kTwins.dark); }
void UpdateTeams2() { runForm(kTeams, kTwins.light); }

}  // namespace members
