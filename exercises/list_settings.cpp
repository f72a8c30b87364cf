#include "exercises/list_settings.h"

#include "dictionary/thread_data.h"
#include "shell/list_window.h"
#include "windows/crewledger001.h"
#include "windows/crewledger005.h"

namespace exercises {

namespace {

namespace exe = dict::exe;
namespace pat = dict::pat;
namespace rw = rt::window;
using dict::FileId;
using DarkList = windows::crewledger001::P54_QUICKWINDOW;
using LightList = windows::crewledger005::P43_QUICKWINDOW;
using DarkForm = windows::crewledger001::P42_QUICKWINDOW;
using LightForm = windows::crewledger005::P54_QUICKWINDOW;

// The use name of a control of the exercise list (of the exercise form), which the light one
// has too.
consteval std::string_view list(rw::ControlRef control) { return rw::sharedBy<LightList>(control); }
consteval std::string_view form(rw::ControlRef control) { return rw::sharedBy<LightForm>(control); }

// The columns as the lists show them; the exercise list's last, the role players, is a memo.
constexpr int kExerciseColumns[] = {exe::NAME, exe::ASSET, exe::TEAM, exe::DATE,       exe::TYPE,
                                    exe::REF,  exe::START, exe::STOP, exe::COORDINATOR};
constexpr int kParticipantColumns[] = {pat::NAME,   pat::LASTNAME, pat::TEAM,
                                       pat::EXTEAM, pat::DATE,     pat::POSITION,
                                       pat::EXNAME, pat::COMPANY,  pat::EMAIL};

}  // namespace

fw::BrowseSettings exerciseListSettings() {
  fw::BrowseSettings s;
  s.list = list(DarkList::BROWSE_1);
  s.orders = {fw::BrowseOrder::filterLocator(exe::keyname, std::string(list(DarkList::FILTERENTRY)),
                                             exe::NAME),
              fw::BrowseOrder::stepLocator(exe::keydate)};
  // The order follows the sheet with the tabs, not the hidden one.
  s.tabSheet = list(DarkList::SHEET1);
  s.tabOrders = {1, 2};
  rt::store::RecordBuffer* record = &dict::record(FileId::Exercise);
  for (int field : kExerciseColumns) s.columns.push_back({record, field});
  s.columns.push_back({record, 0, exe::ROLEPLAYERS_MEMO});
  s.insertControl = list(DarkList::INSERT_4);
  s.changeControl = list(DarkList::CHANGE_4);
  s.deleteControl = list(DarkList::DELETE_4);
  s.askProcedure = shell::ListWindow::kForm;
  return s;
}

fw::BrowseSettings participantListSettings() {
  fw::BrowseSettings s;
  s.list = form(DarkForm::LIST);
  // The name in the form's buffer, read when the list fills.
  s.orders = {fw::BrowseOrder::filterLocator(pat::keyfirstname,
                                             std::string(form(DarkForm::FILTERPARTICIPANYS)),
                                             pat::NAME, "(Pat:exname = Exe:Name)")};
  s.tabSheet = {};
  rt::store::RecordBuffer* record = &dict::record(FileId::Patic);
  for (int field : kParticipantColumns) s.columns.push_back({record, field});
  s.insertControl = form(DarkForm::INSERT_2);
  s.changeControl = form(DarkForm::CHANGE_2);
  s.deleteControl = form(DarkForm::DELETE_2);
  s.askProcedure = shell::ListWindow::kForm;
  return s;
}

}  // namespace exercises
