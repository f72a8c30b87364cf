/*
 * Splits a filter expression into tokens on demand. Each next() skips blanks, then reads one
 * quoted text, whole number, name, keyword or operator, and records its byte offset and its
 * spelling as a view into the source, so the source must outlive the tokens. The first fault
 * yields an Error token and moves to the end, so every later call returns End.
 */
#include "runtime/expr/lexer.h"

#include <limits>

namespace rt::expr {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Prefixed names (ORD:followup, glo:exname) keep their colon inside the one name.
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == ':'; }

// Only the left side has its case folded: lowercase ASCII letters of a are raised, so b must be
// given in capitals, and "and" or "And" match "AND".
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

// Jumping to the end stops the scan: after an Error token every call to next() yields End, so a
// parser sees one fault and no tokens after it.
Token Lexer::error(std::size_t pos, std::string what) {
  Token t;
  t.kind = Tok::Error;
  t.pos = pos;
  t.text = std::move(what);
  at_ = src_.size();
  return t;
}

Token Lexer::next() {
  while (at_ < src_.size() && isSpace(src_[at_])) ++at_;
  Token t;
  t.pos = at_;
  if (at_ >= src_.size()) {
    t.kind = Tok::End;
    return t;
  }
  const std::size_t start = at_;
  const char c = src_[at_];

  // A doubled quote inside the text stands for one quote: 'O''Brien' gives the text O'Brien, while
  // spelling keeps all ten characters with their quotes.
  if (c == '\'') {
    ++at_;
    for (;;) {
      if (at_ >= src_.size()) return error(start, "text without its closing quote");
      if (src_[at_] == '\'') {
        if (at_ + 1 < src_.size() && src_[at_ + 1] == '\'') {
          t.text += '\'';
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      t.text += src_[at_++];
    }
    t.kind = Tok::Text;
    t.spelling = src_.substr(start, at_ - start);
    return t;
  }

  // Numbers are unsigned and whole: a leading minus is its own Minus token, and a '.' stops the
  // number and then fails as an unexpected character.
  if (isDigit(c)) {
    std::int64_t n = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    while (at_ < src_.size() && isDigit(src_[at_])) {
      const int d = src_[at_] - '0';
      // Keeps n * 10 + d within the maximum without overflowing: 9223372036854775807 is accepted,
      // but 9223372036854775808 fails when n is 922337203685477580 and d is 8, since (max - 8) /
      // 10 is 922337203685477579.
      if (n > (kMax - d) / 10) return error(start, "number too large");
      n = n * 10 + d;
      ++at_;
    }
    t.kind = Tok::Number;
    t.number = n;
    t.spelling = src_.substr(start, at_ - start);
    return t;
  }

  // A name must start with a letter or underscore, so 12ab lexes as the number 12 followed by the
  // name ab.
  if (isLetter(c)) {
    while (at_ < src_.size() && isNameChar(src_[at_])) ++at_;
    t.spelling = src_.substr(start, at_ - start);
    if (sameWord(t.spelling, "AND")) {
      t.kind = Tok::And;
    } else if (sameWord(t.spelling, "OR")) {
      t.kind = Tok::Or;
    } else if (sameWord(t.spelling, "NOT")) {
      t.kind = Tok::Not;
    } else {
      t.kind = Tok::Name;
    }
    return t;
  }

  // Operators take one character except '<>', '<=' and '>='; '=<' lexes as Eq followed by Lt.
  ++at_;
  switch (c) {
    case '(':
      t.kind = Tok::LParen;
      break;
    case ')':
      t.kind = Tok::RParen;
      break;
    case ',':
      t.kind = Tok::Comma;
      break;
    case '+':
      t.kind = Tok::Plus;
      break;
    case '-':
      t.kind = Tok::Minus;
      break;
    case '=':
      t.kind = Tok::Eq;
      break;
    case '<':
      t.kind = Tok::Lt;
      if (at_ < src_.size() && src_[at_] == '>') {
        t.kind = Tok::Ne;
        ++at_;
      } else if (at_ < src_.size() && src_[at_] == '=') {
        t.kind = Tok::Le;
        ++at_;
      }
      break;
    case '>':
      t.kind = Tok::Gt;
      if (at_ < src_.size() && src_[at_] == '=') {
        t.kind = Tok::Ge;
        ++at_;
      }
      break;
    default: {
      const auto u = static_cast<unsigned char>(c);
      std::string what = "unexpected character ";
      // Printable ASCII is shown in quotes; any other byte is shown as two hex digits, so byte
      // 0xE9 gives 0xE9 (14 picks 'E', 9 picks '9').
      if (u >= 0x20 && u < 0x7F) {
        what += '\'';
        what += c;
        what += '\'';
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        what += "0x";
        what += kHex[u >> 4];
        what += kHex[u & 15];
      }
      return error(start, std::move(what));
    }
  }
  t.spelling = src_.substr(start, at_ - start);
  return t;
}

}  // namespace rt::expr
