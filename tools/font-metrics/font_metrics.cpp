// Reads the advance widths of Liberation Sans (regular, bold, italic, bold italic) straight from
// the TrueType files and prints them as the C++ table runtime/report/font_widths.cpp.
//
//   font_metrics [FONT_FOLDER]   (default /usr/share/fonts/truetype/liberation)
//
// Only the tables a width needs are read: head (units per em), hhea (ascender, descender,
// number of metrics), OS/2 (average width), hmtx (advances) and the Unicode cmap (format 4).
// The code points kept are those report texts use: Latin-1, Latin Extended-A and the common
// punctuation, euro and trade mark signs.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Range {
  std::uint32_t first, last;
};
constexpr Range kRanges[] = {{0x20, 0x7E},     {0xA0, 0x17F},    {0x2010, 0x2027},
                             {0x2030, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}};

struct Style {
  const char* file;
  const char* name;
};
constexpr Style kStyles[] = {{"LiberationSans-Regular.ttf", "regular"},
                             {"LiberationSans-Bold.ttf", "bold"},
                             {"LiberationSans-Italic.ttf", "italic"},
                             {"LiberationSans-BoldItalic.ttf", "bold italic"}};

class Font {
 public:
  bool load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data_.size() < 12) return false;
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
      const std::size_t at = 12 + 16 * static_cast<std::size_t>(i);
      if (at + 16 > data_.size()) return false;
      tables_[std::string(data_.begin() + at, data_.begin() + at + 4)] = u32(at + 8);
    }
    for (const char* t : {"head", "hhea", "hmtx", "cmap", "OS/2"}) {
      if (!tables_.count(t)) return false;
    }
    return findCmap();
  }

  int unitsPerEm() const { return u16(tables_.at("head") + 18); }
  int ascender() const { return s16(tables_.at("hhea") + 4); }
  int descender() const { return -s16(tables_.at("hhea") + 6); }
  int averageWidth() const { return s16(tables_.at("OS/2") + 2); }

  int advance(std::uint32_t codePoint) const {
    const int glyph = glyphOf(codePoint);
    if (glyph < 0) return -1;
    const int metrics = u16(tables_.at("hhea") + 34);
    const std::size_t hmtx = tables_.at("hmtx");
    return u16(hmtx + 4 * static_cast<std::size_t>(glyph < metrics ? glyph : metrics - 1));
  }

 private:
  int u16(std::size_t at) const {
    if (at + 2 > data_.size()) return 0;
    return (static_cast<unsigned char>(data_[at]) << 8) | static_cast<unsigned char>(data_[at + 1]);
  }
  int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::size_t u32(std::size_t at) const {
    return (static_cast<std::size_t>(u16(at)) << 16) | static_cast<std::size_t>(u16(at + 2));
  }

  // The Windows Unicode subtable (platform 3, encoding 1), which must be format 4.
  bool findCmap() {
    const std::size_t cmap = tables_.at("cmap");
    const int count = u16(cmap + 2);
    for (int i = 0; i < count; ++i) {
      const std::size_t rec = cmap + 4 + 8 * static_cast<std::size_t>(i);
      if (u16(rec) == 3 && u16(rec + 2) == 1) {
        subtable_ = cmap + u32(rec + 4);
        return u16(subtable_) == 4;
      }
    }
    return false;
  }

  // -1 when the font has no glyph for the code point.
  int glyphOf(std::uint32_t c) const {
    if (c > 0xFFFF) return -1;
    const std::size_t segments = static_cast<std::size_t>(u16(subtable_ + 6) / 2);
    const std::size_t ends = subtable_ + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t offsets = deltas + 2 * segments;
    for (std::size_t s = 0; s < segments; ++s) {
      if (c > static_cast<std::uint32_t>(u16(ends + 2 * s))) continue;
      const std::uint32_t start = static_cast<std::uint32_t>(u16(starts + 2 * s));
      if (c < start) return -1;
      const int delta = u16(deltas + 2 * s);
      const int offset = u16(offsets + 2 * s);
      int glyph = 0;
      if (offset == 0) {
        glyph = (static_cast<int>(c) + delta) & 0xFFFF;
      } else {
        glyph = u16(offsets + 2 * s + static_cast<std::size_t>(offset) + 2 * (c - start));
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      return glyph == 0 ? -1 : glyph;
    }
    return -1;
  }

  std::vector<char> data_;
  std::map<std::string, std::size_t> tables_;
  std::size_t subtable_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/liberation";
  Font fonts[4];
  for (int i = 0; i < 4; ++i) {
    if (!fonts[i].load(folder + "/" + kStyles[i].file)) {
      std::fprintf(stderr, "font_metrics: cannot read %s/%s\n", folder.c_str(), kStyles[i].file);
      return 1;
    }
  }
  std::printf(
      "// Generated by tools/font-metrics from the Liberation Sans files; do not edit.\n"
      "// Advance widths in font units of the code points report texts use, for the four\n"
      "// styles, which the desktop draws in place of the fonts the reports name.\n"
      "#include \"runtime/report/font_widths.h\"\n\n"
      "namespace rt::report {\n\n"
      "static_assert(kCodeRangeCount == %d, \"font_widths.h must match the table\");\n"
      "const CodeRange kCodeRanges[kCodeRangeCount] = {\n",
      static_cast<int>(std::size(kRanges)));
  int base = 0;
  for (const Range& r : kRanges) {
    std::printf("    {0x%04X, 0x%04X, %d},\n", r.first, r.last, base);
    base += static_cast<int>(r.last - r.first + 1);
  }
  std::printf(
      "};\nstatic_assert(kCodeCount == %d, \"font_widths.h must match the table\");\n\n"
      "const FaceWidths kFaces[4] = {\n",
      base);
  for (int i = 0; i < 4; ++i) {
    const Font& f = fonts[i];
    std::printf("    // %s\n    {%d, %d, %d, %d,\n     {", kStyles[i].name, f.unitsPerEm(),
                f.ascender(), f.descender(), f.averageWidth());
    int n = 0;
    for (const Range& r : kRanges) {
      for (std::uint32_t c = r.first; c <= r.last; ++c) {
        const int w = f.advance(c);
        std::printf("%s%d", n == 0 ? "" : (n % 16 == 0 ? ",\n      " : ", "),
                    w < 0 ? f.averageWidth() : w);
        ++n;
      }
    }
    std::printf("}},\n");
  }
  std::printf("};\n\n}  // namespace rt::report\n");
  return 0;
}
