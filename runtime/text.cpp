#include "runtime/text.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>

namespace rt {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one UTF-8 character at s[i]; returns its length, or 0 for a malformed byte.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if (!isContinuation(cc)) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  return len;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The C.UTF-8 locale knows the case of every Unicode letter; it is made once and only read
// afterwards, so every thread may use it.
locale_t utf8Locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

std::size_t utf8Prefix(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s.size();
  std::size_t n = maxBytes;
  // Step back over continuation bytes to the start of the character that does not fit.
  while (n > 0 && isContinuation(static_cast<unsigned char>(s[n]))) --n;
  return n;
}

void assignField(char* field, std::size_t width, std::string_view src) {
  const std::size_t n = utf8Prefix(src, width);
  // An empty text may have no storage at all (a NULL column): nothing to copy from.
  if (n > 0) std::memcpy(field, src.data(), n);
  std::memset(field + n, ' ', width - n);
}

std::string_view clip(std::string_view s) {
  std::size_t n = s.size();
  // Fields are padded to their width: eight bytes at a time while all are blanks or NULs. A
  // byte's top bit in nonzero() says whether it is not zero.
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kTop = 0x8080808080808080ull;
  const auto nonzero = [](std::uint64_t w) { return (((w & kLow7) + kLow7) | w) & kTop; };
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + n - 8, 8);
    if ((nonzero(w) & nonzero(w ^ 0x2020202020202020ull)) != 0) break;
    n -= 8;
  }
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

std::string upper(std::string_view s) {
  std::string out;
  appendUpper(s, out);
  return out;
}

void appendUpper(std::string_view s, std::string& out) {
  // ASCII, most of every text, goes byte for byte into room made once.
  const std::size_t start = out.size();
  out.resize(start + s.size());
  char* to = out.data() + start;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) break;
    to[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
  }
  if (i == s.size()) return;
  // The rest: a character of two bytes or more becomes one of at most four, so twice the
  // bytes left is room enough.
  out.resize(start + i + 2 * (s.size() - i));
  to = out.data() + start + i;
  const locale_t loc = utf8Locale();
  std::string one;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *to++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = decode(s, i, cp);
    if (len == 0) {  // not UTF-8: keep the byte as it is
      *to++ = s[i++];
      continue;
    }
    if (loc != static_cast<locale_t>(0))
      cp = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc));
    one.clear();
    encode(cp, one);
    std::memcpy(to, one.data(), one.size());
    to += one.size();
    i += len;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string foldKey(std::string_view s) { return upper(clip(s)); }

int compareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

}  // namespace rt
