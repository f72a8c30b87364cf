#include "exercises/exercise_form.h"

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "exercises/excel_rows.h"
#include "exercises/exercise_links.h"
#include "exercises/list_settings.h"
#include "exercises/photo.h"
#include "exercises/procedures.h"
#include "framework/browse_manager.h"
#include "framework/form_manager.h"
#include "runtime/host.h"
#include "runtime/text.h"
#include "sheet_export/list_export.h"
#include "shell/procedures.h"
#include "windows/crewledger001.h"
#include "windows/crewledger005.h"

namespace exercises {

namespace {

namespace exe = dict::exe;
namespace pat = dict::pat;
namespace tea = dict::tea;
using dict::FileId;
using rt::window::Event;
namespace rw = rt::window;
using Dark = windows::crewledger001::P42_QUICKWINDOW;
using Light = windows::crewledger005::P54_QUICKWINDOW;

// The use name of a control of the form, which the light form has too.
consteval std::string_view form(rw::ControlRef control) { return rw::sharedBy<Light>(control); }

// The entries, answers and text boxes bound to the exercise; the history key answers in all
// of them (in a text box it has no field to recall and does nothing).
constexpr fw::FormField kFields[] = {
    {form(Dark::EXE_NAME), exe::NAME, -1, true},
    {form(Dark::EXE_DATE), exe::DATE, -1, true},
    {form(Dark::EXE_ASSET), exe::ASSET, -1, true},
    {form(Dark::EXE_REF), exe::REF, -1, true},
    {form(Dark::EXE_TYPE), exe::TYPE, -1, true},
    {form(Dark::EXE_START), exe::START, -1, true},
    {form(Dark::EXE_STOP), exe::STOP, -1, true},
    {form(Dark::EXE_COORDINATOR_2), exe::COORDINATOR, -1, true},
    {form(Dark::EXE_EMPHOTO), exe::EMPHOTO, -1, true},
    {form(Dark::EXE_A1), exe::A1, -1, true},
    {form(Dark::EXE_A2), exe::A2, -1, true},
    {form(Dark::EXE_A3), exe::A3, -1, true},
    {form(Dark::EXE_A4), exe::A4, -1, true},
    {form(Dark::EXE_A5), exe::A5, -1, true},
    {form(Dark::EXE_A6), exe::A6, -1, true},
    {form(Dark::EXE_A7), exe::A7, -1, true},
    {form(Dark::EXE_A8), exe::A8, -1, true},
    {form(Dark::EXE_A9), exe::A9, -1, true},
    {form(Dark::EXE_A10), exe::A10, -1, true},
    {form(Dark::EXE_ROLEPLAYERS_2), 0, exe::ROLEPLAYERS_MEMO, true},
    {form(Dark::EXE_OBJECTIVES_3), 0, exe::OBJECTIVES_MEMO, true},
    {form(Dark::EXE_SCENARIO), 0, exe::SCENARIO_MEMO, true},
    {form(Dark::EXE_OBSERVATIONS_2), 0, exe::OBSERVATIONS_MEMO, true},
};
constexpr fw::FormCalendar kCalendars[] = {{form(Dark::CALENDAR), exe::DATE, "Select a Date"}};
constexpr std::string_view kViewDisabled[] = {
    form(Dark::EXE_TEAM_2), form(Dark::BUTTON2),    form(Dark::INSERT_2), form(Dark::CHANGE_2),
    form(Dark::DELETE_2),   form(Dark::LOOKUPFILE), form(Dark::BUTTON1),
};

// The team drop list: choosing a team copies its name into the exercise (cut to 20).
constexpr int kTeamShown[] = {tea::TEAMS};
constexpr fw::FieldPair kTeamCopied[] = {{tea::TEAMS, exe::TEAM}};
constexpr fw::DropListSettings kTeamList{form(Dark::EXE_TEAM_2), tea::teamkey, kTeamShown,
                                         kTeamCopied};

// The participant list's one form.
constexpr int kParticipantForm = 1;

fw::FormSettings settingsOf(const ExerciseFormScheme& scheme,
                            std::span<const std::string_view> viewDisabled) {
  return {
      .procedure = scheme.procedure,
      .module = scheme.module,
      .label = scheme.label,
      .captions = fw::kRecordCaptions,
      .insertAction = fw::InsertAction::kClose,
      .cancelAction = fw::CancelAction::kAskLost,
      .historyKey = fw::kHistoryKeyCtrlH,
      .fields = kFields,
      .calendars = kCalendars,
      .viewDisabled = viewDisabled,
      .okControl = form(Dark::OK),
      .cancelControl = form(Dark::CANCEL),
  };
}

class ExerciseForm : public fw::FormController {
 public:
  ExerciseForm(const ExerciseFormScheme& scheme, std::span<const std::string_view> viewDisabled)
      : FormController(settingsOf(scheme, viewDisabled), dict::relate(FileId::Exercise),
                       shell::threadSlots()),
        scheme_(scheme),
        participants_(*this, dict::relate(FileId::Patic), participantListSettings(),
                      dict::threadData().scope) {
    dict::relate(FileId::Customer).setForcingOpen();
    const int asked = dict::threadData().threadRequest;
    if (asked == fw::kInsertRequest || asked == fw::kChangeRequest) links_.start();
    addFile(dict::relate(FileId::Action));
    addFile(dict::relate(FileId::Assess));
    addFile(dict::relate(FileId::Customer));
    // The form's own file comes next (the form manager adds it), then Patic and Teams.
  }

 protected:
  void prepare() override {
    FormController::prepare();
    addFile(dict::relate(FileId::Patic));
    addDropList(kTeamList, dict::relate(FileId::Teams));
  }

  void callChild(int number) override {
    if (number == kParticipantForm) scheme_.participantForm();
  }

  // The participations added in the form become the exercise's with the exercise's save.
  fw::Result writeInsert() override {
    if (links_.write("", nameOf(record())) != fw::kDone) return fw::kFailed;
    const fw::Result written = FormController::writeInsert();
    if (written == fw::kDone)
      links_.commit();
    else
      links_.rollback();
    return written;
  }

  // A rename carries to the participations and action items of the old name.
  fw::Result writeChange() override {
    const fw::Result written = primary.change(
        /*fromForm=*/true, [this] { return links_.write(nameOf(saved), nameOf(record())); });
    if (written == fw::kDone)
      links_.commit();
    else
      links_.rollback();
    return written;
  }

  bool writesPending() const override { return links_.holdsParticipations(); }

  Handled takeWindowEvent() override {
    const Handled result = FormController::takeWindowEvent();
    if (result != kContinue || window().event() != Event::OpenWindow) return result;
    rt::window::Window& w = window();
    if (participants_.rowCount() > 0) hide(form(Dark::CALENDAR));
    showPhoto();
    w.window().focus = w.control(form(Dark::LIST));
    return kContinue;
  }

  Handled takeFieldEvent() override {
    rt::window::Window& w = window();
    const int field = w.field();
    if (field == w.control(form(Dark::LIST)) && scheme_.hidesCalendarOnListEvents &&
        participants_.rowCount() > 0)
      hide(form(Dark::CALENDAR));
    if (field == w.control(form(Dark::EXE_DATE)))
      dict::record(FileId::Patic).setDate(pat::DATE, record().date(exe::DATE));
    if (field == w.control(form(Dark::EXE_NAME)) && w.event() == Event::Accepted)
      links_.carryTypedName(nameOf(record()));
    return kContinue;
  }

  Handled takeAccepted() override {
    if (const Handled result = FormController::takeAccepted(); result != kContinue) return result;
    rt::window::Window& w = window();
    const int control = w.field();
    if (control == w.control(form(Dark::LOOKUPFILE))) {
      choosePhoto();
    } else if (control == w.control(form(Dark::BUTTON1))) {
      // The report prints the form's exercise as it stands, saved or not, with the selected
      // participant: none when that participation is gone (the list has said so).
      if (!updateComponents()) return kContinue;
      dict::threadData().threadRequest = 0;
      printexercisereport();
      resetComponents(false);
    } else if (control == w.control(exercises::kExportExerciseParticipants.button)) {
      // The participant list's rows as they are at the click go to a new workbook; failures
      // have shown their boxes.
      if (!updateComponents()) return kContinue;
      (void)sheet::exportList(sheet_, w, exercises::kExportExerciseParticipants);
    }
    return kContinue;
  }

  Handled takeCloseEvent() override {
    const Handled result = FormController::takeCloseEvent();
    if (result == kExitLoop && response != fw::kRequestCompleted) links_.discard();
    return result;
  }

 private:
  void hide(std::string_view use) {
    if (const int control = window().control(use)) window().state(control).hidden = true;
  }

  int image() { return window().control(form(Dark::IMAGE1)); }

  // The picture shows the file the exercise names.
  void showPhoto() {
    if (const int control = image()) {
      window().state(control).value = std::string(rt::clip(record().text(exe::EMPHOTO)));
      window().state(control).hidden = false;
    }
  }

  void choosePhoto() {
    // The photo is the exercise's: a participation gone meanwhile changes nothing of it.
    static_cast<void>(updateComponents());
    // The data folder is the working folder; should it not be known, "." still names it.
    std::error_code error;
    std::filesystem::path dataFolder = std::filesystem::current_path(error);
    if (error) dataFolder = ".";
    const rt::FileDialogAnswer answer = rt::host().chooseFile(photoDialog(dataFolder));
    rt::store::RecordBuffer& rec = record();
    rec.setText(exe::EMPHOTO, answer.chosen ? keptPhotoPath(answer.path, dataFolder) : "");
    window().display();
    if (!rt::clip(rec.text(exe::EMPHOTO)).empty()) showPhoto();
    // What the picture shows is the photo: a cancelled dialog leaves the one it had.
    if (const int control = image()) rec.setText(exe::EMPHOTO, window().state(control).value);
    window().display();
  }

  static std::string nameOf(const rt::store::RecordBuffer& exercise) {
    return std::string(rt::clip(exercise.text(exe::NAME)));
  }

  const ExerciseFormScheme& scheme_;
  fw::BrowseManager participants_;
  ExerciseLinks links_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel button's, for as long as the form is open
};

}  // namespace

void runExerciseForm(const ExerciseFormScheme& scheme) {
  std::vector<std::string_view> viewDisabled(std::begin(kViewDisabled), std::end(kViewDisabled));
  if (scheme.viewDisablesCalendar) viewDisabled.push_back(form(Dark::CALENDAR));
  ExerciseForm form(scheme, viewDisabled);
  form.run();
}

namespace {
constexpr ExerciseFormScheme kDark{"UpdateExercises",
                                   Dark::window.module,
                                   Dark::window.label,
                                   updateparticipants,
                                   /*hidesCalendarOnListEvents=*/true,
                                   /*viewDisablesCalendar=*/true};
constexpr ExerciseFormScheme kLight{"UpdateExercises2",
                                    Light::window.module,
                                    Light::window.label,
                                    updateparticipants2,
                                    /*hidesCalendarOnListEvents=*/false,
                                    /*viewDisablesCalendar=*/false};
static_assert(exercises::kExportExerciseParticipants.dark == kDark.procedure &&
              exercises::kExportExerciseParticipants.light == kLight.procedure);
}  // namespace

void UpdateExercises() { runExerciseForm(kDark); }
void UpdateExercises2() { runExerciseForm(kLight); }

}  // namespace exercises
