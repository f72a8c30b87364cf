// What the desktop host needs to turn the runtime's window descriptions into Qt terms: colours,
// fonts, dialog units, linked images, list column alignments and key codes. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>

#include "runtime/host.h"
#include "runtime/window/structure.h"

class QKeyEvent;

namespace desktop {

// A message box's buttons in the runtime's terms and in Qt's; NoButton / kButtonNone for one
// the other side has not.
QMessageBox::StandardButton qtButton(rt::Button button);
rt::Button ourButton(QMessageBox::StandardButton button);
// Every button a message box can have, in the order boxes show them.
inline constexpr rt::Button kBoxButtons[] = {rt::kButtonOk,    rt::kButtonYes,   rt::kButtonNo,
                                             rt::kButtonAbort, rt::kButtonRetry, rt::kButtonIgnore,
                                             rt::kButtonCancel};

inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A blue-green-red number as a colour; an invalid colour for kDefaultColor (or anything that
// is not a plain colour), which means "leave the platform's colour".
QColor toColor(int bgr);

// The free font that stands in for a font named for another desktop ("Microsoft Sans Serif",
// "Segoe UI" ...): Liberation Sans when installed, else DejaVu Sans. Other names are kept.
QString fontFamily(const std::string& name);
// `base` changed by what `font` sets: family, point size, bold, italic.
QFont makeFont(const rt::window::Font& font, const QFont& base);

// Dialog units of a font: a horizontal unit is a quarter of the average character width, a
// vertical unit an eighth of the character height.
struct DialogUnits {
  double x = 1.5;
  double y = 1.75;

  static DialogUnits of(const QFont& font);
  int toX(int units) const;
  int toY(int units) const;
  QRect toPixels(const rt::window::Rect& rect) const;
  int fromX(int pixels) const;
  int fromY(int pixels) const;
  rt::window::Rect fromPixels(const QRect& rect) const;
};

// Where a window of `size` opens that has no place of its own: centred in `room` (the screen's
// free area), and no larger than most of it, so that its edges and title bar stay in reach.
QRect openingPlace(QSize size, const QRect& room);

// A linked image by the path the program writes ("images\Back4.jpg", "WACLOSE.ICO"); a null
// pixmap or icon when there is none or it cannot be read.
QPixmap readPixmap(const std::string& path);
QIcon readIcon(const std::string& path);

// A list column's alignment letter (rt::window::ListColumn) as Qt aligns text: a decimal
// column ('D') is right-aligned.
Qt::Alignment alignmentOf(char letter);

// The runtime's key code of a key press (Shift adds kKeyShift, Ctrl kKeyCtrl); 0 for a key it
// does not name. A character key gives the key's number, never the character's.
int keyCode(const QKeyEvent& event);

}  // namespace desktop
