// The text of an INI file, kept line by line as it was written, so that a change to one key
// leaves every other line as the user wrote it: comments, lines before the first section,
// lines that mean nothing. A line "[name]" starts a section, "key=value" inside a section is a
// key, ";" starts a comment; anything else is kept and otherwise passed over. Names of
// sections and keys ignore case; the first section of a name is the one read and changed.
// A plain value: no thread-safety of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class IniText {
 public:
  static IniText parse(std::string_view text);
  // Every line, each ended as the file's first line was ("\r\n" or "\n").
  std::string text() const;

  bool hasSection(std::string_view section) const;
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Sets a key in place, or adds it after the section's last key (the section at the end of
  // the file when missing); an unset value removes the key's lines.
  void set(std::string_view section, std::string_view key, const std::optional<std::string>& value);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The line of the section's header, kNone when missing; `end` gets the line after its last.
  std::size_t findSection(std::string_view section, std::size_t* end = nullptr) const;
  std::size_t findKey(std::size_t header, std::size_t end, std::string_view key) const;

  std::vector<std::string> lines_;  // without their line ends
  std::string eol_ = "\n";
};

}  // namespace fw
