// How much the readiness statistics window costs over SQLite counting the same records.
//
//   crewledger-bench-statistics [--regenerate] [--records N] [--runs N] [FOLDER]
//
// The training records of FOLDER/N (those of crewledger-bench-view, N defaults to 200,000;
// made here when missing or with --regenerate) are counted by the real statistics window of
// calcstats: its two counting lists count their views (active with a completion date, active
// without) and the window works out its figures. Timed: the window opened (built, its file
// opened, both lists counted, the figures shown) and refocused (EVENT:GainFocus: both lists
// reload and the figures are worked out again), each against the reference.
//
// The reference is SQLite counting the same records as a database engineer would: one SELECT
// with a sum() for each list, over the records that are not reserved and are active, read in
// one scan of the table. For the opened window the reference opens its own connection first,
// as the window opens its file (cold); for the refocused one it counts on the window's
// connection with its statement kept (warm). The former reference, a SELECT of each list's
// rows in the order the records were added (each row's three columns read, as a list must have
// its rows), follows on second lines; it is written to scan the table in that order, not to
// gather the rows through ORD:followupkey and sort them. Window and reference run in turns;
// prints SQLite's plans, the medians and, last, the median of the runs' ratios (window / SELECT
// with sums). Exits with 1 when the window counts other numbers than SQLite.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "members/statistics.h"
#include "runtime/headless_host.h"
#include "runtime/store/sqlite.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
using bench::Clock;
using dict::FileId;

// The window driven by hand: opened, refocused, closed.
class DrivenStatistics : public members::StatisticsWindow {
 public:
  DrivenStatistics() : StatisticsWindow(members::kStatisticsDark) {
    if (init() != kContinue) bench::fail("the statistics window did not open");
    pump();
  }
  ~DrivenStatistics() override { kill(); }

  void pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) bench::fail("the statistics window closed");
  }
  // The user comes back to the window.
  void refocus() {
    rw::Input in;
    in.kind = rw::Input::Kind::Activated;
    in.window = window().id();
    if (!rw::deliver(in)) bench::fail("the statistics window took no focus");
    pump();
  }
};

[[noreturn]] void dieSql(const std::string& what, sqlite3* db) {
  bench::fail(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// The two counts as SQLite gives them.
struct Counts {
  std::int64_t complete = 0, incomplete = 0;
  bool operator==(const Counts&) const = default;
};

constexpr const char* kSums =
    "SELECT sum(\"FOLLOWUP\" > 0), sum(\"FOLLOWUP\" = 0) FROM \"ORDERS\""
    " WHERE \"_RESERVED\" = 0 AND \"ACTIVE\" = 'Yes'";
constexpr const char* kCompleteRows =
    "SELECT \"ACTIVE\", \"NAME\", \"FOLLOWUP\" FROM \"ORDERS\" NOT INDEXED"
    " WHERE \"_RESERVED\" = 0 AND \"FOLLOWUP\" > 0 AND \"ACTIVE\" = 'Yes' ORDER BY \"_ID\"";
constexpr const char* kIncompleteRows =
    "SELECT \"ACTIVE\", \"NAME\", \"CUSTNUMBER\" FROM \"ORDERS\" NOT INDEXED"
    " WHERE \"_RESERVED\" = 0 AND \"FOLLOWUP\" = 0 AND \"ACTIVE\" = 'Yes' ORDER BY \"_ID\"";

// Steps a row statement to its end, reading its two texts and its number, and counts the rows.
std::int64_t countRows(sqlite3* db, const char* sql) {
  rt::store::Statement st;
  if (st.prepare(db, sql) != SQLITE_OK) dieSql("prepare", db);
  std::int64_t rows = 0;
  std::size_t bytes = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    for (int c = 0; c < 2; ++c) {
      const unsigned char* t = sqlite3_column_text(st.get(), c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(st.get(), c)) + (t != nullptr);
    }
    bytes += static_cast<std::size_t>(sqlite3_column_int64(st.get(), 2) & 1);
    ++rows;
  }
  if (rc != SQLITE_DONE) dieSql("step", db);
  if (bytes == 0 && rows > 0) bench::fail("the rows read were empty");
  return rows;
}

// The sums, through the file's kept statement.
Counts sums(rt::store::DataFile& file) {
  sqlite3_stmt* st = file.statement(kSums);
  if (st == nullptr) bench::die("prepare", file.lastError());
  if (sqlite3_step(st) != SQLITE_ROW) dieSql("sum", file.connection());
  const Counts counts{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
  sqlite3_reset(st);
  return counts;
}

// SQLite's plan for a statement.
void printPlan(sqlite3* db, const char* sql) {
  std::printf("%s\n  plan: %s\n", sql, bench::planOf(db, sql).c_str());
}

Counts referenceRows(sqlite3* db) {
  return {countRows(db, kCompleteRows), countRows(db, kIncompleteRows)};
}

void expectSame(const members::Readiness& window, const Counts& sqlite, const char* what) {
  if (window.complete == sqlite.complete && window.incomplete == sqlite.incomplete) return;
  std::fprintf(stderr, "%s: the window counts %lld and %lld, SQLite %lld and %lld\n", what,
               static_cast<long long>(window.complete), static_cast<long long>(window.incomplete),
               static_cast<long long>(sqlite.complete), static_cast<long long>(sqlite.incomplete));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 200000;
  options.runs = 21;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  bench::enterTrainingRecords(options);

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    // Opened: the window built and opened afresh, against a new connection that counts.
    Counts seen;
    auto openedWindow = [] {
      const auto start = Clock::now();
      DrivenStatistics window;
      const double ms = bench::msSince(start);
      expectSame(window.figures(), sums(dict::access(FileId::Orders).file()), "opened");
      return ms;
    };
    const bench::Series opened = bench::timeInTurns(options.runs, openedWindow, [&seen] {
      const auto start = Clock::now();
      const auto file = bench::openConnection(dict::layoutOf(FileId::Orders), "ORDERS.IXD");
      seen = sums(*file);
      return bench::msSince(start);
    });
    const bench::Series openedRows = bench::timeInTurns(options.runs, openedWindow, [&seen] {
      const auto start = Clock::now();
      const auto file = bench::openConnection(dict::layoutOf(FileId::Orders), "ORDERS.IXD");
      seen = referenceRows(file->connection());
      return bench::msSince(start);
    });

    // Refocused: one window stays open; the reference counts on the window's own connection.
    DrivenStatistics window;
    rt::store::DataFile& orders = dict::access(FileId::Orders).file();
    sqlite3* db = orders.connection();
    auto refocus = [&window] {
      const auto start = Clock::now();
      window.refocus();
      return bench::msSince(start);
    };
    const bench::Series refocused = bench::timeInTurns(options.runs, refocus, [&] {
      const auto start = Clock::now();
      seen = sums(orders);
      return bench::msSince(start);
    });
    expectSame(window.figures(), seen, "refocused");
    const bench::Series refocusedRows = bench::timeInTurns(options.runs, refocus, [&] {
      const auto start = Clock::now();
      seen = referenceRows(db);
      return bench::msSince(start);
    });
    expectSame(window.figures(), seen, "refocused, rows");

    for (const char* sql : {kSums, kCompleteRows, kIncompleteRows}) printPlan(db, sql);
    const members::Readiness& f = window.figures();
    std::printf("%lld training records: %lld active complete, %lld active incomplete, %.2f%%\n",
                static_cast<long long>(options.records), static_cast<long long>(f.complete),
                static_cast<long long>(f.incomplete), static_cast<double>(f.hundredths()) / 100.0);
    const bench::Medians o = bench::medians(opened), r = bench::medians(refocused),
                         orows = bench::medians(openedRows), rrows = bench::medians(refocusedRows);
    std::printf("%d runs of each, in turns; medians in ms:\n", options.runs);
    std::printf(
        "  opened (cold)     window %7.1f  SELECT with sums %7.1f  SELECTs of the rows %7.1f\n",
        o.first, o.second, orows.second);
    std::printf(
        "  refocused (warm)  window %7.1f  SELECT with sums %7.1f  SELECTs of the rows %7.1f\n",
        r.first, r.second, rrows.second);
    std::printf(
        "window / SELECTs of the rows (the former reference): opened %.2f  refocused %.2f\n",
        orows.ratio, rrows.ratio);
    std::printf("window / SELECT with sums: opened %.2f  refocused %.2f\n", o.ratio, r.ratio);
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
