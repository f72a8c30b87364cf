// The colours of every window structure linked into the program, checked against the two
// schemes: one row per window names its procedure, scheme and kind, and the kind decides the
// window's background; the scheme decides the colours of its lists, fields and labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/window/list_format.h"
#include "runtime/window/structure.h"

namespace {

namespace rw = rt::window;
using rw::ControlType;
using rw::kDefaultColor;

enum class Scheme { Dark, Light };
enum class Kind { List, Form, Picker, Statistics, About };

struct WindowCase {
  std::string_view module;
  std::string_view label;
  std::string_view procedure;
  Scheme scheme;
  Kind kind;
};

constexpr std::string_view k1 = "crewledger$crewledger001";
constexpr std::string_view k2 = "crewledger$crewledger002";
constexpr std::string_view k3 = "crewledger$crewledger003";
constexpr std::string_view k4 = "crewledger$crewledger004";
constexpr std::string_view k5 = "crewledger$crewledger005";
constexpr std::string_view k6 = "crewledger$crewledger006";

constexpr Scheme D = Scheme::Dark;
constexpr Scheme L = Scheme::Light;

const WindowCase kWindows[] = {
    {k1, "P9$QUICKWINDOW", "Courses", D, Kind::List},
    {k1, "P1$QUICKWINDOW", "updatecourses", D, Kind::Form},
    {k1, "P73$QUICKWINDOW", "Instructors", D, Kind::List},
    {k1, "P65$QUICKWINDOW", "updateemployee", D, Kind::Form},
    {k1, "P54$QUICKWINDOW", "Exercise", D, Kind::List},
    {k1, "P42$QUICKWINDOW", "UpdateExercises", D, Kind::Form},
    {k1, "P30$QUICKWINDOW", "updateparticipants", D, Kind::Form},
    {k1, "P24$QUICKWINDOW", "BrowsesParticipants", D, Kind::Picker},
    {k2, "P1$QUICKWINDOW", "UpdateStudents", D, Kind::Form},
    {k2, "P26$QUICKWINDOW", "UpdateTraining", D, Kind::Form},
    {k2, "P10$QUICKWINDOW", "BrowsesStudents", D, Kind::List},
    {k2, "P76$QUICKWINDOW", "historic", D, Kind::List},
    {k3, "P1$QUICKWINDOW", "browseteams", D, Kind::List},
    {k3, "P9$QUICKWINDOW", "UpdateTeams", D, Kind::Form},
    {k3, "P23$QUICKWINDOW", "BROWSEACTIONITEMS", D, Kind::List},
    {k3, "P34$QUICKWINDOW", "UpdateAction", D, Kind::Form},
    {k4, "P28$QUICKWINDOW", "about", D, Kind::About},
    {k4, "P19$QUICKWINDOW", "calcstats", D, Kind::Statistics},
    {k4, "P69$QUICKWINDOW", "UpdateStudents2", L, Kind::Form},
    {k4, "P78$QUICKWINDOW", "UpdateTraining2", L, Kind::Form},
    {k4, "P53$QUICKWINDOW", "BrowsesStudents2", L, Kind::List},
    {k4, "P33$QUICKWINDOW", "BROWSEACTIONITEMS2", L, Kind::List},
    {k4, "P44$QUICKWINDOW", "UpdateAction2", L, Kind::Form},
    {k5, "P27$QUICKWINDOW", "Courses2", L, Kind::List},
    {k5, "P35$QUICKWINDOW", "updatecourses2", L, Kind::Form},
    {k5, "P1$QUICKWINDOW", "browseteams2", L, Kind::List},
    {k5, "P10$QUICKWINDOW", "UpdateTeams2", L, Kind::Form},
    {k5, "P18$QUICKWINDOW", "calcstats2", L, Kind::Statistics},
    {k5, "P43$QUICKWINDOW", "Exercise2", L, Kind::List},
    {k5, "P54$QUICKWINDOW", "UpdateExercises2", L, Kind::Form},
    {k5, "P72$QUICKWINDOW", "updateparticipants2", L, Kind::Form},
    {k5, "P66$QUICKWINDOW", "BrowsesParticipants2", L, Kind::Picker},
    {k5, "P84$QUICKWINDOW", "historic2", L, Kind::List},
    {k6, "P17$QUICKWINDOW", "about2", L, Kind::About},
    {k6, "P1$QUICKWINDOW", "Instructors2", L, Kind::List},
    {k6, "P9$QUICKWINDOW", "updateemployee2", L, Kind::Form},
};

int windowBackground(Scheme scheme, Kind kind) {
  if (scheme == Scheme::Dark) {
    return kind == Kind::List || kind == Kind::Form ? 0x1F1F1F : 0x0A0A0A;
  }
  return kind == Kind::List || kind == Kind::About ? 0xC0C0C0 : 0xDCDCDC;
}

std::string hex(int colour) {
  if (colour == kDefaultColor) return "default";
  char text[16];
  std::snprintf(text, sizeof text, "%06XH", colour);
  return text;
}

// What a scheme gives the controls whose colours the schemes fix.
struct SchemeColors {
  int fieldText, fieldBackground;  // entries, drop lists, text boxes, list rows
  std::vector<int> headerText;     // list column headers: any of these
  int headerBackground;
  std::vector<int> labelText;  // prompts and display strings: any of these
  int sheetBackground;         // tab sheets that set their colours
};

SchemeColors schemeColors(Scheme scheme) {
  if (scheme == Scheme::Dark) {
    return {0xFFFFFF, 0x292929, {0xFFFFFF, kDefaultColor}, 0x262626, {0xFFFFFF}, 0x1F1F1F};
  }
  return {0x000000, 0xFFFFFF, {0x000000, kDefaultColor}, 0xDCDCDC, {0x000000, kDefaultColor},
          0xDCDCDC};
}

bool anyOf(const std::vector<int>& allowed, int colour) {
  for (int a : allowed) {
    if (a == colour) return true;
  }
  return false;
}

// Progress windows of the reports keep the platform's colours; every other window of a module
// must have a row above, so a window added without one fails here.
bool isProgressWindow(const rw::WindowStructure& s) {
  return s.label.find("$PROGRESSWINDOW") != std::string::npos;
}

TEST(WindowColors, EveryWindowHasItsSchemesColours) {
  int checked = 0;
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(std::string(c.procedure) + " (" + std::string(c.label) + ")");
    const rw::WindowStructure* s = rw::findStructure(c.module, c.label);
    ASSERT_NE(s, nullptr);
    ++checked;
    EXPECT_EQ(hex(s->colors.background), hex(windowBackground(c.scheme, c.kind)));

    const SchemeColors want = schemeColors(c.scheme);
    for (const rw::ControlDef& control : s->controls) {
      SCOPED_TRACE(control.use);
      switch (control.type) {
        case ControlType::List:
        case ControlType::Entry:
        case ControlType::Text:
        case ControlType::DropList:
          EXPECT_EQ(hex(control.colors.text), hex(want.fieldText));
          EXPECT_EQ(hex(control.colors.background), hex(want.fieldBackground));
          break;
        case ControlType::Prompt:
        case ControlType::String:
          EXPECT_TRUE(anyOf(want.labelText, control.colors.text)) << hex(control.colors.text);
          break;
        default:
          break;
      }
      if (control.type == ControlType::Sheet) {
        const bool asDesigned =
            control.colors.text == kDefaultColor && control.colors.background == kDefaultColor;
        if (!asDesigned) {
          EXPECT_EQ(hex(control.colors.text), hex(want.labelText.front()));
          EXPECT_EQ(hex(control.colors.background), hex(want.sheetBackground));
        }
      }
      // A list the user never sees (the member form's training list) has no header to colour.
      if (control.type == ControlType::List && !control.hidden) {
        for (const rw::ListColumn& column : rw::parseListFormat(control.format)) {
          SCOPED_TRACE(column.header);
          EXPECT_TRUE(anyOf(want.headerText, column.headerText)) << hex(column.headerText);
          EXPECT_EQ(hex(column.headerBackground), hex(want.headerBackground));
        }
      }
      // A drop list's popup is headed black on DCDCDC in both schemes.
      if (control.type == ControlType::DropList) {
        for (const rw::ListColumn& column : rw::parseListFormat(control.format)) {
          if (column.header.empty()) continue;
          EXPECT_EQ(hex(column.headerText), hex(0x000000));
          EXPECT_EQ(hex(column.headerBackground), hex(0xDCDCDC));
        }
      }
    }
  }

  // Every window of the program is in the table.
  int windows = 0;
  for (const rw::Resource& r : rw::resources()) {
    if (r.name.substr(0, 8) != "windows/") continue;
    std::vector<rw::WindowStructure> structures;
    ASSERT_TRUE(rw::parseStructures({}, r.data, &structures, nullptr));
    for (const rw::WindowStructure& s : structures) {
      if (s.frame || isProgressWindow(s)) continue;
      ++windows;
    }
  }
  EXPECT_EQ(windows, checked);
}

}  // namespace
