// Typed names of report structures and of the names a report procedure binds, as the build
// generates them from the report structures under resources/reports/ (one header a module,
// reports/crewledgerNNN.h): a misspelt report or control is a compile error, not a binding
// that silently prints nothing.
#pragma once

#include <string_view>

namespace rt::report {

// A report structure: its module and label, as findReport takes them.
struct ReportRef {
  std::string_view module;
  std::string_view label;
};

// A name a report binds or sets: the use name of one or more of its controls, or its group
// break's variable. It stands for the name wherever a name is taken.
struct NameRef {
  std::string_view use;
  constexpr operator std::string_view() const { return use; }
};

// The name `name` of one report, which each of the reports `Others` has too: a report without
// it is a compile error, so a table several reports share names only what all of them have.
template <typename... Others>
consteval std::string_view sharedBy(NameRef name) {
  if (!(Others::has(name.use) && ...)) throw "a report sharing this table lacks this name";
  return name.use;
}

}  // namespace rt::report
