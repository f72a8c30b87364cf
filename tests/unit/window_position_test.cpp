// Window positions in the INI file: what a closing window stores and an opening one restores,
// and a damaged file that never stops the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/error_manager.h"
#include "framework/ini_manager.h"
#include "framework/window_controller.h"
#include "runtime/headless_host.h"
#include "runtime/thread/threads.h"
#include "shell/procedures.h"
#include "support/temp_dir.h"

namespace {

using fw::iniManager;

// A window procedure whose position handling the tests drive directly.
class Probe : public fw::WindowController {
 public:
  Probe(const char* procedure, const char* module, const char* label)
      : WindowController(procedure, module, label, {}) {}
  using WindowController::restorePosition;
  using WindowController::storePosition;
};

// The frame is resizable; the About window is not.
constexpr const char* kFrame[] = {"Main", "crewledger$crewledger001", "P17$APPFRAME"};
constexpr const char* kAbout[] = {"about", "crewledger$crewledger004", "P28$QUICKWINDOW"};

class WindowPositionTest : public ::testing::Test {
 protected:
  void SetUp() override { iniManager().init(".\\crewledger.INI"); }
  void TearDown() override { iniManager().init(""); }

  static std::optional<std::string> key(const char* section, const char* name) {
    const std::string v = iniManager().fetch(section, name, "\x01");
    return v == "\x01" ? std::nullopt : std::optional<std::string>(v);
  }

  testsupport::TempDir dir;
};

TEST_F(WindowPositionTest, AClosingWindowStoresWhatItsStateAllows) {
  using Keys =
      std::array<std::optional<std::string>, 6>;  // Maximize Minimize XPos YPos Width Height
  const struct Case {
    const char* const* window;
    bool maximized, minimized;
    Keys expected;
  } cases[] = {
      {kFrame, false, false, {"No", "No", "10", "20", "300", "200"}},
      {kFrame, true, false, {"Yes", "No", {}, {}, {}, {}}},
      {kFrame, false, true, {"No", "Yes", {}, {}, {}, {}}},
      {kAbout, false, false, {"No", "No", "10", "20", {}, {}}},  // not resizable: no size
      {kAbout, true, false, {"Yes", "No", {}, {}, {}, {}}},
  };
  const char* names[] = {"Maximize", "Minimize", "XPos", "YPos", "Width", "Height"};
  for (const auto& c : cases) {
    Probe p(c.window[0], c.window[1], c.window[2]);
    auto& w = p.window().window();
    w.at = {10, 20, 300, 200};
    w.maximized = c.maximized;
    w.minimized = c.minimized;
    p.storePosition();
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(key(c.window[0], names[i]), c.expected[i]) << c.window[0] << " " << names[i];
  }
}

TEST_F(WindowPositionTest, AnOpeningWindowRestoresItsSection) {
  using Value = std::optional<int>;  // unset: as designed
  const struct Case {
    const char* const* window;
    const char* ini;  // the section's lines
    bool wasMaximized;
    Value x, y, width, height;
    bool positioned, maximized, minimized;
  } cases[] = {
      // No section: the designed size and first position.
      {kFrame, "", false, {}, {}, {}, {}, false, false, false},
      {kFrame, "XPos=5\nYPos=6\nWidth=400\nHeight=250\nMaximize=No\nMinimize=No\n", false, 5, 6,
       400, 250, true, false, false},
      // Maximised when closed: the designed size, then maximised.
      {kFrame, "Maximize=Yes\nMinimize=No\n", false, {}, {}, {}, {}, false, true, false},
      // A stored "No" un-maximises a window that opened maximised.
      {kFrame, "Maximize=No\nXPos=1\nYPos=2\n", true, 1, 2, {}, {}, true, false, false},
      {kFrame, "Minimize=Yes\n", false, {}, {}, {}, {}, false, false, true},
      // A window that cannot be resized keeps its size.
      {kAbout, "XPos=7\nYPos=8\nWidth=999\nHeight=999\n", false, 7, 8, {}, {}, true, false, false},
      // Values that are not numbers, or not sizes, are ignored.
      {kFrame,
       "XPos=left\nYPos=12\nWidth=-5\nHeight=abc\n",
       false,
       {},
       12,
       {},
       {},
       true,
       false,
       false},
  };
  for (const auto& c : cases) {
    {
      std::ofstream ini("crewledger.INI", std::ios::trunc);
      if (*c.ini) ini << "[" << c.window[0] << "]\n" << c.ini;
    }
    Probe p(c.window[0], c.window[1], c.window[2]);
    auto& w = p.window().window();
    const rt::window::Rect designed = w.at;
    w.maximized = c.wasMaximized;
    p.restorePosition();
    EXPECT_EQ(w.at.x, c.x.value_or(designed.x)) << c.ini;
    EXPECT_EQ(w.at.y, c.y.value_or(designed.y)) << c.ini;
    EXPECT_EQ(w.at.width, c.width.value_or(designed.width)) << c.ini;
    EXPECT_EQ(w.at.height, c.height.value_or(designed.height)) << c.ini;
    EXPECT_EQ(w.positioned, c.positioned) << c.ini;
    EXPECT_EQ(w.maximized, c.maximized) << c.ini;
    EXPECT_EQ(w.minimized, c.minimized) << c.ini;
  }
}

TEST_F(WindowPositionTest, ADamagedFileIsReadAsFarAsItMakesSense) {
  {
    std::ofstream ini("crewledger.INI", std::ios::binary);
    ini << "garbage without a section\n=\n[about\nXPos=3\n[about]\n\x01\x02\xff junk\nYPos==4\n  "
           "XPos = 9 \n";
  }
  const auto p = iniManager().restorePlacement("ABOUT");  // section names ignore case
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 9);
  EXPECT_FALSE(p->y.has_value());  // "=4" is not a number
  // Storing into it keeps it readable and the other lines' meaning.
  iniManager().store("about", "Width", std::string("50"));
  EXPECT_EQ(iniManager().fetch("about", "XPos"), "9");
  EXPECT_EQ(iniManager().fetch("about", "Width"), "50");
}

TEST_F(WindowPositionTest, DeletingTheFileLeavesTheNextStoreAFreshOne) {
  iniManager().store("Main", "XPos", std::string("1"));
  EXPECT_TRUE(std::filesystem::exists("crewledger.INI"));
  EXPECT_TRUE(iniManager().deleteFile());
  EXPECT_FALSE(std::filesystem::exists("crewledger.INI"));
  EXPECT_TRUE(iniManager().deleteFile());  // a missing file is not an error
  EXPECT_FALSE(iniManager().hasSection("Main"));
  iniManager().store("about", "XPos", std::string("2"));
  EXPECT_EQ(iniManager().fetch("about", "XPos"), "2");
  EXPECT_FALSE(iniManager().hasSection("Main"));
}

TEST_F(WindowPositionTest, KillWritesTheSectionsItStored) {
  iniManager().store("Main", "XPos", std::string("1"));
  iniManager().store("about", "XPos", std::string("2"));
  iniManager().kill();
  iniManager().init(".\\crewledger.INI");
  EXPECT_EQ(iniManager().fetch("__Dont_Touch_Me__", "Sectors"), "Main,about");
}

// Where the host put a window reaches its model: the first place of a window the program did
// not place, and every move of the user's.
TEST_F(WindowPositionTest, TheHostsPlacementReachesTheWindow) {
  using Kind = rt::window::Input::Kind;
  const rt::window::Rect restored{7, 8, 273, 124}, put{50, 40, 273, 124};
  const struct Case {
    const char* name;
    bool restoredFirst;  // the program gave the window a place before the host showed it
    Kind kind;
    bool maximized;
    rt::window::Rect at;
    bool positioned;
    std::vector<int> events;  // after OpenWindow
  } cases[] = {
      {"shown where the host chose", false, Kind::Shown, false, put, true, {}},
      {"shown after the program restored it", true, Kind::Shown, false, restored, true, {}},
      {"shown maximised", false, Kind::Shown, true, {0, 0, 273, 124}, false, {}},
      {"moved by the user", true, Kind::Placed, false, put, true, {rt::window::Moved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p(kAbout[0], kAbout[1], kAbout[2]);
    rt::window::Window& w = p.window();
    if (c.restoredFirst) {
      w.window().at = restored;
      w.window().positioned = true;
    }
    w.open();
    rt::window::Input input;
    input.kind = c.kind;
    input.window = w.id();
    input.at = put;
    input.maximized = c.maximized;
    input.placement = 1;
    ASSERT_TRUE(rt::window::deliver(input));
    std::vector<int> events;
    while (w.accept())
      if (w.event() != rt::window::OpenWindow) events.push_back(w.event());
    EXPECT_EQ(events, c.events);
    const auto shown = w.snapshot();
    EXPECT_EQ(shown->window.at.x, c.at.x);
    EXPECT_EQ(shown->window.at.y, c.at.y);
    EXPECT_EQ(shown->window.positioned, c.positioned);
    EXPECT_EQ(shown->window.placement, 1u);
  }
}

// The user moves a window while a window called over it runs on its thread: the window takes
// no input, but the move is kept, and what the window shows next is the new place.
TEST_F(WindowPositionTest, AMoveOfAWindowThatTakesNoInputIsKept) {
  Probe under(kAbout[0], kAbout[1], kAbout[2]);
  Probe over("about2", "crewledger$crewledger006", "P17$QUICKWINDOW");
  rt::window::Window& w = under.window();
  w.window().at = {7, 8, 273, 124};
  w.window().positioned = true;
  w.open();
  over.window().open();
  ASSERT_FALSE(w.snapshot()->window.acceptsInput);

  rt::window::Input input;
  input.window = w.id();
  input.kind = rt::window::Input::Kind::Press;
  input.control = 2;
  EXPECT_FALSE(rt::window::deliver(input)) << "a press on a window that takes no input";
  input.kind = rt::window::Input::Kind::Placed;
  for (const auto& [x, placement] : {std::pair{60, 2u}, {40, 1u}}) {  // the newest wins
    input.at = {x, 30, 273, 124};
    input.placement = placement;
    EXPECT_TRUE(rt::window::deliver(input));
  }
  over.window().close();  // the window under it shows again, at once
  EXPECT_EQ(w.snapshot()->window.at.x, 60);
  EXPECT_EQ(w.snapshot()->window.placement, 2u);
  under.storePosition();
  EXPECT_EQ(key("about", "XPos"), "60");
}

}  // namespace

namespace {

// A fatal error ends the program at once: no window stores its position on the way out.
TEST_F(WindowPositionTest, AFatalErrorStoresNoPosition) {
  auto child = [] {
    rt::HeadlessHost host;
    rt::setHost(&host);
    dict::installThreadHooks();
    rt::thread::runMain([&host] {
      rt::thread::start(shell::about, 25000);
      // Until the About window is open and waiting for the user.
      for (int i = 0; i < 5000 && !host.currentWindow("about"); ++i) usleep(1000);
      if (!host.currentWindow("about")) _exit(1);
      fw::errorManager().setFileName("ORDERS");
      static_cast<void>(fw::errorManager().message(fw::Msg::kOpenError));
    });
    _exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(fw::kFatalExitCode), "");
  EXPECT_FALSE(std::filesystem::exists("crewledger.INI"));
}

}  // namespace
