// Text measurement for report layout, the same in every host: the runtime measures with its
// own width table of Liberation Sans (font_widths.h), the font the desktop draws every report
// font with ("Segoe UI", "Arial", "Microsoft Sans Serif", "MS Sans Serif" are all drawn and
// measured as Liberation Sans, in the named size and style). Widths are the sums of the
// characters' advances, without kerning: an output draws with kerning off to match.
//
// Lengths are in thousandths of an inch. Pure functions: any thread may call them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::report {

struct Font {
  std::string name;  // as the report names it; empty: the band's or the report's
  int size = 0;      // points; 0: the band's or the report's
  bool bold = false;
  bool italic = false;
  bool operator==(const Font&) const = default;
};

// The width of a UTF-8 text in the font.
int textWidth(const Font& font, std::string_view text);
// The height of one line of text (ascender and descender), and the part above the baseline.
int lineHeight(const Font& font);
int ascent(const Font& font);

// Breaks a text into the lines a box `width` wide shows: at line ends ("\r\n", "\n" or "\r")
// and, where a line is too wide, after the last blank that lets it fit; a word wider than the
// box is broken between characters. Blanks at a break are dropped. An empty text gives no
// lines; an empty line inside a text stays as an empty line.
std::vector<std::string> wrapText(const Font& font, std::string_view text, int width);

}  // namespace rt::report
