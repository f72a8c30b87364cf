/*
 * Draws a status-bar zone's text cut to its contents width with an ellipsis, and shows the whole
 * text as a tool tip only while elided() finds it cut, measuring with the same font and rectangle.
 */
#include "desktop/status_zone.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QSizePolicy>
#include <QToolTip>

namespace desktop {

StatusZone::StatusZone(int width, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setContentsMargins(2, 0, 2, 0);
  // The text's length never asks the status bar for room.
  if (width > 0) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  } else {
    // Ignored lets the status bar's stretch alone size the zone.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
}

bool StatusZone::elided() const {
  return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool StatusZone::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  if (elided()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
  } else {
    // The text fits, so no tip shows; returning true keeps QLabel's own tip from showing.
    QToolTip::hideText();
    event->ignore();
  }
  return true;
}

void StatusZone::paintEvent(QPaintEvent* event) {
  // QFrame's paint rather than QLabel's, so the label's uncut text is never drawn.
  QFrame::paintEvent(event);  // the sunken panel
  QPainter painter(this);
  const QRect room = contentsRect();
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

}  // namespace desktop
