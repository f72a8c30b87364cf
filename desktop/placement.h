// Where the desktop host puts a window that the program gave a place of its own (restored
// from the INI file, or moved by the program): the place is kept only where the user can
// reach the window, and no window is larger than the screen. A monitor since unplugged or a
// hand-edited file must never put a window out of reach, nor make one too large to draw.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace desktop {

// How much of a window's top edge (its title bar) must lie inside the room, across, and how
// much of the room must lie below it, for the user to take hold of the window.
constexpr int kReachable = 32;

// `size` cut down to `largest` in each direction; an empty `largest` cuts nothing.
QSize notLarger(const QSize& size, const QSize& largest);

// True when the window's top edge lies in `room` for kReachable pixels across (all of a
// narrower window), with kReachable pixels of the room below it.
bool reachable(const QRect& window, const QRect& room);

// `wanted` with its size cut to `largest` (to the room's own size when `largest` is empty), in
// the first of `rooms` where it is then reachable; nothing when it is reachable in none, and
// the window opens at its first position instead.
std::optional<QRect> fitted(const QRect& wanted, const QList<QRect>& rooms,
                            const QSize& largest = {});

}  // namespace desktop
