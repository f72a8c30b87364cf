// The desktop host: the program's windows as Qt widgets on the GUI thread (the OS main thread).
//
// Program threads call it; what they hand over is queued to the GUI thread, which alone
// touches widgets. Snapshots of one window that arrive faster than the GUI thread shows them
// replace each other, so that only the newest is shown. Message boxes and the printer set-up
// block the calling program thread until the user answers; the GUI thread never waits for a
// program thread. What the user does goes back as rt::window::Input. The print preview blocks
// its program thread the same way; the pages the user prints go to the printer chosen in the
// printer set-up, which the host keeps for the program's life.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/host.h"
#include "runtime/window/window.h"

class QDialog;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QUrl;
class QWidget;

namespace desktop {

class PrintPreview;
class WindowView;

class DesktopHost final : public QObject, public rt::Host {
  Q_OBJECT

 public:
  // Where the user's input goes; rt::window::deliver unless a test sets another.
  using InputSink = std::function<bool(const rt::window::Input&)>;

  // Made on the GUI thread, after the QApplication.
  explicit DesktopHost(QObject* parent = nullptr);
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // rt::Host, from any thread.
  rt::Button showMessage(const rt::MessageBox& box) override;
  void showWindow(std::shared_ptr<const rt::window::WindowSnapshot> snapshot) override;
  void closeWindow(int id) override;
  bool printSetup() override;
  void setBusy(bool busy) override;
  int showPopup(const rt::PopupMenu& menu) override;
  rt::CalendarAnswer showCalendar(const rt::CalendarRequest& request) override;
  rt::PreviewAnswer showPreview(const rt::PreviewRequest& request) override;
  // The user's documents folder, made when missing; opening goes through the desktop's
  // default opener, on the GUI thread, and answers false when no program took the document.
  std::string documentsFolder() override;
  bool openDocument(const std::string& path) override;
  rt::FileDialogAnswer chooseFile(const rt::FileDialogRequest& request) override;

  // The rest is for the GUI thread only.
  void setInputSink(InputSink sink);
  // Hands the user's input to the sink; false when it was refused (no such window).
  bool send(const rt::window::Input& input);

  // The frame's main window; null until a frame snapshot was shown.
  QMainWindow* frame() const;
  // The frame's multiple-document area; null without a frame.
  QMdiArea* documentArea() const;
  // The top widget of a window shown (the frame's main window, a sub-window), null when none.
  QWidget* window(int id) const;
  // The widget of a control of a window shown, null when none.
  QWidget* control(int window, int control) const;
  // The newest snapshot shown of a window, null when none.
  std::shared_ptr<const rt::window::WindowSnapshot> shown(int window) const;

  // Linked images, read once.
  const QPixmap& pixmap(const std::string& path);
  const QIcon& icon(const std::string& path);

  // A control's status-bar message while the mouse is over it or it has the focus; an empty
  // text puts the frame's own zone text back.
  void showControlMessage(const QString& message);

  // The printer chosen in the printer set-up (a PDF file is a printer too): made at its first
  // use and kept, with what the user set, for the program's life; every print goes to it.
  QPrinter& printer();

 private:
  // A message box, printer set-up or calendar that a program thread waits for.
  struct Pending {
    int thread = 0;  // the program thread that waits
    bool done = false;
    rt::Button answer = rt::kButtonNone;
    bool accepted = false;
    int chosen = 0;             // a popup menu's item
    std::int32_t day = 0;       // the date a calendar chose
    rt::PreviewAnswer preview;  // what the user did in a print preview
    std::string path;           // the file a file dialog chose
    QPointer<QWidget> dialog;   // GUI thread only
  };
  // Queued snapshots and closes, in the order they came.
  struct Change {
    int id = 0;
    std::shared_ptr<const rt::window::WindowSnapshot> snapshot;  // null: close
  };

  void queueChange(Change change);
  void applyChanges();
  void apply(std::shared_ptr<const rt::window::WindowSnapshot> snapshot);
  void remove(int id);
  // The user brought a child window to the front. One that takes no input, under a window
  // called over it on its thread, sends that window to the front instead.
  void activated(QMdiSubWindow* sub);
  // The window called over `id` on its thread that takes input, through any between; null
  // when none is.
  WindowView* calledOver(int id) const;
  // The current window of a program thread takes the focus again (after a box of its own).
  void focusThread(int thread);
  void openMessage(const rt::MessageBox& box, std::shared_ptr<Pending> pending);
  void openPrintSetup(std::shared_ptr<Pending> pending);
  void openCalendar(const rt::CalendarRequest& request, std::shared_ptr<Pending> pending);
  QDialog* makePrintSetup();
  void openPreview(const rt::PreviewRequest& request, std::shared_ptr<Pending> pending);
  void openFileDialog(const rt::FileDialogRequest& request, std::shared_ptr<Pending> pending);
  // Hands a saved document to the desktop's opener; `pending` is accepted when a program took it.
  void openWithDesktop(const QUrl& url, std::shared_ptr<Pending> pending);
  // How long an opener that is still running counts as having found a program.
  static constexpr int kOpenerPatienceMs = 5000;
  // What a finished preview answers, after the pages the user chose went to the printer.
  rt::PreviewAnswer finishPreview(const rt::PreviewRequest& request, const PrintPreview& preview);
  void finish(const std::shared_ptr<Pending>& pending, rt::Button answer, bool accepted,
              std::int32_t day = 0);
  // Blocks the calling thread until `pending` is answered or the program ends; false when it
  // ended first.
  bool waitFor(const std::shared_ptr<Pending>& pending, std::function<void()> open);

  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<Change> changes_;  // under mutex_
  bool applyQueued_ = false;     // under mutex_
  int waker_ = 0;

  InputSink sink_;
  std::map<int, std::unique_ptr<WindowView>> views_;
  WindowView* frameView_ = nullptr;
  std::map<std::string, QPixmap> pixmaps_;
  std::map<std::string, QIcon> icons_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace desktop
