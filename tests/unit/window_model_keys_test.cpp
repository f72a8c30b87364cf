// Key codes and the inputs that move the focus, open a list's menu or press the default button,
// as the window model takes them; the columns a list's format gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;

TEST(KeyCodes, ATypedCharacterIsItsKeysNumberNeverInsertOrDelete) {
  const struct Case {
    char32_t typed;
    int key;
  } cases[] = {
      {'a', 'A'},  {'Z', 'Z'},   {'7', '7'},  {' ', rw::kKeySpace}, {'-', 0xBD}, {'_', 0xBD},
      {'.', 0xBE}, {'\'', 0xDE}, {'"', 0xDE}, {';', 0xBA},          {'/', 0xBF}, {'!', '1'},
      {'(', '9'},  {U'é', 0},    {U'\t', 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rw::keyOfCharacter(c.typed), c.key) << static_cast<unsigned>(c.typed);
    EXPECT_NE(rw::keyOfCharacter(c.typed), rw::kKeyInsert);
    EXPECT_NE(rw::keyOfCharacter(c.typed), rw::kKeyDelete);
  }
  // The numbers the forms' history keys have.
  EXPECT_EQ(rw::kKeyCtrl + 'H', 584);
  EXPECT_EQ(rw::kKeyCtrl + rw::keyOfCharacter('\''), 734);
}

constexpr const char* kStructure = R"(module test$keys
window P1$QUICKWINDOW
  title "Keys"
  at 0 0 200 100
  control 1 list ?BROWSE:1
    at 4 4 100 80
  control 2 entry ?NAME
    at 110 4 80 10
  control 3 button ?OK
    at 110 20 40 14
    flags default
  control 4 text ?NOTES
    at 110 40 80 40
end
)";

struct Seen {
  int event, field, key;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> run(rw::Window& w, const rw::Input& in) {
  EXPECT_TRUE(rw::deliver(in));
  std::vector<Seen> seen;
  while (w.accept())
    if (w.event() != rw::OpenWindow) seen.push_back({w.event(), w.field(), w.keyCode()});
  return seen;
}

TEST(WindowInput, FocusAndTheRightButtonReachTheirControls) {
  std::vector<rw::WindowStructure> structures;
  std::string error;
  ASSERT_TRUE(rw::parseStructures("test$keys", kStructure, &structures, &error)) << error;
  rw::Window w(structures.front(), "Keys");
  auto rows = std::make_shared<rw::ListRows>();
  rows->cells = {{"a"}, {"b"}, {"c"}};
  w.state(1).rows = rows;
  w.state(1).selected = 1;
  w.open();

  rw::Input focus;
  focus.kind = rw::Input::Kind::Focus;
  focus.window = w.id();
  focus.control = 2;
  EXPECT_EQ(run(w, focus), (std::vector<Seen>{{rw::Selected, 2, 0}}));
  EXPECT_EQ(w.window().focus, 2);

  // A right click moves the highlight to the row under the mouse, then the list takes it.
  rw::Input click;
  click.kind = rw::Input::Kind::Key;
  click.window = w.id();
  click.control = 1;
  click.key = rw::kKeyMouseRight;
  click.row = 3;
  EXPECT_EQ(run(w, click), (std::vector<Seen>{{rw::NewSelection, 1, 0},
                                              {rw::PreAlertKey, 1, rw::kKeyMouseRight}}));
  EXPECT_EQ(w.state(1).selected, 3);
  // On the row already highlighted, or past the last, only the click.
  click.row = 9;
  EXPECT_EQ(run(w, click), (std::vector<Seen>{{rw::PreAlertKey, 1, rw::kKeyMouseRight}}));
  EXPECT_EQ(w.state(1).selected, 3);
}

// Enter presses the window's default button from any control but a text box, while that
// button is shown and enabled; a window that takes Enter as its own key gets the key instead.
TEST(WindowInput, EnterPressesTheDefaultButton) {
  std::vector<rw::WindowStructure> structures;
  std::string error;
  ASSERT_TRUE(rw::parseStructures("test$keys", kStructure, &structures, &error)) << error;
  // What differs from a window whose default button is its structure's, shown and enabled.
  enum Setting { kAsBuilt, kHidden, kDisabled, kNone, kEnterIsAlertKey };
  constexpr int kShiftEnter = rw::kKeyShift + rw::kKeyEnter;
  const struct Case {
    const char* name;
    Setting setting;
    int control, key;
    Seen seen;
  } cases[] = {
      {"in a list", kAsBuilt, 1, rw::kKeyEnter, {rw::Accepted, 3, 0}},
      {"in an entry", kAsBuilt, 2, rw::kKeyEnter, {rw::Accepted, 3, 0}},
      {"in the window", kAsBuilt, 0, rw::kKeyEnter, {rw::Accepted, 3, 0}},
      {"in a text box", kAsBuilt, 4, rw::kKeyEnter, {rw::PreAlertKey, 4, rw::kKeyEnter}},
      {"Shift+Enter", kAsBuilt, 2, kShiftEnter, {rw::PreAlertKey, 2, kShiftEnter}},
      {"the button hidden", kHidden, 1, rw::kKeyEnter, {rw::PreAlertKey, 1, rw::kKeyEnter}},
      {"the button disabled", kDisabled, 1, rw::kKeyEnter, {rw::PreAlertKey, 1, rw::kKeyEnter}},
      {"no default button", kNone, 1, rw::kKeyEnter, {rw::PreAlertKey, 1, rw::kKeyEnter}},
      {"Enter an alert key", kEnterIsAlertKey, 1, rw::kKeyEnter, {rw::AlertKey, 1, rw::kKeyEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rw::Window w(structures.front(), "Keys");
    EXPECT_EQ(w.window().defaultButton, 3) << "the structure's default button";
    if (c.setting == kNone) w.window().defaultButton = 0;
    w.state(3).hidden = c.setting == kHidden;
    w.state(3).disabled = c.setting == kDisabled;
    if (c.setting == kEnterIsAlertKey) w.addAlertKey(rw::kKeyEnter);
    w.open();
    rw::Input enter;
    enter.kind = rw::Input::Kind::Key;
    enter.window = w.id();
    enter.control = c.control;
    enter.key = c.key;
    EXPECT_EQ(run(w, enter), (std::vector<Seen>{c.seen}));
  }
}

}  // namespace
