// The kinds of control a window shows. Each kind lives in a file of its own (buttons.cpp,
// entries.cpp, lists.cpp, choices.cpp, statics.cpp, sheets.cpp) and says, as one row of the
// table kindOf() returns, how its widget is made, how what the user does with it becomes
// Input, how the program's state shows on it and how it takes its colours. The window view
// (window_view.h) keeps the window-level work: frame, placement, visibility and the events of
// the window itself. GUI thread only.
#pragma once

#include <QColor>
#include <cstddef>
#include <memory>

#include "desktop/qt_support.h"
#include "runtime/window/window.h"

class QButtonGroup;
class QEvent;
class QObject;
class QWidget;

namespace desktop {

class DesktopHost;

// One control of a window as shown: its definition, its widget and what the host keeps of it.
struct ControlWidget {
  const rt::window::ControlDef* def = nullptr;
  std::size_t index = 0;          // in the snapshot's controls
  QWidget* widget = nullptr;      // null for a tab, which is a page of its sheet
  int tabIndex = -1;              // a tab: its place in its sheet
  QButtonGroup* group = nullptr;  // an option group's radios
  bool onToolbar = false;
  bool dirty = false;  // the user's input was sent: show the program's value again
  std::shared_ptr<const rt::window::ListRows> rows;  // what a list or drop list shows
};

// What a control's kind may ask of the window that holds it (the window view).
class ControlSite {
 public:
  virtual ControlWidget* find(int number) = 0;
  // The control whose widget `widget` is; 0 when none.
  virtual int numberOf(const QObject* widget) const = 0;
  // Sends the user's input for this window; nothing while a snapshot is being applied.
  virtual void send(rt::window::Input input) = 0;
  // Whether the window takes the key (a runtime key code) from every control: its alert keys.
  virtual bool takesKey(int code) const = 0;
  virtual bool applying() const = 0;
  virtual DesktopHost& host() = 0;
  virtual const DialogUnits& units() const = 0;
  // The toolbar's fill; invalid outside a frame or before one is known.
  virtual QColor toolbarFill() const = 0;
  // The window's own background from its structure; invalid when it sets none.
  virtual QColor windowBackground() const = 0;
  // The widget's events go to its kind's `filter`.
  virtual void watch(QWidget* widget) = 0;
  // A toolbar button's text or icon changed: the toolbar's texts are fitted again.
  virtual void toolbarTextChanged() = 0;
  // Shows what lies on the tab chosen now, before the program has answered.
  virtual void showChosenTab() = 0;

 protected:
  ~ControlSite() = default;
};

struct ControlKind {
  // Makes the widget in `container`; null for a control without one of its own (a tab).
  QWidget* (*make)(ControlSite& site, ControlWidget& control, QWidget* container);
  // Connects what the user does with the widget to Input; null: it takes no input.
  void (*connect)(ControlSite& site, ControlWidget& control);
  // Shows the program's state; `previous` is null the first time. `dirty`: the user's input
  // was sent since, so the program's value shows again even when it did not change.
  void (*apply)(ControlSite& site, ControlWidget& control, const rt::window::ControlState& state,
                const rt::window::ControlState* previous, bool dirty);
  void (*colors)(ControlSite& site, ControlWidget& control, const rt::window::Colors& colors);
  // An event of a watched widget; true when it is taken. Null: nothing is watched.
  bool (*filter)(ControlSite& site, ControlWidget& control, QEvent* event);
  bool beneath;           // holds other controls: lies beneath them
  bool readOnlyDisables;  // read-only shows as disabled
};

const ControlKind& kindOf(rt::window::ControlType type);

// The rows of the table, one per file.
extern const ControlKind kButtonKind;      // buttons.cpp
extern const ControlKind kCheckKind;       // buttons.cpp
extern const ControlKind kEntryKind;       // entries.cpp
extern const ControlKind kTextKind;        // entries.cpp
extern const ControlKind kListKind;        // lists.cpp
extern const ControlKind kDropListKind;    // choices.cpp
extern const ControlKind kOptionKind;      // choices.cpp
extern const ControlKind kRadioKind;       // choices.cpp
extern const ControlKind kLabelKind;       // statics.cpp: prompts and display strings
extern const ControlKind kImageKind;       // statics.cpp
extern const ControlKind kBoxKind;         // statics.cpp
extern const ControlKind kLineKind;        // statics.cpp
extern const ControlKind kProgressKind;    // statics.cpp
extern const ControlKind kPlainPanelKind;  // statics.cpp: a toolbar outside a frame
extern const ControlKind kSheetKind;       // sheets.cpp
extern const ControlKind kTabKind;         // sheets.cpp

// Colours shared by several kinds. Each sets only the colours the structure or program gives.
// Text and background, the background filled when given.
void plainColors(QWidget* widget, const rt::window::Colors& colors);
// A field's: its text and base, and the selection's.
void fieldColors(QWidget* widget, const rt::window::Colors& colors);

// Sends an Input of `kind` for `control`.
void sendInput(ControlSite& site, rt::window::Input::Kind kind, int control, int row = 0);

}  // namespace desktop
