// scenario-runner [--keep] FILE...: runs each scenario on the real program in a fresh working
// folder and prints a transcript; exits 0 only when every scenario passed.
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
#include "scenario_runner/script.h"
#include "scenario_runner/session.h"

namespace {

// Exit codes of a scenario's process.
constexpr int kPassed = 0;
constexpr int kFailed = 10;
constexpr int kUnusable = 11;  // the file could not be read, or the folder not made
// A scenario whose process is still alive after this long is stopped by its alarm.
constexpr unsigned kScenarioSeconds = 300;

void print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The body of a scenario's process. Never returns.
[[noreturn]] void runScenario(const std::string& name, const std::string& path, bool keep) {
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
  print("== scenario " + name);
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
  auto* session = new scenario::Session(scenario::Options{});
  const bool passed = session->run(script);
  if (!keep && !session->hung()) {
    if (chdir("/") != 0 ||
        std::filesystem::remove_all(pattern, ec) == static_cast<std::uintmax_t>(-1))
      print("   (the working folder " + pattern + " could not be removed)");
  }
  std::fflush(stdout);
  std::_Exit(passed ? kPassed : kFailed);
}

// Runs one scenario in a child process; true when it passed.
bool runInChild(const std::string& name, const std::string& path, bool keep) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    print("== FAIL " + name + ": cannot start its process: " + std::strerror(errno));
    return false;
  }
  if (child == 0) runScenario(name, path, keep);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    print("== FAIL " + name + ": lost its process: " + std::strerror(errno));
    return false;
  }
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == kPassed) return true;
    if (code == kFailed || code == kUnusable) return false;
    if (code == fw::kFatalExitCode) {
      print("== FAIL " + name + ": the program ended its process after a fatal message (exit " +
            std::to_string(code) + "); the transcript above shows the message");
    } else {
      print("== FAIL " + name + ": the scenario's process exited with " + std::to_string(code));
    }
    return false;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    print("== FAIL " + name + ": the scenario's process died of signal " + std::to_string(sig) +
          " (" + strsignal(sig) + ")" + (sig == SIGALRM ? ": it ran out of time" : ""));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (arg == "--help" || arg == "-h") {
      print(
          "usage: scenario-runner [--keep] FILE...\n"
          "  runs each scenario on the program in a fresh working folder;\n"
          "  --keep leaves the working folders in place; see docs/scenarios.md");
      return 0;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fputs("usage: scenario-runner [--keep] FILE...\n", stderr);
    return 2;
  }
  int passed = 0, failed = 0;
  for (const std::string& file : files) {
    // The child enters its own folder: a relative path must not depend on that.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(file, ec).string();
    (runInChild(file, ec ? file : path, keep) ? passed : failed)++;
  }
  print("scenarios: " + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}
