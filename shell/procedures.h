// The procedures the frame's toolbar starts, by name, and the way a window procedure reaches
// its thread's request and response.
#pragma once

#include <cstddef>
#include <string_view>

#include "framework/window_controller.h"

namespace shell {

using Procedure = void (*)();

// The procedure of that name, or null when the program has none (yet).
Procedure findProcedure(std::string_view name);

// The calling thread's threadRequest, threadResponse and threadVcrRequest.
fw::ThreadSlots threadSlots();

// The About windows: `about` (dark, on a thread of its own) and `about2` (light, called on
// the frame's thread).
void about();
void about2();

}  // namespace shell
