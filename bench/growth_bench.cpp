// Whether reading a list in key order costs as much per row in a large file as in a small one.
//
//   crewledger-bench-growth [--regenerate] [--records N] [--runs N] [FOLDER]
//
// Uses the training records of crewledger-bench-view at N/10 and N records (N defaults to
// 1,000,000: FOLDER/100000 and FOLDER/1000000, made with the same generator when missing or
// with --regenerate). Reads every training record in ORD:namekey order, as the member hub's
// training list does on its "All" tab, three ways: a view reading the fields and memo the
// list shows and carries, the same rows and columns through one plain SQLite statement on a
// connection of the same settings, and a view reading whole records. Each way runs at both
// sizes in turns (the larger first in every other pair), cold (a connection of its own per
// read, opened before the clock starts) and warm (one connection per size for all reads).
// Prints the time per row at each size and, for each way, the median of the pairs' ratios of
// the time per row at N to that at N/10; the list's fields through the view last.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/files.h"
#include "runtime/store/datafile.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"

namespace {

using namespace rt::store;
using bench::Clock;
using bench::die;
using bench::fail;
namespace ord = dict::ord;

// What the member hub's training list shows and carries of each training record.
const std::vector<int> kListFields = {ord::NAME,       ord::FOLLOWUP,   ord::TRANINIG,
                                      ord::INSTRUCTOR, ord::CUSTNUMBER, ord::FOLLOWUPCOMPLETE,
                                      ord::ACTIVE};
const std::vector<int> kListMemos = {ord::NOTES_MEMO};

enum class Way { ListFields, Plain, WholeRecords };

const char* nameOf(Way way) {
  switch (way) {
    case Way::ListFields:
      return "view, the list's fields";
    case Way::Plain:
      return "plain SELECT, same columns";
    case Way::WholeRecords:
      break;
  }
  return "view, whole records";
}

// The list's columns in one SELECT, in the view's order: the same rows and columns.
std::string plainSql(const FileLayout& layout, const Schema& schema) {
  std::string sql = "SELECT p.\"_ID\"";
  for (int f : kListFields) sql += ", p." + rt::store::quoted(layout.columnName(f));
  for (int m : kListMemos) sql += ", p." + rt::store::quoted(layout.memoColumnName(m));
  std::string order;
  for (int c : layout.key(ord::namekey).components) order += "p." + schema.orderColumn(c) + ", ";
  return sql + " FROM " + schema.table() + " AS p WHERE p.\"_RESERVED\" = 0 ORDER BY " + order +
         "p.\"_ID\"";
}

long readView(DataFile& orders, bool listFields) {
  View v(orders);
  v.setOrder(ord::namekey);
  if (listFields) v.setFields(kListFields, kListMemos);
  if (v.open() != kNoError) die("view", v.lastError());
  long rows = 0;
  while (v.next() == kNoError) ++rows;
  if (v.lastError().code != kRecordNotAvailable) die("view read", v.lastError());
  return rows;
}

long readPlain(sqlite3* db, const std::string& sql) {
  Statement st;
  if (st.prepare(db, sql) != SQLITE_OK) fail(std::string("prepare: ") + sqlite3_errmsg(db));
  sqlite3_stmt* s = st.get();
  bench::PlainColumns columns(s);
  long rows = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    columns.readRow();
    ++rows;
  }
  if (rc != SQLITE_DONE) fail(std::string("step: ") + sqlite3_errmsg(db));
  // The bytes are used, so the compiler cannot drop the column reads.
  if (columns.bytes() == 0 && rows > 0) std::fprintf(stderr, "no column was read\n");
  return rows;
}

// One size's file, with the connection warm reads share.
struct Size {
  int records = 0;
  std::string path;
  std::unique_ptr<DataFile> shared;
};

// One way at both sizes, in turns. The series' first is the small file's time per row in
// microseconds, its second the large file's.
bench::Medians measure(Way way, std::vector<Size>& sizes, bool cold, int runs) {
  const std::string sql = plainSql(dict::layoutOf(dict::FileId::Orders), sizes[0].shared->schema());
  const auto perRow = [&](Size& size) {
    DataFile own(dict::layoutOf(dict::FileId::Orders), size.path);
    if (cold && own.open(OpenMode::ReadWrite) != kNoError) die(size.path, own.lastError());
    DataFile& f = cold ? own : *size.shared;
    const auto start = Clock::now();
    const long rows =
        way == Way::Plain ? readPlain(f.connection(), sql) : readView(f, way == Way::ListFields);
    const double ms = bench::msSince(start);
    if (rows != size.records)
      fail(size.path + ": read " + std::to_string(rows) + " rows, not " +
           std::to_string(size.records));
    return ms * 1000.0 / static_cast<double>(rows);
  };
  // The large file's time per row over the small one's: first() is the small file.
  bench::Series series = bench::timeInTurns(
      runs, [&] { return perRow(sizes[1]); }, [&] { return perRow(sizes[0]); });
  bench::Medians m = bench::medians(series);  // large / small
  return {m.second, m.first, m.ratio};
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 1000000;
  options.runs = 7;
  if (!bench::parseOptions(argc, argv, 10 * bench::kTrainingPerMember, &options)) return 2;
  std::vector<Size> sizes(2);
  sizes[0].records = options.records / 10;
  sizes[1].records = options.records;
  for (Size& size : sizes) {
    const std::filesystem::path folder = options.folder / std::to_string(size.records);
    size.path = (folder / "ORDERS.IXD").string();
    if (options.regenerate || !std::filesystem::exists(size.path))
      bench::generateTrainingRecords(folder, size.records);
    size.shared = std::make_unique<DataFile>(dict::layoutOf(dict::FileId::Orders), size.path);
    // Opening for writing gives a file its carrying indexes, once.
    const auto start = Clock::now();
    if (size.shared->open(OpenMode::ReadWrite) != kNoError)
      die(size.path, size.shared->lastError());
    const double opened = bench::msSince(start);
    std::printf("%d training records in %s, opened for writing in %.0f ms\n", size.records,
                size.path.c_str(), opened);
  }
  const std::string sql = plainSql(dict::layoutOf(dict::FileId::Orders), sizes[0].shared->schema());
  std::printf("plain SELECT: %s\n  plan: %s\n", sql.c_str(),
              bench::planOf(sizes[1].shared->connection(), sql).c_str());

  struct Line {
    Way way;
    bench::Medians cold, warm;
  };
  std::vector<Line> lines;
  for (const Way way : {Way::WholeRecords, Way::Plain, Way::ListFields})
    lines.push_back(
        {way, measure(way, sizes, true, options.runs), measure(way, sizes, false, options.runs)});

  std::printf("%d runs at each size, in turns; medians of the time per row in microseconds:\n",
              options.runs);
  std::printf("%-28s %10s %10s %10s %10s\n", "", "cold small", "large", "warm small", "large");
  for (const Line& l : lines)
    std::printf("%-28s %10.3f %10.3f %10.3f %10.3f\n", nameOf(l.way), l.cold.first, l.cold.second,
                l.warm.first, l.warm.second);
  std::printf(
      "time per row at %d over that at %d, the median of the pairs' ratios (goal 1.2 or "
      "below for the list):\n",
      sizes[1].records, sizes[0].records);
  for (const Line& l : lines)
    std::printf("  %-28s cold %.2f  warm %.2f\n", nameOf(l.way), l.cold.ratio, l.warm.ratio);
  return 0;
}
