// Tab sheets and their tabs. A tab is a page of its sheet; what lies on it is placed on the
// window and shows while the tab is chosen (the window view decides, window_view.cpp).
#include <QEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "desktop/control_kind.h"

namespace desktop {

namespace rw = rt::window;

namespace {

// The smallest point size a sheet's tabs take to fit its width; below it tab texts get
// unreadable, and the texts are shortened instead.
constexpr qreal kSmallestTabPoints = 6.0;

// Every tab of a sheet stays in sight at the sheet's width, with no scroll arrows: a tab
// behind an arrow is one the user does not know is there. The tabs take the sheet's own font
// when they fit in it, else the largest smaller size in which they do.
class FittingTabs : public QTabWidget {
 public:
  explicit FittingTabs(QWidget* parent) : QTabWidget(parent) {
    setUsesScrollButtons(false);
    tabBar()->setElideMode(Qt::ElideRight);
  }
  void fit() {
    QTabBar* bar = tabBar();
    QFont font = this->font();
    const qreal designed = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    for (qreal points = designed;; points -= 0.5) {
      font.setPointSizeF(std::max(points, kSmallestTabPoints));
      bar->setFont(font);
      if (points <= kSmallestTabPoints || bar->sizeHint().width() <= width()) break;
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTabWidget::resizeEvent(event);
    fit();
  }
  void changeEvent(QEvent* event) override {
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) fit();
  }
  void tabInserted(int index) override {
    QTabWidget::tabInserted(index);
    fit();
  }
};

QWidget* makeSheet(ControlSite&, ControlWidget&, QWidget* container) {
  return new FittingTabs(container);
}

void connectSheet(ControlSite& site, ControlWidget& control) {
  const int number = control.def->number;
  auto* tabs = static_cast<QTabWidget*>(control.widget);
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [&site, number](int index) {
    if (site.applying() || index < 0) return;
    // What lies on the chosen tab shows at once, before the program has answered.
    site.showChosenTab();
    sendInput(site, rw::Input::Kind::ChooseTab, number, index + 1);
  });
}

void applySheet(ControlSite&, ControlWidget& control, const rw::ControlState& state,
                const rw::ControlState* previous, bool) {
  auto* tabs = static_cast<QTabWidget*>(control.widget);
  if ((!previous || previous->selected != state.selected) && state.selected > 0 &&
      state.selected <= tabs->count()) {
    tabs->setCurrentIndex(state.selected - 1);
  }
}

void sheetColors(ControlSite& site, ControlWidget& control, const rw::Colors& colors) {
  // The sheet's pane and tabs are drawn in the button colour; a sheet without colours of its
  // own takes the window's, so that the window's text stays legible on it.
  QPalette palette;
  const QColor text = toColor(colors.text);
  const QColor background = toColor(colors.background);
  const QColor pane = background.isValid() ? background : site.windowBackground();
  if (text.isValid()) {
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
  }
  if (pane.isValid()) {
    palette.setColor(QPalette::Window, pane);
    palette.setColor(QPalette::Button, pane);
  }
  control.widget->setPalette(palette);
  control.widget->setAutoFillBackground(false);
}

QTabWidget* sheetOf(ControlSite& site, const ControlWidget& tab) {
  ControlWidget* sheet = site.find(tab.def->parent);
  return sheet ? qobject_cast<QTabWidget*>(sheet->widget) : nullptr;
}

QWidget* makeTab(ControlSite& site, ControlWidget& control, QWidget*) {
  if (QTabWidget* tabs = sheetOf(site, control)) {
    // The first tab added becomes the current one: that is no choice of the user's, and the
    // window is not yet whole to show it.
    const QSignalBlocker block(tabs);
    control.tabIndex = tabs->addTab(new QWidget, QString());
  }
  return nullptr;
}

void applyTab(ControlSite& site, ControlWidget& control, const rw::ControlState& state,
              const rw::ControlState*, bool) {
  QTabWidget* tabs = sheetOf(site, control);
  if (!tabs || control.tabIndex < 0) return;
  const QSignalBlocker block(tabs);
  tabs->setTabText(control.tabIndex, qs(state.text));
  tabs->setTabToolTip(control.tabIndex, qs(state.tip));
  tabs->setTabEnabled(control.tabIndex, !state.disabled);
  if (auto* fitting = dynamic_cast<FittingTabs*>(tabs)) fitting->fit();
}

void tabColors(ControlSite&, ControlWidget&, const rw::Colors&) {}

}  // namespace

const ControlKind kSheetKind{
    .make = makeSheet,
    .connect = connectSheet,
    .apply = applySheet,
    .colors = sheetColors,
    .filter = nullptr,
    .beneath = true,
    .readOnlyDisables = false,
};
const ControlKind kTabKind{
    .make = makeTab,
    .connect = nullptr,
    .apply = applyTab,
    .colors = tabColors,
    .filter = nullptr,
    .beneath = false,
    .readOnlyDisables = false,
};

}  // namespace desktop
