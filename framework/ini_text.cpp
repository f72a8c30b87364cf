#include "framework/ini_text.h"

#include "runtime/store/layout.h"

namespace fw {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// What a line means: a section header, a key, or nothing the manager reads.
struct Meaning {
  enum Kind { Other, Header, Key } kind = Other;
  std::string_view name;   // the section's or the key's
  std::string_view value;  // a key's
};

Meaning meaningOf(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == ';') return {};
  if (line.front() == '[') {
    const auto close = line.find(']');
    if (close == std::string_view::npos) return {};
    return {Meaning::Header, trim(line.substr(1, close - 1)), {}};
  }
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  return {Meaning::Key, trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

}  // namespace

IniText IniText::parse(std::string_view text) {
  IniText ini;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The first line says how lines end; a carriage return before another line's end in a
    // file of plain line ends is that line's own and stays.
    if (ini.lines_.empty() && !line.empty() && line.back() == '\r') ini.eol_ = "\r\n";
    if (ini.eol_ == "\r\n" && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ini.lines_.emplace_back(line);
  }
  return ini;
}

std::string IniText::text() const {
  std::string out;
  for (const std::string& line : lines_) out += line + eol_;
  return out;
}

std::size_t IniText::findSection(std::string_view section, std::size_t* end) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Meaning m = meaningOf(lines_[i]);
    if (m.kind != Meaning::Header || !rt::store::sameName(m.name, section)) continue;
    if (end != nullptr) {
      *end = i + 1;
      while (*end < lines_.size() && meaningOf(lines_[*end]).kind != Meaning::Header) ++*end;
    }
    return i;
  }
  return kNone;
}

std::size_t IniText::findKey(std::size_t header, std::size_t end, std::string_view key) const {
  for (std::size_t i = header + 1; i < end; ++i) {
    const Meaning m = meaningOf(lines_[i]);
    if (m.kind == Meaning::Key && rt::store::sameName(m.name, key)) return i;
  }
  return kNone;
}

bool IniText::hasSection(std::string_view section) const { return findSection(section) != kNone; }

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  std::size_t end = 0;
  const std::size_t header = findSection(section, &end);
  if (header == kNone) return std::nullopt;
  const std::size_t line = findKey(header, end, key);
  if (line == kNone) return std::nullopt;
  return std::string(meaningOf(lines_[line]).value);
}

void IniText::set(std::string_view section, std::string_view key,
                  const std::optional<std::string>& value) {
  std::size_t end = 0;
  std::size_t header = findSection(section, &end);
  if (header == kNone) {
    if (!value) return;
    lines_.push_back('[' + std::string(section) + ']');
    header = lines_.size() - 1;
    end = lines_.size();
  }
  std::size_t line = findKey(header, end, key);
  if (line != kNone && !value) {
    // Every line of the key goes: a second one left behind would be read in its place.
    do {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
      --end;
      line = findKey(line - 1, end, key);
    } while (line != kNone);
    return;
  }
  if (line != kNone) {
    // The key keeps the spelling the file gave it.
    lines_[line] = std::string(meaningOf(lines_[line]).name) + '=' + *value;
    return;
  }
  if (!value) return;
  // After the section's last key, so that comments closing the section stay below it.
  std::size_t at = header + 1;
  for (std::size_t i = header + 1; i < end; ++i)
    if (meaningOf(lines_[i]).kind == Meaning::Key) at = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + '=' + *value);
}

}  // namespace fw
