// The parsed form of an expression and how it evaluates.
//
// Evaluation writes into a Result, which either refers to a constant held by the tree or owns
// a value of its own; constants are therefore never copied, and functions such as UPPER and
// CLIP change the value they were handed in place instead of building new ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/expr/expression.h"

namespace rt::expr {

class Result {
 public:
  const Value& get() const { return ref_ ? *ref_ : own_; }
  void refer(const Value& v) { ref_ = &v; }
  void set(Value&& v) {
    ref_ = nullptr;
    own_ = std::move(v);
  }
  void setNumber(std::int64_t n) { setScalar(Value::Kind::Number, n); }
  void setDate(std::int64_t day) { setScalar(Value::Kind::Date, day); }
  // The value as this result's own, ready to be changed in place.
  Value& own() {
    if (ref_) {
      own_ = *ref_;
      ref_ = nullptr;
    }
    return own_;
  }
  Value release() && { return ref_ ? *ref_ : std::move(own_); }

 private:
  void setScalar(Value::Kind k, std::int64_t n) {
    ref_ = nullptr;
    own_.kind = k;
    own_.text.clear();
    own_.number = n;
  }

  const Value* ref_ = nullptr;
  Value own_;
};

// Room for a whole number written out in decimal.
struct NumberText {
  char chars[24];
};

// The text of a value: texts as they are, numbers and dates as their decimal digits (written
// into `buf`, so nothing is allocated).
std::string_view textOf(const Value& v, NumberText& buf);
// The whole number a text holds (blanks around it allowed); a blank text holds 0.
bool textNumber(std::string_view t, std::int64_t* n);
// The number of a value: numbers and dates as they are, texts by textNumber (else 0).
std::int64_t numberOf(const Value& v);
// -1, 0 or 1.
int compareValues(const Value& a, const Value& b);
// A non-zero number or date, or a text that is not blank.
bool truthy(const Value& v);

struct Node {
  virtual ~Node() = default;
  virtual void eval(Result& out) const = 0;
  int height = 1;  // levels of nodes from here down; bounds the evaluator's recursion
};

using NodePtr = std::unique_ptr<Node>;

struct ConstantNode : Node {
  explicit ConstantNode(Value v) : value(std::move(v)) {}
  void eval(Result& out) const override { out.refer(value); }
  Value value;
};

struct OperandNode : Node {
  explicit OperandNode(std::unique_ptr<Operand> o) : operand(std::move(o)) {}
  void eval(Result& out) const override { out.set(operand->read()); }
  std::unique_ptr<Operand> operand;
};

enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

struct CompareNode : Node {
  void eval(Result& out) const override;
  CompareOp op = CompareOp::Eq;
  NodePtr left, right;
};

struct ArithNode : Node {
  void eval(Result& out) const override;
  bool minus = false;
  NodePtr left, right;
};

struct NegateNode : Node {
  void eval(Result& out) const override;
  NodePtr child;
};

struct NotNode : Node {
  void eval(Result& out) const override;
  NodePtr child;
};

// A run of ANDs or of ORs, kept flat so long runs do not make the tree deep.
struct LogicNode : Node {
  void eval(Result& out) const override;
  bool isAnd = true;
  std::vector<NodePtr> terms;
};

enum class Function { Today, Upper, Clip, Sub, InString };

struct CallNode : Node {
  void eval(Result& out) const override;
  Function fn = Function::Today;
  std::vector<NodePtr> args;
};

}  // namespace rt::expr
