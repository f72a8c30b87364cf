// The table of verbs: every command of the scenario language with how it is written, the check
// of its words (made when the file is read, before anything runs) and what the session does.
// A new command is one row here and one member function of Session.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "scenario_runner/script.h"
#include "scenario_runner/session.h"

namespace scenario {

struct Verb {
  std::string_view name;   // "press", "expect value"
  std::string_view usage;  // how it is written, shown when the words do not fit
  bool (*check)(const std::vector<Arg>& args);
  Session::Outcome (Session::*run)(const Command& c);
};

std::span<const Verb> verbTable();
// The verb of that name; null when there is none.
const Verb* findVerb(std::string_view name);

}  // namespace scenario
