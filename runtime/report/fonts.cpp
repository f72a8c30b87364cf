#include "runtime/report/fonts.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/report/font_widths.h"

namespace rt::report {

namespace {

int styleOf(const Font& font) { return (font.bold ? 1 : 0) + (font.italic ? 2 : 0); }

// The next code point of a UTF-8 text from *at, which moves past it; a malformed byte reads as
// U+FFFD, one byte at a time.
char32_t nextCodePoint(std::string_view s, std::size_t* at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(*at);
  if (lead < 0x80) {
    ++*at;
    return lead;
  }
  const int extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (extra < 0 || *at + static_cast<std::size_t>(extra) >= s.size()) {
    ++*at;
    return 0xFFFD;
  }
  char32_t c = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(*at + static_cast<std::size_t>(i));
    if ((b >> 6) != 2) {
      ++*at;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  *at += static_cast<std::size_t>(extra) + 1;
  return c;
}

// Characters that take no room of their own and are drawn with the one before them: combining
// accents (the shaper puts them on their letter, or composes the two into the accented letter
// of the same width), and the invisible format characters.
bool takesNoRoom(char32_t c) {
  struct Span {
    char32_t first, last;
  };
  static constexpr Span kSpans[] = {
      {0x0300, 0x036F},    // combining diacritical marks
      {0x200B, 0x200F},    // zero-width space, non-joiner, joiner, direction marks
      {0x202A, 0x202E},    // direction embeddings and overrides
      {0x2060, 0x2064},    // word joiner, invisible operators
      {0xFE00, 0xFE0F},    // variation selectors (text or emoji presentation)
      {0xFEFF, 0xFEFF},    // zero-width no-break space
      {0xE0000, 0xE007F},  // tags
      {0xE0100, 0xE01EF},  // variation selectors supplement
  };
  if (c < kSpans[0].first) return false;
  return std::any_of(std::begin(kSpans), std::end(kSpans),
                     [c](const Span& s) { return c >= s.first && c <= s.last; });
}

// The advance of c in the face; false when the face has no glyph for it.
bool advanceIn(const FaceMetrics& face, char32_t c, std::uint32_t* advance) {
  const AdvanceRange* end = face.ranges + face.rangeCount;
  const AdvanceRange* r = std::upper_bound(
      face.ranges, end, c, [](char32_t v, const AdvanceRange& range) { return v < range.first; });
  if (r == face.ranges) return false;
  --r;
  if (c > r->last) return false;
  *advance = r->advance;
  return true;
}

struct Glyph {
  int face;
  std::uint32_t advance;
};

// Which face of the style's chain draws c, and how wide. `previous`: the face of the
// character before it (-1 at the start of a text).
Glyph glyphOf(int style, char32_t c, int previous) {
  const int* chain = kChains[style];
  if (c >= 0x20 && c <= 0x7E) return {chain[0], kAsciiAdvances[style][c - 0x20]};
  if (takesNoRoom(c)) return {previous < 0 ? chain[0] : previous, 0};
  for (int i = 0; i < kChainLength; ++i) {
    std::uint32_t advance = 0;
    if (advanceIn(kFaceMetrics[chain[i]], c, &advance)) return {chain[i], advance};
  }
  return {chain[0], kFaceMetrics[chain[0]].missing};
}

// A length in 1/65536 em at the font's size, in thousandths of an inch (72 points to the inch).
int toThousandths(const Font& font, std::int64_t em) {
  constexpr std::int64_t den = 72LL * kEmUnits;
  return static_cast<int>((em * font.size * 1000 + den / 2) / den);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Appends the lines of one paragraph (a text without line ends).
void wrapParagraph(const Font& font, std::string_view p, int width,
                   std::vector<std::string>* lines) {
  const int style = styleOf(font);
  std::size_t pos = 0;
  if (p.empty()) lines->emplace_back();
  while (pos < p.size()) {
    // The longest run of whole characters from pos that fits, at least one character.
    std::size_t fitEnd = pos;
    std::int64_t em = 0;
    int previous = -1;
    for (std::size_t at = pos; at < p.size();) {
      std::size_t next = at;
      const Glyph g = glyphOf(style, nextCodePoint(p, &next), previous);
      previous = g.face;
      em += g.advance;
      if (g.advance > 0 && toThousandths(font, em) > width && at > pos) break;
      fitEnd = at = next;
    }
    if (fitEnd == p.size()) {
      lines->emplace_back(trimEnd(p.substr(pos)));
      return;
    }
    std::size_t cut = fitEnd;
    if (!isBlank(p[fitEnd])) {
      std::size_t blank = p.find_last_of(" \t", fitEnd);
      if (blank != std::string_view::npos && blank > pos) cut = blank;
    }
    lines->emplace_back(trimEnd(p.substr(pos, cut - pos)));
    pos = cut;
    while (pos < p.size() && isBlank(p[pos])) ++pos;
  }
}

}  // namespace

Face face(int index) {
  const FaceMetrics& f = kFaceMetrics[std::clamp(index, 0, kFaceCount - 1)];
  return {f.family, f.bold, f.italic};
}

int firstFace(const Font& font) { return kChains[styleOf(font)][0]; }

// The mark of a byte that is not printable ASCII, above any advance.
constexpr std::uint64_t kNotPrintable = std::uint64_t{1} << 40;

// Per style, every byte's advance in the first face, or the mark for one that is not printable
// ASCII.
const std::array<std::array<std::uint64_t, 256>, 4>& byteAdvances() {
  static const auto table = [] {
    std::array<std::array<std::uint64_t, 256>, 4> t{};
    for (std::size_t style = 0; style < 4; ++style)
      for (std::size_t b = 0; b < 256; ++b)
        t[style][b] = b >= 0x20 && b <= 0x7E ? kAsciiAdvances[style][b - 0x20] : kNotPrintable;
    return t;
  }();
  return table;
}

int measureText(const Font& font, std::string_view text, std::vector<TextRun>* runs) {
  const int style = styleOf(font);
  const int first = kChains[style][0];
  if (runs) runs->clear();
  // Printable ASCII, most of any report's text, is all in the first face: four characters at a
  // time, their advances summed at once, up to the first group of four that holds any other
  // byte (which carries a mark). The rest goes character by character below.
  const std::array<std::uint64_t, 256>& advances = byteAdvances()[static_cast<std::size_t>(style)];
  const auto advance = [&](std::size_t i) { return advances[static_cast<unsigned char>(text[i])]; };
  std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;  // four sums, so that none waits for another
  std::size_t at = 0;
  for (; at + 4 <= text.size(); at += 4) {
    const std::uint64_t a = advance(at), b = advance(at + 1), c = advance(at + 2),
                        d = advance(at + 3);
    if (((a | b | c | d) & kNotPrintable) != 0) break;
    s0 += a;
    s1 += b;
    s2 += c;
    s3 += d;
  }
  std::int64_t em = static_cast<std::int64_t>(s0 + s1 + s2 + s3);
  int previous = at > 0 ? first : -1;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t start = at;
    Glyph g{first, 0};
    // Printable ASCII, most of any report's text, is in the first face: looked up at once.
    if (byte >= 0x20 && byte <= 0x7E) {
      g.advance = kAsciiAdvances[style][byte - 0x20];
      ++at;
    } else {
      g = glyphOf(style, nextCodePoint(text, &at), previous);
    }
    if (runs && g.face != previous) {
      if (g.face != first && runs->empty() && start > 0) {
        runs->push_back({0, start, first, 0});  // what came before, all in the first face
      }
      if (g.face != first || !runs->empty()) {
        if (!runs->empty()) runs->back().end = start;
        runs->push_back({start, text.size(), g.face, toThousandths(font, em)});
      }
    }
    previous = g.face;
    em += g.advance;
  }
  return toThousandths(font, em);
}

int textWidth(const Font& font, std::string_view text) { return measureText(font, text, nullptr); }

int lineHeight(const Font& font) {
  const FaceMetrics& f = kFaceMetrics[firstFace(font)];
  return toThousandths(font, static_cast<std::int64_t>(f.ascender) + f.descender);
}

int ascent(const Font& font) { return toThousandths(font, kFaceMetrics[firstFace(font)].ascender); }

std::vector<std::string> wrapText(const Font& font, std::string_view text, int width) {
  std::vector<std::string> lines;
  // A last line end closes the last line rather than opening an empty one.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.empty()) return lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    wrapParagraph(font, text.substr(pos, end == std::string_view::npos ? end : end - pos), width,
                  &lines);
    if (end == std::string_view::npos) break;
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace rt::report
