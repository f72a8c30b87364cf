// The filter-expression language: any text is compiled against a scope that knows every name
// (a text, a number or a date by the name's first letter) and, when it compiles, evaluated and
// taken apart as a view does. Any text quoted with quoteText reads back as that very text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/expr/expression.h"

namespace {

using rt::expr::Value;

class FixedOperand : public rt::expr::Operand {
 public:
  explicit FixedOperand(Value value) : value_(std::move(value)) {}
  Value read() const override { return value_; }

 private:
  Value value_;
};

class EveryName : public rt::expr::Scope {
 public:
  std::unique_ptr<rt::expr::Operand> find(std::string_view name) const override {
    const char first = name.empty() ? ' ' : static_cast<char>(name.front() | 0x20);
    if (first == 'd') return std::make_unique<FixedOperand>(Value::ofDate(80000));
    if (first == 'n') return std::make_unique<FixedOperand>(Value::ofNumber(-42));
    if (first == 'x') return nullptr;  // an unknown name
    return std::make_unique<FixedOperand>(Value::ofText("Smith   "));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const EveryName scope;

  rt::expr::Expression e;
  std::string error;
  if (e.compile(text, scope, &error)) {
    (void)e.equalities();
    (void)e.onlyEqualities();
    (void)e.nameComparisons();
    (void)e.termCount();
    (void)e.evaluate();
    (void)e.test();
  }

  rt::expr::Expression quoted;
  if (!quoted.compile(rt::expr::quoteText(text), scope, &error)) std::abort();
  const Value v = quoted.evaluate();
  if (v.kind != Value::Kind::Text || v.text != text) std::abort();
  return 0;
}
