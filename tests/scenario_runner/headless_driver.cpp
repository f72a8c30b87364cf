// The driver of the host with no display: windows are the program's newest snapshots, read as
// the desktop shows them, and every action is the runtime's Input, given as the desktop host
// gives it. Where the desktop's widgets do work of their own before the program hears of it
// (an entry keeps what is typed until it is left, a list moves its highlight under the arrow
// keys) this driver does that work, so that a scenario means the same on both hosts.
#include <algorithm>
#include <optional>

#include "runtime/picture.h"
#include "runtime/store/layout.h"
#include "runtime/text.h"
#include "runtime/window/list_format.h"
#include "scenario_runner/driver.h"

namespace scenario {

namespace {

using rt::window::ControlState;
using rt::window::ControlType;
using rt::window::Input;
using rt::window::WindowSnapshot;
using Snapshot = std::shared_ptr<const WindowSnapshot>;

constexpr int kParentDepth = 16;  // controls nest no deeper than this
// A list's parts, in dialog units.
constexpr int kLineHeight = 14;      // a row
constexpr int kFrameHeight = 1;      // the frame above and below the rows
constexpr int kHeaderHeight = 11;    // the column headers
constexpr int kScrollBarHeight = 8;  // the horizontal scroll bar

const ControlState* byNumber(const WindowSnapshot& w, int number) {
  for (const ControlState& c : w.controls)
    if (c.def != nullptr && c.def->number == number) return &c;
  return nullptr;
}

// The place of a tab among its sheet's tabs, from 1.
int tabIndex(const WindowSnapshot& w, const ControlState& tab) {
  int index = 0;
  for (const ControlState& c : w.controls) {
    if (c.def == nullptr || c.def->type != ControlType::Tab || c.def->parent != tab.def->parent)
      continue;
    ++index;
    if (&c == &tab) return index;
  }
  return 0;
}

// A control shows when neither it nor what holds it is hidden, and a tab that holds it is the
// one chosen on its sheet.
bool isVisible(const WindowSnapshot& w, const ControlState& control) {
  const ControlState* at = &control;
  for (int depth = 0; at != nullptr && depth < kParentDepth; ++depth) {
    if (at->hidden) return false;
    if (at->def == nullptr || at->def->parent == 0) return true;
    const ControlState* parent = byNumber(w, at->def->parent);
    if (parent != nullptr && parent->def != nullptr && parent->def->type == ControlType::Tab) {
      const ControlState* sheet = byNumber(w, parent->def->parent);
      if (sheet != nullptr) {
        const int chosen = sheet->selected == 0 ? 1 : sheet->selected;
        if (tabIndex(w, *parent) != chosen) return false;
      }
    }
    at = parent;
  }
  return true;
}

bool isEnabled(const WindowSnapshot& w, const ControlState& control) {
  const ControlState* at = &control;
  for (int depth = 0; at != nullptr && depth < kParentDepth; ++depth) {
    if (at->disabled) return false;
    if (at->def == nullptr || at->def->parent == 0) return true;
    at = byNumber(w, at->def->parent);
  }
  return true;
}

// The caption a user reads on a control.
std::string captionOf(const ControlState& c) {
  return c.text.empty() && c.def != nullptr ? c.def->text : c.text;
}

// What a control shows, as the desktop shows it: the caption of a label or button, the value of
// anything that holds one. A display string bound to a value (it has a picture) shows the
// value; one that is not shows its own text.
std::string shownText(const ControlState& c) {
  if (c.def == nullptr) return c.value;
  switch (c.def->type) {
    case ControlType::String:
      if (!c.def->picture.empty()) return c.value;
      [[fallthrough]];
    case ControlType::Prompt:
    case ControlType::Button:
    case ControlType::Box:
    case ControlType::Tab:
    case ControlType::Sheet:
    case ControlType::Option:
    case ControlType::Radio:
    case ControlType::Check:
    case ControlType::Toolbar:
      return c.value.empty() ? captionOf(c) : c.value;
    default:
      return c.value;
  }
}

// A UTF-8 text's characters.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  return count;
}

// The text without its last character.
std::string withoutLast(std::string text) {
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) break;
  }
  return text;
}

// How many characters an entry holds: the width of its text picture; none for other pictures.
std::optional<std::size_t> entryCapacity(const rt::window::ControlDef& def) {
  const auto picture = rt::Picture::parse(def.picture);
  if (!picture || picture->kind != rt::PictureKind::Text || picture->width <= 0)
    return std::nullopt;
  return static_cast<std::size_t>(picture->width);
}

bool typesText(const ControlState& c) {
  return c.def != nullptr &&
         (c.def->type == ControlType::Entry || c.def->type == ControlType::Text);
}

// The keys a list moves its own highlight for, as the desktop's list does.
bool isListMove(int key) {
  switch (key) {
    case rt::window::kKeyUp:
    case rt::window::kKeyDown:
    case rt::window::kKeyPageUp:
    case rt::window::kKeyPageDown:
    case rt::window::kKeyHome:
    case rt::window::kKeyEnd:
      return true;
    default:
      return false;
  }
}

// The rows a list shows whole: a page for PageUp and PageDown. What the rows have of the list's
// height is what its frame, its column headers and, when the columns are wider than the list,
// its horizontal scroll bar leave them, as the desktop's list measures it.
int rowsShown(const rt::window::ControlDef& def) {
  bool headers = false;
  int widths = 0;
  for (const auto& column : rt::window::parseListFormat(def.format)) {
    headers = headers || !column.header.empty();
    widths += column.width;
  }
  const int rows = def.at.height - kFrameHeight - (headers ? kHeaderHeight : 0) -
                   (widths > def.at.width ? kScrollBarHeight : 0);
  return std::max(1, rows / kLineHeight);
}

class HeadlessDriver final : public Driver {
 public:
  HeadlessDriver() : host_(rt::HeadlessHost::Policy::Wait) {}

  rt::Host& host() override { return host_; }
  bool pump() override { return true; }
  void answerBoxesAtOnce(bool atOnce) override {
    host_.setPolicy(atOnce ? rt::HeadlessHost::Policy::DefaultButton
                           : rt::HeadlessHost::Policy::Wait);
  }

  std::vector<WindowEvent> windowLog() const override { return host_.windowLog(); }
  std::vector<ShownBox> boxes() const override { return host_.shown(); }
  std::vector<ShownCalendar> calendars() const override { return host_.calendars(); }
  std::vector<ShownFileDialog> fileDialogs() const override { return host_.fileDialogs(); }
  std::vector<ShownPreview> previews() const override { return host_.previews(); }
  int printedPages() const override { return host_.printedPages(); }
  std::vector<std::string> openedDocuments() const override { return host_.openedDocuments(); }

  std::vector<WindowView> windows() const override {
    std::vector<WindowView> out;
    for (const Snapshot& w : host_.openWindows()) {
      WindowView v;
      v.id = w->id;
      v.thread = w->thread;
      v.procedure = w->procedure;
      v.title = w->window.title;
      v.takesInput = w->window.acceptsInput;
      v.at = w->window.at;
      out.push_back(std::move(v));
    }
    return out;
  }

  std::vector<ControlView> controls(int window) const override {
    std::vector<ControlView> out;
    const Snapshot w = host_.window(window);
    if (!w) return out;
    const Edit* edit = liveEdit(*w);
    for (const ControlState& c : w->controls) {
      if (c.def == nullptr) continue;
      ControlView v;
      v.def = c.def;
      v.text = edit != nullptr && edit->control == c.def->number ? edit->text : shownText(c);
      v.visible = isVisible(*w, c);
      v.enabled = isEnabled(*w, c);
      v.readOnly = c.readOnly;
      v.rows = c.rows ? c.rows->size() : c.def->choices.size();
      v.selected = c.selected;
      v.at = c.at;
      out.push_back(std::move(v));
    }
    return out;
  }

  std::vector<std::string> cells(int window, const ControlView& list,
                                 std::size_t row) const override {
    const Snapshot w = host_.window(window);
    const ControlState* c = w ? byNumber(*w, list.def->number) : nullptr;
    if (c == nullptr || !c->rows || row >= c->rows->size()) return {};
    return c->rows->row(row);
  }

  std::string header(int, const ControlView& list, std::size_t column) const override {
    const auto columns = rt::window::parseListFormat(list.def->format);
    return column < columns.size() ? columns[column].header : std::string();
  }

  int focus(int window) const override {
    const Snapshot w = host_.window(window);
    return w ? w->window.focus : 0;
  }
  std::vector<std::string> status(int frame) const override {
    const Snapshot w = host_.window(frame);
    return w ? w->window.status : std::vector<std::string>{};
  }
  std::string wallpaper(int frame) const override {
    const Snapshot w = host_.window(frame);
    return w ? w->window.wallpaper : std::string();
  }

  std::string press(int window, const ControlView& control) override {
    leaveEdit(window, control.def->number);
    return send(input(Input::Kind::Press, window, control));
  }

  std::string type(int window, const ControlView& control, const std::string& text) override {
    leaveEdit(window, control.def->number);
    edit_.reset();
    // Typing goes to the control with the focus, as keys do.
    if (std::string why = focusOn(window, control); !why.empty()) return why;
    Input in = input(Input::Kind::Type, window, control);
    in.text = text;
    return send(in);
  }

  std::string key(int window, const ControlView& control, int code,
                  const std::string& text) override {
    leaveEdit(window, control.def->number);
    if (std::string why = focusOn(window, control); !why.empty()) return why;
    const Snapshot w = host_.window(window);
    const ControlState* state = w ? byNumber(*w, control.def->number) : nullptr;
    if (state == nullptr) return "the window closed before the key reached it";
    if (typesText(*state)) return typeKey(*w, *state, code, text);
    if (state->def->type == ControlType::List && isListMove(code))
      return moveInList(*state, window, code);
    Input in = input(Input::Kind::Key, window, control);
    in.key = code;
    in.text = text;
    return send(in);
  }

  std::string select(int window, const ControlView& control, int row) override {
    leaveEdit(window, control.def->number);
    Input in = input(Input::Kind::Select, window, control);
    in.row = row;
    return send(in);
  }

  std::string doubleClick(int window, const ControlView& control, int row) override {
    leaveEdit(window, control.def->number);
    Input in = input(Input::Kind::DoubleClick, window, control);
    in.row = row;
    return send(in);
  }

  std::string chooseTab(int window, const ControlView& sheet, int tab) override {
    leaveEdit(window, sheet.def->number);
    Input in = input(Input::Kind::ChooseTab, window, sheet);
    in.row = tab;
    return send(in);
  }

  std::string enter(int window, const ControlView& control) override {
    leaveEdit(window, control.def->number);
    return send(input(Input::Kind::Focus, window, control));
  }

  std::string popup(int window, const ControlView& list, const std::string& item) override {
    leaveEdit(window, list.def->number);
    // The choice is for the menu this click opens, never for a later one.
    host_.clearPopupChoices();
    host_.choosePopup(item);
    // The right button on the highlighted row, as a user opens the menu.
    Input in = input(Input::Kind::Key, window, list);
    in.key = rt::window::kKeyMouseRight;
    in.row = list.selected;
    return send(in);
  }

  // The close box takes no focus: what is typed into an entry stays there, not handed over.
  std::string close(int window) override {
    Input in;
    in.kind = Input::Kind::Close;
    in.window = window;
    return send(in);
  }

  // A click on another window takes the focus there; one on this window's title bar leaves it.
  std::string activate(int window) override {
    if (edit_ && edit_->window != window) leaveEdit(window, 0);
    Input in;
    in.kind = Input::Kind::Activated;
    in.window = window;
    return send(in);
  }

  std::string place(int window, const Placement& p) override {
    const Snapshot w = host_.window(window);
    if (!w) return "the window closed before the input reached it";
    Input in;
    in.kind = Input::Kind::Placed;
    in.window = window;
    in.at = w->window.at;
    if (p.kind == Placement::Kind::Move) {
      in.at.x = p.x;
      in.at.y = p.y;
    } else if (p.kind == Placement::Kind::Resize) {
      in.at.width = p.x;
      in.at.height = p.y;
    }
    in.maximized = p.kind == Placement::Kind::Maximize;
    in.minimized = p.kind == Placement::Kind::Minimize;
    return send(in);
  }

  std::string answerBox(rt::Button button) override {
    host_.answer(button);
    return {};
  }
  void answerCalendar(const rt::CalendarAnswer& answer) override { host_.answerCalendar(answer); }
  void answerFileDialog(const rt::FileDialogAnswer& answer) override {
    host_.answerFileDialog(answer);
  }
  std::string answerPreview(const PreviewChoice& choice) override {
    host_.answerPreview(choice);
    return {};
  }

  void answerEverythingByDefault() override {
    host_.setPolicy(rt::HeadlessHost::Policy::DefaultButton);
    for (const auto& box : host_.shown())
      if (!box.answered) host_.answer(box.defaultButton);
    for (const auto& calendar : host_.calendars())
      if (!calendar.answered) host_.answerCalendar({});
    for (const auto& dialog : host_.fileDialogs())
      if (!dialog.answered) host_.answerFileDialog({});
    for (const auto& preview : host_.previews())
      if (!preview.answered) host_.answerPreview({});
  }

 private:
  // What is typed into an entry or text box and not yet accepted: the desktop's entry keeps it
  // until the user leaves the entry, and only then hands the program the whole text.
  struct Edit {
    int window = 0;
    int control = 0;
    std::string base;  // the value the program showed when typing began
    std::string text;  // what the entry shows now
  };

  static Input input(Input::Kind kind, int window, const ControlView& control) {
    Input in;
    in.kind = kind;
    in.window = window;
    in.control = control.def->number;
    return in;
  }

  static std::string send(const Input& in) {
    if (!rt::window::deliver(in)) return "the window closed before the input reached it";
    return {};
  }

  // The edit under way in this window, unless the program has since shown another value there
  // (the entry then shows the program's, and what was typed is gone).
  const Edit* liveEdit(const WindowSnapshot& w) const {
    if (!edit_ || edit_->window != w.id) return nullptr;
    return stillShown(w, *edit_) ? &*edit_ : nullptr;
  }
  static bool stillShown(const WindowSnapshot& w, const Edit& edit) {
    const ControlState* c = byNumber(w, edit.control);
    return c != nullptr && c->value == edit.base;
  }

  // The user leaves the entry being typed into for another control (0: the window's frame):
  // the entry hands the program what was typed, as the desktop's entry does on leaving.
  void leaveEdit(int window, int control) {
    if (!edit_ || (edit_->window == window && edit_->control == control)) return;
    const Edit edit = *edit_;
    edit_.reset();
    const Snapshot w = host_.window(edit.window);
    if (!w || !stillShown(*w, edit)) return;
    Input in;
    in.kind = Input::Kind::Type;
    in.window = edit.window;
    in.control = edit.control;
    in.text = edit.text;
    (void)rt::window::deliver(in);  // a window closed meanwhile takes nothing
  }

  // Keys go to the control with the focus: one that does not have it gets it first, as a click
  // or Tab gives it.
  std::string focusOn(int window, const ControlView& control) {
    const Snapshot w = host_.window(window);
    if (!w) return "the window closed before the key reached it";
    if (w->window.focus == control.def->number) return {};
    return send(input(Input::Kind::Focus, window, control));
  }

  // A key in an entry or text box: a character is typed at the end (no more than the entry
  // holds), Backspace takes the last one off, Enter or Tab in an entry hands over what was
  // typed; any other key goes to the program as the desktop's entry passes it on.
  std::string typeKey(const WindowSnapshot& w, const ControlState& c, int code,
                      const std::string& text) {
    const bool isEntry = c.def->type == ControlType::Entry;
    const bool character = !text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 &&
                           (code & rt::window::kKeyCtrl) == 0;
    const bool newline = !isEntry && code == rt::window::kKeyEnter;
    if (character || newline || code == rt::window::kKeyBackspace) {
      if (c.readOnly) return {};
      if (!liveEdit(w) || edit_->control != c.def->number)
        edit_ = Edit{w.id, c.def->number, c.value, std::string(rt::clip(c.value))};
      if (code == rt::window::kKeyBackspace) {
        edit_->text = withoutLast(edit_->text);
      } else {
        const std::string typed = newline ? std::string("\n") : text;
        const auto capacity = isEntry ? entryCapacity(*c.def) : std::nullopt;
        if (!capacity || characterCount(edit_->text) < *capacity) edit_->text += typed;
      }
      return {};
    }
    // Enter accepts what was typed into an entry, and Tab leaves it.
    const int plain = code & ~rt::window::kKeyShift;
    if (isEntry && (plain == rt::window::kKeyEnter || plain == rt::window::kKeyTab))
      leaveEdit(w.id, 0);
    Input in;
    in.kind = Input::Kind::Key;
    in.window = w.id;
    in.control = c.def->number;
    in.key = code;
    in.text = text;
    return send(in);
  }

  // An arrow, page, Home or End key in a list moves its highlight, and the program sees the new
  // selection; at the first or last row the key goes to the program, as on the desktop.
  std::string moveInList(const ControlState& list, int window, int code) {
    const int rows = list.rows ? static_cast<int>(list.rows->size()) : 0;
    const int row = list.selected - 1;  // -1: none highlighted
    const int last = rows - 1;
    const bool up = code == rt::window::kKeyUp || code == rt::window::kKeyPageUp ||
                    code == rt::window::kKeyHome;
    const bool atEdge = up ? row <= 0 : row >= last;
    Input in;
    in.window = window;
    in.control = list.def->number;
    if (!atEdge) {
      const int page = rowsShown(*list.def);
      int to = row;
      switch (code) {
        case rt::window::kKeyUp:
          to = row - 1;
          break;
        case rt::window::kKeyDown:
          to = row < 0 ? 0 : row + 1;
          break;
        case rt::window::kKeyPageUp:
          to = std::max(0, row - page);
          break;
        case rt::window::kKeyPageDown:
          to = row < 0 ? 0 : std::min(last, row + page);
          break;
        case rt::window::kKeyHome:
          to = 0;
          break;
        default:
          to = last;
          break;
      }
      in.kind = Input::Kind::Select;
      in.row = to + 1;
      return send(in);
    }
    in.kind = Input::Kind::Key;
    in.key = code;
    if (std::string why = send(in); !why.empty()) return why;
    // With no row highlighted the list still takes the key: it highlights its first row.
    if (row < 0 && rows > 0) {
      in.kind = Input::Kind::Select;
      in.key = 0;
      in.row = 1;
      return send(in);
    }
    return {};
  }

  rt::HeadlessHost host_;
  std::optional<Edit> edit_;
};

}  // namespace

std::unique_ptr<Driver> makeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

}  // namespace scenario
