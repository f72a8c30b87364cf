// Lists: a table view over the rows the program sent (list_model.h), never a widget item per
// cell. The highlight goes back as Select, a double click as DoubleClick, and the keys the
// list does not move its own highlight for as Key.
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "desktop/control_kind.h"
#include "desktop/list_model.h"
#include "runtime/picture.h"

namespace desktop {

namespace rw = rt::window;

namespace {

constexpr int kLineHeight = 14;  // dialog units, in every list

// Draws a cell with its column's indent and right border, and a row's own colours of
// selection. The indent is all the room a cell's text keeps from the edge it aligns to, as the
// format designs it; the style's own margin on top of it would cut texts the designed width
// holds. A date, time or number that still does not fit is drawn smaller (down to
// kSmallestPoints) rather than cut: a cut date or number reads as another one. Texts are cut.
class ListDelegate final : public QStyledItemDelegate {
 public:
  ListDelegate(const DialogUnits& units, const ListModel& model, QObject* parent)
      : QStyledItemDelegate(parent), units_(units) {
    for (int c = 0; const rw::ListColumn* column = model.column(c); ++c) {
      const auto picture = rt::Picture::parse(column->picture);
      keepsWhole_.push_back(picture && picture->kind != rt::PictureKind::Text);
    }
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The highlight is the whole row's; no cell of it is framed on its own.
    option->state &= ~QStyle::State_HasFocus;
    const auto* model = static_cast<const ListModel*>(index.model());
    if (const rw::Colors* colors = model->rowColors(index.row())) {
      const QColor text = toColor(colors->selectedText);
      const QColor background = toColor(colors->selectedBackground);
      if (text.isValid()) option->palette.setColor(QPalette::HighlightedText, text);
      if (background.isValid()) option->palette.setColor(QPalette::Highlight, background);
    }
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto* model = static_cast<const ListModel*>(index.model());
    const rw::ListColumn* column = model->column(index.column());
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // The style fills the row's background and selection; the text is drawn here.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QRect room = cell.rect;
    if (column && column->rightBorder) room.adjust(0, 0, -1, 0);
    const int indent = column ? units_.toX(column->indent) : 0;
    const Qt::Alignment alignment = cell.displayAlignment;
    if (alignment & Qt::AlignRight) {
      room.adjust(0, 0, -indent, 0);
    } else if (!(alignment & Qt::AlignHCenter)) {
      room.adjust(indent, 0, 0, 0);
    }
    QFont font = cell.font;
    const bool whole = index.column() < static_cast<int>(keepsWhole_.size()) &&
                       keepsWhole_[static_cast<std::size_t>(index.column())];
    while (whole && QFontMetricsF(font).horizontalAdvance(text) > room.width() &&
           font.pointSizeF() - 0.5 >= kSmallestPoints)
      font.setPointSizeF(font.pointSizeF() - 0.5);
    const QFontMetricsF metrics(font);
    QPalette::ColorGroup group =
        (cell.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
      group = QPalette::Inactive;
    const bool selected = cell.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(font);
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(cell.rect);
    painter->drawText(room, static_cast<int>(alignment | Qt::TextSingleLine),
                      metrics.elidedText(text, Qt::ElideRight, room.width()));
    painter->restore();

    if (column && (column->rightBorder || column->underlined)) {
      painter->save();
      painter->setPen(option.palette.color(QPalette::Mid));
      if (column->rightBorder) painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
      if (column->underlined)
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
      painter->restore();
    }
  }

 private:
  static constexpr double kSmallestPoints = 6;

  DialogUnits units_;
  std::vector<char> keepsWhole_;  // per column: a date, time or number picture
};

// A table that moves as a list does: Home and End go to the first and the last row. Its
// fixed first columns stay in place when it scrolls sideways: a second table showing only
// them lies over its left edge and follows it up and down. That table takes no input of its
// own; a click on it reaches the list's row beneath.
class ListView final : public QTableView {
 public:
  using QTableView::QTableView;

  // Keeps the first `count` columns in place, with their headers when the list shows headers;
  // call once the model and its columns are set.
  void fixFirstColumns(int count, bool headers) {
    if (count <= 0 || !model()) return;
    fixed_ = count;
    auto* pinned = new QTableView(this);
    pinned_ = pinned;
    pinned->setObjectName(QStringLiteral("fixedColumns"));
    pinned->setModel(model());
    pinned->setSelectionModel(selectionModel());
    pinned->setItemDelegate(itemDelegate());
    pinned->setSelectionBehavior(SelectRows);
    pinned->setFocusPolicy(Qt::NoFocus);
    pinned->setAttribute(Qt::WA_TransparentForMouseEvents);
    pinned->setFrameShape(QFrame::NoFrame);
    pinned->setShowGrid(false);
    pinned->setWordWrap(false);
    pinned->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pinned->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pinned->verticalHeader()->hide();
    pinned->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pinned->verticalHeader()->setMinimumSectionSize(1);
    pinned->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    pinned->horizontalHeader()->setVisible(headers);
    pinned->horizontalHeader()->setHighlightSections(false);
    pinned->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    for (int c = 0; c < model()->columnCount(); ++c) {
      if (c < count) {
        pinned->setColumnWidth(c, columnWidth(c));
      } else {
        pinned->setColumnHidden(c, true);
      }
    }
    connect(horizontalHeader(), &QHeaderView::sectionResized, pinned,
            [this](int section, int, int size) {
              if (section >= fixed_) return;
              pinned_->setColumnWidth(section, size);
              placePinned();
            });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, pinned->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, pinned,
            [this] { placePinned(); });
    placePinned();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
      if (auto* rows = qobject_cast<ListModel*>(model())) rows->setFont(font());
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    placePinned();
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    placePinned();
  }

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    const int rows = model() ? model()->rowCount() : 0;
    if ((action == MoveHome || action == MoveEnd) && rows > 0) {
      const int column = std::max(0, currentIndex().column());
      return model()->index(action == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
  }

 private:
  void placePinned() {
    if (!pinned_) return;
    int width = 0;
    for (int c = 0; c < fixed_; ++c) width += columnWidth(c);
    // Unscrolled, the list shows those columns where they stand anyway.
    pinned_->setVisible(horizontalScrollBar()->value() > 0);
    pinned_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    pinned_->setGeometry(frameWidth(), frameWidth(), width,
                         viewport()->height() + horizontalHeader()->height());
    pinned_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    pinned_->raise();
  }

  QTableView* pinned_ = nullptr;
  int fixed_ = 0;
};

QWidget* makeList(ControlSite& site, ControlWidget& control, QWidget* container) {
  auto* list = new ListView(container);
  auto* model = new ListModel(rw::parseListFormat(control.def->format), list);
  list->setModel(model);
  model->setFont(list->font());
  list->setItemDelegate(new ListDelegate(site.units(), *model, list));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(false);
  list->setWordWrap(false);
  list->setCornerButtonEnabled(false);
  // Tab leaves the list, as it leaves any other control.
  list->setTabKeyNavigation(false);

  QHeaderView* rows = list->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(site.units().toY(kLineHeight));

  QHeaderView* header = list->horizontalHeader();
  header->setStretchLastSection(true);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  bool headers = false;
  for (int c = 0; c < model->columnCount(); ++c) {
    const rw::ListColumn* column = model->column(c);
    if (!column) break;
    headers = headers || !column->header.empty();
    if (column->width > 0) list->setColumnWidth(c, site.units().toX(column->width));
    header->setSectionResizeMode(c,
                                 column->resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
  }
  header->setVisible(headers);
  int fixed = 0;
  while (model->column(fixed) && model->column(fixed)->fixed) ++fixed;
  list->fixFirstColumns(fixed, headers);
  site.watch(list);
  return list;
}

// Notes the row highlighted when a mouse button goes down on the list's rows, before the list
// moves its highlight for it.
class PressWatcher : public QObject {
 public:
  explicit PressWatcher(QTableView* list) : QObject(list), list_(list) {
    list->viewport()->installEventFilter(this);
  }
  int rowBefore() const { return rowBefore_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress)
      rowBefore_ = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
    return false;
  }

 private:
  QTableView* list_;
  int rowBefore_ = -1;
};

void connectList(ControlSite& site, ControlWidget& control) {
  const int number = control.def->number;
  auto* list = static_cast<QTableView*>(control.widget);
  // A click on the highlighted row is a selection too, as on any list of the program's: the
  // highlight does not move, so the click itself tells the program.
  auto* presses = new PressWatcher(list);
  QObject::connect(list, &QAbstractItemView::pressed, list,
                   [&site, number, presses](const QModelIndex& index) {
                     if (index.isValid() && index.row() == presses->rowBefore())
                       sendInput(site, rw::Input::Kind::Select, number, index.row() + 1);
                   });
  QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, list,
                   [&site, number](const QModelIndex& current, const QModelIndex&) {
                     if (!current.isValid()) return;
                     sendInput(site, rw::Input::Kind::Select, number, current.row() + 1);
                   });
  QObject::connect(list, &QAbstractItemView::doubleClicked, list,
                   [&site, number](const QModelIndex& index) {
                     sendInput(site, rw::Input::Kind::DoubleClick, number, index.row() + 1);
                   });
  // The right button highlights the row under the mouse and opens the list's menu.
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, list,
                   [&site, number, list](const QPoint& at) {
                     rw::Input input;
                     input.kind = rw::Input::Kind::Key;
                     input.control = number;
                     input.key = rw::kKeyMouseRight;
                     input.row = list->indexAt(at).row() + 1;
                     site.send(input);
                   });
}

// The keys of a list: those it does not move its own highlight for go to the program.
bool listEvent(ControlSite& site, ControlWidget& shown, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* list = static_cast<QTableView*>(shown.widget);
  const int number = shown.def->number;
  const auto* key = static_cast<QKeyEvent*>(event);
  const int code = keyCode(*key);
  const bool control = key->modifiers() & Qt::ControlModifier;
  const int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
  const int last = list->model()->rowCount() - 1;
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
  site.send(input);
  return !moves;
}

void applyList(ControlSite&, ControlWidget& control, const rw::ControlState& state,
               const rw::ControlState* previous, bool) {
  auto* list = static_cast<QTableView*>(control.widget);
  auto* model = static_cast<ListModel*>(list->model());
  // The same rows again (the program sent the window for another reason) keep the view as it
  // is: its scroll position and highlight stay.
  const bool newRows = !previous || control.rows != state.rows;
  if (newRows) {
    control.rows = state.rows;
    model->setRows(state.rows);
  }
  if (newRows || previous->selected != state.selected) {
    const int row = state.selected - 1;
    if (row >= 0 && row < model->rowCount()) {
      list->setCurrentIndex(model->index(row, 0));
    } else {
      list->selectionModel()->clearCurrentIndex();
      list->clearSelection();
    }
  }
}

void listColors(ControlSite&, ControlWidget& control, const rw::Colors& colors) {
  fieldColors(control.widget, colors);
}

}  // namespace

const ControlKind kListKind{
    .make = makeList,
    .connect = connectList,
    .apply = applyList,
    .colors = listColors,
    .filter = listEvent,
    .beneath = false,
    .readOnlyDisables = false,
};

}  // namespace desktop
