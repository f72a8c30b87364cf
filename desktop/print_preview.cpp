/*
 * Shows a report's pages in a dialog whose menu items and toolbar buttons share one QAction per
 * command, built from a table and filed by Command. The page box, the zoom list and viewport
 * resizes all lead to refresh, which redraws the PageView at the scale scaleFor derives and
 * enables the paging commands for current_. The print commands never print: printAndLeave stores
 * the chosen pages and accepts, and done records where the windows stood and drops the choice
 * unless the dialog was accepted. Window places are stored in dialog units and kept only where a
 * screen can still reach them.
 */
#include "desktop/print_preview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "desktop/page_painter.h"
#include "desktop/placement.h"

namespace desktop {

namespace rr = rt::report;

namespace {

// The grey around the paper, in pixels.
constexpr int kMargin = 12;

// Each command stands in a menu ("&File" or "&Page"); those with a text or an icon for the
// toolbar stand there too. Menu items and toolbar buttons are one action.
enum class Menu { File, Page };

// actions_ is sized by the number of rows and indexed by command, so a Command with no row leaves
// action() returning null for it.
struct CommandDef {
  PrintPreview::Command command;
  const char* text;
  const char* key;
  Menu menu;
  bool onToolbar;
  QStyle::StandardPixmap icon;  // on the toolbar, else the text
};

// SP_CustomBase names no standard icon, so it marks a command the toolbar shows by its text.
constexpr QStyle::StandardPixmap kNoIcon = QStyle::SP_CustomBase;

constexpr CommandDef kCommands[] = {
    {PrintPreview::Command::Print, "&Print", "Ctrl+P", Menu::File, true, kNoIcon},
    {PrintPreview::Command::PagesToPrint, "P&ages to Print...", "", Menu::File, false, kNoIcon},
    {PrintPreview::Command::PrintCurrent, "Print C&urrent Page", "", Menu::File, true, kNoIcon},
    {PrintPreview::Command::First, "&First Page", "Home", Menu::Page, true,
     QStyle::SP_MediaSkipBackward},
    {PrintPreview::Command::Previous, "P&revious Page", "PgUp", Menu::Page, true,
     QStyle::SP_MediaSeekBackward},
    {PrintPreview::Command::Next, "&Next Page", "PgDown", Menu::Page, true,
     QStyle::SP_MediaSeekForward},
    {PrintPreview::Command::Last, "&Last Page", "End", Menu::Page, true,
     QStyle::SP_MediaSkipForward},
    {PrintPreview::Command::Exit, "E&xit", "", Menu::File, false, kNoIcon},
};

struct ZoomDef {
  const char* text;
  int percent;  // 0: the whole page in the window; -1: the page's width
};

// scaleFor finds a zoom by its text, so each text here must differ from the others.
constexpr ZoomDef kZooms[] = {
    {"Whole Page", 0}, {"Page Width", -1}, {"50%", 50},   {"75%", 75},
    {"100%", 100},     {"150%", 150},      {"200%", 200},
};

// The screens' free areas in QGuiApplication's order; fitted keeps a place on the first of them
// that reaches it.
QList<QRect> screenRooms() {
  QList<QRect> rooms;
  for (const QScreen* screen : QGuiApplication::screens()) rooms << screen->availableGeometry();
  return rooms;
}

// The preview's dialog units: those of the platform's dialog font.
DialogUnits previewUnits() {
  return DialogUnits::of(makeFont({"MS Sans Serif", 8, false, false}, QApplication::font()));
}

// A place the INI file kept, where the user can still reach it.
std::optional<QRect> storedPlace(const rt::HostPlacement& place, const DialogUnits& units) {
  // An unknown place, or one with no width or height, is dropped rather than fitted; with no
  // largest size, fitted cuts the window to each screen's size in turn.
  if (!place.known || place.at.width <= 0 || place.at.height <= 0) return std::nullopt;
  return fitted(units.toPixels(place.at), screenRooms());
}

rt::HostPlacement placeOf(const QWidget& window, const DialogUnits& units) {
  rt::HostPlacement place;
  place.known = true;
  place.maximized = window.isMaximized();
  place.minimized = window.isMinimized();
  // While maximised or minimised, geometry() is that state's frame; normalGeometry is the size the
  // window returns to, which is what the next opening restores, the state itself going in the
  // flags.
  const QRect normal = (place.maximized || place.minimized) && window.normalGeometry().isValid()
                           ? window.normalGeometry()
                           : window.geometry();
  place.at = units.fromPixels(normal);
  return place;
}

}  // namespace

// Reads a number, an optional '-' and a second number, then emits that run; blanks may stand
// around '-', separators between runs. With count 5, "1-3, 5" gives 1, 2, 3, 5 and "1,1" keeps
// both; "1-", "6" or "x" give nothing.
std::optional<std::vector<int>> parsePages(const std::string& text, int count) {
  std::vector<int> pages;
  std::size_t at = 0;
  const auto skipSeparators = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
  };
  const auto number = [&]() -> int {
    int n = 0;
    const std::size_t start = at;
    // Stopping once n passes count keeps a long digit string from overflowing: with count 10,
    // "123" stops at 12, which is then refused.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && n <= count) {
      n = n * 10 + (text[at++] - '0');
    }
    // No digits, 0 or a number past count all come back as 0, the failure mark the callers test.
    if (at == start || n < 1 || n > count) return 0;
    return n;
  };
  skipSeparators();
  while (at < text.size()) {
    const int first = number();
    if (first == 0) return std::nullopt;
    while (at < text.size() && text[at] == ' ') ++at;
    int last = first;
    if (at < text.size() && text[at] == '-') {
      ++at;
      while (at < text.size() && text[at] == ' ') ++at;
      last = number();
      if (last == 0) return std::nullopt;
    }
    // A descending range walks down; first equal to last pushes the one page.
    const int step = last >= first ? 1 : -1;
    for (int p = first;; p += step) {
      pages.push_back(p);
      if (p == last) break;
    }
    skipSeparators();
  }
  // Empty text, or separators only, names no page and is refused.
  if (pages.empty()) return std::nullopt;
  return pages;
}

PageView::PageView(QWidget* parent) : QWidget(parent) {}

// The scroll area does not resize its widget, so the view sets its own size from the paper and the
// scroll bars follow it.
void PageView::setPage(std::shared_ptr<const rr::PageModel> model, int page, double scale) {
  model_ = std::move(model);
  page_ = page;
  scale_ = scale;
  resize(sizeHint());
  update();
}

QSize PageView::sizeHint() const {
  // With no model, only the grey margin.
  if (!model_) return {2 * kMargin, 2 * kMargin};
  return {static_cast<int>(model_->paperWidth * scale_) + 2 * kMargin,
          static_cast<int>(model_->paperHeight * scale_) + 2 * kMargin};
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  if (!model_) return;
  const QRectF paper(kMargin, kMargin, model_->paperWidth * scale_, model_->paperHeight * scale_);
  // A 3-pixel shadow, drawn first so the paper covers all of it but a strip at the right and
  // bottom.
  painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));
  painter.fillRect(paper, Qt::white);
  // A page number outside the model leaves blank paper; pages are numbered from 1 but stored from
  // 0.
  if (page_ < 1 || page_ > static_cast<int>(model_->pages.size())) return;
  painter.translate(kMargin, kMargin);
  paintPage(painter, *model_, model_->pages[static_cast<std::size_t>(page_ - 1)], scale_);
}

PrintPreview::PrintPreview(const rt::PreviewRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), units_(previewUnits()) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowTitle(request_.pages ? qs(request_.pages->title) : QString());
  // Starts from the request's place, so askPagesPlace() still carries it when the user never opens
  // the box.
  askPagesPlace_ = request_.askPagesPlace;

  auto* menus = new QMenuBar(this);
  QMenu* const menuOf[] = {menus->addMenu(QStringLiteral("&File")),
                           menus->addMenu(QStringLiteral("&Page"))};
  auto* toolbar = new QToolBar(this);
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  actions_.resize(std::size(kCommands));
  for (const CommandDef& def : kCommands) {
    QMenu* menu = menuOf[static_cast<int>(def.menu)];
    // A separator sets Exit apart from the print commands above it in the File menu.
    if (def.command == Command::Exit) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(def.text));
    // An empty key string sets no shortcut.
    if (*def.key) action->setShortcut(QKeySequence(QString::fromUtf8(def.key)));
    if (def.icon != kNoIcon) action->setIcon(style()->standardIcon(def.icon));
    if (def.onToolbar) {
      toolbar->addAction(action);
      // A command without an icon shows its text on the toolbar.
      if (def.icon == kNoIcon) {
        // The button is the toolbar's own widget for the action; only it can show text while the
        // rest show icons.
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) {
          button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
      }
    }
    const Command command = def.command;
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    actions_[static_cast<std::size_t>(command)] = action;
    // Separates the print buttons from the paging buttons that follow.
    if (command == Command::PrintCurrent) toolbar->addSeparator();
  }
  // Hidden but still in actions_, so refresh and action() keep working on it.
  action(Command::PrintCurrent)->setVisible(request_.allowPrintCurrent);

  toolbar->addWidget(new QLabel(QStringLiteral(" Page "), toolbar));
  pageBox_ = new QSpinBox(toolbar);
  // At least 1 so an empty report still has a valid range, while the label shows the true count of
  // 0.
  pageBox_->setRange(1, std::max(1, pageCount()));
  pageBox_->setKeyboardTracking(false);  // jumps when the number is complete
  toolbar->addWidget(pageBox_);
  ofPages_ = new QLabel(QStringLiteral(" of %1 ").arg(pageCount()), toolbar);
  toolbar->addWidget(ofPages_);
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
  // The paging keys page in it as they do anywhere in the window (eventFilter).
  pageBox_->installEventFilter(this);
  // Key presses reach the spin box's inner line edit, so it is filtered as well.
  for (QLineEdit* edit : pageBox_->findChildren<QLineEdit*>()) edit->installEventFilter(this);

  toolbar->addSeparator();
  toolbar->addWidget(new QLabel(QStringLiteral(" Zoom "), toolbar));
  zoom_ = new QComboBox(toolbar);
  zoom_->addItems(zoomChoices());
  zoom_->setEnabled(request_.allowZoom);
  toolbar->addWidget(zoom_);
  connect(zoom_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });

  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignCenter);
  // Not resizable: the view keeps the size setPage gives it, with scroll bars when the paper is
  // larger than the viewport and centred when it is smaller.
  scroll_->setWidgetResizable(false);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new PageView(scroll_);
  scroll_->setWidget(view_);
  // Resizes of the viewport reach eventFilter, which refits the fitting zooms.
  scroll_->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menus);
  layout->addWidget(toolbar);
  layout->addWidget(scroll_, 1);
  refresh();
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::showAsRequested() {
  QRect normal;
  if (const std::optional<QRect> stored = storedPlace(request_.previewPlace, units_)) {
    normal = *stored;
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    // With no stored place, three quarters of the primary screen's free area, centred: a 1920 by
    // 1040 area gives 1440 by 780.
    normal = openingPlace(room.size() * 3 / 4, room);
  }
  // With neither a stored place nor a screen, normal stays invalid and the window keeps the place
  // Qt gives it.
  if (normal.isValid()) setGeometry(normal);
  // A preview opened minimised would be a report the user cannot see: it opens normal then.
  if (request_.maximize || (request_.previewPlace.known && request_.previewPlace.maximized)) {
    showMaximized();
  } else {
    showNormal();
  }
  // Runs again now that the viewport has its shown size, so the fitting zooms use it.
  refresh();
}

int PrintPreview::pageCount() const {
  return request_.pages ? static_cast<int>(request_.pages->pages.size()) : 0;
}

void PrintPreview::showPage(int page) {
  // Previous on page 1 asks for 0, which clamps to 1 and then returns as unchanged.
  page = std::clamp(page, 1, std::max(1, pageCount()));
  if (page == current_) return;
  current_ = page;
  refresh();
}

QStringList PrintPreview::zoomChoices() {
  QStringList choices;
  for (const ZoomDef& zoom : kZooms) choices << QString::fromUtf8(zoom.text);
  return choices;
}

void PrintPreview::setZoom(const QString& choice) {
  const int index = zoom_->findText(choice);
  if (index >= 0) zoom_->setCurrentIndex(index);
}

QAction* PrintPreview::action(Command command) const {
  return actions_[static_cast<std::size_t>(command)];
}

double PrintPreview::scaleFor(const QString& choice) const {
  // An 8.5 by 11 inch sheet, in thousandths, gives the zoom a scale when there is no model.
  const double width = request_.pages ? request_.pages->paperWidth : 8500;
  const double height = request_.pages ? request_.pages->paperHeight : 11000;
  const QSize room = scroll_->viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
  for (const ZoomDef& zoom : kZooms) {
    if (choice != QLatin1String(zoom.text)) continue;
    // At 96 dpi, 100% gives 0.096 pixels per thousandth, so an 8500-wide page is 816 pixels
    // across.
    if (zoom.percent > 0) return zoom.percent / 100.0 * logicalDpiX() / 1000.0;
    // A viewport of 800 by 600 leaves 776 by 576: Page Width gives 776 / 8500, about 0.091, and
    // Whole Page the smaller 576 / 11000, about 0.052. A room under 50 pixels counts as 50.
    const double across = std::max(room.width(), 50) / width;
    if (zoom.percent < 0) return across;
    return std::min(across, std::max(room.height(), 50) / height);
  }
  // A text that is no choice shows the page at 100%.
  return logicalDpiX() / 1000.0;
}

void PrintPreview::refresh() {
  if (!view_) return;
  view_->setPage(request_.pages, current_, scaleFor(zoom_->currentText()));
  // Setting the box must not raise valueChanged, which would run showPage and refresh again.
  const QSignalBlocker blocker(pageBox_);
  pageBox_->setValue(current_);
  // With no pages current_ stays 1, so every print and paging command is disabled.
  const bool any = pageCount() > 0;
  action(Command::Print)->setEnabled(any);
  action(Command::PagesToPrint)->setEnabled(any);
  action(Command::PrintCurrent)->setEnabled(any);
  action(Command::First)->setEnabled(current_ > 1);
  action(Command::Previous)->setEnabled(current_ > 1);
  action(Command::Next)->setEnabled(current_ < pageCount());
  action(Command::Last)->setEnabled(current_ < pageCount());
}

void PrintPreview::run(Command command) {
  switch (command) {
    case Command::Print: {
      std::vector<int> all;
      for (int p = 1; p <= pageCount(); ++p) all.push_back(p);
      printAndLeave(std::move(all));
      return;
    }
    case Command::PagesToPrint:
      askPages();
      return;
    case Command::PrintCurrent:
      printAndLeave({current_});
      return;
    case Command::First:
      showPage(1);
      return;
    case Command::Previous:
      showPage(current_ - 1);
      return;
    case Command::Next:
      showPage(current_ + 1);
      return;
    case Command::Last:
      showPage(pageCount());
      return;
    case Command::Exit:
      reject();
      return;
  }
}

void PrintPreview::askPages() {
  // One box at a time: a second request brings the open one to the front.
  if (askPages_) {
    askPages_->raise();
    return;
  }
  auto* box = new QDialog(this);
  box->setWindowTitle(QStringLiteral("Pages to Print"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  auto* pages = new QLineEdit(box);
  pages->setObjectName(QStringLiteral("pages"));
  // Offers every page, "1-5" for five, as the starting text.
  pages->setText(pageCount() > 1 ? QStringLiteral("1-%1").arg(pageCount()) : QStringLiteral("1"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("&Pages:"), box));
  row->addWidget(pages, 1);
  // Makes the label's &P mnemonic move focus to the text.
  static_cast<QLabel*>(row->itemAt(0)->widget())->setBuddy(pages);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(row);
  layout->addWidget(buttons);

  // OK only while the text names pages of this report.
  const auto check = [this, pages, buttons] {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(parsePages(pages->text().toStdString(), pageCount()).has_value());
  };
  connect(pages, &QLineEdit::textChanged, box, check);
  // Sets OK's state for the starting text before any edit.
  check();
  connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
  // Runs however the box ends, by OK, Cancel or the preview's own done: it records the box's place
  // and forgets the box before printing, so the done that printAndLeave reaches does not close it
  // a second time.
  connect(box, &QDialog::finished, this, [this, box, pages](int result) {
    askPagesPlace_ = placeOf(*box, units_);
    askPages_ = nullptr;
    if (result != QDialog::Accepted) return;
    // The text is parsed again here; OK was enabled only while it parsed.
    if (auto chosen = parsePages(pages->text().toStdString(), pageCount())) {
      printAndLeave(std::move(*chosen));
    }
  });

  askPages_ = box;
  if (const std::optional<QRect> stored = storedPlace(request_.askPagesPlace, units_)) {
    box->setGeometry(*stored);
  }
  // Window-modal: the call returns at once, and the result arrives through finished.
  box->open();
}

void PrintPreview::printAndLeave(std::vector<int> pages) {
  chosen_ = std::move(pages);
  accept();
}

void PrintPreview::done(int result) {
  // Ending the box as rejected records its place through its finished handler and prints nothing.
  if (askPages_) askPages_->done(QDialog::Rejected);
  // Exit, the close button and Escape all end rejected, so the owner sees no pages to print.
  if (result != QDialog::Accepted) chosen_.clear();
  // Taken before QDialog::done hides the window.
  previewPlace_ = placeOf(*this, units_);
  QDialog::done(result);
}

bool PrintPreview::eventFilter(QObject* watched, QEvent* event) {
  // The fitting zooms follow the window's size.
  if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) refresh();
  // In the page box the paging keys page as they do anywhere in the preview, not along the
  // number typed or ten at a time: the box claims them from the shortcuts (which a disabled
  // command would leave to it) and runs their command.
  const QEvent::Type type = event->type();
  // watched is either the spin box or its line edit, whose parent is the spin box.
  const bool inPageBox = pageBox_ && (watched == pageBox_ || watched->parent() == pageBox_);
  if (inPageBox && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    static constexpr struct {
      Qt::Key key;
      Command command;
    } kPaging[] = {{Qt::Key_Home, Command::First},
                   {Qt::Key_End, Command::Last},
                   {Qt::Key_PageUp, Command::Previous},
                   {Qt::Key_PageDown, Command::Next}};
    for (const auto& paging : kPaging) {
      // Only the bare key counts; Ctrl+Home and the like go on to the spin box.
      if (key->key() != paging.key || key->modifiers() != Qt::NoModifier) continue;
      // Accepting the override keeps the window's shortcut from firing and lets the key arrive as
      // a key press, on which the command runs once. It runs even while disabled: showPage clamps
      // its target, so Next on the last page stays put.
      event->accept();
      if (type == QEvent::KeyPress) run(paging.command);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace desktop
