#include "scenario_runner/script.h"

#include <array>
#include <cctype>
#include <charconv>

#include "runtime/date.h"
#include "runtime/store/layout.h"
#include "runtime/window/window.h"

namespace scenario {

namespace {

using rt::store::sameName;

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
        if (!closed) {
          *error = "a text in quotes is not closed";
          return false;
        }
        quotedPart = true;
        if (sawEquals) {
          value += inner;
          if (value.size() == inner.size()) valueQuoted = true;
        } else {
          raw += inner;
        }
        continue;
      }
      const char c = line[at++];
      if (c == '=' && !sawEquals && !quotedPart && !raw.empty()) {
        sawEquals = true;
        continue;
      }
      if (sawEquals) {
        value += c;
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

bool isBare(const Arg& a) { return !a.quoted && !a.hasKey; }
bool isQuoted(const Arg& a) { return a.quoted && !a.hasKey; }
bool isInteger(const Arg& a) { return isBare(a) && integerOf(a.text).has_value(); }
bool isWord(const Arg& a, std::string_view w) { return isBare(a) && sameName(a.text, w); }
// A use name or a toolbar button's text.
bool isTarget(const Arg& a) { return isUseName(a) || isQuoted(a); }

// Why the command's words do not fit its verb, or empty.
std::string checkSyntax(const Command& c) {
  const auto& a = c.args;
  const std::size_t n = a.size();
  const std::string& v = c.verb;
  auto need = [&](bool ok, const char* form) {
    return ok ? std::string() : "use: " + std::string(form);
  };
  auto allQuoted = [&](std::size_t from) {
    for (std::size_t i = from; i < n; ++i)
      if (!isQuoted(a[i])) return false;
    return true;
  };
  auto allAssignments = [&](std::size_t from) {
    if (n <= from) return false;
    for (std::size_t i = from; i < n; ++i)
      if (!a[i].hasKey || a[i].key.empty()) return false;
    return true;
  };
  if (v == "today") return need(n == 1 && isBare(a[0]) && isoDay(a[0].text), "today 2024-03-14");
  if (v == "time") return need(n == 1 && isBare(a[0]) && isoTime(a[0].text), "time 23:59:58");
  if (v == "insert")
    return need(n >= 2 && isBare(a[0]) && allAssignments(1), "insert LABEL FIELD=VALUE ...");
  if (v == "start" || v == "close" || v == "exit" || v == "maximize" || v == "minimize" ||
      v == "restore")
    return need(n == 0, v.c_str());
  if (v == "press") return need(n == 1 && isTarget(a[0]), "press ?USE | press \"toolbar text\"");
  if (v == "window")
    return need((n == 1 || (n == 2 && isInteger(a[1]) && *integerOf(a[1].text) >= 1)) &&
                    isBare(a[0]) && !isUseName(a[0]),
                "window PROCEDURE [N]");
  if (v == "type") return need(n == 2 && isUseName(a[0]) && isQuoted(a[1]), "type ?USE \"text\"");
  if (v == "key")
    return need(n == 2 && isUseName(a[0]) &&
                    (isQuoted(a[1]) ? !a[1].text.empty() : isBare(a[1]) && keyByName(a[1].text)),
                "key ?USE \"text\" | key ?USE Backspace|Enter|Ctrl+H|...|NUMBER");
  if (v == "tab" || v == "select" || v == "dblclick")
    return need(n == 2 && isUseName(a[0]) && isInteger(a[1]) && *integerOf(a[1].text) >= 1,
                (v + " ?USE N").c_str());
  if (v == "answer")
    return need(n == 1 && isBare(a[0]) && buttonByName(a[0].text),
                "answer Yes|No|OK|Cancel|Abort|Retry|Ignore");
  if (v == "calendar")
    return need(n == 1 && isBare(a[0]) && (isoDay(a[0].text) || isWord(a[0], "cancel")),
                "calendar 2024-02-01 | calendar cancel");
  if (v == "choose")
    return need(n == 1 && (isQuoted(a[0]) || isWord(a[0], "cancel")),
                "choose \"file\" | choose cancel");
  if (v == "write")
    return need(n == 2 && !a[0].hasKey && !a[0].text.empty() && isQuoted(a[1]),
                "write NAME \"line|line\"");
  if (v == "wait") return need(n == 1 && isBare(a[0]) && hundredthsOf(a[0].text), "wait SECONDS");
  if (v == "move" || v == "resize")
    return need(n == 2 && isInteger(a[0]) && isInteger(a[1]), (v + " X Y").c_str());

  if (v == "expect message")
    return need((n == 1 || n == 2) && allQuoted(0), "expect message \"TITLE\" [\"TEXT\"]");
  if (v == "expect nomessage" || v == "expect ended") return need(n == 0, v.c_str());
  if (v == "expect calendar")
    return need(n == 2 && isQuoted(a[0]) && isBare(a[1]) && isoDay(a[1].text),
                "expect calendar \"TITLE\" 2024-06-10");
  if (v == "expect window")
    return need((n == 1 && isBare(a[0])) || (n == 2 && isBare(a[0]) && isQuoted(a[1])),
                "expect window PROCEDURE [\"TITLE\"]");
  if (v == "expect closed") return need(n == 1 && isBare(a[0]), "expect closed PROCEDURE");
  if (v == "expect rows")
    return need(n == 2 && isUseName(a[0]) && isInteger(a[1]), "expect rows ?USE N");
  if (v == "expect row")
    return need(n >= 3 && isUseName(a[0]) && isInteger(a[1]) && allQuoted(2),
                "expect row ?USE N \"cell\" ...");
  if (v == "expect value")
    return need(n == 2 && isUseName(a[0]) && isQuoted(a[1]), "expect value ?USE \"text\"");
  if (v == "expect hidden" || v == "expect shown" || v == "expect enabled" ||
      v == "expect disabled") {
    bool targets = n >= 1;
    for (const Arg& t : a) targets = targets && isTarget(t);
    return need(targets, (v + " ?USE|\"toolbar text\" ...").c_str());
  }
  if (v == "expect wallpaper") return need(n == 1 && isQuoted(a[0]), "expect wallpaper \"image\"");
  if (v == "expect status")
    return need(n == 2 && isInteger(a[0]) && *integerOf(a[0].text) >= 1 && isQuoted(a[1]),
                "expect status ZONE \"text\"");
  if (v == "expect record")
    return need(n >= 2 && isBare(a[0]) && allAssignments(1), "expect record LABEL FIELD=VALUE ...");
  if (v == "expect count")
    return need(n == 2 && isBare(a[0]) && isInteger(a[1]), "expect count LABEL N");
  if (v == "expect file" || v == "expect nofile") {
    bool names = n >= 1;
    for (const Arg& name : a) names = names && !name.hasKey && !name.text.empty();
    return need(names, (v + " NAME ...").c_str());
  }
  if (v == "expect ini")
    return need((n == 2 && isQuoted(a[0]) && isWord(a[1], "none")) ||
                    (n == 3 && isQuoted(a[0]) && isQuoted(a[1]) &&
                     (isQuoted(a[2]) || isWord(a[2], "none") || isWord(a[2], "any"))),
                "expect ini \"SECTION\" \"KEY\" \"VALUE\"|none|any | expect ini \"SECTION\" none");
  if (v == "expect procedures") return need(allQuoted(0), "expect procedures \"NAME\" ...");
  if (v == "expect position")
    return need((n == 2 || n == 4) && isInteger(a[0]) && isInteger(a[1]) &&
                    (n == 2 || (isInteger(a[2]) && isInteger(a[3]))),
                "expect position X Y [WIDTH HEIGHT]");
  return "unknown command \"" + v + "\"";
}

}  // namespace

Script parseScript(std::string name, std::string_view text, std::vector<std::string>* errors) {
  Script script;
  script.name = std::move(name);
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    Command command;
    command.line = lineNumber;
    std::vector<Arg> words;
    std::string error;
    if (!splitWords(line, &words, &command.source, &error)) {
      errors->push_back("line " + std::to_string(lineNumber) + ": " + error);
      continue;
    }
    if (words.empty()) continue;
    if (!isBare(words[0])) {
      errors->push_back("line " + std::to_string(lineNumber) + ": a command starts with its name");
      continue;
    }
    std::size_t first = 1;
    command.verb = words[0].text;
    if (command.verb == "expect") {
      if (words.size() < 2 || !isBare(words[1])) {
        errors->push_back("line " + std::to_string(lineNumber) + ": expect what?");
        continue;
      }
      command.verb += " " + words[1].text;
      first = 2;
    }
    command.args.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
    if (const std::string why = checkSyntax(command); !why.empty()) {
      errors->push_back("line " + std::to_string(lineNumber) + ": " + why);
      continue;
    }
    script.commands.push_back(std::move(command));
  }
  return script;
}

bool isUseName(const Arg& arg) {
  return !arg.quoted && !arg.hasKey && arg.text.size() > 1 && arg.text[0] == '?';
}

std::optional<long long> integerOf(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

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

std::string buttonName(rt::Button button) {
  for (const auto& b : kButtons)
    if (b.button == button) return b.name;
  return button == rt::kButtonNone ? "none"
                                   : "button " + std::to_string(static_cast<unsigned>(button));
}

std::optional<int> keyByName(std::string_view name) {
  for (const auto& k : kKeys)
    if (sameName(name, k.name)) return k.code;
  // Ctrl with a letter or digit: Ctrl+H.
  if (name.size() == 6 && sameName(name.substr(0, 5), "Ctrl+") &&
      std::isalnum(static_cast<unsigned char>(name[5])))
    return rt::window::kKeyCtrl + std::toupper(static_cast<unsigned char>(name[5]));
  if (const auto code = integerOf(name); code && *code > 0 && *code < 0x10000)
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
