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
// runs share one. Prints the size ratio, the medians and the time ratios, the ratios last.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dictionary/files.h"
#include "runtime/date.h"
#include "runtime/store/datafile.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"

namespace {

using namespace rt::store;
using Clock = std::chrono::steady_clock;

constexpr int kTrainingPerMember = 20;
constexpr int kRecordsPerTransaction = 50000;
constexpr const char* kFilter = "(ORD:followup = '' and ord:active = 'Yes')";

constexpr std::array kFirstNames = {
    "James",  "Mary",    "Robert", "Patricia", "John",   "Jennifer", "Michael", "Linda",
    "David",  "Susan",   "Jean",   "Marie",    "Pierre", "Sophie",   "Ahmed",   "Fatima",
    "Wei",    "Mei",     "Raj",    "Priya",    "Olivia", "Liam",     "Emma",    "Noah",
    "Amélie", "Étienne", "Zoë",    "José",     "Anne",   "Paul",     "Claire",  "Luc",
    "Hannah", "Ethan",   "Chloé",  "Nathan",   "Isabel", "Omar",     "Yuki",    "Sven",
    "Ingrid", "Mateo",   "Lucía",  "Aarav",    "Ananya", "Connor",   "Siobhan", "Kwame"};
constexpr std::array kLastNames = {
    "Smith",     "Johnson",  "Williams", "Brown",    "Jones",    "Garcia",    "Miller",
    "Davis",     "Martin",   "Tremblay", "Roy",      "Gagnon",   "Côté",      "Bouchard",
    "Gauthier",  "Morin",    "Lavoie",   "Fortin",   "Gagné",    "Ouellet",   "Pelletier",
    "Bélanger",  "Lévesque", "Bergeron", "Leblanc",  "Paquette", "Girard",    "Simard",
    "Boucher",   "Caron",    "Beaulieu", "Cloutier", "Dubé",     "Poirier",   "Fournier",
    "Lapointe",  "Leclerc",  "Lefebvre", "Poulin",   "Thibault", "St-Pierre", "Nadeau",
    "Martel",    "Gilbert",  "Hébert",   "Wilson",   "Taylor",   "Anderson",  "Thomas",
    "MacDonald", "O'Brien",  "Nguyen",   "Chen",     "Patel",    "Singh",     "Kim",
    "Müller",    "Schmidt",  "Rossi",    "Kowalski", "Novak",    "Larsen",    "Olsen"};
constexpr std::array kCourses = {"First Aid Level 1",
                                 "First Aid Level 2",
                                 "CPR Level C",
                                 "Swift Water Rescue",
                                 "Rope Rescue Technician",
                                 "Ground Search Basic",
                                 "Ground Search Team Lead",
                                 "Navigation and GPS",
                                 "Radio Communications",
                                 "Tracking Fundamentals",
                                 "Incident Command 100",
                                 "Incident Command 200",
                                 "Avalanche Safety 1",
                                 "Avalanche Safety 2",
                                 "Wilderness First Responder",
                                 "Helicopter Safety",
                                 "Search Management",
                                 "Urban Search",
                                 "Night Operations",
                                 "Winter Survival",
                                 "Boat Operator",
                                 "Ice Rescue",
                                 "Evidence Awareness",
                                 "Crisis Communication",
                                 "Mapping and Plotting",
                                 "Canine Unit Orientation",
                                 "ATV Operation",
                                 "Chainsaw Safety",
                                 "Mental Health First Aid",
                                 "Hazmat Awareness"};
constexpr std::array kInstructors = {
    "Tremblay, Marc", "Nguyen, Linh",   "Smith, Karen",  "Roy, Daniel",  "Patel, Ravi",
    "Côté, Isabelle", "Walsh, Brendan", "Moreau, Julie", "Kim, Soo-Jin", "Larsen, Erik"};
constexpr std::array kTeams = {"North",  "South",  "East", "West",
                               "Marine", "Alpine", "K9",   "Command"};
constexpr std::array kCities = {"Halifax", "Moncton",  "Québec", "Montréal", "Ottawa",
                                "Sudbury", "Winnipeg", "Regina", "Calgary",  "Kamloops"};

[[noreturn]] void die(const std::string& what, const FileError& e) {
  std::fprintf(stderr, "%s: %s (%s)\n", what.c_str(), e.errorTextWithCode().c_str(),
               e.driverText.c_str());
  std::exit(1);
}

[[noreturn]] void dieSql(const std::string& what, sqlite3* db) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "no connection");
  std::exit(1);
}

void setField(RecordBuffer& b, const char* name, const std::string& value) {
  b.setText(b.layout().fieldNumber(name), value);
}

void setNumberField(RecordBuffer& b, const char* name, long long value) {
  b.setNumber(b.layout().fieldNumber(name), value);
}

ErrorCode openOrCreate(DataFile& f) {
  ErrorCode code = f.open(OpenMode::ReadWrite);
  if (code == kFileNotFound) {
    code = f.create();
    if (code == kNoError) code = f.open(OpenMode::ReadWrite);
  }
  return code;
}

void commitEvery(DataFile& f, int written) {
  if (written % kRecordsPerTransaction != 0) return;
  if (f.commit() != kNoError) die("commit", f.lastError());
  if (f.begin(60) != kNoError) die("begin", f.lastError());
}

void generate(const std::filesystem::path& folder, int records) {
  const int memberCount = (records + kTrainingPerMember - 1) / kTrainingPerMember;
  std::printf("Generating %d members and %d training records in %s ...\n", memberCount, records,
              folder.c_str());
  std::filesystem::create_directories(folder);
  for (const char* name : {"CUSTOMER.IXD", "ORDERS.IXD"})
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(folder / (std::string(name) + suffix));
  const auto start = Clock::now();
  std::mt19937 random(1801);
  auto pick = [&](const auto& list) { return std::string(list[random() % list.size()]); };

  struct Member {
    std::string name, active;
  };
  std::vector<Member> members;
  DataFile customers(dict::layoutOf(dict::FileId::Customer), (folder / "CUSTOMER.IXD").string());
  if (openOrCreate(customers) != kNoError) die("CUSTOMER.IXD", customers.lastError());
  if (customers.begin(60) != kNoError) die("begin", customers.lastError());
  for (int n = 1; n <= memberCount; ++n) {
    RecordBuffer& b = customers.buffer();
    b.clear();
    const std::string first = pick(kFirstNames), last = pick(kLastNames);
    const std::string active = random() % 10 < 7 ? "Yes" : "No";
    setNumberField(b, "CUS:CUSTNUMBER", n);
    setField(b, "CUS:FIRSTNAME", first);
    setField(b, "CUS:LASTNAME", last);
    setField(b, "CUS:ACTIVEMEMBER", active);
    setField(b, "CUS:POTENCIAL", "2");
    setField(b, "CUS:TEAM", pick(kTeams));
    setField(b, "CUS:CITY", pick(kCities));
    setField(b, "CUS:COUNTRY", "Canada");
    setField(b, "CUS:EMAIL", first + "." + last + "@example.org");
    setField(b, "CUS:PHONENUMBER", "555-" + std::to_string(1000 + random() % 9000));
    if (customers.add() != kNoError) die("add member", customers.lastError());
    members.push_back({last + ", " + first, active});
  }
  if (customers.commit() != kNoError) die("commit", customers.lastError());

  // Records are entered over the years in no particular order of members, so a record's
  // position says nothing of its place in ORD:namekey.
  std::vector<std::pair<int, int>> plan;  // member (from 0), course offset
  for (int m = 0; m < memberCount; ++m)
    for (int j = 0; j < kTrainingPerMember; ++j) plan.emplace_back(m, j);
  plan.resize(static_cast<std::size_t>(records));
  std::shuffle(plan.begin(), plan.end(), random);

  DataFile orders(dict::layoutOf(dict::FileId::Orders), (folder / "ORDERS.IXD").string());
  if (openOrCreate(orders) != kNoError) die("ORDERS.IXD", orders.lastError());
  const int firstDay = rt::dayNumber(2012, 1, 1), lastDay = rt::dayNumber(2024, 12, 31);
  const int followup = orders.layout().fieldNumber("ORD:FOLLOWUP");
  if (orders.begin(60) != kNoError) die("begin", orders.lastError());
  int written = 0;
  for (const auto& [m, j] : plan) {
    RecordBuffer& b = orders.buffer();
    b.clear();
    // Each member's courses differ, so no two records meet in ORD:KeyCustOrderNumber.
    const std::string course = kCourses[(m * 7 + j) % kCourses.size()];
    const int entered = firstDay + static_cast<int>(random() % (lastDay - firstDay));
    setField(b, "ORD:ACTIVE",
             random() % 10 == 0 ? (members[m].active == "Yes" ? "No" : "Yes") : members[m].active);
    setField(b, "ORD:INSTRUCTOR", pick(kInstructors));
    setField(b, "ORD:TRANINIG", course);
    setField(b, "ORD:NAME", members[m].name);
    setField(b, "ORD:FOLLOWUPCOMPLETE", "No");
    setNumberField(b, "ORD:CUSTNUMBER", m + 1);
    setField(b, "ORD:COUNTRY", "Canada");
    setNumberField(b, "ORD:ORDERDATE", entered);
    b.setDate(followup, random() % 3 == 0 ? 0 : entered + static_cast<int>(random() % 60));
    if (random() % 4 == 0)
      b.setMemo(dict::ord::NOTES_MEMO, "Completed the practical part; written test pending.");
    if (orders.add() != kNoError) die("add training record", orders.lastError());
    commitEvery(orders, ++written);
  }
  if (orders.commit() != kNoError) die("commit", orders.lastError());
  std::printf("  done in %.1f s\n", std::chrono::duration<double>(Clock::now() - start).count());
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
  const int columns = sqlite3_column_count(s);
  std::vector<char> text(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const char* type = sqlite3_column_decltype(s, c);
    text[c] = type != nullptr && std::string(type) == "TEXT";
  }
  Seen seen;
  std::size_t bytes = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      if (text[c]) {
        const unsigned char* t = sqlite3_column_text(s, c);
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, c)) + (t != nullptr);
      } else {
        bytes += static_cast<std::size_t>(sqlite3_column_int64(s, c) & 1);
      }
    }
    seen.add(sqlite3_column_int64(s, 0));
  }
  if (rc != SQLITE_DONE) dieSql("step", db);
  st.rewind();
  // The bytes are used, so the compiler cannot drop the column reads.
  if (bytes == 0 && seen.rows > 0) std::fprintf(stderr, "no column was read\n");
  return seen;
}

// How SQLite means to run a statement, one line per step.
std::string planOf(sqlite3* db, const std::string& sql) {
  Statement st;
  if (st.prepare(db, "EXPLAIN QUERY PLAN " + sql) != SQLITE_OK) dieSql("explain", db);
  std::string plan;
  while (sqlite3_step(st.get()) == SQLITE_ROW) {
    const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 3));
    plan += std::string(plan.empty() ? "" : "; ") + (detail ? detail : "");
  }
  return plan;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Result {
  double viewMs = 0, plainMs = 0, ratio = 0;  // ratio: the median of the runs' own ratios
};

// Runs the view and the plain SELECT in turns, the first of each pair alternating, after one
// read of each that is not counted. Cold: each read on a connection of its own, opened
// before its clock starts; warm: both on one connection. Exits when they saw different rows.
Result measure(const std::string& path, bool listFields, bool cold, int runs) {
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
    return msSince(start);
  };

  timed(true);
  timed(false);
  std::vector<double> viewMs, plainMs, ratios;
  for (int i = 0; i < runs; ++i) {
    double v, p;
    if (i % 2 == 0) {
      v = timed(true);
      p = timed(false);
    } else {
      p = timed(false);
      v = timed(true);
    }
    viewMs.push_back(v);
    plainMs.push_back(p);
    ratios.push_back(v / p);
  }
  if (!(viewSeen == plainSeen)) {
    std::fprintf(stderr, "the view read %ld rows, the plain SELECT %ld, or in another order\n",
                 viewSeen.rows, plainSeen.rows);
    std::exit(1);
  }
  return {median(viewMs), median(plainMs), median(ratios)};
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

// The size of the training records' file against a plain table of the same fields and memos
// with the same rows, no folded twins and no index.
void reportSize(const std::filesystem::path& folder, DataFile& orders) {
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
  const std::filesystem::path plainPath = folder / "plain-table.db";
  std::filesystem::remove(plainPath);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(plainPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK)
    dieSql("plain table", db);
  Statement attach;
  if (sqlite3_exec(db, ("CREATE TABLE plain (" + defs + ")").c_str(), nullptr, nullptr, nullptr) !=
          SQLITE_OK ||
      attach.prepare(db, "ATTACH DATABASE ?1 AS ixd") != SQLITE_OK ||
      sqlite3_bind_text(attach.get(), 1, orders.path().c_str(), -1, SQLITE_TRANSIENT) !=
          SQLITE_OK ||
      sqlite3_step(attach.get()) != SQLITE_DONE)
    dieSql("plain table", db);
  attach.reset();
  const std::string copy = "INSERT INTO plain SELECT " + columns + " FROM ixd." + s.table();
  if (sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    dieSql("plain table", db);
  const std::int64_t plainBytes = bytesOf(db);
  if (sqlite3_close(db) != SQLITE_OK) dieSql("close", db);
  std::filesystem::remove(plainPath);
  const std::int64_t fileBytes = bytesOf(orders.connection());
  std::printf("size:  ORDERS.IXD %.1f MB, plain table of its fields and memos %.1f MB\n",
              fileBytes / 1e6, plainBytes / 1e6);
  std::printf("size ratio: %.2f\n", static_cast<double>(fileBytes) / plainBytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = "crewledger-bench-data";
  bool regenerate = false;
  int records = 100000;
  int runs = 9;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--regenerate") {
      regenerate = true;
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--records" && i + 1 < argc) {
      records = std::max(kTrainingPerMember, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      folder = arg;
    } else {
      std::fprintf(stderr, "usage: %s [--regenerate] [--records N] [--runs N] [FOLDER]\n", argv[0]);
      return 2;
    }
  }
  folder /= std::to_string(records);
  const std::string ordersPath = (folder / "ORDERS.IXD").string();
  if (regenerate || !std::filesystem::exists(ordersPath)) generate(folder, records);

  DataFile orders(dict::layoutOf(dict::FileId::Orders), ordersPath);
  if (orders.open(OpenMode::ReadWrite) != kNoError) die(ordersPath, orders.lastError());
  std::printf("%lld training records; filter %s in ORD:namekey order\n",
              static_cast<long long>(orders.records()), kFilter);
  for (const bool listFields : {false, true}) {
    const std::string sql = plainSql(orders.layout(), listFields);
    std::printf("plain SELECT: %s\n  plan: %s\n", sql.c_str(),
                planOf(orders.connection(), sql).c_str());
  }
  reportSize(folder, orders);
  orders.close();

  struct Line {
    const char* what;
    Result cold, warm;
  };
  std::vector<Line> lines;
  for (const bool listFields : {false, true})
    lines.push_back({listFields ? "the list's fields" : "whole records",
                     measure(ordersPath, listFields, true, runs),
                     measure(ordersPath, listFields, false, runs)});
  std::printf("%d runs of each, in turns; medians in ms:\n", runs);
  std::printf("%-20s %9s %9s %9s %9s\n", "", "cold view", "plain", "warm view", "plain");
  for (const auto& l : lines)
    std::printf("%-20s %9.1f %9.1f %9.1f %9.1f\n", l.what, l.cold.viewMs, l.cold.plainMs,
                l.warm.viewMs, l.warm.plainMs);
  std::printf("view / plain SQLite, the median of the runs' ratios:\n");
  for (const auto& l : lines)
    std::printf("  %-20s cold %.2f  warm %.2f\n", l.what, l.cold.ratio, l.warm.ratio);
  return 0;
}
