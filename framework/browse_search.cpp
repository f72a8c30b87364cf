#include "framework/browse_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/store/layout.h"
#include "runtime/text.h"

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

bool containsSearch(std::string_view text, std::size_t width, std::string_view search,
                    std::string& scratch) {
  // INSTRING finds no empty text.
  if (search.empty()) return false;
  text = text.substr(0, width);
  // Without its trailing blanks, eight at a time while it can: a field is mostly padding.
  std::size_t n = text.size();
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t word;
  while (n >= sizeof word) {
    std::memcpy(&word, text.data() + n - sizeof word, sizeof word);
    if (word != kBlanks) break;
    n -= sizeof word;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  // Upper case leaves blanks as they are, so the padded field upper-cased is the rest
  // upper-cased and then the blanks; of those no more than the search is long can take part
  // in a match.
  scratch.clear();
  rt::appendUpper(text.substr(0, n), scratch);
  scratch.append(std::min(search.size(), width - n), ' ');
  return scratch.find(search) != std::string::npos;
}

std::unique_ptr<rt::expr::Operand> SearchScope::find(std::string_view name) const {
  if (rt::store::sameName(name, kSearchName)) return std::make_unique<SearchOperand>(search_);
  return outer_.find(name);
}

}  // namespace fw
