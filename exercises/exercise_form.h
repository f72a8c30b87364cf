// The exercise form: one exercise with its participants, objectives, scenario, assessment and
// photo, for adding, changing, viewing or deleting. It runs on its list's thread; the
// participant form, the calendar, the file dialog and the report run on that thread too, with
// its record buffers. The dark and the light form are one form over a table of their
// differences.
#pragma once

#include <string_view>

namespace exercises {

struct ExerciseFormScheme {
  std::string_view procedure;  // its INI section and its name on the list of procedures
  std::string_view module;
  std::string_view label;
  void (*participantForm)();
  // The dark form hides the calendar button at any event of a participant list with rows;
  // the light form only when it opens.
  bool hidesCalendarOnListEvents = false;
  // View mode disables the calendar button in the dark form; the light form leaves it.
  bool viewDisablesCalendar = false;
};

// Runs the form of `scheme` for the request its caller left on the thread.
void runExerciseForm(const ExerciseFormScheme& scheme);

}  // namespace exercises
