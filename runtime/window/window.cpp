#include "runtime/window/window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "runtime/clock.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "runtime/thread/threads.h"

namespace rt::window {
namespace {

constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;
// A real-time wait never lasts longer than this while a timer is set, so that a clock that
// was set (and runs on from there) still fires timers on time.
constexpr int kLongestTimedWaitMs = 1000;

// The thread event that only wakes a thread to look at its windows' queues. Window events
// are all positive.
constexpr int kWake = -1;

// Something queued for a window from outside its event loop: an input, or a posted event.
struct Item {
  bool isInput = false;
  Input input;
  int event = kNoEvent;
  int control = 0;
};

// The part of a window other threads may reach: whether it is open and takes input, its
// queue, and the host's newest placement of it, which waits apart from the queue so that a
// window under a called one takes it in as soon as it publishes again.
struct Entry {
  int thread = 0;
  bool open = false;
  bool acceptsInput = true;
  std::deque<Item> inbox;
  std::optional<Input> placement;
};

// Lock order: mutex -> the threads' registry (post). Nothing else is called under mutex: no
// host call, no binding.
struct Registry {
  std::mutex mutex;
  std::unordered_map<int, Entry> windows;  // every window built and not yet destroyed
  // The open windows of each program thread, its current window last.
  std::array<std::vector<int>, rt::thread::kMaxThreads + 1> stacks;
  // The thread waits in accept() and needs a wake to see something queued. A thread that is
  // not waiting looks at its queue before it waits; one blocked in a host call must not be
  // marked busy by a wake it cannot take.
  std::array<bool, rt::thread::kMaxThreads + 1> waiting{};
};

// Never destroyed: a window may close during the process's exit.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

std::atomic<int> lastId{0};

// The windows opened on the calling OS thread, the current one last.
thread_local std::vector<Window*> localStack;

bool isProgramThread(int thread) { return thread >= 1 && thread <= rt::thread::kMaxThreads; }

bool isPlacement(Input::Kind kind) {
  return kind == Input::Kind::Placed || kind == Input::Kind::Shown;
}

// Under the registry's lock: wakes `thread` when it waits in accept(). False when the thread
// has ended.
bool wakeLocked(Registry& r, int thread, int window) {
  if (!isProgramThread(thread) || !r.waiting[thread]) return true;
  return rt::thread::post(thread, {kWake, 0, window});
}

// Under the registry's lock.
bool enqueueLocked(Registry& r, int window, Item item) {
  auto it = r.windows.find(window);
  if (it == r.windows.end() || !it->second.open) return false;
  it->second.inbox.push_back(std::move(item));
  return wakeLocked(r, it->second.thread, window);
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The program clock as one count, so that a due time crosses midnight.
std::int64_t programInstant() {
  const ClockReading reading = readClock();
  return static_cast<std::int64_t>(reading.day) * kHundredthsPerDay +
         std::max<std::int32_t>(reading.time - 1, 0);
}

struct EventName {
  int event;
  std::string_view name;
};
constexpr EventName kEventNames[] = {
    {Accepted, "EVENT:Accepted"},
    {NewSelection, "EVENT:NewSelection"},
    {ScrollUp, "EVENT:ScrollUp"},
    {ScrollDown, "EVENT:ScrollDown"},
    {PageUp, "EVENT:PageUp"},
    {PageDown, "EVENT:PageDown"},
    {ScrollTop, "EVENT:ScrollTop"},
    {ScrollBottom, "EVENT:ScrollBottom"},
    {Locate, "EVENT:Locate"},
    {AlertKey, "EVENT:AlertKey"},
    {PreAlertKey, "EVENT:PreAlertKey"},
    {Selected, "EVENT:Selected"},
    {Rejected, "EVENT:Rejected"},
    {DroppedDown, "EVENT:DroppedDown"},
    {TabChanging, "EVENT:TabChanging"},
    {CloseWindow, "EVENT:CloseWindow"},
    {CloseDown, "EVENT:CloseDown"},
    {OpenWindow, "EVENT:OpenWindow"},
    {LoseFocus, "EVENT:LoseFocus"},
    {GainFocus, "EVENT:GainFocus"},
    {Timer, "EVENT:Timer"},
    {Moved, "EVENT:Moved"},
    {Sized, "EVENT:Sized"},
    {Restored, "EVENT:Restored"},
    {Maximized, "EVENT:Maximized"},
    {Iconized, "EVENT:Iconized"},
    {Completed, "EVENT:Completed"},
};
constexpr std::string_view kEventPrefix = "EVENT:";

// A radio the window as laid out does not reach: it lies beyond the right or bottom edge.
bool liesOutside(const ControlDef& def, const Rect& window) {
  return def.type == ControlType::Radio && window.width > 0 && window.height > 0 &&
         (def.at.x >= window.width || def.at.y >= window.height);
}

// Why a control refused what the user typed, for the user: its picture's reason (a date
// with an example of one), else a plain word.
std::string refusalOf(const ControlDef& def, std::string_view typed) {
  std::string why;
  if (const std::optional<Picture> picture = Picture::parse(def.picture)) {
    double value = 0;
    if (!parseInput(*picture, typed, &value, &why) && picture->kind == PictureKind::Date) {
      why += ": type a date such as " + format(*picture, static_cast<double>(today())) +
             ", or leave it blank";
    }
  }
  return why.empty() ? std::string("Invalid entry") : why;
}

const ControlState* findControl(const std::vector<ControlState>& controls, int number) {
  for (const ControlState& control : controls) {
    if (control.def != nullptr && control.def->number == number) return &control;
  }
  return nullptr;
}

const ControlState* findControl(const std::vector<ControlState>& controls, std::string_view use) {
  for (const ControlState& control : controls) {
    if (control.def != nullptr && equalNoCase(control.def->use, use)) return &control;
  }
  return nullptr;
}

}  // namespace

int keyOfCharacter(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return static_cast<int>(c);
  // The punctuation keys, by both characters each types.
  static constexpr struct {
    char plain, shifted;
    int key;
  } kPunctuation[] = {
      {';', ':', 0xBA},
      {'=', '+', 0xBB},
      {',', '<', 0xBC},
      {'-', '_', 0xBD},
      {'.', '>', 0xBE},
      {'/', '?', 0xBF},
      {'`', '~', 0xC0},
      {'[', '{', 0xDB},
      {'\\', '|', 0xDC},
      {']', '}', 0xDD},
      {'\'', '"', kKeyApostrophe},
  };
  for (const auto& p : kPunctuation)
    if (c == static_cast<char32_t>(p.plain) || c == static_cast<char32_t>(p.shifted)) return p.key;
  // The digits' shifted characters.
  static constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
  if (c < 0x80) {
    const auto at = kShiftedDigits.find(static_cast<char>(c));
    if (at != std::string_view::npos) return '0' + static_cast<int>(at);
  }
  return 0;
}

std::size_t ListRows::columnCount() const {
  if (source) return source->columnCount();
  std::size_t widest = 0;
  for (const std::vector<std::string>& r : cells) widest = std::max(widest, r.size());
  return widest;
}

std::vector<std::string> ListRows::row(std::size_t row) const {
  if (!source) return cells[row];
  std::vector<std::string> texts;
  for (std::size_t c = 0; c < source->columnCount(); ++c) texts.push_back(source->cell(row, c));
  return texts;
}

std::string ListRows::cell(std::size_t row, std::size_t column) const {
  if (column >= cellCount(row)) return {};
  return source ? source->cell(row, column) : cells[row][column];
}

std::string ListRows::stored(std::size_t row, std::size_t column) const {
  if (column >= cellCount(row)) return {};
  return source ? source->stored(row, column) : cells[row][column];
}

std::string_view eventName(int event) {
  for (const EventName& entry : kEventNames) {
    if (entry.event == event) return entry.name;
  }
  return {};
}

int eventByName(std::string_view name) {
  if (name.size() >= kEventPrefix.size() &&
      equalNoCase(name.substr(0, kEventPrefix.size()), kEventPrefix)) {
    name.remove_prefix(kEventPrefix.size());
  }
  for (const EventName& entry : kEventNames) {
    if (equalNoCase(entry.name.substr(kEventPrefix.size()), name)) return entry.event;
  }
  return kNoEvent;
}

const ControlState* WindowSnapshot::control(std::string_view use) const {
  return findControl(controls, use);
}

const ControlState* WindowSnapshot::control(int number) const {
  return findControl(controls, number);
}

bool deliver(const Input& input) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(input.window);
  if (it == r.windows.end()) return false;
  if (isPlacement(input.kind)) {
    Entry& entry = it->second;
    if (!entry.open) return false;
    // The newest wins: an older one still waiting is what the user has since changed.
    if (!entry.placement || entry.placement->placement <= input.placement) {
      entry.placement = input;
    }
    return wakeLocked(r, entry.thread, input.window);
  }
  if (!it->second.acceptsInput) return false;
  Item item;
  item.isInput = true;
  item.input = input;
  return enqueueLocked(r, input.window, std::move(item));
}

bool postToThread(int thread, int event, int control) {
  if (!isProgramThread(thread)) return false;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::vector<int>& stack = r.stacks[thread];
    if (!stack.empty()) {
      Item item;
      item.event = event;
      item.control = control;
      return enqueueLocked(r, stack.back(), std::move(item));
    }
  }
  // A thread that runs but has not opened its window yet gets the event on its own queue;
  // its window takes it after opening, so a close-down is never lost.
  return rt::thread::post(thread, {event, control, 0});
}

void clockMoved() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (int thread = 1; thread <= rt::thread::kMaxThreads; ++thread) {
    // A thread that has ended since it began to wait has no timer left: a failed wake needs
    // nothing more.
    (void)wakeLocked(r, thread, 0);
  }
}

Window::Window(const WindowStructure& structure, std::string procedure)
    : structure_(&structure),
      procedure_(std::move(procedure)),
      id_(lastId.fetch_add(1) + 1),
      thread_(rt::thread::current()) {
  controls_.reserve(structure.controls.size());
  for (const ControlDef& def : structure.controls) {
    ControlState state;
    state.def = &def;
    state.at = def.at;
    state.text = def.text;
    state.hidden = def.hidden || liesOutside(def, structure.at);
    state.disabled = def.disabled;
    state.readOnly = def.readOnly;
    state.colors = def.colors;
    state.icon = def.icon;
    state.tip = def.tip;
    if (def.isDefault && window_.defaultButton == 0) window_.defaultButton = def.number;
    controls_.push_back(std::move(state));
  }
  // A sheet shows its first tab until another is chosen.
  for (ControlState& state : controls_) {
    if (state.def->type != ControlType::Sheet) continue;
    const bool hasTab = std::any_of(
        structure.controls.begin(), structure.controls.end(), [&](const ControlDef& def) {
          return def.type == ControlType::Tab && def.parent == state.def->number;
        });
    if (hasTab) state.selected = 1;
  }
  bindings_.resize(controls_.size());
  window_.title = structure.title;
  window_.wallpaper = structure.wallpaper;
  window_.icon = structure.icon;
  window_.at = structure.at;
  window_.status.resize(structure.statusZones.size());

  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.windows[id_].thread = thread_;
}

Window::~Window() {
  close();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.windows.erase(id_);
}

void Window::open() {
  if (open_) return;
  Window* below = localStack.empty() ? nullptr : localStack.back();
  parent_ = below != nullptr ? below->id_ : 0;
  localStack.push_back(this);
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Entry& entry = r.windows[id_];
    entry.open = true;
    entry.acceptsInput = true;
    // Comes before anything posted while the window was built.
    Item opened;
    opened.event = OpenWindow;
    entry.inbox.push_front(std::move(opened));
    if (below != nullptr) r.windows[below->id_].acceptsInput = false;
    if (isProgramThread(thread_)) r.stacks[thread_].push_back(id_);
  }
  if (below != nullptr && below->window_.acceptsInput) {
    // Its loop does not run while this one does, so the host learns it now.
    below->window_.acceptsInput = false;
    below->changed_ = true;
    below->publish();
  }
  open_ = true;
  window_.visible = true;
  window_.acceptsInput = true;
  changed_ = true;
  publish();
}

void Window::close() {
  if (!open_) return;
  // Where the window last stood, for whoever stores its position after it closed.
  takePlacement();
  Window* below = nullptr;
  auto it = std::find(localStack.begin(), localStack.end(), this);
  if (it != localStack.end()) {
    const bool current = std::next(it) == localStack.end();
    localStack.erase(it);
    if (current && !localStack.empty()) below = localStack.back();
  }
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Entry& entry = r.windows[id_];
    entry.open = false;
    entry.inbox.clear();
    entry.placement.reset();
    if (isProgramThread(thread_)) std::erase(r.stacks[thread_], id_);
    if (below != nullptr) r.windows[below->id_].acceptsInput = true;
  }
  open_ = false;
  window_.visible = false;
  pending_.clear();
  changed_ = true;
  rt::host().closeWindow(id_);
  if (below != nullptr) {
    below->window_.acceptsInput = true;
    below->changed_ = true;
    below->publish();
  }
}

int Window::indexOf(int control) const {
  // Controls are numbered in order from 1, but for the toolbar's.
  if (control >= 1 && control <= static_cast<int>(controls_.size()) &&
      controls_[control - 1].def->number == control) {
    return control - 1;
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].def->number == control) return static_cast<int>(i);
  }
  return -1;
}

int Window::control(std::string_view use) const {
  const ControlState* state = findControl(controls_, use);
  return state != nullptr ? state->def->number : 0;
}

ControlState& Window::state(int control) {
  const int index = indexOf(control);
  if (index < 0) {
    none_ = ControlState{};
    return none_;
  }
  changed_ = true;
  return controls_[index];
}

const ControlState& Window::state(int control) const {
  static const ControlState none;
  const int index = indexOf(control);
  return index < 0 ? none : controls_[index];
}

WindowState& Window::window() {
  changed_ = true;
  return window_;
}

void Window::bind(int control, Binding binding) {
  const int index = indexOf(control);
  if (index >= 0) bindings_[index] = std::move(binding);
}

void Window::display(int control) {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (control != 0 && controls_[i].def->number != control) continue;
    if (!bindings_[i].display) continue;
    // The user's refused text stays until the program puts a value of its own there.
    if (control == 0 && !controls_[i].refusal.empty()) continue;
    controls_[i].value = bindings_[i].display();
    controls_[i].refusal.clear();
    changed_ = true;
  }
}

void Window::select(int control) {
  window_.focus = control;
  ++window_.focusRequests;
  changed_ = true;
}

int Window::refusedControl() const {
  for (std::size_t i = 0; i < controls_.size(); ++i)
    if (!controls_[i].refusal.empty() && canTakeFocus(static_cast<int>(i)))
      return controls_[i].def->number;
  return 0;
}

bool Window::canTakeFocus(int index) const {
  if (controls_[index].readOnly) return false;
  for (int at = index, depth = 0; at >= 0 && depth < 16; ++depth) {
    const ControlState& state = controls_[at];
    if (state.hidden || state.disabled) return false;
    const int holder = indexOf(state.def->parent);
    if (holder < 0) return true;
    // What lies on a tab can take the focus only while its tab is the chosen one.
    if (controls_[holder].def->type == ControlType::Tab) {
      const int sheet = controls_[holder].def->parent;
      int tab = 0;
      for (int i = 0; i <= holder; ++i)
        if (controls_[i].def->type == ControlType::Tab && controls_[i].def->parent == sheet) ++tab;
      const int sheetIndex = indexOf(sheet);
      if (sheetIndex >= 0 && controls_[sheetIndex].selected != tab) return false;
    }
    at = holder;
  }
  return true;
}

bool Window::inputWaiting() const {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(id_);
  return it != r.windows.end() && !it->second.inbox.empty();
}

bool Window::update(int control) {
  const int index = indexOf(control);
  if (index < 0) return false;
  const Binding& binding = bindings_[index];
  return !binding.update || binding.update(controls_[index].value);
}

bool Window::commit(int index) {
  const Binding& binding = bindings_[index];
  const bool taken = !binding.update || binding.update(controls_[index].value);
  // Shown as the program holds it: formatted when taken, as it was when refused.
  if (binding.display) controls_[index].value = binding.display();
  changed_ = true;
  return taken;
}

bool Window::commitTyped(int index) {
  ControlState& control = controls_[index];
  const Binding& binding = bindings_[index];
  changed_ = true;
  if (binding.update && !binding.update(control.value)) {
    // Refused where it was typed: the text stays for the user to mend, selected.
    control.refusal = refusalOf(*control.def, control.value);
    select(control.def->number);
    return false;
  }
  control.refusal.clear();
  if (binding.display) control.value = binding.display();
  return true;
}

void Window::queue(int event, int control, int key, std::string text) {
  pending_.push_back({event, control, key, std::move(text)});
}

void Window::post(int event, int control) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  Item item;
  item.event = event;
  item.control = control;
  Entry& entry = r.windows[id_];
  entry.inbox.push_back(std::move(item));
  // A thread that has ended has no loop left to run the event: nothing more to do then.
  (void)wakeLocked(r, entry.thread, id_);
}

void Window::setTimer(int hundredths) {
  window_.timer = std::max(hundredths, 0);
  changed_ = true;
  timerPeriod_ = window_.timer;
  timerDue_ = timerPeriod_ > 0 ? programInstant() + timerPeriod_ : 0;
}

void Window::addAlertKey(int key) {
  std::vector<int>& keys = window_.alertKeys;
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    keys.push_back(key);
    changed_ = true;  // the host passes the key on from every control
  }
}

void Window::checkTimer() {
  if (window_.timer != timerPeriod_) {  // set through window()
    setTimer(window_.timer);
    return;
  }
  if (timerPeriod_ <= 0) return;
  const std::int64_t now = programInstant();
  // The clock was set back: the period runs from now instead of from a moment still ahead.
  if (timerDue_ - now > timerPeriod_) timerDue_ = now + timerPeriod_;
  if (now < timerDue_) return;
  timerDue_ = now + timerPeriod_;
  const bool queued = std::any_of(pending_.begin(), pending_.end(),
                                  [](const Pending& pending) { return pending.event == Timer; });
  if (!queued) queue(Timer, 0);
}

bool Window::timerDue() const { return timerPeriod_ > 0 && programInstant() >= timerDue_; }

int Window::waitLimit() const {
  if (timerPeriod_ <= 0) return -1;
  const std::int64_t remaining = timerDue_ - programInstant();
  return static_cast<int>(std::clamp<std::int64_t>(remaining * 10, 1, kLongestTimedWaitMs));
}

void Window::takePlacement() {
  std::optional<Input> placement;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(id_);
    if (it == r.windows.end() || !it->second.placement) return;
    placement = std::move(it->second.placement);
    it->second.placement.reset();
  }
  applyPlacement(*placement);
}

void Window::applyPlacement(const Input& input) {
  using Kind = Input::Kind;
  window_.placement = std::max(window_.placement, input.placement);
  changed_ = true;
  if (input.kind == Kind::Shown) {
    // A place the program gave the window stands (the host may have shown it before that
    // place reached it), and a maximised or minimised window keeps the place it returns to.
    if (window_.positioned || input.maximized || input.minimized) return;
    const bool sized = input.at.width != window_.at.width || input.at.height != window_.at.height;
    window_.at = input.at;
    window_.positioned = true;
    // Shown at another size than asked, the window lays its controls out for the one it has.
    if (sized) queue(Sized, 0);
    return;
  }
  const WindowState before = window_;
  window_.at = input.at;
  // No host gives a window less than its least size; a smaller one asked for gets that.
  if (!input.maximized && !input.minimized) {
    window_.at.width = std::max(window_.at.width, window_.minimumWidth);
    window_.at.height = std::max(window_.at.height, window_.minimumHeight);
  }
  window_.positioned = true;
  window_.maximized = input.maximized;
  window_.minimized = input.minimized;
  if (input.minimized && !before.minimized) {
    queue(Iconized, 0);
  } else if (input.maximized && !before.maximized) {
    queue(Maximized, 0);
  } else if (!input.minimized && !input.maximized && (before.minimized || before.maximized)) {
    queue(Restored, 0);
  }
  if (input.at.x != before.at.x || input.at.y != before.at.y) queue(Moved, 0);
  if (input.at.width != before.at.width || input.at.height != before.at.height) queue(Sized, 0);
}

void Window::apply(const Input& input) {
  using Kind = Input::Kind;
  if (isPlacement(input.kind)) {
    applyPlacement(input);
    return;
  }
  if (input.kind == Kind::Close) {
    queue(CloseWindow, 0);
    return;
  }
  if (input.kind == Kind::Activated) {
    queue(GainFocus, 0);
    return;
  }
  const int index = indexOf(input.control);
  if (index < 0 && !(input.kind == Kind::Key && input.control == 0)) return;
  if (index >= 0 && (controls_[index].hidden || controls_[index].disabled)) return;

  if (input.kind == Kind::Key) {
    // A right click highlights the row under the mouse before the list takes the click.
    if (input.key == kKeyMouseRight && index >= 0 && input.row >= 1 &&
        controls_[index].def->type == ControlType::List &&
        (!controls_[index].rows ||
         static_cast<std::size_t>(input.row) <= controls_[index].rows->size()) &&
        controls_[index].selected != input.row) {
      controls_[index].selected = input.row;
      changed_ = true;
      queue(NewSelection, input.control);
    }
    const std::vector<int>& keys = window_.alertKeys;
    const bool alert = std::find(keys.begin(), keys.end(), input.key) != keys.end();
    if (!alert && input.key == kKeyEnter && pressesDefault(index)) {
      queue(Accepted, window_.defaultButton);
      return;
    }
    queue(alert ? AlertKey : PreAlertKey, input.control, input.key, input.text);
    return;
  }

  if (input.kind == Kind::Focus) {
    if (const int refused = refusedControl(); refused != 0 && refused != input.control) {
      select(refused);  // the focus goes back to the text the program refused
      return;
    }
    window_.focus = input.control;
    changed_ = true;
    queue(Selected, input.control);
    return;
  }

  ControlState& control = controls_[index];
  const ControlType type = control.def->type;
  const int number = control.def->number;
  switch (input.kind) {
    case Kind::Press:
      if (type == ControlType::Check) {
        const bool wasOn = control.value == "1";
        control.value.assign(1, wasOn ? '0' : '1');
        queue(commit(index) ? Accepted : Rejected, number);
        control.selected = control.value == "1" ? 1 : 0;
      } else if (type == ControlType::Radio) {
        const int groupIndex = indexOf(control.def->parent);
        if (groupIndex < 0 || controls_[groupIndex].def->type != ControlType::Option) {
          control.selected = 1;
          changed_ = true;
          queue(Accepted, number);
          break;
        }
        const int group = controls_[groupIndex].def->number;
        int position = 0, radios = 0;
        for (std::size_t i = 0; i < controls_.size(); ++i) {
          ControlState& other = controls_[i];
          if (other.def->type != ControlType::Radio || other.def->parent != group) continue;
          ++radios;
          other.selected = static_cast<int>(i) == index ? 1 : 0;
          if (static_cast<int>(i) == index) position = radios;
        }
        ControlState& option = controls_[groupIndex];
        option.selected = position;
        option.value = control.def->choices.empty() ? control.text : control.def->choices.front();
        queue(commit(groupIndex) ? Accepted : Rejected, group);
      } else {
        queue(Accepted, number);
      }
      break;
    case Kind::Type:
      if (control.readOnly) break;
      control.value = input.text;
      queue(commitTyped(index) ? Accepted : Rejected, number);
      break;
    case Kind::Select:
    case Kind::DoubleClick: {
      if (input.row < 1) break;
      const auto row = static_cast<std::size_t>(input.row);
      if (type == ControlType::DropList && input.kind == Kind::Select) {
        std::string choice;
        if (row <= control.def->choices.size()) {
          choice = control.def->choices[row - 1];
        } else if (control.rows && row <= control.rows->size() &&
                   control.rows->cellCount(row - 1) > 0) {
          choice = control.rows->cell(row - 1, 0);
        } else {
          break;
        }
        control.selected = input.row;
        control.value = std::move(choice);
        queue(NewSelection, number);
        queue(commit(index) ? Accepted : Rejected, number);
        break;
      }
      if (control.rows && row > control.rows->size()) break;
      control.selected = input.row;
      changed_ = true;
      queue(NewSelection, number, input.kind == Kind::DoubleClick ? kKeyMouseLeft2 : 0);
      break;
    }
    case Kind::ChooseTab: {
      int sheet = number;
      int tab = input.row;
      if (type == ControlType::Tab) {
        sheet = control.def->parent;
        tab = 0;
      }
      const int sheetIndex = indexOf(sheet);
      if (sheetIndex < 0 || controls_[sheetIndex].def->type != ControlType::Sheet) break;
      int tabs = 0;
      for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlDef& def = *controls_[i].def;
        if (def.type != ControlType::Tab || def.parent != sheet) continue;
        ++tabs;
        if (static_cast<int>(i) == index) tab = tabs;
      }
      ControlState& sheetState = controls_[sheetIndex];
      if (tab < 1 || tab > tabs || sheetState.selected == tab) break;
      sheetState.selected = tab;
      changed_ = true;
      queue(NewSelection, sheet);
      break;
    }
    case Kind::Key:
    case Kind::Focus:
    case Kind::Close:
    case Kind::Placed:
    case Kind::Shown:
    case Kind::Activated:
      break;  // handled above
  }
}

bool Window::pressesDefault(int from) const {
  if (from >= 0 && controls_[from].def->type == ControlType::Text) return false;
  const int index = window_.defaultButton != 0 ? indexOf(window_.defaultButton) : -1;
  return index >= 0 && !controls_[index].hidden && !controls_[index].disabled;
}

bool Window::accept() {
  event_ = kNoEvent;
  field_ = 0;
  key_ = 0;
  keyText_.clear();
  Registry& r = registry();
  for (;;) {
    if (!open_) return false;
    if (rt::thread::ending()) {
      close();
      return false;
    }
    takePlacement();
    if (!pending_.empty()) {
      Pending next = std::move(pending_.front());
      pending_.pop_front();
      event_ = next.event;
      field_ = next.control;
      key_ = next.key;
      keyText_ = std::move(next.text);
      return true;
    }

    Item item;
    bool taken = false;
    {
      std::lock_guard lock(r.mutex);
      std::deque<Item>& inbox = r.windows[id_].inbox;
      if (!inbox.empty()) {
        item = std::move(inbox.front());
        inbox.pop_front();
        taken = true;
      }
    }
    if (taken) {
      if (item.isInput) {
        apply(item.input);
      } else {
        queue(item.event, item.control);
      }
      continue;
    }

    // Nothing of the user's waits: the timer's turn, once the host shows what the last one
    // did.
    checkTimer();
    if (!pending_.empty()) {
      publish();
      continue;
    }

    publish();
    if (thread_ == 0 || thread_ != rt::thread::current()) return false;  // cannot wait here

    // From here on whoever queues something for this thread wakes it; what came before is
    // looked at once more first.
    bool queued = false;
    {
      std::lock_guard lock(r.mutex);
      queued = !r.windows[id_].inbox.empty();
      if (!queued) r.waiting[thread_] = true;
    }
    if (queued) continue;
    bool woken = false;
    bool timedOut = false;
    rt::thread::Event event;
    if (timerDue()) {
      timedOut = true;  // the loop queues the timer's event
    } else {
      const int limit = waitLimit();
      woken = limit < 0 ? rt::thread::wait(event) : rt::thread::waitFor(event, limit, &timedOut);
    }
    {
      std::lock_guard lock(r.mutex);
      r.waiting[thread_] = false;
    }
    if (!woken) {
      if (timedOut) continue;
      close();  // the program is ending
      return false;
    }
    if (event.code == kWake) continue;

    // An event posted straight to the thread: for the window it names, or the current one.
    int target = event.window;
    {
      std::lock_guard lock(r.mutex);
      if (target == 0) target = r.stacks[thread_].empty() ? id_ : r.stacks[thread_].back();
      if (target != id_) {
        auto it = r.windows.find(target);
        if (it != r.windows.end() && it->second.open && it->second.thread == thread_) {
          Item routed;
          routed.event = event.code;
          routed.control = event.control;
          it->second.inbox.push_back(std::move(routed));
        }
        continue;
      }
    }
    queue(event.code, event.control);
  }
}

std::shared_ptr<const WindowSnapshot> Window::snapshot() const {
  auto snapshot = std::make_shared<WindowSnapshot>();
  snapshot->id = id_;
  snapshot->thread = thread_;
  snapshot->parent = parent_;
  snapshot->procedure = procedure_;
  snapshot->structure = structure_;
  snapshot->window = window_;
  snapshot->controls = controls_;
  snapshot->version = version_;
  return snapshot;
}

void Window::publish() {
  if (!open_) return;
  // A window under a called one runs no loop of its own: what the user did to its place is
  // taken in here, so that no snapshot puts the window back where it was.
  takePlacement();
  if (!changed_) return;
  ++version_;
  changed_ = false;
  rt::host().showWindow(snapshot());
}

}  // namespace rt::window
