#include "desktop/desktop_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "desktop/calendar_dialog.h"
#include "desktop/file_dialog.h"
#include "desktop/page_painter.h"
#include "desktop/print_preview.h"
#include "desktop/qt_support.h"
#include "desktop/window_view.h"
#include "runtime/thread/threads.h"

namespace desktop {

namespace rw = rt::window;

namespace {

QMessageBox::Icon iconOf(rt::BoxIcon icon) {
  switch (icon) {
    case rt::BoxIcon::Information:
      return QMessageBox::Information;
    case rt::BoxIcon::Question:
      return QMessageBox::Question;
    case rt::BoxIcon::Warning:
      return QMessageBox::Warning;
    case rt::BoxIcon::Error:
      return QMessageBox::Critical;
    case rt::BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox* makeBox(const rt::MessageBox& box, QWidget* parent) {
  auto* dialog = new QMessageBox(parent);
  dialog->setWindowTitle(qs(box.title));
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(qs(box.text));
  dialog->setIcon(iconOf(box.icon));
  unsigned buttons = box.buttons;
  if (buttons == rt::kButtonNone) buttons = rt::kButtonOk;  // a box must have a way out
  for (const rt::Button button : kBoxButtons)
    if (buttons & button) dialog->addButton(qtButton(button));
  if (buttons & box.defaultButton) dialog->setDefaultButton(qtButton(box.defaultButton));
  return dialog;
}

rt::Button answerOf(const QMessageBox& dialog) {
  QAbstractButton* clicked = dialog.clickedButton();
  if (!clicked) return rt::kButtonNone;
  return ourButton(dialog.standardButton(clicked));
}

}  // namespace

DesktopHost::DesktopHost(QObject* parent) : QObject(parent) {
  // Lock order: the threads' wakers lock -> mutex_ -> the threads' registry.
  waker_ = rt::thread::addEndingWaker([this] {
    std::lock_guard lock(mutex_);
    answered_.notify_all();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    showControlMessage(now ? now->statusTip() : QString());
  });
}

DesktopHost::~DesktopHost() {
  rt::thread::removeEndingWaker(waker_);
  // Sub-windows before the frame that holds them.
  for (auto it = views_.begin(); it != views_.end();) {
    it = it->second.get() == frameView_ ? std::next(it) : views_.erase(it);
  }
  views_.clear();
}

void DesktopHost::showWindow(std::shared_ptr<const rw::WindowSnapshot> snapshot) {
  if (!snapshot) return;
  const int id = snapshot->id;
  queueChange(Change{id, std::move(snapshot)});
}

void DesktopHost::closeWindow(int id) { queueChange(Change{id, nullptr}); }

void DesktopHost::queueChange(Change change) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    auto waiting = std::find_if(changes_.rbegin(), changes_.rend(),
                                [&](const Change& c) { return c.id == change.id; });
    if (change.snapshot && waiting != changes_.rend() && waiting->snapshot) {
      // Not shown yet, and already old: the newest replaces it.
      waiting->snapshot = std::move(change.snapshot);
    } else {
      changes_.push_back(std::move(change));
    }
    post = !std::exchange(applyQueued_, true);
  }
  if (post)
    QMetaObject::invokeMethod(
        this, [this] { applyChanges(); }, Qt::QueuedConnection);
}

void DesktopHost::applyChanges() {
  std::vector<Change> changes;
  {
    std::lock_guard lock(mutex_);
    changes.swap(changes_);
    applyQueued_ = false;
  }
  for (Change& change : changes) {
    if (change.snapshot) {
      apply(std::move(change.snapshot));
    } else {
      remove(change.id);
    }
  }
}

void DesktopHost::apply(std::shared_ptr<const rw::WindowSnapshot> snapshot) {
  auto it = views_.find(snapshot->id);
  if (it == views_.end()) {
    const bool isFrame = snapshot->structure && snapshot->structure->frame;
    QMdiArea* area = !isFrame && frameView_ ? frameView_->area() : nullptr;
    auto view = std::make_unique<WindowView>(*this, *snapshot, area);
    if (isFrame && !frameView_) {
      frameView_ = view.get();
      QObject::connect(frameView_->area(), &QMdiArea::subWindowActivated, this,
                       &DesktopHost::activated);
    }
    it = views_.emplace(snapshot->id, std::move(view)).first;
  }
  it->second->apply(std::move(snapshot));
}

void DesktopHost::activated(QMdiSubWindow* sub) {
  if (sub == nullptr) return;
  for (const auto& [id, v] : views_) {
    if (v->top() != sub) continue;
    const auto& shown = v->shown();
    if (shown && !shown->window.acceptsInput) {
      // A called window stays in front of its caller, which waits for it.
      if (WindowView* called = calledOver(id)) {
        QPointer<QMdiSubWindow> front = qobject_cast<QMdiSubWindow*>(called->top());
        QMetaObject::invokeMethod(
            this,
            [front] {
              if (front && front->mdiArea()) front->mdiArea()->setActiveSubWindow(front);
            },
            Qt::QueuedConnection);
        return;
      }
    }
    // A child window brought to the front gains the focus: its procedure may refresh.
    rw::Input input;
    input.kind = rw::Input::Kind::Activated;
    input.window = id;
    send(input);
  }
}

WindowView* DesktopHost::calledOver(int id) const {
  WindowView* called = nullptr;
  // Each window called over the one before, until one takes input; no chain is this long.
  constexpr int kDeepest = 64;
  for (int depth = 0, under = id; depth < kDeepest; ++depth) {
    WindowView* next = nullptr;
    for (const auto& [other, v] : views_) {
      if (v->shown() && v->shown()->parent == under && v->shown()->window.visible) next = v.get();
    }
    if (!next) break;
    called = next;
    if (next->shown()->window.acceptsInput) break;
    under = next->shown()->id;
  }
  return called;
}

void DesktopHost::focusThread(int thread) {
  for (const auto& [id, v] : views_) {
    const auto& shown = v->shown();
    if (shown && shown->thread == thread && shown->window.acceptsInput) v->takeFocus();
  }
}

void DesktopHost::remove(int id) {
  const auto it = views_.find(id);
  if (it == views_.end()) return;
  if (it->second.get() == frameView_) frameView_ = nullptr;
  views_.erase(it);
}

void DesktopHost::setInputSink(InputSink sink) { sink_ = std::move(sink); }

bool DesktopHost::send(const rw::Input& input) { return sink_ ? sink_(input) : rw::deliver(input); }

QMainWindow* DesktopHost::frame() const { return frameView_ ? frameView_->frame() : nullptr; }

QMdiArea* DesktopHost::documentArea() const { return frameView_ ? frameView_->area() : nullptr; }

QWidget* DesktopHost::window(int id) const {
  const auto it = views_.find(id);
  return it == views_.end() ? nullptr : it->second->top();
}

QWidget* DesktopHost::control(int window, int control) const {
  const auto it = views_.find(window);
  return it == views_.end() ? nullptr : it->second->control(control);
}

std::shared_ptr<const rw::WindowSnapshot> DesktopHost::shown(int window) const {
  const auto it = views_.find(window);
  return it == views_.end() ? nullptr : it->second->shown();
}

const QPixmap& DesktopHost::pixmap(const std::string& path) {
  auto it = pixmaps_.find(path);
  if (it == pixmaps_.end()) it = pixmaps_.emplace(path, readPixmap(path)).first;
  return it->second;
}

const QIcon& DesktopHost::icon(const std::string& path) {
  auto it = icons_.find(path);
  if (it == icons_.end()) it = icons_.emplace(path, readIcon(path)).first;
  return it->second;
}

void DesktopHost::showControlMessage(const QString& message) {
  if (frameView_) frameView_->showZoneMessage(message);
}

QPrinter& DesktopHost::printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void DesktopHost::finish(const std::shared_ptr<Pending>& pending, rt::Button answer, bool accepted,
                         std::int32_t day) {
  {
    std::lock_guard lock(mutex_);
    if (pending->done) return;
    pending->done = true;
    pending->answer = answer;
    pending->accepted = accepted;
    pending->day = day;
    // Busy from this moment: whoever waits for every thread to be idle must not see it idle
    // before it has woken.
    rt::thread::markBusy(pending->thread);
    answered_.notify_all();
  }
  // A dialog that has gone leaves the focus with the window of the thread that asked, as a
  // modal box does, once the platform has let it go.
  if (pending->dialog) {
    const int thread = pending->thread;
    QMetaObject::invokeMethod(
        this, [this, thread] { focusThread(thread); }, Qt::QueuedConnection);
  }
}

bool DesktopHost::waitFor(const std::shared_ptr<Pending>& pending, std::function<void()> open) {
  std::unique_lock lock(mutex_);
  if (rt::thread::ending()) return false;
  pending->thread = rt::thread::current();
  QMetaObject::invokeMethod(this, std::move(open), Qt::QueuedConnection);
  rt::thread::setIdle(true);
  answered_.wait(lock, [&] { return pending->done || rt::thread::ending(); });
  rt::thread::setIdle(false);
  if (pending->done) return true;
  // The program ends with the dialog unanswered: it goes, with nobody left to answer it.
  pending->done = true;
  lock.unlock();
  QMetaObject::invokeMethod(
      this,
      [pending] {
        if (pending->dialog) pending->dialog->close();
      },
      Qt::QueuedConnection);
  return false;
}

void DesktopHost::setBusy(bool busy) {
  // Qt's override cursors nest as the calls do; the queue keeps them in the order they came.
  QMetaObject::invokeMethod(
      this,
      [busy] {
        if (busy)
          QApplication::setOverrideCursor(Qt::WaitCursor);
        else
          QApplication::restoreOverrideCursor();
      },
      Qt::QueuedConnection);
}

void DesktopHost::openMessage(const rt::MessageBox& box, std::shared_ptr<Pending> pending) {
  QMessageBox* dialog = makeBox(box, frame());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  pending->dialog = dialog;
  connect(dialog, &QMessageBox::finished, this,
          [this, dialog, pending](int) { finish(pending, answerOf(*dialog), true); });
  dialog->show();
}

rt::Button DesktopHost::showMessage(const rt::MessageBox& box) {
  if (QThread::currentThread() == thread()) {
    // Asked on the GUI thread itself: there is no program thread to block, so the box runs
    // its own loop.
    QMessageBox* dialog = makeBox(box, frame());
    dialog->exec();
    const rt::Button answer = answerOf(*dialog);
    delete dialog;
    return answer;
  }
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, box, pending] { openMessage(box, pending); })) {
    return rt::kButtonNone;
  }
  return pending->answer;
}

void DesktopHost::openPrintSetup(std::shared_ptr<Pending> pending) {
  QDialog* dialog = makePrintSetup();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  pending->dialog = dialog;
  connect(dialog, &QDialog::finished, this, [this, pending](int result) {
    finish(pending, rt::kButtonNone, result == QDialog::Accepted);
  });
  dialog->show();
}

bool DesktopHost::printSetup() {
  if (QThread::currentThread() == thread()) {
    std::unique_ptr<QDialog> dialog(makePrintSetup());
    return dialog->exec() == QDialog::Accepted;
  }
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, pending] { openPrintSetup(pending); })) return false;
  return pending->accepted;
}

namespace {

// Runs the menu at the mouse and gives back the place of the item chosen, from 1; 0 for none.
int runPopup(const rt::PopupMenu& menu, QWidget* parent) {
  QMenu popup(parent);
  popup.setTitle(QString::fromStdString(menu.title));
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const rt::PopupMenu::Item& item = menu.items[i];
    if (item.text == "-") {
      popup.addSeparator();
      continue;
    }
    QAction* action = popup.addAction(QString::fromStdString(item.text));
    action->setEnabled(!item.disabled);
    action->setData(static_cast<int>(i + 1));
  }
  QAction* chosen = popup.exec(QCursor::pos());
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace

int DesktopHost::showPopup(const rt::PopupMenu& menu) {
  if (QThread::currentThread() == thread()) return runPopup(menu, frame());
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, menu, pending] {
        pending->chosen = runPopup(menu, frame());
        finish(pending, rt::kButtonNone, pending->chosen != 0);
      })) {
    return 0;
  }
  return pending->chosen;
}

void DesktopHost::openCalendar(const rt::CalendarRequest& request,
                               std::shared_ptr<Pending> pending) {
  auto* dialog = new CalendarDialog(request, frame());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  pending->dialog = dialog;
  connect(dialog, &QDialog::finished, this, [this, dialog, pending](int result) {
    finish(pending, rt::kButtonNone, result == QDialog::Accepted, dialog->chosenDay());
  });
  dialog->show();
}

rt::CalendarAnswer DesktopHost::showCalendar(const rt::CalendarRequest& request) {
  if (QThread::currentThread() == thread()) {
    CalendarDialog dialog(request, frame());
    if (dialog.exec() != QDialog::Accepted || dialog.chosenDay() <= 0) return {};
    return {true, dialog.chosenDay()};
  }
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, request, pending] { openCalendar(request, pending); })) return {};
  if (!pending->accepted || pending->day <= 0) return {};
  return {true, pending->day};
}

void DesktopHost::openFileDialog(const rt::FileDialogRequest& request,
                                 std::shared_ptr<Pending> pending) {
  QFileDialog* dialog = makeFileDialog(request, frame());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  pending->dialog = dialog;
  connect(dialog, &QDialog::finished, this, [this, dialog, pending](int result) {
    const QStringList files = dialog->selectedFiles();
    const bool chosen = result == QDialog::Accepted && !files.isEmpty();
    // Written before finish() marks the answer done under the lock the waiter reads it under.
    if (chosen) pending->path = files.front().toStdString();
    finish(pending, rt::kButtonNone, chosen);
  });
  dialog->show();
}

rt::FileDialogAnswer DesktopHost::chooseFile(const rt::FileDialogRequest& request) {
  if (QThread::currentThread() == thread()) {
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(request, frame()));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return {true, dialog->selectedFiles().front().toStdString()};
  }
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, request, pending] { openFileDialog(request, pending); })) return {};
  if (!pending->accepted) return {};
  return {true, pending->path};
}

void DesktopHost::openPreview(const rt::PreviewRequest& request, std::shared_ptr<Pending> pending) {
  auto* dialog = new PrintPreview(request, frame());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  pending->dialog = dialog;
  connect(dialog, &QDialog::finished, this, [this, request, dialog, pending](int) {
    {
      std::lock_guard lock(mutex_);
      if (pending->done) return;  // the program ended: nobody is left to print for
    }
    pending->preview = finishPreview(request, *dialog);
    finish(pending, rt::kButtonNone, !pending->preview.printed.empty());
  });
  dialog->showAsRequested();
}

rt::PreviewAnswer DesktopHost::finishPreview(const rt::PreviewRequest& request,
                                             const PrintPreview& preview) {
  rt::PreviewAnswer answer;
  answer.previewPlace = preview.previewPlace();
  answer.askPagesPlace = preview.askPagesPlace();
  if (preview.chosen().empty() || !request.pages) return answer;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  if (printPages(printer(), *request.pages, preview.chosen(), &error)) {
    answer.printed = preview.chosen();
  } else {
    answer.printFailed = true;
    answer.printError = error;
  }
  QApplication::restoreOverrideCursor();
  // The printer's refusal is the print system's to tell, as a print dialog would; the box
  // does not hold up the program, which goes on as after a preview left unprinted.
  if (answer.printFailed) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Print"),
                                QString::fromStdString(error), QMessageBox::Ok, frame());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
  return answer;
}

rt::PreviewAnswer DesktopHost::showPreview(const rt::PreviewRequest& request) {
  rt::PreviewAnswer nothing;
  nothing.previewPlace = request.previewPlace;
  nothing.askPagesPlace = request.askPagesPlace;
  if (!request.pages || request.pages->pages.empty()) return nothing;
  if (QThread::currentThread() == thread()) {
    PrintPreview preview(request, frame());
    preview.setWindowModality(Qt::ApplicationModal);
    preview.showAsRequested();
    preview.exec();
    return finishPreview(request, preview);
  }
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, request, pending] { openPreview(request, pending); })) {
    return nothing;
  }
  return pending->preview;
}

QDialog* DesktopHost::makePrintSetup() {
  // The printer, its paper and orientation, kept for what is printed later. The print
  // dialog is the one that offers a choice of printer on every system, a PDF file among them
  // when no printer is installed; here it only sets up, so it is titled and confirmed so.
  auto* dialog = new QPrintDialog(&printer(), frame());
  dialog->setWindowTitle(QStringLiteral("Print Setup"));
  dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : buttons->buttons()) {
      if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
        button->setText(QStringLiteral("OK"));
      }
    }
  }
  return dialog;
}

std::string DesktopHost::documentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  return folder.toStdString();
}

bool DesktopHost::openDocument(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  if (QThread::currentThread() == thread()) return QDesktopServices::openUrl(url);
  // The opener runs on the GUI thread; the program thread waits only for its answer, never for
  // the spreadsheet program, which the user closes on their own.
  auto pending = std::make_shared<Pending>();
  if (!waitFor(pending, [this, url, pending] { openWithDesktop(url, pending); })) return false;
  return pending->accepted;
}

void DesktopHost::openWithDesktop(const QUrl& url, std::shared_ptr<Pending> pending) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // QDesktopServices only tells whether xdg-open started; its exit tells whether a program took
  // the document. Where the desktop has no opener of its own, xdg-open runs the program and
  // waits for it: still running after a while, it has found one.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!opener.isEmpty()) {
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::finished, this,
            [this, process, pending](int code, QProcess::ExitStatus status) {
              finish(pending, rt::kButtonNone, status == QProcess::NormalExit && code == 0);
              process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, pending, url](QProcess::ProcessError error) {
              if (error != QProcess::FailedToStart) return;
              finish(pending, rt::kButtonNone, QDesktopServices::openUrl(url));
              process->deleteLater();
            });
    QTimer::singleShot(kOpenerPatienceMs, process,
                       [this, pending] { finish(pending, rt::kButtonNone, true); });
    process->start(opener, {url.toLocalFile()});
    return;
  }
#endif
  finish(pending, rt::kButtonNone, QDesktopServices::openUrl(url));
}

}  // namespace desktop
