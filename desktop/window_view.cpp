#include "desktop/window_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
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

bool sameColors(const rw::Colors& a, const rw::Colors& b) {
  return a.text == b.text && a.background == b.background && a.selectedText == b.selectedText &&
         a.selectedBackground == b.selectedBackground;
}

bool sameRect(const rw::Rect& a, const rw::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool isDark(const QColor& color) { return color.isValid() && color.lightness() < 128; }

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

// A check box is on when the program's value is set ("1", "Yes") or it is selected.
bool checkedOf(const rw::ControlState& state) {
  if (state.selected != 0) return true;
  return !state.value.empty() && state.value != "0";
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
  // The designed size is the least a resizable window gets; other windows keep it.
  if (resizable) {
    const QSize least = first.structure ? QSize(units_.toX(first.structure->at.width),
                                                units_.toY(first.structure->at.height))
                                        : designed;
    client_->setMinimumSize(least);
  } else {
    client_->setFixedSize(designed);
  }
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
      connectInput(control);
    }
  }
  // Frames hold what lies on them: they go beneath everything, the first one lowest.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    const ControlType type = it->def->type;
    if (it->widget && (type == ControlType::Sheet || type == ControlType::Box ||
                       type == ControlType::Option || type == ControlType::Line)) {
      it->widget->lower();
    }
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

QWidget* WindowView::control(int number) const {
  const Control* c = find(number);
  return c ? c->widget : nullptr;
}

QWidget* WindowView::makeWidget(Control& control, QWidget* container) {
  const rw::ControlDef& def = *control.def;
  QWidget* widget = nullptr;
  switch (def.type) {
    case ControlType::Toolbar: {
      widget = new QWidget(container);
      widget->setAutoFillBackground(true);
      break;
    }
    case ControlType::List: {
      auto* list = new QTreeWidget(container);
      list->setRootIsDecorated(false);
      list->setUniformRowHeights(true);
      list->setAllColumnsShowFocus(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      list->setEditTriggers(QAbstractItemView::NoEditTriggers);
      const std::vector<ListColumn> columns = parseListFormat(def.format);
      bool headers = false;
      QStringList labels;
      for (const ListColumn& column : columns) {
        labels << column.header;
        headers = headers || !column.header.isEmpty();
      }
      list->setColumnCount(std::max<int>(1, static_cast<int>(columns.size())));
      if (headers) {
        list->setHeaderLabels(labels);
      } else {
        list->setHeaderHidden(true);
      }
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].width > 0) {
          list->setColumnWidth(static_cast<int>(c), units_.toX(columns[c].width));
        }
        if (list->headerItem()) {
          list->headerItem()->setTextAlignment(static_cast<int>(c),
                                               columns[c].alignment | Qt::AlignVCenter);
        }
      }
      list->installEventFilter(this);
      widget = list;
      break;
    }
    case ControlType::Entry: {
      widget = new QLineEdit(container);
      break;
    }
    case ControlType::Text: {
      auto* text = new QPlainTextEdit(container);
      text->installEventFilter(this);
      widget = text;
      break;
    }
    case ControlType::Button: {
      if (control.onToolbar) {
        auto* button = new QToolButton(container);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        widget = button;
      } else {
        auto* button = new QPushButton(container);
        button->setFlat(def.flat);
        button->setDefault(def.isDefault);
        widget = button;
      }
      break;
    }
    case ControlType::Prompt:
    case ControlType::String: {
      auto* label = new QLabel(container);
      label->setTextFormat(Qt::PlainText);
      // A label one line high centres its line, as the entry beside it does.
      const bool oneLine = def.at.height <= 12;
      label->setAlignment(Qt::AlignLeft | (oneLine ? Qt::AlignVCenter : Qt::AlignTop));
      label->setWordWrap(!oneLine);
      widget = label;
      break;
    }
    case ControlType::Sheet: {
      widget = new QTabWidget(container);
      break;
    }
    case ControlType::Tab: {
      // A page of its sheet; what lies on the tab is placed on the window and shown with it.
      Control* sheet = find(def.parent);
      if (sheet && sheet->widget) {
        if (auto* tabs = qobject_cast<QTabWidget*>(sheet->widget)) {
          control.tabIndex = tabs->addTab(new QWidget, QString());
        }
      }
      return nullptr;
    }
    case ControlType::Box: {
      if (!def.text.empty()) {
        widget = new QGroupBox(container);
      } else {
        auto* box = new QFrame(container);
        box->setFrameStyle(QFrame::Box | QFrame::Plain);
        widget = box;
      }
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
      break;
    }
    case ControlType::Line: {
      auto* line = new QFrame(container);
      line->setFrameStyle((def.at.width >= def.at.height ? QFrame::HLine : QFrame::VLine) |
                          QFrame::Plain);
      line->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = line;
      break;
    }
    case ControlType::Image: {
      auto* image = new QLabel(container);
      image->setScaledContents(true);
      widget = image;
      break;
    }
    case ControlType::DropList: {
      widget = new QComboBox(container);
      break;
    }
    case ControlType::Option: {
      if (!def.text.empty()) {
        widget = new QGroupBox(container);
      } else {
        widget = new QWidget(container);
      }
      control.group = new QButtonGroup(widget);
      control.group->setExclusive(true);
      break;
    }
    case ControlType::Radio: {
      auto* radio = new QRadioButton(container);
      radio->setAutoExclusive(false);
      if (Control* option = find(def.parent); option && option->group) {
        option->group->addButton(radio);
        control.radioOrdinal = static_cast<int>(option->group->buttons().size());
      }
      widget = radio;
      break;
    }
    case ControlType::Check: {
      widget = new QCheckBox(container);
      break;
    }
    case ControlType::Progress: {
      auto* bar = new QProgressBar(container);
      bar->setRange(0, 100);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
  }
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

void WindowView::connectInput(Control& control) {
  const int number = control.def->number;
  QWidget* widget = control.widget;
  auto press = [this, number] {
    rw::Input input;
    input.kind = rw::Input::Kind::Press;
    input.control = number;
    send(input);
  };
  switch (control.def->type) {
    case ControlType::Button:
    case ControlType::Radio:
    case ControlType::Check:
      connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this, press);
      break;
    case ControlType::Entry: {
      auto* entry = static_cast<QLineEdit*>(widget);
      connect(entry, &QLineEdit::editingFinished, this, [this, number, entry] {
        // Leaving an entry that was not changed accepts nothing.
        if (!entry->isModified()) return;
        entry->setModified(false);
        if (Control* c = find(number)) c->dirty = true;
        rw::Input input;
        input.kind = rw::Input::Kind::Type;
        input.control = number;
        input.text = entry->text().toStdString();
        send(input);
      });
      break;
    }
    case ControlType::List: {
      auto* list = static_cast<QTreeWidget*>(widget);
      connect(list, &QTreeWidget::currentItemChanged, this,
              [this, number, list](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (!current) return;
                rw::Input input;
                input.kind = rw::Input::Kind::Select;
                input.control = number;
                input.row = list->indexOfTopLevelItem(current) + 1;
                send(input);
              });
      // The right button highlights the row under the mouse and opens the list's menu.
      list->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(list, &QTreeWidget::customContextMenuRequested, this,
              [this, number, list](const QPoint& at) {
                rw::Input input;
                input.kind = rw::Input::Kind::Key;
                input.control = number;
                input.key = rw::kKeyMouseRight;
                input.row = list->indexOfTopLevelItem(list->itemAt(at)) + 1;
                send(input);
              });
      connect(list, &QTreeWidget::itemDoubleClicked, this,
              [this, number, list](QTreeWidgetItem* item, int) {
                rw::Input input;
                input.kind = rw::Input::Kind::DoubleClick;
                input.control = number;
                input.row = list->indexOfTopLevelItem(item) + 1;
                send(input);
              });
      break;
    }
    case ControlType::Sheet: {
      auto* tabs = static_cast<QTabWidget*>(widget);
      connect(tabs, &QTabWidget::currentChanged, this, [this, number](int index) {
        if (applying_ || index < 0) return;
        // What lies on the chosen tab shows at once, before the program has answered.
        applyVisibility();
        rw::Input input;
        input.kind = rw::Input::Kind::ChooseTab;
        input.control = number;
        input.row = index + 1;
        send(input);
      });
      break;
    }
    case ControlType::DropList: {
      auto* box = static_cast<QComboBox*>(widget);
      connect(box, &QComboBox::activated, this, [this, number](int index) {
        if (index < 0) return;
        rw::Input input;
        input.kind = rw::Input::Kind::Select;
        input.control = number;
        input.row = index + 1;
        send(input);
      });
      break;
    }
    default:
      break;
  }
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
  if (state.focus != 0 && (firstShow || !previous || previous->window.focus != state.focus)) {
    if (QWidget* focus = control(state.focus)) focus->setFocus(Qt::OtherFocusReason);
  }
  applying_ = false;
  if (const auto kind = std::exchange(report_, std::nullopt)) sendPlaced(*kind);
}

void WindowView::applyWindow(const rw::WindowSnapshot& snapshot, const rw::WindowState* previous) {
  const rw::WindowState& state = snapshot.window;
  const bool first = previous == nullptr;
  if (first || previous->title != state.title) top_->setWindowTitle(qs(state.title));
  if (first || previous->icon != state.icon) top_->setWindowIcon(host_.icon(state.icon));
  if (first && structure_ && !frame_) {
    QPalette palette;
    const QColor text = toColor(structure_->colors.text);
    const QColor background = toColor(structure_->colors.background);
    if (text.isValid()) palette.setColor(QPalette::WindowText, text);
    if (background.isValid()) palette.setColor(QPalette::Window, background);
    client_->setPalette(palette);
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
          applyColors(control, shown_->controls[control.index].colors);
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

void WindowView::applyColors(Control& control, const rw::Colors& colors) {
  QWidget* widget = control.widget;
  QPalette palette;
  const QColor text = toColor(colors.text);
  const QColor background = toColor(colors.background);
  const QColor selectedText = toColor(colors.selectedText);
  const QColor selectedBackground = toColor(colors.selectedBackground);
  auto set = [&palette](QPalette::ColorRole role, const QColor& color) {
    if (color.isValid()) palette.setColor(role, color);
  };
  bool fill = false;
  switch (control.def->type) {
    case ControlType::List:
    case ControlType::Entry:
    case ControlType::Text:
    case ControlType::DropList:
      set(QPalette::Text, text);
      set(QPalette::Base, background);
      set(QPalette::HighlightedText, selectedText);
      set(QPalette::Highlight, selectedBackground);
      if (control.def->type == ControlType::DropList) {
        set(QPalette::ButtonText, text);
        set(QPalette::Button, background);
      }
      break;
    case ControlType::Button:
      if (control.onToolbar) {
        // On the toolbar a button without colours of its own takes a text that stands out
        // from the fill, and a hover panel a shade off it.
        const QColor fillColor =
            toolbarFill_.isValid() ? toolbarFill_ : palette.color(QPalette::Window);
        const QColor ink = text.isValid()      ? text
                           : isDark(fillColor) ? QColor(Qt::white)
                                               : QColor(Qt::black);
        palette.setColor(QPalette::ButtonText, ink);
        palette.setColor(QPalette::WindowText, ink);
        palette.setColor(QPalette::Button, background.isValid() ? background
                                           : isDark(fillColor)  ? fillColor.lighter(160)
                                                                : fillColor.darker(115));
      } else {
        set(QPalette::ButtonText, text);
        set(QPalette::Button, background);
      }
      break;
    case ControlType::Line:
    case ControlType::Box:
      // A box's text colour is its border; its background fills it.
      set(QPalette::WindowText, text);
      set(QPalette::Window, background);
      fill = background.isValid();
      break;
    case ControlType::Sheet: {
      // The sheet's pane and tabs are drawn in the button colour; a sheet without colours of
      // its own takes the window's, so that the window's text stays legible on it.
      const QColor pane = background.isValid() ? background
                          : structure_         ? toColor(structure_->colors.background)
                                               : QColor();
      set(QPalette::WindowText, text);
      set(QPalette::ButtonText, text);
      set(QPalette::Window, pane);
      set(QPalette::Button, pane);
      break;
    }
    case ControlType::Progress:
      set(QPalette::Highlight, text);
      set(QPalette::Base, background);
      set(QPalette::Window, background);
      break;
    default:
      set(QPalette::WindowText, text);
      set(QPalette::Window, background);
      fill = background.isValid();
      break;
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(fill);
}

void WindowView::applyRows(Control& control, const rw::ControlState& state) {
  if (auto* list = qobject_cast<QTreeWidget*>(control.widget)) {
    list->clear();
    if (!state.rows) return;
    const std::vector<ListColumn> columns = parseListFormat(control.def->format);
    int columnCount = list->columnCount();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(state.rows->cells.size()));
    for (std::size_t r = 0; r < state.rows->cells.size(); ++r) {
      const std::vector<std::string>& row = state.rows->cells[r];
      auto* item = new QTreeWidgetItem;
      const rw::Colors* colors =
          r < state.rows->rowColors.size() ? &state.rows->rowColors[r] : nullptr;
      const QColor text = colors ? toColor(colors->text) : QColor();
      const QColor background = colors ? toColor(colors->background) : QColor();
      for (std::size_t c = 0; c < row.size(); ++c) {
        const int column = static_cast<int>(c);
        item->setText(column, qs(row[c]));
        if (c < columns.size()) {
          item->setTextAlignment(column, columns[c].alignment | Qt::AlignVCenter);
        }
        if (text.isValid()) item->setForeground(column, text);
        if (background.isValid()) item->setBackground(column, background);
      }
      columnCount = std::max(columnCount, static_cast<int>(row.size()));
      items.push_back(item);
    }
    if (columnCount > list->columnCount()) list->setColumnCount(columnCount);
    list->addTopLevelItems(items);
  } else if (auto* box = qobject_cast<QComboBox*>(control.widget)) {
    box->clear();
    if (state.rows) {
      for (const std::vector<std::string>& row : state.rows->cells) {
        box->addItem(row.empty() ? QString() : qs(row.front()));
      }
    } else {
      for (const std::string& choice : control.def->choices) box->addItem(qs(choice));
    }
  }
}

void WindowView::applyControl(Control& control, const rw::ControlState& state,
                              const rw::ControlState* previous) {
  QWidget* widget = control.widget;
  const bool first = previous == nullptr;
  const bool dirty = std::exchange(control.dirty, false);
  auto changed = [&](auto member) { return first || previous->*member != state.*member; };

  if (control.def->type == ControlType::Tab) {
    Control* sheet = find(control.def->parent);
    auto* tabs = sheet ? qobject_cast<QTabWidget*>(sheet->widget) : nullptr;
    if (tabs && control.tabIndex >= 0) {
      const QSignalBlocker block(tabs);
      tabs->setTabText(control.tabIndex, qs(state.text));
      tabs->setTabToolTip(control.tabIndex, qs(state.tip));
      tabs->setTabEnabled(control.tabIndex, !state.disabled);
    }
    return;
  }
  if (!widget || widget == toolbar_) return;
  const QSignalBlocker block(widget);

  if (changed(&rw::ControlState::tip)) widget->setToolTip(qs(state.tip));
  if (first || !sameColors(previous->colors, state.colors)) applyColors(control, state.colors);

  switch (control.def->type) {
    case ControlType::Button: {
      auto* button = static_cast<QAbstractButton*>(widget);
      const bool newText = changed(&rw::ControlState::text);
      const bool newIcon = changed(&rw::ControlState::icon);
      if (newText) button->setText(qs(state.text));
      if (newIcon) {
        const QIcon& icon = host_.icon(state.icon);
        button->setIcon(icon);
        if (!icon.isNull()) {
          // The icon as large as the button's height lets, up to the size it was drawn at.
          const int side = std::max(8, std::min(control.onToolbar ? 20 : 24, widget->height() - 6));
          button->setIconSize(QSize(side, side));
        }
      }
      if (control.onToolbar && (newText || newIcon)) toolbarTextChanged_ = true;
      break;
    }
    case ControlType::Prompt:
    case ControlType::String: {
      auto* label = static_cast<QLabel*>(widget);
      // A string bound to a value shows the value; one without shows its own text.
      const bool bound = control.def->type == ControlType::String && !control.def->picture.empty();
      const QString text = labelText(bound || !state.value.empty() ? state.value : state.text);
      if (label->text() != text) label->setText(text);
      break;
    }
    case ControlType::Entry: {
      auto* entry = static_cast<QLineEdit*>(widget);
      if (changed(&rw::ControlState::value) || dirty) {
        const QString value = qs(state.value);
        if (entry->text() != value) entry->setText(value);
      }
      if (changed(&rw::ControlState::readOnly)) entry->setReadOnly(state.readOnly);
      break;
    }
    case ControlType::Text: {
      auto* text = static_cast<QPlainTextEdit*>(widget);
      if (changed(&rw::ControlState::value) || dirty) {
        const QString value = qs(state.value);
        if (text->toPlainText() != value) text->setPlainText(value);
        text->document()->setModified(false);
      }
      if (changed(&rw::ControlState::readOnly)) text->setReadOnly(state.readOnly);
      break;
    }
    case ControlType::List: {
      auto* list = static_cast<QTreeWidget*>(widget);
      const bool newRows = first || control.rows != state.rows;
      if (newRows) {
        control.rows = state.rows;
        applyRows(control, state);
      }
      if (newRows || changed(&rw::ControlState::selected)) {
        const int row = state.selected - 1;
        if (row >= 0 && row < list->topLevelItemCount()) {
          list->setCurrentItem(list->topLevelItem(row));
        } else {
          list->setCurrentItem(nullptr);
          list->clearSelection();
        }
      }
      break;
    }
    case ControlType::DropList: {
      auto* box = static_cast<QComboBox*>(widget);
      const bool newRows = first || control.rows != state.rows;
      if (newRows) {
        control.rows = state.rows;
        applyRows(control, state);
      }
      if (newRows || dirty || changed(&rw::ControlState::selected) ||
          changed(&rw::ControlState::value)) {
        int index = state.selected - 1;
        if (index < 0 && !state.value.empty()) index = box->findText(qs(state.value));
        box->setCurrentIndex(index < box->count() ? index : -1);
      }
      break;
    }
    case ControlType::Sheet: {
      auto* tabs = static_cast<QTabWidget*>(widget);
      if (changed(&rw::ControlState::selected) && state.selected > 0 &&
          state.selected <= tabs->count()) {
        tabs->setCurrentIndex(state.selected - 1);
      }
      break;
    }
    case ControlType::Box:
    case ControlType::Option:
      if (auto* group = qobject_cast<QGroupBox*>(widget);
          group && changed(&rw::ControlState::text)) {
        group->setTitle(qs(state.text));
      }
      break;
    case ControlType::Radio: {
      auto* radio = static_cast<QRadioButton*>(widget);
      if (changed(&rw::ControlState::text)) radio->setText(qs(state.text));
      break;
    }
    case ControlType::Check: {
      auto* check = static_cast<QCheckBox*>(widget);
      if (changed(&rw::ControlState::text)) check->setText(qs(state.text));
      check->setChecked(checkedOf(state));
      break;
    }
    case ControlType::Image: {
      auto* image = static_cast<QLabel*>(widget);
      if (changed(&rw::ControlState::icon) || changed(&rw::ControlState::text)) {
        const std::string& path = !state.icon.empty() ? state.icon : state.text;
        image->setPixmap(host_.pixmap(path));
      }
      break;
    }
    case ControlType::Progress:
      static_cast<QProgressBar*>(widget)->setValue(std::clamp(state.progress, 0, 100));
      break;
    case ControlType::Toolbar:
    case ControlType::Line:
    case ControlType::Tab:
      break;
  }

  // Which radio of an option group is on: the option's choice by number, or by value.
  if (control.def->type == ControlType::Option && control.group) {
    const QList<QAbstractButton*> radios = control.group->buttons();
    for (qsizetype i = 0; i < radios.size(); ++i) {
      const Control* radio = find(numberOf_.count(radios[i]) ? numberOf_.at(radios[i]) : 0);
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
  if (changed(&rw::ControlState::readOnly) && control.def->type == ControlType::DropList) {
    widget->setEnabled(!state.readOnly);
  }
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
    // A drop list that is read-only is set disabled above; the chain decides the rest.
    if (control.def->type != ControlType::DropList ||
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
  client_->resize(
      notLarger(QSize(units_.toX(state.at.width), units_.toY(state.at.height)), screenSize(top_)));
  if (sub_) sub_->adjustSize();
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
    client_->resize(to->size());
    if (sub_) sub_->adjustSize();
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
  const int number = it->second;
  if (auto* list = qobject_cast<QTreeWidget*>(watched); list && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = keyCode(*key);
    const bool control = key->modifiers() & Qt::ControlModifier;
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    const int last = list->topLevelItemCount() - 1;
    bool moves = false;  // the list moves its own highlight for this key
    bool atEdge = false;
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_PageUp:
      case Qt::Key_Home:
        moves = !control;
        atEdge = row <= 0;
        break;
      case Qt::Key_Down:
      case Qt::Key_PageDown:
      case Qt::Key_End:
        moves = !control;
        atEdge = row >= last;
        break;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Escape:
        return false;
      default:
        break;
    }
    // At the edge of the rows shown the program may have more to scroll in.
    if (moves && !atEdge) return false;
    // With Ctrl held a letter is a command, not text.
    const QString text = control ? QString() : key->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (code == 0 && !printable) return false;
    rw::Input input;
    input.kind = rw::Input::Kind::Key;
    input.control = number;
    input.key = code;  // a character no key names comes as its text alone
    if (printable) input.text = text.toStdString();
    send(input);
    return !moves;
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(watched);
      text && event->type() == QEvent::FocusOut) {
    if (text->document()->isModified()) {
      text->document()->setModified(false);
      if (Control* c = find(number)) c->dirty = true;
      rw::Input input;
      input.kind = rw::Input::Kind::Type;
      input.control = number;
      input.text = text->toPlainText().toStdString();
      send(input);
    }
  }
  return false;
}

void WindowView::send(rw::Input input) {
  if (applying_) return;
  input.window = id_;
  host_.send(input);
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
