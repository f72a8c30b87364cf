/*
 * Tests the window structure text format and the lookups built on it. parseStructures turns a
 * module's text into WindowStructure values with their controls. Most cases parse either kFull,
 * which holds a window and a report using a wide range of statements, or a single statement
 * wrapped by inWindow. Failure cases check three things: the call returns false, the message
 * begins with "line N: ", and the caller's output vector is left as it was. The LinkedResources
 * tests walk rt::window::resources() for window modules and images, check findStructure and
 * imageData against them, and skip when a folder has nothing linked.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/window/structure.h"

namespace {

using rt::window::ControlDef;
using rt::window::ControlType;
using rt::window::kDefaultColor;
using rt::window::WindowStructure;

// The key passed as the expected module in parseOk and in the failure cases. A text whose module
// statement names a different key fails with "expected", as the crewledger001 case shows.
constexpr std::string_view kModule = "crewledger$crewledger009";

// Every statement and attribute of the format, for a window and a report.
constexpr std::string_view kFull = R"(# a module of two structures
module crewledger$crewledger009

window P17$APPFRAME
  title "Crew Ledger"
  at 0 0 480 280
  font "Microsoft Sans Serif" 10 bold italic
  color FFFFFFH 1F1F1FH 00FF00H 0000FFH
  icon "images\alarm2.ico"
  wallpaper "images\Back4.jpg"
  status 0 160 120 -1
  flags centered resizable
  flags frame mdi maximizebox
  set HLP "~Main"

  control -1 toolbar ?TOOLBAR1
    at 0 0 480 36
    color default 262626H
  control -2 button ?Button1
    at 2 3 62 15
    text "&Member Records"
    msg "Member Information and Training"
    tip "Shows the members"
    icon "images\icons8-staff-25.png"
    parent -1
    font "Segoe UI" 9 bold
    flags hidden disabled readonly default flat
    set Key "F2Key"
    set Skip "1"
  control 1 sheet ?CurrentTab
  control 2 tab ?Tab1
    parent 1
  control 3 list ?Browse:1
    parent 2
    format "80L(2)|M~Last Name~@s20@"
  control 4 entry ?CUS:LASTNAME
    picture "@s20"
  control 5 droplist ?ACT:STATUS
    choices "NA" "Yes"
    choices "No"
  control 6 droplist ?ACT:COURSE
    from COURSES
    picture "n6"
  control 7 option ?LOC:Pick
  control 8 radio ?LOC:Pick:Radio1
    parent 7
end

report P70$REPORT
  at 1000 1000 6500 9000
  font "Arial" 8
  control 1 string ?String1
    at 10 20 300 -5
    text "Page"
end
)";

// Records a non-fatal failure with the parser's message if parsing fails, but still returns
// whatever the vector holds. Callers therefore ASSERT on the size before indexing into it.
std::vector<WindowStructure> parseOk(std::string_view text) {
  std::vector<WindowStructure> out;
  std::string error;
  EXPECT_TRUE(rt::window::parseStructures(kModule, text, &out, &error)) << error;
  return out;
}

// The text wrapped as the only window of a module, to test one statement at a time.
std::string inWindow(std::string_view body) {
  return "module " + std::string(kModule) + "\nwindow W\n" + std::string(body) + "\nend\n";
}

// kFull yields its two structures in the order written: the window first, then the report.
TEST(WindowStructure, ParsesEveryStatementAndAttribute) {
  const std::vector<WindowStructure> all = parseOk(kFull);
  ASSERT_EQ(all.size(), 2u);

  const WindowStructure& w = all[0];
  EXPECT_EQ(w.module, kModule);
  EXPECT_EQ(w.label, "P17$APPFRAME");
  EXPECT_FALSE(w.isReport);
  EXPECT_EQ(w.title, "Crew Ledger");
  EXPECT_EQ(w.at.x, 0);
  EXPECT_EQ(w.at.width, 480);
  EXPECT_EQ(w.at.height, 280);
  EXPECT_EQ(w.font.name, "Microsoft Sans Serif");
  EXPECT_EQ(w.font.size, 10);
  EXPECT_TRUE(w.font.bold);
  EXPECT_TRUE(w.font.italic);
  EXPECT_EQ(w.colors.text, 0xFFFFFF);
  EXPECT_EQ(w.colors.background, 0x1F1F1F);
  EXPECT_EQ(w.colors.selectedText, 0x00FF00);
  EXPECT_EQ(w.colors.selectedBackground, 0x0000FF);
  EXPECT_EQ(w.icon, "images\\alarm2.ico");
  EXPECT_EQ(w.wallpaper, "images\\Back4.jpg");
  // Status zones are kept in written order, and a -1 is stored as written rather than rejected.
  EXPECT_EQ(w.statusZones, (std::vector<int>{0, 160, 120, -1}));
  // Both flags statements take effect. centered and resizable come from the first line, and frame,
  // mdiChild and maximizeBox from the second, so a later flags line adds to the earlier one
  // instead of replacing it.
  EXPECT_TRUE(w.centered);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.frame);
  EXPECT_TRUE(w.mdiChild);
  EXPECT_TRUE(w.maximizeBox);
  EXPECT_EQ(w.extra, (std::map<std::string, std::string>{{"HLP", "~Main"}}));
  // Two controls with negative numbers (the toolbar and its button) plus eight controls numbered 1
  // to 8.
  ASSERT_EQ(w.controls.size(), 10u);

  // Controls keep the order and the numbers they are written with.
  std::vector<int> numbers;
  for (const ControlDef& c : w.controls) numbers.push_back(c.number);
  EXPECT_EQ(numbers, (std::vector<int>{-1, -2, 1, 2, 3, 4, 5, 6, 7, 8}));

  const ControlDef& bar = w.controls[0];
  EXPECT_EQ(bar.type, ControlType::Toolbar);
  EXPECT_EQ(bar.use, "?TOOLBAR1");
  // "color default 262626H" gives two colours, so only text and background are set. The word
  // default leaves text at kDefaultColor, and the selected colours stay at kDefaultColor as well.
  EXPECT_EQ(bar.colors.text, kDefaultColor);
  EXPECT_EQ(bar.colors.background, 0x262626);
  EXPECT_EQ(bar.colors.selectedText, kDefaultColor);
  EXPECT_FALSE(bar.hidden);

  const ControlDef& b = w.controls[1];
  EXPECT_EQ(b.type, ControlType::Button);
  EXPECT_EQ(b.at.x, 2);
  EXPECT_EQ(b.at.y, 3);
  EXPECT_EQ(b.at.width, 62);
  EXPECT_EQ(b.at.height, 15);
  EXPECT_EQ(b.text, "&Member Records");
  EXPECT_EQ(b.msg, "Member Information and Training");
  EXPECT_EQ(b.tip, "Shows the members");
  EXPECT_EQ(b.icon, "images\\icons8-staff-25.png");
  // parent -1 ties the button to the toolbar, which is numbered -1.
  EXPECT_EQ(b.parent, -1);
  EXPECT_EQ(b.font.name, "Segoe UI");
  EXPECT_EQ(b.font.size, 9);
  EXPECT_TRUE(b.font.bold);
  EXPECT_FALSE(b.font.italic);
  EXPECT_TRUE(b.hidden);
  EXPECT_TRUE(b.disabled);
  EXPECT_TRUE(b.readOnly);
  EXPECT_TRUE(b.isDefault);
  EXPECT_TRUE(b.flat);
  EXPECT_EQ(b.extra, (std::map<std::string, std::string>{{"Key", "F2Key"}, {"Skip", "1"}}));

  // A control carries only what is written for it.
  const ControlDef& sheet = w.controls[2];
  EXPECT_EQ(sheet.type, ControlType::Sheet);
  // A control with no parent statement has parent 0, the number no control may have.
  EXPECT_EQ(sheet.parent, 0);
  EXPECT_TRUE(sheet.text.empty());
  EXPECT_TRUE(sheet.font.name.empty());
  EXPECT_EQ(sheet.colors.background, kDefaultColor);
  EXPECT_FALSE(sheet.isDefault);
  EXPECT_TRUE(sheet.extra.empty());

  EXPECT_EQ(w.controls[3].type, ControlType::Tab);
  EXPECT_EQ(w.controls[3].parent, 1);
  EXPECT_EQ(w.controls[4].type, ControlType::List);
  EXPECT_EQ(w.controls[4].format, "80L(2)|M~Last Name~@s20@");
  EXPECT_EQ(w.controls[5].type, ControlType::Entry);
  EXPECT_EQ(w.controls[5].picture, "s20");  // the '@' dropped
  EXPECT_EQ(w.controls[6].type, ControlType::DropList);
  // The two choices statements are joined in order rather than the second replacing the first.
  // Contrast title, where a repeat is an error.
  EXPECT_EQ(w.controls[6].choices, (std::vector<std::string>{"NA", "Yes", "No"}));
  EXPECT_EQ(w.controls[7].from, "COURSES");
  // A picture written without '@' is kept unchanged.
  EXPECT_EQ(w.controls[7].picture, "n6");
  EXPECT_EQ(w.controls[8].type, ControlType::Option);
  EXPECT_EQ(w.controls[9].type, ControlType::Radio);
  EXPECT_EQ(w.controls[9].parent, 7);

  const WindowStructure& r = all[1];
  EXPECT_EQ(r.label, "P70$REPORT");
  EXPECT_TRUE(r.isReport);
  EXPECT_EQ(r.at.width, 6500);
  EXPECT_EQ(r.font.name, "Arial");
  EXPECT_FALSE(r.font.bold);
  EXPECT_FALSE(r.centered);
  EXPECT_TRUE(r.statusZones.empty());
  EXPECT_TRUE(r.title.empty());
  ASSERT_EQ(r.controls.size(), 1u);
  EXPECT_EQ(r.controls[0].type, ControlType::String);
  // A negative height in a report control is stored as written.
  EXPECT_EQ(r.controls[0].at.height, -5);
}

// Writes one control per type word, numbered 1 to 17, each with a distinct use name, because
// repeated numbers are rejected. Only the lower-case words are accepted: "Button" fails among the
// malformed cases.
TEST(WindowStructure, EveryControlTypeWord) {
  const std::pair<std::string_view, ControlType> kTypes[] = {
      {"toolbar", ControlType::Toolbar},   {"list", ControlType::List},
      {"entry", ControlType::Entry},       {"text", ControlType::Text},
      {"button", ControlType::Button},     {"prompt", ControlType::Prompt},
      {"string", ControlType::String},     {"sheet", ControlType::Sheet},
      {"tab", ControlType::Tab},           {"box", ControlType::Box},
      {"line", ControlType::Line},         {"image", ControlType::Image},
      {"droplist", ControlType::DropList}, {"option", ControlType::Option},
      {"radio", ControlType::Radio},       {"check", ControlType::Check},
      {"progress", ControlType::Progress},
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    const std::string n = std::to_string(i + 1);
    // For i = 0 this builds "control 1 toolbar ?C1".
    body += "control " + n + " " + std::string(kTypes[i].first) + " ?C" + n + "\n";
  }
  const std::vector<WindowStructure> all = parseOk(inWindow(body));
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].controls.size(), std::size(kTypes));
  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    EXPECT_EQ(all[0].controls[i].type, kTypes[i].second) << kTypes[i].first;
  }
}

// Inside quotes a doubled quote stands for one quote and '#' is ordinary text. Outside quotes '#'
// starts a comment even with no space before it, tabs separate like spaces, and a trailing \r is
// dropped.
TEST(WindowStructure, QuotesCommentsAndLineEndings) {
  struct Case {
    std::string_view title;  // as written after the word `title`
    std::string_view want;
  };
  const Case cases[] = {
      {R"("Say ""hi"" # not a comment")", R"(Say "hi" # not a comment)"},
      {R"("""")", R"(")"},
      {R"("")", ""},
      {R"("a" # a comment "b")", "a"},
      {"Plain#comment", "Plain"},
      {"\"tabs\"\t\t# and a comment", "tabs"},
      {"\"Crew Ledger\"\r", "Crew Ledger"},  // a CRLF file
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},    // bytes kept as written
  };
  for (const Case& c : cases) {
    // The two leading spaces show that indentation before a statement is ignored.
    const std::vector<WindowStructure> all = parseOk(inWindow("  title " + std::string(c.title)));
    ASSERT_EQ(all.size(), 1u) << c.title;
    EXPECT_EQ(all[0].title, c.want) << c.title;
  }

  // Blank lines, comment-only lines and CRLF endings throughout.
  const std::vector<WindowStructure> crlf = parseOk(
      "# head\r\n\r\nmodule crewledger$crewledger009 # key\r\n   \r\nwindow A\r\n"
      "control 1 button ?OK\r\ntext \"&OK\"\r\nend\r\nwindow B\r\nend");
  // This text has a comment after the module key, blank and whitespace-only lines, an attribute
  // line that is not indented, and a final "end" with no line ending. So it is the preceding
  // control line, not indentation, that ties an attribute to a control.
  ASSERT_EQ(crlf.size(), 2u);
  EXPECT_EQ(crlf[0].controls.at(0).text, "&OK");
  EXPECT_EQ(crlf[1].label, "B");
}

// Each case writes the colour twice, the two-number form. That form sets text and background and
// leaves selectedText at kDefaultColor. The trailing H is optional in either case, and a leading
// zero is allowed ("0FFFFFFH"). A value above FFFFFF such as "1000000H" is rejected among the
// malformed cases.
TEST(WindowStructure, Colours) {
  struct Case {
    std::string_view written;
    int want;
  };
  const Case cases[] = {
      {"default", kDefaultColor},
      {"1F1F1FH", 0x1F1F1F},
      {"1F1F1F", 0x1F1F1F},
      {"1f1f1fh", 0x1F1F1F},
      {"0FFFFFFH", 0xFFFFFF},
      {"FFFFFF", 0xFFFFFF},
      {"0", 0},
      {"0H", 0},
      {"ABH", 0xAB},
  };
  for (const Case& c : cases) {
    const std::vector<WindowStructure> all =
        parseOk(inWindow("color " + std::string(c.written) + " " + std::string(c.written)));
    ASSERT_EQ(all.size(), 1u) << c.written;
    EXPECT_EQ(all[0].colors.text, c.want) << c.written;
    EXPECT_EQ(all[0].colors.background, c.want) << c.written;
    EXPECT_EQ(all[0].colors.selectedText, kDefaultColor) << c.written;
  }
}

// The full int range is accepted for at, with 2147483648 rejected among the malformed cases.
// Negative control numbers and a negative parent work together here.
TEST(WindowStructure, NegativeNumbersAndLimits) {
  const std::vector<WindowStructure> all =
      parseOk(inWindow("at -10 -20 2147483647 -2147483648\nstatus -1 0\n"
                       "control -3 toolbar ?T\ncontrol -7 button ?B\nparent -3\nat -1 -2 -3 -4"));
  ASSERT_EQ(all.size(), 1u);
  const WindowStructure& w = all[0];
  EXPECT_EQ(w.at.x, -10);
  EXPECT_EQ(w.at.y, -20);
  EXPECT_EQ(w.at.width, 2147483647);
  // The expected value is written as -2147483647 - 1 because 2147483648 does not fit in an int, so
  // the literal -2147483648 would not have type int.
  EXPECT_EQ(w.at.height, -2147483647 - 1);
  EXPECT_EQ(w.statusZones, (std::vector<int>{-1, 0}));
  ASSERT_NE(w.control(-7), nullptr);
  EXPECT_EQ(w.control(-7)->parent, -3);
  EXPECT_EQ(w.control(-7)->at.x, -1);
  EXPECT_EQ(w.control(-7)->at.height, -4);
}

// Each case names the line the message must cite and a fragment it must contain. Note that a
// window with no end is reported at its window line (2), not at the end of the text. A parent that
// names no control is reported at the parent line even though it is checked at the structure's
// end.
TEST(WindowStructure, MalformedTextsSayWhichLine) {
  struct Case {
    std::string_view text;
    int line;
    std::string_view says;  // a part of the message
  };
  const Case cases[] = {
      {"", 1, "no module statement"},
      {"# only a comment\n\n", 2, "no module statement"},
      {"window W\nend\n", 1, "must start with a module"},
      {"module\n", 1, "module"},
      {"module a b\n", 1, "module"},
      {"module crewledger$crewledger001\n", 1, "expected"},  // not the key asked for
      {"module \"\"\n", 1, "module"},
      {"module crewledger$crewledger009\nmodule crewledger$crewledger009\n", 2, "repeated"},
      {"module crewledger$crewledger009\ntitle \"x\"\n", 2, "outside"},
      {"module crewledger$crewledger009\nend\n", 2, "end outside"},
      {"module crewledger$crewledger009\nwindow\nend\n", 2, "label"},
      {"module crewledger$crewledger009\nwindow W\n", 2, "has no end"},
      {"module crewledger$crewledger009\nwindow W\n  title \"x\"\n\n", 2, "has no end"},
      {"module crewledger$crewledger009\nwindow W\nwindow V\nend\n", 3, "inside"},
      {"module crewledger$crewledger009\nwindow W\nend\nreport W\nend\n", 4, "repeated"},
      {"module crewledger$crewledger009\nwindow W\nend now\n", 3, "end"},
      {"module crewledger$crewledger009\nwindow W\n  colour 0 0\nend\n", 3, "unknown statement"},
      {"module crewledger$crewledger009\nwindow W\n  Title \"x\"\nend\n", 3, "unknown statement"},
      {"module crewledger$crewledger009\nwindow W\n  \"title\" x\nend\n", 3, "starts with a word"},
      {"module crewledger$crewledger009\nwindow W\n  title \"x\nend\n", 3, "no closing quote"},
      {"module crewledger$crewledger009\nwindow W\n  title \"x\"y\nend\n", 3,
       "followed by a space"},
      {"module crewledger$crewledger009\nwindow W\n  title x\"y\"\nend\n", 3, "quote inside"},
      {"module crewledger$crewledger009\nwindow W\n  title\nend\n", 3, "one text"},
      {"module crewledger$crewledger009\nwindow W\n  title a b\nend\n", 3, "one text"},
      {"module crewledger$crewledger009\nwindow W\n  title a\n  title b\nend\n", 4, "repeated"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3\nend\n", 3, "four numbers"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 4 5\nend\n", 3, "four numbers"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 x\nend\n", 3,
       "\"x\" is not a number"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 \"4\"\nend\n", 3, "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 -\nend\n", 3, "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 1.5\nend\n", 3, "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 2147483648\nend\n", 3,
       "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  at 1 2 3 99999999999999999999999\nend\n", 3,
       "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  font \"Arial\"\nend\n", 3, "font"},
      {"module crewledger$crewledger009\nwindow W\n  font \"Arial\" big\nend\n", 3, "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  font \"Arial\" 9 heavy\nend\n", 3,
       "font style"},
      {"module crewledger$crewledger009\nwindow W\n  color 0\nend\n", 3, "two or four"},
      {"module crewledger$crewledger009\nwindow W\n  color 0 0 0\nend\n", 3, "two or four"},
      {"module crewledger$crewledger009\nwindow W\n  color GGGGGG 0\nend\n", 3, "not a colour"},
      {"module crewledger$crewledger009\nwindow W\n  color 1000000H 0\nend\n", 3, "not a colour"},
      {"module crewledger$crewledger009\nwindow W\n  color H 0\nend\n", 3, "not a colour"},
      {"module crewledger$crewledger009\nwindow W\n  color -1 0\nend\n", 3, "not a colour"},
      {"module crewledger$crewledger009\nwindow W\n  status\nend\n", 3, "status"},
      {"module crewledger$crewledger009\nwindow W\n  status 10 wide\nend\n", 3, "not a number"},
      {"module crewledger$crewledger009\nwindow W\n  flags\nend\n", 3, "flags"},
      {"module crewledger$crewledger009\nwindow W\n  flags centered hidden\nend\n", 3,
       "window flag \"hidden\""},
      {"module crewledger$crewledger009\nwindow W\n  set NAME\nend\n", 3, "set"},
      {"module crewledger$crewledger009\nwindow W\n  set \"NAME\" x\nend\n", 3, "set"},
      {"module crewledger$crewledger009\nwindow W\n  set A 1\n  set A 2\nend\n", 4, "repeated"},
      {"module crewledger$crewledger009\nwindow W\n  text \"x\"\nend\n", 3,
       "not a window attribute"},
      {"module crewledger$crewledger009\nwindow W\n  parent 1\nend\n", 3, "not a window attribute"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?B\n  title \"x\"\nend\n", 4,
       "not a control attribute"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?B\n  wallpaper x\nend\n", 4,
       "not a control attribute"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?B\n  flags centered\nend\n", 4,
       "control flag \"centered\""},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?B\n  text a\n  text b\nend\n",
       5, "repeated"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button\nend\n", 3, "use name"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?B x\nend\n", 3, "use name"},
      {"module crewledger$crewledger009\nwindow W\ncontrol one button ?B\nend\n", 3,
       "not a number"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 0 button ?B\nend\n", 3, "number 0"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 knob ?B\nend\n", 3,
       "control type \"knob\""},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 Button ?B\nend\n", 3, "control type"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button OK\nend\n", 3, "'?'"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?\nend\n", 3, "'?'"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?A\ncontrol 1 button ?B\nend\n",
       4, "repeated"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 droplist ?A\n  choices\nend\n", 4,
       "choices"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?A\n  parent 1 2\nend\n", 4,
       "parent"},
      // A parent is checked at the end of the structure, and reported at its own line.
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 button ?A\n  parent 5\n\nend\n", 4,
       "no control 5"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 sheet ?A\n  parent 1\nend\n", 4,
       "itself"},
      {"module crewledger$crewledger009\nwindow W\ncontrol 1 box ?A\ncontrol 2 button ?B\n"
       "  parent 1\nend\n",
       5, "not a toolbar, sheet, tab or option group"},
  };
  for (const Case& c : cases) {
    // The vector starts with one element labelled "untouched". The checks below then show that a
    // failed parse neither clears the caller's vector nor appends to it.
    std::vector<WindowStructure> out(1);
    out[0].label = "untouched";
    std::string error;
    EXPECT_FALSE(rt::window::parseStructures(kModule, c.text, &out, &error)) << c.text;
    const std::string where = "line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.substr(0, where.size()), where) << c.text << "\n" << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n" << error;
    ASSERT_EQ(out.size(), 1u) << c.text;
    EXPECT_EQ(out[0].label, "untouched") << c.text;
  }
}

// With an empty expected key, the module key is taken from the text's own module statement.
TEST(WindowStructure, ModuleKeyFromTheTextWhenNoneIsExpected) {
  std::vector<WindowStructure> out;
  ASSERT_TRUE(rt::window::parseStructures({}, "module x$y\nwindow W\nend\n", &out, nullptr));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].module, "x$y");
  // A module with no structures is valid; null pointers are allowed.
  EXPECT_TRUE(rt::window::parseStructures({}, "module x$y\n", nullptr, nullptr));
  // A text without a module statement still fails when both output pointers are null.
  EXPECT_FALSE(rt::window::parseStructures({}, "window W\n", nullptr, nullptr));
}

// Every prefix of a valid text, and the text with each byte replaced by a troublesome one,
// either parses or reports a line; none crashes (the sanitizer build checks the memory side).
TEST(WindowStructure, DamagedTextsNeverCrash) {
  // A copy of kFull that each case below cuts short or damages.
  const std::string full(kFull);
  // These bytes are chosen to break the format's syntax: a quote, the comment mark, a line break,
  // a NUL, a minus sign and a byte outside ASCII.
  const char kBad[] = {'"', '#', '\n', '\0', '-', '\xFF'};
  auto check = [](const std::string& text) {
    std::vector<WindowStructure> out;
    std::string error;
    if (!rt::window::parseStructures(kModule, text, &out, &error)) {
      // rfind with position 0 is a prefix test, so any failure must still give a message starting
      // "line ".
      ASSERT_EQ(error.rfind("line ", 0), 0u) << text;
    }
  };
  // n runs up to full.size() inclusive, so both the empty text and the whole text are checked.
  for (std::size_t n = 0; n <= full.size(); ++n) check(full.substr(0, n));
  // Only every third position is damaged, each with all six bad bytes, which keeps the number of
  // parses near twice the text's length.
  for (std::size_t i = 0; i < full.size(); i += 3) {
    for (char bad : kBad) {
      std::string text = full;
      text[i] = bad;
      check(text);
    }
  }
}

// Lookup by use name ignores case but needs the whole name, so "?LOC:Pick:Radio" and the name
// without '?' both miss. Lookup by number misses for 0, for 9 (past the last control) and for -3,
// since only -1 and -2 exist.
TEST(WindowStructure, FindsControlsByNumberAndUseNameInAnyCase) {
  const std::vector<WindowStructure> all = parseOk(kFull);
  ASSERT_FALSE(all.empty());
  const WindowStructure& w = all[0];
  struct Case {
    int number;
    std::string_view use;  // as a caller might spell it
  };
  const Case cases[] = {{-1, "?TOOLBAR1"},
                        {-2, "?button1"},
                        {3, "?BROWSE:1"},
                        {4, "?cus:lastname"},
                        {8, "?Loc:Pick:RADIO1"}};
  for (const Case& c : cases) {
    const ControlDef* byNumber = w.control(c.number);
    ASSERT_NE(byNumber, nullptr) << c.number;
    EXPECT_EQ(byNumber->number, c.number);
    // Both lookups must return the same pointer, that is, the same element of w.controls.
    EXPECT_EQ(w.control(c.use), byNumber) << c.use;
  }
  EXPECT_EQ(w.control(0), nullptr);
  EXPECT_EQ(w.control(9), nullptr);
  EXPECT_EQ(w.control(-3), nullptr);
  EXPECT_EQ(w.control("?LOC:Pick:Radio"), nullptr);  // no prefix matching
  EXPECT_EQ(w.control("LOC:Pick"), nullptr);
  EXPECT_EQ(w.control(""), nullptr);
}

// substr clamps to the name's length, so a name shorter than the folder prefix simply compares
// unequal.
std::vector<rt::window::Resource> linked(std::string_view folder) {
  std::vector<rt::window::Resource> found;
  for (const rt::window::Resource& r : rt::window::resources()) {
    if (r.name.substr(0, folder.size()) == folder) found.push_back(r);
  }
  return found;
}

// Every linked resource lives under one of three folders, and no name appears twice: insert
// reports false for a duplicate.
TEST(LinkedResources, AreWindowOrReportStructuresOrImages) {
  std::set<std::string_view> names;
  for (const rt::window::Resource& r : rt::window::resources()) {
    EXPECT_TRUE(r.name.substr(0, 8) == "windows/" || r.name.substr(0, 8) == "reports/" ||
                r.name.substr(0, 7) == "images/")
        << r.name;
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
  }
}

// Each file under resources/windows/ must parse, declare the module its file name says, and
// be found through findStructure: a window that fails here would be missing from the program.
TEST(LinkedResources, EveryWindowModuleParsesAndIsFound) {
  // Skips the test rather than passing it vacuously when no window module is linked.
  const std::vector<rt::window::Resource> modules = linked("windows/");
  if (modules.empty()) GTEST_SKIP() << "no window structures linked yet";
  std::set<std::string> keys;
  for (const rt::window::Resource& r : modules) {
    SCOPED_TRACE(std::string(r.name));
    std::vector<WindowStructure> structures;
    std::string error;
    ASSERT_TRUE(rt::window::parseStructures({}, r.data, &structures, &error)) << error;
    ASSERT_FALSE(structures.empty());

    // "windows/crewledger001.txt" holds "crewledger$crewledger001".
    std::string_view stem = r.name.substr(8);
    // Requiring more than four characters leaves a non-empty stem once ".txt" is removed.
    ASSERT_GT(stem.size(), 4u);
    ASSERT_EQ(stem.substr(stem.size() - 4), ".txt");
    stem.remove_suffix(4);
    // Since the expected key passed above was empty, this key is the one the text itself declares.
    const std::string key = structures.front().module;
    EXPECT_EQ(key, "crewledger$" + std::string(stem));
    // Two files declaring the same module key would make findStructure ambiguous, so the second
    // insert must succeed.
    EXPECT_TRUE(keys.insert(key).second) << "module linked twice: " << key;

    for (const WindowStructure& s : structures) {
      const WindowStructure* found = rt::window::findStructure(key, s.label);
      ASSERT_NE(found, nullptr) << s.label;
      EXPECT_EQ(found, rt::window::findStructure(key, s.label));  // built once
      EXPECT_EQ(found->label, s.label);
      EXPECT_EQ(found->controls.size(), s.controls.size());
    }
    // Labels and module keys are matched exactly.
    const std::string& label = structures.front().label;
    std::string otherCase = label;
    // Lowercases ASCII letters only. If the label has no upper-case letters, otherCase equals it
    // and the case check below is skipped.
    for (char& c : otherCase) c = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    if (otherCase != label) {
      EXPECT_EQ(rt::window::findStructure(key, otherCase), nullptr);
    }
    // A trailing space in the module key must not be trimmed away.
    EXPECT_EQ(rt::window::findStructure(key + " ", label), nullptr);
  }
}

// An unknown module, an unknown label in a known module, and empty strings all give null rather
// than failing.
TEST(LinkedResources, UnknownStructuresAreNull) {
  EXPECT_EQ(rt::window::findStructure("crewledger$crewledger999", "P17$APPFRAME"), nullptr);
  EXPECT_EQ(rt::window::findStructure("crewledger$crewledger001", "NO$SUCHWINDOW"), nullptr);
  EXPECT_EQ(rt::window::findStructure("", ""), nullptr);
}

// Flips both slashes and letter case. For example, "images/Icon.png" becomes "IMAGES\iCON.PNG", so
// one lookup covers both the slash and the case rules.
std::string swapCaseAndSlashes(std::string_view path) {
  std::string s(path);
  for (char& c : s) {
    if (c == '/')
      c = '\\';
    else if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Missing and empty names give an empty view. A found image must point at the very bytes of its
// resource, as the data-pointer comparisons below check.
TEST(LinkedResources, ImagesAreFoundWithEitherSlashInAnyCase) {
  EXPECT_TRUE(rt::window::imageData("images\\no-such-image.png").empty());
  EXPECT_TRUE(rt::window::imageData("").empty());
  const std::vector<rt::window::Resource> images = linked("images/");
  if (images.empty()) GTEST_SKIP() << "no images linked yet";
  for (const rt::window::Resource& r : images) {
    SCOPED_TRACE(std::string(r.name));
    const std::string_view data = rt::window::imageData(r.name);
    EXPECT_EQ(data.data(), r.data.data());
    EXPECT_EQ(data.size(), r.data.size());
    EXPECT_EQ(rt::window::imageData(swapCaseAndSlashes(r.name)).data(), r.data.data());
    std::string upper(r.name);
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_EQ(rt::window::imageData(upper).data(), r.data.data());
    // A bare file name is looked for under images/.
    const std::string_view file = r.name.substr(7);
    // Only files directly under images/ are tried by bare name, since a name with a subfolder
    // would still contain a slash.
    if (file.find('/') == std::string_view::npos) {
      EXPECT_EQ(rt::window::imageData(file).data(), r.data.data());
    }
  }
}

}  // namespace
