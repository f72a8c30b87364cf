/*
 * FormController runs one record form over its primary file's buffer, which it shares with the
 * caller's thread. The constructors size SAVED to that buffer's layout. prepare copies the
 * settings into the public fields and binds the entries. prepareRequest then adjusts those fields
 * to the request and may finish a delete or a primed-away insert before the window opens. Accepted
 * and completed events lead through takeOk and takeCompleted to completeInsert or completeChange.
 * A close goes through takeCloseEvent. SAVED, response and lastInsertedPosition carry state
 * between these steps.
 */
#include "framework/form_manager.h"

#include <utility>

#include "framework/error_manager.h"
#include "framework/form_field_binding.h"
#include "framework/form_history.h"

namespace fw {

using rt::window::ControlType;
using rt::window::Event;

namespace {

// The button set of the retry and save questions; both pass Cancel as their third argument.
constexpr unsigned kYesNoCancel = rt::kButtonYes | rt::kButtonNo | rt::kButtonCancel;

// The controls that take typed input: made read-only in view mode and re-checked by acceptAll at
// OK.
bool isEntry(ControlType type) { return type == ControlType::Entry || type == ControlType::Text; }

}  // namespace

// SAVED starts blank in the primary buffer's layout, so later copies from record() and the
// comparison in changed() are between buffers of one layout.
FormController::FormController(const FormSettings& settings, FileRelationManager& primary,
                               ThreadSlots slots)
    : WindowController(std::string(settings.procedure), settings.module, settings.label, slots),
      primary(primary),
      saved(primary.access().buffer().layout()),
      settings_(settings) {}

FormController::FormController(const FormSettings& settings,
                               const rt::window::WindowStructure& structure,
                               FileRelationManager& primary, ThreadSlots slots)
    : WindowController(std::string(settings.procedure), structure, slots),
      primary(primary),
      saved(primary.access().buffer().layout()),
      settings_(settings) {}

// The list's file joins the form's files before the list is made; the list is handed the form's
// record buffer.
void FormController::addDropList(const DropListSettings& settings, FileRelationManager& from) {
  addFile(from);
  dropLists_.push_back(std::make_unique<DropList>(window(), settings, from, record()));
}

bool FormController::changed() const { return !(primary.access().buffer() == saved); }

void FormController::bindFields() {
  rt::window::Window& w = window();
  for (const FormField& f : settings_.fields) {
    // 0 means the window has no control of that name, and the field is skipped.
    const int control = w.control(f.control);
    if (control == 0) continue;
    // A field number wins over a memo; with field 0 and memo -1 nothing is bound.
    if (f.field > 0)
      w.bind(control, fieldBinding(record(), f.field, w.state(control).def->picture));
    else if (f.memo >= 0)
      w.bind(control, memoBinding(record(), f.memo));
  }
}

void FormController::prepare() {
  // These copies are the defaults that prepareRequest may override for view mode.
  historyKey = settings_.historyKey;
  resize = settings_.resize;
  // Taken from the moment the window shows: a key pressed before the form's first event would
  // otherwise be typed into the entry.
  window().addAlertKey(historyKey);
  insertAction = settings_.insertAction;
  cancelAction = settings_.cancelAction;
  addFile(primary);
  // The Cancel button is mapped to a cancelled response only when the window names one.
  if (const int cancel = controlNamed(settings_.cancelControl))
    buttons.emplace_back(cancel, kRequestCancelled);
  bindFields();
}

WindowController::Handled FormController::prepareRequest() {
  // View mode overrides whatever the settings say. With okControl 0, takeAccepted's OK branch
  // never matches and the view branch closes instead.
  if (request == kViewRequest) {
    insertAction = InsertAction::kStay;
    deleteAction = DeleteAction::kNone;
    changeAction = ChangeAction::kStay;
    cancelAction = CancelAction::kClose;
    okControl = 0;
  } else {
    changeAction = ChangeAction::kClose;
    okControl = controlNamed(settings_.okControl);
    // This first copy is what the form holds if the prime hook or the delete ends the request.
    saved = record();
    if (request == kInsertRequest) {
      // Set to completed so that the prime hook can end the form by leaving it at cancelled; it
      // returns to cancelled at 136 because nothing is added until OK.
      response = kRequestCompleted;
      prime();
      if (response != kRequestCompleted) {
        // Ended by its prime hook: the number reserved for the record goes back.
        response = kRequestCancelled;
        static_cast<void>(primary.access().cancelAutoIncrement());
        return kExitLoop;
      }
      response = kRequestCancelled;
    } else if (request == kDeleteRequest && deleteAction == DeleteAction::kAskThenDelete) {
      response =
          primary.deleteRecord(/*ask=*/true) == kDone ? kRequestCompleted : kRequestCancelled;
      return kExitLoop;
    }
    // Taken after the prime hook, so its values count as unchanged. For example, a hook that fills
    // a date makes changed() false until the user edits something.
    saved = record();
  }
  // The caption is in place before the window shows.
  rt::window::WindowState& w = window().window();
  // Any other request, such as a delete whose action is not kAskThenDelete, gets an empty title.
  w.title = request == kViewRequest     ? settings_.captions.view
            : request == kInsertRequest ? settings_.captions.insert
            : request == kChangeRequest ? settings_.captions.change
                                        : std::string_view();
  window().display();
  return kContinue;
}

void FormController::afterOpen() {
  // View mode is applied once the window is open, since it sets the state of its controls.
  if (request == kViewRequest) setViewMode();
  for (auto& list : dropLists_) list->fill();
}

void FormController::setViewMode() {
  rt::window::Window& w = window();
  for (const auto& def : w.structure().controls)
    if (isEntry(def.type)) w.state(def.number).readOnly = true;
  for (std::string_view use : settings_.viewDisabled)
    if (const int control = w.control(use)) w.state(control).disabled = true;
}

void FormController::resetComponents(bool force) {
  // The record is shown first, so the lists and the base reset see the current buffer.
  window().display();
  for (auto& list : dropLists_) list->fill();
  // A list on the form is a component of the window like any other.
  WindowController::resetComponents(force);
}

WindowController::Handled FormController::takeEvent() {
  rt::window::Window& w = window();
  // Handled before the base sees the event, so the recalled value is already in the record. The
  // check needs a selected control (field() != 0).
  if (w.field() != 0 && w.event() == Event::AlertKey && w.keyCode() == historyKey)
    recallHistory(w.field());
  const Handled result = WindowController::takeEvent();
  if (result != kContinue) return result;
  for (auto& list : dropLists_)
    if (list->takeEvent()) resetComponents(true);
  return kContinue;
}

WindowController::Handled FormController::takeWindowEvent() {
  if (window().event() == Event::Completed) return takeCompleted();
  return WindowController::takeWindowEvent();
}

WindowController::Handled FormController::takeAccepted() {
  if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
  const int control = window().field();
  if (okControl != 0 && control == okControl) return takeOk();
  // In view mode OK only closes; the response stays "cancelled".
  if (request == kViewRequest && control == controlNamed(settings_.okControl)) return kExitLoop;
  // Every calendar whose button matches runs, so one button listed twice opens the calendar twice.
  for (const FormCalendar& calendar : settings_.calendars)
    if (control == window().control(calendar.button)) takeCalendar(calendar);
  return kContinue;
}

WindowController::Handled FormController::takeOk() {
  if (!acceptAll()) return kContinue;
  return takeCompleted();
}

bool FormController::acceptAll() {
  rt::window::Window& w = window();
  for (const auto& def : w.structure().controls) {
    if (!isEntry(def.type)) continue;
    // Read through a const window; the states are only inspected here.
    const rt::window::ControlState& state = std::as_const(w).state(def.number);
    if (state.hidden || state.disabled || state.readOnly) continue;
    // The first entry refused by its binding is selected, and the entries after it are not
    // checked.
    if (!w.update(def.number)) {
      w.select(def.number);
      return false;
    }
  }
  // Shows the values as the bindings stored them.
  w.display();
  return true;
}

void FormController::selectFirstField() { window().window().focus = firstField; }

WindowController::Handled FormController::takeCompleted() {
  // History is copied before the write. A failed insert or change therefore still updates the
  // history record. In view mode, a Completed event also reaches here.
  formHistory(procedure(), record().layout()) = record();
  if (request == kInsertRequest) return completeInsert();
  if (request == kChangeRequest) return completeChange();
  return kExitLoop;  // view: OK closes
}

WindowController::Handled FormController::completeInsert() {
  // A failed write keeps the form open on the first field with response still cancelled.
  if (writeInsert() != kDone) {
    selectFirstField();
    return kContinue;
  }
  response = kRequestCompleted;
  if (insertAction == InsertAction::kClose) return kExitLoop;
  // kStay leaves the form open with response completed; a later close then returns at once.
  if (insertAction != InsertAction::kAskAnother) return kContinue;
  if (errorManager().message(Msg::kRecordAdded) != kLevelBenign) return kExitLoop;
  // Kept so that a later close, here or in takeCloseEvent, can reload the last record added.
  lastInsertedPosition = primary.access().file().position();
  if (!startAnotherRecord()) {
    // The form closes on the record it added last.
    reloadLastInserted();
    response = kRequestCompleted;
    return kExitLoop;
  }
  return kContinue;
}

bool FormController::startAnotherRecord() {
  // Starts from the first record's primed pre-edit copy, not from what was just written.
  record() = saved;
  if (primary.access().primeRecord(/*keepBuffer=*/true) != kDone) return false;
  prime();
  // The new record counts as not added until its own OK, whatever the prime hook left.
  response = kRequestCancelled;
  saved = record();
  window().display();
  selectFirstField();
  return true;
}

void FormController::reloadLastInserted() {
  rt::store::DataFile& file = primary.access().file();
  // Gone since it was added (another station deleted it): the caller must not take the
  // buffer for it unwarned.
  if (file.getPosition(lastInsertedPosition) != rt::store::kNoError)
    primary.access().throwError(Msg::kRetrievalError, file.lastError());
}

WindowController::Handled FormController::completeChange() {
  for (;;) {
    // Completed before the write and set back to cancelled when it fails. Unchanged with nothing
    // pending counts as kDone, so the response is still 1.
    response = kRequestCompleted;
    // Unchanged: nothing to write.
    const Result result = changed() || writesPending() ? writeChange() : kDone;
    if (result == kDone) break;
    response = kRequestCancelled;
    // The record may have been read again (changed by another station): show what it holds.
    window().display();
    // Failures other than kInvalid keep the form open without a question.
    if (result != kInvalid) {
      selectFirstField();
      return kContinue;
    }
    const rt::Button answer =
        errorManager().messageWithButtons(Msg::kUpdateRetry, kYesNoCancel, rt::kButtonCancel);
    // Yes runs the write again in the loop; No closes with response cancelled; Cancel keeps the
    // form.
    if (answer == rt::kButtonYes) continue;
    if (answer == rt::kButtonNo) return kExitLoop;
    selectFirstField();
    return kContinue;
  }
  return changeAction == ChangeAction::kClose ? kExitLoop : kContinue;
}

WindowController::Handled FormController::takeCloseEvent() {
  // A completed insert or change closes without questions, and the reserved number is not
  // returned.
  if (response == kRequestCompleted) return kExitLoop;
  const bool editing = request == kInsertRequest || request == kChangeRequest;
  // A question is asked only when editing, the record differs from SAVED, and cancelAction is not
  // kClose.
  if (cancelAction != CancelAction::kClose && editing && changed()) {
    if (cancelAction == CancelAction::kAskLost) {
      if (errorManager().message(Msg::kChangesLost) != kLevelBenign) {
        selectFirstField();
        return kContinue;
      }
    } else {
      const rt::Button answer =
          errorManager().messageWithButtons(Msg::kSaveRecord, kYesNoCancel, rt::kButtonCancel);
      // When the OK fails, takeOk returns kContinue and the form stays.
      if (answer == rt::kButtonYes) return takeOk();
      if (answer != rt::kButtonNo) {
        selectFirstField();
        return kContinue;
      }
    }
  }
  response = kRequestCancelled;
  // A reserved number that cannot be given back keeps the form open.
  if (request == kInsertRequest && primary.access().cancelAutoIncrement() != kDone)
    return kContinue;
  // A record added earlier in this run (kAskAnother) turns the close into a completion.
  if (lastInsertedPosition != 0) {
    response = kRequestCompleted;
    reloadLastInserted();
  } else if (editing) {
    // Nothing written: the caller gets the record back as it handed it over.
    record() = saved;
  }
  return kExitLoop;
}

void FormController::recallHistory(int control) {
  rt::window::Window& w = window();
  for (const FormField& f : settings_.fields) {
    // A memo is not part of the record buffer: nothing to recall.
    if (!f.history || f.field <= 0 || w.control(f.control) != control) continue;
    const rt::store::RecordBuffer& history = formHistory(procedure(), record().layout());
    // Only these four types are copied; a field of any other type is left as it is but still
    // redisplayed.
    switch (record().layout().field(f.field).type) {
      case rt::store::FieldType::String:
        record().setText(f.field, history.text(f.field));
        break;
      case rt::store::FieldType::Date:
        record().setDate(f.field, history.date(f.field));
        break;
      case rt::store::FieldType::Long:
      case rt::store::FieldType::Byte:
        record().setNumber(f.field, history.number(f.field));
        break;
    }
    w.display(control);
  }
}

void FormController::takeCalendar(const FormCalendar& calendar) {
  rt::store::RecordBuffer& rec = record();
  // A non-DATE field is read and written as a LONG day number.
  const bool isDate = rec.layout().field(calendar.field).type == rt::store::FieldType::Date;
  const std::int32_t start = isDate ? rec.date(calendar.field) : rec.number(calendar.field);
  const rt::CalendarAnswer answer = calendar_.ask(std::string(calendar.title), start);
  if (answer.chosen) {
    if (isDate)
      rec.setDate(calendar.field, answer.day);
    else
      rec.setNumber(calendar.field, answer.day);
  }
  // Runs whether or not a day was chosen, showing the record and refilling the lists.
  resetComponents(true);
}

}  // namespace fw
