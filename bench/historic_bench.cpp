// How much the historic participation window costs over SQLite running the same joins.
//
//   crewledger-bench-historic [--regenerate] [--records N] [--runs N] [FOLDER]
//
// FOLDER/historic-N holds N participations (200,000 by default) and N / 20 members (10,000),
// made here when missing or with --regenerate. Four in five members are active; the
// participations name the first nine tenths of the members and a few members that are gone, so
// about 800 active members have never taken part. The real window of `historic` is timed:
//
//   opened      the window built and opened: its files opened, the participations (each with
//               its member, by last name and date) and the active members never exercised
//               (by last name) filled, the counts shown;
//   tab change  the "Date" tab chosen: the participations refilled in date order.
//
// The reference is SQLite running the same joins on its own connection (the members' file
// attached), stepping every row and reading the columns each list shows: for the opening both
// SELECTs after opening the connection, for the tab change the date-ordered one. Window and
// reference run in turns; prints the medians and, last, the median of the runs' ratios
// (window / SQLite); the goal is 1.2 or below. Exits with 1 when the window shows other row
// counts than SQLite.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "exercises/historic.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "runtime/store/sqlite.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
namespace pat = dict::pat;
namespace cus = dict::cus;
using bench::Clock;
using dict::FileId;
using rt::store::DataFile;
using rt::store::kNoError;

constexpr int kParticipationsPerMember = 20;

void generate(const std::filesystem::path& folder, int records) {
  const int members = records / kParticipationsPerMember;
  std::printf("Generating %d members and %d participations in %s ...\n", members, records,
              folder.c_str());
  std::filesystem::create_directories(folder);
  bench::removeDataFiles(folder, {"CUSTOMER.IXD", "PATIC.IXD"});
  std::mt19937 random(1803);
  const auto cities = bench::cities();
  static constexpr const char* kTeams[] = {"Red Watch", "Blue Watch", "Swift Water", "Hazmat"};
  DataFile customers(dict::layoutOf(FileId::Customer), (folder / "CUSTOMER.IXD").string());
  bench::openForWriting(customers, "CUSTOMER.IXD");
  if (customers.begin(60) != kNoError) bench::die("begin", customers.lastError());
  for (int n = 1; n <= members; ++n) {
    auto& b = customers.buffer();
    b.clear();
    b.setNumber(cus::CUSTNUMBER, n);
    b.setText(cus::LASTNAME, std::string(cities[random() % cities.size()]) + " " +
                                 std::to_string(random() % 1000));
    b.setText(cus::FIRSTNAME, "First " + std::to_string(n));
    b.setText(cus::TEAM, kTeams[random() % 4]);
    b.setText(cus::ACTIVEMEMBER, random() % 5 == 0 ? "No" : "Yes");
    b.setText(cus::CURRENTPOSITION, "Responder");
    if (customers.add() != kNoError) bench::die("add member", customers.lastError());
    bench::commitEvery(customers, n);
  }
  if (customers.commit() != kNoError) bench::die("commit", customers.lastError());

  DataFile participations(dict::layoutOf(FileId::Patic), (folder / "PATIC.IXD").string());
  bench::openForWriting(participations, "PATIC.IXD");
  if (participations.begin(60) != kNoError) bench::die("begin", participations.lastError());
  const int exercised = members * 9 / 10;
  for (int n = 1; n <= records; ++n) {
    auto& b = participations.buffer();
    b.clear();
    // One in a thousand names a member who is gone.
    const int member = random() % 1000 == 0 ? members + 1 + static_cast<int>(random() % 100)
                                            : 1 + static_cast<int>(random() % exercised);
    b.setNumber(pat::CUSNUMBER, member);
    b.setText(pat::NAME, "Member " + std::to_string(member));
    b.setText(pat::LASTNAME, "First " + std::to_string(member));
    b.setText(pat::EXNAME, "Exercise " + std::to_string(random() % 2000));
    b.setText(pat::TEAM, kTeams[random() % 4]);
    b.setText(pat::EXTEAM, kTeams[random() % 4]);
    b.setText(pat::POSITION, "Responder");
    b.setDate(pat::DATE, random() % 50 == 0
                             ? 0
                             : rt::dayNumber(2015, 1, 1) + static_cast<int>(random() % 3650));
    if (participations.add() != kNoError)
      bench::die("add participation", participations.lastError());
    bench::commitEvery(participations, n);
  }
  if (participations.commit() != kNoError) bench::die("commit", participations.lastError());
}

// The window driven by hand: opened, a tab chosen, closed.
class DrivenHistoric : public exercises::HistoricWindow {
 public:
  DrivenHistoric() : HistoricWindow(exercises::kHistoricDark) {
    if (init() != kContinue) bench::fail("the historic window did not open");
    pump();
  }
  ~DrivenHistoric() override { kill(); }

  void pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) bench::fail("the historic window closed");
  }
  void chooseTab(int tab) {
    rw::Input in;
    in.kind = rw::Input::Kind::ChooseTab;
    in.window = window().id();
    in.control = window().control("?CURRENTTAB");
    in.row = tab;
    if (!rw::deliver(in)) bench::fail("the historic window took no tab");
    pump();
  }
};

[[noreturn]] void dieSql(const std::string& what, sqlite3* db) {
  bench::fail(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// The left list: every participation with its member, if any. The members' number key leaves
// out number 0, so the join says so to let SQLite search by it.
std::string participationsSql(const char* order) {
  return std::string(
             "SELECT p.\"NAME\", p.\"LASTNAME\", p.\"EXNAME\", p.\"DATE\", p.\"TEAM\","
             " p.\"EXTEAM\", p.\"POSITION\", p.\"CUSNUMBER\", c.\"CUSTNUMBER\""
             " FROM \"PATIC\" p LEFT JOIN members.\"CUSTOMER\" c"
             " ON c.\"CUSTNUMBER\" = p.\"CUSNUMBER\" AND c.\"CUSTNUMBER\" <> 0"
             " AND c.\"_RESERVED\" = 0"
             " WHERE p.\"_RESERVED\" = 0 ORDER BY ") +
         order;
}
const std::string kByName = participationsSql("p.\"_NAME\", p.\"DATE\", p.\"_ID\"");
const std::string kByDate = participationsSql("p.\"DATE\", p.\"_ID\"");
// The right list: the active members with no participation.
const std::string kNeverExercised =
    "SELECT c.\"LASTNAME\", c.\"FIRSTNAME\", c.\"TEAM\", c.\"ACTIVEMEMBER\","
    " c.\"CURRENTPOSITION\", c.\"CUSTNUMBER\", p.\"CUSNUMBER\""
    " FROM members.\"CUSTOMER\" c LEFT JOIN \"PATIC\" p ON p.\"CUSNUMBER\" = c.\"CUSTNUMBER\""
    " AND p.\"_RESERVED\" = 0"
    " WHERE c.\"_RESERVED\" = 0 AND c.\"ACTIVEMEMBER\" = 'Yes' AND p.\"_ID\" IS NULL"
    " ORDER BY c.\"_LASTNAME\", c.\"CUSTNUMBER\", c.\"_TEAM\", c.\"_ID\"";

// Steps a statement to its end, reading every column as the list would, and counts the rows.
std::size_t readRows(sqlite3* db, const std::string& sql) {
  rt::store::Statement st;
  if (st.prepare(db, sql) != SQLITE_OK) dieSql("prepare", db);
  const int columns = sqlite3_column_count(st.get());
  std::size_t rows = 0, bytes = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(st.get(), c) == SQLITE_INTEGER)
        bytes += static_cast<std::size_t>(sqlite3_column_int64(st.get(), c) & 1);
      else
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(st.get(), c)) +
                 (sqlite3_column_text(st.get(), c) != nullptr);
    }
    ++rows;
  }
  if (rc != SQLITE_DONE) dieSql("step", db);
  if (bytes == 0 && rows > 0) bench::fail("the rows read were empty");
  return rows;
}

// A connection of its own on the participations, with the members attached.
struct Connection {
  sqlite3* db = nullptr;
  Connection() {
    if (sqlite3_open_v2("PATIC.IXD", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      dieSql("open", db);
    if (sqlite3_exec(db, "ATTACH DATABASE 'CUSTOMER.IXD' AS members", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
      dieSql("attach", db);
    // The page cache the window's files and views have.
    if (sqlite3_exec(db, "PRAGMA main.cache_size=-16384; PRAGMA members.cache_size=-16384", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
      dieSql("cache", db);
  }
  ~Connection() { sqlite3_close(db); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

void expectRows(std::size_t window, std::size_t sqlite, const char* what) {
  if (window == sqlite) return;
  std::fprintf(stderr, "%s: the window shows %zu rows, SQLite %zu\n", what, window, sqlite);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 200000;
  options.runs = 11;
  if (!bench::parseOptions(argc, argv, kParticipationsPerMember, &options)) return 2;
  const std::filesystem::path data =
      options.folder / ("historic-" + std::to_string(options.records));
  if (options.regenerate || !std::filesystem::exists(data / "PATIC.IXD"))
    generate(data, options.records);
  std::error_code ec;
  std::filesystem::current_path(data, ec);
  if (ec) bench::fail(data.string() + ": " + ec.message());

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    std::size_t left = 0, right = 0;
    const bench::Series opened = bench::timeInTurns(
        options.runs,
        [] {
          const auto start = Clock::now();
          DrivenHistoric window;
          const double ms = bench::msSince(start);
          Connection check;
          expectRows(window.participations(), readRows(check.db, kByName), "participations");
          expectRows(window.neverExercised(), readRows(check.db, kNeverExercised), "never");
          return ms;
        },
        [&] {
          const auto start = Clock::now();
          Connection c;
          left = readRows(c.db, kByName);
          right = readRows(c.db, kNeverExercised);
          return bench::msSince(start);
        });

    DrivenHistoric window;
    Connection c;
    std::size_t byDate = 0;
    const bench::Series tab = bench::timeInTurns(
        options.runs,
        [&window] {
          window.chooseTab(1);
          const auto start = Clock::now();
          window.chooseTab(2);
          return bench::msSince(start);
        },
        [&] {
          const auto start = Clock::now();
          byDate = readRows(c.db, kByDate);
          return bench::msSince(start);
        });
    expectRows(window.participations(), byDate, "by date");

    const bench::Medians o = bench::medians(opened), t = bench::medians(tab);
    std::printf("%d participations (%zu listed), %zu active members never exercised\n",
                options.records, left, right);
    std::printf("%d runs of each, in turns; medians in ms:\n", options.runs);
    std::printf("  opened      window %8.1f  SQLite %8.1f\n", o.first, o.second);
    std::printf("  tab change  window %8.1f  SQLite %8.1f\n", t.first, t.second);
    std::printf("window / SQLite running the same joins, the median of the runs' ratios:\n");
    std::printf("  tab change %.2f  opened %.2f\n", t.ratio, o.ratio);
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
