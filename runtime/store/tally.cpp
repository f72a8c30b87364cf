#include "runtime/store/tally.h"

#include <algorithm>

#include "runtime/text.h"

namespace rt::store {

namespace {

const char* sqlOf(expr::Comparison::Op op) {
  using Op = expr::Comparison::Op;
  switch (op) {
    case Op::Eq:
      return " = ?";
    case Op::Ne:
      return " <> ?";
    case Op::Lt:
      return " < ?";
    case Op::Gt:
      return " > ?";
    case Op::Le:
      return " <= ?";
    case Op::Ge:
      return " >= ?";
  }
  return " = ?";
}

}  // namespace

ErrorCode Tally::fail(ErrorCode code, int driverCode, std::string text) {
  return error_.set(code, driverCode, std::move(text));
}

ErrorCode Tally::failSql(int rc) {
  // Damage met while reading marks the file, so that nothing more is written to it.
  if ((rc & 0xFF) == SQLITE_CORRUPT) file_.fail(rc);
  return fail(
      (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED ? kAccessDenied : kFileSystemError,
      rc, failureText(file_.connection(), rc));
}

bool Tally::termSql(const expr::Comparison& term, Term* out) const {
  const void* record = nullptr;
  int field = 0;
  if (!term.operand->source(&record, &field) || record != &file_.buffer()) return false;
  const FieldDef& def = file_.layout().field(field);
  const std::string column = quoted(file_.layout().columnName(field));
  const expr::Value& c = term.constant;
  if (c.kind != expr::Value::Kind::Text) return false;
  using Op = expr::Comparison::Op;
  switch (def.type) {
    case FieldType::String: {
      // Texts compare padded with blanks, case and all, and the file holds them without
      // trailing blanks, at most as long as the field: the same text is the same field. A
      // text ending in a NUL, which clip() drops, compares unlike any field.
      if (term.op != Op::Eq && term.op != Op::Ne) return false;
      const std::string_view text = clip(c.text);
      std::size_t unpadded = c.text.size();
      while (unpadded > 0 && c.text[unpadded - 1] == ' ') --unpadded;
      if (text.size() > def.size || unpadded != text.size()) return false;
      *out = {column + sqlOf(term.op), std::string(text)};
      return true;
    }
    case FieldType::Date:
      // '' is no date, 0 to the filter and in the file; a real date is greater in both (the
      // file holds YYYYMMDD).
      if (c.text.find_first_not_of(' ') != std::string::npos) return false;
      *out = {column + sqlOf(term.op), sqlite3_int64{0}};
      return true;
    case FieldType::Long:
    case FieldType::Byte:
      break;
  }
  return false;
}

ErrorCode Tally::add(std::string_view filter, const expr::Scope& scope) {
  std::string why;
  expr::Expression e;
  if (!e.compile(filter, scope, &why)) return fail(kInvalidExpression, 0, why);
  const auto terms = e.comparisons();
  const std::string refused = "not counted by SQLite: " + std::string(filter);
  if (terms.empty() || terms.size() != e.termCount()) return fail(kInvalidExpression, 0, refused);
  std::vector<Term> sql;
  for (const auto& term : terms) {
    Term t;
    if (!termSql(term, &t)) return fail(kInvalidExpression, 0, refused);
    sql.push_back(std::move(t));
  }
  filters_.push_back(std::move(sql));
  return kNoError;
}

ErrorCode Tally::count(std::vector<std::int64_t>* counts) {
  if (!file_.isOpen()) return fail(kFileNotOpen, 0, "");
  if (filters_.empty()) {
    counts->clear();
    return kNoError;
  }
  // One pass for all filters: the terms every filter has narrow the records read, and each
  // filter sums the rest of its terms, 1 where a record meets them.
  std::vector<Term> common;
  for (const Term& t : filters_.front()) {
    const bool everywhere = std::all_of(filters_.begin(), filters_.end(), [&](const auto& f) {
      return std::find(f.begin(), f.end(), t) != f.end();
    });
    if (everywhere && std::find(common.begin(), common.end(), t) == common.end())
      common.push_back(t);
  }
  std::string sql = "SELECT ";
  std::vector<const OrderValue*> values;
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    std::string own;
    for (const Term& t : filters_[i]) {
      if (std::find(common.begin(), common.end(), t) != common.end()) continue;
      own += (own.empty() ? "" : " AND ") + t.sql;
      values.push_back(&t.value);
    }
    sql += (i ? ", " : "") + (own.empty() ? std::string("count(*)") : "sum(" + own + ")");
  }
  // The records a view reads: saved ones, and those kept for the handle's owner (an owner
  // number is ours, never the user's, so it stands in the text).
  sql += " FROM " + file_.schema().table() +
         (file_.newRecordOwner() == 0
              ? std::string(" WHERE \"_RESERVED\" = 0")
              : " WHERE \"_RESERVED\" IN (0, " + std::to_string(file_.newRecordOwner()) + ")");
  for (const Term& t : common) {
    sql += " AND " + t.sql;
    values.push_back(&t.value);
  }
  sqlite3_stmt* st = file_.statement(sql);
  if (st == nullptr)
    return fail(file_.lastError().code, file_.lastError().driverCode, file_.lastError().driverText);
  int rc = SQLITE_OK;
  for (std::size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i)
    rc = bindOrderValue(st, static_cast<int>(i) + 1, *values[i]);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  std::vector<std::int64_t> got;
  if (rc == SQLITE_ROW) {
    // sum() of no record is NULL, read as 0.
    for (std::size_t i = 0; i < filters_.size(); ++i)
      got.push_back(sqlite3_column_int64(st, static_cast<int>(i)));
    rc = SQLITE_OK;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_OK) return failSql(rc);
  *counts = std::move(got);
  error_ = {};
  return kNoError;
}

}  // namespace rt::store
