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

namespace exercises {

namespace {

using dict::FileId;

constexpr shell::ListWindowScheme kDark{"Exercise", "crewledger$crewledger001", "P54$QUICKWINDOW",
                                        UpdateExercises};
constexpr shell::ListWindowScheme kLight{"Exercise2", "crewledger$crewledger005", "P43$QUICKWINDOW",
                                         UpdateExercises2};
static_assert(exercises::kExportExercises.dark == kDark.procedure &&
              exercises::kExportExercises.light == kLight.procedure);

constexpr FileId kFiles[] = {FileId::Action, FileId::Customer, FileId::Exercise, FileId::Patic};
constexpr shell::ListWindowSettings kSettings{
    .file = FileId::Exercise,
    .files = kFiles,
    .focusOnOpen = "?BROWSE:1",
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
