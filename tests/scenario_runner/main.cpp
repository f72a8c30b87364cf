// scenario-runner [--host headless|desktop] [--keep] FILE...: runs each scenario on the real
// program in a fresh working folder and prints a transcript; exits 0 only when every scenario
// passed. `--host desktop` runs the program on the Qt desktop host (offscreen unless told
// otherwise), every action real Qt input and every expectation read from the widgets; a
// scenario that says it cannot run there is skipped (exit 77 when every file was).
//
// Each scenario runs in a child process of its own: a fatal message ends the program's whole
// process, and one scenario must neither take the others down nor leave them its threads,
// globals or working folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/error_manager.h"
#include "scenario_runner/desktop_driver.h"
#include "scenario_runner/driver.h"
#include "scenario_runner/script.h"
#include "scenario_runner/session.h"

namespace {

// Exit codes of a scenario's process.
constexpr int kPassed = 0;
constexpr int kFailed = 10;
constexpr int kUnusable = 11;  // the file could not be read, or the folder not made
constexpr int kSkipped = 77;   // not run on this host (CTest's skip code)
// A scenario whose process is still alive after this long is stopped by its alarm.
constexpr unsigned kScenarioSeconds = 300;

void print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

enum class HostKind { Headless, Desktop };

// The body of a scenario's process. Never returns.
[[noreturn]] void runScenario(const std::string& name, const std::string& path, bool keep,
                              HostKind hostKind) {
  alarm(kScenarioSeconds);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in.is_open()) text << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    print("== FAIL " + name + ": cannot read " + path + ": " + std::strerror(errno));
    std::_Exit(kUnusable);
  }
  std::vector<std::string> errors;
  const scenario::Script script = scenario::parseScript(name, text.str(), &errors);
  print("== scenario " + name + (hostKind == HostKind::Desktop ? " (desktop)" : ""));
  if (hostKind == HostKind::Desktop && !script.notOnDesktop.empty()) {
    print("== SKIP " + name + ": not on the desktop: " + script.notOnDesktop);
    std::_Exit(kSkipped);
  }
  if (!errors.empty()) {
    for (const std::string& e : errors) print("    FAIL " + e);
    print("== FAIL " + name + ": the file has " + std::to_string(errors.size()) + " mistake(s)");
    std::_Exit(kFailed);
  }

  std::error_code ec;
  std::string pattern =
      (std::filesystem::temp_directory_path(ec) / "crewledger-scenario-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    print("== FAIL " + name + ": cannot make a working folder: " + std::strerror(errno));
    std::_Exit(kUnusable);
  }
  print("   working folder " + pattern + (keep ? " (kept)" : ""));

  // Left without destruction: after a hang its program threads still run, and the process
  // ends here either way.
  auto* session = new scenario::Session(scenario::Options{}, hostKind == HostKind::Desktop
                                                                 ? scenario::makeDesktopDriver()
                                                                 : scenario::makeHeadlessDriver());
  const bool passed = session->run(script);
  if (!keep && !session->hung()) {
    if (chdir("/") != 0 ||
        std::filesystem::remove_all(pattern, ec) == static_cast<std::uintmax_t>(-1))
      print("   (the working folder " + pattern + " could not be removed)");
  }
  std::fflush(stdout);
  std::_Exit(passed ? kPassed : kFailed);
}

enum class Result { Passed, Failed, Skipped };

// Runs one scenario in a child process.
Result runInChild(const std::string& name, const std::string& path, bool keep, HostKind host) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    print("== FAIL " + name + ": cannot start its process: " + std::strerror(errno));
    return Result::Failed;
  }
  if (child == 0) runScenario(name, path, keep, host);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    print("== FAIL " + name + ": lost its process: " + std::strerror(errno));
    return Result::Failed;
  }
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == kPassed) return Result::Passed;
    if (code == kSkipped) return Result::Skipped;
    if (code == kFailed || code == kUnusable) return Result::Failed;
    if (code == fw::kFatalExitCode) {
      print("== FAIL " + name + ": the program ended its process after a fatal message (exit " +
            std::to_string(code) + "); the transcript above shows the message");
    } else {
      print("== FAIL " + name + ": the scenario's process exited with " + std::to_string(code));
    }
    return Result::Failed;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    print("== FAIL " + name + ": the scenario's process died of signal " + std::to_string(sig) +
          " (" + strsignal(sig) + ")" + (sig == SIGALRM ? ": it ran out of time" : ""));
  }
  return Result::Failed;
}

constexpr const char* kUsage =
    "usage: scenario-runner [--host headless|desktop] [--keep] FILE...\n";

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  HostKind host = HostKind::Headless;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (arg == "--host" && i + 1 < argc &&
               (std::string(argv[i + 1]) == "headless" || std::string(argv[i + 1]) == "desktop")) {
      host = std::string(argv[++i]) == "desktop" ? HostKind::Desktop : HostKind::Headless;
    } else if (arg == "--help" || arg == "-h") {
      print(std::string(kUsage) +
            "  runs each scenario on the program in a fresh working folder, on the headless\n"
            "  host (the default) or the Qt desktop host; --keep leaves the working folders in\n"
            "  place; see docs/scenarios.md");
      return 0;
    } else if (arg.starts_with("--")) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int passed = 0, failed = 0, skipped = 0;
  for (const std::string& file : files) {
    // The child enters its own folder: a relative path must not depend on that.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(file, ec).string();
    switch (runInChild(file, ec ? file : path, keep, host)) {
      case Result::Passed:
        ++passed;
        break;
      case Result::Failed:
        ++failed;
        break;
      case Result::Skipped:
        ++skipped;
        break;
    }
  }
  print("scenarios: " + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed" +
        (skipped > 0 ? ", " + std::to_string(skipped) + " not run on the desktop" : ""));
  if (failed > 0) return 1;
  return passed == 0 && skipped > 0 ? kSkipped : 0;
}
