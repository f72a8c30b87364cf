// A reference list and its record form: a list of the one text field of a small file (course
// names, instructors' display names, team names), searched as typed, with a form that adds,
// changes, shows or deletes one entry. Courses, instructors and teams are each one such pair
// in two schemes; a scheme differs only in its procedures' names and window structures, and the
// structures carry the colours and fonts.
#pragma once

#include <string_view>

#include "dictionary/files.h"
#include "sheet_export/list_export.h"

namespace members {

using Procedure = void (*)();

// What a list and its form are, alike in both schemes.
struct ReferenceDesign {
  dict::FileId file;
  int key = 0;                   // the list's order
  int field = 0;                 // the list's one column, the search's field and the form's entry
  int orders = 1;                // sort orders chosen by the tab sheet; all list and search alike
  std::string_view search = {};  // the display string of the search text
  std::string_view list = {};    // the list control
  std::string_view tabs = {};    // the tab sheet choosing the order; empty: none
  std::string_view close = {};   // the list's Close button
  std::string_view insert = {};  // the list's record buttons
  std::string_view change = {};
  std::string_view remove = {};
  std::string_view print = {};  // the print button; empty: none
  Procedure report = nullptr;   // the report it prints; null: the button does nothing yet
  const sheet::ListExportRow* excel = nullptr;  // the Excel button's export; null: none
  std::string_view entry = {};                  // the form's entry of `field`
  std::string_view ok = {};                     // the form's OK and Cancel buttons
  std::string_view cancel = {};
};

// The names and structures of one scheme's list and form.
struct Scheme {
  std::string_view list, listModule, listLabel;
  std::string_view form, formModule, formLabel;
  Procedure formProcedure = nullptr;  // the form the list calls
};

// The two schemes of one pair.
struct Twins {
  Scheme dark, light;
};

// What holds for every pair: each scheme keeps its list and form in one module, and the light
// twins are named as the dark ones with a "2" after them (their INI sections and the names the
// frame starts them by).
constexpr bool isTwinName(std::string_view dark, std::string_view light) {
  return light.size() == dark.size() + 1 && light.substr(0, dark.size()) == dark &&
         light.back() == '2';
}
constexpr bool wellFormed(const Twins& t) {
  return t.dark.listModule == t.dark.formModule && t.light.listModule == t.light.formModule &&
         isTwinName(t.dark.list, t.light.list) && isTwinName(t.dark.form, t.light.form);
}

// Runs the list of `scheme` on the calling thread until it closes.
void runList(const ReferenceDesign& design, const Scheme& scheme);
// Runs the form of `scheme` for the request its caller left on the thread.
void runForm(const ReferenceDesign& design, const Scheme& scheme);

}  // namespace members
