#include "framework/ini_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <vector>

#include "runtime/store/layout.h"

namespace fw {

namespace {

constexpr const char* kBookkeeping = "__Dont_Touch_Me__";

struct Entry {
  std::string key, value;
};
struct Section {
  std::string name;
  std::vector<Entry> entries;
};

std::string trim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Reads what can be read; anything else in the file is passed over.
std::vector<Section> readIni(const std::string& path) {
  std::vector<Section> sections;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      if (close == std::string::npos) continue;
      sections.push_back({trim(line.substr(1, close - 1)), {}});
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos || sections.empty()) continue;
    sections.back().entries.push_back({trim(line.substr(0, eq)), trim(line.substr(eq + 1))});
  }
  return sections;
}

// Writes the whole file under a temporary name of its own and renames it into place once it is
// on disk, so a crash never leaves half a file. Returns false when it could not be written.
bool writeIni(const std::string& path, const std::vector<Section>& sections) {
  std::string text;
  for (const auto& s : sections) {
    text += '[' + s.name + "]\n";
    for (const auto& e : s.entries) text += e.key + '=' + e.value + '\n';
  }
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// A file that is there but cannot be read is never written over: its other sections would
// be lost.
bool readable(const std::string& path) {
  return ::access(path.c_str(), F_OK) != 0 || ::access(path.c_str(), R_OK) == 0;
}

Section* findSection(std::vector<Section>& sections, const std::string& name) {
  for (auto& s : sections)
    if (rt::store::sameName(s.name, name)) return &s;
  return nullptr;
}

const Entry* findEntry(const Section& section, const std::string& key) {
  for (const auto& e : section.entries)
    if (rt::store::sameName(e.key, key)) return &e;
  return nullptr;
}

void setEntry(Section& section, const std::string& key, const std::optional<std::string>& value) {
  auto it = std::find_if(section.entries.begin(), section.entries.end(),
                         [&](const Entry& e) { return rt::store::sameName(e.key, key); });
  if (!value) {
    if (it != section.entries.end()) section.entries.erase(it);
  } else if (it != section.entries.end()) {
    it->value = *value;
  } else {
    section.entries.push_back({key, *value});
  }
}

Section& sectionFor(std::vector<Section>& sections, const std::string& name) {
  if (Section* s = findSection(sections, name)) return *s;
  sections.push_back({name, {}});
  return sections.back();
}

// A whole number as the file holds it; nothing for anything else.
std::optional<int> number(const Section& section, const char* key) {
  const Entry* e = findEntry(section, key);
  if (e == nullptr || e->value.empty()) return std::nullopt;
  int v = 0;
  const char* end = e->value.data() + e->value.size();
  const auto [ptr, ec] = std::from_chars(e->value.data(), end, v);
  if (ec != std::errc() || ptr != end || v < -100000 || v > 100000) return std::nullopt;
  return v;
}

bool yes(const Section& section, const char* key) {
  const Entry* e = findEntry(section, key);
  return e != nullptr && rt::store::sameName(e->value, "Yes");
}

}  // namespace

void IniManager::init(const std::string& fileName) {
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::lock_guard<std::mutex> guard(lock_);
  fileName_ = std::move(name);
  written_.clear();
}

void IniManager::kill() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!fileName_.empty() && !written_.empty() && readable(fileName_)) {
    auto sections = readIni(fileName_);
    std::string list;
    for (const auto& s : written_) list += (list.empty() ? "" : ",") + s;
    setEntry(sectionFor(sections, kBookkeeping), "Sectors", list);
    writeIni(fileName_, sections);
  }
  fileName_.clear();
  written_.clear();
}

std::string IniManager::fileName() const {
  std::lock_guard<std::mutex> guard(lock_);
  return fileName_;
}

std::string IniManager::fetch(const std::string& section, const std::string& key,
                              const std::string& fallback) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto sections = readIni(fileName_);
  const Section* s = findSection(sections, section);
  const Entry* e = s ? findEntry(*s, key) : nullptr;
  return e ? e->value : fallback;
}

bool IniManager::hasSection(const std::string& section) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto sections = readIni(fileName_);
  return findSection(sections, section) != nullptr;
}

void IniManager::store(const std::string& section, const std::string& key,
                       const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> guard(lock_);
  if (fileName_.empty()) return;
  if (!readable(fileName_)) return;
  auto sections = readIni(fileName_);
  setEntry(sectionFor(sections, section), key, value);
  if (writeIni(fileName_, sections)) written_.insert(section);
}

void IniManager::storePlacement(const std::string& procedure, const WindowPlacement& p) {
  auto text = [](const std::optional<int>& v) -> std::optional<std::string> {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
  };
  std::lock_guard<std::mutex> guard(lock_);
  if (fileName_.empty() || !readable(fileName_)) return;
  auto sections = readIni(fileName_);
  Section& s = sectionFor(sections, procedure);
  setEntry(s, "Maximize", std::string(p.maximized ? "Yes" : "No"));
  setEntry(s, "Minimize", std::string(p.minimized ? "Yes" : "No"));
  setEntry(s, "XPos", text(p.x));
  setEntry(s, "YPos", text(p.y));
  setEntry(s, "Width", text(p.width));
  setEntry(s, "Height", text(p.height));
  if (writeIni(fileName_, sections)) written_.insert(procedure);
}

std::optional<WindowPlacement> IniManager::restorePlacement(const std::string& procedure) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto sections = readIni(fileName_);
  const Section* s = findSection(sections, procedure);
  if (s == nullptr) return std::nullopt;
  WindowPlacement p;
  p.maximized = yes(*s, "Maximize");
  p.minimized = yes(*s, "Minimize");
  p.x = number(*s, "XPos");
  p.y = number(*s, "YPos");
  p.width = number(*s, "Width");
  p.height = number(*s, "Height");
  // A size must be a size.
  if (p.width && *p.width <= 0) p.width.reset();
  if (p.height && *p.height <= 0) p.height.reset();
  return p;
}

bool IniManager::deleteFile() {
  std::lock_guard<std::mutex> guard(lock_);
  if (fileName_.empty()) return true;
  return ::unlink(fileName_.c_str()) == 0 || errno == ENOENT;
}

IniManager& iniManager() {
  static IniManager manager;
  return manager;
}

}  // namespace fw
