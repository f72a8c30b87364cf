// How much one refill of a list costs over SQLite reading the same rows, and how much less a
// key that only narrows the search costs.
//
//   crewledger-bench-list-refill [--regenerate] [--records N] [--runs N] [FOLDER]
//
// The training records of FOLDER/N (those of crewledger-bench-view, made here too when they are
// missing or with --regenerate) show in a real browse manager: a list window with the training
// list's columns (name, course, instructor, completion date through d17) in ORD:namekey order,
// with a filter locator on ORD:NAME. Each run, from an empty search:
//
//   "a"          narrows the list to the names holding an "a" (timed: the narrowing key);
//   "x"          narrows it further (not timed);
//   Backspace    back to "a", which reads the file again (timed: the refill under "a");
//   Backspace    back to no search, every row read again (timed: the refill of every row).
//
// Each refill is timed against SQLite in the same process stepping the SELECT of the four
// shown columns with the same rows in the same order (the search as instr() on the upper-cased
// name), and against the plain read of a View of the same file in the same order with the
// same filter (the earlier reference, printed second). The narrowing key is timed against the
// refill under the same search in the same run. Cold: the list window opens afresh (its file
// on a new connection) and SQLite reads on a connection of its own; in both the whole list
// has been read once before the clock starts. Warm: one window stays open and SQLite reads on
// the list's own connection. The view always reads on a connection of its own, so that the
// whole records it reads never push the key's pages out of the page cache the others read
// through. Prints the medians and, last, the medians of
// the runs' ratios (refill / SQLite).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/browse_search.h"
#include "framework/window_controller.h"
#include "runtime/headless_host.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"
#include "runtime/text.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
namespace ord = dict::ord;
using bench::Clock;
using dict::FileId;

constexpr const char* kSearch = "a";

// The training list: the member hub's columns, the search display and a close button.
constexpr const char* kListWindow = R"(module bench$refill
window TrainingList
  title "Training Records"
  at 0 0 420 260
  control 1 list ?BROWSE:1
    at 2 16 416 220
    format "120L(2)|M~Name~@s40@120L(2)|M~Course~@s30@100L(2)|M~Instructor~@s30@60R(2)|M~Completed~@d17@"
  control 2 string ?FILTERENTRY:1
    at 2 240 120 10
  control 3 button ?Close
    text "&Close"
end
)";

const rw::WindowStructure& listStructure() {
  static const std::vector<rw::WindowStructure> parsed = [] {
    std::vector<rw::WindowStructure> out;
    std::string error;
    if (!rw::parseStructures("bench$refill", kListWindow, &out, &error)) {
      std::fprintf(stderr, "list window: %s\n", error.c_str());
      std::exit(1);
    }
    return out;
  }();
  return parsed.front();
}

fw::BrowseSettings trainingList() {
  fw::BrowseSettings s;
  s.list = "?BROWSE:1";
  s.orders = {fw::BrowseOrder::filterLocator(ord::namekey, "?FILTERENTRY:1", ord::NAME)};
  auto* rec = &dict::record(FileId::Orders);
  s.columns = {
      {rec, ord::NAME}, {rec, ord::TRANINIG}, {rec, ord::INSTRUCTOR}, {rec, ord::FOLLOWUP}};
  s.askProcedure = 0;
  return s;
}

// The list procedure, driven by hand: opened, fed keys, closed.
class TrainingList : public fw::WindowController {
 public:
  TrainingList()
      : WindowController("BenchTrainingList", listStructure(),
                         {&dict::threadData().threadRequest, &dict::threadData().threadResponse,
                          &dict::threadData().threadVcrRequest}) {
    buttons.push_back({window().control("?Close"), 1});
    addFile(dict::relate(FileId::Orders));
    browse = std::make_unique<fw::BrowseManager>(*this, dict::relate(FileId::Orders),
                                                 trainingList(), dict::threadData().scope);
    if (init() != kContinue) {
      std::fprintf(stderr, "the list window did not open\n");
      std::exit(1);
    }
    pump();
  }
  ~TrainingList() override { kill(); }

  void pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) return;
  }
  // One key pressed in the list, up to the list shown again.
  void key(int code, const std::string& text) {
    rw::Input in;
    in.kind = rw::Input::Kind::Key;
    in.window = window().id();
    in.control = 1;
    in.key = code;
    in.text = text;
    if (!rw::deliver(in)) {
      std::fprintf(stderr, "the list window took no key\n");
      std::exit(1);
    }
    pump();
  }
  std::size_t rows() const { return browse->rowCount(); }

  std::unique_ptr<fw::BrowseManager> browse;
};

// The reference: a view of the same file in the same order with the same filter, read through
// into the record buffers, nothing more.
class PlainRead {
 public:
  explicit PlainRead(rt::store::DataFile& file) : scope_({&file.buffer()}), view_(file) {
    view_.setOrder(ord::namekey);
    if (view_.open() != rt::store::kNoError) die();
  }
  std::size_t read(const std::string& search) {
    const std::string text =
        search.empty() ? std::string() : fw::searchCondition("ORD:NAME", true, search.size());
    const fw::SearchScope scope(scope_, rt::upper(search));
    if (view_.setFilter(text, scope) != rt::store::kNoError) die();
    view_.setStart();
    std::size_t rows = 0;
    rt::store::ErrorCode code;
    while ((code = view_.next()) == rt::store::kNoError) ++rows;
    if (code != rt::store::kRecordNotAvailable) die();
    return rows;
  }

 private:
  [[noreturn]] void die() {
    std::fprintf(stderr, "plain read: %s\n", view_.lastError().errorTextWithCode().c_str());
    std::exit(1);
  }
  rt::store::RecordScope scope_;  // the filter reads this file's own buffer
  rt::store::View view_;
};

[[noreturn]] void dieSql(const std::string& what, sqlite3* db) {
  bench::fail(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// The reference: SQLite stepping the SELECT of the shown columns, in the list's order (the
// key's columns, then the record's position), the search as instr() on the upper-cased name.
// Beside it, the least any list reads: the same SELECT with each row's position, read the same
// way (a list's rows are opened, found again and narrowed by their positions, so its statement
// reads them too). The statements are made once per connection, as the view makes its own.
class SqliteRead {
 public:
  explicit SqliteRead(rt::store::DataFile& file) : db_(file.connection()) {
    const rt::store::Schema& s = file.schema();
    const rt::store::FileLayout& l = file.layout();
    std::string columns;
    const char* comma = " ";
    for (int f : {ord::NAME, ord::TRANINIG, ord::INSTRUCTOR, ord::FOLLOWUP}) {
      columns += comma + std::string("p.") + rt::store::quoted(l.columnName(f));
      comma = ", ";
    }
    const std::string from = " FROM " + s.table() + " AS p WHERE p.\"_RESERVED\" = 0";
    std::string order = " ORDER BY";
    comma = " ";
    for (int f : l.key(ord::namekey).components) {
      order += comma + std::string("p.") + s.orderColumn(f);
      comma = ", ";
    }
    order += ", p.\"_ID\"";
    const std::string searched =
        " AND instr(upper(p." + rt::store::quoted(l.columnName(ord::NAME)) + "), ?1) > 0";
    for (int positioned = 0; positioned < 2; ++positioned) {
      const std::string select =
          std::string("SELECT") + (positioned ? " p.\"_ID\"," : "") + columns;
      Statements& st = statements_[positioned];
      st.all = select + from + order;
      st.searched = select + from + searched + order;
      if (st.allSt.prepare(db_, st.all) != SQLITE_OK ||
          st.searchedSt.prepare(db_, st.searched) != SQLITE_OK)
        dieSql("prepare", db_);
    }
  }
  // The rows of the list under `search` (upper-cased as the locator does); every column read,
  // texts as text and the date as a number. `positioned`: each row's position read too, first.
  std::size_t read(const std::string& search, bool positioned = false) {
    rt::store::Statement& st = statement(positioned, search);
    const int first = positioned ? 1 : 0;
    std::size_t rows = 0, bytes = 0;
    sqlite3_int64 positions = 0;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      if (positioned) positions += sqlite3_column_int64(st.get(), 0);
      for (int c = first; c < first + 3; ++c)
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(st.get(), c)) +
                 (sqlite3_column_text(st.get(), c) != nullptr);
      bytes += static_cast<std::size_t>(sqlite3_column_int64(st.get(), first + 3) & 1);
      ++rows;
    }
    if (rc != SQLITE_DONE) dieSql("step", db_);
    st.rewind();
    // What was read is used, so the compiler cannot drop the column reads.
    if ((bytes == 0 || (positioned && positions == 0)) && rows > 0)
      bench::fail("the rows read were empty");
    return rows;
  }
  const std::string& sql(bool searched) const {
    return searched ? statements_[0].searched : statements_[0].all;
  }
  std::string plan(bool searched) const { return bench::planOf(db_, sql(searched)); }

 private:
  struct Statements {
    std::string all, searched;
    rt::store::Statement allSt, searchedSt;
  };
  // The statement of `search`, with the search bound.
  rt::store::Statement& statement(bool positioned, const std::string& search) {
    Statements& sts = statements_[positioned ? 1 : 0];
    rt::store::Statement& st = search.empty() ? sts.allSt : sts.searchedSt;
    const std::string upper = rt::upper(search);
    if (!search.empty() &&
        sqlite3_bind_text(st.get(), 1, upper.c_str(), static_cast<int>(upper.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      dieSql("bind", db_);
    return st;
  }

  sqlite3* db_;
  Statements statements_[2];  // [0] the shown columns, [1] with each row's position
};

// The timings of one kind of refill: the list's, SQLite's and the view's, and the rows.
struct Refills {
  bench::Series sqlite;      // refill, SQLite
  bench::Series view;        // refill, the view's plain read
  bench::Series positioned;  // SQLite with the positions, SQLite without
  std::size_t rows = 0;
};
struct Results {
  Refills searched, all;
  bench::Series narrowing;  // the narrowing key, the refill under the same search
};

void expectSameRows(std::size_t list, std::size_t plain, const char* what) {
  if (list == plain) return;
  std::fprintf(stderr, "%s: the list shows %zu rows, the reference read %zu\n", what, list, plain);
  std::exit(1);
}

// One run, from an empty search: the narrowing key, then the two refills, each in turns with
// SQLite and the view. Cold runs open the window and the references' connection afresh
// (`warmList` is then null: with no other window open the list's file opens anew).
void run(int index, TrainingList* warmList, Results& r) {
  const bool cold = warmList == nullptr;
  std::unique_ptr<TrainingList> ownList;
  std::unique_ptr<rt::store::DataFile> ownFile;
  if (cold) {
    ownList = std::make_unique<TrainingList>();
    ownFile = bench::openConnection(dict::layoutOf(FileId::Orders), "ORDERS.IXD");
  }
  TrainingList& list = cold ? *ownList : *warmList;
  rt::store::DataFile& file = cold ? *ownFile : dict::access(FileId::Orders).file();
  // The view reads whole records from the file's table, which would push the key's pages out
  // of the page cache of the connection it read on: it reads on one of its own.
  const std::unique_ptr<rt::store::DataFile> viewFile =
      bench::openConnection(dict::layoutOf(FileId::Orders), "ORDERS.IXD");
  PlainRead plain(*viewFile);
  SqliteRead sqlite(file);
  // As the window's first fill.
  plain.read("");
  if (cold) sqlite.read("");
  if (cold) sqlite.read("", true);
  if (!list.browse->searchText(1).empty()) bench::fail("the list does not start unsearched");

  const auto typeKey = [&](const char* c) {
    const auto start = Clock::now();
    list.key(rw::keyOfCharacter(static_cast<unsigned char>(c[0])), c);
    return bench::msSince(start);
  };
  const auto backspace = [&] {
    const auto start = Clock::now();
    list.key(rw::kKeyBackspace, {});
    return bench::msSince(start);
  };

  const double narrowMs = typeKey(kSearch);
  const std::size_t narrowed = list.rows();
  typeKey("x");

  auto refill = [&](const std::string& search, Refills& into) {
    double listMs = 0, sqliteMs = 0, viewMs = 0, positionedMs = 0;
    std::size_t sqliteRows = 0, viewRows = 0, positionedRows = 0;
    bench::inTurns(index, {[&] { listMs = backspace(); },
                           [&] {
                             const auto start = Clock::now();
                             sqliteRows = sqlite.read(search);
                             sqliteMs = bench::msSince(start);
                           },
                           [&] {
                             const auto start = Clock::now();
                             viewRows = plain.read(search);
                             viewMs = bench::msSince(start);
                           },
                           [&] {
                             const auto start = Clock::now();
                             positionedRows = sqlite.read(search, true);
                             positionedMs = bench::msSince(start);
                           }});
    const char* what = search.empty() ? "Backspace" : "refill under the search";
    expectSameRows(list.rows(), sqliteRows, what);
    expectSameRows(list.rows(), viewRows, what);
    expectSameRows(list.rows(), positionedRows, what);
    into.rows = sqliteRows;
    into.sqlite.add(listMs, sqliteMs);
    into.view.add(listMs, viewMs);
    into.positioned.add(positionedMs, sqliteMs);
    return listMs;
  };
  const double searchedMs = refill(kSearch, r.searched);
  expectSameRows(narrowed, r.searched.rows, "narrowing key");
  refill("", r.all);
  r.narrowing.add(narrowMs, searchedMs);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 100000;
  options.runs = 21;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  const int runs = options.runs;
  bench::enterTrainingRecords(options);

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    Results results[2];  // [0] cold, [1] warm
    for (int i = 0; i < runs; ++i) run(i, nullptr, results[0]);
    TrainingList warmList;
    std::printf("%zu training records in the list, ORD:namekey order, search \"%s\" on ORD:NAME\n",
                warmList.rows(), kSearch);
    {
      SqliteRead sqlite(dict::access(FileId::Orders).file());
      for (bool searched : {true, false})
        std::printf("SQLite: %s\n  plan: %s\n", sqlite.sql(searched).c_str(),
                    sqlite.plan(searched).c_str());
    }
    Results notCounted;
    run(1, &warmList, notCounted);
    for (int i = 0; i < runs; ++i) run(i, &warmList, results[1]);

    struct Line {
      const char* what;
      const Refills Results::*refills;
    };
    const Line lines[] = {{"refill under \"a\"", &Results::searched},
                          {"Backspace (every row)", &Results::all}};
    std::printf("%d runs of each, in turns; medians in ms:\n", runs);
    std::printf("%-24s %8s %9s %8s %8s %9s %8s %8s\n", "", "rows", "cold list", "SQLite", "view",
                "warm list", "SQLite", "view");
    for (const Line& l : lines) {
      const Refills& c = results[0].*l.refills;
      const Refills& w = results[1].*l.refills;
      std::printf("%-24s %8zu %9.1f %8.1f %8.1f %9.1f %8.1f %8.1f\n", l.what, w.rows,
                  bench::median(c.sqlite.first), bench::median(c.sqlite.second),
                  bench::median(c.view.second), bench::median(w.sqlite.first),
                  bench::median(w.sqlite.second), bench::median(w.view.second));
    }
    std::printf("%-24s %8zu %9.2f %8s %8s %9.2f\n", "narrowing key \"a\"", results[1].searched.rows,
                bench::median(results[0].narrowing.first), "", "",
                bench::median(results[1].narrowing.first));
    std::printf("refill / the view's plain read of the same rows (earlier reference):\n");
    for (const Line& l : lines)
      std::printf("  %-24s cold %.2f  warm %.2f\n", l.what,
                  bench::median((results[0].*l.refills).view.ratio),
                  bench::median((results[1].*l.refills).view.ratio));
    std::printf("narrowing key / refill under the same search (goal 0.1 or below):\n");
    std::printf("  %-24s cold %.3f  warm %.3f\n", "key \"a\"",
                bench::median(results[0].narrowing.ratio),
                bench::median(results[1].narrowing.ratio));
    std::printf(
        "the least any list reads, the same SELECT with each row's position / SQLite's SELECT of "
        "the shown columns (%.1f / %.1f ms warm, every row):\n",
        bench::median(results[1].all.positioned.first),
        bench::median(results[1].all.positioned.second));
    for (const Line& l : lines)
      std::printf("  %-24s cold %.2f  warm %.2f\n", l.what,
                  bench::median((results[0].*l.refills).positioned.ratio),
                  bench::median((results[1].*l.refills).positioned.ratio));
    std::printf(
        "refill / SQLite's SELECT of the shown columns, the median of the runs' ratios (goal 1.2 "
        "or below):\n");
    for (const Line& l : lines)
      std::printf("  %-24s cold %.2f  warm %.2f\n", l.what,
                  bench::median((results[0].*l.refills).sqlite.ratio),
                  bench::median((results[1].*l.refills).sqlite.ratio));
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
