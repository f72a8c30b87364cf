// What a scenario does with files outside the program's windows: fixture records written
// through a file's access manager, records and counts read back with a data file of the
// runner's own, and the INI file read as plain text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/files.h"
#include "scenario_runner/script.h"

namespace scenario {

// The data file with that label (any case).
std::optional<dict::FileId> fileByLabel(std::string_view label);

// Writes a record through the calling thread's access manager of the file: a primed record
// (defaults, automatic number) with the fields given set over it. The calling thread gets its
// managers on first use. False with `error` set when a field is unknown, a value does not fit
// its field or the file refused the record.
bool insertRecord(dict::FileId file, const std::vector<Arg>& fields, std::string* error);

struct Lookup {
  std::int64_t records = 0;
  bool found = false;
  // The named fields of a few records, for a transcript that shows why none matched.
  std::vector<std::string> seen;
};
// Reads the file with a data file of its own and looks for a record with all the values
// given. False with `error` set when the file cannot be read or a field is unknown.
bool findRecord(dict::FileId file, const std::vector<Arg>& fields, Lookup* result,
                std::string* error);
bool countRecords(dict::FileId file, std::int64_t* count, std::string* error);

// An INI file as text: sections and keys compared without regard to case, values as written.
struct IniFile {
  bool exists = false;
  std::map<std::string, std::map<std::string, std::string>> sections;  // by lower-case names
  const std::map<std::string, std::string>* section(std::string_view name) const;
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
};
IniFile readIni(const std::string& path);

}  // namespace scenario
