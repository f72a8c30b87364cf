/*
 * Reads the text of window and report structures into WindowStructure values and serves the
 * structures and images linked into the program. Parser receives one statement at a time from
 * structure_text::StatementParser, keeps a pointer to the open structure in result_, and tracks
 * which statements the current window or control has already given and on which line each control
 * named its parent. parseStructures runs a Parser over one text. findStructure builds an index of
 * every "windows/" resource on first use and looks structures up by module and label. imageData
 * does the same for "images/" resources, keyed by a folded path.
 */
#include "runtime/window/structure.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

#include "runtime/structure_text.h"

namespace rt::window {

namespace {

// Folds only ASCII capitals; every other byte, including non-ASCII ones, compares as it is.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares ignoring ASCII case, so the use names "?Name" and "?NAME" match; texts of different
// lengths never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

using structure_text::number;
using structure_text::quote;
using structure_text::text;
using structure_text::Token;
using structure_text::wrongCount;

// "default", or a blue-green-red number in hex with or without the trailing H ("1F1F1FH").
bool parseColor(std::string_view s, int* value) {
  // Only the exact lowercase word counts; "Default" goes on to the hex reader and fails there.
  if (s == "default") {
    *value = kDefaultColor;
    return true;
  }
  return structure_text::parseHexColor(s, value);
}

// Matches exactly and case-sensitively, so "List" is no type; *type is left as it was when nothing
// matches.
bool controlType(std::string_view word, ControlType* type) {
  static constexpr std::pair<std::string_view, ControlType> kTypes[] = {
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
  for (const auto& [name, t] : kTypes) {
    if (name == word) {
      *type = t;
      return true;
    }
  }
  return false;
}

// The types a control may name as its parent; close() checks every parent against this set.
bool holdsControls(ControlType t) {
  return t == ControlType::Toolbar || t == ControlType::Sheet || t == ControlType::Tab ||
         t == ControlType::Option;
}

// Reads the statements of one module's text line by line. A structure is open from its
// `window`/`report` line to its `end`; inside it, statements belong to the window until the
// first `control`, then to the latest control.
class Parser : public structure_text::StatementParser {
 public:
  explicit Parser(std::string_view module) : StatementParser(module) {}

  // The order of the tests matters: window, report and end are handled before the open-structure
  // test so that their own errors come first, and control, flags and set come before the repeat
  // check, so each of them may be given any number of times.
  bool statement(const std::vector<Token>& t, std::string* why) override {
    const std::string_view word = t[0].text;
    const std::size_t args = t.size() - 1;
    if (word == "window" || word == "report") return open(t, word == "report", why);
    if (word == "end") {
      if (args != 0) return wrongCount(word, "no values", why);
      return close(why);
    }
    if (!structure_) {
      *why = quote(word) + " outside a window or report";
      return false;
    }
    if (word == "control") return controlStatement(t, why);
    if (word == "flags") return flags(t, why);
    if (word == "set") return set(t, why);
    // Every other statement may be given once for its window or control.
    if (!seen_.insert(std::string(word)).second) {
      *why = quote(word) + " repeated";
      return false;
    }
    if (word == "at") {
      if (args != 4) return wrongCount(word, "four numbers: x y width height", why);
      // Before the first control this sets the window's rectangle, after it the latest control's;
      // the && stops at the first number that fails, and fields already read stay written.
      Rect& r = inControl() ? control().at : structure_->at;
      return number(t[1], &r.x, why) && number(t[2], &r.y, why) && number(t[3], &r.width, why) &&
             number(t[4], &r.height, why);
    }
    if (word == "font") return font(t, inControl() ? control().font : structure_->font, why);
    if (word == "color") return colors(t, inControl() ? control().colors : structure_->colors, why);
    if (word == "icon") return text(t, inControl() ? &control().icon : &structure_->icon, why);
    // title, wallpaper and status belong only to the window, text through choices only to a
    // control; a word in the wrong place falls through to the isKnown message below.
    if (!inControl()) {
      if (word == "title") return text(t, &structure_->title, why);
      if (word == "wallpaper") return text(t, &structure_->wallpaper, why);
      if (word == "status") return status(t, why);
    } else {
      ControlDef& c = control();
      if (word == "text") return text(t, &c.text, why);
      if (word == "msg") return text(t, &c.msg, why);
      if (word == "tip") return text(t, &c.tip, why);
      if (word == "format") return text(t, &c.format, why);
      if (word == "from") return text(t, &c.from, why);
      if (word == "picture") {
        if (!text(t, &c.picture, why)) return false;
        // Written with or without the '@' that marks a picture in the program.
        if (!c.picture.empty() && c.picture.front() == '@') c.picture.erase(0, 1);
        return true;
      }
      if (word == "parent") {
        if (args != 1) return wrongCount(word, "one control number", why);
        if (!number(t[1], &c.parent, why)) return false;
        // parentLines_ has one entry per control, pushed by controlStatement, so back() belongs to
        // the current control; close() reports a bad parent at this line rather than at the end
        // line.
        parentLines_.back() = line_;
        return true;
      }
      if (word == "choices") {
        if (args == 0) return wrongCount(word, "at least one text", why);
        for (std::size_t i = 1; i < t.size(); ++i) c.choices.push_back(t[i].text);
        // Because "choices" is removed from seen_, each further line appends: "choices a b"
        // followed by "choices c" gives a, b, c.
        seen_.erase("choices");  // long lists may go on over several lines
        return true;
      }
    }
    // A word listed in isKnown is valid somewhere, so the message says it is in the wrong place
    // rather than unknown.
    if (isKnown(word)) {
      *why = quote(word) +
             (inControl() ? " is not a control attribute" : " is not a window attribute");
    } else {
      *why = "unknown statement " + quote(word);
    }
    return false;
  }

  // After the last line: a structure left open is an error at the line that opened it.
  bool finish(int* errorLine, std::string* why) override {
    if (structure_) {
      *errorLine = structureLine_;
      *why = quote(structure_->label) + " has no end";
      return false;
    }
    return true;
  }

  std::vector<WindowStructure>& result() { return result_; }

 private:
  // Once a structure has a control, statements go to the latest control until end; nothing returns
  // them to the window.
  bool inControl() const { return structure_ && !structure_->controls.empty(); }
  ControlDef& control() { return structure_->controls.back(); }

  static bool isKnown(std::string_view word) {
    static constexpr std::string_view kWords[] = {"title",   "wallpaper", "status", "text",
                                                  "msg",     "tip",       "format", "from",
                                                  "picture", "parent",    "choices"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
  }

  // A second window or report before end is refused rather than nested, so structure_ is null past
  // this test and the emplace_back below, which may move earlier structures, leaves no pointer
  // dangling.
  bool open(const std::vector<Token>& t, bool isReport, std::string* why) {
    if (structure_) {
      *why = quote(t[0].text) + " inside " + quote(structure_->label) + ", which has no end";
      return false;
    }
    // Labels must differ within one text, compared case-sensitively.
    if (t.size() != 2 || t[1].text.empty()) return wrongCount(t[0].text, "one label", why);
    for (const WindowStructure& s : result_) {
      if (s.label == t[1].text) {
        *why = "the label " + quote(s.label) + " repeated";
        return false;
      }
    }
    result_.emplace_back();
    structure_ = &result_.back();
    structure_->module = module();
    structure_->label = t[1].text;
    structure_->isReport = isReport;
    structureLine_ = line_;
    // Clearing both starts the new structure's scope: no statement is seen yet and no control has
    // a parent line.
    seen_.clear();
    parentLines_.clear();
    return true;
  }

  // Checks what can be checked only once every control is known: each control's parent.
  bool close(std::string* why) {
    if (!structure_) {
      *why = "end outside a window or report";
      return false;
    }
    const std::vector<ControlDef>& controls = structure_->controls;
    // Parent 0 means none. The self test comes first because control(c.parent) would find the
    // control itself; the first bad control in order is reported, at its parent line.
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ControlDef& c = controls[i];
      if (c.parent == 0) continue;
      const ControlDef* holder = structure_->control(c.parent);
      std::string problem;
      if (c.parent == c.number) {
        problem = "cannot hold itself";
      } else if (!holder) {
        problem = "has no control " + std::to_string(c.parent) + " to hold it";
      } else if (!holdsControls(holder->type)) {
        problem = "has control " + std::to_string(c.parent) +
                  " as parent, which is not a toolbar, sheet, tab or option group";
      }
      if (!problem.empty()) {
        errorLine_ = parentLines_[i];
        *why = "control " + std::to_string(c.number) + " " + problem;
        return false;
      }
    }
    // Only an end that passes closes the structure; after an error it stays open.
    structure_ = nullptr;
    return true;
  }

  bool controlStatement(const std::vector<Token>& t, std::string* why) {
    // Exactly four tokens, as in "control 3 button ?Ok".
    if (t.size() != 4) return wrongCount("control", "a number, a type and a use name", why);
    ControlDef c;
    if (!number(t[1], &c.number, why)) return false;
    // Only zero is refused here, so negative numbers pass.
    if (c.number == 0) {
      *why = "control number 0: controls count from 1, toolbar controls from -1";
      return false;
    }
    if (structure_->control(c.number)) {
      *why = "control number " + std::to_string(c.number) + " repeated";
      return false;
    }
    if (t[2].quoted || !controlType(t[2].text, &c.type)) {
      *why = "unknown control type " + quote(t[2].text);
      return false;
    }
    // "?" alone is refused: the use name needs at least one character after the '?', and a quoted
    // token never counts.
    if (t[3].quoted || t[3].text.size() < 2 || t[3].text.front() != '?') {
      *why = "the use name " + quote(t[3].text) + " must start with '?'";
      return false;
    }
    c.use = t[3].text;
    structure_->controls.push_back(std::move(c));
    // The 0 keeps parentLines_ index-aligned with controls until a parent statement fills it in.
    parentLines_.push_back(0);
    // Clearing seen_ lets each control give its own at, font, color and the rest once.
    seen_.clear();
    return true;
  }

  bool font(const std::vector<Token>& t, Font& f, std::string* why) {
    if (t.size() < 3) return wrongCount("font", "a name, a size and optionally bold italic", why);
    f.name = t[1].text;
    if (!number(t[2], &f.size, why)) return false;
    for (std::size_t i = 3; i < t.size(); ++i) {
      // Style words must be unquoted; the font name is taken as written, quoted or not.
      if (!t[i].quoted && t[i].text == "bold") {
        f.bold = true;
      } else if (!t[i].quoted && t[i].text == "italic") {
        f.italic = true;
      } else {
        *why = "unknown font style " + quote(t[i].text);
        return false;
      }
    }
    return true;
  }

  bool colors(const std::vector<Token>& t, Colors& c, std::string* why) {
    // With two colours only text and background are set, and the selected pair keeps its value;
    // token i fills slots[i - 1].
    if (t.size() != 3 && t.size() != 5) {
      return wrongCount("color", "two or four colours: text background [selected ones]", why);
    }
    int* const slots[] = {&c.text, &c.background, &c.selectedText, &c.selectedBackground};
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (t[i].quoted || !parseColor(t[i].text, slots[i - 1])) {
        *why = quote(t[i].text) + " is not a colour";
        return false;
      }
    }
    return true;
  }

  bool status(const std::vector<Token>& t, std::string* why) {
    // Each number is one zone's width, in order: "status 100 50" gives two zones.
    if (t.size() < 2) return wrongCount("status", "the width of each zone", why);
    for (std::size_t i = 1; i < t.size(); ++i) {
      int width = 0;
      if (!number(t[i], &width, why)) return false;
      structure_->statusZones.push_back(width);
    }
    return true;
  }

  // flags may be repeated, since it is dispatched before the repeat check; a flag given twice
  // simply stays true, and a quoted word is never a flag.
  bool flags(const std::vector<Token>& t, std::string* why) {
    if (t.size() < 2) return wrongCount("flags", "at least one flag", why);
    for (std::size_t i = 1; i < t.size(); ++i) {
      bool* flag = t[i].quoted   ? nullptr
                   : inControl() ? controlFlag(t[i].text)
                                 : windowFlag(t[i].text);
      if (!flag) {
        *why = "unknown " + std::string(inControl() ? "control" : "window") + " flag " +
               quote(t[i].text);
        return false;
      }
      *flag = true;
    }
    return true;
  }

  bool* windowFlag(std::string_view w) {
    WindowStructure& s = *structure_;
    if (w == "centered") return &s.centered;
    if (w == "resizable") return &s.resizable;
    if (w == "frame") return &s.frame;
    if (w == "mdi") return &s.mdiChild;
    if (w == "maximizebox") return &s.maximizeBox;
    return nullptr;
  }

  bool* controlFlag(std::string_view w) {
    ControlDef& c = control();
    if (w == "hidden") return &c.hidden;
    if (w == "disabled") return &c.disabled;
    if (w == "readonly") return &c.readOnly;
    if (w == "default") return &c.isDefault;
    if (w == "flat") return &c.flat;
    return nullptr;
  }

  // set itself may repeat, but the same name twice in one window or control is refused.
  bool set(const std::vector<Token>& t, std::string* why) {
    if (t.size() != 3 || t[1].quoted || t[1].text.empty()) {
      return wrongCount("set", "a name and one value", why);
    }
    auto& extra = inControl() ? control().extra : structure_->extra;
    if (!extra.emplace(t[1].text, t[2].text).second) {
      *why = "set " + t[1].text + " repeated";
      return false;
    }
    return true;
  }

  std::vector<WindowStructure> result_;
  WindowStructure* structure_ = nullptr;  // the open structure, in result_
  int structureLine_ = 0;
  std::set<std::string> seen_;    // statements given for the current window or control
  std::vector<int> parentLines_;  // per control of the open structure: its parent's line
};

// The structures of every linked module, by module key and label. Built once, on first use;
// a module that does not parse is left out (the test suite parses each one).
struct Linked {
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, std::map<std::string, WindowStructure, std::less<>>, std::less<>> modules;
};

// A module key comes from its first structure; a resource with no structures adds nothing, and a
// second resource with a module key already taken is reported and skipped, the first one kept.
Linked buildLinked() {
  Linked linked;
  for (const Resource& r : resources()) {
    // For a name shorter than eight characters substr gives the whole name, which never equals the
    // prefix.
    if (r.name.substr(0, 8) != "windows/") continue;
    std::vector<WindowStructure> structures;
    std::string error;
    if (!parseStructures({}, r.data, &structures, &error)) {
      std::fprintf(stderr, "crewledger: resource %.*s: %s\n", static_cast<int>(r.name.size()),
                   r.name.data(), error.c_str());
      continue;
    }
    if (structures.empty()) continue;
    auto [it, added] = linked.modules.try_emplace(structures.front().module);
    if (!added) {
      std::fprintf(stderr, "crewledger: resource %.*s: module %s is linked twice\n",
                   static_cast<int>(r.name.size()), r.name.data(), it->first.c_str());
      continue;
    }
    for (WindowStructure& s : structures) {
      // The label is copied before s is moved, since the order in which emplace's arguments are
      // evaluated is not fixed.
      std::string label = s.label;
      it->second.emplace(std::move(label), std::move(s));
    }
  }
  return linked;
}

// Backslashes become slashes and ASCII capitals fold, so "Images\Logo.PNG" and "images/logo.png"
// share a key.
std::string imageKey(std::string_view path) {
  std::string key(path);
  for (char& c : key) c = c == '\\' ? '/' : foldAscii(c);
  return key;
}

}  // namespace

// A linear search that returns the first control with the number, or null.
const ControlDef* WindowStructure::control(int number) const {
  for (const ControlDef& c : controls) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

const ControlDef* WindowStructure::control(std::string_view use) const {
  for (const ControlDef& c : controls) {
    if (equalsNoCase(c.use, use)) return &c;
  }
  return nullptr;
}

bool parseStructures(std::string_view module, std::string_view text,
                     std::vector<WindowStructure>* out, std::string* error) {
  Parser parser(module);
  // On failure *out is left as it was; a null out only checks the text.
  if (!parser.parse(text, error)) return false;
  if (out) *out = std::move(parser.result());
  return true;
}

const WindowStructure* findStructure(std::string_view module, std::string_view label) {
  // A function-local static is built once, on the first call, safely under concurrent calls; every
  // later call shares it.
  static const Linked linked = buildLinked();
  const auto m = linked.modules.find(module);
  if (m == linked.modules.end()) return nullptr;
  const auto s = m->second.find(label);
  return s == m->second.end() ? nullptr : &s->second;
}

std::string_view imageData(std::string_view path) {
  static const std::map<std::string, std::string_view, std::less<>> images = [] {
    std::map<std::string, std::string_view, std::less<>> m;
    for (const Resource& r : resources()) {
      if (r.name.substr(0, 7) == "images/") m.emplace(imageKey(r.name), r.data);
    }
    return m;
  }();
  std::string key = imageKey(path);
  // A bare file name is looked for under images/: "Logo.png" becomes "images/logo.png", while a
  // path with any slash is used as given.
  if (key.find('/') == std::string::npos) key.insert(0, "images/");
  const auto it = images.find(key);
  // An empty view means no such image; an image whose data is empty looks the same.
  return it == images.end() ? std::string_view{} : it->second;
}

}  // namespace rt::window
