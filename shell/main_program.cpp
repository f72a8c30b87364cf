#include "shell/main_program.h"

#include <mutex>

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "framework/word_matcher.h"
#include "runtime/thread/threads.h"

namespace shell {

namespace {

std::mutex settingsLock;
std::string helpFileName;
std::string programIconName;

void setting(std::string& slot, const char* value) {
  std::lock_guard<std::mutex> guard(settingsLock);
  slot = value;
}

}  // namespace

std::string helpFile() {
  std::lock_guard<std::mutex> guard(settingsLock);
  return helpFileName;
}

std::string programIcon() {
  std::lock_guard<std::mutex> guard(settingsLock);
  return programIconName;
}

void mainProgram(const std::function<void()>& frame) {
  // Thread 1's own data (file structures, error status) is made by the thread start hook.
  setting(helpFileName, kHelpFile);
  // The error manager reaches each thread's own error status by itself.
  fw::FuzzyMatcher& matcher = fw::wordMatcher();
  matcher.reset();
  matcher.setOption(fw::FuzzyMatcher::kIgnoreCase, true);
  matcher.setOption(fw::FuzzyMatcher::kWordOnly, false);
  fw::iniManager().init(kIniFile);
  dict::DictionaryInit();
  setting(programIconName, kProgramIcon);
  frame();
  // The windows still open on other threads close down first and store their positions:
  // the INI manager must still be there to take them.
  rt::thread::endOtherThreads();
  // After a fatal error the process ends without the rest of the shutdown.
  if (rt::thread::halting()) return;
  fw::iniManager().update();
  fw::iniManager().kill();
  matcher.kill();
}

}  // namespace shell
