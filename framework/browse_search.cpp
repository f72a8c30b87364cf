#include "framework/browse_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Whether the upper case of a character other than ASCII has ASCII in it (a dotless i is I),
// for every character of two bytes, as upper case makes it: worked out once.
bool upperHasAscii(char32_t cp) {
  static const std::vector<bool> table = [] {
    std::vector<bool> t(0x800, false);
    for (char32_t c = 0x80; c < 0x800; ++c) {
      const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)),
                             static_cast<char>(0x80 | (c & 0x3F))};
      for (const char u : rt::upper(std::string_view(bytes, 2)))
        if (static_cast<unsigned char>(u) < 0x80) t[c] = true;
    }
    return t;
  }();
  return table[cp];
}

// Whether any character of `text` other than ASCII has ASCII in its upper case.
bool anyUpperAscii(const char* text, std::size_t n, std::string& scratch) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    // The character's bytes: its lead and the continuation bytes that follow, as many as it
    // can have, as upper case takes them.
    const std::size_t most = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t len = 1;
    while (len < most && i + len < n && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
      ++len;
    if (c >= 0xC2 && most == 2 && len == 2) {
      if (upperHasAscii(static_cast<char32_t>((c & 0x1F) << 6 | (text[i + 1] & 0x3F)))) return true;
    } else {
      scratch.clear();
      rt::appendUpper(std::string_view(text + i, len), scratch);
      for (const char u : scratch)
        if (static_cast<unsigned char>(u) < 0x80) return true;
    }
    i += len - 1;
  }
  return false;
}

}  // namespace

SearchTest::SearchTest(std::string search) : search_(std::move(search)) {
  for (const char c : search_)
    if (static_cast<unsigned char>(c) >= 0x80) ascii_ = false;
  if (search_.empty()) return;
  const search_scan::Wanted first = search_scan::Wanted::of(static_cast<unsigned char>(search_[0]));
  const search_scan::Wanted second =
      search_scan::Wanted::of(static_cast<unsigned char>(search_.size() > 1 ? search_[1] : ' '));
  const bool hasSecond = search_.size() > 1 && search_[1] != ' ';
  scan_ = search_scan::Scan(first, hasSecond ? &second : nullptr);
}

// The answer for an ASCII search, comparing the text where it lies, several bytes at a time.
// Upper case maps ASCII byte for byte and every other character on its own: an ASCII match in
// the text is one in its upper case, and with none there is none unless a character's upper
// case has ASCII in it (Unknown). Inlined into the test: the call and its saved registers cost
// as much a row as the scan of a short name.
[[gnu::always_inline]] inline SearchTest::Found SearchTest::findAscii(const char* text,
                                                                      std::size_t n,
                                                                      std::size_t pad) {
  const std::size_t m = search_.size(), total = n + pad;
  auto upper = [](unsigned char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  };
  auto matchesAt = [&](std::size_t i) {
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t j = i + k;
      if (j >= total) return false;
      const auto d = j < n ? static_cast<unsigned char>(text[j]) : ' ';
      if (upper(d) != static_cast<unsigned char>(search_[k])) return false;
    }
    return true;
  };
  bool notAscii = false;
  if (scan_(text, n, notAscii, matchesAt)) return Found::Yes;
  // In the padding alone only blanks match.
  if (m <= pad && search_.find_first_not_of(' ') == std::string::npos) return Found::Yes;
  if (notAscii && anyUpperAscii(text, n, scratch_)) return Found::Unknown;
  return Found::No;
}

bool SearchTest::operator()(std::string_view text, std::size_t width) {
  // INSTRING finds no empty text.
  if (search_.empty()) return false;
  text = text.substr(0, width);
  // Without its trailing blanks, eight at a time while it can: a field is mostly padding.
  std::size_t n = text.size();
  if (n > 0 && text[n - 1] == ' ') {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    std::uint64_t word;
    while (n >= sizeof word) {
      std::memcpy(&word, text.data() + n - sizeof word, sizeof word);
      if (word != kBlanks) break;
      n -= sizeof word;
    }
    while (n > 0 && text[n - 1] == ' ') --n;
  }
  const std::size_t pad = std::min(search_.size(), width - n);
  // Most searches are ASCII, and most of every text: compared where they lie, without a copy.
  if (ascii_) {
    const Found found = findAscii(text.data(), n, pad);
    if (found != Found::Unknown) return found == Found::Yes;
  }
  // Upper case leaves blanks as they are, so the padded field upper-cased is the rest
  // upper-cased and then the blanks; of those no more than the search is long can take part
  // in a match.
  scratch_.clear();
  rt::appendUpper(text.substr(0, n), scratch_);
  scratch_.append(pad, ' ');
  return scratch_.find(search_) != std::string::npos;
}

std::unique_ptr<rt::expr::Operand> SearchScope::find(std::string_view name) const {
  if (rt::store::sameName(name, kSearchName)) return std::make_unique<SearchOperand>(search_);
  return outer_.find(name);
}

}  // namespace fw
