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

namespace {

enum class Found { No, Yes, Unknown };

// containsSearch's answer for an ASCII search, comparing the text where it lies. Upper case
// maps ASCII byte for byte and every other character on its own, mostly to bytes that are
// not ASCII either: such a character only parts the runs of ASCII an ASCII search can match
// in. Unknown at one whose upper case has ASCII in it (a dotless i is I): a match found
// before it stands, as the upper case of a text is that of its start followed by the rest's.
Found findAscii(const char* text, std::size_t n, std::size_t pad, std::string_view search,
                std::string& scratch) {
  for (const char c : search)
    if (static_cast<unsigned char>(c) >= 0x80) return Found::Unknown;
  const std::size_t m = search.size(), total = n + pad;
  auto upper = [](unsigned char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  };
  const auto first = static_cast<unsigned char>(search[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // The character's bytes: its lead and the continuation bytes that follow, as many as
      // it can have; upper-cased alone, as upper case takes each character.
      const std::size_t most = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      std::size_t len = 1;
      while (len < most && i + len < n &&
             (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
        ++len;
      scratch.clear();
      rt::appendUpper(std::string_view(text + i, len), scratch);
      for (const char u : scratch)
        if (static_cast<unsigned char>(u) < 0x80) return Found::Unknown;
      i += len - 1;
      continue;
    }
    if (upper(c) != first) continue;
    std::size_t k = 1;
    for (; k < m; ++k) {
      const std::size_t j = i + k;
      if (j >= total) break;
      const auto d = j < n ? static_cast<unsigned char>(text[j]) : ' ';
      // Not ASCII: looked at as a character when the scan reaches it.
      if (d >= 0x80 || upper(d) != static_cast<unsigned char>(search[k])) break;
    }
    if (k == m) return Found::Yes;
  }
  // In the padding alone only blanks match.
  return m <= pad && search.find_first_not_of(' ') == std::string_view::npos ? Found::Yes
                                                                             : Found::No;
}

}  // namespace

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
  // Most searches are ASCII, and most of every text: compared where they lie, without a copy.
  const Found ascii =
      findAscii(text.data(), n, std::min(search.size(), width - n), search, scratch);
  if (ascii != Found::Unknown) return ascii == Found::Yes;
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
