// How long the member hub takes until its lists hold their rows, over SQLite reading the same
// rows, and how long it takes to answer again after a form.
//
//   crewledger-bench-hub [--regenerate] [--records N] [--runs N] [FOLDER]
//
// FOLDER/N (made as for crewledger-bench-view: N/20 members, N training records; N defaults to
// 200,000, so 10,000 members) is read by the real dark hub, driven on this thread:
//
// - opening: the hub made and opened, both lists filled (the members by last name, the training
//   records of the first member that are complete); against SQLite opening a connection and
//   stepping the two SELECTs of the lists' shown columns: the members in CUS:KeyFullName order,
//   the member's complete training records in ORD:keycustomer order, each with its member.
// - a tab change: the training sheet to "All" (every training record in ORD:namekey order,
//   each with its member joined); against SQLite's LEFT JOIN of the seven shown columns, in
//   the same order. The hub goes back to "Current Member (Left)" between runs, untimed.
// - a member change: another member highlighted on the left, the training list following it.
// - a key typed into the training search on "All" ("a", then Backspace): the key against the
//   refill of "All" in the same run.
// - after a form: on "All", Change on the highlighted training record with a form that saves
//   it unchanged and answers completed, then the hub brought to the front again, as the desktop
//   does when the form's window has gone; timed until the hub waits again, against the refill
//   of "All" in the same run (goal: 1.3 refills or below).
//
// The earlier references, printed second, read the same rows through a View into the record
// buffers, formatting nothing. Runs are in turns. Prints the medians and, last, the medians of
// the runs' ratios (hub / SQLite; after a form and a typed key: / the refill).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "framework/window_controller.h"
#include "members/member_hub.h"
#include "runtime/headless_host.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
namespace ord = dict::ord;
namespace cus = dict::cus;
using bench::Clock;
using dict::FileId;

constexpr int kAllTab = 5;
constexpr int kCurrentMemberTab = 1;

// Reads a view to its end; the rows read.
std::size_t readAll(rt::store::View& view) {
  if (!view.isOpen() && view.open() != rt::store::kNoError) bench::die("view", view.lastError());
  view.setStart();
  std::size_t rows = 0;
  rt::store::ErrorCode code;
  while ((code = view.next()) == rt::store::kNoError) ++rows;
  if (code != rt::store::kRecordNotAvailable) bench::die("view", view.lastError());
  return rows;
}

// The plain reads, on connections of their own.
class PlainReads {
 public:
  PlainReads()
      : members_(bench::openConnection(dict::layoutOf(FileId::Customer), "CUSTOMER.IXD")),
        orders_(bench::openConnection(dict::layoutOf(FileId::Orders), "ORDERS.IXD")),
        joined_(bench::openConnection(dict::layoutOf(FileId::Customer), "CUSTOMER.IXD")),
        scope_({&orders_->buffer(), &joined_->buffer()}) {}

  // The member list's rows: every member by last name.
  std::size_t members() {
    rt::store::View view(*members_);
    view.setOrder(cus::KeyFullName);
    return readAll(view);
  }
  // The number of the member in row `row` (from 1) of the member list's order.
  std::int32_t memberAt(int row) {
    rt::store::View view(*members_);
    view.setOrder(cus::KeyFullName);
    if (view.open() != rt::store::kNoError) bench::die("member", view.lastError());
    for (int r = 0; r < row; ++r)
      if (view.next() != rt::store::kNoError) bench::die("member", view.lastError());
    return members_->buffer().number(cus::CUSTNUMBER);
  }
  // The complete training records of one member, each with its member (the hub's training
  // list joins Customer on every order). The view stays open from one read to the next, as the
  // hub's does.
  std::size_t memberTraining(std::int32_t member) {
    if (!memberView_) {
      memberView_ = joinedView(ord::keycustomer);
      if (memberView_->setFilter("(ORD:followup > '')", scope_) != rt::store::kNoError)
        bench::die("filter", memberView_->lastError());
    }
    memberView_->setRange({{0, sqlite3_int64{member}, sqlite3_int64{member}}});
    return readAll(*memberView_);
  }
  // Every training record by member name, each with its member.
  std::size_t allTraining() {
    if (!allView_) allView_ = joinedView(ord::namekey);
    return readAll(*allView_);
  }

 private:
  std::unique_ptr<rt::store::View> joinedView(int key) {
    auto view = std::make_unique<rt::store::View>(*orders_);
    view->setOrder(key);
    view->join(*joined_, cus::KeyCustNumber, {ord::CUSTNUMBER});
    return view;
  }

  std::unique_ptr<rt::store::DataFile> members_, orders_, joined_;
  rt::store::RecordScope scope_;
  std::unique_ptr<rt::store::View> memberView_, allView_;  // made on first use, kept open
};

[[noreturn]] void dieSql(const std::string& what, sqlite3* db) {
  bench::fail(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// The reference: SQLite on a connection of its own to the training records, the members
// attached, both with the 16 MiB page cache the hub's files and views have. Its SELECTs read
// the columns the lists show, in the lists' orders (the key's columns, then the position).
class SqliteReads {
 public:
  SqliteReads() {
    if (sqlite3_open_v2("ORDERS.IXD", &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      dieSql("open", db_);
    if (sqlite3_exec(db_,
                     "ATTACH DATABASE 'CUSTOMER.IXD' AS members;"
                     " PRAGMA main.cache_size=-16384; PRAGMA members.cache_size=-16384",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      dieSql("attach", db_);
  }
  ~SqliteReads() {
    members_.reset();
    memberTraining_.reset();
    all_.reset();
    sqlite3_close(db_);
  }
  SqliteReads(const SqliteReads&) = delete;
  SqliteReads& operator=(const SqliteReads&) = delete;

  // The member list's rows; the number of the member in its first row in `first`.
  std::size_t members(std::int32_t* first) {
    prepare(members_, membersSql());
    return step(members_, [first](sqlite3_stmt* st, std::size_t row) {
      if (row == 0) *first = static_cast<std::int32_t>(sqlite3_column_int64(st, 7));
    });
  }
  // The complete training records of one member, each with its member.
  std::size_t memberTraining(std::int32_t member) {
    prepare(memberTraining_, memberTrainingSql());
    if (sqlite3_bind_int64(memberTraining_.get(), 1, member) != SQLITE_OK) dieSql("bind", db_);
    return step(memberTraining_, {});
  }
  // Every training record by member name, each with its member.
  std::size_t allTraining() {
    prepare(all_, allTrainingSql());
    return step(all_, {});
  }

  static std::string membersSql() {
    const rt::store::Schema& s = dict::file(FileId::Customer).schema();
    const rt::store::FileLayout& l = s.layout();
    std::string sql = "SELECT";
    const char* comma = " ";
    for (int f : {cus::LASTNAME, cus::FIRSTNAME, cus::ACTIVEMEMBER, cus::TEAM, cus::CURRENTPOSITION,
                  cus::COMPANY}) {
      sql += comma + column("c", l.columnName(f));
      comma = ", ";
    }
    sql += ", " + column("c", l.memoColumnName(cus::NOTES_MEMO));
    for (int f : {cus::CUSTNUMBER, cus::EMAIL}) sql += ", " + column("c", l.columnName(f));
    sql += " FROM members." + s.table() + " AS c WHERE c.\"_RESERVED\" = 0 AND (" +
           s.optionalCondition(cus::KeyFullName, "c") + ")" + orderBy(s, "c", cus::KeyFullName);
    return sql;
  }
  static std::string memberTrainingSql() {
    const rt::store::Schema& o = dict::file(FileId::Orders).schema();
    return trainingSelect() + " AND o." +
           rt::store::quoted(o.layout().columnName(ord::CUSTNUMBER)) + " = ?1 AND o." +
           rt::store::quoted(o.layout().columnName(ord::FOLLOWUP)) + " > 0" +
           orderBy(o, "o", ord::keycustomer);
  }
  static std::string allTrainingSql() {
    return trainingSelect() + orderBy(dict::file(FileId::Orders).schema(), "o", ord::namekey);
  }
  std::string plan(const std::string& sql) const { return bench::planOf(db_, sql); }

 private:
  static std::string column(const char* alias, const std::string& name) {
    return std::string(alias) + "." + rt::store::quoted(name);
  }
  static std::string orderBy(const rt::store::Schema& s, const char* alias, int key) {
    std::string sql = " ORDER BY";
    const char* comma = " ";
    for (int f : s.layout().key(key).components) {
      sql += comma + std::string(alias) + "." + s.orderColumn(f);
      comma = ", ";
    }
    return sql + ", " + alias + ".\"_ID\"";
  }
  // The training list's seven columns, each record with its member as the list joins it.
  static std::string trainingSelect() {
    const rt::store::Schema& o = dict::file(FileId::Orders).schema();
    const rt::store::Schema& c = dict::file(FileId::Customer).schema();
    const rt::store::FileLayout& ol = o.layout();
    std::string sql = "SELECT " + column("o", ol.columnName(ord::NAME)) + ", " +
                      column("c", c.layout().columnName(cus::ACTIVEMEMBER));
    for (int f : {ord::FOLLOWUP, ord::TRANINIG, ord::INSTRUCTOR})
      sql += ", " + column("o", ol.columnName(f));
    sql += ", " + column("o", ol.memoColumnName(ord::NOTES_MEMO)) + ", " +
           column("o", ol.columnName(ord::CUSTNUMBER));
    sql += " FROM " + o.table() + " AS o LEFT JOIN members." + c.table() +
           " AS c ON c.\"_RESERVED\" = 0 AND c." + c.orderColumn(cus::CUSTNUMBER) + " = o." +
           o.orderColumn(ord::CUSTNUMBER) + " AND (" +
           c.optionalCondition(cus::KeyCustNumber, "c") + ") WHERE o.\"_RESERVED\" = 0";
    return sql;
  }
  void prepare(rt::store::Statement& st, const std::string& sql) {
    if (!st && st.prepare(db_, sql) != SQLITE_OK) dieSql("prepare", db_);
  }
  // Steps a statement to its end, reading every column (numbers as numbers, the rest as text).
  std::size_t step(rt::store::Statement& st,
                   const std::function<void(sqlite3_stmt*, std::size_t)>& each) {
    sqlite3_stmt* s = st.get();
    const int columns = sqlite3_column_count(s);
    std::size_t rows = 0, bytes = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_INTEGER)
          bytes += static_cast<std::size_t>(sqlite3_column_int64(s, c) & 1);
        else
          bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, c)) +
                   (sqlite3_column_text(s, c) != nullptr);
      }
      if (each) each(s, rows);
      ++rows;
    }
    if (rc != SQLITE_DONE) dieSql("step", db_);
    st.rewind();
    if (bytes == 0 && rows > 0) bench::fail("the rows read were empty");
    return rows;
  }

  sqlite3* db_ = nullptr;
  rt::store::Statement members_, memberTraining_, all_;
};

// The training form as the benchmark stands it in: it saves the record it was called for as it
// is and answers completed, as a form closed with OK on an unchanged record would after a
// write.
void savingForm() {
  if (dict::access(FileId::Orders).update(false) != fw::kDone)
    bench::fail("the form could not save its record");
  dict::threadData().threadResponse = fw::kRequestCompleted;
}

const members::HubScheme& hubWithSavingForm() {
  static const members::HubScheme scheme = [] {
    members::HubScheme s = members::darkHub();
    s.trainingForm = savingForm;
    return s;
  }();
  return scheme;
}

void deliver(members::DrivenHub& hub, rw::Input in, const char* what) {
  in.window = hub.window().id();
  if (!rw::deliver(in)) bench::fail(std::string("the hub took no input on ") + what);
  hub.pump();
}

void deliver(members::DrivenHub& hub, rw::Input::Kind kind, const char* use, int row) {
  rw::Input in;
  in.kind = kind;
  in.control = hub.window().control(use);
  in.row = row;
  deliver(hub, in, use);
}

// A key pressed in the training list.
void key(members::DrivenHub& hub, int code, std::string text) {
  rw::Input in;
  in.kind = rw::Input::Kind::Key;
  in.control = hub.window().control("?LIST1");
  in.key = code;
  in.text = std::move(text);
  deliver(hub, in, "?LIST1");
}

void expectSame(std::size_t hub, std::size_t plain, const char* what) {
  if (hub == plain) return;
  std::fprintf(stderr, "%s: the hub shows %zu rows, the reference read %zu\n", what, hub, plain);
  std::exit(1);
}

// The member the hub highlights, as its member list leaves it in the buffer.
std::int32_t highlightedMember() { return dict::record(FileId::Customer).number(cus::CUSTNUMBER); }

double timed(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return bench::msSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 200000;
  options.runs = 11;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  bench::enterTrainingRecords(options);

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    // Each: the hub against SQLite, and against the View reads (the earlier reference).
    bench::Series opening[2], tabChange[2], memberChange;
    bench::Series typed, erased, afterForm;  // against the refill of "All" in the same run
    std::size_t memberRows = 0, openRows = 0, allRows = 0, changedRows = 0, typedRows = 0;
    // Opening: the hub afresh against the references on fresh connections.
    const auto timeOpening = [&](int index, bool counted) {
      double hubMs = 0, sqliteMs = 0, plainMs = 0;
      std::size_t hubMembers = 0, hubTraining = 0, sqliteMembers = 0, sqliteTraining = 0,
                  plainMembers = 0, plainTraining = 0;
      bench::inTurns(index, {[&] {
                               const auto start = Clock::now();
                               members::DrivenHub hub(members::darkHub());
                               hubMs = bench::msSince(start);
                               hubMembers = hub.memberRows();
                               hubTraining = hub.trainingRows();
                             },
                             [&] {
                               const auto start = Clock::now();
                               SqliteReads sqlite;
                               std::int32_t first = 0;
                               sqliteMembers = sqlite.members(&first);
                               sqliteTraining = sqlite.memberTraining(first);
                               sqliteMs = bench::msSince(start);
                             },
                             [&] {
                               const auto start = Clock::now();
                               PlainReads plain;
                               plainMembers = plain.members();
                               plainTraining = plain.memberTraining(plain.memberAt(1));
                               plainMs = bench::msSince(start);
                             }});
      expectSame(hubMembers, sqliteMembers, "opening, members");
      expectSame(hubTraining, sqliteTraining, "opening, training");
      expectSame(hubMembers, plainMembers, "opening, members");
      expectSame(hubTraining, plainTraining, "opening, training");
      memberRows = sqliteMembers;
      openRows = sqliteTraining;
      if (!counted) return;
      opening[0].add(hubMs, sqliteMs);
      opening[1].add(hubMs, plainMs);
    };
    timeOpening(0, false);
    for (int i = 0; i < options.runs; ++i) timeOpening(i, true);

    // The rest in one hub that stays open, its training form one that saves its record.
    members::DrivenHub hub(hubWithSavingForm());
    PlainReads plain;
    SqliteReads sqlite;
    plain.allTraining();  // as the hub's first fill of the file
    sqlite.allTraining();
    for (int i = -1; i < options.runs; ++i) {
      double hubMs = 0, sqliteMs = 0, plainMs = 0;
      std::size_t sqliteRows = 0, plainRows = 0;
      deliver(hub, rw::Input::Kind::ChooseTab, "?CURRENTTAB:2", kCurrentMemberTab);
      bench::inTurns(i < 0 ? 0 : i,
                     {[&] {
                        hubMs = timed([&] {
                          deliver(hub, rw::Input::Kind::ChooseTab, "?CURRENTTAB:2", kAllTab);
                        });
                      },
                      [&] { sqliteMs = timed([&] { sqliteRows = sqlite.allTraining(); }); },
                      [&] { plainMs = timed([&] { plainRows = plain.allTraining(); }); }});
      expectSame(hub.trainingRows(), sqliteRows, "tab change");
      expectSame(hub.trainingRows(), plainRows, "tab change");
      allRows = sqliteRows;
      // A key into the training search, and Backspace.
      const double typedMs = timed([&] { key(hub, rw::keyOfCharacter(U'a'), "a"); });
      typedRows = hub.trainingRows();
      const double erasedMs = timed([&] { key(hub, rw::kKeyBackspace, {}); });
      expectSame(hub.trainingRows(), allRows, "Backspace");
      // Change, the form saving, and the hub taking the focus back.
      const double formMs = timed([&] {
        deliver(hub, rw::Input::Kind::Press, "?CHANGE", 0);
        rw::Input activated;
        activated.kind = rw::Input::Kind::Activated;
        deliver(hub, activated, "the window");
      });
      expectSame(hub.trainingRows(), allRows, "after the form");
      if (i < 0) continue;
      tabChange[0].add(hubMs, sqliteMs);
      tabChange[1].add(hubMs, plainMs);
      typed.add(typedMs, hubMs);
      erased.add(erasedMs, hubMs);
      afterForm.add(formMs, hubMs);
    }
    deliver(hub, rw::Input::Kind::ChooseTab, "?CURRENTTAB:2", kCurrentMemberTab);
    const std::int32_t rowMembers[] = {plain.memberAt(1), plain.memberAt(2)};
    for (int i = -1; i < options.runs; ++i) {
      double hubMs = 0, plainMs = 0;
      std::size_t plainRows = 0;
      const int row = i % 2 == 0 ? 2 : 1;  // every run another member
      bench::inTurns(
          i < 0 ? 0 : i,
          [&] {
            const auto start = Clock::now();
            deliver(hub, rw::Input::Kind::Select, "?LIST:2", row);
            hubMs = bench::msSince(start);
          },
          [&] {
            const auto start = Clock::now();
            plainRows = plain.memberTraining(rowMembers[row - 1]);
            plainMs = bench::msSince(start);
          });
      if (highlightedMember() != rowMembers[row - 1])
        bench::fail("the hub highlights another member");
      expectSame(hub.trainingRows(), plainRows, "member change");
      changedRows = plainRows;
      if (i >= 0) memberChange.add(hubMs, plainMs);
    }

    std::printf("member hub over %zu members and %zu training records; %d runs, in turns\n",
                memberRows, allRows, options.runs);
    std::printf("SQLite, opening: %s\n  plan: %s\n", SqliteReads::membersSql().c_str(),
                sqlite.plan(SqliteReads::membersSql()).c_str());
    std::printf("  then: %s\n  plan: %s\n", SqliteReads::memberTrainingSql().c_str(),
                sqlite.plan(SqliteReads::memberTrainingSql()).c_str());
    std::printf("SQLite, \"All\": %s\n  plan: %s\n", SqliteReads::allTrainingSql().c_str(),
                sqlite.plan(SqliteReads::allTrainingSql()).c_str());
    std::printf("%-30s %16s %10s %10s %10s\n", "medians in ms", "rows", "hub", "SQLite", "view");
    const auto line = [](const char* what, const std::string& rows, const bench::Series& s,
                         const bench::Series* view) {
      std::printf("%-30s %16s %10.2f %10.2f", what, rows.c_str(), bench::median(s.first),
                  bench::median(s.second));
      if (view) std::printf(" %10.2f", bench::median(view->second));
      std::printf("\n");
    };
    line("opening", std::to_string(memberRows) + " + " + std::to_string(openRows), opening[0],
         &opening[1]);
    line("tab change to \"All\"", std::to_string(allRows), tabChange[0], &tabChange[1]);
    std::printf("%-30s %16zu %10.2f\n", "member change", changedRows,
                bench::median(memberChange.first));
    std::printf("%-30s %16zu %10.2f\n", "key \"a\" on \"All\"", typedRows,
                bench::median(typed.first));
    std::printf("%-30s %16zu %10.2f\n", "Backspace on \"All\"", allRows,
                bench::median(erased.first));
    std::printf("%-30s %16zu %10.2f\n", "after a form on \"All\"", allRows,
                bench::median(afterForm.first));
    std::printf("hub / the View reads of the same rows (earlier reference):\n");
    std::printf("  %-28s %.2f\n", "opening", bench::median(opening[1].ratio));
    std::printf("  %-28s %.2f\n", "tab change to \"All\"", bench::median(tabChange[1].ratio));
    std::printf("  %-28s %.2f\n", "member change", bench::median(memberChange.ratio));
    std::printf("on \"All\", / the refill of \"All\" in the same run:\n");
    std::printf("  %-28s %.3f\n", "key \"a\" (goal 0.1)", bench::median(typed.ratio));
    std::printf("  %-28s %.2f\n", "Backspace", bench::median(erased.ratio));
    std::printf("  %-28s %.2f\n", "after a form (goal 1.3)", bench::median(afterForm.ratio));
    std::printf("hub / SQLite, the median of the runs' ratios:\n");
    std::printf("  %-28s %.2f\n", "opening", bench::median(opening[0].ratio));
    std::printf("  %-28s %.2f\n", "tab change to \"All\" (goal 1.2)",
                bench::median(tabChange[0].ratio));
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
