/*
 * Reads a structure's statement text and checks the frame every structure shares. parse() cuts the
 * text into lines, tokenize() splits each line into words and quoted texts, and anyStatement()
 * takes the module statement itself and hands every later statement to the derived parser's
 * statement(). After the last line, finish() lets the derived parser blame a structure left open.
 * The helpers below let derived parsers read numbers and colours and word their messages alike.
 */
#include "runtime/structure_text.h"

#include <limits>
#include <utility>

namespace rt::structure_text {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool tokenize(std::string_view line, std::vector<Token>* tokens, std::string* why) {
  tokens->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (isSpace(line[i])) {
      ++i;
      continue;
    }
    // A '#' outside quotes ends the line; inside quotes the loop below keeps it as text.
    if (line[i] == '#') break;
    Token t;
    if (line[i] == '"') {
      t.quoted = true;
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          t.text += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          t.text += '"';
          ++i;
        } else {
          closed = true;
          ++i;
          break;
        }
      }
      if (!closed) {
        *why = "a quoted text has no closing quote";
        return false;
      }
      // After the closing quote only a blank, a '#' or the line's end may follow, so `"a"b` fails
      // here.
      if (i < line.size() && !isSpace(line[i]) && line[i] != '#') {
        *why = "a quoted text must be followed by a space";
        return false;
      }
    } else {
      for (; i < line.size() && !isSpace(line[i]) && line[i] != '#'; ++i) {
        // A quote inside a word, as in `a"b`, is an error rather than the start of a quoted text.
        if (line[i] == '"') {
          *why = "a quote inside the word \"" + t.text + "\"";
          return false;
        }
        t.text += line[i];
      }
    }
    tokens->push_back(std::move(t));
  }
  return true;
}

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool parseInt(std::string_view s, int* value) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // The bound is one above INT_MAX so that "-2147483648" passes the loop; being checked at each
    // digit, v cannot overflow. "2147483648" without a sign passes here and is refused below.
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  *value = static_cast<int>(v);
  return true;
}

bool parseHexColor(std::string_view s, int* value) {
  // "1F1F1FH" and "1F1F1F" both give 0x1F1F1F; a lone "H" leaves nothing and fails.
  if (!s.empty() && (s.back() == 'H' || s.back() == 'h')) s.remove_suffix(1);
  if (s.empty()) return false;
  int v = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return false;
    v = v * 16 + d;
    if (v > 0xFFFFFF) return false;  // checked at each digit, so it cannot overflow
  }
  *value = v;
  return true;
}

bool wrongCount(std::string_view word, std::string_view wants, std::string* why) {
  *why = quote(word) + " takes " + std::string(wants);
  return false;
}

bool number(const Token& t, int* value, std::string* why) {
  if (!t.quoted && parseInt(t.text, value)) return true;
  *why = quote(t.text) + " is not a number";
  return false;
}

bool text(const std::vector<Token>& t, std::string* value, std::string* why) {
  // For `title "A b"`, the two tokens set *value to A b, without the quotes.
  if (t.size() != 2) return wrongCount(t[0].text, "one text", why);
  *value = t[1].text;
  return true;
}

bool StatementParser::parse(std::string_view text, std::string* error) {
  std::vector<Token> tokens;
  std::string why;
  line_ = 0;
  // A text ending in '\n' counts no empty last line: for "module x\n", pos becomes the text's size
  // and the loop ends with line_ at 1.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++line_;
    if (!tokenize(text.substr(pos, end - pos), &tokens, &why) ||
        (!tokens.empty() && !anyStatement(tokens, &why))) {
      // errorLine_, when a derived parser set it, points at an earlier line than the one being
      // read.
      if (error) *error = "line " + std::to_string(errorLine_ ? errorLine_ : line_) + ": " + why;
      return false;
    }
    pos = end + 1;
  }
  int errorLine = line_ > 0 ? line_ : 1;
  if (module_.empty()) {
    why = "the text has no module statement";
  } else if (finish(&errorLine, &why)) {
    return true;
  }
  if (error) *error = "line " + std::to_string(errorLine) + ": " + why;
  return false;
}

bool StatementParser::anyStatement(const std::vector<Token>& t, std::string* why) {
  if (t[0].quoted) {
    *why = "a statement starts with a word, not the text " + quote(t[0].text);
    return false;
  }
  if (t[0].text == "module") return moduleStatement(t, why);
  if (module_.empty()) {
    *why = "the text must start with a module statement";
    return false;
  }
  return statement(t, why);
}

bool StatementParser::moduleStatement(const std::vector<Token>& t, std::string* why) {
  if (!module_.empty()) {
    *why = "module repeated";
    return false;
  }
  if (t.size() != 2) return wrongCount("module", "one module key", why);
  // An empty expectedModule_ accepts any key; otherwise a mismatch is reported, even for an empty
  // key.
  if (!expectedModule_.empty() && t[1].text != expectedModule_) {
    *why = "module " + quote(t[1].text) + " where " + quote(expectedModule_) + " was expected";
    return false;
  }
  if (t[1].text.empty()) {
    *why = "the module key is empty";
    return false;
  }
  module_ = t[1].text;
  return true;
}

}  // namespace rt::structure_text
