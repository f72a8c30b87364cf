// The exercise list: every exercise, by name (searched as typed, anywhere in the name) or by
// date (a typed character steps to the first date at or after it), as the tab says. Insert,
// Change and Delete call the exercise form on the list's thread; Excel copies the list into a
// new workbook. The dark and the light list are one list over a table of their differences.
#include <string>

#include "dictionary/thread_data.h"
#include "exercises/list_settings.h"
#include "exercises/procedures.h"
#include "framework/browse_manager.h"
#include "sheet_export/list_export.h"
#include "shell/procedures.h"

namespace exercises {

namespace {

using dict::FileId;

struct ListScheme {
  std::string_view procedure;  // its INI section and its name on the list of procedures
  std::string_view module;
  std::string_view label;
  void (*form)();
};

constexpr ListScheme kDark{"Exercise", "crewledger$crewledger001", "P54$QUICKWINDOW",
                           UpdateExercises};
constexpr ListScheme kLight{"Exercise2", "crewledger$crewledger005", "P43$QUICKWINDOW",
                            UpdateExercises2};
static_assert(sheet::kExportExercises.dark == kDark.procedure &&
              sheet::kExportExercises.light == kLight.procedure);

// The list's one form, asked for by the browse manager.
constexpr int kForm = 1;

class ExerciseList : public fw::WindowController {
 public:
  explicit ExerciseList(const ListScheme& scheme)
      : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                         shell::threadSlots()),
        scheme_(scheme),
        browse_(*this, dict::relate(FileId::Exercise), exerciseListSettings(),
                dict::threadData().scope) {
    dict::relate(FileId::Customer).setForcingOpen();
    addFile(dict::relate(FileId::Action));
    addFile(dict::relate(FileId::Customer));
    addFile(dict::relate(FileId::Exercise));
    addFile(dict::relate(FileId::Patic));
  }

 protected:
  void prepare() override { addListCloseButton(); }

  void callChild(int number) override {
    if (number == kForm) scheme_.form();
  }

  Handled takeWindowEvent() override {
    const Handled result = WindowController::takeWindowEvent();
    if (window().event() == rt::window::Event::OpenWindow)
      window().window().focus = window().control("?BROWSE:1");
    return result;
  }

  Handled takeAccepted() override {
    if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
    if (window().field() == window().control(sheet::kExportExercises.button)) {
      // The list's rows as they are at the click go to a new workbook; failures have shown
      // their boxes. None when the highlighted record is gone.
      if (!updateComponents()) return kContinue;
      (void)sheet::exportList(sheet_, window(), sheet::kExportExercises);
    }
    return kContinue;
  }

 private:
  const ListScheme& scheme_;
  fw::BrowseManager browse_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel button's, for as long as the list is open
};

}  // namespace

void Exercise() {
  ExerciseList list(kDark);
  list.run();
}

void Exercise2() {
  ExerciseList list(kLight);
  list.run();
}

}  // namespace exercises
