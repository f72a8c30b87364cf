// The form manager: the life of a record form on top of the window manager's. A form shows
// one record of one file (its primary file) for adding, changing, viewing or deleting, by the
// request its caller left on the thread:
//
//   1 insert  caption "Record Will Be Added" (or its family's); the record was primed by the
//             caller (defaults and a reserved automatic number), the form's prime hook adds its
//             own values. OK adds the record (INSERTACTION 2 closes with response 1; 4 asks
//             "Record Added" and Yes goes on with a fresh record).
//   2 change  OK writes the record when it differs from SAVED, the copy made before editing;
//             unchanged, nothing is written. The response is 1 either way.
//   3 delete  "Confirm Delete", then the record is deleted with its relations' rules; the
//             window never opens. Response 1 when deleted.
//   6 view    entries read-only, the view-disabled controls disabled; OK closes; response 2.
//
// Closing (Cancel, the close box, a close-down) asks by CANCELACTION when the record differs
// from SAVED, gives a reserved number back when an insert ends cancelled, and answers 1 when
// the form added a record in this run (the buffer then holds the last one added); otherwise
// the buffer goes back to SAVED. OK copies the record into the form's history record
// on the thread first; the history key, pressed in a control registered for it, recalls that
// control's field from there.
//
// A form runs on its caller's thread and shares the thread's record buffers with it; every
// member is for that thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/calendar.h"
#include "framework/drop_list.h"
#include "framework/form_settings.h"
#include "framework/window_controller.h"
#include "runtime/store/record.h"

namespace fw {

class FormController : public WindowController {
 public:
  // The window from the settings' (module, label).
  FormController(const FormSettings& settings, FileRelationManager& primary, ThreadSlots slots);
  // The window from a structure the caller keeps alive while the form runs.
  FormController(const FormSettings& settings, const rt::window::WindowStructure& structure,
                 FileRelationManager& primary, ThreadSlots slots);

  // A drop list of the form, filled from `from` (opened with the form's files).
  void addDropList(const DropListSettings& settings, FileRelationManager& from);

  // The form manager's fields, as the window sets them for its request.
  FileRelationManager& primary;
  int okControl = 0;  // 0 in view mode
  InsertAction insertAction = InsertAction::kClose;
  ChangeAction changeAction = ChangeAction::kClose;
  DeleteAction deleteAction = DeleteAction::kAskThenDelete;
  CancelAction cancelAction = CancelAction::kAskLost;
  int historyKey = kHistoryKeyCtrlH;
  rt::store::RecordBuffer saved;                 // SAVED: the record before editing
  rt::store::Position lastInsertedPosition = 0;  // LASTINSERTEDPOSITION; 0: none yet

  rt::store::RecordBuffer& record() { return primary.access().buffer(); }
  bool changed() const;

 protected:
  // The form's prime values of a new record. Leaving `response` at kRequestCancelled ends
  // the form before its window opens.
  virtual void prime() {}
  // The write of a changed record at OK. A form whose record carries into other files
  // writes them here too, in the change's transaction.
  [[nodiscard]] virtual Result writeChange() { return primary.change(/*fromForm=*/true); }
  // The write of a new record at OK; a form whose record carries into other files writes them
  // here too.
  [[nodiscard]] virtual Result writeInsert() { return primary.insert(); }
  // Whether OK has something of the form's to write although the record is unchanged.
  virtual bool writesPending() const { return false; }

  void prepare() override;
  [[nodiscard]] Handled prepareRequest() override;
  void afterOpen() override;
  // The record shown again and the drop lists refilled, then every component (a list on the
  // form) reset as on any window.
  void resetComponents(bool force) override;
  [[nodiscard]] Handled takeEvent() override;
  [[nodiscard]] Handled takeWindowEvent() override;
  [[nodiscard]] Handled takeAccepted() override;
  [[nodiscard]] Handled takeCloseEvent() override;

  // OK: every control re-checked against its picture, then the form completed.
  [[nodiscard]] Handled takeOk();
  // The form completed: the history copy, then the insert or the change.
  [[nodiscard]] Handled takeCompleted();

 private:
  void bindFields();
  // Every enabled entry's shown value put back through its binding; the first refused is
  // selected and false returned.
  bool acceptAll();
  void selectFirstField();
  [[nodiscard]] Handled completeInsert();
  [[nodiscard]] Handled completeChange();
  // "Record Added" answered Yes: a fresh record primed as the first was. False when no new
  // number could be reserved.
  bool startAnotherRecord();
  // The buffer re-read from the record added last; "Record Retrieval Error" when it is gone.
  void reloadLastInserted();
  void recallHistory(int control);
  void takeCalendar(const FormCalendar& calendar);
  void setViewMode();

  FormSettings settings_;
  std::vector<std::unique_ptr<DropList>> dropLists_;
  Calendar calendar_;
};

}  // namespace fw
