// Window models: a window built from its structure, the state of its controls, its events and
// its event loop. A window belongs to the program thread that built it; the host sees it only
// through immutable snapshots and talks back only through Input, which reaches the window's
// thread as an event.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/window/structure.h"

namespace rt::window {

// Events, by the runtime's names (eventName gives "EVENT:Accepted" ...). Field events concern
// a control; window events have control 0.
enum Event : int {
  kNoEvent = 0,
  // field events
  Accepted = 1,
  NewSelection,
  ScrollUp,
  ScrollDown,
  PageUp,
  PageDown,
  ScrollTop,
  ScrollBottom,
  Locate,
  AlertKey,
  PreAlertKey,
  Selected,
  Rejected,
  DroppedDown,
  TabChanging,
  // window events
  CloseWindow = 0x201,
  CloseDown,
  OpenWindow,
  LoseFocus,
  GainFocus,
  Timer,
  Moved,
  Sized,
  Restored,
  Maximized,
  Iconized,
  Completed,
};
// The name of an event; empty for a code that is none of them (kNoEvent included).
std::string_view eventName(int event);
// The event for a name ("EVENT:Accepted" or "Accepted", any case); kNoEvent when unknown.
int eventByName(std::string_view name);

// Key codes: the number of the key pressed, never the character it types (that comes as the
// key's text). Letters and digits are their upper-case characters; the other keys have the
// numbers of the program's platform (the apostrophe key 0xDE, '-' 0xBD, '.' 0xBE), so that
// no typed character can be taken for Insert (0x2D) or Delete (0x2E). Shift and Ctrl add
// their bits: Ctrl+H is 0x248 (584), Ctrl with the apostrophe key 0x2DE (734), Shift+Enter
// 0x10D.
enum Key : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyDelete = 0x2E,
  kKeyInsert = 0x2D,
  kKeyUp = 0x26,
  kKeyDown = 0x28,
  kKeyPageUp = 0x21,
  kKeyPageDown = 0x22,
  kKeyHome = 0x24,
  kKeyEnd = 0x23,
  kKeyApps = 0x5D,          // the keyboard's menu key
  kKeyApostrophe = 0xDE,    // the key with ' and "
  kKeyShift = 0x100,        // added to a key pressed with Shift
  kKeyCtrl = 0x200,         // added to a key pressed with Ctrl: Ctrl+H is kKeyCtrl + 'H'
  kKeyMouseLeft2 = 0x3002,  // double click
  kKeyMouseRight = 0x3004,  // right button click
};
// The code of the key that types `c` on a US keyboard, without Shift and Ctrl: 'a' and 'A'
// give 'A', '-' gives 0xBD, ' ' kKeySpace; 0 for a character no key types by itself.
int keyOfCharacter(char32_t c);

// The texts of a list's rows, made only when a host reads them from what the list kept of each
// row. Immutable once made and read from any thread, so a cell's text depends on nothing else.
class ListCellSource {
 public:
  virtual ~ListCellSource() = default;
  virtual std::size_t rowCount() const = 0;
  virtual std::size_t columnCount() const = 0;
  // The text of a cell; row below rowCount(), column below columnCount().
  virtual std::string cell(std::size_t row, std::size_t column) const = 0;
  // A cell's value as its field stores it, not as it shows: a text without its trailing
  // blanks, a number or a date (its day number) in decimal digits. What an export writes.
  virtual std::string stored(std::size_t row, std::size_t column) const {
    return cell(row, column);
  }
};

// The rows of a list as the host shows them: immutable once made, shared by pointer. Their
// texts are made beforehand (`cells`), or, for a list of many rows, by `source` as they are
// read, so that a refill costs no text for the rows nobody looks at. Hosts read them through
// size(), cell() and row() alone.
struct ListRows {
  std::vector<std::vector<std::string>> cells;   // row by row, column by column
  std::shared_ptr<const ListCellSource> source;  // when set, the rows are its rows
  std::vector<Colors> rowColors;                 // per row; empty: the list's colours

  std::size_t size() const { return source ? source->rowCount() : cells.size(); }
  // The cells of a row; of the widest row.
  std::size_t cellCount(std::size_t row) const {
    return source ? source->columnCount() : cells[row].size();
  }
  std::size_t columnCount() const;
  // The texts of a row, by column; of a cell (empty past its row's cells).
  std::vector<std::string> row(std::size_t row) const;
  std::string cell(std::size_t row, std::size_t column) const;
  // A cell's stored value (ListCellSource::stored); the text of a row kept as texts.
  std::string stored(std::size_t row, std::size_t column) const;
};

// The state of one control, as the program sets it and the host shows it.
struct ControlState {
  const ControlDef* def = nullptr;
  // Where the control stands now, in dialog units: where it was designed until the window's
  // resizer lays it out for another size.
  Rect at;
  std::string text;   // caption of a button, prompt, tab, box, window text
  std::string value;  // what an entry, string, text box or drop list shows
  bool hidden = false;
  bool disabled = false;
  bool readOnly = false;
  Colors colors;
  std::string icon;
  std::string tip;
  int selected = 0;  // list row (from 1), chosen tab (from 1), choice, radio; 0 none
  int progress = 0;  // progress bar, 0..100
  std::shared_ptr<const ListRows> rows;
  // Why the program refused the text `value` shows, which the user typed ("Invalid date: ...");
  // empty while the control shows what the program holds.
  std::string refusal;
};

struct WindowState {
  std::string title;
  std::string wallpaper;
  std::string icon;
  std::vector<std::string> status;  // status bar zones, from zone 1
  int toolbarFill = kDefaultColor;
  Rect at;  // current position and size, dialog units
  // The least size the user may give a resizable window, dialog units; 0 none. Set by the
  // window's resizer.
  int minimumWidth = 0;
  int minimumHeight = 0;
  // True once `at` holds a position of its own (restored from the INI file, moved by the
  // user, or where the host first showed it); until then the window opens at its first
  // position: centred when its structure says so, else where the host places new windows.
  bool positioned = false;
  // The newest of the host's placements taken in (its Input::placement). A snapshot with an
  // older one was made before the user's last move, and the host keeps the window where the
  // user put it.
  unsigned placement = 0;
  bool maximized = false;
  bool minimized = false;
  bool visible = false;
  bool acceptsInput = true;  // false while a window called on the same thread runs
  int timer = 0;             // hundredths of a second; 0 none
  int focus = 0;             // control with the focus
  // The button Enter presses, from any control but a text box; 0 none. It starts as the
  // structure's default button; the program may give the part to another or to none.
  int defaultButton = 0;
  std::vector<int> alertKeys;  // the keys the window takes from every control (addAlertKey)
  // Counts the program's selections of a control (Window::select): at each the host puts the
  // focus on `focus` again, even when it was there already.
  unsigned focusRequests = 0;
};

// What the host receives of a window.
struct WindowSnapshot {
  int id = 0;
  int thread = 0;
  int parent = 0;  // the window this one was called from on the same thread, 0 none
  std::string procedure;
  const WindowStructure* structure = nullptr;
  WindowState window;
  std::vector<ControlState> controls;  // in structure order
  unsigned version = 0;
  const ControlState* control(std::string_view use) const;
  const ControlState* control(int number) const;
};

// What the host sends back when the user acts on a window. Any thread may deliver it.
struct Input {
  enum class Kind {
    Press,        // a button, toolbar button, radio or check
    Type,         // text typed into an entry or text box (the whole new value), then accepted
    Select,       // a list row, a drop-list choice (row)
    DoubleClick,  // a list row
    ChooseTab,    // a tab of a sheet (row = tab from 1)
    Key,          // a key pressed in a control (key, and text for printable characters)
    Close,        // the window's close box
    Placed,       // the user moved, resized, maximised or minimised the window
    Shown,        // the host first showed the window, at this place
    Activated,    // the user brought the window to the front (GainFocus)
    Focus,        // the user moved the focus into a control (a click, Tab)
  };
  Kind kind = Kind::Press;
  int window = 0;
  int control = 0;
  std::string text;
  int row = 0;
  int key = 0;
  Rect at;
  bool maximized = false;
  bool minimized = false;
  unsigned placement = 0;  // Placed, Shown: the host's count of them for the window, from 1
};
// Queues the input for its window's thread; false when no such window is open, or when the
// window takes no input now (a window called over it runs): such input is dropped. Placed and
// Shown are never dropped while the window is open: where a window stands is the user's
// doing even when the window takes no input. Only the newest of them is kept, and the window
// takes it in before anything else it has queued, and before each snapshot it sends.
//
// Applied by the window's event loop, one input at a time, in the order delivered:
//   Press        Accepted for the control; a check toggles its value ("1" or "0"), a radio
//                selects itself in its option group (the group's value becomes the radio's
//                choice, or its text) and the event is the group's. Hidden or disabled
//                controls ignore it; a radio that lies outside its window as laid out is
//                hidden, so that no click or key can choose an answer the user cannot see.
//   Type         value := text, put back through the binding: Accepted. When the binding
//                refuses it, the control keeps the text the user typed with the refusal
//                (why, from the control's picture), is selected (Window::select) and gets
//                Rejected: nothing of it reaches the program until a text it takes is typed.
//   Select       selected := row: NewSelection; a drop list also takes the row's choice as
//                its value and gets Accepted (or Rejected) after it.
//   DoubleClick  selected := row: NewSelection with keyCode() kKeyMouseLeft2.
//   ChooseTab    the sheet's selected := tab: NewSelection for the sheet (none when that tab
//                is already the chosen one). The control may be the sheet or the tab.
//   Key          AlertKey when the window registered the key with addAlertKey; else Enter
//                presses the default button when one is shown and enabled (Accepted for it;
//                not from a text box, where Enter starts a line); otherwise PreAlertKey.
//                Both alert events come with keyCode() and keyText(). `key` is the key's code
//                (0 for a character no key code names), `text` the character it types.
//                A list right-clicked gets kKeyMouseRight with `row` the row under the
//                mouse, which becomes the selected one first (NewSelection).
//   Focus        the window's focus := the control: Selected. While a control the user can
//                reach holds a refused text it keeps the focus: it is selected again, with
//                no event.
//   Close        CloseWindow.
//   Placed       the window's place and state are taken over, then Maximized, Iconized or
//                Restored when the state changed, Moved when the position changed, Sized
//                when the size changed.
//   Shown        where the host first put a window that the program had not placed
//                (centred, or at its default place) is its position from then on: the place
//                is taken over, with no event. A window the program placed keeps its place,
//                and so does one shown maximised or minimised. A place the program gave that
//                the host could not keep (off every screen) comes back as Placed.
bool deliver(const Input& input);

// A control's value as the program holds it: what the control shows, and how a typed text
// goes back. The procedure binds its entries to its fields and locals.
struct Binding {
  std::function<std::string()> display;
  std::function<bool(std::string_view typed)> update;  // false: refused
};

class Window {
 public:
  Window(const WindowStructure& structure, std::string procedure);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int id() const { return id_; }
  const WindowStructure& structure() const { return *structure_; }
  const std::string& procedure() const { return procedure_; }

  // Shows the window; it becomes its thread's current window, and the window it was called
  // over takes no input until it closes. Posts OpenWindow.
  void open();
  // Takes it off the screen; the window under it becomes current again.
  void close();
  bool isOpen() const { return open_; }

  // The program selects a control: the focus goes there, and the host puts it there again even
  // when it had it (after a refused text, a check that failed).
  void select(int control);
  // True while the user's input, or an event posted to the window, waits to be taken: a long
  // piece of work in a handler (a report's batch) stops there to let the window take it.
  // The window's thread only.
  bool inputWaiting() const;

  // Controls by number; the number of a use name (any case), 0 when there is none.
  int control(std::string_view use) const;
  ControlState& state(int control);  // marks the window changed
  const ControlState& state(int control) const;
  WindowState& window();  // marks the window changed
  const WindowState& window() const { return window_; }
  void bind(int control, Binding binding);
  // Refreshes the value of one bound control, or of all (0), from its binding. All of them
  // leave a control holding a refused text as the user typed it; naming it replaces that text.
  void display(int control = 0);
  // Puts a control's shown value back through its binding; false when it was refused.
  bool update(int control);

  // The event loop: waits for the next event of this window and returns true, or false when
  // the window is closed or the program is ending (the window then closes itself). The
  // user's input and posted events come first; a due timer's event only when none waits, and
  // after the host got a new snapshot, so that the window shows what each timer event did
  // (a report's progress between batches). Before waiting, the host gets a new snapshot when
  // anything changed. Waiting counts as idle. On
  // a thread that is not a program thread it never waits: it returns false when nothing is
  // queued, and the window stays open.
  //
  // Besides events posted through this layer, an rt::thread::Event with any other code that
  // reaches the thread's queue is taken as that window event for the window it names (0: the
  // thread's current window).
  bool accept();
  int event() const { return event_; }
  int field() const { return field_; }  // the control of the event, 0 for a window event
  int keyCode() const { return key_; }
  const std::string& keyText() const { return keyText_; }

  // Queues an event behind those already queued for this window; any thread may post.
  void post(int event, int control = 0);
  // A Timer event every `hundredths` of the program's clock (0: none). Several periods
  // passed while the window was busy give one Timer; the next is due a period after it.
  void setTimer(int hundredths);
  void addAlertKey(int key);

  // Sends the host a snapshot now if anything changed.
  void publish();
  std::shared_ptr<const WindowSnapshot> snapshot() const;

 private:
  struct Pending {
    int event;
    int control;
    int key;
    std::string text;
  };
  void apply(const Input& input);
  // Whether Enter in the control at `from` (an index; -1 none) presses the default button.
  bool pressesDefault(int from) const;
  void applyPlacement(const Input& input);
  // Takes in the host's newest placement of this window, when one came.
  void takePlacement();
  void queue(int event, int control, int key = 0, std::string text = {});
  int indexOf(int control) const;  // into controls_; -1 when there is none
  bool commit(int index);          // update through the binding, or show the bound value again
  // A typed text put back through the binding; refused, the control keeps it with why.
  bool commitTyped(int index);
  // The control holding a refused text that the user can reach; 0 none. One on a tab not
  // chosen, hidden or disabled keeps its text but not the focus.
  int refusedControl() const;
  bool canTakeFocus(int index) const;  // index into controls_
  void checkTimer();
  bool timerDue() const;
  int waitLimit() const;  // how long a wait may last, in milliseconds; -1: no timer

  const WindowStructure* structure_;
  std::string procedure_;
  int id_;
  int thread_;
  int parent_ = 0;
  bool open_ = false;
  bool changed_ = true;
  unsigned version_ = 0;
  WindowState window_;
  std::vector<ControlState> controls_;
  std::vector<Binding> bindings_;
  std::deque<Pending> pending_;
  std::int64_t timerDue_ = 0;  // program-clock hundredths since day 0
  int timerPeriod_ = 0;        // the period timerDue_ was reckoned with
  ControlState none_;          // what state() gives for a control that does not exist
  int event_ = kNoEvent, field_ = 0, key_ = 0;
  std::string keyText_;
};

// Posts an event to the current window of a program thread (the last one opened there);
// false when the thread has no open window.
bool postToThread(int thread, int event, int control = 0);

// Wakes every window's thread to look at its timers again: after the clock was moved on.
void clockMoved();

}  // namespace rt::window
