#include "runtime/report/report.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "runtime/text.h"

namespace rt::report {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (!a.empty() && a.front() == '?') a.remove_prefix(1);
  if (!b.empty() && b.front() == '?') b.remove_prefix(1);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return fold(x) == fold(y);
  });
}

int top(const PageText& t) { return t.box.y; }
int bottom(const PageText& t) { return t.box.y + t.box.height; }
int top(const PageLine& l) { return std::min(l.y1, l.y2); }
int bottom(const PageLine& l) { return std::max(l.y1, l.y2); }
template <class T>
int top(const T& item) {
  return item.at.y;
}
template <class T>
int bottom(const T& item) {
  return item.at.y + item.at.height;
}

void moveBy(PageText& t, int dx, int dy) {
  t.box.x += dx;
  t.box.y += dy;
  t.left += dx;
}
void moveBy(PageLine& l, int dx, int dy) {
  l.x1 += dx;
  l.x2 += dx;
  l.y1 += dy;
  l.y2 += dy;
}
template <class T>
void moveBy(T& item, int dx, int dy) {
  item.at.x += dx;
  item.at.y += dy;
}

// Calls f on each kind of item a page holds.
template <class PageT, class F>
void eachList(PageT& page, F&& f) {
  f(page.texts);
  f(page.lines);
  f(page.boxes);
  f(page.images);
}

int leftOf(const Rect& box, int width, Align align) {
  switch (align) {
    case Align::Left:
      return box.x;
    case Align::Center:
      return box.x + (box.width - width) / 2;
    case Align::Right:
      return box.x + box.width - width;
  }
  return box.x;
}

std::string trimmed(std::string_view s, bool keepLeading) {
  std::size_t first = 0;
  if (!keepLeading) {
    while (first < s.size() && s[first] == ' ') ++first;
  }
  return std::string(clip(s.substr(first)));
}

// Characters of a UTF-8 text as a picture counts them: every byte that does not continue one.
std::size_t charCount(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// How far a band's controls below a growing text box move down: the growth of every text box
// that ends above them.
struct Growth {
  int end;    // the box's designed bottom
  int extra;  // how much taller it grows
};
int shiftAt(const std::vector<Growth>& growth, int y) {
  int shift = 0;
  for (const Growth& g : growth) {
    if (y >= g.end) shift += g.extra;
  }
  return shift;
}

}  // namespace

struct Report::Control {
  const ReportControl* def = nullptr;
  int font = 0;  // into fonts_
  Font resolved;
  // A fitting string's fonts, into fonts_: the designed size first, then each point smaller.
  std::vector<int> fitFonts;
  int lineHeight = 0;
  Value value;
  bool textSet = false;
  std::string text;
  long long count = 0;
};

// A band laid out at the origin, before it is placed on a page.
struct Report::Fragment {
  Page items;
  int height = 0;
};

Report::Report(const ReportStructure& structure)
    : structure_(&structure), flowing_(std::make_unique<Fragment>()) {
  const Font& reportFont = structure.font;
  for (const Band& band : structure.bands) {
    if (!band.present) continue;
    std::vector<Control>& controls = controls_[static_cast<int>(band.kind)];
    for (const ReportControl& def : band.controls) {
      Control c;
      c.def = &def;
      // A control's own font statement, else its band's, else the report's; a font that names
      // no size takes the band's or the report's.
      const Font& own = !def.font.name.empty()    ? def.font
                        : !band.font.name.empty() ? band.font
                                                  : reportFont;
      c.resolved = own;
      if (c.resolved.size == 0) c.resolved.size = band.font.size ? band.font.size : reportFont.size;
      c.lineHeight = lineHeight(c.resolved);
      c.font = fontIndex(c.resolved);
      if (def.fit) {
        for (Font smaller = c.resolved; smaller.size >= std::min(c.resolved.size, kSmallestFitSize);
             --smaller.size) {
          c.fitFonts.push_back(fontIndex(smaller));
        }
      }
      controls.push_back(std::move(c));
    }
  }
  for (int kind = 0; kind < kBandKinds; ++kind) {
    for (Control& c : controls_[kind]) {
      if (c.def->count != CountReset::None) counting_.push_back(&c);
      if (c.def->grow) growing_[kind] = true;
      if (c.def->type == ControlType::Text) wraps_[kind] = true;
    }
  }
}

Report::~Report() = default;

int Report::fontIndex(const Font& font) {
  const auto found = std::find(fonts_.begin(), fonts_.end(), font);
  const int index = static_cast<int>(found - fonts_.begin());
  if (found == fonts_.end()) fonts_.push_back(font);
  return index;
}

bool Report::bind(std::string_view use, Value value) {
  bool found = false;
  if (!structure_->breakOn.empty() && sameName(structure_->breakOn, use)) {
    breakValue_ = value;
    found = true;
  }
  for (std::vector<Control>& controls : controls_) {
    for (Control& c : controls) {
      if (c.def->use.empty() || !sameName(c.def->use, use)) continue;
      c.value = value;
      found = true;
    }
  }
  return found;
}

bool Report::setText(std::string_view use, std::string text) {
  bool found = false;
  for (std::vector<Control>& controls : controls_) {
    for (Control& c : controls) {
      if (c.def->use.empty() || !sameName(c.def->use, use)) continue;
      c.textSet = true;
      c.text = text;
      found = true;
    }
  }
  return found;
}

void Report::open() {
  model_ = std::make_shared<PageModel>();
  model_->title = structure_->title;
  model_->paperWidth = structure_->paperWidth;
  model_->paperHeight = structure_->paperHeight;
  model_->orientation = structure_->orientation;
  model_->fonts = fonts_;
  for (std::vector<Control>& controls : controls_) {
    for (Control& c : controls) c.count = 0;
  }
  open_ = true;
  pageOpen_ = false;
  groupOpen_ = false;
}

void Report::printDetail() {
  if (!open_) return;
  if (!structure_->breakOn.empty()) {
    std::string value = breakValue_ ? breakValue_() : std::string();
    if (groupOpen_ && value != groupValue_) closeGroup();
    if (!groupOpen_) {
      groupValue_ = std::move(value);
      openGroup();
    }
  }
  printFlowing(BandKind::Detail, true);
}

std::shared_ptr<const PageModel> Report::close() {
  if (!open_) return nullptr;
  if (groupOpen_) closeGroup();
  if (pageOpen_) finishPage();
  open_ = false;
  return std::move(model_);
}

void Report::openGroup() {
  groupOpen_ = true;
  for (std::vector<Control>& controls : controls_) {
    for (Control& c : controls) {
      if (c.def->count == CountReset::Group) c.count = 0;
    }
  }
  printFlowing(BandKind::GroupHeader, false);
}

void Report::closeGroup() {
  printFlowing(BandKind::GroupFooter, false);
  groupOpen_ = false;
}

void Report::startPage() {
  if (!model_->pages.empty()) textsPerPage_ = model_->pages.back().texts.size();
  Page& page = model_->pages.emplace_back();
  page.number = static_cast<int>(model_->pages.size());
  page.texts.reserve(textsPerPage_);
  pageOpen_ = true;
  cursor_ = structure_->body.y;
  printAt(BandKind::Form);
  printAt(BandKind::Header);
}

void Report::finishPage() {
  printAt(BandKind::Footer);
  for (std::vector<Control>& controls : controls_) {
    for (Control& c : controls) {
      if (c.def->count == CountReset::Page) c.count = 0;
    }
  }
  pageOpen_ = false;
}

void Report::printAt(BandKind kind) {
  const Band& band = structure_->band(kind);
  if (!band.present) return;
  // Printed at its place whatever room is left: straight onto the page.
  (void)layoutInto(kind, model_->pages.back(), band.at.x, band.at.y);
}

void Report::printFlowing(BandKind kind, bool tallies) {
  const Band& band = structure_->band(kind);
  if (!band.present) return;
  const Rect& body = structure_->body;
  const int bodyBottom = body.y + body.height;
  const bool grows = growing_[static_cast<int>(kind)];
  if (pageOpen_ && !band.split &&
      cursor_ + (grows ? bandHeight(kind) : band.at.height) > bodyBottom)
    finishPage();
  if (!pageOpen_) startPage();
  if (tallies)
    for (Control* c : counting_) ++c->count;
  const int dx = body.x + band.at.x;
  // A band that is not split goes straight onto the page when it fits the room left (most
  // do); one that does not is taken off again and goes on below as a fragment.
  if (!band.split && !grows) {
    // No control grows: the band is as tall as designed, and whether it fits is known before.
    if (band.at.height <= bodyBottom - cursor_) {
      cursor_ += layoutInto(kind, model_->pages.back(), dx, cursor_);
      return;
    }
  } else if (!band.split) {
    Page& page = model_->pages.back();
    const std::size_t before[] = {page.texts.size(), page.lines.size(), page.boxes.size(),
                                  page.images.size()};
    const int height = layoutInto(kind, page, dx, cursor_);
    if (height <= bodyBottom - cursor_) {
      cursor_ += height;
      return;
    }
    std::size_t list = 0;
    eachList(page, [&](auto& items) { items.resize(before[list++]); });
  }
  Fragment& f = *flowing_;
  layout(kind, f);
  while (true) {
    const int room = bodyBottom - cursor_;
    if (f.height <= room) {
      place(f, dx, cursor_, INT_MAX);
      cursor_ += f.height;
      return;
    }
    const bool emptyPage = cursor_ == body.y;
    // Where the part that goes on to the next page starts: the first item that does not fit.
    int restTop = INT_MAX;
    if (band.split) {
      eachList(f.items, [&](const auto& items) {
        for (const auto& item : items) {
          if (bottom(item) > room) restTop = std::min(restTop, top(item));
        }
      });
    }
    if (band.split && restTop == INT_MAX) {  // only blank space overflows
      place(f, dx, cursor_, INT_MAX);
      cursor_ = bodyBottom;
      return;
    }
    if (band.split && restTop > 0) {
      place(f, dx, cursor_, restTop);
      eachList(f.items, [&](auto& items) {
        std::erase_if(items, [&](const auto& item) { return top(item) < restTop; });
        for (auto& item : items) moveBy(item, 0, -restTop);
      });
      f.height -= restTop;
    } else if (emptyPage) {
      // Taller than the whole body: what lies below the body's end is cut off.
      eachList(f.items, [&](auto& items) {
        std::erase_if(items, [&](const auto& item) { return bottom(item) > room; });
      });
      place(f, dx, cursor_, INT_MAX);
      cursor_ = bodyBottom;
      return;
    }
    finishPage();
    startPage();
  }
}

// Moves the items of a fragment whose top lies above `below` onto the page, shifted by
// (dx, dy). What moved keeps its place in the fragment (texts without their strings), for the
// caller to drop.
void Report::place(Fragment& fragment, int dx, int dy, int below) {
  Page& page = model_->pages.back();
  const auto move = [&](auto& from, auto& to) {
    for (auto& item : from) {
      if (top(item) >= below) continue;
      to.push_back(std::move(item));
      moveBy(to.back(), dx, dy);
    }
  };
  move(fragment.items.texts, page.texts);
  move(fragment.items.lines, page.lines);
  move(fragment.items.boxes, page.boxes);
  move(fragment.items.images, page.images);
}

std::vector<std::string> Report::linesOf(const Control& c) const {
  return wrapText(c.resolved, valueOf(c), c.def->at.width);
}

int Report::bandHeight(BandKind kind) const {
  const Band& band = structure_->band(kind);
  int height = band.at.height;
  if (!growing_[static_cast<int>(kind)]) return height;
  for (const Control& c : controls_[static_cast<int>(kind)]) {
    if (!c.def->grow) continue;
    const int tall = static_cast<int>(linesOf(c).size()) * c.lineHeight;
    height += std::max(0, tall - c.def->at.height);
  }
  return height;
}

void Report::layout(BandKind kind, Fragment& f) const {
  eachList(f.items, [](auto& items) { items.clear(); });
  f.height = layoutInto(kind, f.items, 0, 0);
}

int Report::layoutInto(BandKind kind, Page& into, int dx, int dy) const {
  const std::vector<Control>& controls = controls_[static_cast<int>(kind)];
  int height = structure_->band(kind).at.height;
  // Text boxes are wrapped first: those that grow move the controls below them down.
  std::vector<Growth> growth;
  std::vector<std::vector<std::string>> wrapped;  // per text box, in control order
  if (wraps_[static_cast<int>(kind)]) {
    for (const Control& c : controls) {
      if (c.def->type != ControlType::Text) continue;
      wrapped.push_back(linesOf(c));
      const int tall = static_cast<int>(wrapped.back().size()) * c.lineHeight;
      if (c.def->grow && tall > c.def->at.height) {
        growth.push_back({c.def->at.y + c.def->at.height, tall - c.def->at.height});
        height += tall - c.def->at.height;
      }
    }
  }
  std::size_t nextWrapped = 0;
  for (const Control& c : controls) {
    const ReportControl& d = *c.def;
    // Each item goes straight to its place: the band's, shifted by (dx, dy).
    Rect at = d.at;
    at.y += shiftAt(growth, at.y) + dy;
    at.x += dx;
    const int color = d.color == kNoColor ? 0 : d.color;
    switch (d.type) {
      case ControlType::String:
        addText(c, into, valueOf(c), at, color);
        break;
      case ControlType::Text: {
        std::vector<std::string>& lines = wrapped[nextWrapped++];
        std::size_t shown = lines.size();
        if (!d.grow && c.lineHeight > 0) {
          shown = std::min(shown, static_cast<std::size_t>(std::max(1, at.height / c.lineHeight)));
        }
        for (std::size_t i = 0; i < shown; ++i) {
          addText(c, into, std::move(lines[i]),
                  {at.x, at.y + static_cast<int>(i) * c.lineHeight, at.width, c.lineHeight}, color);
        }
        break;
      }
      case ControlType::Line:
        into.lines.push_back({at.x, at.y, at.x + at.width, at.y + at.height, color});
        break;
      case ControlType::Box:
        into.boxes.push_back({at, color, d.fill});
        break;
      case ControlType::Image:
        into.images.push_back({at, d.text});
        break;
    }
  }
  return height;
}

void Report::addText(const Control& c, Page& into, std::string&& text, Rect box, int color) const {
  PageText& t = into.texts.emplace_back();
  t.text = std::move(text);
  t.width = measureText(c.resolved, t.text, &t.runs);
  if (box.width == 0) box.width = t.width;
  if (box.height == 0) box.height = c.lineHeight;
  t.font = c.font;
  // Too wide in the designed size: the largest smaller size that fits, on the designed
  // baseline, so that it still lines up with the texts beside it.
  for (std::size_t i = 1; i < c.fitFonts.size() && t.width > box.width; ++i) {
    t.font = c.fitFonts[i];
    t.width = measureText(fonts_[static_cast<std::size_t>(t.font)], t.text, &t.runs);
  }
  if (t.font != c.font) {
    t.drop = ascent(c.resolved) - ascent(fonts_[static_cast<std::size_t>(t.font)]);
  }
  t.box = box;
  t.left = leftOf(box, t.width, c.def->align);
  t.color = color;
  t.align = c.def->align;
}

std::string Report::valueOf(const Control& c) const {
  const ReportControl& d = *c.def;
  if (c.textSet) return c.text;
  const auto number = [&](long long n) {
    return d.picture ? trimmed(format(*d.picture, static_cast<double>(n)), false)
                     : std::to_string(n);
  };
  if (d.pageNumber) return number(static_cast<long long>(model_->pages.size()));
  if (d.count != CountReset::None) return number(c.count);
  if (c.value) {
    std::string value = c.value();
    // A text picture cuts at its width in characters and pads with blanks, which come off
    // again: a value that fits shows as it is, without the padded copy. Most values fit.
    const std::string_view shown = clip(value);
    // No more bytes than the width is no more characters either.
    const auto width = static_cast<std::size_t>(d.picture ? d.picture->width : 0);
    const bool fits = !d.picture || (d.picture->kind == PictureKind::Text &&
                                     (shown.size() <= width || charCount(shown) <= width));
    if (fits) {
      if (shown.size() == value.size()) return value;
      // A copy of its own when the value loses its end, so that the page holds no spare bytes.
      return std::string(shown);
    }
    return trimmed(format(*d.picture, value), d.picture->kind == PictureKind::Text);
  }
  return d.text;
}

}  // namespace rt::report
