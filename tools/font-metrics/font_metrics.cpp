// Reads the advance widths of the free fonts the desktop draws reports with, straight from their
// font files, and writes them as the C++ table the runtime measures texts with
// (runtime/report/font_widths.h). Run by the build, never by the program:
//
//   font_metrics OUTPUT.cpp FONT_FILE...
//
// The files are named by their base names in kFamilies below; the build finds them and passes
// their paths (scripts/install-deps.sh installs them). Each family is one link of the chain
// that draws a character: the first family whose cmap has the character draws it. A family
// without a style (Noto Sans CJK has no italic, Symbola one style only) draws that style in the
// face named for it, in that face's own style: nothing is slanted or emboldened by the drawing
// side, so the widths hold.
//
// Only the tables a width needs are read: the collection header of a .ttc, name (to find the
// family's face in a collection), head (units per em, style), hhea (ascender, descender, number
// of metrics), hmtx (advances) and the Unicode cmap (format 12, else format 4). Advances are
// written in 1/65536 em, so that every face adds up in one unit; runs of code points with one
// advance are one range.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kEm = 65536;

struct Family {
  const char* name;      // as fontconfig knows it, which the desktop asks for
  const char* files[4];  // the face for regular, bold, italic, bold italic
};
// In the order a character looks for its glyph: Liberation Sans stands in for every font the
// reports name (Latin, Greek, Cyrillic); DejaVu Sans adds most other alphabets and symbols;
// Noto Sans CJK the Chinese, Japanese and Korean scripts; Symbola the emoji.
constexpr Family kFamilies[] = {
    {"Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {"DejaVu Sans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
      "DejaVuSans-BoldOblique.ttf"}},
    {"Noto Sans CJK SC",
     {"NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc", "NotoSansCJK-Regular.ttc",
      "NotoSansCJK-Bold.ttc"}},
    {"Symbola", {"Symbola_hint.ttf", "Symbola_hint.ttf", "Symbola_hint.ttf", "Symbola_hint.ttf"}},
};

class Face {
 public:
  // Loads the face of `family` from a font file or collection; false with a reason in *why.
  bool load(const std::string& path, const std::string& family, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(why, "cannot read " + path);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data_.size() < 12) return fail(why, path + " is no font");
    std::vector<std::size_t> offsets;
    if (std::string(data_.begin(), data_.begin() + 4) == "ttcf") {
      const std::size_t count = u32(8);
      for (std::size_t i = 0; i < count; ++i) offsets.push_back(u32(12 + 4 * i));
    } else {
      offsets.push_back(0);
    }
    for (std::size_t offset : offsets) {
      if (!readDirectory(offset)) return fail(why, path + " has a damaged table directory");
      if (offsets.size() == 1 || familyName() == family) return findCmap(why, path);
    }
    return fail(why, path + " holds no face of " + family);
  }

  std::int64_t unitsPerEm() const { return u16(table("head") + 18); }
  bool bold() const { return (u16(table("head") + 44) & 1) != 0; }
  bool italic() const { return (u16(table("head") + 44) & 2) != 0; }
  std::int64_t ascender() const { return toEm(s16(table("hhea") + 4)); }
  std::int64_t descender() const { return toEm(-s16(table("hhea") + 6)); }
  std::int64_t advanceOfGlyph(int glyph) const {
    const int metrics = u16(table("hhea") + 34);
    const std::size_t hmtx = table("hmtx");
    return toEm(u16(hmtx + 4 * static_cast<std::size_t>(glyph < metrics ? glyph : metrics - 1)));
  }

  // Every code point the cmap maps to a glyph, with its advance in 1/65536 em.
  std::map<std::uint32_t, std::int64_t> advances() const {
    std::map<std::uint32_t, std::int64_t> out;
    const auto add = [&](std::uint32_t c, int glyph) {
      if (glyph > 0 && c <= 0x10FFFF) out[c] = advanceOfGlyph(glyph);
    };
    if (u16(cmap_) == 12) {
      const std::size_t groups = u32(cmap_ + 12);
      for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t at = cmap_ + 16 + 12 * g;
        const std::uint32_t first = static_cast<std::uint32_t>(u32(at));
        const std::uint32_t last = static_cast<std::uint32_t>(u32(at + 4));
        const std::uint32_t glyph = static_cast<std::uint32_t>(u32(at + 8));
        for (std::uint32_t c = first; c <= last && c <= 0x10FFFF; ++c) {
          add(c, static_cast<int>(glyph + (c - first)));
        }
      }
      return out;
    }
    const std::size_t segments = static_cast<std::size_t>(u16(cmap_ + 6) / 2);
    const std::size_t ends = cmap_ + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t offsets = deltas + 2 * segments;
    for (std::size_t s = 0; s < segments; ++s) {
      const std::uint32_t start = static_cast<std::uint32_t>(u16(starts + 2 * s));
      const std::uint32_t end = static_cast<std::uint32_t>(u16(ends + 2 * s));
      const int delta = u16(deltas + 2 * s);
      const int offset = u16(offsets + 2 * s);
      for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
        int glyph = 0;
        if (offset == 0) {
          glyph = (static_cast<int>(c) + delta) & 0xFFFF;
        } else {
          glyph = u16(offsets + 2 * s + static_cast<std::size_t>(offset) + 2 * (c - start));
          if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
        }
        add(c, glyph);
      }
    }
    return out;
  }

 private:
  static bool fail(std::string* why, const std::string& what) {
    *why = what;
    return false;
  }
  std::int64_t toEm(std::int64_t units) const {
    const std::int64_t upem = unitsPerEm();
    return (units * kEm + (units >= 0 ? upem / 2 : -upem / 2)) / upem;
  }
  int u16(std::size_t at) const {
    if (at + 2 > data_.size()) return 0;
    return (static_cast<unsigned char>(data_[at]) << 8) | static_cast<unsigned char>(data_[at + 1]);
  }
  int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::size_t u32(std::size_t at) const {
    return (static_cast<std::size_t>(u16(at)) << 16) | static_cast<std::size_t>(u16(at + 2));
  }
  std::size_t table(const char* tag) const {
    const auto found = tables_.find(tag);
    return found == tables_.end() ? data_.size() : found->second;
  }

  bool readDirectory(std::size_t offset) {
    tables_.clear();
    const int count = u16(offset + 4);
    for (int i = 0; i < count; ++i) {
      const std::size_t at = offset + 12 + 16 * static_cast<std::size_t>(i);
      if (at + 16 > data_.size()) return false;
      tables_[std::string(data_.begin() + static_cast<std::ptrdiff_t>(at),
                          data_.begin() + static_cast<std::ptrdiff_t>(at) + 4)] = u32(at + 8);
    }
    for (const char* t : {"head", "hhea", "hmtx", "cmap", "name"}) {
      if (!tables_.count(t)) return false;
    }
    return true;
  }

  // The typographic family (name 16), else the family (name 1), from the Windows names.
  std::string familyName() const {
    const std::size_t name = table("name");
    const int count = u16(name + 2);
    const std::size_t strings = name + static_cast<std::size_t>(u16(name + 4));
    std::string family, typographic;
    for (int i = 0; i < count; ++i) {
      const std::size_t rec = name + 6 + 12 * static_cast<std::size_t>(i);
      if (u16(rec) != 3 || u16(rec + 2) != 1) continue;
      const int id = u16(rec + 6);
      if (id != 1 && id != 16) continue;
      std::string text;  // UTF-16 of ASCII names: every second byte
      const std::size_t at = strings + static_cast<std::size_t>(u16(rec + 10));
      for (int k = 0; k + 1 < u16(rec + 8); k += 2) {
        text += static_cast<char>(u16(at + static_cast<std::size_t>(k)) & 0x7F);
      }
      (id == 1 ? family : typographic) = text;
    }
    return typographic.empty() ? family : typographic;
  }

  // The Unicode cmap: Windows full repertoire (format 12), else Windows BMP (format 4).
  bool findCmap(std::string* why, const std::string& path) {
    const std::size_t cmap = table("cmap");
    const int count = u16(cmap + 2);
    std::size_t bmp = 0;
    for (int i = 0; i < count; ++i) {
      const std::size_t rec = cmap + 4 + 8 * static_cast<std::size_t>(i);
      const std::size_t sub = cmap + u32(rec + 4);
      if (u16(rec) == 3 && u16(rec + 2) == 10 && u16(sub) == 12) {
        cmap_ = sub;
        return true;
      }
      if (u16(rec) == 3 && u16(rec + 2) == 1 && u16(sub) == 4) bmp = sub;
    }
    if (bmp == 0) return fail(why, path + " has no Unicode cmap");
    cmap_ = bmp;
    return true;
  }

  std::vector<char> data_;
  std::map<std::string, std::size_t> tables_;
  std::size_t cmap_ = 0;
};

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: font_metrics OUTPUT.cpp FONT_FILE...\n");
    return 2;
  }
  std::map<std::string, std::string> pathOf;
  for (int i = 2; i < argc; ++i) pathOf[baseName(argv[i])] = argv[i];

  struct Loaded {
    const char* family;
    std::string file;
    Face face;
  };
  std::vector<Loaded> faces;  // each (family, file) once
  int chains[4][std::size(kFamilies)] = {};
  for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
    for (int style = 0; style < 4; ++style) {
      const std::string file = kFamilies[f].files[style];
      const auto same = std::find_if(faces.begin(), faces.end(), [&](const Loaded& l) {
        return l.family == kFamilies[f].name && l.file == file;
      });
      if (same != faces.end()) {
        chains[style][f] = static_cast<int>(same - faces.begin());
        continue;
      }
      if (!pathOf.count(file)) {
        std::fprintf(stderr, "font_metrics: no path given for %s\n", file.c_str());
        return 1;
      }
      Loaded l{kFamilies[f].name, file, Face()};
      std::string why;
      if (!l.face.load(pathOf[file], l.family, &why)) {
        std::fprintf(stderr, "font_metrics: %s\n", why.c_str());
        return 1;
      }
      chains[style][f] = static_cast<int>(faces.size());
      faces.push_back(std::move(l));
    }
  }

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "font_metrics: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Generated by tools/font-metrics from the font files at build time; do not "
               "edit.\n#include \"runtime/report/font_widths.h\"\n\nnamespace rt::report {\n\n"
               "namespace {\n\n");
  std::vector<std::size_t> rangeCounts;
  std::vector<std::map<std::uint32_t, std::int64_t>> advances;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    advances.push_back(faces[i].face.advances());
    std::fprintf(out, "// %s, %s\nconstexpr AdvanceRange kRanges%zu[] = {\n", faces[i].family,
                 faces[i].file.c_str(), i);
    std::size_t count = 0;
    const auto& a = advances.back();
    for (auto it = a.begin(); it != a.end();) {
      auto last = it;
      for (auto next = std::next(it);
           next != a.end() && next->first == last->first + 1 && next->second == it->second;
           ++next) {
        last = next;
      }
      std::fprintf(out, "%s{0x%X, 0x%X, %lld},", count % 6 == 0 ? "\n    " : " ", it->first,
                   last->first, static_cast<long long>(it->second));
      ++count;
      it = std::next(last);
    }
    std::fprintf(out, "\n};\n\n");
    rangeCounts.push_back(count);
  }
  std::fprintf(out, "}  // namespace\n\nconst FaceMetrics kFaceMetrics[kFaceCount] = {\n");
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const Face& f = faces[i].face;
    std::fprintf(out, "    {\"%s\", %s, %s, %lld, %lld, %lld, kRanges%zu, %zu},\n", faces[i].family,
                 f.bold() ? "true" : "false", f.italic() ? "true" : "false",
                 static_cast<long long>(f.ascender()), static_cast<long long>(f.descender()),
                 static_cast<long long>(f.advanceOfGlyph(0)), i, rangeCounts[i]);
  }
  std::fprintf(out, "};\n\nconst int kChains[4][kChainLength] = {\n");
  for (const auto& chain : chains) {
    std::fprintf(out, "    {");
    for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
      std::fprintf(out, "%s%d", f == 0 ? "" : ", ", chain[f]);
    }
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n\nconst std::uint32_t kAsciiAdvances[4][95] = {\n");
  for (const auto& chain : chains) {
    const auto& first = advances[static_cast<std::size_t>(chain[0])];
    std::fprintf(out, "    {");
    for (std::uint32_t c = 0x20; c <= 0x7E; ++c) {
      const auto found = first.find(c);
      if (found == first.end()) {
        std::fprintf(stderr, "font_metrics: %s lacks U+%04X\n", kFamilies[0].name, c);
        return 1;
      }
      std::fprintf(out, "%s%lld",
                   c == 0x20              ? ""
                   : (c - 0x20) % 12 == 0 ? ",\n     "
                                          : ", ",
                   static_cast<long long>(found->second));
    }
    std::fprintf(out, "},\n");
  }
  std::fprintf(out,
               "};\n\nstatic_assert(kFaceCount == %zu && kChainLength == %zu,\n"
               "              \"font_widths.h must match the fonts tools/font-metrics reads\");\n\n"
               "}  // namespace rt::report\n",
               faces.size(), std::size(kFamilies));
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "font_metrics: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
