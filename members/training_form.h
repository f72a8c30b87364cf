// The training-record form: one row of Orders, a member's training in one course, for adding,
// changing, viewing or deleting. The member it belongs to (name, number, active flag) is not
// typed here: the member hub leaves it in its thread's selection, and the form copies it into
// the record each time its window opens. The dark and the light form are one form; a scheme
// differs only in its procedure name and window structure (colours, fonts and the few layout
// differences live in the structures).
//
// The form runs on its hub's thread, with that thread's record buffers and selection.
#pragma once

#include <string_view>

namespace members {

// The names and structure of one scheme's training form.
struct TrainingScheme {
  std::string_view procedure;  // its INI section and its name on the list of procedures
  std::string_view module;
  std::string_view label;
};

// Runs the form of `scheme` for the request its caller left on the thread.
void runTrainingForm(const TrainingScheme& scheme);

}  // namespace members
