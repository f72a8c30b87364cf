/*
 * Edits one participation (the Patic record) from the Exercise in the thread's buffer and the
 * member chosen in the Customer buffer, in a dark and a light scheme. A new record takes the
 * exercise's date, name and team; the member comes from the last name typed into the name field,
 * or from the picker window that the lookup button or a failed name lookup opens as the form's
 * child 1. The picker is a Customer browse ordered by last name or by company, following its tab
 * sheet. Both windows share the thread's record buffers, so the picker's completion leaves the
 * chosen member in the Customer buffer, and copyMember reads it from there.
 */
#include "exercises/participant_form.h"

#include <string>

#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "framework/browse_manager.h"
#include "framework/form_manager.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger001.h"
#include "windows/crewledger005.h"

namespace exercises {

namespace {

namespace pat = dict::pat;
namespace cus = dict::cus;
namespace exe = dict::exe;
using dict::FileId;
using rt::window::Event;
namespace rw = rt::window;
using DarkForm = windows::crewledger001::P30_QUICKWINDOW;
using LightForm = windows::crewledger005::P72_QUICKWINDOW;
using DarkPicker = windows::crewledger001::P24_QUICKWINDOW;
using LightPicker = windows::crewledger005::P66_QUICKWINDOW;

// The use name of a control of the participant form (of the picker), which the light one has
// too.
consteval std::string_view form(rw::ControlRef control) { return rw::sharedBy<LightForm>(control); }
consteval std::string_view picker(rw::ControlRef control) {
  return rw::sharedBy<LightPicker>(control);
}

// The form's one child: the member picker.
constexpr int kPicker = 1;

// The member copy, in this order, each text cut or padded to its target's width; the
// exercise's name and team follow the member.
constexpr fw::FieldPair kMemberCopy[] = {
    {cus::LASTNAME, pat::NAME},
    {cus::FIRSTNAME, pat::LASTNAME},
    {cus::CUSTNUMBER, pat::CUSNUMBER},
    {cus::CURRENTPOSITION, pat::POSITION},
    {cus::TEAM, pat::TEAM},
    {cus::COMPANY, pat::COMPANY},
    {cus::EMAIL, pat::EMAIL},
};
// What a picker cancelled from the name field blanks: the member's fields but the name.
constexpr int kMemberBlanked[] = {pat::LASTNAME, pat::POSITION, pat::TEAM, pat::COMPANY,
                                  pat::EMAIL};

// Every entry answers the history key; the schemes name the company's entry differently.
constexpr fw::FormField kDarkFields[] = {
    {DarkForm::PAT_DATE, pat::DATE, -1, true},
    {DarkForm::PAT_NAME, pat::NAME, -1, true},
    {DarkForm::PAT_LASTNAME_2, pat::LASTNAME, -1, true},
    {DarkForm::PAT_EXNAME, pat::EXNAME, -1, true},
    {DarkForm::PAT_POSITION, pat::POSITION, -1, true},
    {DarkForm::PAT_TEAM, pat::TEAM, -1, true},
    {DarkForm::PAT_EXTEAM, pat::EXTEAM, -1, true},
    {DarkForm::PAT_COMPANY, pat::COMPANY, -1, true},
    {DarkForm::PAT_EMAIL, pat::EMAIL, -1, true},
    {DarkForm::PAT_CUSNUMBER, pat::CUSNUMBER, -1, true},
};
constexpr fw::FormField kLightFields[] = {
    {LightForm::PAT_DATE, pat::DATE, -1, true},
    {LightForm::PAT_NAME, pat::NAME, -1, true},
    {LightForm::PAT_LASTNAME_2, pat::LASTNAME, -1, true},
    {LightForm::PAT_EXNAME, pat::EXNAME, -1, true},
    {LightForm::PAT_POSITION, pat::POSITION, -1, true},
    {LightForm::PAT_TEAM, pat::TEAM, -1, true},
    {LightForm::PAT_EXTEAM, pat::EXTEAM, -1, true},
    {LightForm::PAT_COMPANY_2, pat::COMPANY, -1, true},
    {LightForm::PAT_EMAIL, pat::EMAIL, -1, true},
    {LightForm::PAT_CUSNUMBER, pat::CUSNUMBER, -1, true},
};
constexpr std::string_view kDarkViewDisabled[] = {DarkForm::CALLLOOKUP};
constexpr std::string_view kLightViewDisabled[] = {LightForm::CALLLOOKUP_2};

// The OK and Cancel controls are looked up by the dark form's use names, which the light form
// shares. An insert closes the form, and a cancel with changes asks before they are lost.
fw::FormSettings settingsOf(const ParticipantScheme& scheme) {
  return {
      .procedure = scheme.procedure,
      .module = scheme.module,
      .label = scheme.label,
      .captions = fw::kRecordCaptions,
      .insertAction = fw::InsertAction::kClose,
      .cancelAction = fw::CancelAction::kAskLost,
      .historyKey = fw::kHistoryKeyCtrlH,
      .fields = scheme.fields,
      .calendars = {},
      .viewDisabled = scheme.viewDisabled,
      .okControl = form(DarkForm::OK),
      .cancelControl = form(DarkForm::CANCEL),
  };
}

class ParticipantForm : public fw::FormController {
 public:
  // Customer is forced open and added beside Exercise so that the name lookup and the picker can
  // read it while the form works on the Patic relation.
  explicit ParticipantForm(const ParticipantScheme& scheme)
      : FormController(settingsOf(scheme), dict::relate(FileId::Patic), shell::threadSlots()),
        scheme_(scheme) {
    dict::relate(FileId::Customer).setForcingOpen();
    addFile(dict::relate(FileId::Customer));
    addFile(dict::relate(FileId::Exercise));
  }

 protected:
  // A new participation is the exercise's from the start: its date, name and team. No member
  // is the new one's until one is picked.
  void prime() override {
    const rt::store::RecordBuffer& exercise = dict::record(FileId::Exercise);
    rt::store::RecordBuffer& rec = record();
    // The date comes from the exercise. The member fields and the member number are cleared so
    // that nothing from an earlier record remains until a member is picked.
    rec.setDate(pat::DATE, exercise.date(exe::DATE));
    for (int field : kMemberBlanked) rec.setText(field, "");
    rec.setNumber(pat::CUSNUMBER, 0);
    copyExercise();
  }

  void callChild(int number) override {
    if (number == kPicker) scheme_.picker();
  }

  Handled takeWindowEvent() override {
    const Handled result = FormController::takeWindowEvent();
    // Only after the base class has opened the window: the exercise team is written again and
    // shown, which covers records that were not primed, such as ones being changed.
    if (result == kContinue && window().event() == Event::OpenWindow) {
      record().setText(pat::EXTEAM, dict::record(FileId::Exercise).text(exe::TEAM));
      window().display();
    }
    return result;
  }

  Handled takeFieldEvent() override {
    rt::window::Window& w = window();
    // Only a Selected event on the name entry starts a lookup. Every other field event is let
    // through.
    if (w.event() == Event::Selected && w.field() == w.control(form(DarkForm::PAT_NAME)))
      lookUpByName();
    return kContinue;
  }

  Handled takeAccepted() override {
    const Handled result = FormController::takeAccepted();
    if (result != kContinue) return result;
    rt::window::Window& w = window();
    // The buffers are brought up to date first, so the picker is positioned on the name typed so
    // far. resetComponents(true) then redraws whether or not a member was picked.
    if (w.field() == w.control(scheme_.lookup)) {
      // The form has no list of its own: nothing to load can be gone.
      static_cast<void>(updateComponents());
      dict::record(FileId::Customer).setText(cus::LASTNAME, record().text(pat::NAME));
      if (runChild(kPicker, fw::kSelectRequest) == fw::kRequestCompleted) copyMember();
      resetComponents(true);
    } else if (w.field() == w.control(form(DarkForm::OK))) {
      static_cast<void>(updateComponents());
    }
    return kContinue;
  }

 private:
  // The member whose last name is typed, with the member number and team the member buffer
  // holds, is taken as it is; another name opens the picker.
  void lookUpByName() {
    rt::store::RecordBuffer& member = dict::record(FileId::Customer);
    member.setText(cus::LASTNAME, record().text(pat::NAME));
    // On a hit nothing is copied into the participation, and the Customer buffer keeps the fetched
    // member. On a miss the picker decides. If it is cancelled, everything but the typed name is
    // blanked and the member number is set to 0.
    if (dict::access(FileId::Customer).tryFetch(cus::keylastname) != fw::kDone) {
      if (runChild(kPicker, fw::kSelectRequest) == fw::kRequestCompleted) {
        copyMember();
      } else {
        rt::store::RecordBuffer& rec = record();
        for (int field : kMemberBlanked) rec.setText(field, "");
        rec.setNumber(pat::CUSNUMBER, 0);
      }
    }
    resetComponents(false);
  }

  // The member number is the only numeric pair and goes through setNumber; every other pair is
  // copied as text. The exercise's name and team are written last, so a pick never leaves the
  // participation pointing at another exercise.
  void copyMember() {
    const rt::store::RecordBuffer& member = dict::record(FileId::Customer);
    rt::store::RecordBuffer& rec = record();
    for (const fw::FieldPair& copy : kMemberCopy) {
      if (copy.to == pat::CUSNUMBER)
        rec.setNumber(copy.to, member.number(copy.from));
      else
        rec.setText(copy.to, member.text(copy.from));
    }
    copyExercise();
  }

  void copyExercise() {
    const rt::store::RecordBuffer& exercise = dict::record(FileId::Exercise);
    record().setText(pat::EXNAME, exercise.text(exe::NAME));
    record().setText(pat::EXTEAM, exercise.text(exe::TEAM));
  }

  const ParticipantScheme& scheme_;
};

// Both locators read the same entry control. Tab 1 of the scheme's sheet selects the last-name
// order and tab 2 the company order. askProcedure 0 means the picker calls no form of its own.
fw::BrowseSettings pickerSettings(const PickerScheme& scheme) {
  fw::BrowseSettings s;
  s.list = std::string(scheme.list);
  s.orders = {
      fw::BrowseOrder::filterLocator(
          cus::keylastname, std::string(picker(DarkPicker::FILTERENTRYSTUDENTS)), cus::LASTNAME),
      fw::BrowseOrder::filterLocator(
          cus::KeyCompany, std::string(picker(DarkPicker::FILTERENTRYSTUDENTS)), cus::COMPANY),
  };
  s.tabSheet = std::string(scheme.sheet);
  s.tabOrders = {1, 2};
  rt::store::RecordBuffer* record = &dict::record(FileId::Customer);
  for (int field : {cus::LASTNAME, cus::FIRSTNAME, cus::CURRENTPOSITION, cus::TEAM, cus::COMPANY,
                    cus::CUSTNUMBER, cus::EMAIL})
    s.columns.push_back({record, field});
  s.selectControl = picker(DarkPicker::SELECT);
  s.askProcedure = 0;
  return s;
}

class Picker : public fw::WindowController {
 public:
  // scheme_ is declared before browse_, so it is set when the browse is built. The browse takes
  // its settings from the parameter in any case.
  explicit Picker(const PickerScheme& scheme)
      : WindowController(std::string(scheme.procedure), scheme.module, scheme.label,
                         shell::threadSlots()),
        scheme_(scheme),
        browse_(*this, dict::relate(FileId::Customer), pickerSettings(scheme),
                dict::threadData().scope) {
    dict::relate(FileId::Customer).setForcingOpen();
    addFile(dict::relate(FileId::Customer));
  }

 protected:
  void prepare() override {
    // A scheme whose close control is missing from the window gets no button. With
    // closeAnswersBySelect false, as in the dark scheme, close always answers cancelled. For the
    // light scheme the trace is: a select request gives !true || true, which is cancelled, and any
    // other request gives !true || false, which is completed.
    if (const int close = window().control(scheme_.close)) {
      const bool cancels = !scheme_.closeAnswersBySelect || request == fw::kSelectRequest;
      buttons.emplace_back(close, cancels ? fw::kRequestCancelled : fw::kRequestCompleted);
    }
  }

 private:
  const PickerScheme& scheme_;
  fw::BrowseManager browse_;
};

// The dark picker's close is BUTTON1 and always cancels.
constexpr PickerScheme kDarkPicker{"BrowsesParticipants",
                                   DarkPicker::window.module,
                                   DarkPicker::window.label,
                                   DarkPicker::LIST_2,
                                   DarkPicker::SHEET1,
                                   DarkPicker::BUTTON1,
                                   /*closeAnswersBySelect=*/false};
// The light picker uses CURRENTTAB as its tab sheet and CLOSE as its close button, which answers
// according to the request as traced in prepare.
constexpr PickerScheme kLightPicker{"BrowsesParticipants2",       LightPicker::window.module,
                                    LightPicker::window.label,    LightPicker::BROWSE_1,
                                    LightPicker::CURRENTTAB,      LightPicker::CLOSE,
                                    /*closeAnswersBySelect=*/true};

// Each form opens its own scheme's picker as child 1. The dark form opens BrowsesParticipants and
// the light form opens BrowsesParticipants2.
constexpr ParticipantScheme kDarkForm{
    "updateparticipants", DarkForm::window.module, DarkForm::window.label, DarkForm::CALLLOOKUP,
    kDarkFields,          kDarkViewDisabled,       BrowsesParticipants};
constexpr ParticipantScheme kLightForm{"updateparticipants2",
                                       LightForm::window.module,
                                       LightForm::window.label,
                                       LightForm::CALLLOOKUP_2,
                                       kLightFields,
                                       kLightViewDisabled,
                                       BrowsesParticipants2};

}  // namespace

// The form lives only for the run and is destroyed when the run returns, along with its hold on
// the files it added.
void runParticipantForm(const ParticipantScheme& scheme) {
  ParticipantForm form(scheme);
  form.run();
}

void runPicker(const PickerScheme& scheme) {
  Picker picker(scheme);
  picker.run();
}

// The procedures by the names the program calls. Each runs one scheme's window to its end.
void updateparticipants() { runParticipantForm(kDarkForm); }
void updateparticipants2() { runParticipantForm(kLightForm); }
void BrowsesParticipants() { runPicker(kDarkPicker); }
void BrowsesParticipants2() { runPicker(kLightPicker); }

}  // namespace exercises
