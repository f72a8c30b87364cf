/*
 * Turns scenario text into checked commands. parseScript cuts the text into lines, splitWords cuts
 * each line into Arg words and sets its comment aside, and the verb table's check decides whether
 * the words fit the verb. The remaining functions read the pieces of a word: whole numbers,
 * seconds in hundredths, ISO days and times, and button and key names. The session code calls
 * these readers again on arguments that parseScript has already accepted. quote writes a text back
 * in the form that splitWords reads.
 */
#include "scenario_runner/script.h"

#include <array>
#include <cctype>
#include <charconv>

#include "runtime/date.h"
#include "runtime/store/layout.h"
#include "runtime/window/window.h"
#include "scenario_runner/verbs.h"

namespace scenario {

namespace {

using rt::store::sameName;

// Takes off whitespace of any kind, including tabs and a stray '\r', from both ends. It is used
// for a command's source and for the reason after kNotOnDesktop.
std::string trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Splits a line into words; quotes keep spaces and '#' inside a word, \" and \\ escape.
// Returns false with `error` set when a quote is not closed.
bool splitWords(std::string_view line, std::vector<Arg>* words, std::string* source,
                std::string* error) {
  // sourceEnd stays at the end of the line unless a word starts with '#', which cuts both the
  // words and the source there. A '#' inside a word, as in a#b, is kept.
  std::size_t at = 0;
  std::size_t sourceEnd = line.size();
  while (at < line.size()) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at >= line.size()) break;
    if (line[at] == '#') {
      sourceEnd = at;
      break;
    }
    Arg word;
    std::string raw;
    // quotedPart and barePart record which kinds of pieces a word had. A word counts as quoted
    // only when every piece of it was in quotes, so "Ex"it reads as the bare word Exit.
    bool quotedPart = false, barePart = false, sawEquals = false, valueQuoted = false;
    std::string value;
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) {
      if (line[at] == '"') {
        ++at;
        std::string inner;
        bool closed = false;
        while (at < line.size()) {
          const char c = line[at++];
          if (c == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\')) {
            inner += line[at++];
          } else if (c == '"') {
            closed = true;
            break;
          } else {
            inner += c;
          }
        }
        // Reaching the end of the line inside quotes rejects the whole line, and no words from it
        // are kept.
        if (!closed) {
          *error = "a text in quotes is not closed";
          return false;
        }
        quotedPart = true;
        if (sawEquals) {
          value += inner;
          // The value counts as quoted only when this piece starts it. For title="Exit" the value
          // was empty before, so its size now equals the piece's size and it is quoted. For
          // title=x"y" it is not.
          if (value.size() == inner.size()) valueQuoted = true;
        } else {
          raw += inner;
        }
        continue;
      }
      const char c = line[at++];
      // An '=' splits a word only once, and only after a bare, non-empty key. a=b=c gives key a
      // and value b=c, while =x and "a"=b keep the '=' in the text.
      if (c == '=' && !sawEquals && !quotedPart && !raw.empty()) {
        sawEquals = true;
        continue;
      }
      if (sawEquals) {
        value += c;
        // A bare character after a quoted start makes the value unquoted, so k="a"b has the bare
        // value ab.
        valueQuoted = false;
      } else {
        raw += c;
        barePart = true;
      }
    }
    if (sawEquals) {
      word.key = raw;
      word.hasKey = true;
      word.text = value;
      word.quoted = valueQuoted;
    } else {
      word.text = raw;
      word.quoted = quotedPart && !barePart;
    }
    words->push_back(std::move(word));
  }
  *source = trim(line.substr(0, sourceEnd));
  return true;
}

}  // namespace

// Reads the text line by line, numbering from 1. Any error adds "line N: why" and moves on to the
// next line, so one pass reports every bad line. Only the lines that pass become commands.
Script parseScript(std::string name, std::string_view text, std::vector<std::string>* errors) {
  Script script;
  script.name = std::move(name);
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A last line without '\n' is still read. A text that ends in '\n' gives no extra empty line,
    // because the loop stops once nothing is left.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++lineNumber;
    // A CRLF line end would otherwise leave '\r' at the end of the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The marker must open the line. A later marker line replaces an earlier reason, and the line
    // itself, being a comment, adds no command.
    if (line.starts_with(kNotOnDesktop))
      script.notOnDesktop = trim(line.substr(kNotOnDesktop.size()));

    Command command;
    command.line = lineNumber;
    std::vector<Arg> words;
    std::string error;
    if (!splitWords(line, &words, &command.source, &error)) {
      errors->push_back("line " + std::to_string(lineNumber) + ": " + error);
      continue;
    }
    // A blank or comment-only line yields no words and no command.
    if (words.empty()) continue;
    if (!isBare(words[0])) {
      errors->push_back("line " + std::to_string(lineNumber) + ": a command starts with its name");
      continue;
    }
    std::size_t first = 1;
    command.verb = words[0].text;
    // expect takes its second word into the verb. For expect value ?NAME "Ann" the verb is "expect
    // value" and the args are ?NAME and "Ann".
    if (command.verb == "expect") {
      if (words.size() < 2 || !isBare(words[1])) {
        errors->push_back("line " + std::to_string(lineNumber) + ": expect what?");
        continue;
      }
      command.verb += " " + words[1].text;
      first = 2;
    }
    command.args.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
    // The words must fit the verb as its row in the table of verbs has it.
    const Verb* verb = findVerb(command.verb);
    std::string why;
    // The session's handlers read args with unchecked dereferences such as *integerOf, so they
    // count on this check having accepted the words.
    if (verb == nullptr)
      why = "unknown command \"" + command.verb + "\"";
    else if (!verb->check(command.args))
      why = "use: " + std::string(verb->usage);
    if (!why.empty()) {
      errors->push_back("line " + std::to_string(lineNumber) + ": " + why);
      continue;
    }
    script.commands.push_back(std::move(command));
  }
  return script;
}

bool isBare(const Arg& a) { return !a.quoted && !a.hasKey; }
bool isQuoted(const Arg& a) { return a.quoted && !a.hasKey; }
// A number in quotes, such as "12", is not an integer here.
bool isInteger(const Arg& a) { return isBare(a) && integerOf(a.text).has_value(); }
bool isWord(const Arg& a, std::string_view w) { return isBare(a) && sameName(a.text, w); }
bool isTarget(const Arg& a) { return isUseName(a) || isQuoted(a); }

// A single "?" is not a use name. At least one character must follow it.
bool isUseName(const Arg& arg) {
  return !arg.quoted && !arg.hasKey && arg.text.size() > 1 && arg.text[0] == '?';
}

// std::from_chars reads base 10 and takes a leading '-' but no '+' or spaces, and the whole text
// must be used. "12x" stops at x and gives nullopt, and a value too large for long long gives
// nullopt too. The empty check keeps "" from reading as 0.
std::optional<long long> integerOf(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The whole part must be from 0 to 24*3600*366 = 31,622,400 seconds, and the fraction must be one
// or two digits. "0.5" gives 0*100 + 5*10 = 50, and "2.05" gives 200 + 5 = 205. "2.", ".5",
// "1.234" and "-1" are all rejected.
std::optional<std::int64_t> hundredthsOf(std::string_view text) {
  const std::size_t dot = text.find('.');
  const auto whole = integerOf(text.substr(0, dot));
  if (!whole || *whole < 0 || *whole > 24LL * 3600 * 366) return std::nullopt;
  std::int64_t result = *whole * 100;
  if (dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 2) return std::nullopt;
    for (char c : fraction)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const auto f = integerOf(fraction);
    if (!f) return std::nullopt;
    result += fraction.size() == 1 ? *f * 10 : *f;
  }
  return result;
}

// Only the fixed yyyy-mm-dd shape is checked here. Whether the day exists is left to
// rt::dayNumber, and its kNoDate answer becomes nullopt.
std::optional<std::int32_t> isoDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = integerOf(text.substr(0, 4));
  const auto m = integerOf(text.substr(5, 2));
  const auto d = integerOf(text.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  const std::int32_t day =
      rt::dayNumber(static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d));
  if (day == rt::kNoDate) return std::nullopt;
  return day;
}

// Accepts HH:MM or HH:MM:SS, with hours 0-23 and minutes and seconds 0-59 checked here. A missing
// seconds part counts as 0.
std::optional<std::int32_t> isoTime(std::string_view text) {
  if (text.size() != 5 && text.size() != 8) return std::nullopt;
  if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return std::nullopt;
  const auto h = integerOf(text.substr(0, 2));
  const auto m = integerOf(text.substr(3, 2));
  const auto s = text.size() == 8 ? integerOf(text.substr(6, 2)) : std::optional<long long>(0);
  if (!h || !m || !s || *h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59)
    return std::nullopt;
  return rt::timeOfDay(static_cast<int>(*h), static_cast<int>(*m), static_cast<int>(*s));
}

namespace {
struct ButtonName {
  const char* name;
  rt::Button button;
};
// buttonByName reads this table in any case, and buttonName reads it back in the case written
// here.
constexpr std::array<ButtonName, 7> kButtons{{{"OK", rt::kButtonOk},
                                              {"Yes", rt::kButtonYes},
                                              {"No", rt::kButtonNo},
                                              {"Abort", rt::kButtonAbort},
                                              {"Retry", rt::kButtonRetry},
                                              {"Ignore", rt::kButtonIgnore},
                                              {"Cancel", rt::kButtonCancel}}};

struct KeyName {
  const char* name;
  int code;
};
// Both Escape and Esc give the same code. A lookup by name takes the first match.
constexpr std::array<KeyName, 14> kKeys{{{"Backspace", rt::window::kKeyBackspace},
                                         {"Tab", rt::window::kKeyTab},
                                         {"Enter", rt::window::kKeyEnter},
                                         {"Escape", rt::window::kKeyEscape},
                                         {"Esc", rt::window::kKeyEscape},
                                         {"Space", rt::window::kKeySpace},
                                         {"Delete", rt::window::kKeyDelete},
                                         {"Insert", rt::window::kKeyInsert},
                                         {"Up", rt::window::kKeyUp},
                                         {"Down", rt::window::kKeyDown},
                                         {"PageUp", rt::window::kKeyPageUp},
                                         {"PageDown", rt::window::kKeyPageDown},
                                         {"Home", rt::window::kKeyHome},
                                         {"End", rt::window::kKeyEnd}}};
}  // namespace

std::optional<rt::Button> buttonByName(std::string_view name) {
  for (const auto& b : kButtons)
    if (sameName(name, b.name)) return b.button;
  return std::nullopt;
}

// A button missing from the table is shown by its number, for example "button 64", and kButtonNone
// is shown as "none".
std::string buttonName(rt::Button button) {
  for (const auto& b : kButtons)
    if (b.button == button) return b.name;
  return button == rt::kButtonNone ? "none"
                                   : "button " + std::to_string(static_cast<unsigned>(button));
}

std::optional<int> keyByName(std::string_view name) {
  // Shift+ and Ctrl+ in front add their bits: Ctrl+Enter, Shift+Enter, Ctrl+H, Ctrl+'.
  int modifiers = 0;
  for (;;) {
    // The length tests leave a bare "Ctrl+" or "Shift+" as a name of its own. Prefixes stack in
    // any order, so Ctrl+Shift+Tab adds both bits to Tab's code.
    if (name.size() > 5 && sameName(name.substr(0, 5), "Ctrl+")) {
      modifiers |= rt::window::kKeyCtrl;
      name.remove_prefix(5);
    } else if (name.size() > 6 && sameName(name.substr(0, 6), "Shift+")) {
      modifiers |= rt::window::kKeyShift;
      name.remove_prefix(6);
    } else {
      break;
    }
  }
  for (const auto& k : kKeys)
    if (sameName(name, k.name)) return modifiers + k.code;
  if (modifiers != 0 && name.size() == 1) {
    // A letter, digit or punctuation key: the key that types it.
    const int key = rt::window::keyOfCharacter(static_cast<unsigned char>(name[0]));
    if (key == 0) return std::nullopt;
    return modifiers + key;
  }
  // A plain number is taken only without modifiers and only from 1 to 65535. Ctrl+13 gives
  // nullopt.
  if (const auto code = integerOf(name); modifiers == 0 && code && *code > 0 && *code < 0x10000)
    return static_cast<int>(*code);
  return std::nullopt;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace scenario
