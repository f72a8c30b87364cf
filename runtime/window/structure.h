// Window structures: what a window and its controls look like before the program binds them,
// read from the declarative text under resources/ that is linked into the program.
//
// Sizes and positions are in dialog units; colours are blue-green-red numbers (0x1F1F1F),
// kDefaultColor where the structure sets none.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rt::window {

constexpr int kDefaultColor = -1;

enum class ControlType {
  Toolbar,  // the frame's toolbar; its controls have negative numbers
  List,     // with a column format
  Entry,
  Text,  // a multi-line text box (memos)
  Button,
  Prompt,  // a label
  String,  // a display string
  Sheet,   // tab sheet; its tabs follow it
  Tab,
  Box,
  Line,
  Image,
  DropList,  // fixed choices, or rows from a file
  Option,    // option group; its radios follow it
  Radio,
  Check,
  Progress,
};

struct Font {
  std::string name;  // empty: the window's font
  int size = 0;
  bool bold = false;
  bool italic = false;
};

struct Colors {
  int text = kDefaultColor;
  int background = kDefaultColor;
  int selectedText = kDefaultColor;
  int selectedBackground = kDefaultColor;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ControlDef {
  int number = 0;  // from 1 in structure order; negative on the frame's toolbar
  ControlType type = ControlType::Prompt;
  std::string use;  // "?OK", "?CUS:LASTNAME", "?BROWSE:1"
  Rect at;
  std::string text;
  std::string picture;  // display picture, without a leading '@'
  std::string msg;      // status-bar message while the control has the focus
  std::string tip;      // tool tip
  std::string icon;     // an image path as the program writes it ("images\icons8-plus-24.png")
  Font font;
  Colors colors;
  int parent = 0;      // the sheet, tab, option group or toolbar that holds it; 0 for the window
  std::string format;  // list column format
  std::vector<std::string> choices;  // fixed choices of a drop list, radios' values
  std::string from;                  // a drop list filled from a file: the file's label
  bool hidden = false;
  bool disabled = false;
  bool readOnly = false;
  bool isDefault = false;  // the default button
  bool flat = false;
  std::map<std::string, std::string> extra;  // further attributes, by name
};

struct WindowStructure {
  std::string module;  // "crewledger$crewledger001"
  std::string label;   // "P17$APPFRAME"
  bool isReport = false;
  std::string title;
  Font font;
  Colors colors;
  std::string icon;
  std::string wallpaper;
  Rect at;  // first position (used unless centred) and designed size
  bool centered = false;
  bool resizable = false;
  bool frame = false;  // the multiple-document frame
  bool mdiChild = false;
  bool maximizeBox = false;
  std::vector<int> statusZones;  // widths of the status bar's zones; empty: no status bar
  std::vector<ControlDef> controls;
  std::map<std::string, std::string> extra;

  const ControlDef* control(int number) const;
  const ControlDef* control(std::string_view use) const;  // any case
};

// Parses the text of one module's structures (the format is in docs/resources.md). `module`
// is the module key the text must declare; empty takes whatever key the text declares. On
// success replaces *out; on failure returns false, leaves *out alone and says where in `error`
// ("line 12: ..."). Either pointer may be null.
bool parseStructures(std::string_view module, std::string_view text,
                     std::vector<WindowStructure>* out, std::string* error);

// The structure linked into the program under (module, label); null when there is none.
const WindowStructure* findStructure(std::string_view module, std::string_view label);

// Resources linked into the program: the texts of the structure modules and the images.
struct Resource {
  std::string_view name;  // the file under resources/: "windows/crewledger001.txt",
                          // "images/icons8-plus-24.png"
  std::string_view data;
};
// Every linked resource (made by the build from resources/).
const std::vector<Resource>& resources();
// The bytes of a linked image, found by its path with either kind of slash and any case;
// a bare file name ("WACLOSE.ICO") is looked for under images/. Empty when there is none.
std::string_view imageData(std::string_view path);

}  // namespace rt::window
