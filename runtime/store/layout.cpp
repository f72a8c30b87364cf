/*
 * Fixes each field's stored size and offset for a record layout and resolves field, memo and key
 * names to their numbers. The constructor lays fields end to end, so the record size and offsets
 * follow from the types alone. The look-ups ignore ASCII case, and fields match by the part after
 * the prefix colon.
 */
#include "runtime/store/layout.h"

#include <cctype>

namespace rt::store {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

namespace {

std::uint32_t storedSize(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Long:
    case FieldType::Date:
      return 4;
    case FieldType::Byte:
      return 1;
    case FieldType::String:
      break;
  }
  return f.size;
}

std::string withoutPrefix(const std::string& name) {
  const auto colon = name.find(':');
  std::string s = colon == std::string::npos ? name : name.substr(colon + 1);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Offsets are running sums: String 10, Long, Date give offsets 0, 10, 14 and a record size of 18.
FileLayout::FileLayout(FileDef def) : def_(std::move(def)) {
  for (auto& f : def_.fields) {
    f.size = storedSize(f);
    offsets_.push_back(recordSize_);
    recordSize_ += f.size;
  }
}

std::string FileLayout::columnName(int number) const { return withoutPrefix(field(number).name); }

std::string FileLayout::memoColumnName(int index) const { return withoutPrefix(memo(index).name); }

int FileLayout::fieldNumber(std::string_view name) const {
  const auto colon = name.find(':');
  if (colon != std::string_view::npos && !sameName(name.substr(0, colon), def_.prefix)) return 0;
  const auto bare = colon == std::string_view::npos ? name : name.substr(colon + 1);
  for (int i = 1; i <= fieldCount(); ++i) {
    const auto& n = field(i).name;
    // Without a colon find() gives npos, and npos + 1 wraps to 0, so the whole stored name is
    // compared.
    if (sameName(std::string_view(n).substr(n.find(':') + 1), bare)) return i;
  }
  return 0;
}

int FileLayout::memoIndex(std::string_view name) const {
  // Memo and key names are compared whole, prefix included, unlike field names.
  for (int i = 0; i < memoCount(); ++i)
    if (sameName(memo(i).name, name)) return i;
  return -1;
}

int FileLayout::keyIndex(std::string_view name) const {
  for (int i = 0; i < keyCount(); ++i)
    if (sameName(key(i).name, name)) return i;
  return -1;
}

}  // namespace rt::store
