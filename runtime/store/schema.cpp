/*
 * Maps a FileLayout onto one SQLite table: it builds the CREATE TABLE, index, INSERT and UPDATE
 * statements, binds a record buffer's fields as parameters, and decodes result rows back into a
 * buffer. Each row holds _ID, _VERSION and _RESERVED, then one column per field, one per memo,
 * then a "_"-prefixed folded copy of each String field that is a key component, which the indexes
 * sort on. createTableSql, insertSql, updateSql, bindRecord, writeParameterCount and
 * expectedColumns all rely on that same column order. RowDecoder sorts a ColumnSet's fields by
 * type once, so decoding a row needs no type switch per field.
 */
#include "runtime/store/schema.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "runtime/short_copy.h"
#include "runtime/store/sqlite.h"
#include "runtime/text.h"

namespace rt::store {

namespace {

// Each byte goes to toupper as unsigned char, since a negative char would be undefined behaviour
// for toupper.
std::string upperAscii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Date, Long and Byte are all stored as INTEGER; only String is TEXT.
const char* sqlType(FieldType t) { return t == FieldType::String ? "TEXT" : "INTEGER"; }

// A blank field written as SQL, used both as a column default and in the conditions of optional
// keys.
const char* blankLiteral(FieldType t) { return t == FieldType::String ? "''" : "0"; }

// A LONG field's four bytes, little-endian; a value beyond 32 bits keeps its low 32, as
// RecordBuffer::setNumber does.
void storeLong(unsigned char* p, sqlite3_int64 v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

void copyText(unsigned char* to, const char* from, std::size_t n) { rt::copyShort(to, from, n); }

}  // namespace

// The date becomes the integer YYYYMMDD: bytes 21, 3, E8, 07 give 2024 * 10000 + 3 * 100 + 21 =
// 20240321, so integer order is date order.
sqlite3_int64 storedDate(const unsigned char* p) {
  const int year = p[2] | p[3] << 8;
  return static_cast<sqlite3_int64>(year) * 10000 + p[1] * 100 + p[0];
}

// The inverse of storedDate: 20240321 gives day 21, month 3, year 2024; a negative value stores
// all four bytes as zero, and a year above 65535 keeps its low 16 bits.
void loadDate(unsigned char* p, sqlite3_int64 v) {
  if (v < 0) v = 0;
  const auto year = static_cast<int>(v / 10000);
  p[0] = static_cast<unsigned char>(v % 100);
  p[1] = static_cast<unsigned char>(v / 100 % 100);
  p[2] = static_cast<unsigned char>(year & 0xFF);
  p[3] = static_cast<unsigned char>(year >> 8 & 0xFF);
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the string only needs to live through the call.
int bindOrderValue(sqlite3_stmt* stmt, int param, const OrderValue& v) {
  if (const auto* n = std::get_if<sqlite3_int64>(&v)) return sqlite3_bind_int64(stmt, param, *n);
  const auto& s = std::get<std::string>(v);
  return sqlite3_bind_text(stmt, param, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Any column that is not an integer is read back as text.
OrderValue columnOrderValue(sqlite3_stmt* stmt, int col) {
  if (sqlite3_column_type(stmt, col) == SQLITE_INTEGER) return sqlite3_column_int64(stmt, col);
  return std::string(columnText(stmt, col).view());
}

// A String orders by foldKey of its stored, padded text, the same value written into its folded
// column; a Date by its YYYYMMDD integer.
OrderValue orderValueOf(const RecordBuffer& rec, int field) {
  const auto& layout = rec.layout();
  switch (layout.field(field).type) {
    case FieldType::String:
      return foldKey(rec.text(field));
    case FieldType::Date:
      return storedDate(rec.data() + layout.offset(field));
    case FieldType::Long:
    case FieldType::Byte:
      break;
  }
  return static_cast<sqlite3_int64>(rec.number(field));
}

// folded_ is indexed by field number minus one; a String field gets a folded column only when it
// is a component of at least one key.
Schema::Schema(const FileLayout& layout)
    : layout_(&layout), table_(quoted(layout.label())), folded_(layout.fieldCount(), false) {
  for (int k = 0; k < layout.keyCount(); ++k)
    for (int c : layout.key(k).components)
      if (layout.field(c).type == FieldType::String) folded_[c - 1] = true;
  // whole_[0] lists every field; whole_[1] lists every field and, below, every memo.
  for (int i = 1; i <= layout.fieldCount(); ++i) {
    whole_[0].fields.push_back(i);
    whole_[1].fields.push_back(i);
  }
  for (int m = 0; m < layout.memoCount(); ++m) whole_[1].memos.push_back(m);
}

std::string Schema::createTableSql() const {
  // AUTOINCREMENT keeps SQLite from reusing the _ID of a deleted row; _RESERVED 0 means no
  // reservation.
  std::string sql = "CREATE TABLE " + table_ +
                    " (\"_ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"_VERSION\" INTEGER NOT NULL, "
                    "\"_RESERVED\" INTEGER NOT NULL DEFAULT 0";
  for (int i = 1; i <= layout_->fieldCount(); ++i) {
    const auto t = layout_->field(i).type;
    sql += ", " + quoted(layout_->columnName(i)) + " " + sqlType(t) + " NOT NULL DEFAULT " +
           blankLiteral(t);
  }
  for (int m = 0; m < layout_->memoCount(); ++m)
    sql += ", " + quoted(layout_->memoColumnName(m)) + " TEXT NOT NULL DEFAULT ''";
  // Folded columns come after the memos, in field order, as insertSql, updateSql and bindRecord
  // bind them.
  for (int i = 1; i <= layout_->fieldCount(); ++i)
    if (folded_[i - 1])
      sql += ", " + quoted("_" + layout_->columnName(i)) + " TEXT NOT NULL DEFAULT ''";
  return sql + ")";
}

std::string Schema::createReservedIndexSql() const {
  // The partial index holds only reserved rows, so the many rows with 0 take no room in it.
  return "CREATE INDEX IF NOT EXISTS \"_RESERVED\" ON " + table_ +
         " (\"_RESERVED\") WHERE \"_RESERVED\" <> 0";
}

std::string Schema::indexName(int key) const { return upperAscii(layout_->key(key).name); }

// A folded String field orders by its "_" column, every other field by its own column.
std::string Schema::orderColumn(int number) const {
  return quoted((folded_[number - 1] ? "_" : "") + layout_->columnName(number));
}

// An optional key leaves out rows whose components are all blank: the condition is true once any
// component's order column differs from its blank literal, e.g. a."_NAME" <> '' OR a."N" <> 0.
// Empty for a key that is not optional.
std::string Schema::optionalCondition(int key, std::string_view alias) const {
  const auto& k = layout_->key(key);
  if (!k.optional) return {};
  const std::string prefix = alias.empty() ? std::string() : std::string(alias) + ".";
  std::string cond;
  for (int c : k.components) {
    if (!cond.empty()) cond += " OR ";
    cond += prefix + orderColumn(c) + " <> " + blankLiteral(layout_->field(c).type);
  }
  return cond;
}

std::string Schema::createIndexSql(int key) const {
  const auto& k = layout_->key(key);
  std::string sql = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " +
                    quoted(indexName(key)) + " ON " + table_ + " (";
  for (std::size_t i = 0; i < k.components.size(); ++i)
    sql += (i ? ", " : "") + orderColumn(k.components[i]);
  sql += ")";
  // SQLite uses a partial index only for a query whose WHERE implies this condition, which is why
  // optionalCondition can also produce it with an alias for queries.
  if (k.optional) sql += " WHERE " + optionalCondition(key);
  return sql;
}

// Only a key that carries fields or memos gets this second index, named "_" and the key's index
// name.
std::string Schema::carryingIndexName(int key) const {
  const auto& k = layout_->key(key);
  return k.carried.empty() && k.carriedMemos.empty() ? std::string() : "_" + indexName(key);
}

std::string Schema::createCarryingIndexSql(int key) const {
  const std::string name = carryingIndexName(key);
  if (name.empty()) return {};
  const auto& k = layout_->key(key);
  std::vector<std::string> columns;
  for (int c : k.components) columns.push_back(orderColumn(c));
  // The position next: a key's records in the order reads take them, equal values in the
  // order they were added.
  for (const char* own : {"\"_ID\"", "\"_RESERVED\"", "\"_VERSION\""}) columns.push_back(own);
  // Skips a column already listed: a carried Long component "N" adds nothing, but a carried String
  // component is added again, because its component column is the folded "_" one.
  const auto add = [&](const std::string& column) {
    if (std::find(columns.begin(), columns.end(), column) == columns.end())
      columns.push_back(column);
  };
  // Carried fields and memos go in under their own columns, so the index itself holds their values
  // and a query needing only these columns can be answered from it.
  for (int f : k.carried) add(quoted(layout_->columnName(f)));
  for (int m : k.carriedMemos) add(quoted(layout_->memoColumnName(m)));
  std::string sql = "CREATE INDEX " + quoted(name) + " ON " + table_ + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += ")";
  if (k.optional) sql += " WHERE " + optionalCondition(key);
  return sql;
}

std::string Schema::selectList(const std::string& alias, bool withMemos) const {
  return selectList(alias, wholeRecord(withMemos));
}

// The list always starts with _ID, then _VERSION when asked for, then fields and memos in the
// ColumnSet's order; readColumns and RowDecoder read the columns back in that order.
std::string Schema::selectList(const std::string& alias, const ColumnSet& columns) const {
  const std::string a = alias.empty() ? "" : alias + ".";
  std::string s = a + "\"_ID\"";
  if (columns.withVersion) s += ", " + a + "\"_VERSION\"";
  for (int f : columns.fields) s += ", " + a + quoted(layout_->columnName(f));
  for (int m : columns.memos) s += ", " + a + quoted(layout_->memoColumnName(m));
  return s;
}

// The 2 counts _ID and _VERSION.
int Schema::selectWidth(bool withMemos) const {
  return 2 + layout_->fieldCount() + (withMemos ? layout_->memoCount() : 0);
}

std::string Schema::insertSql() const {
  // A new row starts at version 1; the first parameter is the reservation, so the fields, memos
  // and folded copies follow from parameter 2, in bindRecord's order.
  std::string cols = "\"_VERSION\", \"_RESERVED\"", vals = "1, ?";
  for (int i = 1; i <= layout_->fieldCount(); ++i) {
    cols += ", " + quoted(layout_->columnName(i));
    vals += ", ?";
  }
  for (int m = 0; m < layout_->memoCount(); ++m) {
    cols += ", " + quoted(layout_->memoColumnName(m));
    vals += ", ?";
  }
  for (int i = 1; i <= layout_->fieldCount(); ++i) {
    if (!folded_[i - 1]) continue;
    cols += ", " + quoted("_" + layout_->columnName(i));
    vals += ", ?";
  }
  return "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + vals + ")";
}

// Parameters in order: the writeParameterCount() values bindRecord binds, then the owner kept
// reserved, then _ID and the version the writer read. A row written by someone else since then has
// a higher _VERSION, so the update matches no row.
std::string Schema::updateSql() const {
  std::string sets = "\"_VERSION\" = \"_VERSION\" + 1";
  for (int i = 1; i <= layout_->fieldCount(); ++i)
    sets += ", " + quoted(layout_->columnName(i)) + " = ?";
  for (int m = 0; m < layout_->memoCount(); ++m)
    sets += ", " + quoted(layout_->memoColumnName(m)) + " = ?";
  for (int i = 1; i <= layout_->fieldCount(); ++i)
    if (folded_[i - 1]) sets += ", " + quoted("_" + layout_->columnName(i)) + " = ?";
  // A write completes a reservation, except one of the owner the writer keeps records for.
  sets += ", \"_RESERVED\" = CASE WHEN \"_RESERVED\" = ? THEN \"_RESERVED\" ELSE 0 END";
  return "UPDATE " + table_ + " SET " + sets + " WHERE \"_ID\" = ? AND \"_VERSION\" = ?";
}

// Empty when no field is folded, so there is then nothing to prepare; parameters are the folded
// values in field order, then _ID.
std::string Schema::foldUpdateSql() const {
  std::string sets;
  for (int i = 1; i <= layout_->fieldCount(); ++i)
    if (folded_[i - 1])
      sets += (sets.empty() ? "" : ", ") + quoted("_" + layout_->columnName(i)) + " = ?";
  return sets.empty() ? std::string() : "UPDATE " + table_ + " SET " + sets + " WHERE \"_ID\" = ?";
}

// Binds from parameter 1 and reports how many were bound, so _ID goes to *count + 1; it stops at
// the first failing bind.
int Schema::bindFolds(sqlite3_stmt* stmt, const RecordBuffer& rec, int* count) const {
  int p = 1;
  int rc = SQLITE_OK;
  for (int i = 1; i <= layout_->fieldCount() && rc == SQLITE_OK; ++i)
    if (folded_[i - 1]) rc = bindOrderValue(stmt, p++, rec, i);
  *count = p - 1;
  return rc;
}

// The count of parameters bindRecord binds: fields, memos, then one per folded field.
int Schema::writeParameterCount() const {
  int n = layout_->fieldCount() + layout_->memoCount();
  for (bool f : folded_) n += f;
  return n;
}

int Schema::bindOrderValue(sqlite3_stmt* stmt, int param, const RecordBuffer& rec,
                           int number) const {
  return store::bindOrderValue(stmt, param, orderValueOf(rec, number));
}

int Schema::bindRecord(sqlite3_stmt* stmt, const RecordBuffer& rec, int first) const {
  int p = first;
  int rc = SQLITE_OK;
  // p advances once per field, so parameter numbers stay aligned with field numbers offset by
  // `first`.
  for (int i = 1; i <= layout_->fieldCount() && rc == SQLITE_OK; ++i, ++p) {
    const auto& f = layout_->field(i);
    if (f.type == FieldType::String) {
      // The stored, padded text goes through clip before binding; the folded column bound below
      // comes from foldKey of the text as stored.
      const auto t = clip(rec.text(i));
      rc = sqlite3_bind_text(stmt, p, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    } else if (f.type == FieldType::Date) {
      // Dates are bound as their YYYYMMDD integer, the same value loadDate reads back.
      rc = sqlite3_bind_int64(stmt, p, storedDate(rec.data() + layout_->offset(i)));
    } else {
      rc = sqlite3_bind_int64(stmt, p, rec.number(i));
    }
  }
  for (int m = 0; m < layout_->memoCount() && rc == SQLITE_OK; ++m, ++p) {
    const auto& t = rec.memo(m);
    rc = sqlite3_bind_text(stmt, p, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  for (int i = 1; i <= layout_->fieldCount() && rc == SQLITE_OK; ++i) {
    if (!folded_[i - 1]) continue;
    rc = bindOrderValue(stmt, p++, rec, i);
  }
  return rc;
}

sqlite3_int64 Schema::readRecord(sqlite3_stmt* stmt, int first, RecordBuffer& rec, bool withMemos,
                                 sqlite3_int64* version) const {
  // Without memos the buffer's memos stay as they were.
  return readColumns(stmt, first, rec, wholeRecord(withMemos), version);
}

sqlite3_int64 Schema::readColumns(sqlite3_stmt* stmt, int first, RecordBuffer& rec,
                                  const ColumnSet& columns, sqlite3_int64* version) const {
  const sqlite3_int64 id = sqlite3_column_int64(stmt, first);
  int col = first + 1;
  // `version` may be null here; without _VERSION in the columns it is set to 0.
  if (version) *version = columns.withVersion ? sqlite3_column_int64(stmt, col) : 0;
  if (columns.withVersion) ++col;
  unsigned char* const bytes = rec.data();
  for (int i : columns.fields) {
    const auto& f = layout_->field(i);
    unsigned char* p = bytes + layout_->offset(i);
    switch (f.type) {
      case FieldType::String: {
        // assignField cuts and pads the column's text to the field's size, as setText does.
        assignField(reinterpret_cast<char*>(p), f.size, columnText(stmt, col).view());
        break;
      }
      case FieldType::Date:
        loadDate(p, sqlite3_column_int64(stmt, col));
        break;
      case FieldType::Long:
      case FieldType::Byte:
        // setNumber truncates: a Byte keeps the low 8 bits, a Long the low 32.
        rec.setNumber(i, sqlite3_column_int64(stmt, col));
        break;
    }
    ++col;
  }
  for (int m : columns.memos) {
    rec.setMemo(m, columnText(stmt, col).view());
    ++col;
  }
  return id;
}

// blank_ is copied from a freshly cleared buffer, so it holds the blank form of every field;
// column numbers count from 0 in ColumnSet order and are added to the read's base.
RowDecoder::RowDecoder(const FileLayout& layout, const ColumnSet& columns)
    : blank_(layout.recordSize()), withVersion_(columns.withVersion) {
  const RecordBuffer cleared(layout);
  std::memcpy(blank_.data(), cleared.data(), blank_.size());
  int column = 0;
  for (int f : columns.fields) {
    const FieldDef& def = layout.field(f);
    std::vector<Field>* group = &texts_;
    switch (def.type) {
      case FieldType::String:
        break;
      case FieldType::Long:
        group = &longs_;
        break;
      case FieldType::Byte:
        group = &bytes_;
        break;
      case FieldType::Date:
        group = &dates_;
        break;
    }
    // Records the column, byte offset, size and field number for the reading loops.
    group->push_back({column++, layout.offset(f), def.size, f});
  }
  // memosLeftOut_ lists the memos the ColumnSet does not read; read() and blank() clear them so no
  // memo text of an earlier row stays behind.
  std::vector<bool> read(static_cast<std::size_t>(layout.memoCount()), false);
  for (int m : columns.memos) {
    memos_.push_back(m);
    read[m] = true;
  }
  for (int m = 0; m < layout.memoCount(); ++m)
    if (!read[m]) memosLeftOut_.push_back(m);
  // When only texts are selected, read() and readOver() skip readNumbersAndMemos altogether.
  textsOnly_ = longs_.empty() && bytes_.empty() && dates_.empty() && memos_.empty();
}

void RowDecoder::readNumbersAndMemos(sqlite3_stmt* stmt, int base, RecordBuffer& rec) const {
  unsigned char* const bytes = rec.data();
  for (const Field& f : longs_)
    storeLong(bytes + f.offset, sqlite3_column_int64(stmt, base + f.column));
  for (const Field& f : bytes_)
    bytes[f.offset] = static_cast<unsigned char>(sqlite3_column_int64(stmt, base + f.column));
  for (const Field& f : dates_)
    loadDate(bytes + f.offset, sqlite3_column_int64(stmt, base + f.column));
  // Memo columns follow every field column, so the first one lies at base plus the number of
  // fields selected.
  int col = base + static_cast<int>(texts_.size() + longs_.size() + bytes_.size() + dates_.size());
  for (int m : memos_) {
    const std::string_view t = columnText(stmt, col).view();
    // Empty text clears the memo without going through setMemo's cut.
    if (t.empty())
      rec.clearMemo(m);
    else
      rec.setMemo(m, t);
    ++col;
  }
}

// Unlike readColumns, `version` must not be null here.
sqlite3_int64 RowDecoder::read(sqlite3_stmt* stmt, int first, RecordBuffer& rec,
                               sqlite3_int64* version) const {
  const sqlite3_int64 id = sqlite3_column_int64(stmt, first);
  *version = withVersion_ ? sqlite3_column_int64(stmt, first + 1) : 0;
  const int base = first + (withVersion_ ? 2 : 1);
  unsigned char* const bytes = rec.data();
  // Texts are blank and numbers zero from here on: each field writes only what it holds.
  rt::copyShort(bytes, blank_.data(), blank_.size());
  for (const Field& f : texts_) {
    const ColumnText text = columnText(stmt, base + f.column);
    const char* const t = text.data;
    // A missing text leaves the field blank.
    if (t == nullptr) continue;
    std::size_t n = text.size;
    // Text longer than the field is cut on a UTF-8 character boundary to at most the field's size.
    if (n > f.size) n = utf8Prefix(std::string_view(t, n), f.size);
    copyText(bytes + f.offset, t, n);
  }
  if (!textsOnly_) readNumbersAndMemos(stmt, base, rec);
  for (int m : memosLeftOut_) rec.clearMemo(m);
  return id;
}

// A field's position among the text fields, the index into the arrays readOver() fills, or -1 when
// it is not one.
int RowDecoder::textSlot(int field) const {
  for (std::size_t i = 0; i < texts_.size(); ++i)
    if (texts_[i].field == field) return static_cast<int>(i);
  return -1;
}

// Lays a row over a buffer that still holds an earlier row, without blanking it first. textLengths
// holds one length per text field: on entry the bytes the earlier row wrote, on return this row's.
// With textsIntoRecord only the old text's tail is blanked: old length 8, new 5, size 10 sets
// bytes 5 to 7 to spaces, while 8 and 9 stay as they were. Without it only lengths and, when
// asked, text pointers are handed out and the texts in the buffer stay untouched.
sqlite3_int64 RowDecoder::readOver(sqlite3_stmt* stmt, int first, RecordBuffer& rec,
                                   std::uint32_t* textLengths, const char** textData,
                                   bool textsIntoRecord) const {
  const sqlite3_int64 id = sqlite3_column_int64(stmt, first);
  const int base = first + (withVersion_ ? 2 : 1);
  unsigned char* const bytes = rec.data();
  for (const Field& f : texts_) {
    const ColumnText text = columnText(stmt, base + f.column);
    const char* const t = text.data;
    std::size_t n = text.size;
    if (n > f.size) n = utf8Prefix(std::string_view(t, n), f.size);
    if (textData != nullptr) *textData++ = t;
    if (!textsIntoRecord) {
      *textLengths++ = static_cast<std::uint32_t>(n);
      continue;
    }
    copyText(bytes + f.offset, t, n);
    // The old length is capped at the field's size, so the blanking never runs past the field.
    const std::size_t written = std::min<std::size_t>(*textLengths, f.size);
    if (written > n) std::memset(bytes + f.offset + n, ' ', written - n);
    *textLengths++ = static_cast<std::uint32_t>(n);
  }
  if (!textsOnly_) readNumbersAndMemos(stmt, base, rec);
  return id;
}

// Resets the buffer as read() would before filling it, including clearing the memos that are not
// read.
void RowDecoder::blank(RecordBuffer& rec) const {
  std::memcpy(rec.data(), blank_.data(), blank_.size());
  for (int m : memosLeftOut_) rec.clearMemo(m);
}

// Field bytes are copied; memos are swapped, not copied, so `from` receives the old memo of `to`,
// and two empty memos are not swapped at all.
void RowDecoder::moveRow(RecordBuffer& from, RecordBuffer& to, bool memos) const {
  rt::copyShort(to.data(), from.data(), blank_.size());
  if (!memos) return;
  for (int m : memos_)
    if (!from.memo(m).empty() || !to.memo(m).empty()) to.swapMemo(m, from);
  for (int m : memosLeftOut_) to.clearMemo(m);
}

// Column names and declared types in the order createTableSql writes them, the three row columns
// first.
std::vector<std::pair<std::string, std::string>> Schema::expectedColumns() const {
  std::vector<std::pair<std::string, std::string>> cols = {
      {"_ID", "INTEGER"}, {"_VERSION", "INTEGER"}, {"_RESERVED", "INTEGER"}};
  for (int i = 1; i <= layout_->fieldCount(); ++i)
    cols.emplace_back(layout_->columnName(i), sqlType(layout_->field(i).type));
  for (int m = 0; m < layout_->memoCount(); ++m)
    cols.emplace_back(layout_->memoColumnName(m), "TEXT");
  for (int i = 1; i <= layout_->fieldCount(); ++i)
    if (folded_[i - 1]) cols.emplace_back("_" + layout_->columnName(i), "TEXT");
  return cols;
}

}  // namespace rt::store
