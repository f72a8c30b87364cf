// The real program on the desktop host for a desktop test: it runs on a thread of its own in
// a fresh working folder, with every subsystem's procedures registered, while the test drives
// its widgets from the GUI thread; TearDown ends it through the frame's Exit.
//
// `HostT` is the host the program talks to: the desktop host itself, or a test's host around
// one, for which the test declares `desktop::DesktopHost& desktopOf(HostT&)` beside it.
// Everything here runs on the GUI thread (the test's).
#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "desktop/desktop_host.h"
#include "desktop_test_support.h"
#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "members/procedures.h"
#include "runtime/host.h"
#include "runtime/thread/threads.h"
#include "shell/main_program.h"
#include "support/temp_dir.h"

namespace desktop {
inline DesktopHost& desktopOf(DesktopHost& host) { return host; }
}  // namespace desktop

namespace desktoptest {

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
    QTest::mouseClick(button, Qt::LeftButton);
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
};

}  // namespace desktoptest
