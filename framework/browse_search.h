// The filter a list's filter locator adds to its order: the search text goes into the
// expression as the value of a reserved name, never as expression text, so that no search
// (O'Brien, a lone quote, "-") can break the list or run anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/search_scan.h"
#include "runtime/expr/expression.h"

namespace fw {

// The name the search text is bound to; no field, memo or local can have it.
inline constexpr std::string_view kSearchName = "_LOCATOR:SEARCH";

// The condition on `field` (its name with prefix): the upper-cased field contains the search
// text anywhere (`floatRight`), or begins with it (`length` its length in bytes).
std::string searchCondition(std::string_view field, bool floatRight, std::size_t length);

// Whether text fields pass searchCondition(field, true, ...) for `search` (upper-cased
// already, as the condition gets it): the answer the condition gives, worked out from the
// field's bytes with or without the blanks that pad them to `width`, so that a list can test
// rows without making each field's text. Made once for the rows of a fill or a narrowing.
class SearchTest {
 public:
  explicit SearchTest(std::string search);
  bool operator()(std::string_view text, std::size_t width);

 private:
  enum class Found { No, Yes, Unknown };
  Found findAscii(const char* text, std::size_t n, std::size_t pad);

  std::string search_;
  bool ascii_ = true;  // the search is ASCII
  // Looks for the bytes a match begins with: the search's first, and its second where the
  // blanks that pad a text cannot stand for it.
  search_scan::Scan scan_;
  std::string scratch_;
};

// The names of `outer`, and the search text (upper-cased already) under kSearchName. An
// expression compiled against it keeps the text; the scope itself may go.
class SearchScope : public rt::expr::Scope {
 public:
  SearchScope(const rt::expr::Scope& outer, std::string search)
      : outer_(outer), search_(std::make_shared<const std::string>(std::move(search))) {}
  std::unique_ptr<rt::expr::Operand> find(std::string_view name) const override;

 private:
  const rt::expr::Scope& outer_;
  std::shared_ptr<const std::string> search_;
};

}  // namespace fw
