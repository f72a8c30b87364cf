#include "framework/browse_search.h"

#include "runtime/store/layout.h"

namespace fw {
namespace {

class SearchOperand : public rt::expr::Operand {
 public:
  explicit SearchOperand(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  rt::expr::Value read() const override { return rt::expr::Value::ofText(*text_); }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace

std::string searchCondition(std::string_view field, bool floatRight, std::size_t length) {
  const std::string name(kSearchName);
  const std::string upperField = "UPPER(" + std::string(field) + ")";
  if (floatRight) return "INSTRING(" + name + ", " + upperField + ", 1, 1) <> 0";
  return "SUB(" + upperField + ", 1, " + std::to_string(length) + ") = " + name;
}

std::unique_ptr<rt::expr::Operand> SearchScope::find(std::string_view name) const {
  if (rt::store::sameName(name, kSearchName)) return std::make_unique<SearchOperand>(search_);
  return outer_.find(name);
}

}  // namespace fw
