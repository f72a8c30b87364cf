// One program window as Qt widgets: built once from its structure, then brought up to date from
// each new snapshot (widgets are kept, only what changed is set). The window view does the
// window-level work (frame, toolbar, status bar, placement, which controls show, the window's
// own events); each kind of control is shown by its kind (control_kind.h). GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/control_kind.h"
#include "desktop/qt_support.h"
#include "runtime/window/window.h"

class QLabel;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QWidget;

namespace desktop {

class DesktopHost;
class WallpaperArea;

class WindowView final : public QObject, private ControlSite {
 public:
  // A frame snapshot makes a main window with its document area; any other window becomes a
  // sub-window of `area`, or a window of its own when there is no frame.
  WindowView(DesktopHost& host, const rt::window::WindowSnapshot& first, QMdiArea* area);
  ~WindowView() override;
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  bool isFrame() const { return frame_ != nullptr; }
  QWidget* top() const { return top_; }
  QMainWindow* frame() const { return frame_; }
  QMdiArea* area() const;
  QWidget* control(int number) const;
  const std::shared_ptr<const rt::window::WindowSnapshot>& shown() const { return shown_; }

  void apply(std::shared_ptr<const rt::window::WindowSnapshot> snapshot);
  // The control the program gave the focus takes the keyboard focus, and the window comes to
  // the front with it; nothing while the window takes no input.
  void takeFocus();
  // The frame's first status zone shows `message`; empty puts the zone's own text back.
  void showZoneMessage(const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Control = ControlWidget;

  void buildFrame(const rt::window::WindowSnapshot& first);
  void buildWindow(const rt::window::WindowSnapshot& first, QMdiArea* area);
  void buildControls(const rt::window::WindowSnapshot& first);
  QWidget* makeWidget(Control& control, QWidget* container);
  const Control* find(int number) const;
  bool onToolbar(const rt::window::ControlDef& def) const;

  void applyWindow(const rt::window::WindowSnapshot& snapshot,
                   const rt::window::WindowState* previous);
  void applyControl(Control& control, const rt::window::ControlState& state,
                    const rt::window::ControlState* previous);
  void fitToolbarTexts();
  void applyVisibility();
  // Shows which button Enter presses.
  void showDefaultButton(int before, int now);
  bool shownNow(const Control& control) const;
  bool enabledNow(const Control& control) const;
  void place(const rt::window::WindowState& state, bool first);
  void placeFirst(const rt::window::WindowState& state);
  // Moves the window where the program put it since; false when the window stays where it is.
  // Gives the client `wanted` pixels, the sub-window around it following.
  void resizeClient(QSize wanted);
  bool moveAsTheProgramSays(const rt::window::WindowState& state);
  // The program's place for the window, in pixels, kept only where the user can reach it.
  std::optional<QRect> reachablePlace(const rt::window::Rect& at) const;
  rt::window::Rect placedAt() const;

  // ControlSite: what the controls' kinds ask of their window.
  Control* find(int number) override;
  int numberOf(const QObject* widget) const override;
  void send(rt::window::Input input) override;
  bool takesKey(int code) const override;
  bool applying() const override { return applying_; }
  DesktopHost& host() override { return host_; }
  const DialogUnits& units() const override { return units_; }
  QColor toolbarFill() const override { return toolbarFill_; }
  QColor windowBackground() const override;
  void watch(QWidget* widget) override;
  void toolbarTextChanged() override { toolbarTextChanged_ = true; }
  void showChosenTab() override { applyVisibility(); }

  // Tells the program where the window is: Placed (the user's move, or a place the program
  // asked for that the host could not keep), or Shown (where it first showed).
  void sendPlaced(rt::window::Input::Kind kind = rt::window::Input::Kind::Placed);

  DesktopHost& host_;
  int id_ = 0;
  const rt::window::WindowStructure* structure_ = nullptr;
  DialogUnits units_;
  QPointer<QWidget> top_;
  QMainWindow* frame_ = nullptr;
  WallpaperArea* area_ = nullptr;  // the frame's document area
  QMdiSubWindow* sub_ = nullptr;
  QWidget* client_ = nullptr;   // where the window's controls are placed
  QWidget* toolbar_ = nullptr;  // the frame's toolbar area
  std::vector<QLabel*> zones_;  // the frame's status zones
  QString zoneMessage_;         // a control's message shown in the first zone
  std::vector<Control> controls_;
  std::map<int, std::size_t> byNumber_;
  std::map<const QObject*, int> numberOf_;  // the control of a widget, for events
  std::shared_ptr<const rt::window::WindowSnapshot> shown_;
  QColor toolbarFill_;
  QTimer* placedTimer_ = nullptr;
  unsigned placementsSent_ = 0;  // Placed and Shown sent, each one's Input::placement
  unsigned lastPlaced_ = 0;      // the Input::placement of the newest Placed sent
  // What the program is told of the window's place once a snapshot has been applied.
  std::optional<rt::window::Input::Kind> report_;
  bool applying_ = false;
  bool toolbarTextChanged_ = false;
  bool shownOnce_ = false;
};

}  // namespace desktop
