// Buttons and check boxes: a press is the control's Accepted.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "desktop/control_kind.h"
#include "desktop/desktop_host.h"

namespace desktop {

namespace rw = rt::window;

namespace {

// Any colour whose lightness is under 128 counts as dark, on Qt's 0 to 255 scale. For example,
// lightness 100 is dark and 200 is not. An invalid colour is never dark.
bool isDark(const QColor& color) { return color.isValid() && color.lightness() < 128; }

// A check box is on when the program's value is set ("1", "Yes") or it is selected.
bool checkedOf(const rw::ControlState& state) {
  // A nonzero selection checks the box whatever the value is. Otherwise the box is on for any
  // non-empty value except "0": "1" and "Yes" are on, while "" and "0" are off.
  if (state.selected != 0) return true;
  return !state.value.empty() && state.value != "0";
}

// The number is copied into the lambda, but the site is captured by reference, so the site must
// outlive the widget. Using the widget as context makes Qt drop the connection when the widget is
// destroyed.
void connectPress(ControlSite& site, ControlWidget& control) {
  const int number = control.def->number;
  QObject::connect(static_cast<QAbstractButton*>(control.widget), &QAbstractButton::clicked,
                   control.widget,
                   [&site, number] { sendInput(site, rw::Input::Kind::Press, number); });
}

QWidget* makeButton(ControlSite&, ControlWidget& control, QWidget* container) {
  const rw::ControlDef& def = *control.def;
  // A toolbar button takes no focus, so pressing it leaves keyboard focus where it was.
  if (control.onToolbar) {
    auto* button = new QToolButton(container);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  }
  auto* button = new QPushButton(container);
  button->setFlat(def.flat);
  return button;
}

void applyButton(ControlSite& site, ControlWidget& control, const rw::ControlState& state,
                 const rw::ControlState* previous, bool) {
  auto* button = static_cast<QAbstractButton*>(control.widget);
  // With no previous state (the first apply), text and icon are always set. After that they are
  // set only when they differ.
  const bool newText = !previous || previous->text != state.text;
  const bool newIcon = !previous || previous->icon != state.icon;
  if (newText) button->setText(qs(state.text));
  if (newIcon) {
    const QIcon& icon = site.host().icon(state.icon);
    button->setIcon(icon);
    if (!icon.isNull()) {
      // The icon as large as the button's height lets, up to the size it was drawn at.
      const int side =
          std::max(8, std::min(control.onToolbar ? 20 : 24, control.widget->height() - 6));
      // For example, a 40-pixel-high push button gets 24 (the cap), and a 10-pixel one gets max(8,
      // 4) = 8.
      button->setIconSize(QSize(side, side));
    }
  }
  // The toolbar is told only when this toolbar button's text or icon was actually reset.
  if (control.onToolbar && (newText || newIcon)) site.toolbarTextChanged();
}

void buttonColors(ControlSite& site, ControlWidget& control, const rw::Colors& colors) {
  // A fresh palette is built on every call, so a colour dropped from colors returns to the default
  // instead of keeping its old value.
  QPalette palette;
  const QColor text = toColor(colors.text);
  const QColor background = toColor(colors.background);
  if (control.onToolbar) {
    // On the toolbar a button without colours of its own takes a text that stands out from
    // the fill, and a hover panel a shade off it.
    const QColor fill =
        site.toolbarFill().isValid() ? site.toolbarFill() : palette.color(QPalette::Window);
    const QColor ink = text.isValid() ? text : isDark(fill) ? QColor(Qt::white) : QColor(Qt::black);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::WindowText, ink);
    // For example, a dark fill gives a button colour lighter(160) than the fill, and a light fill
    // gives darker(115).
    palette.setColor(QPalette::Button, background.isValid() ? background
                                       : isDark(fill)       ? fill.lighter(160)
                                                            : fill.darker(115));
  } else {
    if (text.isValid()) palette.setColor(QPalette::ButtonText, text);
    if (background.isValid()) palette.setColor(QPalette::Button, background);
  }
  control.widget->setPalette(palette);
  control.widget->setAutoFillBackground(false);
}

QWidget* makeCheck(ControlSite&, ControlWidget&, QWidget* container) {
  return new QCheckBox(container);
}

void applyCheck(ControlSite&, ControlWidget& control, const rw::ControlState& state,
                const rw::ControlState* previous, bool) {
  auto* check = static_cast<QCheckBox*>(control.widget);
  if (!previous || previous->text != state.text) check->setText(qs(state.text));
  // The check state is set on every apply, since selected or value may change without any change
  // to the text.
  check->setChecked(checkedOf(state));
}

void checkColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  plainColors(control.widget, colors);
}

}  // namespace

// Buttons and check boxes share connectPress, so a click on either sends Press with the control's
// number.
const ControlKind kButtonKind{
    .make = makeButton,
    .connect = connectPress,
    .apply = applyButton,
    .colors = buttonColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};
const ControlKind kCheckKind{
    .make = makeCheck,
    .connect = connectPress,
    .apply = applyCheck,
    .colors = checkColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};

}  // namespace desktop
