/*
 * Keeps a window's wanted place only where the user can still take hold of it, trying each room in
 * turn with the size cut to fit first.
 */
#include "desktop/placement.h"

#include <algorithm>

namespace desktop {

QSize notLarger(const QSize& size, const QSize& largest) {
  if (largest.isEmpty()) return size;
  return size.boundedTo(largest);
}

bool reachable(const QRect& window, const QRect& room) {
  if (window.isEmpty() || room.isEmpty()) return false;
  // right() is the last pixel inside, so across + 1 is the shared width: x 100 to 399 over a room
  // starting at 0 gives 300.
  const int across = std::min(window.right(), room.right()) - std::max(window.left(), room.left());
  const int below = room.bottom() - window.top();
  return window.top() >= room.top() && below >= kReachable &&
         across + 1 >= std::min(kReachable, window.width());
}

std::optional<QRect> fitted(const QRect& wanted, const QList<QRect>& rooms, const QSize& largest) {
  for (const QRect& room : rooms) {
    const QRect cut(wanted.topLeft(),
                    notLarger(wanted.size(), largest.isEmpty() ? room.size() : largest));
    if (reachable(cut, room)) return cut;
  }
  return std::nullopt;
}

}  // namespace desktop
