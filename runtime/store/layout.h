// Record layouts of the indexed data files: fields, memos and keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::store {

enum class FieldType : std::uint8_t {
  String,  // n bytes of text, blank padded, no terminator
  Long,    // 32-bit signed, little-endian
  Byte,    // 8-bit unsigned
  Date,    // day (byte), month (byte), year (16-bit little-endian); all zero = no date
};

struct FieldDef {
  std::string name;  // with prefix, upper case: "CUS:CUSTNUMBER"
  FieldType type = FieldType::String;
  std::uint32_t size = 0;  // bytes; only String fields choose it
};

struct MemoDef {
  std::string name;  // the bound name, mixed case: "CUS:NOTES", "Exe:Scenario"
  std::uint32_t size = 0;
};

struct KeyDef {
  std::string name;             // mixed case, as the file manager registers it: "CUS:KeyCustNumber"
  std::vector<int> components;  // field numbers, from 1
  bool unique = false;
  bool optional = false;  // records whose components are all blank or zero are left out
  int autoNumber = 0;     // the auto-numbered component (from 1), 0 for none
  // The fields and memos (field numbers, memo indexes) a large list in this key's order shows
  // and carries. A second index in the key's order holds them too (schema.h), so that such a
  // list finds each row's values in that index, read in order, rather than each at the
  // record's own place in the file. Empty for most keys.
  std::vector<int> carried;
  std::vector<int> carriedMemos;
};

struct FileDef {
  std::string label;   // "CUSTOMER": the table, the file name and %File
  std::string prefix;  // "CUS"
  std::vector<FieldDef> fields;
  std::vector<MemoDef> memos;
  std::vector<KeyDef> keys;
};

// A file definition with its field offsets worked out. Immutable once made; shared by every
// thread's copy of the file.
class FileLayout {
 public:
  explicit FileLayout(FileDef def);

  const std::string& label() const { return def_.label; }
  const std::string& prefix() const { return def_.prefix; }
  std::uint32_t recordSize() const { return recordSize_; }

  int fieldCount() const { return static_cast<int>(def_.fields.size()); }
  const FieldDef& field(int number) const { return def_.fields[number - 1]; }
  std::uint32_t offset(int number) const { return offsets_[number - 1]; }
  // The column name of a field or memo: its name without the prefix ("CUSTNUMBER").
  std::string columnName(int number) const;
  std::string memoColumnName(int index) const;
  // Field number for a name with or without prefix, any case; 0 when there is none.
  int fieldNumber(std::string_view name) const;

  int memoCount() const { return static_cast<int>(def_.memos.size()); }
  const MemoDef& memo(int index) const { return def_.memos[index]; }
  // Memo index for a bound name, any case; -1 when there is none.
  int memoIndex(std::string_view name) const;

  int keyCount() const { return static_cast<int>(def_.keys.size()); }
  const KeyDef& key(int index) const { return def_.keys[index]; }
  // Key index for a name, any case; -1 when there is none.
  int keyIndex(std::string_view name) const;

 private:
  FileDef def_;
  std::vector<std::uint32_t> offsets_;
  std::uint32_t recordSize_ = 0;
};

// Compares names without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

}  // namespace rt::store
