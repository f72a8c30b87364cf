#include "framework/window_resizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>

namespace fw {

namespace rw = rt::window;
using rw::ControlDef;
using rw::ControlType;
using rw::Rect;

namespace {

// How a kind of control follows its area along one axis.
enum class Follow {
  kKeep,       // keeps its size
  kStretch,    // scales with the area
  kWhenTall,   // scales down the window when it holds more than a line of controls
  kAlongLine,  // scales along its length (lines)
};

struct KindRule {
  ControlType type;
  Follow across;  // kSpread; under kScale every kind scales across
  Follow down;
};

// The default rule of each kind, in the order of ControlType.
constexpr std::array<KindRule, 17> kKindRules{{
    {ControlType::Toolbar, Follow::kKeep, Follow::kKeep},
    {ControlType::List, Follow::kStretch, Follow::kStretch},
    {ControlType::Entry, Follow::kKeep, Follow::kKeep},
    {ControlType::Text, Follow::kStretch, Follow::kStretch},
    {ControlType::Button, Follow::kKeep, Follow::kKeep},
    {ControlType::Prompt, Follow::kKeep, Follow::kKeep},
    {ControlType::String, Follow::kKeep, Follow::kKeep},
    {ControlType::Sheet, Follow::kStretch, Follow::kWhenTall},
    {ControlType::Tab, Follow::kStretch, Follow::kWhenTall},
    {ControlType::Box, Follow::kStretch, Follow::kWhenTall},
    {ControlType::Line, Follow::kAlongLine, Follow::kAlongLine},
    {ControlType::Image, Follow::kStretch, Follow::kStretch},
    {ControlType::DropList, Follow::kKeep, Follow::kKeep},
    {ControlType::Option, Follow::kKeep, Follow::kKeep},
    {ControlType::Radio, Follow::kKeep, Follow::kKeep},
    {ControlType::Check, Follow::kKeep, Follow::kKeep},
    {ControlType::Progress, Follow::kStretch, Follow::kKeep},
}};

constexpr bool rulesInTypeOrder() {
  for (std::size_t i = 0; i < kKindRules.size(); ++i)
    if (static_cast<std::size_t>(kKindRules[i].type) != i) return false;
  return true;
}
static_assert(rulesInTypeOrder(), "one rule per control kind, in the order of ControlType");
static_assert(kKindRules.size() == static_cast<std::size_t>(ControlType::Progress) + 1);

// Taller than this, a frame box or a tab sheet holds more than one line of controls (a sheet's
// tabs and one line fit in it) and grows with the window.
constexpr int kLineOfControls = 30;
// Controls this close to one another along an axis move together along it.
constexpr int kTouching = 4;

// One axis of a rectangle.
struct Span {
  int start = 0;
  int length = 0;
  int end() const { return start + length; }
};

Span across(const Rect& r) { return {r.x, r.width}; }
Span down(const Rect& r) { return {r.y, r.height}; }

bool stretches(const ControlDef& def, bool alongX, ResizeStrategy strategy) {
  const KindRule& rule = kKindRules[static_cast<std::size_t>(def.type)];
  if (alongX && strategy == ResizeStrategy::kScale && def.type != ControlType::Toolbar) return true;
  switch (alongX ? rule.across : rule.down) {
    case Follow::kKeep:
      return false;
    case Follow::kStretch:
      return true;
    case Follow::kWhenTall:
      return def.at.height > kLineOfControls;
    case Follow::kAlongLine:
      return alongX ? def.at.width >= def.at.height : def.at.height > def.at.width;
  }
  return false;
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

// A span that scales with its area: `from` is the area as designed, `to` as it is now.
Span scaled(Span item, Span from, Span to) {
  const double scale = from.length > 0 ? double(to.length) / from.length : 1.0;
  const int start = rounded((item.start - from.start) * scale);
  const int end = rounded((item.end() - from.start) * scale);
  return {to.start + start, std::max(end - start, 0)};
}

// A span that keeps its length, placed in proportion from its start when that lies in the
// first third of the area, else from its end when that lies in the last third, else from its
// middle.
Span kept(Span item, Span from, Span to) {
  const double scale = from.length > 0 ? double(to.length) / from.length : 1.0;
  const double start = item.start - from.start;
  const double middle = start + item.length / 2.0;
  double anchor = middle;
  if (start < from.length / 3.0) {
    anchor = start;
  } else if (start + item.length > from.length * 2.0 / 3.0) {
    anchor = start + item.length;
  }
  return {to.start + rounded(anchor * scale - (anchor - start)), item.length};
}

// The controls the layout leaves where they were designed.
bool staysPut(const rw::WindowStructure& s, const ControlDef& def) {
  if (def.type == ControlType::Toolbar || def.number < 0) return true;
  for (const ControlDef* at = &def; at != nullptr && at->parent != 0;) {
    at = s.control(at->parent);
    if (at != nullptr && at->type == ControlType::Toolbar) return true;
  }
  // Placed beyond the window's edge, it is kept out of sight.
  return def.at.x >= s.at.width || def.at.y >= s.at.height;
}

bool contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

class Layout {
 public:
  Layout(const rw::WindowStructure& s, int width, int height, ResizeStrategy strategy)
      : s_(s), strategy_(strategy), window_{0, 0, width, height} {
    const std::size_t n = s.controls.size();
    out_.resize(n);
    holder_.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) holder_[i] = holderOf(i);
    rows_ = touchingRows();
  }

  std::vector<Rect> run() {
    for (;;) {
      placed_.assign(s_.controls.size(), false);
      for (std::size_t i = 0; i < s_.controls.size(); ++i) place(i);
      if (!partRowsThatOverlap()) return std::move(out_);
    }
  }

 private:
  int indexOf(int number) const {
    for (std::size_t i = 0; i < s_.controls.size(); ++i)
      if (s_.controls[i].number == number) return static_cast<int>(i);
    return -1;
  }

  // The area a control keeps to: the smallest frame box around it within its sheet or option
  // group, else that sheet or group, else the smallest frame box or sheet around it; -1 for
  // the window.
  int holderOf(std::size_t i) const {
    const ControlDef& def = s_.controls[i];
    int held = -1;
    if (def.parent != 0) {
      int p = indexOf(def.parent);
      if (p >= 0 && s_.controls[p].type == ControlType::Tab) p = indexOf(s_.controls[p].parent);
      if (p >= 0 &&
          (s_.controls[p].type == ControlType::Sheet || s_.controls[p].type == ControlType::Option))
        held = p;
    }
    int best = held;
    for (std::size_t j = 0; j < s_.controls.size(); ++j) {
      const ControlDef& box = s_.controls[j];
      if (j == i || !contains(box.at, def.at)) continue;
      // A sheet holds what lies on it, though only its tabs name it.
      if (box.type != ControlType::Box && !(held < 0 && box.type == ControlType::Sheet)) continue;
      if (held >= 0 && !contains(s_.controls[held].at, box.at)) continue;
      // Two boxes of one size: the one declared first holds the other.
      if (box.at.width == def.at.width && box.at.height == def.at.height && j > i) continue;
      if (best == held ||
          s_.controls[best].at.width * s_.controls[best].at.height > box.at.width * box.at.height)
        best = static_cast<int>(j);
    }
    return best;
  }

  // Rows of controls that keep their width and touch side by side in the same area (a row of
  // buttons, a prompt beside its search line): each row moves across as one.
  std::vector<int> touchingRows() const {
    const std::size_t n = s_.controls.size();
    std::vector<int> row(n);
    std::iota(row.begin(), row.end(), 0);
    const auto root = [&](int i) {
      while (row[i] != i) i = row[i] = row[row[i]];
      return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
      const ControlDef& a = s_.controls[i];
      if (staysPut(s_, a) || stretches(a, true, strategy_)) continue;
      for (std::size_t j = i + 1; j < n; ++j) {
        const ControlDef& b = s_.controls[j];
        if (holder_[i] != holder_[j] || staysPut(s_, b) || stretches(b, true, strategy_)) continue;
        const bool sideBySide = a.at.y < b.at.y + b.at.height && b.at.y < a.at.y + a.at.height;
        const int gap = std::max(b.at.x - (a.at.x + a.at.width), a.at.x - (b.at.x + b.at.width));
        if (sideBySide && gap <= kTouching)
          row[root(static_cast<int>(j))] = root(static_cast<int>(i));
      }
    }
    for (std::size_t i = 0; i < n; ++i) row[i] = root(static_cast<int>(i));
    // A row moves as one only where nothing else stands within it: otherwise its members move
    // alone, so that nothing comes to overlap.
    for (std::size_t i = 0; i < n; ++i)
      if (row[i] == static_cast<int>(i) && !clearRow(row, i))
        for (std::size_t j = 0; j < n; ++j)
          if (row[j] == static_cast<int>(i)) row[j] = static_cast<int>(j);
    return row;
  }

  // Two controls that stood apart and now overlap, one of them moved with a row: its members
  // move alone from now on (alone, a control keeps clear of every other). True when a row was
  // parted, and the layout is to be made again.
  bool partRowsThatOverlap() {
    const auto apart = [](const Rect& a, const Rect& b) {
      return a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0 ||
             a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
             b.y + b.height <= a.y;
    };
    bool parted = false;
    const auto part = [&](std::size_t i) {
      const int lead = rows_[i];
      bool alone = true;
      for (std::size_t k = 0; k < rows_.size(); ++k)
        if (k != i && rows_[k] == lead) alone = false;
      if (alone) return;
      for (std::size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k] == lead) rows_[k] = static_cast<int>(k);
      parted = true;
    };
    const std::size_t n = s_.controls.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (staysPut(s_, s_.controls[i])) continue;
      for (std::size_t j = i + 1; j < n; ++j) {
        if (staysPut(s_, s_.controls[j])) continue;
        if (!apart(s_.controls[i].at, s_.controls[j].at) || apart(out_[i], out_[j])) continue;
        part(i);
        part(j);
      }
    }
    return parted;
  }

  // Whether the row led by `lead` lies side by side, with no other control (but the boxes and
  // sheets that hold its members, and what never shows) within the area it covers.
  bool clearRow(const std::vector<int>& row, std::size_t lead) const {
    Rect area{};
    int top = 0, bottom = 0;
    bool any = false;
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (row[j] != static_cast<int>(lead)) continue;
      const Rect& r = s_.controls[j].at;
      if (!any) {
        area = r;
        top = r.y;
        bottom = r.y + r.height;
        any = true;
        continue;
      }
      const int x0 = std::min(area.x, r.x), y0 = std::min(area.y, r.y);
      area = {x0, y0, std::max(area.x + area.width, r.x + r.width) - x0,
              std::max(area.y + area.height, r.y + r.height) - y0};
      top = std::max(top, r.y);
      bottom = std::min(bottom, r.y + r.height);
    }
    if (top >= bottom) return false;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (row[k] == static_cast<int>(lead) || staysPut(s_, s_.controls[k]) || s_.controls[k].hidden)
        continue;
      const Rect& r = s_.controls[k].at;
      const bool meets = r.x < area.x + area.width && area.x < r.x + r.width &&
                         r.y < area.y + area.height && area.y < r.y + r.height;
      if (meets && !contains(r, area)) return false;
    }
    return true;
  }

  // The span a row of kept controls covers across, as designed.
  Span rowSpan(std::size_t i) const {
    int start = 0, end = 0;
    bool any = false;
    for (std::size_t j = 0; j < rows_.size(); ++j) {
      if (rows_[j] != rows_[i]) continue;
      const Span sj = across(s_.controls[j].at);
      start = any ? std::min(start, sj.start) : sj.start;
      end = any ? std::max(end, sj.end()) : sj.end();
      any = true;
    }
    return {start, end - start};
  }

  Span follow(std::size_t i, bool alongX, Span from, Span to) const {
    const ControlDef& def = s_.controls[i];
    const Span item = alongX ? across(def.at) : down(def.at);
    if (stretches(def, alongX, strategy_)) return scaled(item, from, to);
    // Down the window each control keeps its own place, so that a prompt stays beside its
    // entry whatever stands above or below either.
    if (!alongX) return kept(item, from, to);
    const Span whole = rowSpan(i);
    const Span moved = kept(whole, from, to);
    return {moved.start + (item.start - whole.start), item.length};
  }

  void place(std::size_t i) {
    if (placed_[i]) return;
    placed_[i] = true;  // set first: a holder never waits on what it holds
    const ControlDef& def = s_.controls[i];
    if (staysPut(s_, def)) {
      out_[i] = def.at;
      return;
    }
    Rect from{0, 0, s_.at.width, s_.at.height};
    Rect to = window_;
    if (const int h = holder_[i]; h >= 0) {
      place(static_cast<std::size_t>(h));
      from = s_.controls[h].at;
      to = out_[h];
    }
    const Span x = follow(i, true, across(from), across(to));
    const Span y = follow(i, false, down(from), down(to));
    out_[i] = Rect{x.start, y.start, x.length, y.length};
  }

  const rw::WindowStructure& s_;
  ResizeStrategy strategy_;
  Rect window_;
  std::vector<bool> placed_;
  std::vector<Rect> out_;
  std::vector<int> holder_;
  std::vector<int> rows_;  // per control, the first of the row of touching controls it is in
};

}  // namespace

std::vector<Rect> layOutControls(const rw::WindowStructure& structure, int width, int height,
                                 ResizeStrategy strategy) {
  return Layout(structure, width, height, strategy).run();
}

void WindowResizer::attach(rw::Window& window, const ResizeSettings& settings) {
  // The frame holds no controls but its toolbar; its area is the host's to lay out.
  if (!window.structure().resizable || window.structure().frame) return;
  window_ = &window;
  settings_ = settings;
  const Rect& designed = window.structure().at;
  rw::WindowState& state = window.window();
  state.minimumWidth = settings.minimumWidth > 0 ? settings.minimumWidth : designed.width;
  state.minimumHeight = settings.minimumHeight > 0 ? settings.minimumHeight : designed.height;
}

void WindowResizer::layOut() {
  if (window_ == nullptr) return;
  const rw::WindowState& state = std::as_const(*window_).window();
  if (state.minimized) return;
  const int width = std::max(state.at.width, state.minimumWidth);
  const int height = std::max(state.at.height, state.minimumHeight);
  const std::vector<Rect> places =
      layOutControls(window_->structure(), width, height, settings_.strategy);
  const auto& defs = window_->structure().controls;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Rect& now = std::as_const(*window_).state(defs[i].number).at;
    const Rect& next = places[i];
    if (now.x == next.x && now.y == next.y && now.width == next.width && now.height == next.height)
      continue;
    window_->state(defs[i].number).at = next;
  }
}

}  // namespace fw
