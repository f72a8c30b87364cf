// The exercise list: every exercise, by name (searched as typed, anywhere in the name) or by
// date (a typed character steps to the first date at or after it), as the tab says. Insert,
// Change and Delete call the exercise form on the list's thread; Excel copies the list into a
// new workbook. The dark and the light list are one list over a table of their differences.
#include <string>

#include "dictionary/thread_data.h"
#include "exercises/excel_rows.h"
#include "exercises/list_settings.h"
#include "exercises/procedures.h"
#include "sheet_export/list_export.h"
#include "shell/list_window.h"
#include "windows/crewledger001.h"
#include "windows/crewledger005.h"

namespace exercises {

namespace {

namespace rw = rt::window;
namespace w001 = windows::crewledger001;
namespace w005 = windows::crewledger005;
using dict::FileId;
using DarkList = w001::P54_QUICKWINDOW;
using LightList = w005::P43_QUICKWINDOW;

constexpr shell::ListWindowScheme kDark{"Exercise", DarkList::window.module, DarkList::window.label,
                                        UpdateExercises};
constexpr shell::ListWindowScheme kLight{"Exercise2", LightList::window.module,
                                         LightList::window.label, UpdateExercises2};
static_assert(exercises::kExportExercises.dark == kDark.procedure &&
              exercises::kExportExercises.light == kLight.procedure);

constexpr FileId kFiles[] = {FileId::Action, FileId::Customer, FileId::Exercise, FileId::Patic};
constexpr shell::ListWindowSettings kSettings{
    .file = FileId::Exercise,
    .files = kFiles,
    .close = rw::sharedBy<LightList>(DarkList::CLOSE),
    .focusOnOpen = rw::sharedBy<LightList>(DarkList::BROWSE_1),
    .excel = &exercises::kExportExercises,
};

void runList(const shell::ListWindowScheme& scheme) {
  dict::relate(FileId::Customer).setForcingOpen();
  shell::ListWindow list(kSettings, scheme, exerciseListSettings());
  list.run();
}

}  // namespace

void Exercise() { runList(kDark); }
void Exercise2() { runList(kLight); }

}  // namespace exercises
