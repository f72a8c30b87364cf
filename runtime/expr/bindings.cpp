#include "runtime/expr/bindings.h"

#include <map>
#include <string>
#include <utility>

#include "runtime/text.h"

namespace rt::expr {

namespace {

// Keyed by the folded name, so lookups match without regard to case.
using Table = std::map<std::string, Getter, std::less<>>;

Table& table() {
  thread_local Table t;
  return t;
}

// Looks its name up again at every read: the binding may have been replaced or removed since
// the expression was compiled. A getter must not change the table while it runs.
class BoundOperand : public Operand {
 public:
  explicit BoundOperand(std::string key) : key_(std::move(key)) {}
  Value read() const override {
    const Table& t = table();
    const auto it = t.find(key_);
    if (it == t.end() || !it->second) return {};
    return it->second();
  }

 private:
  std::string key_;
};

}  // namespace

void bindName(std::string_view name, Getter getter) {
  table().insert_or_assign(rt::foldKey(name), std::move(getter));
}

void unbindName(std::string_view name) {
  Table& t = table();
  const auto it = t.find(rt::foldKey(name));
  if (it != t.end()) t.erase(it);
}

const Getter* findBinding(std::string_view name) {
  const Table& t = table();
  const auto it = t.find(rt::foldKey(name));
  return it == t.end() ? nullptr : &it->second;
}

std::unique_ptr<Operand> BindingScope::find(std::string_view name) const {
  std::string key = rt::foldKey(name);
  if (table().find(key) == table().end()) return nullptr;
  return std::make_unique<BoundOperand>(std::move(key));
}

}  // namespace rt::expr
