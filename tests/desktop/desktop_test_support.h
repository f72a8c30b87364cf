// What the desktop tests share: letting the GUI thread work until something holds, and where
// screenshots go.
#pragma once

#include <QDeadlineTimer>
#include <QMdiSubWindow>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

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

// Shoots a sub-window with its client made `client` large, once its controls stand where the
// window's resizer laid them out for that size, then gives it back its size. False when the
// controls never moved or the picture could not be saved.
inline bool shootResized(QMdiSubWindow* sub, QSize client, std::string_view name) {
  QWidget* inside = sub->widget();
  const QSize before = sub->size();
  std::vector<QRect> places;
  const QList<QWidget*> controls = inside->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : controls) places.push_back(w->geometry());
  sub->resize(before + (client - inside->size()));
  const bool moved = pumpUntil([&] {
    for (qsizetype i = 0; i < controls.size(); ++i)
      if (controls[i]->geometry() != places[static_cast<std::size_t>(i)]) return true;
    return false;
  });
  QTest::qWait(50);  // the last of the program's layout, painted
  const bool saved = sub->grab().save(screenshotPath(name));
  sub->resize(before);
  pumpUntil([&] {
    for (qsizetype i = 0; i < controls.size(); ++i)
      if (controls[i]->geometry() != places[static_cast<std::size_t>(i)]) return false;
    return true;
  });
  return moved && saved;
}

}  // namespace desktoptest
