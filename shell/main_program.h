// The main program: start-up on thread 1, the frame procedure, shutdown.
#pragma once

#include <functional>

namespace shell {

// The program's INI file, named at start-up.
inline constexpr const char* kIniFile = ".\\crewledger.INI";

// Runs on thread 1: readies the process-wide objects and thread 1's managers, runs `frame`
// until it returns, then shuts the INI manager down.
void mainProgram(const std::function<void()>& frame);

// The frame procedure.
void Main();

}  // namespace shell
