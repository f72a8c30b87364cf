// Typed names of windows and their controls, as the build generates them from the window
// structures under resources/windows/ (one header a module, windows/crewledgerNNN.h): a
// misspelt window or control is a compile error, not a control 0 that does nothing at run
// time. Looking a control up by its text stays only where the name comes from outside the
// code (scenario files, the INI file).
#pragma once

#include <string_view>

namespace rt::window {

// A window structure: its module and label, as findStructure takes them.
struct WindowRef {
  std::string_view module;
  std::string_view label;
};

// A control of one window structure: its number there and its use name. It stands for its use
// name wherever a name is taken, so a table of names shared by twin windows takes it as it is.
struct ControlRef {
  int number = 0;
  std::string_view use;
  constexpr operator std::string_view() const { return use; }
};

// The use name of `control`, a control of one window, which each of the windows `Others` (its
// twin in the other scheme) has too: a twin without it is a compile error, so a table that
// twins share names only controls both have.
template <typename... Others>
consteval std::string_view sharedBy(ControlRef control) {
  if (!(Others::has(control.use) && ...)) throw "a twin window lacks this control";
  return control.use;
}

}  // namespace rt::window
