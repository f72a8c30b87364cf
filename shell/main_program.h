// The main program: start-up on thread 1, the frame procedure, shutdown.
#pragma once

#include <functional>
#include <string>

namespace shell {

// The program's fixed settings, named at start-up.
inline constexpr const char* kHelpFile = "crewlog.hlp";
inline constexpr const char* kIniFile = ".\\crewledger.INI";
inline constexpr const char* kProgramIcon = "images\\alarm2.ico";

// Runs on thread 1: readies the process-wide objects and thread 1's managers, runs `frame`
// until it returns, then shuts the INI manager down.
void mainProgram(const std::function<void()>& frame);

// The help file and program icon named at start-up.
std::string helpFile();
std::string programIcon();

// The frame procedure.
void Main();

}  // namespace shell
