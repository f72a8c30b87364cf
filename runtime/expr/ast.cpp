#include "runtime/expr/ast.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "runtime/clock.h"
#include "runtime/text.h"

namespace rt::expr {

namespace {

// Positions and lengths beyond any text; clamping to it keeps the index arithmetic of SUB and
// INSTRING free of overflow whatever numbers an expression hands them.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 40;

std::int64_t clampPosition(std::int64_t n) {
  return n < -kPositionLimit ? -kPositionLimit : n > kPositionLimit ? kPositionLimit : n;
}

int sign(std::int64_t a, std::int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

void makeText(Value& v) {
  if (v.kind == Value::Kind::Text) return;
  NumberText buf;
  v.text.assign(textOf(v, buf));
  v.kind = Value::Kind::Text;
  v.number = 0;
}

void upperInPlace(std::string& s) {
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {  // letters beyond ASCII need the full Unicode mapping
      s = rt::upper(s);
      return;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

// 1-based position of `sub` in `str`, trying start, start + step, ... ; 0 when not found.
std::int64_t inString(std::string_view sub, std::string_view str, std::int64_t step,
                      std::int64_t start) {
  const auto n = static_cast<std::int64_t>(str.size());
  const auto m = static_cast<std::int64_t>(sub.size());
  if (m == 0 || m > n || step == 0) return 0;
  const std::int64_t last = n - m + 1;  // the last position at which `sub` fits
  std::int64_t p = start;
  if (step == 1) {
    if (p < 1) p = 1;
    if (p > last) return 0;
    const std::size_t at = str.find(sub, static_cast<std::size_t>(p - 1));
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
  }
  if (step > 0) {
    if (p < 1) p += (1 - p + step - 1) / step * step;
    for (; p <= last; p += step) {
      if (std::memcmp(str.data() + p - 1, sub.data(), static_cast<std::size_t>(m)) == 0) return p;
    }
  } else {
    if (p > last) p -= (p - last - step - 1) / -step * -step;
    for (; p >= 1; p += step) {
      if (std::memcmp(str.data() + p - 1, sub.data(), static_cast<std::size_t>(m)) == 0) return p;
    }
  }
  return 0;
}

}  // namespace

std::string_view textOf(const Value& v, NumberText& buf) {
  if (v.kind == Value::Kind::Text) return v.text;
  const auto r = std::to_chars(buf.chars, buf.chars + sizeof buf.chars, v.number);
  return {buf.chars, static_cast<std::size_t>(r.ptr - buf.chars)};
}

bool textNumber(std::string_view t, std::int64_t* n) {
  t = rt::clip(t);
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  t.remove_prefix(i);
  if (t.empty()) {
    *n = 0;
    return true;
  }
  const bool negative = t.front() == '-';
  if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return false;
  std::uint64_t u = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), u);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (u > kMax + (negative ? 1 : 0)) return false;
  *n = static_cast<std::int64_t>(negative ? 0 - u : u);
  return true;
}

std::int64_t numberOf(const Value& v) {
  if (v.kind != Value::Kind::Text) return v.number;
  std::int64_t n = 0;
  return textNumber(v.text, &n) ? n : 0;
}

int compareValues(const Value& a, const Value& b) {
  const bool aText = a.kind == Value::Kind::Text;
  const bool bText = b.kind == Value::Kind::Text;
  if (aText && bText) return rt::compareText(a.text, b.text);
  if (!aText && !bText) return sign(a.number, b.number);
  // A text against a number or date: numerically when the text is a number or blank (so a
  // date with no date equals '' and a real date is greater), else as texts.
  const Value& t = aText ? a : b;
  const Value& d = aText ? b : a;
  std::int64_t tn = 0;
  int c;
  if (textNumber(t.text, &tn)) {
    c = sign(tn, d.number);
  } else {
    NumberText buf;
    c = rt::compareText(t.text, textOf(d, buf));
  }
  return aText ? c : -c;
}

bool truthy(const Value& v) {
  if (v.kind == Value::Kind::Text) return !rt::clip(v.text).empty();
  return v.number != 0;
}

void CompareNode::eval(Result& out) const {
  Result l, r;
  left->eval(l);
  right->eval(r);
  const int c = compareValues(l.get(), r.get());
  bool yes = false;
  switch (op) {
    case CompareOp::Eq:
      yes = c == 0;
      break;
    case CompareOp::Ne:
      yes = c != 0;
      break;
    case CompareOp::Lt:
      yes = c < 0;
      break;
    case CompareOp::Gt:
      yes = c > 0;
      break;
    case CompareOp::Le:
      yes = c <= 0;
      break;
    case CompareOp::Ge:
      yes = c >= 0;
      break;
  }
  out.setNumber(yes ? 1 : 0);
}

void ArithNode::eval(Result& out) const {
  Result l, r;
  left->eval(l);
  right->eval(r);
  const Value& a = l.get();
  const Value& b = r.get();
  // Wraps instead of overflowing: a filter never sees such numbers, and no input may crash it.
  const auto x = static_cast<std::uint64_t>(numberOf(a));
  const auto y = static_cast<std::uint64_t>(numberOf(b));
  const auto n = static_cast<std::int64_t>(minus ? x - y : x + y);
  const bool aDate = a.kind == Value::Kind::Date;
  const bool bDate = b.kind == Value::Kind::Date;
  // A date moved by a number of days stays a date; the difference of two dates is a number.
  const bool date = minus ? (aDate && !bDate) : (aDate != bDate);
  if (date) {
    out.setDate(n);
  } else {
    out.setNumber(n);
  }
}

void NegateNode::eval(Result& out) const {
  child->eval(out);
  out.setNumber(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(numberOf(out.get()))));
}

void NotNode::eval(Result& out) const {
  child->eval(out);
  out.setNumber(truthy(out.get()) ? 0 : 1);
}

void LogicNode::eval(Result& out) const {
  for (const NodePtr& term : terms) {
    Result r;
    term->eval(r);
    const bool v = truthy(r.get());
    if (v != isAnd) {  // settled: a false term of AND, a true term of OR
      out.setNumber(v ? 1 : 0);
      return;
    }
  }
  out.setNumber(isAnd ? 1 : 0);
}

void CallNode::eval(Result& out) const {
  switch (fn) {
    case Function::Today:
      out.setDate(rt::today());
      return;
    case Function::Upper: {
      args[0]->eval(out);
      Value& v = out.own();
      makeText(v);
      upperInPlace(v.text);
      return;
    }
    case Function::Clip: {
      args[0]->eval(out);
      Value& v = out.own();
      makeText(v);
      v.text.resize(rt::clip(v.text).size());
      return;
    }
    case Function::Sub: {
      Result startArg, lengthArg;
      args[0]->eval(out);
      args[1]->eval(startArg);
      args[2]->eval(lengthArg);
      const std::int64_t start = clampPosition(numberOf(startArg.get()));
      const std::int64_t length = clampPosition(numberOf(lengthArg.get()));
      Value& v = out.own();
      makeText(v);
      // Positions start .. start + length - 1, as far as they fall inside the text.
      const auto n = static_cast<std::int64_t>(v.text.size());
      const std::int64_t from = start < 1 ? 1 : start;
      const std::int64_t to = start + length > n + 1 ? n + 1 : start + length;  // exclusive
      if (length <= 0 || to <= from) {
        v.text.clear();
      } else {
        v.text.erase(static_cast<std::size_t>(to - 1));
        v.text.erase(0, static_cast<std::size_t>(from - 1));
      }
      return;
    }
    case Function::InString: {
      Result sub, str, step, start;
      args[0]->eval(sub);
      args[1]->eval(str);
      args[2]->eval(step);
      args[3]->eval(start);
      NumberText subBuf, strBuf;
      out.setNumber(inString(textOf(sub.get(), subBuf), textOf(str.get(), strBuf),
                             clampPosition(numberOf(step.get())),
                             clampPosition(numberOf(start.get()))));
      return;
    }
  }
}

}  // namespace rt::expr
