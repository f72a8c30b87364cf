/*
 * Reads the declarative text of one module's report structures into ReportStructure values, and
 * keeps the structures linked into the program for lookup. A Parser, fed one statement at a time
 * by the shared StatementParser base, tracks the open report, that report's latest band and that
 * band's latest control. Each attribute statement sets a field on the innermost of these, and
 * `end` checks the whole report before closing it. parseReports runs one Parser over a text.
 * findReport builds, on its first call, a map by module key and label of every linked "reports/"
 * resource, and answers from that map.
 */
#include "runtime/report/structure.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "runtime/structure_text.h"
#include "runtime/window/structure.h"

namespace rt::report {

namespace {

using structure_text::number;
using structure_text::quote;
using structure_text::text;
using structure_text::Token;
using structure_text::wrongCount;

// A quoted token is never a number, even when its text is all digits.
bool parseInt(const Token& t, int* value) {
  return !t.quoted && structure_text::parseInt(t.text, value);
}

// A blue-green-red number in hex, with or without the trailing H ("1F1F1FH").
bool parseColor(const Token& t, int* value) {
  return !t.quoted && structure_text::parseHexColor(t.text, value);
}

// A word of a small table, by the word as written.
template <class T, std::size_t N>
bool lookUp(const std::pair<std::string_view, T> (&table)[N], const Token& t, T* value) {
  // Words match exactly as written, so case counts: "Detail" is not "detail". A quoted token never
  // matches.
  for (const auto& [word, v] : table) {
    if (!t.quoted && t.text == word) {
      *value = v;
      return true;
    }
  }
  return false;
}

// The entries follow BandKind's order because bandWord() indexes this table by the enum's value;
// reordering it would make error messages name the wrong band.
constexpr std::pair<std::string_view, BandKind> kBandWords[] = {
    {"form", BandKind::Form},
    {"header", BandKind::Header},
    {"detail", BandKind::Detail},
    {"groupheader", BandKind::GroupHeader},
    {"groupfooter", BandKind::GroupFooter},
    {"footer", BandKind::Footer}};
constexpr std::pair<std::string_view, ControlType> kControlWords[] = {
    {"string", ControlType::String},
    {"text", ControlType::Text},
    {"line", ControlType::Line},
    {"box", ControlType::Box},
    {"image", ControlType::Image}};
constexpr std::pair<std::string_view, Align> kAlignWords[] = {
    {"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}};
constexpr std::pair<std::string_view, CountReset> kResetWords[] = {
    {"never", CountReset::Never}, {"page", CountReset::Page}, {"group", CountReset::Group}};
// Paper sizes as they stand in portrait.
constexpr std::pair<std::string_view, std::pair<int, int>> kPaperWords[] = {
    {"letter", {8500, 11000}}, {"legal", {8500, 14000}}, {"a4", {8268, 11693}}};
constexpr std::pair<std::string_view, Orientation> kOrientationWords[] = {
    {"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}};

std::string_view bandWord(BandKind kind) { return kBandWords[static_cast<int>(kind)].first; }

// Flowing bands stack one under another in the body, which is why at() requires their own y to be
// 0.
bool flowing(BandKind kind) {
  return kind == BandKind::Detail || kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
}

// Reads the statements of one module's text line by line. A report is open from its `report`
// line to its `end`; inside it, statements belong to the report until its first `band`, then
// to the latest band until its first `control`, then to the latest control.
class Parser : public structure_text::StatementParser {
 public:
  explicit Parser(std::string_view module) : StatementParser(module) {}

  // report, end, band, control and flags are dispatched before the repeat check, so they may
  // recur. Every other word is allowed once per report, band or control, because seen_ is cleared
  // whenever one of these opens.
  bool statement(const std::vector<Token>& t, std::string* why) override {
    const std::string_view word = t[0].text;
    if (word == "report") return open(t, why);
    if (!report_) {
      *why = quote(word) + " outside a report";
      return false;
    }
    if (word == "end") return t.size() == 1 ? close(why) : wrongCount(word, "no values", why);
    if (word == "band") return bandStatement(t, why);
    if (word == "control") return controlStatement(t, why);
    if (word == "flags") return flags(t, why);
    if (!seen_.insert(std::string(word)).second) {
      *why = quote(word) + " repeated";
      return false;
    }
    // `at` and `font` go to the innermost open owner; at report level, `at` sets the body rather
    // than a band's place.
    if (word == "at")
      return at(t, control_ ? control_->at : band_ ? band_->at : report_->body, why);
    if (word == "font") {
      return font(t, control_ ? control_->font : band_ ? band_->font : report_->font, why);
    }
    // title, paper and break are taken only at report level, and text through count only inside a
    // control. A band without a control takes only at, font and flags.
    if (!band_) {
      if (word == "title") return text(t, &report_->title, why);
      if (word == "paper") return paper(t, why);
      if (word == "break") return text(t, &report_->breakOn, why);
    } else if (control_) {
      if (word == "text") return text(t, &control_->text, why);
      if (word == "picture") return picture(t, why);
      if (word == "color") return color(t, &control_->color, why);
      if (word == "fill") return color(t, &control_->fill, why);
      if (word == "align") return oneWord(t, kAlignWords, &control_->align, why);
      if (word == "count") return oneWord(t, kResetWords, &control_->count, why);
    }
    *why = quote(word) + (control_ ? " is not a control attribute"
                          : band_  ? " is not a band attribute"
                                   : " is not a report attribute");
    return false;
  }

  // When the text ends inside a report, the error points at that report's `report` line.
  bool finish(int* errorLine, std::string* why) override {
    if (report_) {
      *errorLine = reportLine_;
      *why = quote(report_->label) + " has no end";
      return false;
    }
    return true;
  }

  std::vector<ReportStructure>& result() { return result_; }

 private:
  template <class T, std::size_t N>
  static bool oneWord(const std::vector<Token>& t, const std::pair<std::string_view, T> (&table)[N],
                      T* value, std::string* why) {
    // The message lists the table's words, so for kAlignWords it reads "one of left, center,
    // right".
    if (t.size() == 2 && lookUp(table, t[1], value)) return true;
    std::string words;
    for (const auto& entry : table) words += (words.empty() ? "" : ", ") + std::string(entry.first);
    return wrongCount(t[0].text, "one of " + words, why);
  }

  bool open(const std::vector<Token>& t, std::string* why) {
    if (report_) {
      *why = "\"report\" inside " + quote(report_->label) + ", which has no end";
      return false;
    }
    if (t.size() != 2 || t[1].text.empty()) return wrongCount("report", "one label", why);
    for (const ReportStructure& r : result_) {
      if (r.label == t[1].text) {
        *why = "the label " + quote(r.label) + " repeated";
        return false;
      }
    }
    // report_ points into result_. It stays valid because a new report can only be opened after
    // the previous one has closed.
    result_.emplace_back();
    report_ = &result_.back();
    report_->module = module();
    report_->label = t[1].text;
    reportLine_ = line_;
    band_ = nullptr;
    control_ = nullptr;
    seen_.clear();
    return true;
  }

  // Checks what can be checked only once the whole report is known.
  bool close(std::string* why) {
    ReportStructure& r = *report_;
    const auto fail = [&](std::string what) {
      // Errors found at `end` are charged to the report's opening line, not to the `end` line.
      errorLine_ = reportLine_;
      *why = quote(r.label) + " " + what;
      return false;
    };
    if (r.body.width <= 0 || r.body.height <= 0) return fail("has no body: give it \"at\"");
    if (r.font.size <= 0) return fail("has no font: give it \"font\" with a size");
    if (!r.band(BandKind::Detail).present) return fail("has no detail band");
    for (const Band& b : r.bands) {
      if (!b.present) continue;
      // A band needs a positive width, but a height of 0 is accepted.
      if (b.at.width <= 0 || b.at.height < 0) {
        return fail("has a " + std::string(bandWord(b.kind)) + " band without \"at\"");
      }
      if ((b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) &&
          r.breakOn.empty()) {
        return fail("has a " + std::string(bandWord(b.kind)) + " band but no \"break\"");
      }
    }
    // Clearing report_ lets the next `report` statement open a new report; any further statement
    // outside a report is refused.
    report_ = nullptr;
    band_ = nullptr;
    control_ = nullptr;
    return true;
  }

  bool bandStatement(const std::vector<Token>& t, std::string* why) {
    BandKind kind{};
    if (t.size() != 2 || !lookUp(kBandWords, t[1], &kind)) {
      return wrongCount("band", "one of form, header, detail, groupheader, groupfooter, footer",
                        why);
    }
    // Each kind has a fixed slot indexed by its enum value, and `present` is what marks the band
    // repeated on a second `band` statement.
    Band& b = report_->bands[static_cast<int>(kind)];
    if (b.present) {
      *why = "the " + std::string(bandWord(kind)) + " band repeated";
      return false;
    }
    b.present = true;
    b.kind = kind;
    band_ = &b;
    control_ = nullptr;
    seen_.clear();
    return true;
  }

  bool controlStatement(const std::vector<Token>& t, std::string* why) {
    if (!band_) {
      *why = "a control outside a band";
      return false;
    }
    ReportControl c;
    if (t.size() < 2 || t.size() > 3 || !lookUp(kControlWords, t[1], &c.type)) {
      return wrongCount("control", "a type (string, text, line, box, image) and a use name", why);
    }
    if (t.size() == 3) {
      // A use name is an unquoted word of at least two characters starting with '?', such as "?X".
      if (t[2].quoted || t[2].text.size() < 2 || t[2].text.front() != '?') {
        *why = "the use name " + quote(t[2].text) + " must start with '?'";
        return false;
      }
      c.use = t[2].text;
    }
    band_->controls.push_back(std::move(c));
    // control_ is re-pointed to the new back after each push_back, so reallocation never leaves it
    // dangling; earlier controls are no longer referenced.
    control_ = &band_->controls.back();
    seen_.clear();
    return true;
  }

  bool at(const std::vector<Token>& t, Rect& r, std::string* why) {
    if (t.size() != 5) return wrongCount("at", "four numbers: x y width height", why);
    if (!number(t[1], &r.x, why) || !number(t[2], &r.y, why) || !number(t[3], &r.width, why) ||
        !number(t[4], &r.height, why)) {
      return false;
    }
    // Only a flowing band's own `at` must have y 0; controls and the report body may stand
    // anywhere.
    if (band_ && !control_ && flowing(band_->kind) && r.y != 0) {
      *why = "a " + std::string(bandWord(band_->kind)) +
             " band stands where the band before it ended: its y must be 0";
      return false;
    }
    return true;
  }

  bool font(const std::vector<Token>& t, Font& f, std::string* why) {
    if (t.size() < 2) return wrongCount("font", "a name, a size and optionally bold italic", why);
    f.name = t[1].text;
    std::size_t i = 2;
    // The size is optional. With "font Arial bold", "bold" is not an integer, so the size stays as
    // it was and "bold" is read as a style.
    if (i < t.size() && parseInt(t[i], &f.size)) ++i;
    for (; i < t.size(); ++i) {
      bool* style = t[i].quoted             ? nullptr
                    : t[i].text == "bold"   ? &f.bold
                    : t[i].text == "italic" ? &f.italic
                                            : nullptr;
      if (!style) {
        *why = "unknown font style " + quote(t[i].text);
        return false;
      }
      *style = true;
    }
    return true;
  }

  bool paper(const std::vector<Token>& t, std::string* why) {
    std::pair<int, int> size;
    if (t.size() < 2 || t.size() > 3 || !lookUp(kPaperWords, t[1], &size) ||
        (t.size() == 3 && !lookUp(kOrientationWords, t[2], &report_->orientation))) {
      return wrongCount("paper", "letter, legal or a4, then optionally portrait or landscape", why);
    }
    // Without an orientation word the orientation keeps its default, portrait. With "paper a4
    // landscape" the paper is 11693 wide and 8268 high.
    const bool turned = report_->orientation == Orientation::Landscape;
    report_->paperWidth = turned ? size.second : size.first;
    report_->paperHeight = turned ? size.first : size.second;
    return true;
  }

  bool picture(const std::vector<Token>& t, std::string* why) {
    if (t.size() != 2) return wrongCount("picture", "one picture", why);
    // The type is always known here, because a control's attributes can only follow its `control`
    // statement.
    if (control_->type != ControlType::String && control_->type != ControlType::Text) {
      *why = "only a string or a text box has a picture";
      return false;
    }
    control_->picture = Picture::parse(t[1].text);
    if (!control_->picture) {
      *why = quote(t[1].text) + " is not a picture";
      return false;
    }
    return true;
  }

  static bool color(const std::vector<Token>& t, int* value, std::string* why) {
    if (t.size() != 2) return wrongCount(t[0].text, "one colour", why);
    if (parseColor(t[1], value)) return true;
    *why = quote(t[1].text) + " is not a colour";
    return false;
  }

  // Band flags: split. Control flags: pagenumber and fit (strings), grow (text boxes).
  bool flags(const std::vector<Token>& t, std::string* why) {
    if (!band_ || t.size() < 2) return wrongCount("flags", "band or control flags", why);
    for (std::size_t i = 1; i < t.size(); ++i) {
      const std::string& w = t[i].text;
      bool* flag = nullptr;
      // A band accepts only `split`. Control flags depend on the control's type, so `pagenumber`
      // on a text box is refused as unknown.
      if (!control_) {
        if (w == "split") flag = &band_->split;
      } else if (w == "pagenumber" && control_->type == ControlType::String) {
        flag = &control_->pageNumber;
      } else if (w == "grow" && control_->type == ControlType::Text) {
        flag = &control_->grow;
      } else if (w == "fit" && control_->type == ControlType::String) {
        flag = &control_->fit;
      }
      // A quoted token is refused even when its text is a valid flag word.
      if (t[i].quoted || !flag) {
        *why = "unknown " + std::string(control_ ? "control" : "band") + " flag " + quote(w);
        return false;
      }
      *flag = true;
    }
    return true;
  }

  std::vector<ReportStructure> result_;
  ReportStructure* report_ = nullptr;  // the open report, in result_
  Band* band_ = nullptr;               // its latest band
  ReportControl* control_ = nullptr;   // that band's latest control
  int reportLine_ = 0;
  std::set<std::string> seen_;  // statements given for the current report, band or control
};

using Linked =
    std::map<std::string, std::map<std::string, ReportStructure, std::less<>>, std::less<>>;

// The reports of every linked module, by module key and label; a module that does not parse
// is left out (the test suite parses each one).
Linked buildLinked() {
  Linked linked;
  for (const window::Resource& r : window::resources()) {
    // Only resources whose names start with "reports/" are read.
    if (r.name.substr(0, 8) != "reports/") continue;
    std::vector<ReportStructure> reports;
    std::string error;
    // An empty module argument takes whatever module key the text declares. A text with no reports
    // is skipped below.
    if (!parseReports({}, r.data, &reports, &error)) {
      std::fprintf(stderr, "crewledger: resource %.*s: %s\n", static_cast<int>(r.name.size()),
                   r.name.data(), error.c_str());
      continue;
    }
    if (reports.empty()) continue;
    // The module key is taken from the first report; every report of one parse carries the
    // parser's module().
    auto [it, added] = linked.try_emplace(reports.front().module);
    if (!added) {
      std::fprintf(stderr, "crewledger: resource %.*s: module %s is linked twice\n",
                   static_cast<int>(r.name.size()), r.name.data(), it->first.c_str());
      continue;
    }
    for (ReportStructure& s : reports) {
      // The label is copied before `s` is moved, so the key never depends on the unspecified order
      // in which emplace's arguments are evaluated.
      std::string label = s.label;
      it->second.emplace(std::move(label), std::move(s));
    }
  }
  return linked;
}

}  // namespace

bool parseReports(std::string_view module, std::string_view text, std::vector<ReportStructure>* out,
                  std::string* error) {
  Parser parser(module);
  if (!parser.parse(text, error)) return false;
  // *out is replaced only on success, and only when a pointer was given.
  if (out) *out = std::move(parser.result());
  return true;
}

const ReportStructure* findReport(std::string_view module, std::string_view label) {
  // A function-local static is initialised once, on the first call, and C++ makes that
  // initialisation thread-safe; later calls only read the map.
  static const Linked linked = buildLinked();
  const auto m = linked.find(module);
  if (m == linked.end()) return nullptr;
  const auto s = m->second.find(label);
  // The pointer refers into the static map, so it stays valid until the program ends.
  return s == m->second.end() ? nullptr : &s->second;
}

}  // namespace rt::report
