// The action items: the list (BROWSEACTIONITEMS, BROWSEACTIONITEMS2) by the chosen tab, with
// its four reports and the Excel button, and the form that adds, changes and deletes one item
// (UpdateAction, UpdateAction2). Each dark and light pair is one procedure over a table of its
// differences.
#include <string>

#include "dictionary/thread_data.h"
#include "exercises/excel_rows.h"
#include "exercises/procedures.h"
#include "framework/browse_manager.h"
#include "framework/form_manager.h"
#include "runtime/clock.h"
#include "runtime/text.h"
#include "sheet_export/list_export.h"
#include "shell/list_window.h"
#include "shell/procedures.h"
#include "windows/crewledger003.h"
#include "windows/crewledger004.h"

namespace exercises {

namespace {

namespace rw = rt::window;
namespace act = dict::act;
using DarkList = windows::crewledger003::P23_QUICKWINDOW;
using LightList = windows::crewledger004::P33_QUICKWINDOW;
using DarkForm = windows::crewledger003::P34_QUICKWINDOW;
using LightForm = windows::crewledger004::P44_QUICKWINDOW;
namespace exe = dict::exe;
using dict::FileId;

// The exercise of the item last highlighted in this thread's action-item list: whole, and
// the list's own, since each list runs on a thread of its own with its reports on it.
thread_local std::string selectedExercise;

constexpr shell::ListWindowScheme kDarkList{"BROWSEACTIONITEMS", DarkList::window.module,
                                            DarkList::window.label, UpdateAction};
constexpr shell::ListWindowScheme kLightList{"BROWSEACTIONITEMS2", LightList::window.module,
                                             LightList::window.label, UpdateAction2};
static_assert(exercises::kExportActionItems.dark == kDarkList.procedure &&
              exercises::kExportActionItems.light == kLightList.procedure);

// The print buttons and the reports they run. The reports read the whole file; the highlighted
// item only names the exercise, and one gone meanwhile names none.
constexpr shell::PrintButton kPrintButtons[] = {
    {rw::sharedBy<LightList>(DarkList::BUTTON1), printactionitems},
    {rw::sharedBy<LightList>(DarkList::BUTTON1_3), printactionitems3},
    {rw::sharedBy<LightList>(DarkList::BUTTON1_2), printactionitems2},
    {rw::sharedBy<LightList>(DarkList::BUTTON1_4), printactionitems4},
};

constexpr shell::ListWindowSettings kListSettings{
    .file = FileId::Action,
    .close = rw::sharedBy<LightList>(DarkList::CLOSE),
    .focusOnOpen = rw::sharedBy<LightList>(DarkList::BROWSE_1),
    .excel = &exercises::kExportActionItems,
    .prints = kPrintButtons,
};

// The tabs whose events hide the search text for good: "Entry Date" and "Completion Date".
constexpr std::string_view kTabsHidingSearch[] = {rw::sharedBy<LightList>(DarkList::TAB4),
                                                  rw::sharedBy<LightList>(DarkList::TAB_3)};

fw::BrowseSettings actionListSettings() {
  using O = fw::BrowseOrder;
  const std::string kSearch(rw::sharedBy<LightList>(DarkList::FILTERENTRY_2));
  fw::BrowseSettings s;
  s.list = rw::sharedBy<LightList>(DarkList::BROWSE_1);
  s.tabSheet = rw::sharedBy<LightList>(DarkList::CURRENTTAB);
  s.orders = {
      O::filterLocator(act::exnamekey, kSearch, act::EXNAME),
      O::stepLocator(act::entrydatekey),
      O::filterLocator(act::DescriptionofActionkey, kSearch, act::DESCRIPTIONOFACTION),
      O::filterLocator(act::Descriptionkey, kSearch, act::DESCRIPTION),
      O::stepLocator(act::datekey, "(Act:Completeddate >'')"),
      O::filterLocator(act::responsibilitykey, kSearch, act::RESPONSIBILITY),
  };
  // "Responsibility" (tab 5) and "Completion Date" (tab 6) show orders 6 and 5.
  s.tabOrders = {1, 2, 3, 4, 6, 5};
  rt::store::RecordBuffer* rec = &dict::record(FileId::Action);
  for (int field : {act::EXNAME, act::ENTRYDATE, act::DESCRIPTIONOFACTION, act::DESCRIPTION,
                    act::RESPONSIBILITY, act::COMPLETEDDATE})
    s.columns.push_back({rec, field});
  s.insertControl = rw::sharedBy<LightList>(DarkList::INSERT_3);
  s.changeControl = rw::sharedBy<LightList>(DarkList::CHANGE_3);
  s.deleteControl = rw::sharedBy<LightList>(DarkList::DELETE_3);
  s.askProcedure = shell::ListWindow::kForm;
  return s;
}

class ActionList : public shell::ListWindow {
 public:
  explicit ActionList(const shell::ListWindowScheme& scheme)
      : ListWindow(kListSettings, scheme, settingsFor(this)) {}

 protected:
  // The list's settings, with its call after every fill and every move of the highlight.
  static fw::BrowseSettings settingsFor(ActionList* list) {
    fw::BrowseSettings s = actionListSettings();
    s.changed = [list] { list->takeExercise(); };
    return s;
  }

  // The exercise "Print Selected Ex." prints: that of the item the list highlights now (its
  // columns are in the buffer), none while the list shows no item. Taken at every fill and move,
  // so that a freshly opened list, a new tab or a narrower search never leaves another's.
  void takeExercise() {
    selectedExercise = browse().rowCount() > 0
                           ? std::string(rt::clip(dict::record(FileId::Action).text(act::EXNAME)))
                           : std::string();
  }

  Handled takeFieldEvent() override {
    rw::Window& w = window();
    const int control = w.field();
    for (std::string_view tab : kTabsHidingSearch) {
      if (control == 0 || control != w.control(tab)) continue;
      if (const int search = w.control(rw::sharedBy<LightList>(DarkList::FILTERENTRY_2)))
        w.state(search).hidden = true;
    }
    return kContinue;
  }
};

// The form. The history key recalls the five entries; the notes are a memo it cannot recall.
// The solution entry takes no more than the 100 characters the field holds.
constexpr fw::FormField kFormFields[] = {
    {rw::sharedBy<LightForm>(DarkForm::ACT_ENTRYDATE), act::ENTRYDATE, -1, true},
    {rw::sharedBy<LightForm>(DarkForm::ACT_DESCRIPTIONOFACTION), act::DESCRIPTIONOFACTION, -1,
     true},
    {rw::sharedBy<LightForm>(DarkForm::ACT_DESCRIPTION_2), act::DESCRIPTION, -1, true},
    {rw::sharedBy<LightForm>(DarkForm::ACT_RESPONSIBILITY_7), act::RESPONSIBILITY, -1, true},
    {rw::sharedBy<LightForm>(DarkForm::ACT_COMPLETEDDATE_4), act::COMPLETEDDATE, -1, true},
    {rw::sharedBy<LightForm>(DarkForm::ACT_NOTES_2), 0, act::NOTES_MEMO, false},
};
constexpr fw::FormCalendar kFormCalendars[] = {
    {rw::sharedBy<LightForm>(DarkForm::CALENDAR), act::ENTRYDATE, "Select a Date"},
    {rw::sharedBy<LightForm>(DarkForm::CALENDAR_3), act::COMPLETEDDATE, "Select a Date"},
};
constexpr std::string_view kViewDisabled[] = {rw::sharedBy<LightForm>(DarkForm::CALENDAR_3),
                                              rw::sharedBy<LightForm>(DarkForm::CALENDAR),
                                              rw::sharedBy<LightForm>(DarkForm::EXE_NAME)};
constexpr int kExerciseColumns[] = {exe::NAME};
constexpr fw::FieldPair kExerciseChoice[] = {{exe::NAME, act::EXNAME}};
constexpr fw::DropListSettings kExerciseList{rw::sharedBy<LightForm>(DarkForm::EXE_NAME),
                                             exe::keynames, kExerciseColumns, kExerciseChoice};

struct FormScheme {
  std::string_view procedure, module, label;
};
constexpr FormScheme kDarkForm{"UpdateAction", DarkForm::window.module, DarkForm::window.label};
constexpr FormScheme kLightForm{"UpdateAction2", LightForm::window.module, LightForm::window.label};

class ActionForm : public fw::FormController {
 public:
  explicit ActionForm(const FormScheme& scheme)
      : FormController({.procedure = scheme.procedure,
                        .module = scheme.module,
                        .label = scheme.label,
                        .fields = kFormFields,
                        .calendars = kFormCalendars,
                        .viewDisabled = kViewDisabled,
                        .okControl = rw::sharedBy<LightForm>(DarkForm::OK),
                        .cancelControl = rw::sharedBy<LightForm>(DarkForm::CANCEL)},
                       dict::relate(FileId::Action), shell::threadSlots()) {
    addDropList(kExerciseList, dict::relate(FileId::Exercise));
  }

 protected:
  void prime() override { record().setDate(act::ENTRYDATE, rt::today()); }
};

void runForm(const FormScheme& scheme) {
  ActionForm form(scheme);
  form.run();
}

}  // namespace

const std::string& actionListExercise() { return selectedExercise; }

void BROWSEACTIONITEMS() {
  ActionList list(kDarkList);
  list.run();
}

void BROWSEACTIONITEMS2() {
  ActionList list(kLightList);
  list.run();
}

void UpdateAction() { runForm(kDarkForm); }
void UpdateAction2() { runForm(kLightForm); }

}  // namespace exercises
