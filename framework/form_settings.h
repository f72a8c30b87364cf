// What one record form is, as data: its window, captions, actions, history key, the entries
// bound to its record, its calendar buttons and what view mode disables. Each form procedure
// is a table of these settings (a dark form and its light twin share the tables and differ in
// procedure name and window label) run by FormController (form_manager.h).
#pragma once

#include <span>
#include <string_view>

#include "framework/window_resizer.h"

namespace fw {

// INSERTACTION: what follows a successful insert.
enum class InsertAction : int {
  kStay = 1,        // view mode: nothing
  kClose = 2,       // close with response 1
  kAskAnother = 4,  // ask "Record Added"; Yes goes on with a fresh record
};

// CHANGEACTION: what follows a successful change.
enum class ChangeAction : int { kStay = 1, kClose = 2 };

// DELETEACTION: what a delete request does.
enum class DeleteAction : int {
  kNone = 1,           // view mode
  kAskThenDelete = 2,  // "Confirm Delete", then delete without opening the window
};

// CANCELACTION: what closing a changed insert or change form does.
enum class CancelAction : int {
  kClose = 0,    // close without a question (view mode)
  kAskLost = 2,  // "Changes will be lost!": No keeps the form
  kAskSave = 3,  // "Save Record": Yes saves, No discards, Cancel keeps the form
};

// HISTORYKEY: key codes of the keys that recall a field from the history record.
constexpr int kHistoryKeyCtrlH = 584;      // 248H: Ctrl+H
constexpr int kHistoryKeyCtrlQuote = 734;  // 2DEH: Ctrl with the apostrophe key

// The window title by request; the three families the forms use.
struct FormCaptions {
  std::string_view view;
  std::string_view insert;
  std::string_view change;
};
inline constexpr FormCaptions kRecordCaptions{"View Record", "Record Will Be Added",
                                              "Record Will Be Changed"};
inline constexpr FormCaptions kMemberCaptions{"View Record", "Adding a Member Record",
                                              "Changing a Member Record"};
inline constexpr FormCaptions kTrainingCaptions{"View Member Record", "Adding a Member Record",
                                                "Changing a Member Record"};

// A control bound to the form's record: a field (from 1) or a memo (from 0), shown through
// the control's picture. `history`: the history key recalls it there.
struct FormField {
  std::string_view control;  // "?ACT:ENTRYDATE"
  int field = 0;             // 0: the control shows a memo
  int memo = -1;
  bool history = false;
};

// A calendar button: it opens the calendar for a date field of the form's record (a DATE
// field, or a LONG holding a day number) and shows a chosen date in the field's entry.
struct FormCalendar {
  std::string_view button;  // "?CALENDAR"
  int field = 0;
  std::string_view title;  // "Select a Date"
};

struct FormSettings {
  std::string_view procedure;  // "UpdateAction", as the INI file and %Procedure spell it
  std::string_view module;     // "crewledger$crewledger006"
  std::string_view label;      // "P12$QUICKWINDOW"
  FormCaptions captions = kRecordCaptions;
  InsertAction insertAction = InsertAction::kClose;
  CancelAction cancelAction = CancelAction::kAskLost;
  int historyKey = kHistoryKeyCtrlH;
  std::span<const FormField> fields;
  std::span<const FormCalendar> calendars;
  // Action buttons, drop lists and lookup buttons disabled in view mode (entries become
  // read-only by themselves).
  std::span<const std::string_view> viewDisabled;
  // The OK and Cancel buttons, as the form's typed window names them (Form::OK, Form::CANCEL);
  // empty: the form has none.
  std::string_view okControl;
  std::string_view cancelControl;
  // How the form's controls follow its size.
  ResizeSettings resize = {};
};

}  // namespace fw
