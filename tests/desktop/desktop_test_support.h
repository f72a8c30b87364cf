// What the desktop tests share: letting the GUI thread work until something holds, and where
// screenshots go.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string_view>

namespace desktoptest {

// Lets the GUI thread work until `done` holds; false when it never did within a generous
// limit (a hang is a failure, not a wait forever).
inline bool pumpUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

// Waits a while for `widget` to take input, as a user waits for a window whose thread is still
// busy (after a form closes, its list takes input once its thread has it back): a click before
// then meets a disabled window and is lost. A widget kept disabled is clicked all the same.
inline void awaitEnabled(QWidget* widget) {
  QDeadlineTimer deadline(5000);
  while (!widget->isEnabled() && !deadline.hasExpired()) QTest::qWait(5);
}

// A screenshot's path in the build folder of the desktop tests.
inline QString screenshotPath(std::string_view name) {
  return QStringLiteral(CREWLEDGER_SCREENSHOT_DIR "/") +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace desktoptest
