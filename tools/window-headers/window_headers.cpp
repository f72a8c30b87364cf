// Writes one header a module of window or report structures: for each structure in the module,
// a struct named after its label holding the module and label (`window` or `report`) and a named
// constant for each name the code may use in it, the way a form compiler turns a form into a
// class: a window's controls with a use name; a report's control use names and its group break's
// variable. Run by the build:
//   window_headers windows|reports OUTPUT_FOLDER MODULE_FILE...
// Each MODULE_FILE (resources/windows/crewledgerNNN.txt, resources/reports/crewledgerNNN.txt)
// becomes OUTPUT_FOLDER/crewledgerNNN.h, rewritten only when its text changes, so that nothing
// rebuilds for an unchanged module.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/report/structure.h"
#include "runtime/window/structure.h"

namespace {

namespace fs = std::filesystem;
namespace rw = rt::window;
namespace rr = rt::report;

// "?CUS:LASTNAME" -> "CUS_LASTNAME", "P9$QUICKWINDOW" -> "P9_QUICKWINDOW".
std::string identifier(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '?') continue;
    out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
  }
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out.front()))) out.insert(0, "_");
  return out;
}

std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool readFile(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// One structure's struct: its reference and a constant per name, with `kControls` (every name,
// in structure order) and `has()`.
struct Named {
  std::string id;
  std::string use;
  int number = 0;  // a window control's; 0 for a report's names
};

void writeStruct(std::ostringstream& h, std::string_view title, std::string_view label,
                 std::string_view refType, std::string_view refName, std::string_view constType,
                 const std::vector<Named>& names) {
  h << "\n// " << literal(title) << "\nstruct " << identifier(label) << " {\n"
    << "  static constexpr " << refType << " " << refName << "{kModule, " << literal(label)
    << "};\n";
  for (const Named& n : names) {
    h << "  static constexpr " << constType << " " << n.id << "{";
    if (n.number != 0) h << n.number << ", ";
    h << literal(n.use) << "};\n";
  }
  h << "  static constexpr " << constType << " kControls[] = {";
  for (std::size_t i = 0; i < names.size(); ++i)
    h << (i % 6 == 0 ? "\n      " : " ") << names[i].id << ",";
  h << "\n  };\n"
    << "  static constexpr bool has(std::string_view use) {\n"
    << "    for (const " << constType << "& c : kControls)\n"
    << "      if (c.use == use) return true;\n"
    << "    return false;\n  }\n};\n";
}

void writeTop(std::ostringstream& h, const fs::path& source, std::string_view kind,
              std::string_view include, std::string_view name, std::string_view module) {
  h << "// Made by the build from resources/" << kind << "/" << source.filename().string()
    << " (tools/window-headers): its\n// " << kind << " and their names, typed. Not to be edited.\n"
    << "#pragma once\n\n#include \"" << include << "\"\n\nnamespace " << kind << "::" << name
    << " {\n\ninline constexpr std::string_view kModule = " << literal(module) << ";\n";
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Adds `use` to `names` as a constant; false with `error` set when another name would take the
// same constant. A report's name met again in any case (a report shows one value in several
// places, and binds by name in any case) is added once, as first spelt.
bool addName(std::string_view label, std::string_view use, int number, std::vector<Named>* names,
             std::string* error) {
  const std::string id = identifier(use);
  for (const Named& n : *names) {
    if (n.id != id) continue;
    if (number == 0 && sameName(n.use, use)) return true;
    *error = std::string(label) + ": two names make the constant " + id;
    return false;
  }
  names->push_back({id, std::string(use), number});
  return true;
}

// The header of one window module; empty with `error` set when the module does not parse or two
// controls of a window would share a constant's name.
std::string windowHeader(const fs::path& source, std::string_view text, std::string* error) {
  std::vector<rw::WindowStructure> windows;
  if (!rw::parseStructures({}, text, &windows, error)) return {};
  if (windows.empty()) {
    *error = "holds no window";
    return {};
  }
  std::ostringstream h;
  writeTop(h, source, "windows", "runtime/window/typed.h", source.stem().string(),
           windows.front().module);
  for (const rw::WindowStructure& w : windows) {
    std::vector<Named> names;
    for (const rw::ControlDef& c : w.controls) {
      if (!c.use.empty() && !addName(w.label, c.use, c.number, &names, error)) return {};
    }
    writeStruct(h, w.title, w.label, "rt::window::WindowRef", "window", "rt::window::ControlRef",
                names);
  }
  h << "\n}  // namespace windows::" << source.stem().string() << "\n";
  return h.str();
}

// The header of one report module, alike.
std::string reportHeader(const fs::path& source, std::string_view text, std::string* error) {
  std::vector<rr::ReportStructure> reports;
  if (!rr::parseReports({}, text, &reports, error)) return {};
  if (reports.empty()) {
    *error = "holds no report";
    return {};
  }
  std::ostringstream h;
  writeTop(h, source, "reports", "runtime/report/typed.h", source.stem().string(),
           reports.front().module);
  for (const rr::ReportStructure& r : reports) {
    std::vector<Named> names;
    for (const rr::Band& band : r.bands) {
      for (const rr::ReportControl& c : band.controls) {
        if (!c.use.empty() && !addName(r.label, c.use, 0, &names, error)) return {};
      }
    }
    if (!r.breakOn.empty() && !addName(r.label, r.breakOn, 0, &names, error)) return {};
    writeStruct(h, r.title, r.label, "rt::report::ReportRef", "report", "rt::report::NameRef",
                names);
  }
  h << "\n}  // namespace reports::" << source.stem().string() << "\n";
  return h.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (argc < 4 || (kind != "windows" && kind != "reports")) {
    std::fprintf(stderr, "usage: window_headers windows|reports OUTPUT_FOLDER MODULE_FILE...\n");
    return 2;
  }
  const fs::path out = argv[2];
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "window_headers: %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const fs::path source = argv[i];
    std::string error, structures, text;
    if (!readFile(source, &structures))
      error = "cannot be read";
    else if (kind == "windows")
      text = windowHeader(source, structures, &error);
    else
      text = reportHeader(source, structures, &error);
    if (text.empty()) {
      std::fprintf(stderr, "window_headers: %s: %s\n", source.c_str(), error.c_str());
      return 1;
    }
    const fs::path target = out / (source.stem().string() + ".h");
    std::string before;
    if (readFile(target, &before) && before == text) continue;
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
      std::fprintf(stderr, "window_headers: %s: cannot be written\n", target.c_str());
      return 1;
    }
  }
  return 0;
}
