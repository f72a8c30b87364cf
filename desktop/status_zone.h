// One zone of the frame's status bar. Its width is the one the frame gives it, never the width
// of its text, so that the zones stay where they are whatever a zone shows; a text longer than
// the zone ends in "..." and shows whole in a tool tip while the mouse rests on the zone. GUI
// thread only.
#pragma once

#include <QLabel>

namespace desktop {

class StatusZone final : public QLabel {
 public:
  // `width` in pixels; 0 for a zone that takes the room the others leave.
  StatusZone(int width, QWidget* parent);

  // True while the text is longer than the zone can show.
  bool elided() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace desktop
