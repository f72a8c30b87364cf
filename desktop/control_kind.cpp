/*
 * Maps each runtime control type to its row in the kind table and holds the helpers several kinds
 * share. The two colour helpers build a fresh palette, set only the roles whose colour converts to
 * a valid one, then install it; sendInput packs one Input and hands it to the site.
 */
#include "desktop/control_kind.h"

#include <QPalette>
#include <QWidget>

namespace desktop {

namespace rw = rt::window;
using rw::ControlType;

// Prompt and String share the label kind; a toolbar here is the plain panel.
const ControlKind& kindOf(ControlType type) {
  switch (type) {
    case ControlType::Toolbar:
      return kPlainPanelKind;
    case ControlType::List:
      return kListKind;
    case ControlType::Entry:
      return kEntryKind;
    case ControlType::Text:
      return kTextKind;
    case ControlType::Button:
      return kButtonKind;
    case ControlType::Prompt:
    case ControlType::String:
      return kLabelKind;
    case ControlType::Sheet:
      return kSheetKind;
    case ControlType::Tab:
      return kTabKind;
    case ControlType::Box:
      return kBoxKind;
    case ControlType::Line:
      return kLineKind;
    case ControlType::Image:
      return kImageKind;
    case ControlType::DropList:
      return kDropListKind;
    case ControlType::Option:
      return kOptionKind;
    case ControlType::Radio:
      return kRadioKind;
    case ControlType::Check:
      return kCheckKind;
    case ControlType::Progress:
      return kProgressKind;
  }
  // Reached only by a value outside the named enumerators, such as a cast integer: it is shown as
  // a plain panel.
  return kPlainPanelKind;
}

void plainColors(QWidget* widget, const rw::Colors& colors) {
  // A fresh palette starts from the defaults, so a colour left out goes back to the default rather
  // than keeping one set before.
  QPalette palette;
  const QColor text = toColor(colors.text);
  const QColor background = toColor(colors.background);
  if (text.isValid()) palette.setColor(QPalette::WindowText, text);
  if (background.isValid()) {
    palette.setColor(QPalette::Window, background);
    // A button (a radio, a check box) fills with its button colour, not the window's.
    palette.setColor(widget->backgroundRole(), background);
  }
  widget->setPalette(palette);
  // The background is filled only when one is given; otherwise what lies beneath shows through.
  widget->setAutoFillBackground(background.isValid());
}

void fieldColors(QWidget* widget, const rw::Colors& colors) {
  QPalette palette;
  const struct {
    QPalette::ColorRole role;
    int color;
  } roles[] = {
      {QPalette::Text, colors.text},
      {QPalette::Base, colors.background},
      {QPalette::HighlightedText, colors.selectedText},
      {QPalette::Highlight, colors.selectedBackground},
  };
  for (const auto& [role, bgr] : roles) {
    const QColor color = toColor(bgr);
    if (color.isValid()) palette.setColor(role, color);
  }
  widget->setPalette(palette);
  // The field draws its own Base, so the window fill stays off.
  widget->setAutoFillBackground(false);
}

// Row defaults to 0; a drop list sends its index plus one, so its rows count from 1.
void sendInput(ControlSite& site, rw::Input::Kind kind, int control, int row) {
  rw::Input input;
  input.kind = kind;
  input.control = control;
  input.row = row;
  site.send(input);
}

}  // namespace desktop
