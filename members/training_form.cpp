#include "members/training_form.h"

#include <charconv>
#include <string>

#include "dictionary/thread_data.h"
#include "framework/form_manager.h"
#include "members/procedures.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger002.h"
#include "windows/crewledger004.h"

namespace members {

namespace {

// The training form may be made smaller than designed: its controls scale with it.
constexpr fw::ResizeSettings kTrainingFormLeast{
    .strategy = fw::ResizeStrategy::kScale, .minimumWidth = 275, .minimumHeight = 157};

namespace ord = dict::ord;
namespace cus = dict::cus;
namespace emp = dict::emp;
namespace cou1 = dict::cou1;
namespace rw = rt::window;
using Dark = windows::crewledger002::P26_QUICKWINDOW;
using Light = windows::crewledger004::P78_QUICKWINDOW;

// The use name of a control of the form, which the light form has too.
consteval std::string_view form(rw::ControlRef control) { return rw::sharedBy<Light>(control); }

// The history key recalls every shown field; the notes are a memo, which it cannot recall.
constexpr fw::FormField kFields[] = {
    {form(Dark::ORD_NOTES), 0, ord::NOTES_MEMO, true},
    {form(Dark::ORD_ORDERDATE), ord::ORDERDATE, -1, true},
    {form(Dark::ORD_FOLLOWUP), ord::FOLLOWUP, -1, true},
    {form(Dark::ORD_CUSTNUMBER_2), ord::CUSTNUMBER, -1, true},
    {form(Dark::ORD_ACTIVE), ord::ACTIVE, -1, true},
    {form(Dark::ORD_NAME_2), ord::NAME, -1, true},
};
constexpr fw::FormCalendar kCalendars[] = {
    {form(Dark::CALENDAR), ord::FOLLOWUP, "Select Completion Date"},
};
constexpr std::string_view kViewDisabled[] = {form(Dark::CALENDAR), form(Dark::LIST1),
                                              form(Dark::EMP_NAME)};

constexpr int kCourseColumns[] = {cou1::COURSES};
constexpr fw::FieldPair kCourseChoice[] = {{cou1::COURSES, ord::TRANINIG}};
constexpr fw::DropListSettings kCourseList{form(Dark::LIST1), cou1::keycourses, kCourseColumns,
                                           kCourseChoice};
constexpr int kInstructorColumns[] = {emp::NAME};
constexpr fw::FieldPair kInstructorChoice[] = {{emp::NAME, ord::INSTRUCTOR}};
constexpr fw::DropListSettings kInstructorList{form(Dark::EMP_NAME), emp::keyname,
                                               kInstructorColumns, kInstructorChoice};

// Shipping copies of the member made when a new record is primed (text fields, cut to the
// record's widths).
constexpr fw::FieldPair kMemberCopies[] = {
    {cus::COMPANY, ord::SHIPTONAME},    {cus::ADDRESS1, ord::SHIPADDRESS1},
    {cus::ADDRESS2, ord::SHIPADDRESS2}, {cus::CITY, ord::SHIPCITY},
    {cus::STATE, ord::SHIPSTATE},       {cus::ZIPCODE, ord::SHIPZIP},
    {cus::COUNTRY, ord::COUNTRY},
};

// The numeric value of a member number written as digits; 0 when blank or not a number.
std::int32_t numberOf(std::string_view digits) {
  const std::string_view text = rt::clip(digits);
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0;
}

fw::FormSettings settingsOf(const TrainingScheme& scheme) {
  return {
      .procedure = scheme.procedure,
      .module = scheme.module,
      .label = scheme.label,
      .captions = fw::kTrainingCaptions,
      .insertAction = fw::InsertAction::kClose,
      .cancelAction = fw::CancelAction::kAskSave,
      .historyKey = fw::kHistoryKeyCtrlQuote,
      .fields = kFields,
      .calendars = kCalendars,
      .viewDisabled = kViewDisabled,
      .okControl = form(Dark::OK),
      .cancelControl = form(Dark::CANCEL),
      .resize = kTrainingFormLeast,
  };
}

class TrainingForm : public fw::FormController {
 public:
  explicit TrainingForm(const TrainingScheme& scheme)
      : FormController(settingsOf(scheme), dict::relate(dict::FileId::Orders),
                       shell::threadSlots()),
        member_(dict::relate(dict::FileId::Customer)) {
    addFile(member_);
    addDropList(kInstructorList, dict::relate(dict::FileId::Employee));
    addDropList(kCourseList, dict::relate(dict::FileId::Courses));
  }

 protected:
  void prime() override {
    const rt::store::RecordBuffer& member = dict::record(dict::FileId::Customer);
    rt::store::RecordBuffer& rec = record();
    for (const fw::FieldPair& copy : kMemberCopies) rec.setText(copy.to, member.text(copy.from));
    rec.setNumber(ord::CUSTNUMBER, member.number(cus::CUSTNUMBER));
    // A new training record starts as not completed, whatever the last one held.
    rec.setDate(ord::FOLLOWUP, 0);
  }

  void resetComponents(bool force) override {
    lookUpMemberAndInstructor();
    FormController::resetComponents(force);
  }

  Handled takeWindowEvent() override {
    const Handled result = FormController::takeWindowEvent();
    if (result != kContinue) return result;
    switch (window().event()) {
      case rt::window::Event::OpenWindow:
        copySelection();
        break;
      case rt::window::Event::GainFocus:
        record().setText(ord::ACTIVE, dict::record(dict::FileId::Customer).text(cus::ACTIVEMEMBER));
        window().display();
        break;
      default:
        break;
    }
    return kContinue;
  }

 private:
  // The member chosen in this thread's hub becomes the record's. The copy is part of what the
  // form was handed, not an edit: SAVED is taken after it, so closing an untouched form asks
  // nothing.
  void copySelection() {
    const dict::ThreadData& thread = dict::threadData();
    rt::store::RecordBuffer& rec = record();
    rec.setText(ord::NAME, thread.selectedName.get());
    rec.setNumber(ord::CUSTNUMBER, numberOf(thread.selectedNumber.get()));
    rec.setText(ord::ACTIVE, thread.selectedActive.get());
    if (request == fw::kInsertRequest || request == fw::kChangeRequest) saved = rec;
    window().display();
  }

  // The record's member and instructor read into their buffers; an unknown one leaves its
  // buffer clear (the instructor list then shows no value).
  void lookUpMemberAndInstructor() {
    rt::store::RecordBuffer& memberRecord = dict::record(dict::FileId::Customer);
    memberRecord.setNumber(cus::CUSTNUMBER, record().number(ord::CUSTNUMBER));
    if (member_.access().tryFetch(cus::KeyCustNumber) != fw::kDone) memberRecord.clear();
    fw::FileAccessManager& instructors = dict::access(dict::FileId::Employee);
    rt::store::RecordBuffer& instructor = instructors.buffer();
    instructor.setText(emp::NAME, record().text(ord::INSTRUCTOR));
    if (instructors.tryFetch(emp::keyname) != fw::kDone) instructor.clear();
  }

  fw::FileRelationManager& member_;
};

}  // namespace

void runTrainingForm(const TrainingScheme& scheme) {
  TrainingForm form(scheme);
  form.run();
}

namespace {
constexpr TrainingScheme kDark{"UpdateTraining", Dark::window.module, Dark::window.label};
constexpr TrainingScheme kLight{"UpdateTraining2", Light::window.module, Light::window.label};
}  // namespace

void UpdateTraining() { runTrainingForm(kDark); }
void UpdateTraining2() { runTrainingForm(kLight); }

}  // namespace members
