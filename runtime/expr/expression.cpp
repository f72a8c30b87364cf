#include "runtime/expr/expression.h"

// The language, loosest binding first:
//
//   or      := and { OR and }
//   and     := not { AND not }
//   not     := NOT not | compare              NOT a = b means NOT (a = b)
//   compare := sum [ (= <> < > <= >=) sum ]   one comparison; chains are refused
//   sum     := unary { (+ | -) unary }
//   unary   := - unary | primary
//   primary := number | 'text' | ( or ) | FUNCTION ( args ) | name
//
// Keywords and function names are matched in any case; names go to the Scope as written.
// Values are texts, whole numbers and dates (day numbers). Texts compare blank padded with
// case significant. A text against a number or date compares numerically when the text holds
// a whole number or is blank (blank = 0, so a date with no date equals '' and every real date
// is greater), otherwise as texts with the number written in decimal. Date +/- number is a
// date, date - date a number of days; a text in a sum counts as its number (0 if none).
// Comparisons, AND, OR and NOT give 1 or 0.
//
// Functions: TODAY() the clock's date; UPPER(x), CLIP(x) as text; SUB(s, start, length) the
// bytes at positions start .. start + length - 1 that lie within s; INSTRING(sub, s, step,
// start) the first of the positions start, start + step, ... (downwards for a negative step)
// at which sub stands in s, 0 when none does (and for an empty sub or a step of 0).

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "runtime/expr/ast.h"
#include "runtime/expr/lexer.h"

namespace rt::expr {

namespace {

// Bounds on how deep input may nest (parentheses, NOT, unary minus, calls) and how tall the
// tree may grow, so neither the parser nor the evaluator can run out of stack.
constexpr int kMaxNesting = 100;
constexpr int kMaxHeight = 200;

struct FunctionInfo {
  std::string_view name;  // upper case
  Function fn;
  std::size_t arity;
};

constexpr FunctionInfo kFunctions[] = {
    {"TODAY", Function::Today, 0}, {"UPPER", Function::Upper, 1},       {"CLIP", Function::Clip, 1},
    {"SUB", Function::Sub, 3},     {"INSTRING", Function::InString, 4},
};

const FunctionInfo* findFunction(std::string_view name) {
  for (const FunctionInfo& f : kFunctions) {
    if (f.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      same = c == f.name[i];
    }
    if (same) return &f;
  }
  return nullptr;
}

bool compareOp(Tok t, CompareOp* op) {
  switch (t) {
    case Tok::Eq:
      *op = CompareOp::Eq;
      return true;
    case Tok::Ne:
      *op = CompareOp::Ne;
      return true;
    case Tok::Lt:
      *op = CompareOp::Lt;
      return true;
    case Tok::Gt:
      *op = CompareOp::Gt;
      return true;
    case Tok::Le:
      *op = CompareOp::Le;
      return true;
    case Tok::Ge:
      *op = CompareOp::Ge;
      return true;
    default:
      return false;
  }
}

class Parser {
 public:
  Parser(std::string_view src, const Scope& scope) : lex_(src), scope_(scope) { advance(); }

  NodePtr parseAll() {
    if (tok_.kind == Tok::End) return fail(tok_.pos, "the expression is empty");
    NodePtr n = parseOr();
    if (!n || !error_.empty()) return nullptr;
    if (tok_.kind == Tok::RParen) return fail(tok_.pos, "')' without a matching '('");
    if (tok_.kind != Tok::End) {
      return fail(tok_.pos, "unexpected " + describe(tok_) + " after the end of the expression");
    }
    return n;
  }

  const std::string& error() const { return error_; }

 private:
  // Counts one level of nesting for as long as it lives.
  struct Nest {
    explicit Nest(int& depth) : depth_(++depth) {}
    ~Nest() { --depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    int& depth_;
  };

  void advance() {
    tok_ = lex_.next();
    if (tok_.kind == Tok::Error) fail(tok_.pos, tok_.text);
  }

  // Keeps the first fault only: later ones follow from it.
  NodePtr fail(std::size_t pos, const std::string& what) {
    if (error_.empty()) error_ = "position " + std::to_string(pos + 1) + ": " + what;
    return nullptr;
  }

  bool tooDeep(std::size_t pos) {
    if (depth_ <= kMaxNesting) return false;
    fail(pos, "the expression nests deeper than " + std::to_string(kMaxNesting) + " levels");
    return true;
  }

  NodePtr finish(NodePtr n, int childHeight, std::size_t pos) {
    n->height = childHeight + 1;
    if (n->height > kMaxHeight) return fail(pos, "the expression is too long or nests too deeply");
    return n;
  }

  static std::string describe(const Token& t) {
    if (t.kind == Tok::End) return "end of the expression";
    return "'" + std::string(t.spelling) + "'";
  }

  NodePtr parseOr() { return parseLogic(false); }

  NodePtr parseLogic(bool isAnd) {
    const Tok joiner = isAnd ? Tok::And : Tok::Or;
    NodePtr first = isAnd ? parseNot() : parseLogic(true);
    if (!first || tok_.kind != joiner) return first;
    const std::size_t pos = tok_.pos;
    auto node = std::make_unique<LogicNode>();
    node->isAnd = isAnd;
    int height = first->height;
    node->terms.push_back(std::move(first));
    while (tok_.kind == joiner) {
      advance();
      NodePtr term = isAnd ? parseNot() : parseLogic(true);
      if (!term) return nullptr;
      if (term->height > height) height = term->height;
      node->terms.push_back(std::move(term));
    }
    return finish(std::move(node), height, pos);
  }

  NodePtr parseNot() {
    if (tok_.kind != Tok::Not) return parseCompare();
    const std::size_t pos = tok_.pos;
    advance();
    Nest nest(depth_);
    if (tooDeep(pos)) return nullptr;
    auto node = std::make_unique<NotNode>();
    node->child = parseNot();
    if (!node->child) return nullptr;
    const int h = node->child->height;
    return finish(std::move(node), h, pos);
  }

  NodePtr parseCompare() {
    NodePtr left = parseAdd();
    if (!left) return nullptr;
    CompareOp op;
    if (!compareOp(tok_.kind, &op)) return left;
    const std::size_t pos = tok_.pos;
    advance();
    NodePtr right = parseAdd();
    if (!right) return nullptr;
    CompareOp another;
    if (compareOp(tok_.kind, &another)) {
      return fail(tok_.pos, "comparisons cannot follow one another; join them with AND or OR");
    }
    auto node = std::make_unique<CompareNode>();
    node->op = op;
    const int h = std::max(left->height, right->height);
    node->left = std::move(left);
    node->right = std::move(right);
    return finish(std::move(node), h, pos);
  }

  NodePtr parseAdd() {
    NodePtr left = parseUnary();
    while (left && (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus)) {
      const std::size_t pos = tok_.pos;
      auto node = std::make_unique<ArithNode>();
      node->minus = tok_.kind == Tok::Minus;
      advance();
      node->right = parseUnary();
      if (!node->right) return nullptr;
      const int h = std::max(left->height, node->right->height);
      node->left = std::move(left);
      left = finish(std::move(node), h, pos);
    }
    return left;
  }

  NodePtr parseUnary() {
    if (tok_.kind != Tok::Minus) return parsePrimary();
    const std::size_t pos = tok_.pos;
    advance();
    Nest nest(depth_);
    if (tooDeep(pos)) return nullptr;
    NodePtr child = parseUnary();
    if (!child) return nullptr;
    if (auto* c = dynamic_cast<ConstantNode*>(child.get());
        c && c->value.kind == Value::Kind::Number) {
      c->value.number = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(c->value.number));
      return child;
    }
    auto node = std::make_unique<NegateNode>();
    const int h = child->height;
    node->child = std::move(child);
    return finish(std::move(node), h, pos);
  }

  NodePtr parsePrimary() {
    const Token t = tok_;
    switch (t.kind) {
      case Tok::Number:
        advance();
        return std::make_unique<ConstantNode>(Value::ofNumber(t.number));
      case Tok::Text:
        advance();
        return std::make_unique<ConstantNode>(Value::ofText(t.text));
      case Tok::LParen: {
        advance();
        Nest nest(depth_);
        if (tooDeep(t.pos)) return nullptr;
        NodePtr inner = parseOr();
        if (!inner) return nullptr;
        if (tok_.kind != Tok::RParen) {
          return fail(tok_.pos, "')' expected to close the '(' at position " +
                                    std::to_string(t.pos + 1) + ", found " + describe(tok_));
        }
        advance();
        return inner;
      }
      case Tok::Name:
        advance();
        if (tok_.kind == Tok::LParen) return parseCall(t);
        return parseName(t);
      case Tok::Error:
        return nullptr;  // already described by advance()
      case Tok::End:
        return fail(t.pos, "a value is missing at the end of the expression");
      default:
        return fail(t.pos, "a value is expected, found " + describe(t));
    }
  }

  NodePtr parseName(const Token& t) {
    std::unique_ptr<Operand> operand = scope_.find(t.spelling);
    if (!operand) return fail(t.pos, "unknown name '" + std::string(t.spelling) + "'");
    return std::make_unique<OperandNode>(std::move(operand));
  }

  // `name` has been read and the current token is its '('.
  NodePtr parseCall(const Token& name) {
    const FunctionInfo* info = findFunction(name.spelling);
    if (!info) return fail(name.pos, "unknown function '" + std::string(name.spelling) + "'");
    const std::size_t open = tok_.pos;
    advance();
    Nest nest(depth_);
    if (tooDeep(open)) return nullptr;
    auto node = std::make_unique<CallNode>();
    node->fn = info->fn;
    int height = 0;
    if (tok_.kind != Tok::RParen) {
      for (;;) {
        NodePtr arg = parseOr();
        if (!arg) return nullptr;
        height = std::max(height, arg->height);
        node->args.push_back(std::move(arg));
        if (tok_.kind != Tok::Comma) break;
        advance();
      }
    }
    if (tok_.kind != Tok::RParen) {
      return fail(tok_.pos, "',' or ')' expected in the call of " + std::string(info->name) +
                                ", found " + describe(tok_));
    }
    advance();
    if (node->args.size() != info->arity) {
      return fail(name.pos, std::string(info->name) + " takes " + std::to_string(info->arity) +
                                (info->arity == 1 ? " argument" : " arguments") + ", not " +
                                std::to_string(node->args.size()));
    }
    // A call on constants alone (other than TODAY) gives the same value every time.
    bool constant = info->fn != Function::Today;
    for (const NodePtr& a : node->args) {
      constant = constant && dynamic_cast<const ConstantNode*>(a.get()) != nullptr;
    }
    if (constant) {
      Result r;
      node->eval(r);
      return std::make_unique<ConstantNode>(std::move(r).release());
    }
    return finish(std::move(node), height, name.pos);
  }

  Lexer lex_;
  const Scope& scope_;
  Token tok_;
  std::string error_;
  int depth_ = 0;
};

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

bool Expression::compile(std::string_view text, const Scope& scope, std::string* error) {
  root_.reset();
  const char* fault = nullptr;
  try {
    Parser parser(text, scope);
    NodePtr root = parser.parseAll();
    if (root) {
      root_ = std::move(root);
      return true;
    }
    if (error) *error = parser.error();
    return false;
  } catch (const std::bad_alloc&) {
    fault = "not enough memory to compile the expression";
  } catch (...) {
    fault = "the expression could not be compiled";
  }
  if (error) {
    try {
      *error = fault;
    } catch (...) {
      error->clear();
    }
  }
  return false;
}

bool Expression::empty() const { return !root_; }

namespace {

// The operand and the constant of a term `name = constant` or `constant = name`; false for
// any other node.
bool equalityOf(const Node* n, Equality* out) {
  const auto* cmp = dynamic_cast<const CompareNode*>(n);
  if (cmp == nullptr || cmp->op != CompareOp::Eq) return false;
  const auto* name = dynamic_cast<const OperandNode*>(cmp->left.get());
  const auto* constant = dynamic_cast<const ConstantNode*>(cmp->right.get());
  if (name == nullptr || constant == nullptr) {
    name = dynamic_cast<const OperandNode*>(cmp->right.get());
    constant = dynamic_cast<const ConstantNode*>(cmp->left.get());
  }
  if (name == nullptr || constant == nullptr) return false;
  if (out != nullptr) *out = {name->operand.get(), constant->value};
  return true;
}

// The terms of the expression's top-level AND, or the expression itself.
std::vector<const Node*> topLevelTerms(const Node* root) {
  if (const auto* all = dynamic_cast<const LogicNode*>(root); all != nullptr) {
    std::vector<const Node*> terms;
    if (all->isAnd)
      for (const auto& t : all->terms) terms.push_back(t.get());
    return terms;
  }
  return {root};
}

}  // namespace

std::vector<Equality> Expression::equalities() const {
  std::vector<Equality> out;
  if (!root_) return out;
  for (const Node* term : topLevelTerms(root_.get()))
    if (Equality eq{}; equalityOf(term, &eq)) out.push_back(std::move(eq));
  return out;
}

bool Expression::onlyEqualities() const {
  if (!root_) return false;
  const auto terms = topLevelTerms(root_.get());
  return !terms.empty() && std::all_of(terms.begin(), terms.end(),
                                       [](const Node* term) { return equalityOf(term, nullptr); });
}

std::vector<Comparison> Expression::comparisons() const {
  std::vector<Comparison> out;
  if (!root_) return out;
  for (const Node* term : topLevelTerms(root_.get())) {
    const auto* cmp = dynamic_cast<const CompareNode*>(term);
    if (cmp == nullptr) continue;
    const auto* name = dynamic_cast<const OperandNode*>(cmp->left.get());
    const auto* constant = dynamic_cast<const ConstantNode*>(cmp->right.get());
    bool turned = false;
    if (name == nullptr || constant == nullptr) {
      name = dynamic_cast<const OperandNode*>(cmp->right.get());
      constant = dynamic_cast<const ConstantNode*>(cmp->left.get());
      turned = true;
    }
    if (name == nullptr || constant == nullptr) continue;
    using Op = Comparison::Op;
    Op op = Op::Eq;
    switch (cmp->op) {
      case CompareOp::Eq:
        op = Op::Eq;
        break;
      case CompareOp::Ne:
        op = Op::Ne;
        break;
      case CompareOp::Lt:
        op = turned ? Op::Gt : Op::Lt;
        break;
      case CompareOp::Gt:
        op = turned ? Op::Lt : Op::Gt;
        break;
      case CompareOp::Le:
        op = turned ? Op::Ge : Op::Le;
        break;
      case CompareOp::Ge:
        op = turned ? Op::Le : Op::Ge;
        break;
    }
    out.push_back({name->operand.get(), op, constant->value});
  }
  return out;
}

std::vector<NameComparison> Expression::nameComparisons() const {
  std::vector<NameComparison> out;
  if (!root_) return out;
  for (const Node* term : topLevelTerms(root_.get())) {
    const auto* cmp = dynamic_cast<const CompareNode*>(term);
    if (cmp == nullptr || (cmp->op != CompareOp::Eq && cmp->op != CompareOp::Ne)) continue;
    const auto* left = dynamic_cast<const OperandNode*>(cmp->left.get());
    const auto* right = dynamic_cast<const OperandNode*>(cmp->right.get());
    if (left != nullptr && right != nullptr)
      out.push_back({left->operand.get(), right->operand.get(), cmp->op == CompareOp::Eq});
  }
  return out;
}

std::size_t Expression::termCount() const { return root_ ? topLevelTerms(root_.get()).size() : 0; }

Value Expression::evaluate() const {
  if (!root_) return {};
  try {
    Result r;
    root_->eval(r);
    return std::move(r).release();
  } catch (...) {  // an operand that could not read its value: no value
    return {};
  }
}

bool Expression::test() const {
  if (!root_) return false;
  try {
    Result r;
    root_->eval(r);
    return truthy(r.get());
  } catch (...) {
    return false;
  }
}

std::string quoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace rt::expr
