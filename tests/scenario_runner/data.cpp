/*
 * Scenario fixtures and checks that go straight to data files. Each "name=value" assignment is
 * first checked against the file's layout and turned into a Slot (a field number or a memo index).
 * `insertRecord` writes the assignments over a primed record through the calling thread's access
 * manager. `findRecord` scans every record with a read-only DataFile of its own and compares each
 * slot. `countRecords` asks such a file for its record count, and `readIni` parses an INI file
 * into lower-cased sections and keys.
 */
#include "scenario_runner/data.h"

#include <cctype>
#include <fstream>

#include "dictionary/thread_data.h"
#include "runtime/date.h"
#include "runtime/store/datafile.h"
#include "runtime/text.h"

namespace scenario {

namespace {

using rt::store::FieldType;
using rt::store::FileLayout;
using rt::store::RecordBuffer;

// At most this many records' lines go into Lookup::seen, so a transcript stays short however large
// the file is.
constexpr std::size_t kRecordsShown = 5;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// kNoDate prints as "0", the same text `dateOf` reads as no date, so a shown value can be written
// back as it stands.
std::string isoDate(std::int32_t day) {
  if (day == rt::kNoDate) return "0";
  const rt::CivilDate d = rt::civilDate(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// A field or memo of a file, by its name without the prefix (with it, too).
struct Slot {
  int field = 0;  // from 1; 0 for a memo
  int memo = -1;
};

// A field is looked up by its bare name first; otherwise the name is tried as a memo, with the
// layout's prefix and a colon put in front unless it already has a colon (prefix "CUS", name
// "Notes" gives "CUS:Notes").
std::optional<Slot> slotOf(const FileLayout& layout, std::string_view name) {
  if (const int field = layout.fieldNumber(name); field > 0) return Slot{field, -1};
  std::string bound(name);
  if (bound.find(':') == std::string::npos) bound = layout.prefix() + ":" + bound;
  if (const int memo = layout.memoIndex(bound); memo >= 0) return Slot{0, memo};
  return std::nullopt;
}

// The number a scenario writes for a numeric field: an integer, a date (a day number) or a
// time of day.
std::optional<std::int64_t> numberOf(const Arg& value) {
  // The readings are tried in order and the first that succeeds wins, so text that reads as an
  // integer is never taken as a date or time.
  if (const auto n = integerOf(value.text)) return *n;
  if (const auto day = isoDay(value.text)) return *day;
  if (const auto time = isoTime(value.text)) return *time;
  return std::nullopt;
}

std::optional<std::int32_t> dateOf(const Arg& value) {
  // Empty text or "0" stands for no date, which lets a scenario clear a date field.
  if (value.text.empty() || value.text == "0") return rt::kNoDate;
  if (const auto day = isoDay(value.text)) return *day;
  return std::nullopt;
}

// Gives "label:key=value: why", with the value quoted again when the scenario quoted it.
std::string fieldError(const FileLayout& layout, const Arg& a, const char* why) {
  return layout.label() + ":" + a.key + "=" + (a.quoted ? quote(a.text) : a.text) + ": " + why;
}

// Checks every assignment against the layout; the slots in the same order.
bool resolve(const FileLayout& layout, const std::vector<Arg>& fields, std::vector<Slot>* slots,
             std::string* error) {
  // Stops at the first bad assignment and leaves `slots` partly filled. Memos and string fields
  // take any text.
  for (const Arg& a : fields) {
    const auto slot = slotOf(layout, a.key);
    if (!slot) {
      *error = "the file " + layout.label() + " has no field " + a.key;
      return false;
    }
    if (slot->field > 0) {
      switch (layout.field(slot->field).type) {
        case FieldType::String:
          break;
        case FieldType::Long:
        case FieldType::Byte:
          if (!numberOf(a)) {
            *error = fieldError(layout, a, "not a number, date or time");
            return false;
          }
          break;
        case FieldType::Date:
          if (!dateOf(a)) {
            *error = fieldError(layout, a, "not a date (2024-03-15, or 0 for none)");
            return false;
          }
          break;
      }
    }
    slots->push_back(*slot);
  }
  return true;
}

// Dereferences numberOf and dateOf unchecked, so it relies on `resolve` having accepted this value
// for this slot.
void assign(RecordBuffer& record, const Slot& slot, const Arg& value) {
  if (slot.field == 0) {
    record.setMemo(slot.memo, value.text);
    return;
  }
  switch (record.layout().field(slot.field).type) {
    case FieldType::String:
      record.setText(slot.field, value.text);
      break;
    case FieldType::Long:
    case FieldType::Byte:
      record.setNumber(slot.field, *numberOf(value));
      break;
    case FieldType::Date:
      record.setDate(slot.field, *dateOf(value));
      break;
  }
}

// Strings are compared after rt::clip on both sides; memos must match exactly.
bool matches(const RecordBuffer& record, const Slot& slot, const Arg& value) {
  if (slot.field == 0) return record.memo(slot.memo) == value.text;
  switch (record.layout().field(slot.field).type) {
    case FieldType::String:
      return rt::clip(record.text(slot.field)) == rt::clip(value.text);
    case FieldType::Long:
    case FieldType::Byte:
      return record.number(slot.field) == *numberOf(value);
    case FieldType::Date:
      return record.date(slot.field) == *dateOf(value);
  }
  return false;
}

// Gives the form a transcript shows: memos and strings quoted, numbers in decimal, dates as ISO or
// "0".
std::string shown(const RecordBuffer& record, const Slot& slot) {
  if (slot.field == 0) return quote(record.memo(slot.memo));
  switch (record.layout().field(slot.field).type) {
    case FieldType::String:
      return quote(rt::clip(record.text(slot.field)));
    case FieldType::Long:
    case FieldType::Byte:
      return std::to_string(record.number(slot.field));
    case FieldType::Date:
      return isoDate(record.date(slot.field));
  }
  return {};
}

// Gives "<what> <path> failed: <error with code>", with the driver's text added in parentheses
// only when it is not empty.
std::string fileError(const rt::store::DataFile& file, const char* what) {
  return std::string(what) + " " + file.path() +
         " failed: " + file.lastError().errorTextWithCode() +
         (file.lastError().driverText.empty() ? "" : " (" + file.lastError().driverText + ")");
}

// Opens the file read-only for looking; false with `error` set when it cannot be.
bool openForReading(rt::store::DataFile& file, std::string* error) {
  const rt::store::ErrorCode code = file.open(rt::store::OpenMode::ReadOnly);
  // A missing file gets its own message, without an error code.
  if (code == rt::store::kFileNotFound) {
    *error = "there is no file " + file.path();
    return false;
  }
  if (code != rt::store::kNoError) {
    *error = fileError(file, "opening");
    return false;
  }
  return true;
}

}  // namespace

// Returns the first file in dict::allFiles whose label matches by rt::store::sameName.
std::optional<dict::FileId> fileByLabel(std::string_view label) {
  for (const dict::FileId id : dict::allFiles())
    if (rt::store::sameName(dict::layoutOf(id).label(), label)) return id;
  return std::nullopt;
}

bool insertRecord(dict::FileId id, const std::vector<Arg>& fields, std::string* error) {
  const FileLayout& layout = dict::layoutOf(id);
  std::vector<Slot> slots;
  if (!resolve(layout, fields, &slots, error)) return false;
  // Managers are made only when the thread has none, so a thread reuses the managers it already
  // has.
  if (!dict::hasManagers()) dict::DictionaryInit();
  fw::FileAccessManager& access = dict::access(id);
  // Counted open for this one record only, so that the runner holds no file between commands.
  access.open();
  // The record is primed (defaults and a reserved automatic number) before the assignments, so
  // they override the defaults.
  bool ok = access.primeRecord() == fw::kDone;
  if (!ok) *error = fileError(access.file(), "numbering a new record of");
  if (ok) {
    for (std::size_t i = 0; i < fields.size(); ++i) assign(access.buffer(), slots[i], fields[i]);
    ok = access.insert(/*showMessages=*/false) == fw::kDone;
    if (!ok) {
      *error = access.file().lastError().code != rt::store::kNoError
                   ? fileError(access.file(), "adding the record to")
                   : "the file's rules refused the record";
      // On failure the reserved number is handed back; if that also fails, the fact is appended to
      // the error.
      if (access.cancelAutoIncrement() != fw::kDone)
        *error += "; and its reserved number could not be given back";
    }
  }
  // Runs on every path after the open above, success or failure.
  access.close();
  return ok;
}

bool findRecord(dict::FileId id, const std::vector<Arg>& fields, Lookup* result,
                std::string* error) {
  const FileLayout& layout = dict::layoutOf(id);
  std::vector<Slot> slots;
  if (!resolve(layout, fields, &slots, error)) return false;
  rt::store::DataFile file(layout);
  if (!openForReading(file, error)) return false;
  // The scan begins with set(-1) and goes on with next(); if set fails, no record is read.
  bool ok = file.set(-1) == rt::store::kNoError;
  if (!ok) *error = fileError(file, "reading");
  while (ok) {
    const rt::store::ErrorCode code = file.next();
    // kRecordNotAvailable ends the scan normally; any other code is a read error.
    if (code == rt::store::kRecordNotAvailable) break;
    if (code != rt::store::kNoError) {
      *error = fileError(file, "reading");
      ok = false;
      break;
    }
    // Every record read is counted, matched or not. `found` stays true once set, and `seen` keeps
    // the first records' lines (e.g. Name="Smith" Age=42) whether or not they matched.
    ++result->records;
    bool all = true;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      all = all && matches(file.buffer(), slots[i], fields[i]);
      line += (i == 0 ? "" : " ") + fields[i].key + "=" + shown(file.buffer(), slots[i]);
    }
    if (all) result->found = true;
    if (result->seen.size() < kRecordsShown) result->seen.push_back(std::move(line));
  }
  file.close();
  return ok;
}

bool countRecords(dict::FileId id, std::int64_t* count, std::string* error) {
  rt::store::DataFile file(dict::layoutOf(id));
  if (!openForReading(file, error)) return false;
  *count = file.records();
  // Whether the count succeeded is read from lastError after records().
  const bool ok = file.lastError().code == rt::store::kNoError;
  if (!ok) *error = fileError(file, "counting the records of");
  file.close();
  return ok;
}

const std::map<std::string, std::string>* IniFile::section(std::string_view name) const {
  // Names are looked up lower-cased, since readIni stores them that way; an unknown section gives
  // nullptr.
  const auto found = sections.find(lower(name));
  return found == sections.end() ? nullptr : &found->second;
}

std::optional<std::string> IniFile::value(std::string_view sectionName,
                                          std::string_view key) const {
  const auto* keys = section(sectionName);
  if (keys == nullptr) return std::nullopt;
  const auto found = keys->find(lower(key));
  if (found == keys->end()) return std::nullopt;
  return found->second;
}

IniFile readIni(const std::string& path) {
  IniFile ini;
  std::ifstream in(path);
  // A file that cannot be opened gives exists=false and no sections.
  if (!in) return ini;
  ini.exists = true;
  std::string line, current;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string text = trimmed(line);
    // Blank lines and lines starting with ';' are skipped.
    if (text.empty() || text[0] == ';') continue;
    if (text.front() == '[' && text.back() == ']') {
      current = lower(trimmed(std::string_view(text).substr(1, text.size() - 2)));
      // Makes the section even when no keys follow, so `section` finds an empty one.
      ini.sections[current];
      inSection = true;
      continue;
    }
    const std::size_t equals = text.find('=');
    // Key lines before the first section header, and lines with no '=', are dropped.
    if (!inSection || equals == std::string::npos) continue;
    // The line is split at its first '=' only, so a value may hold '=' ("Path = a=b" gives key
    // "path", value "a=b"). A repeated key keeps its later value.
    ini.sections[current][lower(trimmed(std::string_view(text).substr(0, equals)))] =
        trimmed(std::string_view(text).substr(equals + 1));
  }
  return ini;
}

}  // namespace scenario
