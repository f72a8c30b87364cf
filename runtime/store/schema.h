// How a file layout maps onto its SQLite table: columns, indexes and the conversion between a
// record buffer and a row.
//
// Table LABEL: "_ID" (the record's position, never reused), "_VERSION" (raised by every change,
// to find records changed since they were read), "_RESERVED" (1 while a record added only to
// reserve its automatic number waits for its form; views leave such records out), one column
// per field named as the field
// without its prefix, one TEXT column per memo, and for every text field that is a key
// component a column "_FIELD" holding its case-folded form, which the indexes use so that
// keys ignore case (accented letters too) while any SQLite tool can still read the file.
//
// Texts are stored without their trailing blanks, dates as the number YYYYMMDD (0 = no date),
// LONG and BYTE fields as integers.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/store/layout.h"
#include "runtime/store/record.h"

namespace rt::store {

// A value as an order column holds it (folded text or integer).
using OrderValue = std::variant<sqlite3_int64, std::string>;
int bindOrderValue(sqlite3_stmt* stmt, int param, const OrderValue& v);
OrderValue columnOrderValue(sqlite3_stmt* stmt, int col);
// A field's value as a key orders it (folded text, date as YYYYMMDD, number).
OrderValue orderValueOf(const RecordBuffer& rec, int field);

// Part of a record for a read: the fields and memos it takes, in this order, and whether it
// takes the version too (a record read in part is never written back, so needs none).
struct ColumnSet {
  std::vector<int> fields;
  std::vector<int> memos;
  bool withVersion = true;
};

// A ColumnSet made ready for decoding many rows into records that are used again and again:
// where each column's value goes, grouped by type, and the record every row starts from
// (texts blank, numbers and dates zero), so that a row costs no look-up in the layout and no
// padding per field. Immutable once made; any thread may use it.
class RowDecoder {
 public:
  RowDecoder() = default;
  RowDecoder(const FileLayout& layout, const ColumnSet& columns);

  // Decodes a row selected with Schema::selectList(alias, columns), from column `first` (the
  // _ID), into `rec`: the set's fields and memos; every other field blank or zero and every
  // other memo empty. Returns the _ID and stores the version (0 when the set has none).
  sqlite3_int64 read(sqlite3_stmt* stmt, int first, RecordBuffer& rec,
                     sqlite3_int64* version) const;
  // As read(), but writing only the set's fields, each whole (a text padded with blanks), and
  // the set's memos, leaving every other field and memo of `rec` as it is: for a reader that
  // keeps those blank itself (blank()) rather than starting each row from a blank record.
  // `textLengths` (textCount() of them) holds how many bytes of each text field of `rec` may
  // be other than blank (0 after blank(); the field's size when not known), and takes the
  // bytes the row's text holds before its padding: rows read one after the other blank only
  // what the last one wrote beyond them, and whoever keeps the texts need not look for where
  // they end.
  // `textData`, if given, takes where each text's bytes are as SQLite holds the row; with
  // `textsIntoRecord` false the texts go there alone, not into `rec`.
  sqlite3_int64 readOver(sqlite3_stmt* stmt, int first, RecordBuffer& rec,
                         std::uint32_t* textLengths, const char** textData = nullptr,
                         bool textsIntoRecord = true) const;
  // The set's text fields, and the place of `field` among them (-1 when it is none of them).
  std::size_t textCount() const { return texts_.size(); }
  int textSlot(int field) const;
  // Every field of `rec` blank or zero and every memo outside the set empty.
  void blank(RecordBuffer& rec) const;
  // Moves a row read() decoded into `from` on to `to`: the bytes copied, the set's memos
  // exchanged (`from` takes `to`'s old ones, which the next read() into it sets or empties),
  // every other memo of `to` emptied. With `memos` false `to` keeps its memos.
  void moveRow(RecordBuffer& from, RecordBuffer& to, bool memos) const;

 private:
  // A field: its column (after the _ID and version) and its place in the record.
  struct Field {
    int column;
    std::uint32_t offset, size;
    int field;
  };
  // The set's numbers, dates and memos of a row whose fields start at column `base`.
  void readNumbersAndMemos(sqlite3_stmt* stmt, int base, RecordBuffer& rec) const;

  std::vector<Field> texts_, longs_, bytes_, dates_;
  std::vector<int> memos_;            // in column order, after the fields
  std::vector<int> memosLeftOut_;     // emptied in every row
  std::vector<unsigned char> blank_;  // the record a row starts from
  bool withVersion_ = true;
  bool textsOnly_ = false;  // the set has no numbers, dates or memos: most lists' and reports'
};

class Schema {
 public:
  explicit Schema(const FileLayout& layout);

  const FileLayout& layout() const { return *layout_; }
  const std::string& table() const { return table_; }  // quoted

  std::string createTableSql() const;
  std::string createIndexSql(int key) const;
  std::string indexName(int key) const;
  // The index that finds reserved records at once, so that an open can look for those whose
  // owner is gone without reading the whole file. Not a key: its name has no prefix.
  std::string createReservedIndexSql() const;  // unquoted, upper case: "ORD:KEYCUSTORDERNUMBER"
  // The index that carries a key's shown fields (KeyDef::carried): the key's columns, the
  // position, the reservation, the version, then the fields and memos the key does not hold
  // already, for the records the key holds. Not a key: its name is the key's after "_"
  // ("_ORD:NAMEKEY"). Both are empty for a key that carries nothing.
  std::string carryingIndexName(int key) const;
  std::string createCarryingIndexSql(int key) const;

  // The column a key orders by for field `number`: its folded twin for text, else itself.
  std::string orderColumn(int number) const;  // quoted
  bool hasFoldColumn(int number) const { return folded_[number - 1]; }
  // "c1 <> 0 OR c2 <> ''" for an optional key, else "". With `alias` each column is named
  // through it ("s."c1" <> 0"), as a join names its second file.
  std::string optionalCondition(int key, std::string_view alias = {}) const;

  // Column lists for SELECT: _ID, _VERSION, fields, then memos when asked.
  std::string selectList(const std::string& alias, bool withMemos) const;
  int selectWidth(bool withMemos) const;
  // Every field, the memos when asked, and the version: what selectList(alias, withMemos)
  // selects. For part of a record: _ID, _VERSION when asked, the fields, the memos.
  const ColumnSet& wholeRecord(bool withMemos) const { return whole_[withMemos ? 1 : 0]; }
  std::string selectList(const std::string& alias, const ColumnSet& columns) const;
  static int selectWidth(const ColumnSet& columns) {
    return (columns.withVersion ? 2 : 1) + static_cast<int>(columns.fields.size()) +
           static_cast<int>(columns.memos.size());
  }

  std::string insertSql() const;  // parameter 1 is _RESERVED, the record from parameter 2
  std::string updateSql() const;  // the record from parameter 1, then the kept owner, _ID, _VERSION
  int writeParameterCount() const;
  // Sets only the folded columns of the record at parameter 1 + the number of folded columns
  // ("_ID"); empty when the file has none.
  std::string foldUpdateSql() const;
  // Binds the folded texts from parameter 1; returns the SQLite result code and the number
  // of parameters bound in `count`.
  int bindFolds(sqlite3_stmt* stmt, const RecordBuffer& rec, int* count) const;

  // Binds the buffer's fields, memos and folded texts in the order of insertSql/updateSql,
  // starting at parameter `first`. Returns the SQLite result code.
  int bindRecord(sqlite3_stmt* stmt, const RecordBuffer& rec, int first) const;
  // Reads a row selected with selectList into the buffer, starting at column `first`
  // (the _ID column). Returns the row's _ID and stores its version.
  sqlite3_int64 readRecord(sqlite3_stmt* stmt, int first, RecordBuffer& rec, bool withMemos,
                           sqlite3_int64* version) const;
  // Reads a row selected with selectList(alias, columns) into the buffer's fields and memos
  // of the set, leaving the others as they are; the version is 0 when the set has none.
  sqlite3_int64 readColumns(sqlite3_stmt* stmt, int first, RecordBuffer& rec,
                            const ColumnSet& columns, sqlite3_int64* version) const;
  // Binds a field's value as its order column holds it.
  int bindOrderValue(sqlite3_stmt* stmt, int param, const RecordBuffer& rec, int number) const;

  // The table's columns and types as SQLite reports them, for checking a file on open.
  std::vector<std::pair<std::string, std::string>> expectedColumns() const;

 private:
  const FileLayout* layout_;
  std::string table_;
  std::vector<bool> folded_;  // per field
  ColumnSet whole_[2];        // every field, without and with the memos
};

// A column of the statement's current row as text, where SQLite holds it: valid until the
// statement steps on or is reset. Null data for NULL. One call into SQLite where reading the
// text and its length (sqlite3_column_text, sqlite3_column_bytes) takes two: the value it
// hands over is unprotected, which only a connection shared between threads would notice,
// and every connection here belongs to one thread (SQLITE_OPEN_NOMUTEX).
struct ColumnText {
  const char* data = nullptr;
  std::size_t size = 0;
  std::string_view view() const { return {data, size}; }  // empty for NULL
};
inline ColumnText columnText(sqlite3_stmt* stmt, int col) {
  sqlite3_value* v = sqlite3_column_value(stmt, col);
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return {t, t == nullptr ? 0 : static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

// A date field's four bytes as stored: YYYYMMDD.
sqlite3_int64 storedDate(const unsigned char* p);
void loadDate(unsigned char* p, sqlite3_int64 yyyymmdd);

}  // namespace rt::store
