// Tokens of the filter-expression language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::expr {

enum class Tok {
  End,
  Number,  // whole number
  Text,    // quoted text; `text` holds it with '' turned into '
  Name,    // field, memo, bound or function name, as written
  LParen,
  RParen,
  Comma,
  Plus,
  Minus,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  And,
  Or,
  Not,
  Error  // `text` describes the fault
};

struct Token {
  Tok kind = Tok::End;
  std::size_t pos = 0;        // byte offset of the token in the expression
  std::string_view spelling;  // the token as written
  std::string text;           // Tok::Text: the text; Tok::Error: what is wrong
  std::int64_t number = 0;    // Tok::Number
};

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}
  Token next();

 private:
  Token error(std::size_t pos, std::string what);

  std::string_view src_;
  std::size_t at_ = 0;
};

}  // namespace rt::expr
