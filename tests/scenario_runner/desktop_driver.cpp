#include "scenario_runner/desktop_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "desktop/calendar_dialog.h"
#include "desktop/desktop_host.h"
#include "desktop/print_preview.h"
#include "desktop/qt_support.h"
#include "desktop/status_zone.h"
#include "runtime/date.h"
#include "runtime/thread/threads.h"
#include "scenario_runner/script.h"

namespace scenario {

namespace {

namespace rw = rt::window;
using rw::ControlType;
using Snapshot = std::shared_ptr<const rw::WindowSnapshot>;

// How long the window view waits before it tells the program of a move (a drag's last step).
constexpr int kPlacedSettleMs = 200;
// How often a popup menu is looked for while one may be open (it runs a loop of its own).
constexpr int kPopupPollMs = 5;
// How long the window system may take to make a window the active one.
constexpr int kActivationMs = 2000;

QString qs(std::string_view text) { return desktop::qs(text); }
std::string str(const QString& text) { return text.toStdString(); }

QDate toQDate(std::int32_t day) {
  const rt::CivilDate d = rt::civilDate(day);
  return QDate(d.year, d.month, d.day);
}

void click(QWidget* widget, QPoint at = QPoint()) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// The button of a dialog's button box with that role.
QAbstractButton* dialogButton(QWidget* dialog, QDialogButtonBox::ButtonRole role) {
  for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == role) return button;
  return nullptr;
}

// Replaces the text of a line edit with `text`, typed with the keys that type it.
void retype(QLineEdit* edit, const QString& text) {
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(edit, text);
  }
}

// The Qt key, modifiers and text of a key code the program names (Ctrl+H, Shift+Enter, Up).
struct QtKey {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
};

QtKey qtKeyOf(int code, const std::string& typed) {
  QtKey k;
  if (code & rw::kKeyCtrl) k.modifiers |= Qt::ControlModifier;
  if (code & rw::kKeyShift) k.modifiers |= Qt::ShiftModifier;
  const int base = code & 0xFF;
  static constexpr struct {
    int ours;
    Qt::Key qt;
  } kNamed[] = {
      {rw::kKeyBackspace, Qt::Key_Backspace},
      {rw::kKeyTab, Qt::Key_Tab},
      {rw::kKeyEnter, Qt::Key_Return},
      {rw::kKeyEscape, Qt::Key_Escape},
      {rw::kKeyDelete, Qt::Key_Delete},
      {rw::kKeyInsert, Qt::Key_Insert},
      {rw::kKeyUp, Qt::Key_Up},
      {rw::kKeyDown, Qt::Key_Down},
      {rw::kKeyPageUp, Qt::Key_PageUp},
      {rw::kKeyPageDown, Qt::Key_PageDown},
      {rw::kKeyHome, Qt::Key_Home},
      {rw::kKeyEnd, Qt::Key_End},
      {rw::kKeyApps, Qt::Key_Menu},
  };
  for (const auto& named : kNamed)
    if (named.ours == base && code < 0x400) k.key = named.qt;
  if (!typed.empty()) {
    k.text = qs(typed);
    const char32_t ch = k.text.toUcs4().value(0);
    // A character's key is its capital's code on the keyboard (Qt names them alike).
    k.key = ch >= 'a' && ch <= 'z' ? static_cast<int>(ch - 'a' + 'A')
            : ch < 0x7F            ? static_cast<int>(ch)
                                   : static_cast<int>(Qt::Key_unknown);
    return k;
  }
  if (k.key != 0) return k;
  // A character key by its number: a letter or digit, or the punctuation key with that number.
  if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9') || base == ' ') {
    k.key = base;
  } else {
    for (char32_t ch = 0x21; ch < 0x7F && k.key == 0; ++ch)
      if (rw::keyOfCharacter(ch) == base) k.key = static_cast<int>(ch);
  }
  if (k.key == ' ' && !(k.modifiers & Qt::ControlModifier)) k.text = QStringLiteral(" ");
  return k;
}

// What the host was shown, kept as the headless host keeps it, and the widget each waiting
// dialog showed as once it was on screen (from then on the record reads as the widget showed).
struct Record {
  std::uint64_t nextSequence = 1;
  std::vector<WindowEvent> windowLog;
  std::vector<int> opened;               // windows opened, in order, until closed
  std::map<int, std::string> lastTitle;  // the newest title the program gave each window
  std::set<int> closed;
  std::vector<ShownBox> boxes;
  std::vector<ShownCalendar> calendars;
  std::vector<ShownFileDialog> fileDialogs;
  std::vector<ShownPreview> previews;
  int printedPages = 0;
  std::vector<std::string> documents;
  // The dialog each waiting entry is shown in (by its place in its list), GUI thread only.
  std::map<std::size_t, QPointer<QWidget>> boxWidgets, calendarWidgets, fileWidgets, previewWidgets;
  std::optional<std::string> wantedPopup;  // the item the next popup menu is to choose
};

// The host the program is given: the desktop host, with every box, calendar, file dialog,
// preview, popup menu and window it is asked for written down. Exported workbooks are saved
// in the working folder and only recorded, never opened. Called from any thread; the record
// is guarded by `mutex`.
class RecordingHost final : public rt::Host {
 public:
  RecordingHost(desktop::DesktopHost& desktop, std::mutex& mutex, Record& record)
      : desktop_(desktop), mutex_(mutex), record_(record) {}

  rt::Button showMessage(const rt::MessageBox& box) override {
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex_);
      index = record_.boxes.size();
      ShownBox shown;
      static_cast<rt::MessageBox&>(shown) = box;
      shown.thread = rt::thread::current();
      shown.sequence = record_.nextSequence++;
      record_.boxes.push_back(std::move(shown));
      // A box asked on the runner's own thread (a fixture written) would stop the runner: it
      // takes its default button at once, and the command that asked fails.
      if (QThread::currentThread() == qApp->thread() || atOnce_) {
        record_.boxes[index].answer = box.defaultButton;
        record_.boxes[index].answered = true;
        return box.defaultButton;
      }
    }
    const rt::Button answer = desktop_.showMessage(box);
    std::lock_guard lock(mutex_);
    record_.boxes[index].answer = answer;
    record_.boxes[index].answered = true;
    return answer;
  }

  void showWindow(std::shared_ptr<const rw::WindowSnapshot> snapshot) override {
    if (!snapshot) return;
    {
      std::lock_guard lock(mutex_);
      const int id = snapshot->id;
      if (record_.closed.contains(id)) return;
      if (!record_.lastTitle.contains(id)) {
        WindowEvent event;
        event.kind = WindowEvent::Kind::Opened;
        event.sequence = record_.nextSequence++;
        event.id = id;
        event.thread = snapshot->thread;
        event.procedure = snapshot->procedure;
        event.title = snapshot->window.title;
        record_.windowLog.push_back(std::move(event));
        record_.opened.push_back(id);
      }
      record_.lastTitle[id] = snapshot->window.title;
    }
    desktop_.showWindow(std::move(snapshot));
  }

  void closeWindow(int id) override {
    {
      std::lock_guard lock(mutex_);
      if (!record_.closed.insert(id).second) return;
      const auto title = record_.lastTitle.find(id);
      if (title != record_.lastTitle.end()) {
        WindowEvent event;
        event.kind = WindowEvent::Kind::Closed;
        event.sequence = record_.nextSequence++;
        event.id = id;
        for (const WindowEvent& opened : record_.windowLog) {
          if (opened.kind != WindowEvent::Kind::Opened || opened.id != id) continue;
          event.thread = opened.thread;
          event.procedure = opened.procedure;
        }
        event.title = title->second;
        record_.windowLog.push_back(std::move(event));
        std::erase(record_.opened, id);
      }
    }
    desktop_.closeWindow(id);
  }

  bool printSetup() override {
    {
      std::lock_guard lock(mutex_);
      WindowEvent event;
      event.kind = WindowEvent::Kind::PrintSetup;
      event.sequence = record_.nextSequence++;
      event.thread = rt::thread::current();
      record_.windowLog.push_back(std::move(event));
    }
    return desktop_.printSetup();
  }

  void setBusy(bool busy) override { desktop_.setBusy(busy); }

  int showPopup(const rt::PopupMenu& menu) override {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Popup;
    event.thread = rt::thread::current();
    event.title = menu.title;
    event.menu = menu;
    {
      std::lock_guard lock(mutex_);
      event.sequence = record_.nextSequence++;
      event.wanted = record_.wantedPopup.value_or(std::string());
    }
    event.chosen = desktop_.showPopup(menu);
    std::lock_guard lock(mutex_);
    record_.windowLog.push_back(std::move(event));
    return record_.windowLog.back().chosen;
  }

  rt::CalendarAnswer showCalendar(const rt::CalendarRequest& request) override {
    const std::size_t index =
        add(record_.calendars, [&](ShownCalendar& shown) { shown.request = request; });
    const rt::CalendarAnswer answer = desktop_.showCalendar(request);
    std::lock_guard lock(mutex_);
    record_.calendars[index].answer = answer;
    record_.calendars[index].answered = true;
    return answer;
  }

  rt::FileDialogAnswer chooseFile(const rt::FileDialogRequest& request) override {
    const std::size_t index =
        add(record_.fileDialogs, [&](ShownFileDialog& shown) { shown.request = request; });
    const rt::FileDialogAnswer answer = desktop_.chooseFile(request);
    std::lock_guard lock(mutex_);
    record_.fileDialogs[index].answer = answer;
    record_.fileDialogs[index].answered = true;
    return answer;
  }

  rt::PreviewAnswer showPreview(const rt::PreviewRequest& request) override {
    const std::size_t index =
        add(record_.previews, [&](ShownPreview& shown) { shown.request = request; });
    const rt::PreviewAnswer answer = desktop_.showPreview(request);
    std::lock_guard lock(mutex_);
    record_.previews[index].answer = answer;
    record_.previews[index].answered = true;
    record_.printedPages += static_cast<int>(answer.printed.size());
    return answer;
  }

  // Workbooks are saved where the scenario looks for them, and opened by nobody.
  std::string documentsFolder() override {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : here.string();
  }
  bool openDocument(const std::string& path) override {
    std::lock_guard lock(mutex_);
    record_.documents.push_back(path);
    return true;
  }

  // From now on every box takes its default button at once, as at the end of a scenario.
  void answerAtOnce() {
    std::lock_guard lock(mutex_);
    atOnce_ = true;
  }

 private:
  template <typename Shown, typename Fill>
  std::size_t add(std::vector<Shown>& list, Fill fill) {
    std::lock_guard lock(mutex_);
    Shown shown;
    fill(shown);
    shown.thread = rt::thread::current();
    shown.sequence = record_.nextSequence++;
    list.push_back(std::move(shown));
    return list.size() - 1;
  }

  desktop::DesktopHost& desktop_;
  std::mutex& mutex_;
  Record& record_;
  bool atOnce_ = false;  // under mutex_
};

// Qt's own messages go to stderr as ever, but for the offscreen platform's notes on what it
// leaves out (raising windows, grabbing the keyboard, size hints) and on the runtime folder,
// which say nothing about the program and would crowd every transcript.
QtMessageHandler qtOwnHandler = nullptr;  // set once, before the program starts

void showQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support")) ||
      message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    return;
  if (qtOwnHandler != nullptr) qtOwnHandler(type, context, message);
}

// The Qt application of the scenario's process, made before the desktop host.
QApplication* makeApplication() {
  qtOwnHandler = qInstallMessageHandler(showQtMessage);
  // No display is needed: Qt draws into memory unless told to show the windows somewhere.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "scenario-runner";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  return app;
}

// The driver proper: made once in a scenario's process, before the program starts, and used on
// the thread that made it, which is Qt's GUI thread; the program's threads reach it only
// through the recording host.
class DesktopDriver final : public Driver {
 public:
  DesktopDriver() : app_(makeApplication()), desktop_(), recorder_(desktop_, mutex_, record_) {
    // Printed pages land in a PDF file in the working folder, never on a printer.
    desktop_.printer().setOutputFormat(QPrinter::PdfFormat);
    desktop_.printer().setOutputFileName(QStringLiteral("printed.pdf"));
    popupTimer_.setInterval(kPopupPollMs);
    QObject::connect(&popupTimer_, &QTimer::timeout, [this] { answerPopup(); });
    popupTimer_.start();
  }

  rt::Host& host() override { return recorder_; }

  bool pump() override {
    QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bindDialogs();
    return !answerWaiting();
  }

  // A box asked on the runner's own thread, the only one that writes fixtures, always does.
  void answerBoxesAtOnce(bool) override {}

  std::vector<WindowEvent> windowLog() const override {
    std::lock_guard lock(mutex_);
    return record_.windowLog;
  }
  // A box, calendar or preview that waits reads as its dialog shows it; one not on the screen
  // shows nothing.
  std::vector<ShownBox> boxes() const override {
    std::lock_guard lock(mutex_);
    std::vector<ShownBox> out = record_.boxes;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].answered || onScreen(record_.boxWidgets, i)) continue;
      out[i].title.clear();
      out[i].text.clear();
    }
    return out;
  }
  std::vector<ShownCalendar> calendars() const override {
    std::lock_guard lock(mutex_);
    std::vector<ShownCalendar> out = record_.calendars;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].answered || onScreen(record_.calendarWidgets, i)) continue;
      out[i].request.title.clear();
      out[i].request.start = rt::kNoDate;
    }
    return out;
  }
  std::vector<ShownFileDialog> fileDialogs() const override {
    std::lock_guard lock(mutex_);
    return record_.fileDialogs;
  }
  std::vector<ShownPreview> previews() const override {
    std::lock_guard lock(mutex_);
    std::vector<ShownPreview> out = record_.previews;
    for (std::size_t i = 0; i < out.size(); ++i)
      if (!out[i].answered && !onScreen(record_.previewWidgets, i)) out[i].request.pages.reset();
    return out;
  }
  int printedPages() const override {
    std::lock_guard lock(mutex_);
    return record_.printedPages;
  }
  std::vector<std::string> openedDocuments() const override {
    std::lock_guard lock(mutex_);
    return record_.documents;
  }

  std::vector<WindowView> windows() const override {
    std::vector<int> ids;
    {
      std::lock_guard lock(mutex_);
      ids = record_.opened;
    }
    std::vector<WindowView> out;
    for (const int id : ids) {
      QWidget* top = desktop_.window(id);
      const Snapshot shown = desktop_.shown(id);
      if (top == nullptr || !shown) continue;
      WindowView v;
      v.id = id;
      v.thread = shown->thread;
      v.procedure = shown->procedure;
      v.title = str(top->windowTitle());
      const QWidget* area = inputArea(id, *shown);
      v.takesInput = area == nullptr || area->isEnabled();
      v.at = placeOf(top);
      out.push_back(std::move(v));
    }
    return out;
  }

  std::vector<ControlView> controls(int window) const override {
    std::vector<ControlView> out;
    QWidget* top = desktop_.window(window);
    const Snapshot shown = desktop_.shown(window);
    if (top == nullptr || !shown) return out;
    const QWidget* area = inputArea(window, *shown);
    for (const rw::ControlState& state : shown->controls) {
      if (state.def == nullptr) continue;
      ControlView v;
      v.def = state.def;
      if (state.def->type == ControlType::Tab) {
        readTab(window, *shown, state, top, area, &v);
      } else if (QWidget* widget = desktop_.control(window, state.def->number)) {
        readWidget(window, *shown, state, widget, top, area, &v);
      }
      out.push_back(std::move(v));
    }
    return out;
  }

  std::vector<std::string> cells(int window, const ControlView& list,
                                 std::size_t row) const override {
    std::vector<std::string> out;
    QWidget* widget = desktop_.control(window, list.def->number);
    if (auto* table = qobject_cast<QTableView*>(widget)) {
      const QAbstractItemModel* model = table->model();
      const int r = static_cast<int>(row);
      for (int c = 0; c < model->columnCount(); ++c)
        out.push_back(str(model->data(model->index(r, c), Qt::DisplayRole).toString()));
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
      out.push_back(str(box->itemText(static_cast<int>(row))));
    }
    return out;
  }

  std::string header(int window, const ControlView& list, std::size_t column) const override {
    auto* table = qobject_cast<QTableView*>(desktop_.control(window, list.def->number));
    if (table == nullptr) return {};
    return str(table->model()
                   ->headerData(static_cast<int>(column), Qt::Horizontal, Qt::DisplayRole)
                   .toString());
  }

  int focus(int window) const override {
    QWidget* top = desktop_.window(window);
    const Snapshot shown = desktop_.shown(window);
    if (top == nullptr || !shown) return 0;
    return controlOf(window, *shown, top->focusWidget());
  }

  std::vector<std::string> status(int frame) const override {
    std::vector<std::string> out;
    auto* main = qobject_cast<QMainWindow*>(desktop_.window(frame));
    if (main == nullptr) return out;
    for (const desktop::StatusZone* zone : main->statusBar()->findChildren<desktop::StatusZone*>())
      out.push_back(str(zone->text()));
    return out;
  }

  std::string wallpaper(int frame) const override {
    // A picture does not say which file it came from: the wallpaper the frame was given.
    const Snapshot shown = desktop_.shown(frame);
    return shown ? shown->window.wallpaper : std::string();
  }

  std::string press(int window, const ControlView& control) override {
    auto* button = qobject_cast<QAbstractButton*>(desktop_.control(window, control.def->number));
    if (button == nullptr) return control.def->use + " is not a button the mouse can press";
    if (std::string why = bringToFront(window); !why.empty()) return why;
    click(button);
    return {};
  }

  std::string type(int window, const ControlView& control, const std::string& text) override {
    QWidget* widget = desktop_.control(window, control.def->number);
    auto* entry = qobject_cast<QLineEdit*>(widget);
    auto* box = qobject_cast<QPlainTextEdit*>(widget);
    if (entry == nullptr && box == nullptr) return control.def->use + " takes no typing";
    if (std::string why = bringToFront(window); !why.empty()) return why;
    // Into the control, all of its text chosen, the new text typed over it; then the focus
    // goes back where it was, which leaves the control and hands the program what was typed.
    QWidget* top = desktop_.window(window);
    QPointer<QWidget> before = top != nullptr ? top->focusWidget() : nullptr;
    if (entry != nullptr) {
      retype(entry, qs(text));
    } else {
      box->setFocus(Qt::TabFocusReason);
      box->selectAll();
      if (text.empty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
      } else {
        QTest::keyClicks(box, qs(text));
      }
    }
    if (before && before != widget) {
      before->setFocus(Qt::OtherFocusReason);
    } else {
      widget->clearFocus();
    }
    return {};
  }

  std::string key(int window, const ControlView& control, int code,
                  const std::string& text) override {
    QWidget* widget = desktop_.control(window, control.def->number);
    if (widget == nullptr) return "the window closed before the key reached it";
    if (std::string why = focusOn(window, widget); !why.empty()) return why;
    const QtKey k = qtKeyOf(code, text);
    QWidget* to = QApplication::focusWidget();
    if (to == nullptr || (to != widget && !widget->isAncestorOf(to))) to = widget;
    QTest::sendKeyEvent(QTest::Click, to, static_cast<Qt::Key>(k.key), k.text, k.modifiers);
    return {};
  }

  std::string select(int window, const ControlView& control, int row) override {
    QWidget* widget = desktop_.control(window, control.def->number);
    if (std::string why = bringToFront(window); !why.empty()) return why;
    if (auto* table = qobject_cast<QTableView*>(widget)) {
      const QModelIndex index = table->model()->index(row - 1, 0);
      table->scrollTo(index);
      click(table->viewport(), table->visualRect(index).center());
      return {};
    }
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
      // The list drops down under a click; the row the mouse rests on is chosen with Enter.
      click(box);
      QAbstractItemView* view = box->view();
      if (view == nullptr || !view->isVisible()) return control.def->use + " did not drop down";
      view->setCurrentIndex(view->model()->index(row - 1, box->modelColumn()));
      QTest::keyClick(view, Qt::Key_Return);
      return {};
    }
    return control.def->use + " has no rows to click";
  }

  std::string doubleClick(int window, const ControlView& control, int row) override {
    auto* table = qobject_cast<QTableView*>(desktop_.control(window, control.def->number));
    if (table == nullptr) return control.def->use + " has no rows to click";
    if (std::string why = bringToFront(window); !why.empty()) return why;
    const QModelIndex index = table->model()->index(row - 1, 0);
    table->scrollTo(index);
    const QPoint at = table->visualRect(index).center();
    click(table->viewport(), at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return {};
  }

  std::string chooseTab(int window, const ControlView& sheet, int tab) override {
    auto* tabs = qobject_cast<QTabWidget*>(desktop_.control(window, sheet.def->number));
    if (tabs == nullptr) return sheet.def->use + " is not a tab sheet";
    if (std::string why = bringToFront(window); !why.empty()) return why;
    QTabBar* bar = tabs->tabBar();
    const int index = tab - 1;
    if (!bar->isTabVisible(index)) return "tab " + std::to_string(tab) + " is hidden";
    click(bar, bar->tabRect(index).center());
    return {};
  }

  std::string enter(int window, const ControlView& control) override {
    if (control.def->type == ControlType::Tab) {
      // A tab is entered with a click on it, on its sheet's row of tabs.
      const Snapshot shown = desktop_.shown(window);
      auto* tabs = qobject_cast<QTabWidget*>(desktop_.control(window, control.def->parent));
      const rw::ControlState* tab = shown ? shown->control(control.def->number) : nullptr;
      if (tabs == nullptr || tab == nullptr) return control.def->use + " is on no tab sheet";
      if (std::string why = bringToFront(window); !why.empty()) return why;
      click(tabs->tabBar(), tabs->tabBar()->tabRect(tabIndexOf(*shown, *tab)).center());
      return {};
    }
    QWidget* widget = desktop_.control(window, control.def->number);
    if (widget == nullptr) return control.def->use + " shows nothing to enter";
    return focusOn(window, widget);
  }

  std::string popup(int window, const ControlView& list, const std::string& item) override {
    auto* table = qobject_cast<QTableView*>(desktop_.control(window, list.def->number));
    if (table == nullptr) return list.def->use + " has no rows to click";
    if (std::string why = bringToFront(window); !why.empty()) return why;
    {
      std::lock_guard lock(mutex_);
      record_.wantedPopup = item;
    }
    // The right button on the highlighted row (or the list's middle when none is).
    QWidget* viewport = table->viewport();
    const QModelIndex current = table->currentIndex();
    const QPoint at =
        current.isValid() ? table->visualRect(current).center() : viewport->rect().center();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
    return {};
  }

  std::string close(int window) override {
    QWidget* top = desktop_.window(window);
    if (top == nullptr) return "the window closed before the input reached it";
    top->close();  // the close box: the program decides whether the window closes
    return {};
  }

  std::string activate(int window) override {
    QWidget* top = desktop_.window(window);
    if (top == nullptr) return "the window closed before the input reached it";
    auto* sub = qobject_cast<QMdiSubWindow*>(top);
    if (sub == nullptr || sub->mdiArea() == nullptr) {
      top->activateWindow();
      return {};
    }
    // Coming back to a window in front means leaving it first, as for another program.
    if (sub->mdiArea()->activeSubWindow() == sub) sub->mdiArea()->setActiveSubWindow(nullptr);
    click(sub, QPoint(sub->width() / 2, titleBarMiddle(sub)));
    return {};
  }

  std::string place(int window, const Placement& p) override {
    QWidget* top = desktop_.window(window);
    if (top == nullptr) return "the window closed before the input reached it";
    const desktop::DialogUnits units = desktop::DialogUnits::of(top->font());
    auto* sub = qobject_cast<QMdiSubWindow*>(top);
    switch (p.kind) {
      case Placement::Kind::Move:
        top->move(units.toX(p.x), units.toY(p.y));
        break;
      case Placement::Kind::Resize: {
        QWidget* client = sub != nullptr ? sub->widget() : top;
        const QSize wanted(units.toX(p.x), units.toY(p.y));
        top->resize(top->size() + (wanted - client->size()));
        break;
      }
      case Placement::Kind::Maximize:
        top->showMaximized();
        break;
      case Placement::Kind::Minimize:
        top->showMinimized();
        break;
      case Placement::Kind::Restore:
        top->showNormal();
        break;
    }
    // The window tells the program where it is once the move has come to rest; its controls
    // stand where the program lays them out for that size once a snapshot of that size shows.
    QTest::qWait(kPlacedSettleMs);
    if (p.kind != Placement::Kind::Move && p.kind != Placement::Kind::Minimize) {
      // A window that does not come to that size in time is left to the checks that follow.
      static_cast<void>(QTest::qWaitFor(
          [&] {
            QWidget* now = desktop_.window(window);
            const Snapshot shown = desktop_.shown(window);
            if (now == nullptr || !shown) return true;
            const rw::Rect at = placeOf(now);
            return shown->window.at.width == at.width && shown->window.at.height == at.height;
          },
          kActivationMs));
    }
    return {};
  }

  std::string answerBox(rt::Button button) override {
    bindDialogs();
    QPointer<QWidget> widget = oldestWaiting(record_.boxes, record_.boxWidgets);
    auto* box = qobject_cast<QMessageBox*>(widget.data());
    if (box == nullptr) return "the waiting box is not on the screen";
    QAbstractButton* pressed = box->button(desktop::qtButton(button));
    if (pressed == nullptr) return "the box shows no " + buttonName(button) + " button";
    click(pressed);
    return {};
  }

  void answerCalendar(const rt::CalendarAnswer& answer) override {
    calendarAnswers_.push_back(answer);
    answerWaiting();
  }

  void answerFileDialog(const rt::FileDialogAnswer& answer) override {
    fileAnswers_.push_back(answer);
    answerWaiting();
  }

  std::string answerPreview(const PreviewChoice& choice) override {
    bindDialogs();
    QPointer<QWidget> widget = oldestWaiting(record_.previews, record_.previewWidgets);
    auto* preview = qobject_cast<desktop::PrintPreview*>(widget.data());
    if (preview == nullptr) return "the preview is not on the screen";
    return leavePreview(*preview, choice);
  }

  void answerEverythingByDefault() override {
    atOnce_ = true;
    recorder_.answerAtOnce();
    answerWaiting();
  }

 private:
  using Kind = PreviewChoice::Kind;

  static bool onScreen(const std::map<std::size_t, QPointer<QWidget>>& widgets, std::size_t i) {
    const auto found = widgets.find(i);
    return found != widgets.end() && found->second && found->second->isVisible();
  }

  // The widget the window view disables while a window called over it runs: the frame's
  // toolbar, or what a child window holds.
  const QWidget* inputArea(int window, const rw::WindowSnapshot& shown) const {
    QWidget* top = desktop_.window(window);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top)) return sub->widget();
    for (const rw::ControlState& state : shown.controls)
      if (state.def != nullptr && state.def->type == ControlType::Toolbar)
        return desktop_.control(window, state.def->number);
    return top;
  }

  // Where the window stands and how large what it holds is, in the dialog units of its font.
  static rw::Rect placeOf(QWidget* top) {
    const desktop::DialogUnits units = desktop::DialogUnits::of(top->font());
    if (auto* main = qobject_cast<QMainWindow*>(top)) return units.fromPixels(main->geometry());
    auto* sub = qobject_cast<QMdiSubWindow*>(top);
    const QWidget* client = sub != nullptr && sub->widget() != nullptr ? sub->widget() : top;
    return units.fromPixels(QRect(top->pos(), client->size()));
  }

  // The control whose widget is `widget` or holds it; 0 none.
  int controlOf(int window, const rw::WindowSnapshot& shown, const QWidget* widget) const {
    for (; widget != nullptr; widget = widget->parentWidget()) {
      for (const rw::ControlState& state : shown.controls)
        if (state.def != nullptr && desktop_.control(window, state.def->number) == widget)
          return state.def->number;
    }
    return 0;
  }

  // A tab's place on its sheet: tabs are the sheet's pages in the order of the structure.
  int tabIndexOf(const rw::WindowSnapshot& shown, const rw::ControlState& tab) const {
    int index = 0;
    for (const rw::ControlState& state : shown.controls) {
      if (state.def == nullptr || state.def->type != ControlType::Tab ||
          state.def->parent != tab.def->parent)
        continue;
      if (&state == &tab) return index;
      ++index;
    }
    return -1;
  }

  void readTab(int window, const rw::WindowSnapshot& shown, const rw::ControlState& tab,
               QWidget* top, const QWidget* area, ControlView* v) const {
    auto* tabs = qobject_cast<QTabWidget*>(desktop_.control(window, tab.def->parent));
    const int index = tabIndexOf(shown, tab);
    if (tabs == nullptr || index < 0 || index >= tabs->count()) return;
    v->text = str(tabs->tabText(index));
    v->visible = tabs->isVisibleTo(top) && tabs->isTabVisible(index);
    v->enabled = tabs->isEnabledTo(area) && tabs->isTabEnabled(index);
    v->selected = tabs->currentIndex() == index ? 1 : 0;
  }

  void readWidget(int window, const rw::WindowSnapshot& shown, const rw::ControlState& state,
                  QWidget* widget, QWidget* top, const QWidget* area, ControlView* v) const {
    v->visible = widget->isVisibleTo(top);
    v->enabled = widget == area || widget->isEnabledTo(area);
    v->at = desktop::DialogUnits::of(top->font()).fromPixels(widget->geometry());
    if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
      v->text = str(entry->text());
      v->readOnly = entry->isReadOnly();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      v->text = str(text->toPlainText());
      v->readOnly = text->isReadOnly();
    } else if (auto* table = qobject_cast<QTableView*>(widget)) {
      v->rows = static_cast<std::size_t>(table->model()->rowCount());
      const QModelIndex current = table->selectionModel()->currentIndex();
      v->selected = current.isValid() ? current.row() + 1 : 0;
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
      v->text = str(box->currentText());
      v->rows = static_cast<std::size_t>(box->count());
      v->selected = box->currentIndex() + 1;
      v->readOnly = state.readOnly;
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      v->text = state.def->text;  // a sheet shows no caption of its own
      v->selected = tabs->currentIndex() + 1;
    } else if (state.def->type == ControlType::Option) {
      readOption(window, shown, widget, v);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
      v->text = str(check->text());
      v->selected = check->isChecked() ? 1 : 0;
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      v->text = str(radio->text());
      v->selected = radio->isChecked() ? 1 : 0;
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      v->text = str(button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      v->text = str(group->title());
    } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
      v->text = state.value;
      v->selected = bar->value();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A picture does not say which file it shows: an image reads as the file it was given.
      v->text = state.def->type == ControlType::Image ? state.value : str(label->text());
    }
  }

  // An option group shows the choice of the radio that is on, else its caption.
  void readOption(int window, const rw::WindowSnapshot& shown, QWidget* widget,
                  ControlView* v) const {
    if (auto* group = qobject_cast<QGroupBox*>(widget)) v->text = str(group->title());
    int position = 0;
    for (const rw::ControlState& state : shown.controls) {
      if (state.def == nullptr || state.def->type != ControlType::Radio ||
          state.def->parent != v->def->number)
        continue;
      ++position;
      auto* radio = qobject_cast<QRadioButton*>(desktop_.control(window, state.def->number));
      if (radio == nullptr || !radio->isChecked()) continue;
      v->selected = position;
      v->text = state.def->choices.empty() ? str(radio->text()) : state.def->choices.front();
    }
  }

  static int titleBarMiddle(QMdiSubWindow* sub) {
    const int client = sub->widget() != nullptr ? sub->widget()->geometry().top() : 0;
    return std::max(2, client / 2);
  }

  // The window in front, as a click on it brings it: the program's frame becomes the active
  // window (after a box, say), and a child window behind another takes the click on its title
  // bar first.
  std::string bringToFront(int window) {
    QWidget* top = desktop_.window(window);
    if (top == nullptr) return "the window closed before the input reached it";
    QWidget* holder = desktop_.frame() != nullptr ? desktop_.frame() : top;
    if (QApplication::activeWindow() != holder && QApplication::activeModalWidget() == nullptr) {
      // Asked of the window system, which answers in its own time (a window of its own
      // counts as active while a popup it opened still has the focus: the application's
      // active window is the one that counts).
      holder->activateWindow();
      if (!QTest::qWaitFor([holder] { return QApplication::activeWindow() == holder; },
                           kActivationMs))
        return "the program's window did not come to the front";
    }
    auto* sub = qobject_cast<QMdiSubWindow*>(top);
    if (sub != nullptr && sub->mdiArea() != nullptr && sub->mdiArea()->activeSubWindow() != sub)
      click(sub, QPoint(sub->width() / 2, titleBarMiddle(sub)));
    return {};
  }

  // The focus into a control as a user puts it there: an entry or text box is clicked past its
  // text (the typing goes on at its end), any other control is reached with Tab.
  std::string focusOn(int window, QWidget* widget) {
    if (std::string why = bringToFront(window); !why.empty()) return why;
    QWidget* now = QApplication::focusWidget();
    if (now == widget || (now != nullptr && widget->isAncestorOf(now))) return {};
    if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
      click(entry, QPoint(entry->width() - 3, entry->height() / 2));
      entry->end(false);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
      box->setFocus(Qt::MouseFocusReason);
      box->moveCursor(QTextCursor::End);
    } else {
      widget->setFocus(Qt::TabFocusReason);
    }
    return {};
  }

  // The oldest entry of a list that waits, with the dialog it shows in.
  template <typename Shown>
  QPointer<QWidget> oldestWaiting(const std::vector<Shown>& list,
                                  const std::map<std::size_t, QPointer<QWidget>>& widgets) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].answered) continue;
      const auto found = widgets.find(i);
      return found == widgets.end() ? nullptr : found->second;
    }
    return nullptr;
  }

  // Finds the dialog each waiting box, calendar, file dialog and preview shows in, and from
  // then on reads the entry as that dialog shows it.
  void bindDialogs() {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) shown.push_back(w);
    std::lock_guard lock(mutex_);
    auto taken = [&](QWidget* w) {
      for (const auto* map : {&record_.boxWidgets, &record_.calendarWidgets, &record_.fileWidgets,
                              &record_.previewWidgets})
        for (const auto& [index, bound] : *map)
          if (bound == w) return true;
      return false;
    };
    for (std::size_t i = 0; i < record_.boxes.size(); ++i) {
      ShownBox& box = record_.boxes[i];
      if (box.answered || record_.boxWidgets.contains(i)) continue;
      for (QWidget* w : shown) {
        auto* dialog = qobject_cast<QMessageBox*>(w);
        if (dialog == nullptr || taken(w) || dialog->windowTitle() != qs(box.title) ||
            dialog->text() != qs(box.text))
          continue;
        record_.boxWidgets[i] = dialog;
        box.title = str(dialog->windowTitle());
        box.text = str(dialog->text());
        unsigned buttons = 0;
        for (QAbstractButton* b : dialog->buttons())
          buttons |= desktop::ourButton(dialog->standardButton(b));
        box.buttons = buttons;
        if (QPushButton* d = dialog->defaultButton())
          box.defaultButton = desktop::ourButton(dialog->standardButton(d));
        break;
      }
    }
    for (std::size_t i = 0; i < record_.calendars.size(); ++i) {
      ShownCalendar& calendar = record_.calendars[i];
      if (calendar.answered || record_.calendarWidgets.contains(i)) continue;
      for (QWidget* w : shown) {
        auto* dialog = qobject_cast<desktop::CalendarDialog*>(w);
        if (dialog == nullptr || taken(w) || dialog->windowTitle() != qs(calendar.request.title))
          continue;
        record_.calendarWidgets[i] = dialog;
        const QDate date = dialog->calendar()->selectedDate();
        calendar.request.start = rt::dayNumber(date.year(), date.month(), date.day());
        break;
      }
    }
    for (std::size_t i = 0; i < record_.fileDialogs.size(); ++i) {
      ShownFileDialog& file = record_.fileDialogs[i];
      if (file.answered || record_.fileWidgets.contains(i)) continue;
      for (QWidget* w : shown) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (dialog == nullptr || taken(w) || dialog->windowTitle() != qs(file.request.title))
          continue;
        record_.fileWidgets[i] = dialog;
        break;
      }
    }
    for (std::size_t i = 0; i < record_.previews.size(); ++i) {
      ShownPreview& preview = record_.previews[i];
      if (preview.answered || record_.previewWidgets.contains(i) || !preview.request.pages)
        continue;
      for (QWidget* w : shown) {
        auto* dialog = qobject_cast<desktop::PrintPreview*>(w);
        if (dialog == nullptr || taken(w) ||
            dialog->windowTitle() != qs(preview.request.pages->title) ||
            dialog->pageCount() != static_cast<int>(preview.request.pages->pages.size()))
          continue;
        record_.previewWidgets[i] = dialog;
        break;
      }
    }
  }

  // Answers the calendars and file dialogs that wait with the answers given for them, and at
  // the end of a scenario everything that waits with its default; true when it answered one.
  bool answerWaiting() {
    bindDialogs();
    bool answered = false;
    if (auto* calendar = qobject_cast<desktop::CalendarDialog*>(
            oldestWaiting(record_.calendars, record_.calendarWidgets).data());
        calendar != nullptr && calendar->isVisible() && (!calendarAnswers_.empty() || atOnce_)) {
      rt::CalendarAnswer answer;
      if (!calendarAnswers_.empty()) {
        answer = calendarAnswers_.front();
        calendarAnswers_.pop_front();
      }
      // The date chosen on the calendar and confirmed; without one the calendar is cancelled.
      if (answer.chosen) calendar->calendar()->setSelectedDate(toQDate(answer.day));
      if (QAbstractButton* b = dialogButton(calendar, answer.chosen ? QDialogButtonBox::AcceptRole
                                                                    : QDialogButtonBox::RejectRole))
        click(b);
      answered = true;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(
            oldestWaiting(record_.fileDialogs, record_.fileWidgets).data());
        dialog != nullptr && dialog->isVisible() && (!fileAnswers_.empty() || atOnce_)) {
      rt::FileDialogAnswer answer;
      if (!fileAnswers_.empty()) {
        answer = fileAnswers_.front();
        fileAnswers_.pop_front();
      }
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (answer.chosen && name != nullptr) {
        retype(name, qs(answer.path));
        if (QAbstractButton* b = dialogButton(dialog, QDialogButtonBox::AcceptRole)) click(b);
      } else if (QAbstractButton* b = dialogButton(dialog, QDialogButtonBox::RejectRole)) {
        click(b);
      }
      answered = true;
    }
    if (atOnce_) {
      if (auto* box =
              qobject_cast<QMessageBox*>(oldestWaiting(record_.boxes, record_.boxWidgets).data());
          box != nullptr && box->isVisible()) {
        QAbstractButton* b = box->defaultButton();
        if (b == nullptr) b = box->escapeButton();
        if (b == nullptr && !box->buttons().isEmpty()) b = box->buttons().front();
        if (b != nullptr) click(b);
        answered = true;
      }
      if (auto* preview = qobject_cast<desktop::PrintPreview*>(
              oldestWaiting(record_.previews, record_.previewWidgets).data());
          preview != nullptr && preview->isVisible()) {
        preview->close();
        answered = true;
      }
    }
    // The print set-up is confirmed at once, as the headless host confirms it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* setup = qobject_cast<QPrintDialog*>(w);
      if (setup != nullptr && setup->isVisible()) {
        setup->accept();
        answered = true;
      }
    }
    return answered;
  }

  // The preview left as the user leaves it: its close box, the toolbar's Print or Print
  // Current Page, or File, "Pages to Print..." with the page typed.
  std::string leavePreview(desktop::PrintPreview& preview, const PreviewChoice& choice) {
    using Command = desktop::PrintPreview::Command;
    if (choice.kind == Kind::Close) {
      preview.close();
      return {};
    }
    if (choice.kind == Kind::PrintAll || choice.kind == Kind::PrintCurrent) {
      QAction* action =
          preview.action(choice.kind == Kind::PrintAll ? Command::Print : Command::PrintCurrent);
      QWidget* button = nullptr;
      for (QToolBar* bar : preview.findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(action)) button = w;
      if (button == nullptr || !button->isVisible() || !button->isEnabled())
        return "the preview's toolbar shows no " + str(action->text());
      click(button);
      return {};
    }
    QAction* pages = preview.action(Command::PagesToPrint);
    auto* bar = preview.findChild<QMenuBar*>();
    QMenu* file = nullptr;
    for (QAction* top : bar != nullptr ? bar->actions() : QList<QAction*>())
      if (top->menu() != nullptr && top->menu()->actions().contains(pages)) file = top->menu();
    if (file == nullptr) return "the preview has no menu with \"Pages to Print...\"";
    click(bar, bar->actionGeometry(file->menuAction()).center());
    if (!file->isVisible()) return "the preview's menu did not open";
    click(file, file->actionGeometry(pages).center());
    QDialog* ask = preview.askPagesBox();
    auto* text = ask != nullptr ? ask->findChild<QLineEdit*>(QStringLiteral("pages")) : nullptr;
    if (text == nullptr) return "the \"Pages to Print\" box did not open";
    QString named;
    for (int page : choice.pages) named += (named.isEmpty() ? "" : ",") + QString::number(page);
    retype(text, named);
    QAbstractButton* ok = dialogButton(ask, QDialogButtonBox::AcceptRole);
    if (ok == nullptr || !ok->isEnabled()) return "the \"Pages to Print\" box takes no such pages";
    click(ok);
    return {};
  }

  // A popup menu open (it runs a loop of its own, inside which this is called): the item
  // wanted is clicked; without one, or when the menu has no such item to choose, it is closed.
  void answerPopup() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || qobject_cast<QMenuBar*>(menu->parentWidget()) != nullptr) return;
    std::optional<std::string> wanted;
    {
      std::lock_guard lock(mutex_);
      wanted = std::exchange(record_.wantedPopup, std::nullopt);
    }
    for (QAction* action : menu->actions()) {
      if (!wanted || action->isSeparator() || str(action->text()) != *wanted) continue;
      if (!action->isEnabled()) break;
      click(menu, menu->actionGeometry(action).center());
      return;
    }
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  std::unique_ptr<QApplication> app_;
  desktop::DesktopHost desktop_;
  mutable std::mutex mutex_;
  Record record_;
  RecordingHost recorder_;
  QTimer popupTimer_;
  std::deque<rt::CalendarAnswer> calendarAnswers_;
  std::deque<rt::FileDialogAnswer> fileAnswers_;
  bool atOnce_ = false;
};

}  // namespace

std::unique_ptr<Driver> makeDesktopDriver() { return std::make_unique<DesktopDriver>(); }

}  // namespace scenario
