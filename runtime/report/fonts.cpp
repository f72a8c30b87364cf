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

// The first face of the style's chain that has c, and its advance there; the first face's
// missing-glyph mark when none has it.
Glyph searchGlyph(int style, char32_t c) {
  const int* chain = kChains[style];
  for (int i = 0; i < kChainLength; ++i) {
    std::uint32_t advance = 0;
    if (advanceIn(kFaceMetrics[chain[i]], c, &advance)) return {chain[i], advance};
  }
  return {chain[0], kFaceMetrics[chain[0]].missing};
}

// The Latin letters of western names (up to U+02FF, before the combining accents), which
// take room of their own: their glyphs per style, found once rather than for every character.
constexpr char32_t kLatinEnd = 0x300;
const std::array<std::array<Glyph, kLatinEnd>, 4>& latinGlyphs() {
  static const auto table = [] {
    std::array<std::array<Glyph, kLatinEnd>, 4> t{};
    for (int style = 0; style < 4; ++style)
      for (char32_t c = 0; c < kLatinEnd; ++c)
        t[static_cast<std::size_t>(style)][c] = searchGlyph(style, c);
    return t;
  }();
  return table;
}

// Which face of the style's chain draws c, and how wide. `previous`: the face of the
// character before it (-1 at the start of a text).
Glyph glyphOf(int style, char32_t c, int previous) {
  const int* chain = kChains[style];
  if (c >= 0x20 && c <= 0x7E) return {chain[0], kAsciiAdvances[style][c - 0x20]};
  if (c < kLatinEnd) return latinGlyphs()[static_cast<std::size_t>(style)][c];
  if (takesNoRoom(c)) return {previous < 0 ? chain[0] : previous, 0};
  return searchGlyph(style, c);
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

// Bytes summed at once while a text is all printable ASCII: their marks stay far below the 64
// bits, and a block that holds one is gone through again, so blocks are short.
constexpr std::size_t kAsciiBlock = 64;

int measureText(const Font& font, std::string_view text, std::vector<TextRun>* runs) {
  const int style = styleOf(font);
  const int first = kChains[style][0];
  if (runs) runs->clear();
  const std::uint64_t* const advances = byteAdvances()[static_cast<std::size_t>(style)].data();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint64_t ascii = 0;  // the advances of the printable ASCII taken four bytes at a time
  std::int64_t em = 0;      // those of the characters taken one by one
  std::size_t at = 0;
  // Most texts are printable ASCII through: a block's advances are summed at once, four sums
  // side by side, every other byte adding a mark above any sum of advances. From the first
  // block with a mark, the text goes on group by group below.
  while (at < size) {
    const std::size_t end = std::min(size, at + kAsciiBlock);
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = at;
    for (; i + 4 <= end; i += 4) {
      s0 += advances[bytes[i]];
      s1 += advances[bytes[i + 1]];
      s2 += advances[bytes[i + 2]];
      s3 += advances[bytes[i + 3]];
    }
    for (; i < end; ++i) s0 += advances[bytes[i]];
    const std::uint64_t sum = s0 + s1 + s2 + s3;
    if (sum >= kNotPrintable) break;
    ascii += sum;
    at = end;
  }
  if (at == size) return toThousandths(font, static_cast<std::int64_t>(ascii));
  int previous = at > 0 ? first : -1;
  while (true) {
    // Printable ASCII, most of any report's text, is all in the first face: four bytes at a
    // time, their advances summed at once, every other byte adding a mark above any sum.
    const std::size_t from = at;
    const std::uint64_t before = ascii;
    for (; at + 4 <= size; at += 4) {
      const std::uint64_t group = advances[bytes[at]] + advances[bytes[at + 1]] +
                                  advances[bytes[at + 2]] + advances[bytes[at + 3]];
      if (group >= kNotPrintable) break;
      ascii += group;
    }
    if (at > from) {
      if (runs && previous >= 0 && previous != first) {
        // Back in the first face after another.
        runs->back().end = from;
        runs->push_back(
            {from, size, first, toThousandths(font, em + static_cast<std::int64_t>(before))});
      }
      previous = first;
    }
    if (at == size) break;
    // One character: of a group that holds another byte, or of the last few bytes.
    const std::size_t start = at;
    Glyph g{first, 0};
    if (bytes[at] >= 0x20 && bytes[at] <= 0x7E) {
      g.advance = kAsciiAdvances[style][bytes[at] - 0x20];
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
        runs->push_back(
            {start, size, g.face, toThousandths(font, em + static_cast<std::int64_t>(ascii))});
      }
    }
    previous = g.face;
    em += g.advance;
  }
  return toThousandths(font, em + static_cast<std::int64_t>(ascii));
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
