// How fast a view reads the training records, against the bare sqlite3 shell on the same file.
//
//   crewledger-bench-view [--regenerate] [--runs N] [FOLDER]
//
// Fills FOLDER (default ./crewledger-bench-data) with 5,000 members and 100,000 training
// records when it has none yet, then reads every training record through a view in
// ORD:namekey order with the filter of the active incomplete trainings, and runs the
// equivalent SELECT in the sqlite3 shell. Prints the best time of each and their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dictionary/files.h"
#include "runtime/date.h"
#include "runtime/store/datafile.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/view.h"

extern char** environ;

namespace {

using namespace rt::store;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 5000;
constexpr int kTrainingPerMember = 20;  // 100,000 training records
constexpr int kRecordsPerTransaction = 10000;
constexpr const char* kFilter = "(ORD:followup = '' and ord:active = 'Yes')";
constexpr const char* kShellSql =
    "SELECT * FROM ORDERS WHERE FOLLOWUP = 0 AND ACTIVE = 'Yes' ORDER BY \"_NAME\", FOLLOWUP, _ID;";
// The same SELECT kept from using an index on FOLLOWUP ("+"), so that SQLite, like the view,
// goes through every record in ORD:namekey order: what the view adds over SQLite itself.
constexpr const char* kShellSameWorkSql =
    "SELECT * FROM ORDERS WHERE +FOLLOWUP = 0 AND ACTIVE = 'Yes' ORDER BY \"_NAME\", FOLLOWUP, "
    "_ID;";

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

void die(const std::string& what, const FileError& e) {
  std::fprintf(stderr, "%s: %s (%s)\n", what.c_str(), e.errorTextWithCode().c_str(),
               e.driverText.c_str());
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

void generate(const std::filesystem::path& folder) {
  std::printf("Generating %d members and %d training records in %s ...\n", kMembers,
              kMembers * kTrainingPerMember, folder.c_str());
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
  for (int n = 1; n <= kMembers; ++n) {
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

  // Records are entered over the years in no particular order of members.
  std::vector<std::pair<int, int>> plan;  // member (from 0), course offset
  for (int m = 0; m < kMembers; ++m)
    for (int j = 0; j < kTrainingPerMember; ++j) plan.emplace_back(m, j);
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

// Reads the view through once; returns the number of rows.
long readView(DataFile& orders, const RecordScope& scope) {
  View v(orders);
  v.setOrder(orders.layout().keyIndex("ORD:namekey"));
  if (v.setFilter(kFilter, scope) != kNoError) die("filter", v.lastError());
  if (v.open() != kNoError) die("view", v.lastError());
  long rows = 0;
  while (v.next() == kNoError) ++rows;
  if (v.lastError().code != kRecordNotAvailable) die("view read", v.lastError());
  return rows;
}

// Runs the sqlite3 shell on the file with its output thrown away; false when it failed.
bool runShell(const std::string& path, const char* select) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  bool ok =
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0;
  std::string prog = "sqlite3", file = path, sql = select;
  char* argv[] = {prog.data(), file.data(), sql.data(), nullptr};
  pid_t pid = 0;
  ok = ok && posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (ok) ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok;
}

long countBySql(const std::string& path) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ORDERS WHERE FOLLOWUP = 0 AND ACTIVE = 'Yes'",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

template <typename F>
double bestOf(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = "crewledger-bench-data";
  bool regenerate = false;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--regenerate") {
      regenerate = true;
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      folder = arg;
    } else {
      std::fprintf(stderr, "usage: %s [--regenerate] [--runs N] [FOLDER]\n", argv[0]);
      return 2;
    }
  }
  const std::string ordersPath = (folder / "ORDERS.IXD").string();
  if (regenerate || !std::filesystem::exists(ordersPath)) generate(folder);

  DataFile orders(dict::layoutOf(dict::FileId::Orders), ordersPath);
  if (orders.open(OpenMode::ReadWrite) != kNoError) die(ordersPath, orders.lastError());
  const RecordScope scope{{&orders.buffer()}};
  std::printf("%lld training records; filter %s in ORD:namekey order; best of %d runs\n",
              static_cast<long long>(orders.records()), kFilter, runs);

  long rows = 0;
  const double viewMs = bestOf(runs, [&] { rows = readView(orders, scope); });
  const long expected = countBySql(ordersPath);
  bool shellOk = true;
  const double shellMs =
      bestOf(runs, [&] { shellOk = runShell(ordersPath, kShellSql) && shellOk; });
  const double sameWorkMs =
      bestOf(runs, [&] { shellOk = runShell(ordersPath, kShellSameWorkSql) && shellOk; });

  std::printf("view:          %8.1f ms  (%ld rows)\n", viewMs, rows);
  if (!shellOk) {
    std::fprintf(stderr, "the sqlite3 shell failed or is not installed\n");
    return 1;
  }
  std::printf("sqlite3 shell: %8.1f ms  (%ld rows)\n", shellMs, expected);
  std::printf("ratio:         %8.2f  (aim: under 2)\n", viewMs / shellMs);
  std::printf("sqlite3 shell through ORD:namekey, as the view reads: %.1f ms (ratio %.2f)\n",
              sameWorkMs, viewMs / sameWorkMs);
  if (rows != expected) {
    std::fprintf(stderr, "the view read %ld rows, the SELECT counts %ld\n", rows, expected);
    return 1;
  }
  return 0;
}
