#include "desktop/window_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "desktop/desktop_host.h"
#include "desktop/placement.h"
#include "desktop/status_zone.h"

namespace desktop {

namespace rw = rt::window;
using rw::ControlType;

// The frame's document area, with the wallpaper drawn to fill it.
class WallpaperArea final : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;

  void setWallpaper(const QPixmap& wallpaper) {
    wallpaper_ = wallpaper;
    scaled_ = QPixmap();
    viewport()->update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    if (wallpaper_.isNull()) {
      painter.fillRect(event->rect(), background());
      return;
    }
    const QSize size = viewport()->size();
    if (scaled_.size() != size) {
      scaled_ = wallpaper_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawPixmap(0, 0, scaled_);
  }

 private:
  QPixmap wallpaper_;
  QPixmap scaled_;
};

namespace {

constexpr int kPlacedDelayMs = 150;  // a drag's last position, not every step of it

bool sameColors(const rw::Colors& a, const rw::Colors& b) {
  return a.text == b.text && a.background == b.background && a.selectedText == b.selectedText &&
         a.selectedBackground == b.selectedBackground;
}

bool sameRect(const rw::Rect& a, const rw::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Where windows may be: the part of each screen that the desktop leaves to them.
QList<QRect> screenRooms() {
  QList<QRect> rooms;
  for (const QScreen* screen : QGuiApplication::screens()) rooms << screen->availableGeometry();
  return rooms;
}

// The room of the screen a window is on (the primary one before it shows); empty without one.
QSize screenSize(const QWidget* window) {
  const QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().size() : QSize();
}

}  // namespace

WindowView::WindowView(DesktopHost& host, const rw::WindowSnapshot& first, QMdiArea* area)
    : host_(host), id_(first.id), structure_(first.structure) {
  QFont font = QApplication::font();
  if (structure_) font = makeFont(structure_->font, font);
  units_ = DialogUnits::of(font);
  if (structure_ && structure_->frame) {
    buildFrame(first);
  } else {
    buildWindow(first, area);
  }
  top_->setFont(font);
  buildControls(first);
  placedTimer_ = new QTimer(this);
  placedTimer_->setSingleShot(true);
  placedTimer_->setInterval(kPlacedDelayMs);
  connect(placedTimer_, &QTimer::timeout, this, [this] { sendPlaced(); });
  top_->installEventFilter(this);
}

WindowView::~WindowView() {
  // The widgets' last events (focus and activation going elsewhere) reach no control's kind:
  // the structures the controls are defined by may be gone already.
  numberOf_.clear();
  // A sub-window goes with the frame when the frame closes first.
  if (top_) {
    top_->removeEventFilter(this);
    delete top_.data();
  }
}

QMdiArea* WindowView::area() const { return area_; }

void WindowView::buildFrame(const rw::WindowSnapshot& first) {
  frame_ = new QMainWindow;
  top_ = frame_;
  auto* central = new QWidget(frame_);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QWidget(central);
  toolbar_->setAutoFillBackground(true);
  area_ = new WallpaperArea(central);
  area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  if (first.structure) {
    const QColor background = toColor(first.structure->colors.background);
    if (background.isValid()) area_->setBackground(background);
  }
  layout->addWidget(toolbar_);
  layout->addWidget(area_, 1);
  frame_->setCentralWidget(central);
  client_ = toolbar_;

  // The toolbar is as high as its control says, or as its lowest button needs.
  int height = 0;
  if (structure_) {
    for (const rw::ControlDef& def : structure_->controls) {
      if (def.type == ControlType::Toolbar) height = std::max(height, def.at.height);
    }
    if (height == 0) {
      for (const rw::ControlDef& def : structure_->controls) {
        height = std::max(height, def.at.y + def.at.height + 2);
      }
    }
  }
  toolbar_->setFixedHeight(units_.toY(height));

  if (structure_ && !structure_->statusZones.empty()) {
    QStatusBar* bar = frame_->statusBar();
    bar->setSizeGripEnabled(structure_->resizable);
    bar->setAutoFillBackground(true);
    for (int width : structure_->statusZones) {
      // A zone without a width takes the room the others leave.
      auto* zone = new StatusZone(width > 0 ? units_.toX(width) : 0, bar);
      bar->addWidget(zone, width > 0 ? 0 : 1);
      zones_.push_back(zone);
    }
  }
}

void WindowView::buildWindow(const rw::WindowSnapshot& first, QMdiArea* area) {
  client_ = new QWidget;
  client_->setAutoFillBackground(true);
  const bool resizable = first.structure && first.structure->resizable;
  if (area) {
    sub_ = new QMdiSubWindow;
    sub_->setAttribute(Qt::WA_DeleteOnClose, false);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (first.structure && first.structure->maximizeBox) {
      flags |= Qt::WindowMinMaxButtonsHint;
    }
    sub_->setWindowFlags(flags);
    sub_->setWidget(client_);
    area->addSubWindow(sub_);
    top_ = sub_;
  } else {
    client_->setWindowFlags(Qt::Window);
    top_ = client_;
  }
  const QSize designed(units_.toX(first.window.at.width), units_.toY(first.window.at.height));
  // A resizable window takes its least size as the program gives it (applyWindow); other
  // windows keep their designed size.
  if (!resizable) client_->setFixedSize(designed);
  client_->resize(designed);
}

void WindowView::buildControls(const rw::WindowSnapshot& first) {
  controls_.reserve(first.controls.size());
  for (std::size_t i = 0; i < first.controls.size(); ++i) {
    const rw::ControlState& state = first.controls[i];
    if (!state.def) continue;
    Control control;
    control.def = state.def;
    control.index = i;
    byNumber_[state.def->number] = controls_.size();
    controls_.push_back(control);
  }
  // Making a widget is not the user's doing: a sheet tells of its first tab as it is added,
  // before the window has shown anything.
  applying_ = true;
  for (Control& control : controls_) {
    control.onToolbar = onToolbar(*control.def);
    if (control.def->type == ControlType::Toolbar && toolbar_) {
      control.widget = toolbar_;
      continue;
    }
    QWidget* container = control.onToolbar && toolbar_ ? toolbar_ : client_;
    control.widget = makeWidget(control, container);
    if (control.widget) {
      numberOf_[control.widget] = control.def->number;
      // Entering any control is the program's to know (eventFilter).
      watch(control.widget);
      const ControlKind& kind = kindOf(control.def->type);
      if (kind.connect) kind.connect(*this, control);
    }
  }
  applying_ = false;
  // Frames hold what lies on them: they go beneath everything, the first one lowest.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if (it->widget && kindOf(it->def->type).beneath) it->widget->lower();
  }
}

bool WindowView::onToolbar(const rw::ControlDef& def) const {
  const rw::ControlDef* at = &def;
  for (int depth = 0; at && depth < 16; ++depth) {
    if (at->type == ControlType::Toolbar) return true;
    if (at->parent == 0 || !structure_) return false;
    at = structure_->control(at->parent);
  }
  return false;
}

WindowView::Control* WindowView::find(int number) {
  const auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : &controls_[it->second];
}

const WindowView::Control* WindowView::find(int number) const {
  const auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : &controls_[it->second];
}

int WindowView::numberOf(const QObject* widget) const {
  const auto it = numberOf_.find(widget);
  return it == numberOf_.end() ? 0 : it->second;
}

QColor WindowView::windowBackground() const {
  return structure_ ? toColor(structure_->colors.background) : QColor();
}

void WindowView::watch(QWidget* widget) { widget->installEventFilter(this); }

QWidget* WindowView::control(int number) const {
  const Control* c = find(number);
  return c ? c->widget : nullptr;
}

QWidget* WindowView::makeWidget(Control& control, QWidget* container) {
  const rw::ControlDef& def = *control.def;
  QWidget* widget = kindOf(def.type).make(*this, control, container);
  if (!widget) return nullptr;
  widget->setGeometry(units_.toPixels(def.at));
  if (!def.font.name.empty() || def.font.size > 0 || def.font.bold || def.font.italic) {
    widget->setFont(makeFont(def.font, container->font()));
  }
  if (!def.msg.empty()) {
    widget->setStatusTip(qs(def.msg));
  }
  return widget;
}

void WindowView::apply(std::shared_ptr<const rw::WindowSnapshot> snapshot) {
  if (!top_ || !snapshot) return;
  // Kept until the end: the comparisons below read the snapshot shown before.
  const std::shared_ptr<const rw::WindowSnapshot> shownBefore = shown_;
  const rw::WindowSnapshot* previous = shownBefore.get();
  applying_ = true;
  applyWindow(*snapshot, previous ? &previous->window : nullptr);
  for (Control& control : controls_) {
    if (control.index >= snapshot->controls.size()) continue;
    const rw::ControlState& state = snapshot->controls[control.index];
    const rw::ControlState* before = previous && control.index < previous->controls.size()
                                         ? &previous->controls[control.index]
                                         : nullptr;
    applyControl(control, state, before);
  }
  shown_ = std::move(snapshot);
  if (std::exchange(toolbarTextChanged_, false) && toolbar_) fitToolbarTexts();
  applyVisibility();
  const rw::WindowState& state = shown_->window;
  const bool firstShow = !shownOnce_;
  if (state.visible && !shownOnce_) {
    shownOnce_ = true;
    place(state, true);
  } else if (shownOnce_) {
    place(state, false);
  }
  if (!previous || previous->window.defaultButton != state.defaultButton) {
    showDefaultButton(previous ? previous->window.defaultButton : 0, state.defaultButton);
  }
  if (previous && !previous->window.acceptsInput && state.acceptsInput) {
    // The window called over it has gone: the focus comes back where the program puts it.
    takeFocus();
  } else if (state.focus != 0 && (firstShow || !previous || previous->window.focus != state.focus ||
                                  previous->window.focusRequests != state.focusRequests)) {
    if (QWidget* focus = control(state.focus)) {
      focus->setFocus(Qt::OtherFocusReason);
      // A text the program refused is selected whole, and the status bar says why.
      const rw::ControlState* focused = shown_->control(state.focus);
      if (auto* entry = qobject_cast<QLineEdit*>(focus);
          entry && focused && !focused->refusal.empty()) {
        entry->selectAll();
        host_.showControlMessage(qs(focused->refusal));
      }
    }
  }
  applying_ = false;
  if (const auto kind = std::exchange(report_, std::nullopt)) sendPlaced(*kind);
}

void WindowView::takeFocus() {
  if (!shown_ || !top_ || !shown_->window.visible || !shown_->window.acceptsInput) return;
  QWidget* focus = control(shown_->window.focus);
  if (!focus) return;
  // A box or a called window that has gone may leave no window active.
  if (!top_->window()->isActiveWindow()) top_->window()->activateWindow();
  if (sub_ && sub_->mdiArea() && sub_->mdiArea()->activeSubWindow() != sub_) {
    sub_->mdiArea()->setActiveSubWindow(sub_);
  }
  focus->setFocus(Qt::OtherFocusReason);
}

void WindowView::showDefaultButton(int before, int now) {
  if (auto* button = qobject_cast<QPushButton*>(control(before))) button->setDefault(false);
  if (auto* button = qobject_cast<QPushButton*>(control(now))) button->setDefault(true);
}

void WindowView::applyWindow(const rw::WindowSnapshot& snapshot, const rw::WindowState* previous) {
  const rw::WindowState& state = snapshot.window;
  const bool first = previous == nullptr;
  if (first || previous->title != state.title) top_->setWindowTitle(qs(state.title));
  if (first || previous->icon != state.icon) {
    // The frame's icon is the program's: a window that names none of its own (the report
    // progress windows) shows it, as windows of one program do.
    const QIcon icon = host_.icon(state.icon);
    if (frame_ && !icon.isNull()) QApplication::setWindowIcon(icon);
    if (!state.icon.empty()) top_->setWindowIcon(icon);
  }
  if (first && structure_ && !frame_) {
    QPalette palette;
    const QColor text = toColor(structure_->colors.text);
    const QColor background = toColor(structure_->colors.background);
    if (text.isValid()) palette.setColor(QPalette::WindowText, text);
    if (background.isValid()) palette.setColor(QPalette::Window, background);
    client_->setPalette(palette);
  }
  if (!frame_ && structure_ && structure_->resizable &&
      (first || previous->minimumWidth != state.minimumWidth ||
       previous->minimumHeight != state.minimumHeight)) {
    // Without a least size of the program's, the designed size is the least.
    const int width = state.minimumWidth > 0 ? state.minimumWidth : structure_->at.width;
    const int height = state.minimumHeight > 0 ? state.minimumHeight : structure_->at.height;
    client_->setMinimumSize(units_.toX(width), units_.toY(height));
    // The sub-window keeps no least size of its own: dragged smaller, it would cut its client.
    if (sub_) sub_->setMinimumSize(sub_->minimumSizeHint());
  }
  // A window under one called on its thread takes no input; its title bar still moves it.
  if (frame_) {
    toolbar_->setEnabled(state.acceptsInput);
  } else {
    client_->setEnabled(state.acceptsInput);
  }
  if (!frame_) return;
  if (first || previous->wallpaper != state.wallpaper) {
    area_->setWallpaper(host_.pixmap(state.wallpaper));
  }
  // The fill the program set, else the toolbar's own background, else the platform's.
  QColor fill = toColor(state.toolbarFill);
  for (const Control& control : controls_) {
    if (fill.isValid()) break;
    if (control.widget == toolbar_ && control.index < snapshot.controls.size()) {
      fill = toColor(snapshot.controls[control.index].colors.background);
    }
  }
  if (!fill.isValid()) fill = QApplication::palette().color(QPalette::Window);
  if (fill != toolbarFill_) {
    toolbarFill_ = fill;
    QPalette palette;
    palette.setColor(QPalette::Window, fill);
    toolbar_->setPalette(palette);
    // The status bar takes the toolbar's fill, with the shades and the text that go with it,
    // so that it follows the scheme too.
    if (!zones_.empty()) frame_->statusBar()->setPalette(QPalette(fill));
    // The buttons' texts follow the fill, so that they stay legible on either scheme.
    if (shown_) {
      for (Control& control : controls_) {
        if (control.onToolbar && control.widget && control.widget != toolbar_ &&
            control.index < shown_->controls.size()) {
          kindOf(control.def->type).colors(*this, control, shown_->controls[control.index].colors);
        }
      }
    }
  }
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    const QString text = i < state.status.size() ? qs(state.status[i]) : QString();
    if (i == 0 && !zoneMessage_.isEmpty()) continue;
    if (zones_[i]->text() != text) zones_[i]->setText(text);
  }
}

void WindowView::showZoneMessage(const QString& message) {
  if (zones_.empty()) return;
  zoneMessage_ = message;
  if (!message.isEmpty()) {
    zones_[0]->setText(message);
  } else if (shown_ && !shown_->window.status.empty()) {
    zones_[0]->setText(qs(shown_->window.status[0]));
  } else {
    zones_[0]->clear();
  }
}

void WindowView::applyControl(Control& control, const rw::ControlState& state,
                              const rw::ControlState* previous) {
  const ControlKind& kind = kindOf(control.def->type);
  const bool dirty = std::exchange(control.dirty, false);
  // A tab has no widget: it shows on its sheet.
  if (!control.widget) {
    kind.apply(*this, control, state, previous, dirty);
    return;
  }
  if (control.widget == toolbar_) return;
  // Where the window's resizer has laid it out.
  if (!control.onToolbar && (!previous || !sameRect(previous->at, state.at)))
    control.widget->setGeometry(units_.toPixels(state.at));
  const QSignalBlocker block(control.widget);
  if (!previous || previous->tip != state.tip) control.widget->setToolTip(qs(state.tip));
  if (!previous || !sameColors(previous->colors, state.colors)) {
    kind.colors(*this, control, state.colors);
  }
  kind.apply(*this, control, state, previous, dirty);
}

void WindowView::fitToolbarTexts() {
  // A toolbar button's text goes beside its icon. Where the window's font is too wide for a
  // button, every button takes the same smaller one, rather than texts being cut short or
  // the toolbar mixing sizes.
  constexpr int kSmallest = 7;
  constexpr int kPadding = 12;  // the button's frame and the gap after the icon
  std::vector<QAbstractButton*> buttons;
  for (const Control& control : controls_) {
    if (auto* button =
            qobject_cast<QAbstractButton*>(control.onToolbar ? control.widget : nullptr)) {
      buttons.push_back(button);
    }
  }
  auto fits = [&buttons](const QFont& font) {
    const QFontMetrics metrics(font);
    for (QAbstractButton* button : buttons) {
      const int icon = button->icon().isNull() ? 0 : button->iconSize().width();
      if (metrics.horizontalAdvance(button->text()) > button->width() - icon - kPadding) {
        return false;
      }
    }
    return true;
  };
  QFont font = toolbar_->font();
  while (font.pointSize() > kSmallest && !fits(font)) font.setPointSize(font.pointSize() - 1);
  for (QAbstractButton* button : buttons) button->setFont(font);
}

bool WindowView::shownNow(const Control& control) const {
  if (!shown_) return false;
  const Control* at = &control;
  for (int depth = 0; at && depth < 16; ++depth) {
    if (at->index < shown_->controls.size() && shown_->controls[at->index].hidden) return false;
    if (at->def->parent == 0) return true;
    const Control* holder = find(at->def->parent);
    if (!holder) return true;
    // What lies on a tab shows only while its tab is chosen.
    if (holder->def->type == ControlType::Tab) {
      const Control* sheet = find(holder->def->parent);
      auto* tabs = sheet ? qobject_cast<QTabWidget*>(sheet->widget) : nullptr;
      if (tabs && tabs->currentIndex() != holder->tabIndex) return false;
    }
    at = holder;
  }
  return true;
}

bool WindowView::enabledNow(const Control& control) const {
  if (!shown_) return true;
  const Control* at = &control;
  for (int depth = 0; at && depth < 16; ++depth) {
    if (at->index < shown_->controls.size() && shown_->controls[at->index].disabled) return false;
    if (at->def->parent == 0) return true;
    at = find(at->def->parent);
  }
  return true;
}

void WindowView::applyVisibility() {
  for (Control& control : controls_) {
    if (control.def->type == ControlType::Tab) {
      Control* sheet = find(control.def->parent);
      auto* tabs = sheet ? qobject_cast<QTabWidget*>(sheet->widget) : nullptr;
      if (tabs && control.tabIndex >= 0 && control.index < shown_->controls.size()) {
        const QSignalBlocker block(tabs);
        tabs->setTabVisible(control.tabIndex, !shown_->controls[control.index].hidden);
      }
      continue;
    }
    if (!control.widget || control.widget == toolbar_) continue;
    control.widget->setVisible(shownNow(control));
    // A kind whose read-only shows as disabled has been set so by its kind; the chain of
    // holders decides the rest.
    if (!kindOf(control.def->type).readOnlyDisables ||
        !(control.index < shown_->controls.size() && shown_->controls[control.index].readOnly)) {
      control.widget->setEnabled(enabledNow(control));
    }
  }
}

void WindowView::place(const rw::WindowState& state, bool first) {
  if (first) {
    placeFirst(state);
  } else if (moveAsTheProgramSays(state) && !sameRect(state.at, placedAt())) {
    // The place asked for was off the screens or too large: the program learns where it is.
    report_ = rw::Input::Kind::Placed;
  }

  if (!state.visible) {
    top_->hide();
    return;
  }
  const bool wasMaximized = top_->isMaximized();
  const bool wasMinimized = top_->isMinimized();
  if (state.minimized) {
    if (!wasMinimized || first) top_->showMinimized();
  } else if (state.maximized) {
    if (!wasMaximized || first) top_->showMaximized();
  } else if (first || wasMaximized || wasMinimized || !top_->isVisible()) {
    top_->showNormal();
  }
  if (first) {
    // Where the window shows is its position from now on: centred or at its default place
    // it is stored there, and a stored place the host could not keep is stored anew.
    const bool moved =
        state.positioned && !state.maximized && !state.minimized && !sameRect(state.at, placedAt());
    report_ = moved ? rw::Input::Kind::Placed : rw::Input::Kind::Shown;
  }
}

void WindowView::placeFirst(const rw::WindowState& state) {
  const std::optional<QRect> stored =
      state.positioned ? reachablePlace(state.at) : std::optional<QRect>();
  if (frame_) {
    if (stored) {
      frame_->setGeometry(*stored);
    } else if (QScreen* screen = QApplication::primaryScreen()) {
      // No place of its own: centred on the screen, as large as it was designed where the
      // screen has room for it.
      frame_->setGeometry(
          openingPlace(units_.toPixels(state.at).size(), screen->availableGeometry()));
    } else {
      frame_->resize(units_.toPixels(state.at).size());
    }
    return;
  }
  resizeClient(
      notLarger(QSize(units_.toX(state.at.width), units_.toY(state.at.height)), screenSize(top_)));
  if (stored) {
    top_->move(stored->topLeft());
    return;
  }
  // The window's first position: centred when its structure says so, else its own.
  if (structure_ && structure_->centered) {
    const QSize size = top_->size();
    QSize room;
    if (sub_ && sub_->mdiArea()) {
      room = sub_->mdiArea()->viewport()->size();
    } else if (QScreen* screen = QApplication::primaryScreen()) {
      room = screen->availableGeometry().size();
    }
    // On the dialog-unit grid, so that the position stored restores it to the pixel.
    const int x = units_.fromX(std::max(0, (room.width() - size.width()) / 2));
    const int y = units_.fromY(std::max(0, (room.height() - size.height()) / 2));
    top_->move(units_.toX(x), units_.toY(y));
  } else if (structure_) {
    top_->move(units_.toX(structure_->at.x), units_.toY(structure_->at.y));
  }
}

void WindowView::resizeClient(QSize wanted) {
  client_->resize(wanted);
  if (!sub_) return;
  // The sub-window fits itself around its client, which has no layout to ask: that may shrink
  // it to the client's least size, so it is given the difference back.
  sub_->adjustSize();
  if (client_->size() != wanted) sub_->resize(sub_->size() + (wanted - client_->size()));
}

bool WindowView::moveAsTheProgramSays(const rw::WindowState& state) {
  // A window the program has not placed stays where the host showed it.
  if (!state.positioned || state.maximized || state.minimized) return false;
  if (top_->isMaximized() || top_->isMinimized()) return false;
  // The user's last move has not reached the program yet: the snapshot is older than it, and
  // the window stays where the user put it.
  if (placedTimer_->isActive() || state.placement < lastPlaced_) return false;
  if (sameRect(state.at, placedAt())) return false;
  const std::optional<QRect> to = reachablePlace(state.at);
  if (!to) return true;  // stays where it is, which the program learns
  if (frame_) {
    frame_->setGeometry(*to);
  } else {
    resizeClient(to->size());
    top_->move(to->topLeft());
  }
  return true;
}

std::optional<QRect> WindowView::reachablePlace(const rw::Rect& at) const {
  const QRect wanted = units_.toPixels(at);
  if (frame_) return fitted(wanted, screenRooms());
  // A child window is reached by its title bar inside the frame's document area; its size
  // is the size of what it holds, below that bar.
  const QSize client = notLarger(wanted.size(), screenSize(top_));
  const QSize outer = client + (top_->size() - client_->size()).expandedTo(QSize(0, 0));
  QList<QRect> rooms;
  if (sub_ && sub_->mdiArea()) {
    rooms << sub_->mdiArea()->viewport()->rect();
  } else {
    rooms = screenRooms();
  }
  const QSize uncut(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (!fitted(QRect(wanted.topLeft(), outer), rooms, uncut)) return std::nullopt;
  return QRect(wanted.topLeft(), client);
}

rw::Rect WindowView::placedAt() const {
  if (frame_) return units_.fromPixels(frame_->geometry());
  return units_.fromPixels(QRect(top_->pos(), client_->size()));
}

bool WindowView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == top_) {
    switch (event->type()) {
      case QEvent::Close:
        // The close box asks; the program decides whether the window closes.
        event->ignore();
        if (!applying_) {
          rw::Input input;
          input.kind = rw::Input::Kind::Close;
          send(input);
        }
        return true;
      case QEvent::StatusTip:
        if (frame_) {
          host_.showControlMessage(static_cast<QStatusTipEvent*>(event)->tip());
          return true;
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        if (!applying_ && shownOnce_) placedTimer_->start();
        break;
      default:
        break;
    }
    return false;
  }
  const auto it = numberOf_.find(watched);
  if (it == numberOf_.end() || applying_) return false;
  Control* control = find(it->second);
  if (!control) return false;
  if (event->type() == QEvent::FocusIn) {
    // The user entered the control (a click, Tab, a mnemonic); where the focus comes back
    // to on its own (a window activated, a menu closed) nobody entered anything.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
      sendInput(*this, rw::Input::Kind::Focus, control->def->number);
    }
  }
  const ControlKind& kind = kindOf(control->def->type);
  return kind.filter && kind.filter(*this, *control, event);
}

void WindowView::send(rw::Input input) {
  if (applying_) return;
  input.window = id_;
  host_.send(input);
}

bool WindowView::takesKey(int code) const {
  if (!shown_) return false;
  const std::vector<int>& keys = shown_->window.alertKeys;
  return std::find(keys.begin(), keys.end(), code) != keys.end();
}

void WindowView::sendPlaced(rw::Input::Kind kind) {
  if (!top_) return;
  rw::Input input;
  input.kind = kind;
  input.maximized = top_->isMaximized();
  input.minimized = top_->isMinimized();
  input.at = placedAt();
  input.placement = ++placementsSent_;
  if (kind == rw::Input::Kind::Placed) lastPlaced_ = input.placement;
  send(input);
}

}  // namespace desktop
