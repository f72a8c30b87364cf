// The filter-expression language of views and reports.
//
//   (ORD:followup = '' and ord:active = 'Yes')
//   INSTRING('SMI', UPPER(CUS:LASTNAME), 1, 1) <> 0
//
// An expression is compiled once against a Scope, which turns each name into an Operand.
// Operands read their value when the expression is evaluated, so an expression always sees
// the record buffers as they are at that moment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt::expr {

struct Value {
  enum class Kind { Text, Number, Date };
  Kind kind = Kind::Text;
  std::string text;         // Kind::Text
  std::int64_t number = 0;  // Kind::Number; Kind::Date holds the day number, 0 = no date

  static Value ofText(std::string t) { return {Kind::Text, std::move(t), 0}; }
  static Value ofNumber(std::int64_t n) { return {Kind::Number, {}, n}; }
  static Value ofDate(std::int64_t day) { return {Kind::Date, {}, day}; }
};

// One name of an expression, bound to where its value lives.
class Operand {
 public:
  virtual ~Operand() = default;
  virtual Value read() const = 0;
  // Where the value comes from, for an operand that reads a field of a record buffer: the
  // buffer and the field's number. False for any other operand.
  virtual bool source(const void** record, int* field) const {
    (void)record;
    (void)field;
    return false;
  }
};

// A term `name = constant` that every value the expression accepts satisfies.
struct Equality {
  const Operand* operand;
  Value constant;
};

// A term comparing a name with a constant that every value the expression accepts satisfies;
// one written `constant op name` comes turned round (`'' < d` as `d > ''`).
struct Comparison {
  enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
  const Operand* operand;
  Op op;
  Value constant;
};

// A term `name = name` or `name <> name` that every value the expression accepts satisfies.
struct NameComparison {
  const Operand* left;
  const Operand* right;
  bool equal;  // `=`; otherwise `<>`
};

// Resolves the names an expression uses (field names with prefix, memo names, bound names).
class Scope {
 public:
  virtual ~Scope() = default;
  // The operand for `name` as written in the expression (any case); null when unknown.
  virtual std::unique_ptr<Operand> find(std::string_view name) const = 0;
};

struct Node;  // the parsed form; private to the implementation

class Expression {
 public:
  Expression();
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // Parses `text` and binds its names through `scope`. On failure returns false, leaves the
  // expression empty and describes the fault in `error` (for the "View Open Error" message).
  bool compile(std::string_view text, const Scope& scope, std::string* error);

  bool empty() const;
  // The terms of the form `name = constant` among the expression's top-level ANDs (or the
  // expression itself), so that a reader can look up only the rows they allow.
  std::vector<Equality> equalities() const;
  // True when equalities() is the whole expression: one `name = constant`, or only such terms
  // joined by AND. A reader that makes sure of every one of those terms need not evaluate it.
  bool onlyEqualities() const;
  // The terms comparing a name with a constant, by any comparison, among the same top-level
  // ANDs: a reader that makes sure of termCount() of them need not evaluate the expression.
  std::vector<Comparison> comparisons() const;
  // The terms of the form `name = name` or `name <> name` among the same top-level ANDs.
  std::vector<NameComparison> nameComparisons() const;
  // How many terms the top-level AND joins (1 for a single term; 0 when empty or an OR): a
  // reader that makes sure of as many terms need not evaluate the expression.
  std::size_t termCount() const;
  Value evaluate() const;
  // True when the value is a non-zero number or date, or a text that is not blank.
  bool test() const;

 private:
  std::unique_ptr<Node> root_;
};

// `text` as a quoted text of the language, inner quotes doubled: O'Brien -> 'O''Brien'.
// Expressions built from what the user typed quote it with this.
std::string quoteText(std::string_view text);

}  // namespace rt::expr
