// The driver of the Qt desktop host (desktop/), with no display needed: the program's windows
// are real widgets on Qt's offscreen platform, every action is real Qt input to the widget of
// the control named (mouse clicks on buttons, tabs and rows, key presses to the focused widget,
// typed text, the close box), and every expectation is read from what the widgets show. Boxes,
// calendars, file dialogs and previews are the host's real dialogs, answered by clicking them.
// Made in the scenario's own process before anything runs: it makes the Qt application, and
// the thread that makes it is the GUI thread and the runner's.
#pragma once

#include <memory>

#include "scenario_runner/driver.h"

namespace scenario {

std::unique_ptr<Driver> makeDesktopDriver();

}  // namespace scenario
