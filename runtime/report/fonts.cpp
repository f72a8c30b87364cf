#include "runtime/report/fonts.h"

#include <cstdint>

#include "runtime/report/font_widths.h"

namespace rt::report {

namespace {

const FaceWidths& faceOf(const Font& font) {
  return kFaces[(font.bold ? 1 : 0) + (font.italic ? 2 : 0)];
}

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

int advance(const FaceWidths& face, char32_t c) {
  for (const CodeRange& r : kCodeRanges) {
    if (c >= r.first && c <= r.last) return face.widths[r.base + static_cast<int>(c - r.first)];
  }
  return face.averageWidth;
}

// Font units of a face at a size, in thousandths of an inch (72 points to the inch).
int toThousandths(const Font& font, const FaceWidths& face, std::int64_t units) {
  const std::int64_t den = 72LL * face.unitsPerEm;
  return static_cast<int>((units * font.size * 1000 + den / 2) / den);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Appends the lines of one paragraph (a text without line ends).
void wrapParagraph(const Font& font, std::string_view p, int width,
                   std::vector<std::string>* lines) {
  const FaceWidths& face = faceOf(font);
  std::size_t pos = 0;
  if (p.empty()) lines->emplace_back();
  while (pos < p.size()) {
    // The longest run of whole characters from pos that fits, at least one character.
    std::size_t fitEnd = pos;
    std::int64_t units = 0;
    for (std::size_t at = pos; at < p.size();) {
      std::size_t next = at;
      units += advance(face, nextCodePoint(p, &next));
      if (toThousandths(font, face, units) > width && at > pos) break;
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

int textWidth(const Font& font, std::string_view text) {
  const FaceWidths& face = faceOf(font);
  // Printable ASCII, most of any report's text, is the table's first range: looked up at once.
  const CodeRange& ascii = kCodeRanges[0];
  std::int64_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= ascii.first && c <= ascii.last) {
      units += face.widths[ascii.base + static_cast<int>(c - ascii.first)];
      ++at;
    } else {
      units += advance(face, nextCodePoint(text, &at));
    }
  }
  return toThousandths(font, face, units);
}

int lineHeight(const Font& font) {
  const FaceWidths& face = faceOf(font);
  return toThousandths(font, face, face.ascender + face.descender);
}

int ascent(const Font& font) {
  const FaceWidths& face = faceOf(font);
  return toThousandths(font, face, face.ascender);
}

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
