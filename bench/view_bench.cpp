// How much a view costs over plain SQLite doing the same work, and how much larger a data file
// is than a plain table with the same columns.
//
//   crewledger-bench-view [--regenerate] [--records N] [--runs N] [FOLDER]
//
// Fills FOLDER/N (FOLDER defaults to ./crewledger-bench-data, N to 100000) with N/20 members
// and N training records when it has none yet. Then reads every training record through a
// view in ORD:namekey order with the filter of the active incomplete trainings, and the same
// rows in the same order with the same columns through one plain SQLite statement on a
// connection of the same settings, in turns: once whole records, once only the fields a list
// of training records shows and carries. Cold runs open a new connection for each read; warm
// runs share one. Prints the medians and the time ratios, then the size ratio of the file
// against a plain table of its fields and memos with an index for each key (after the ratio
// against the same table without an index, the former reference).
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/files.h"
#include "runtime/store/datafile.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"

namespace {

using namespace rt::store;
using bench::Clock;
using bench::die;

constexpr const char* kFilter = "(ORD:followup = '' and ord:active = 'Yes')";

[[noreturn]] void dieSql(const std::string& what, sqlite3* db) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "no connection");
  std::exit(1);
}

// What one read of the rows saw: how many, and their positions in order, folded into one
// number, so that the two readers can be shown to have read the same rows in the same order.
struct Seen {
  long rows = 0;
  std::uint64_t positions = 14695981039346656037ull;
  void add(sqlite3_int64 position) {
    ++rows;
    positions = (positions ^ static_cast<std::uint64_t>(position)) * 1099511628211ull;
  }
  bool operator==(const Seen&) const = default;
};

// The fields of the training records a list of them shows and carries (the member hub's
// training list): what a view reads when it is told to read no more.
const std::vector<const char*> kListFields = {
    "ORD:NAME",       "ORD:FOLLOWUP",         "ORD:TRANINIG", "ORD:INSTRUCTOR",
    "ORD:CUSTNUMBER", "ORD:FOLLOWUPCOMPLETE", "ORD:ACTIVE"};

// The columns a read takes: every field, both memos and the version for whole records; the
// list's fields and its notes otherwise.
struct Columns {
  std::vector<int> fields, memos;
  bool version = true;
};

Columns columnsRead(const FileLayout& layout, bool listFields) {
  Columns c;
  c.version = !listFields;
  for (int f = 1; f <= layout.fieldCount(); ++f)
    for (const char* name : kListFields)
      if (!listFields || layout.fieldNumber(name) == f) {
        c.fields.push_back(f);
        break;
      }
  for (int m = 0; m < layout.memoCount(); ++m)
    if (!listFields || m == dict::ord::NOTES_MEMO) c.memos.push_back(m);
  return c;
}

// Reads the view through once.
Seen readView(DataFile& orders, bool listFields) {
  const RecordScope scope{{&orders.buffer()}};
  View v(orders);
  v.setOrder(orders.layout().keyIndex("ORD:namekey"));
  if (listFields) {
    const Columns c = columnsRead(orders.layout(), true);
    v.setFields(c.fields, c.memos);
  }
  if (v.setFilter(kFilter, scope) != kNoError) die("filter", v.lastError());
  if (v.open() != kNoError) die("view", v.lastError());
  Seen seen;
  while (v.next() == kNoError) seen.add(v.position().primary);
  if (v.lastError().code != kRecordNotAvailable) die("view read", v.lastError());
  return seen;
}

// The view's rows as one plain SELECT: the same columns, the same conditions, the same order.
std::string plainSql(const FileLayout& layout, bool listFields) {
  const Columns c = columnsRead(layout, listFields);
  std::string sql = "SELECT p.\"_ID\"";
  if (c.version) sql += ", p.\"_VERSION\"";
  for (int f : c.fields) sql += ", p." + rt::store::quoted(layout.columnName(f));
  for (int m : c.memos) sql += ", p." + rt::store::quoted(layout.memoColumnName(m));
  return sql +
         ", p.\"_NAME\", p.\"FOLLOWUP\" FROM \"ORDERS\" AS p"
         " WHERE p.\"_RESERVED\" = 0 AND p.\"FOLLOWUP\" = ?1 AND p.\"ACTIVE\" = ?2"
         " ORDER BY p.\"_NAME\", p.\"FOLLOWUP\", p.\"_ID\"";
}

// Steps the plain SELECT through, reading every column as the view reads it: texts as text,
// numbers as integers.
Seen readPlain(sqlite3* db, Statement& st, const std::string& sql) {
  if (!st && st.prepare(db, sql) != SQLITE_OK) dieSql("prepare", db);
  sqlite3_stmt* s = st.get();
  if (sqlite3_bind_int64(s, 1, 0) != SQLITE_OK) dieSql("bind", db);
  if (sqlite3_bind_text(s, 2, "Yes", 3, SQLITE_STATIC) != SQLITE_OK) dieSql("bind", db);
  bench::PlainColumns columns(s);
  Seen seen;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    columns.readRow();
    seen.add(sqlite3_column_int64(s, 0));
  }
  if (rc != SQLITE_DONE) dieSql("step", db);
  st.rewind();
  // The bytes are used, so the compiler cannot drop the column reads.
  if (columns.bytes() == 0 && seen.rows > 0) std::fprintf(stderr, "no column was read\n");
  return seen;
}

// Runs the view and the plain SELECT in turns, the first of each pair alternating, after one
// read of each that is not counted. Cold: each read on a connection of its own, opened
// before its clock starts; warm: both on one connection. Exits when they saw different rows.
bench::Medians measure(const std::string& path, bool listFields, bool cold, int runs) {
  const std::string sql = plainSql(dict::layoutOf(dict::FileId::Orders), listFields);
  DataFile shared(dict::layoutOf(dict::FileId::Orders), path);
  if (!cold && shared.open(OpenMode::ReadWrite) != kNoError) die(path, shared.lastError());
  Statement sharedStatement;
  Seen viewSeen, plainSeen;

  auto timed = [&](bool view) {
    DataFile own(dict::layoutOf(dict::FileId::Orders), path);
    if (cold && own.open(OpenMode::ReadWrite) != kNoError) die(path, own.lastError());
    DataFile& f = cold ? own : shared;
    Statement ownStatement;
    Statement& st = cold ? ownStatement : sharedStatement;
    const auto start = Clock::now();
    if (view)
      viewSeen = readView(f, listFields);
    else
      plainSeen = readPlain(f.connection(), st, sql);
    return bench::msSince(start);
  };

  const bench::Series series = bench::timeInTurns(
      runs, [&] { return timed(true); }, [&] { return timed(false); });
  if (!(viewSeen == plainSeen)) {
    std::fprintf(stderr, "the view read %ld rows, the plain SELECT %ld, or in another order\n",
                 viewSeen.rows, plainSeen.rows);
    std::exit(1);
  }
  return bench::medians(series);
}

std::int64_t pragmaNumber(sqlite3* db, const char* pragma) {
  Statement st;
  if (st.prepare(db, std::string("PRAGMA ") + pragma) != SQLITE_OK) dieSql(pragma, db);
  if (sqlite3_step(st.get()) != SQLITE_ROW) dieSql(pragma, db);
  return sqlite3_column_int64(st.get(), 0);
}

std::int64_t bytesOf(sqlite3* db) {
  return pragmaNumber(db, "page_count") * pragmaNumber(db, "page_size");
}

// The sizes of the training records' file and of plain tables of the same fields and memos
// with the same rows: one with an index for each key of the file, as a database engineer would
// make it, and one without any index.
struct Sizes {
  std::int64_t file = 0, indexed = 0, bare = 0;
};

Sizes measureSizes(const std::filesystem::path& folder, DataFile& orders) {
  const Schema& s = orders.schema();
  const FileLayout& layout = orders.layout();
  std::string columns = "\"_ID\"", defs = "\"_ID\" INTEGER PRIMARY KEY";
  for (int f = 1; f <= layout.fieldCount(); ++f) {
    const std::string name = rt::store::quoted(layout.columnName(f));
    columns += ", " + name;
    defs += ", " + name + (layout.field(f).type == FieldType::String ? " TEXT" : " INTEGER");
  }
  for (int m = 0; m < layout.memoCount(); ++m) {
    const std::string name = rt::store::quoted(layout.memoColumnName(m));
    columns += ", " + name;
    defs += ", " + name + " TEXT";
  }
  // Each key over the fields themselves, texts without regard to (ASCII) case; an optional key
  // leaves out the records whose fields are all blank or zero, as the file's does.
  std::vector<std::string> indexes;
  for (int k = 0; k < layout.keyCount(); ++k) {
    const auto& key = layout.key(k);
    std::string on, where;
    for (int c : key.components) {
      const std::string name = rt::store::quoted(layout.columnName(c));
      const bool text = layout.field(c).type == FieldType::String;
      on += (on.empty() ? "" : ", ") + name + (text ? " COLLATE NOCASE" : "");
      where += (where.empty() ? "" : " OR ") + name + (text ? " <> ''" : " <> 0");
    }
    indexes.push_back("CREATE INDEX \"key" + std::to_string(k) + "\" ON plain (" + on + ")" +
                      (key.optional ? " WHERE " + where : ""));
  }
  const std::filesystem::path plainPath = folder / "plain-table.db";
  auto plainTable = [&](bool indexed) {
    std::filesystem::remove(plainPath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(plainPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
      dieSql("plain table", db);
    Statement attach;
    if (sqlite3_exec(db, ("CREATE TABLE plain (" + defs + ")").c_str(), nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        attach.prepare(db, "ATTACH DATABASE ?1 AS ixd") != SQLITE_OK ||
        sqlite3_bind_text(attach.get(), 1, orders.path().c_str(), -1, SQLITE_TRANSIENT) !=
            SQLITE_OK ||
        sqlite3_step(attach.get()) != SQLITE_DONE)
      dieSql("plain table", db);
    attach.reset();
    const std::string copy = "INSERT INTO plain SELECT " + columns + " FROM ixd." + s.table();
    if (sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      dieSql("plain table", db);
    if (indexed)
      for (const auto& sql : indexes)
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
          dieSql("plain index", db);
    const std::int64_t bytes = bytesOf(db);
    if (sqlite3_close(db) != SQLITE_OK) dieSql("close", db);
    std::filesystem::remove(plainPath);
    return bytes;
  };
  return {bytesOf(orders.connection()), plainTable(true), plainTable(false)};
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 100000;
  options.runs = 9;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  const int records = options.records, runs = options.runs;
  const std::filesystem::path folder = options.folder / std::to_string(records);
  const std::string ordersPath = (folder / "ORDERS.IXD").string();
  if (options.regenerate || !std::filesystem::exists(ordersPath))
    bench::generateTrainingRecords(folder, records);

  DataFile orders(dict::layoutOf(dict::FileId::Orders), ordersPath);
  if (orders.open(OpenMode::ReadWrite) != kNoError) die(ordersPath, orders.lastError());
  std::printf("%lld training records; filter %s in ORD:namekey order\n",
              static_cast<long long>(orders.records()), kFilter);
  for (const bool listFields : {false, true}) {
    const std::string sql = plainSql(orders.layout(), listFields);
    std::printf("plain SELECT: %s\n  plan: %s\n", sql.c_str(),
                bench::planOf(orders.connection(), sql).c_str());
  }
  const Sizes size = measureSizes(folder, orders);
  orders.close();

  struct Line {
    const char* what;
    bench::Medians cold, warm;
  };
  std::vector<Line> lines;
  for (const bool listFields : {false, true})
    lines.push_back({listFields ? "the list's fields" : "whole records",
                     measure(ordersPath, listFields, true, runs),
                     measure(ordersPath, listFields, false, runs)});
  std::printf("%d runs of each, in turns; medians in ms:\n", runs);
  std::printf("%-20s %9s %9s %9s %9s\n", "", "cold view", "plain", "warm view", "plain");
  for (const auto& l : lines)
    std::printf("%-20s %9.1f %9.1f %9.1f %9.1f\n", l.what, l.cold.first, l.cold.second,
                l.warm.first, l.warm.second);
  std::printf(
      "size: ORDERS.IXD %.1f MB, plain table of its fields and memos %.1f MB with an index"
      " for each key, %.1f MB without\n",
      size.file / 1e6, size.indexed / 1e6, size.bare / 1e6);
  std::printf("view / plain SQLite, the median of the runs' ratios:\n");
  for (const auto& l : lines)
    std::printf("  %-20s cold %.2f  warm %.2f\n", l.what, l.cold.ratio, l.warm.ratio);
  std::printf("size ratio, against the table without an index (the former reference): %.2f\n",
              static_cast<double>(size.file) / size.bare);
  std::printf("size ratio, against the table with an index for each key: %.2f\n",
              static_cast<double>(size.file) / size.indexed);
  return 0;
}
