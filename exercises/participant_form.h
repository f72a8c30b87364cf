// The participant form and its member picker. A participation (one Patic record) is one member
// taking part in one exercise: the exercise form calls the participant form with the exercise
// in the thread's Exercise buffer, and the form fills the member's fields from the member
// picked in the picker, a select-only list of every member. Both run on the exercise list's
// thread. A participation always keeps the exercise it was added to, whether or not a member
// was picked.
#pragma once

#include <span>
#include <string_view>

#include "framework/form_settings.h"

namespace exercises {

struct ParticipantScheme {
  std::string_view procedure;  // "updateparticipants", its INI section
  std::string_view module;
  std::string_view label;
  std::string_view lookup;  // the lookup button: "?CALLLOOKUP"
  std::span<const fw::FormField> fields;
  std::span<const std::string_view> viewDisabled;
  void (*picker)();
};

struct PickerScheme {
  std::string_view procedure;  // "BrowsesParticipants"
  std::string_view module;
  std::string_view label;
  std::string_view list;   // "?LIST:2"
  std::string_view sheet;  // the tab sheet choosing the order
  std::string_view close;  // the close button
  // The close button answers "cancelled" under the select request and "completed" otherwise
  // (the light picker); else always "cancelled" (the dark one's standard close).
  bool closeAnswersBySelect = false;
};

// Run the form and the picker of a scheme for the request their caller left on the thread.
void runParticipantForm(const ParticipantScheme& scheme);
void runPicker(const PickerScheme& scheme);

}  // namespace exercises
