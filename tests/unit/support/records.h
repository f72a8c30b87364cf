// Helpers for tests that work with data files: open a fresh file, set and read fields by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dictionary/files.h"
#include "runtime/store/datafile.h"
#include "runtime/text.h"

namespace testsupport {

inline int fieldOf(const rt::store::RecordBuffer& rec, std::string_view name) {
  const int f = rec.layout().fieldNumber(name);
  EXPECT_GT(f, 0) << name;
  return f;
}

inline int keyOf(const rt::store::DataFile& file, std::string_view name) {
  const int k = file.layout().keyIndex(name);
  EXPECT_GE(k, 0) << name;
  return k;
}

inline void setText(rt::store::RecordBuffer& rec, std::string_view name, std::string_view value) {
  rec.setText(fieldOf(rec, name), value);
}

inline void setNumber(rt::store::RecordBuffer& rec, std::string_view name, long long value) {
  rec.setNumber(fieldOf(rec, name), value);
}

inline void setDate(rt::store::RecordBuffer& rec, std::string_view name, int day) {
  rec.setDate(fieldOf(rec, name), day);
}

inline std::string text(const rt::store::RecordBuffer& rec, std::string_view name) {
  return std::string(rt::clip(rec.text(fieldOf(rec, name))));
}

inline long long number(const rt::store::RecordBuffer& rec, std::string_view name) {
  return rec.number(fieldOf(rec, name));
}

// Creates the file when it is missing and opens it for reading and writing.
inline rt::store::ErrorCode openOrCreate(rt::store::DataFile& file) {
  rt::store::ErrorCode code = file.open(rt::store::OpenMode::ReadWrite);
  if (code == rt::store::kFileNotFound) {
    code = file.create();
    if (code == rt::store::kNoError) code = file.open(rt::store::OpenMode::ReadWrite);
  }
  return code;
}

}  // namespace testsupport

namespace rt::store {
// Failed checks show an error as its number and text.
inline void PrintTo(ErrorCode code, std::ostream* os) {
  *os << number(code) << " (" << errorText(code) << ")";
}
}  // namespace rt::store
