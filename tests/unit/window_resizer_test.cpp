// The window resizer's layout, over every resizable window the program has: at its designed
// size nothing moves; made larger, every control stays in the window and inside the frame box
// that holds it, and no two controls that stood apart come to overlap.
#include "framework/window_resizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/window/structure.h"

namespace {

namespace rw = rt::window;
using fw::ResizeStrategy;
using rw::ControlType;
using rw::Rect;

std::vector<rw::WindowStructure> resizableWindows() {
  std::vector<rw::WindowStructure> out;
  for (const rw::Resource& r : rw::resources()) {
    if (r.name.rfind("windows/", 0) != 0) continue;
    std::vector<rw::WindowStructure> module;
    std::string error;
    EXPECT_TRUE(rw::parseStructures("", r.data, &module, &error)) << r.name << ": " << error;
    for (rw::WindowStructure& s : module)
      if (s.resizable && !s.frame) out.push_back(std::move(s));
  }
  return out;
}

// Lines, drawn no thicker than a pixel, overlap nothing.
bool overlap(const Rect& a, const Rect& b) {
  if (a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0) return false;
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string text(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// What the layout moves: not the controls of a toolbar, nor those kept beyond the edges.
bool laidOut(const rw::WindowStructure& s, const rw::ControlDef& def) {
  return def.number > 0 && def.type != ControlType::Toolbar && def.at.x < s.at.width &&
         def.at.y < s.at.height;
}

struct Size {
  double across, down;
};

TEST(WindowResizer, LargerWindowsKeepEveryControlInsideAndApart) {
  const std::vector<rw::WindowStructure> windows = resizableWindows();
  ASSERT_GE(windows.size(), 10u);
  const Size sizes[] = {{1, 1}, {1.5, 1.5}, {2, 2}, {2.5, 1}, {1, 2.5}, {1.3, 3}};
  for (const rw::WindowStructure& s : windows) {
    for (const ResizeStrategy strategy : {ResizeStrategy::kSpread, ResizeStrategy::kScale}) {
      for (const Size& size : sizes) {
        const int width = static_cast<int>(s.at.width * size.across);
        const int height = static_cast<int>(s.at.height * size.down);
        SCOPED_TRACE(s.module + " " + s.label + " at " + std::to_string(width) + "x" +
                     std::to_string(height) +
                     (strategy == ResizeStrategy::kScale ? " scaled" : " spread"));
        const std::vector<Rect> at = fw::layOutControls(s, width, height, strategy);
        ASSERT_EQ(at.size(), s.controls.size());
        const Rect window{0, 0, width, height};
        for (std::size_t i = 0; i < at.size(); ++i) {
          const rw::ControlDef& a = s.controls[i];
          if (!laidOut(s, a)) {
            EXPECT_EQ(text(at[i]), text(a.at)) << a.use << " was moved";
            continue;
          }
          if (size.across == 1 && size.down == 1) {
            EXPECT_EQ(text(at[i]), text(a.at)) << a.use << " moved at the designed size";
          }
          if (inside(Rect{0, 0, s.at.width, s.at.height}, a.at)) {
            EXPECT_TRUE(inside(window, at[i])) << a.use << " left the window: " << text(at[i]);
          }
          for (std::size_t j = 0; j < at.size(); ++j) {
            const rw::ControlDef& b = s.controls[j];
            if (j == i || !laidOut(s, b)) continue;
            if (b.type == ControlType::Box && inside(b.at, a.at)) {
              EXPECT_TRUE(inside(at[j], at[i]))
                  << a.use << " " << text(at[i]) << " left its box " << b.use << " " << text(at[j]);
            }
            if (j > i && !overlap(a.at, b.at)) {
              EXPECT_FALSE(overlap(at[i], at[j]))
                  << a.use << " " << text(at[i]) << " overlaps " << b.use << " " << text(at[j]);
            }
          }
        }
      }
    }
  }
}

// The member and training forms may be made smaller than designed: at their least size every
// control still lies in the window.
TEST(WindowResizer, FormsAtTheirLeastSizeKeepEveryControlInTheWindow) {
  const struct {
    const char* module;
    const char* label;
    int width, height;
  } forms[] = {{"crewledger$crewledger002", "P1$QUICKWINDOW", 214, 188},
               {"crewledger$crewledger004", "P69$QUICKWINDOW", 214, 188},
               {"crewledger$crewledger002", "P26$QUICKWINDOW", 275, 157}};
  for (const auto& f : forms) {
    const rw::WindowStructure* s = rw::findStructure(f.module, f.label);
    ASSERT_NE(s, nullptr) << f.label;
    const std::vector<Rect> at = fw::layOutControls(*s, f.width, f.height, ResizeStrategy::kScale);
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (!laidOut(*s, s->controls[i])) continue;
      EXPECT_TRUE(inside(Rect{0, 0, f.width, f.height}, at[i]))
          << f.label << " " << s->controls[i].use << " " << text(at[i]);
    }
  }
}

// The light course list made twice its size: the list takes the room, the search line keeps
// its height in its box, the buttons keep their size and stay side by side, the record
// buttons in the lower right corner and the print buttons in the lower left.
TEST(WindowResizer, AListTwiceItsSizeGivesTheRoomToItsList) {
  const rw::WindowStructure* s = rw::findStructure("crewledger$crewledger005", "P27$QUICKWINDOW");
  ASSERT_NE(s, nullptr);
  const std::vector<Rect> at = fw::layOutControls(*s, 468, 378, ResizeStrategy::kSpread);
  const struct {
    const char* use;
    Rect place;
  } expected[] = {
      {"?BROWSE:1", {4, 32, 460, 308}},  {"?BOX2", {2, 4, 464, 12}},
      {"?STRING3:4", {8, 6, 26, 9}},     {"?FILTERENTRY", {37, 6, 50, 9}},
      {"?INSERT:4", {392, 362, 18, 14}}, {"?CHANGE:4", {410, 362, 18, 14}},
      {"?DELETE:4", {428, 362, 18, 14}}, {"?CLOSE", {446, 362, 18, 14}},
      {"?BUTTON1", {6, 362, 18, 14}},    {"?BUTTON2", {25, 362, 40, 14}},
  };
  for (const auto& e : expected) {
    const rw::ControlDef* def = s->control(e.use);
    ASSERT_NE(def, nullptr) << e.use;
    EXPECT_EQ(text(at[def->number - 1]), text(e.place)) << e.use;
  }
}

}  // namespace
