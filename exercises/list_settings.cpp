#include "exercises/list_settings.h"

#include "dictionary/thread_data.h"
#include "shell/list_window.h"

namespace exercises {

namespace {

namespace exe = dict::exe;
namespace pat = dict::pat;
using dict::FileId;

// The columns as the lists show them; the exercise list's last, the role players, is a memo.
constexpr int kExerciseColumns[] = {exe::NAME, exe::ASSET, exe::TEAM, exe::DATE,       exe::TYPE,
                                    exe::REF,  exe::START, exe::STOP, exe::COORDINATOR};
constexpr int kParticipantColumns[] = {pat::NAME,   pat::LASTNAME, pat::TEAM,
                                       pat::EXTEAM, pat::DATE,     pat::POSITION,
                                       pat::EXNAME, pat::COMPANY,  pat::EMAIL};

}  // namespace

fw::BrowseSettings exerciseListSettings() {
  fw::BrowseSettings s;
  s.orders = {fw::BrowseOrder::filterLocator(exe::keyname, "?FILTERENTRY", exe::NAME),
              fw::BrowseOrder::stepLocator(exe::keydate)};
  // The order follows the sheet with the tabs, not the hidden one.
  s.tabSheet = "?SHEET1";
  s.tabOrders = {1, 2};
  rt::store::RecordBuffer* record = &dict::record(FileId::Exercise);
  for (int field : kExerciseColumns) s.columns.push_back({record, field});
  s.columns.push_back({record, 0, exe::ROLEPLAYERS_MEMO});
  s.insertControl = "?INSERT:4";
  s.changeControl = "?CHANGE:4";
  s.deleteControl = "?DELETE:4";
  s.askProcedure = shell::ListWindow::kForm;
  return s;
}

fw::BrowseSettings participantListSettings() {
  fw::BrowseSettings s;
  s.list = "?LIST";
  // The name in the form's buffer, read when the list fills.
  s.orders = {fw::BrowseOrder::filterLocator(pat::keyfirstname, "?FILTERPARTICIPANYS", pat::NAME,
                                             "(Pat:exname = Exe:Name)")};
  s.tabSheet = {};
  rt::store::RecordBuffer* record = &dict::record(FileId::Patic);
  for (int field : kParticipantColumns) s.columns.push_back({record, field});
  s.insertControl = "?INSERT:2";
  s.changeControl = "?CHANGE:2";
  s.deleteControl = "?DELETE:2";
  s.askProcedure = shell::ListWindow::kForm;
  return s;
}

}  // namespace exercises
