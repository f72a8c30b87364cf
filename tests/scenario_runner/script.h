// A scenario file read into commands: one command a line, '#' starts a comment, texts in
// double quotes. The whole file is read and checked before anything runs, so that a mistake
// in line 40 does not show only after the program has run for 39 lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host.h"

namespace scenario {

// One word of a command. A word written FIELD=VALUE has a key; its value is the text after
// the '='. `quoted` tells a text in quotes ("Exit") from a bare word (Exit, ?OK, 12).
struct Arg {
  std::string text;
  bool quoted = false;
  std::string key;
  bool hasKey = false;
};

struct Command {
  int line = 0;
  std::string verb;  // "press", "expect value" ...
  std::vector<Arg> args;
  std::string source;  // the line as written, without its comment
};

// A scenario that cannot run on the desktop host says why in one comment line of its own:
//   # not on the desktop: REASON
// The runner's desktop mode (and the build, which registers no desktop test for it) skips it.
inline constexpr std::string_view kNotOnDesktop = "# not on the desktop:";

struct Script {
  std::string name;
  std::vector<Command> commands;
  std::string notOnDesktop;  // the reason the scenario does not run on the desktop; empty: it does
};

// Reads a scenario. Every line that cannot be read adds "line N: why" to `errors`.
Script parseScript(std::string name, std::string_view text, std::vector<std::string>* errors);

// The pieces of words, each checked by parseScript already.
bool isUseName(const Arg& arg);                      // ?OK, ?BROWSE:1
bool isBare(const Arg& arg);                         // a word, not in quotes, not FIELD=VALUE
bool isQuoted(const Arg& arg);                       // a text in quotes
bool isInteger(const Arg& arg);                      // a bare whole number
bool isWord(const Arg& arg, std::string_view word);  // that bare word, any case
bool isTarget(const Arg& arg);                       // a use name or a toolbar button's text
std::optional<long long> integerOf(std::string_view text);
// A decimal number of seconds ("2", "0.5") in hundredths.
std::optional<std::int64_t> hundredthsOf(std::string_view text);
// 2024-03-14 as a day number.
std::optional<std::int32_t> isoDay(std::string_view text);
// 23:59:58 or 23:59 as a time of day (hundredths since midnight plus one).
std::optional<std::int32_t> isoTime(std::string_view text);
// Yes, No, OK, Cancel, Abort, Retry, Ignore (any case).
std::optional<rt::Button> buttonByName(std::string_view name);
std::string buttonName(rt::Button button);
// A key by name (Backspace, Enter, Ctrl+H ...) or number; nullopt for anything else.
std::optional<int> keyByName(std::string_view name);

// A text in quotes, as a scenario writes it.
std::string quote(std::string_view text);

}  // namespace scenario
