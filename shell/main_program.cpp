#include "shell/main_program.h"

#include "dictionary/thread_data.h"
#include "framework/ini_manager.h"
#include "runtime/thread/threads.h"

namespace shell {

void mainProgram(const std::function<void()>& frame) {
  // Thread 1's own data (file structures, error status) is made by the thread start hook; the
  // error manager reaches each thread's own error status by itself.
  fw::iniManager().init(kIniFile);
  dict::DictionaryInit();
  frame();
  // The windows still open on other threads close down first and store their positions:
  // the INI manager must still be there to take them.
  rt::thread::endOtherThreads();
  // After a fatal error the process ends without the rest of the shutdown.
  if (rt::thread::halting()) return;
  fw::iniManager().update();
  fw::iniManager().kill();
}

}  // namespace shell
