// Crew Ledger on the desktop: the Qt event loop on the OS main thread, the program on its own
// threads.
#include <QApplication>
#include <QMetaObject>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "desktop/desktop_host.h"
#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "members/procedures.h"
#include "runtime/host.h"
#include "runtime/regional.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  // Only the program ends the program: a last window closing (a message box shown before the
  // frame) must not stop the event loop under it.
  QApplication::setQuitOnLastWindowClosed(false);

  // The short date and the time follow the user's regional settings (the locale's LC_TIME); a
  // locale the system does not have keeps US English.
  if (auto regional = rt::localeFormats("")) rt::setRegionalFormats(std::move(*regional));

  desktop::DesktopHost host;
  rt::setHost(&host);
  dict::installThreadHooks();
  members::registerProcedures();
  exercises::registerProcedures();

  bool started = true;
  std::thread program;
  try {
    program = std::thread([&started] {
      started = rt::thread::runMain([] { shell::mainProgram(shell::Main); });
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "crewledger: cannot start the program: %s\n", error.what());
    rt::setHost(nullptr);
    return 1;
  }
  QApplication::exec();
  program.join();
  rt::setHost(nullptr);
  if (!started) {
    std::fprintf(stderr, "crewledger: cannot start the main program's thread\n");
    return 1;
  }
  return 0;
}
