// The statement text that window and report structures are written in: one statement a line,
// words and quoted texts (`""` inside quotes is one `"`), `#` to the end of a line a comment.
// Plain functions and a parser base of no shared state: any thread may use its own parser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::structure_text {

struct Token {
  std::string text;
  bool quoted = false;
};

// Splits one line into words and quoted texts, dropping a comment. A quoted text must stand
// apart from its neighbours, so that `"a"b` or `a"b"` is reported rather than guessed at.
bool tokenize(std::string_view line, std::vector<Token>* tokens, std::string* why);

// `s` in double quotes, as messages show a word.
std::string quote(std::string_view s);

// A decimal int, optionally negative; false when it is not one or does not fit.
bool parseInt(std::string_view s, int* value);

// A blue-green-red number in hex, with or without the trailing H ("1F1F1FH").
bool parseHexColor(std::string_view s, int* value);

// Sets *why to "\"word\" takes wants" and returns false.
bool wrongCount(std::string_view word, std::string_view wants, std::string* why);

// A number that is a word, not a quoted text; else *why says it is not a number.
bool number(const Token& t, int* value, std::string* why);

// A statement of one value: `word value`.
bool text(const std::vector<Token>& t, std::string* value, std::string* why);

// Reads a module's text line by line into the statements of a derived parser, which says what
// each statement of its kind of structure means. The text starts with `module KEY` (KEY must be
// `expectedModule` when that is given); every statement starts with a word. Errors come back as
// "line N: what".
class StatementParser {
 public:
  explicit StatementParser(std::string_view expectedModule) : expectedModule_(expectedModule) {}
  virtual ~StatementParser() = default;

  // False, with *error set when `error` is given, at the first line that does not read.
  bool parse(std::string_view text, std::string* error);

 protected:
  // One statement after the module statement; false with *why set when it is wrong.
  virtual bool statement(const std::vector<Token>& t, std::string* why) = 0;
  // After the last line: false, with the line to blame, when the text left a structure open.
  virtual bool finish(int* errorLine, std::string* why) = 0;

  const std::string& module() const { return module_; }

  int line_ = 0;       // the line being read, from 1
  int errorLine_ = 0;  // where a failed check points, when not the current line

 private:
  bool anyStatement(const std::vector<Token>& t, std::string* why);
  bool moduleStatement(const std::vector<Token>& t, std::string* why);

  std::string expectedModule_;
  std::string module_;
};

}  // namespace rt::structure_text
