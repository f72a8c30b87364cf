// The binding table of the calling thread: names an expression can use besides fields and
// memos (a procedure's local such as `datesearch`, the global `glo:exname`).
//
// Each program thread has its own table. A procedure binds its locals when it opens and
// unbinds them when it closes; an expression looks a bound name up each time it is
// evaluated, so it can never read a local whose window has closed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/expr/expression.h"

namespace rt::expr {

using Getter = std::function<Value()>;

// Binds `name` (matched without regard to case) on the calling thread; replaces an earlier
// binding of the same name.
void bindName(std::string_view name, Getter getter);
void unbindName(std::string_view name);
// The value bound to `name` on the calling thread, or null when nothing is bound.
const Getter* findBinding(std::string_view name);

// A scope that resolves names through the calling thread's binding table at evaluation time.
class BindingScope : public Scope {
 public:
  std::unique_ptr<Operand> find(std::string_view name) const override;
};

}  // namespace rt::expr
