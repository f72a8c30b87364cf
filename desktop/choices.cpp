// Drop lists and option groups with their radios: a choice made goes back as its row (a drop
// list) or as a press of the radio.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "desktop/control_kind.h"
#include "runtime/window/list_format.h"

namespace desktop {

namespace rw = rt::window;

namespace {

// A closed drop list shows its choice in the whole height inside its frame. Designed lower
// than the style's own box for its font (9 dialog units), the style's padded field would cut
// the text's foot; there its descenders ("Rope Rescue") stand on the frame's inner edge and
// the text gives up the empty top of its line instead.
class DropList final : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int frame = style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, &option, this);
    const QFontMetrics metrics(font());
    const int centred = frame + (height() - 2 * frame - metrics.height()) / 2;
    field.setTop(std::min(centred, height() - frame - metrics.height()));
    field.setHeight(metrics.height());
    field.adjust(1, 0, -1, 0);
    style()->drawItemText(&painter, field, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          metrics.elidedText(currentText(), Qt::ElideRight, field.width()));
  }
};

// A drop list whose format heads its column shows that header above the rows it drops down.
QWidget* makeDropList(ControlSite&, ControlWidget& control, QWidget* container) {
  auto* box = new DropList(container);
  const std::vector<rw::ListColumn> columns = rw::parseListFormat(control.def->format);
  if (!columns.empty() && !columns.front().header.empty()) {
    auto* view = new QTreeView(box);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    box->setView(view);
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model())) {
      model->setHorizontalHeaderLabels({qs(columns.front().header)});
    }
    view->setHeaderHidden(false);
    QPalette palette = view->header()->palette();
    const QColor text = toColor(columns.front().headerText);
    const QColor background = toColor(columns.front().headerBackground);
    if (text.isValid()) palette.setColor(QPalette::ButtonText, text);
    if (background.isValid()) palette.setColor(QPalette::Button, background);
    view->header()->setPalette(palette);
  }
  return box;
}

void connectDropList(ControlSite& site, ControlWidget& control) {
  const int number = control.def->number;
  auto* box = static_cast<QComboBox*>(control.widget);
  QObject::connect(box, &QComboBox::activated, box, [&site, number](int index) {
    if (index < 0) return;
    sendInput(site, rw::Input::Kind::Select, number, index + 1);
  });
}

// A drop list shows the first column of the rows the program sent, else its fixed choices.
void fillDropList(QComboBox* box, const ControlWidget& control) {
  box->clear();
  if (control.rows) {
    for (std::size_t row = 0; row < control.rows->size(); ++row) {
      box->addItem(qs(control.rows->cell(row, 0)));
    }
  } else {
    for (const std::string& choice : control.def->choices) box->addItem(qs(choice));
  }
}

void applyDropList(ControlSite&, ControlWidget& control, const rw::ControlState& state,
                   const rw::ControlState* previous, bool dirty) {
  auto* box = static_cast<QComboBox*>(control.widget);
  const bool newRows = !previous || control.rows != state.rows;
  if (newRows) {
    control.rows = state.rows;
    fillDropList(box, control);
  }
  if (newRows || dirty || !previous || previous->selected != state.selected ||
      previous->value != state.value) {
    int index = state.selected - 1;
    if (index < 0 && !state.value.empty()) index = box->findText(qs(state.value));
    box->setCurrentIndex(index < box->count() ? index : -1);
  }
  if (!previous || previous->readOnly != state.readOnly) box->setEnabled(!state.readOnly);
}

void dropListColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  fieldColors(control.widget, colors);
  // The closed box is drawn as a button: it takes the field's colours too.
  QPalette palette = control.widget->palette();
  const QColor text = toColor(colors.text);
  const QColor background = toColor(colors.background);
  if (text.isValid()) palette.setColor(QPalette::ButtonText, text);
  if (background.isValid()) palette.setColor(QPalette::Button, background);
  control.widget->setPalette(palette);
  // The rows dropped down take the field's colours too (white on 292929 in the dark forms).
  QAbstractItemView* view = static_cast<QComboBox*>(control.widget)->view();
  QPalette rows = view->palette();
  if (text.isValid()) rows.setColor(QPalette::Text, text);
  if (background.isValid()) rows.setColor(QPalette::Base, background);
  const QColor selected = toColor(colors.selectedBackground);
  if (selected.isValid()) rows.setColor(QPalette::Highlight, selected);
  view->setPalette(rows);
}

QWidget* makeOption(ControlSite&, ControlWidget& control, QWidget* container) {
  QWidget* widget = nullptr;
  if (!control.def->text.empty()) {
    widget = new QGroupBox(container);
  } else {
    widget = new QWidget(container);
  }
  control.group = new QButtonGroup(widget);
  control.group->setExclusive(true);
  return widget;
}

void applyOption(ControlSite& site, ControlWidget& control, const rw::ControlState& state,
                 const rw::ControlState* previous, bool) {
  if (auto* group = qobject_cast<QGroupBox*>(control.widget);
      group && (!previous || previous->text != state.text)) {
    group->setTitle(qs(state.text));
  }
  // Which radio is on: the option's choice by number, or by value.
  if (!control.group) return;
  const QList<QAbstractButton*> radios = control.group->buttons();
  for (qsizetype i = 0; i < radios.size(); ++i) {
    const ControlWidget* radio = site.find(site.numberOf(radios[i]));
    bool on = state.selected == i + 1;
    if (state.selected == 0 && !state.value.empty() && radio) {
      const std::string& value =
          radio->def->choices.empty() ? radio->def->text : radio->def->choices.front();
      on = value == state.value;
    }
    const QSignalBlocker blockRadio(radios[i]);
    radios[i]->setChecked(on);
  }
}

// A radio whose disc the style would fill white on a dark ground, where white reads as
// chosen: its disc is filled with the ground it stands on, ringed in the dark windows' border
// grey, and marked with the radio's text colour when chosen. Elsewhere the style draws it.
class Radio final : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

  // An invalid fill leaves the disc to the style.
  void setDisc(QColor fill, QColor mark) {
    fill_ = fill;
    mark_ = mark;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!fill_.isValid()) {
      QRadioButton::paintEvent(event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton part = option;
    part.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    const qreal side = std::min(part.rect.width(), part.rect.height()) - 1;
    QRectF disc(0, 0, side, side);
    disc.moveCenter(QRectF(part.rect).center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isEnabled() ? kRing : kRing.darker(150), 1));
    painter.setBrush(fill_);
    painter.drawEllipse(disc);
    if (isChecked()) {
      painter.setPen(Qt::NoPen);
      QColor mark = mark_;
      if (!isEnabled()) mark.setAlpha(128);
      painter.setBrush(mark);
      painter.drawEllipse(disc.adjusted(side * 0.3, side * 0.3, -side * 0.3, -side * 0.3));
    }
    painter.restore();
    part.rect = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    painter.drawControl(QStyle::CE_RadioButtonLabel, part);
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(option);
      focus.rect = style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, this);
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }

 private:
  static inline const QColor kRing{0x85, 0x85, 0x85};

  QColor fill_;
  QColor mark_;
};

QWidget* makeRadio(ControlSite& site, ControlWidget& control, QWidget* container) {
  auto* radio = new Radio(container);
  radio->setAutoExclusive(false);
  if (ControlWidget* option = site.find(control.def->parent); option && option->group) {
    option->group->addButton(radio);
  }
  return radio;
}

void connectRadio(ControlSite& site, ControlWidget& control) {
  const int number = control.def->number;
  QObject::connect(static_cast<QAbstractButton*>(control.widget), &QAbstractButton::clicked,
                   control.widget,
                   [&site, number] { sendInput(site, rw::Input::Kind::Press, number); });
}

void applyRadio(ControlSite&, ControlWidget& control, const rw::ControlState& state,
                const rw::ControlState* previous, bool) {
  if (!previous || previous->text != state.text) {
    static_cast<QRadioButton*>(control.widget)->setText(qs(state.text));
  }
}

void groupColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  plainColors(control.widget, colors);
}

// A radio's text lighter than the ground it stands on (its own background, else the window's)
// is a dark window's: its disc is drawn dark.
void radioColors(ControlSite& site, ControlWidget& control, const rw::Colors& colors) {
  plainColors(control.widget, colors);
  QColor ground = toColor(colors.background);
  if (!ground.isValid()) ground = site.windowBackground();
  const QColor text = toColor(colors.text);
  const bool dark = ground.isValid() && text.isValid() && text.lightness() > ground.lightness();
  static_cast<Radio*>(control.widget)->setDisc(dark ? ground : QColor(), text);
}

}  // namespace

const ControlKind kDropListKind{
    .make = makeDropList,
    .connect = connectDropList,
    .apply = applyDropList,
    .colors = dropListColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = true,
};
const ControlKind kOptionKind{
    .make = makeOption,
    .connect = nullptr,
    .apply = applyOption,
    .colors = groupColors,
    .filter = nullptr,
    .beneath = true,
    .readOnlyDisables = false,
};
const ControlKind kRadioKind{
    .make = makeRadio,
    .connect = connectRadio,
    .apply = applyRadio,
    .colors = radioColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};

}  // namespace desktop
