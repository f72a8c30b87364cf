// What only shows and takes no input: prompts and display strings, images, boxes, lines, the
// progress bar and a bare panel.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "desktop/control_kind.h"
#include "desktop/desktop_host.h"
#include "desktop/file_dialog.h"

namespace desktop {

namespace rw = rt::window;
using rw::ControlType;

namespace {

// A prompt's '&' marks its mnemonic; "&&" is an ampersand.
QString labelText(const std::string& text) {
  QString out;
  const QString in = qs(text);
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == QLatin1Char('&')) {
      if (i + 1 < in.size() && in[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += in[i];
  }
  return out;
}

void applyNothing(ControlSite&, ControlWidget&, const rw::ControlState&, const rw::ControlState*,
                  bool) {}

void staticColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  plainColors(control.widget, colors);
}

// Where a text stands across its place: `set align "center"` or "right" in the structure, else
// at the left.
Qt::Alignment horizontalAlignment(const rt::window::ControlDef& def) {
  const auto align = def.extra.find("align");
  if (align == def.extra.end()) return Qt::AlignLeft;
  if (align->second == "center") return Qt::AlignHCenter;
  if (align->second == "right") return Qt::AlignRight;
  return Qt::AlignLeft;
}

QWidget* makeLabel(ControlSite&, ControlWidget& control, QWidget* container) {
  auto* label = new QLabel(container);
  label->setTextFormat(Qt::PlainText);
  // A label one line high centres its line, as the entry beside it does.
  const bool oneLine = control.def->at.height <= 12;
  label->setAlignment(horizontalAlignment(*control.def) |
                      (oneLine ? Qt::AlignVCenter : Qt::AlignTop));
  label->setWordWrap(!oneLine);
  return label;
}

void applyLabel(ControlSite&, ControlWidget& control, const rw::ControlState& state,
                const rw::ControlState*, bool) {
  auto* label = static_cast<QLabel*>(control.widget);
  // A string bound to a value shows the value; one without shows its own text.
  const bool bound = control.def->type == ControlType::String && !control.def->picture.empty();
  const QString text = labelText(bound || !state.value.empty() ? state.value : state.text);
  if (label->text() != text) label->setText(text);
}

QWidget* makeImage(ControlSite&, ControlWidget&, QWidget* container) {
  auto* image = new QLabel(container);
  image->setScaledContents(true);
  return image;
}

// An image shows a file the program names in its value (a photo, from the working folder when
// the path is relative), else an image linked into the program. A photo keeps its proportions.
void applyImage(ControlSite& site, ControlWidget& control, const rw::ControlState& state,
                const rw::ControlState* previous, bool) {
  if (previous && previous->icon == state.icon && previous->text == state.text &&
      previous->value == state.value)
    return;
  auto* label = static_cast<QLabel*>(control.widget);
  if (!state.value.empty()) {
    label->setScaledContents(false);
    label->setAlignment(Qt::AlignCenter);
    showPhoto(label, qs(state.value), label->size());
    return;
  }
  label->setScaledContents(true);
  showPhoto(label, {}, {});  // a photo still being read no longer shows
  const std::string& path = !state.icon.empty() ? state.icon : state.text;
  label->setPixmap(site.host().pixmap(path));
}

QWidget* makeBox(ControlSite&, ControlWidget& control, QWidget* container) {
  QWidget* widget = nullptr;
  if (!control.def->text.empty()) {
    widget = new QGroupBox(container);
  } else {
    auto* box = new QFrame(container);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    widget = box;
  }
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

void applyBox(ControlSite&, ControlWidget& control, const rw::ControlState& state,
              const rw::ControlState* previous, bool) {
  if (auto* group = qobject_cast<QGroupBox*>(control.widget);
      group && (!previous || previous->text != state.text)) {
    group->setTitle(qs(state.text));
  }
}

QWidget* makeLine(ControlSite&, ControlWidget& control, QWidget* container) {
  const rw::Rect& at = control.def->at;
  auto* line = new QFrame(container);
  const bool across = at.width >= at.height;
  line->setFrameStyle((across ? QFrame::HLine : QFrame::VLine) | QFrame::Plain);
  // A line is drawn 0 units thick: it takes the one pixel it needs to show at all.
  if (across)
    line->setMinimumHeight(1);
  else
    line->setMinimumWidth(1);
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  return line;
}

QWidget* makeProgress(ControlSite&, ControlWidget&, QWidget* container) {
  auto* bar = new QProgressBar(container);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  return bar;
}

void applyProgress(ControlSite&, ControlWidget& control, const rw::ControlState& state,
                   const rw::ControlState*, bool) {
  static_cast<QProgressBar*>(control.widget)->setValue(std::clamp(state.progress, 0, 100));
}

void progressColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  QPalette palette;
  const QColor text = toColor(colors.text);
  const QColor background = toColor(colors.background);
  if (text.isValid()) palette.setColor(QPalette::Highlight, text);
  if (background.isValid()) {
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
  }
  control.widget->setPalette(palette);
  control.widget->setAutoFillBackground(false);
}

QWidget* makePanel(ControlSite&, ControlWidget&, QWidget* container) {
  auto* panel = new QWidget(container);
  panel->setAutoFillBackground(true);
  return panel;
}

}  // namespace

const ControlKind kLabelKind{
    .make = makeLabel,
    .connect = nullptr,
    .apply = applyLabel,
    .colors = staticColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};
const ControlKind kImageKind{
    .make = makeImage,
    .connect = nullptr,
    .apply = applyImage,
    .colors = staticColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};
const ControlKind kBoxKind{
    .make = makeBox,
    .connect = nullptr,
    .apply = applyBox,
    .colors = staticColors,
    .filter = nullptr,
    .beneath = true,
    .readOnlyDisables = false,
};
const ControlKind kLineKind{
    .make = makeLine,
    .connect = nullptr,
    .apply = applyNothing,
    .colors = staticColors,
    .filter = nullptr,
    .beneath = true,
    .readOnlyDisables = false,
};
const ControlKind kProgressKind{
    .make = makeProgress,
    .connect = nullptr,
    .apply = applyProgress,
    .colors = progressColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};
const ControlKind kPlainPanelKind{
    .make = makePanel,
    .connect = nullptr,
    .apply = applyNothing,
    .colors = staticColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};

}  // namespace desktop
