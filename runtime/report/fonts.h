// Text measurement for report layout, the same in every host: the runtime measures with its
// own tables of the faces the desktop draws with (font_widths.h). Every report font ("Segoe
// UI", "Arial", "Microsoft Sans Serif", "MS Sans Serif") is drawn and measured as Liberation
// Sans in the named size and style; a character Liberation Sans lacks is measured and drawn in
// the first face of the fallback chain that has it (DejaVu Sans, Noto Sans CJK SC, Symbola), a
// character none has as Liberation Sans's missing-glyph mark. A text is cut into runs, one per
// face, each drawn from the place measured for it. Combining accents (U+0300..U+036F) and the
// invisible format characters (joiners, variation selectors, direction marks) take no room and
// go with the character before them. Widths are the sums of the characters' advances, without
// kerning: an output draws with kerning off to match.
//
// Lengths are in thousandths of an inch. Pure functions over immutable tables: any thread may
// call them.
#pragma once

#include <cstddef>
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

// A face a text is drawn in: the family to ask the font system for, in exactly this style
// (which may be plainer than the report font's: a family without italics draws upright).
struct Face {
  const char* family;
  bool bold;
  bool italic;
};
Face face(int index);
// The face that draws a text of `font` where no run says otherwise.
int firstFace(const Font& font);

// Part of a text drawn in one face: bytes [begin, end) of the text, from `x` thousandths right
// of where the text starts.
struct TextRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  int face = 0;
  int x = 0;
  bool operator==(const TextRun&) const = default;
};

// The width of a UTF-8 text in the font.
int textWidth(const Font& font, std::string_view text);
// As textWidth; `runs` gets the text's runs when a face other than firstFace(font) draws any
// of it, and is left empty when that one face draws it all.
int measureText(const Font& font, std::string_view text, std::vector<TextRun>* runs);
// The height of one line of text (ascender and descender), and the part above the baseline.
int lineHeight(const Font& font);
int ascent(const Font& font);

// Breaks a text into the lines a box `width` wide shows: at line ends ("\r\n", "\n" or "\r")
// and, where a line is too wide, after the last blank that lets it fit; a word wider than the
// box is broken between characters. Blanks at a break are dropped. An empty text gives no
// lines; an empty line inside a text stays as an empty line.
std::vector<std::string> wrapText(const Font& font, std::string_view text, int width);

}  // namespace rt::report
