// Writes one header a window module: for each structure in the module, a struct named after its
// label holding the module and label (`window`) and a named constant for each control with a use
// name, the way a form compiler turns a form into a class. Run by the build:
//   window_headers OUTPUT_FOLDER MODULE_FILE...
// Each MODULE_FILE (resources/windows/crewledgerNNN.txt) becomes OUTPUT_FOLDER/crewledgerNNN.h,
// rewritten only when its text changes, so that nothing rebuilds for an unchanged module.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/window/structure.h"

namespace {

namespace fs = std::filesystem;
namespace rw = rt::window;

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

// The header of one module; empty with `error` set when the module does not parse or two
// controls of a window would share a constant's name.
std::string header(const fs::path& source, std::string* error) {
  std::string text;
  if (!readFile(source, &text)) {
    *error = "cannot be read";
    return {};
  }
  std::vector<rw::WindowStructure> windows;
  if (!rw::parseStructures({}, text, &windows, error)) return {};
  if (windows.empty()) {
    *error = "holds no window";
    return {};
  }
  const std::string name = source.stem().string();
  std::ostringstream h;
  h << "// Made by the build from resources/windows/" << source.filename().string()
    << " (tools/window-headers): its\n// windows and their controls, typed. Not to be edited.\n"
    << "#pragma once\n\n#include \"runtime/window/typed.h\"\n\nnamespace windows::" << name
    << " {\n\ninline constexpr std::string_view kModule = " << literal(windows.front().module)
    << ";\n";
  for (const rw::WindowStructure& w : windows) {
    h << "\n// " << literal(w.title) << "\nstruct " << identifier(w.label) << " {\n"
      << "  static constexpr rt::window::WindowRef window{kModule, " << literal(w.label) << "};\n";
    std::set<std::string> taken;
    std::vector<std::string> ids;
    for (const rw::ControlDef& c : w.controls) {
      if (c.use.empty()) continue;
      const std::string id = identifier(c.use);
      if (!taken.insert(id).second) {
        *error = w.label + ": two controls are named " + id;
        return {};
      }
      ids.push_back(id);
      h << "  static constexpr rt::window::ControlRef " << id << "{" << c.number << ", "
        << literal(c.use) << "};\n";
    }
    // Every named control, in structure order.
    h << "  static constexpr rt::window::ControlRef kControls[] = {";
    for (std::size_t i = 0; i < ids.size(); ++i)
      h << (i % 6 == 0 ? "\n      " : " ") << ids[i] << ",";
    h << "\n  };\n"
      << "  static constexpr bool has(std::string_view use) {\n"
      << "    for (const rt::window::ControlRef& c : kControls)\n"
      << "      if (c.use == use) return true;\n"
      << "    return false;\n  }\n};\n";
  }
  h << "\n}  // namespace windows::" << name << "\n";
  return h.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_headers OUTPUT_FOLDER MODULE_FILE...\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "window_headers: %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const fs::path source = argv[i];
    std::string error;
    const std::string text = header(source, &error);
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
