// Crew Ledger.
#include "dictionary/thread_data.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"

int main() {
  // Installed before runMain, so that the thread start hook makes thread 1's own data.
  dict::installThreadHooks();
  rt::thread::runMain([] { shell::mainProgram(shell::Main); });
  return 0;
}
