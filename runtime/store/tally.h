// Counting records without reading them: how many records of a file each of several filters
// passes, in one pass of SQLite over the file that hands no row over. The records counted are
// those a view of the file reads (reserved records left out, but those of the handle's own
// new-record owner), and each count is the one reading them row by row through a view with
// that filter gives.
//
//   Tally t(orders);
//   t.add("(ORD:followup > '' and ord:active = 'Yes')", scope);
//   t.add("(ORD:followup = '' and ord:active = 'Yes')", scope);
//   std::vector<std::int64_t> counts;
//   if (t.count(&counts) == kNoError) ...
//
// SQLite counts only what it decides as the filter decides on the record buffer, for every
// record the file format allows: a filter of terms `field op constant` joined by AND, each a
// text field equal or unequal to a text, or a date field compared in any way with '' (no
// date). Any other filter is refused when it is added. Used on the thread of its DataFile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/expression.h"
#include "runtime/store/datafile.h"

namespace rt::store {

class Tally {
 public:
  explicit Tally(DataFile& file) : file_(file) {}

  // Adds a filter to count. kInvalidExpression, with the reason in lastError(), when it cannot
  // be compiled or SQLite cannot decide it exactly (above); nothing is added then.
  [[nodiscard]] ErrorCode add(std::string_view filter, const expr::Scope& scope);
  // The number of records each filter passes, in the order they were added. On a failure the
  // counts are left as they were.
  [[nodiscard]] ErrorCode count(std::vector<std::int64_t>* counts);

  const FileError& lastError() const { return error_; }

 private:
  // A term as SQLite gets it: its condition and the value it binds.
  struct Term {
    std::string sql;
    OrderValue value;
    bool operator==(const Term&) const = default;
  };

  // The SQL of one term; false when SQLite cannot decide it as the filter would.
  bool termSql(const expr::Comparison& term, Term* out) const;
  ErrorCode fail(ErrorCode code, int driverCode, std::string text);
  ErrorCode failSql(int rc);

  DataFile& file_;
  std::vector<std::vector<Term>> filters_;
  FileError error_;
};

}  // namespace rt::store
