// The real program on the desktop host for a desktop test: it runs on a thread of its own in
// a fresh working folder, with every subsystem's procedures registered, while the test drives
// its widgets from the GUI thread; TearDown ends it through the frame's Exit.
//
// `HostT` is the host the program talks to: the desktop host itself, or a test's host around
// one (a `ForwardingHost` that overrides what it records). Everything here runs on the GUI
// thread (the test's), but the records a test writes, which go on program threads.
#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "desktop/desktop_host.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "framework/file_manager.h"
#include "members/procedures.h"
#include "runtime/clock.h"
#include "runtime/host.h"
#include "runtime/store/record.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/insert_record.h"
#include "support/temp_dir.h"

namespace desktoptest {

// The desktop host with a test's hand in it: every call goes on to the real desktop host, and a
// test overrides the calls it records or answers itself (a preview drawn to a PNG, say).
class ForwardingHost : public rt::Host {
 public:
  rt::Button showMessage(const rt::MessageBox& box) override { return desktop.showMessage(box); }
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override {
    desktop.showWindow(std::move(snapshot));
  }
  void closeWindow(int id) override { desktop.closeWindow(id); }
  bool printSetup() override { return desktop.printSetup(); }
  rt::PreviewAnswer showPreview(const rt::PreviewRequest& request) override {
    return desktop.showPreview(request);
  }
  void setBusy(bool busy) override { desktop.setBusy(busy); }
  int showPopup(const rt::PopupMenu& menu) override { return desktop.showPopup(menu); }
  rt::CalendarAnswer showCalendar(const rt::CalendarRequest& request) override {
    return desktop.showCalendar(request);
  }
  std::string documentsFolder() override { return desktop.documentsFolder(); }
  bool openDocument(const std::string& path) override { return desktop.openDocument(path); }
  rt::FileDialogAnswer chooseFile(const rt::FileDialogRequest& request) override {
    return desktop.chooseFile(request);
  }

  desktop::DesktopHost desktop;
};

// The widgets a running program's windows show.
inline desktop::DesktopHost& desktopOf(desktop::DesktopHost& host) { return host; }
inline desktop::DesktopHost& desktopOf(ForwardingHost& host) { return host.desktop; }

// A record written through its file's access manager, as a form would, before or while the
// program runs; on a program thread.
using testsupport::insertRecord;

template <typename HostT>
class RunningProgram : public ::testing::Test {
 public:
  void SetUp() override {
    rt::setHost(&host);
    dict::installThreadHooks();
    members::registerProcedures();
    exercises::registerProcedures();
  }
  void TearDown() override {
    if (program.joinable()) {
      press("Exit");
      if (!pumpUntil([&] { return ended.load(); })) {
        program.detach();
        ADD_FAILURE() << "the program did not end";
      } else {
        program.join();
      }
    }
    rt::setHost(nullptr);
    if (clockFrozen) rt::resetClock();
  }

  // The program's clock stands at that day and time until the test ends, so that dates and
  // report timers are the test's to decide.
  void freezeClock(int day, int time) {
    ASSERT_TRUE(rt::setClock(day, time, /*frozen=*/true));
    clockFrozen = true;
  }

  // Runs `work` on a program thread of its own and waits for it to end, letting the GUI work
  // meanwhile (and doing `meanwhile` first, for a test that answers what `work` shows).
  bool onProgramThread(const std::function<void()>& work,
                       const std::function<void()>& meanwhile = {}) {
    std::atomic<bool> done{false};
    if (rt::thread::start(
            [&] {
              work();
              done = true;
            },
            25000) == 0)
      return false;
    if (meanwhile) meanwhile();
    return pumpUntil([&] { return done.load(); });
  }

  // Writes the records on a thread of their own, then starts the program.
  bool startWith(const std::function<void()>& store) {
    std::thread([&store] {
      dict::DictionaryInit();
      store();
      dict::endThreadData();
    }).join();
    return start();
  }

  // Starts the program; false when its frame never showed.
  bool start() {
    program = std::thread([this] {
      rt::thread::runMain([] { shell::mainProgram(shell::Main); });
      ended = true;
    });
    return pumpUntil([&] { return toolbarButton("Exit") != nullptr; });
  }
  desktop::DesktopHost& desktopHost() { return desktopOf(host); }
  // The frame's shown toolbar button with that text; null when none shows.
  QToolButton* toolbarButton(const char* text) {
    QMainWindow* main = desktopHost().frame();
    if (!main) return nullptr;
    for (QToolButton* button : main->findChildren<QToolButton*>())
      if (button->isVisibleTo(main) && button->text() == QString::fromUtf8(text)) return button;
    return nullptr;
  }
  bool press(const char* text) {
    QToolButton* button = toolbarButton(text);
    if (!button) return false;
    // A user waits for a frame busy with a window of its own thread (the light scheme's)
    // before clicking: a click on the disabled toolbar is lost.
    clickWhenEnabled(button);
    return true;
  }
  // The shown child window with that title; null when none shows.
  QMdiSubWindow* child(const QString& title) {
    QMdiArea* area = desktopHost().documentArea();
    if (!area) return nullptr;
    for (QMdiSubWindow* sub : area->subWindowList())
      if (sub->isVisible() && sub->windowTitle() == title) return sub;
    return nullptr;
  }
  QMdiSubWindow* waitForChild(const QString& title) {
    QMdiSubWindow* found = nullptr;
    pumpUntil([&] { return (found = child(title)) != nullptr; });
    return found;
  }

  testsupport::TempDir folder;
  HostT host;
  std::atomic<bool> ended{false};
  std::thread program;
  bool clockFrozen = false;
};

}  // namespace desktoptest
