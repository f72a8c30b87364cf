// The procedures the frame's toolbar starts, by name, and the way a window procedure reaches
// its thread's request and response.
//
// The registry of procedures: the shell's own (the About windows) are always there; each
// subsystem adds its own by name at start-up, before the main program runs, so that the frame
// starts them without knowing them. Registering and finding are safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "framework/window_controller.h"

namespace shell {

using Procedure = void (*)();

// The procedure of that name, or null when the program has none (yet).
Procedure findProcedure(std::string_view name);

// Adds a procedure under its name (as the frame and the INI file spell it); a later
// registration of the same name replaces the earlier one.
void registerProcedure(std::string_view name, Procedure procedure);

// The names the frame starts procedures by (its toolbar's buttons in both schemes), which the
// subsystems are to register.
std::vector<std::string_view> frameProcedureNames();

// The calling thread's threadRequest, threadResponse and threadVcrRequest.
fw::ThreadSlots threadSlots();

// The About windows: `about` (dark, on a thread of its own) and `about2` (light, called on
// the frame's thread).
void about();
void about2();

}  // namespace shell
