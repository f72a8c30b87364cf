/*
 * Generates the benchmarks' training data and supplies the helpers they share: command-line
 * parsing, exits on error, interleaved timing with medians, and SQLite plan and column readers.
 * enterTrainingRecords generates the data when needed. generateTrainingRecords clears old files,
 * opens them through openForWriting and writes members and then training records, committing
 * through commitEvery. timeInTurns runs two timed functions through inTurns, alternating which
 * goes first, and collects a Series that medians reduces. Generation draws every value from one
 * fixed-seed generator, so the order of the random() calls fixes the data.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "dictionary/files.h"
#include "runtime/date.h"
#include "runtime/store/sqlite.h"

namespace bench {

namespace {

using namespace rt::store;

// commitEvery commits at 50,000, 100,000 and so on; for 120,000 records that is two commits inside
// the loop, and the caller commits the last 20,000.
constexpr int kRecordsPerTransaction = 50000;

// Every name table is indexed by random() % size, so adding, removing or reordering entries
// changes every generated record that draws from it.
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
// A record's course is (m * 7 + j) % 30, and for one member the 20 values of j stay distinct. For
// m = 2 they run 14..29 and then 0..3. With fewer than 20 courses, a member's courses would
// repeat.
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

// The field number is looked up by name on every call, against the buffer's own layout.
void setField(RecordBuffer& b, const char* name, const std::string& value) {
  b.setText(b.layout().fieldNumber(name), value);
}

void setNumberField(RecordBuffer& b, const char* name, long long value) {
  b.setNumber(b.layout().fieldNumber(name), value);
}

}  // namespace

// std::atoi gives 0 for text that is not a number, so "--runs x" becomes 1 and "--records 5" with
// minRecords 20 becomes 20. A trailing "--runs" with no value, an empty argument or an unknown
// flag prints the usage. A later bare argument replaces an earlier folder.
bool parseOptions(int argc, char** argv, int minRecords, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--regenerate") {
      options->regenerate = true;
    } else if (arg == "--runs" && i + 1 < argc) {
      options->runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--records" && i + 1 < argc) {
      options->records = std::max(minRecords, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      options->folder = arg;
    } else {
      std::fprintf(stderr, "usage: %s [--regenerate] [--records N] [--runs N] [FOLDER]\n", argv[0]);
      return false;
    }
  }
  return true;
}

void die(const std::string& what, const FileError& e) {
  std::fprintf(stderr, "%s: %s (%s)\n", what.c_str(), e.errorTextWithCode().c_str(),
               e.driverText.c_str());
  std::exit(1);
}

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::span<const char* const> courseTitles() { return kCourses; }
std::span<const char* const> cities() { return kCities; }

// Expects a transaction already begun; `written` counts from 1, so the first commit comes after
// the 50,000th record. The caller commits whatever remains after the last multiple.
void commitEvery(DataFile& f, int written) {
  if (written % kRecordsPerTransaction != 0) return;
  if (f.commit() != kNoError) die("commit", f.lastError());
  if (f.begin(60) != kNoError) die("begin", f.lastError());
}

// Only kFileNotFound leads to create() and a second open; any other open error, or a failed
// create, ends the benchmark.
void openForWriting(DataFile& f, const char* what) {
  ErrorCode code = f.open(OpenMode::ReadWrite);
  if (code == kFileNotFound) {
    code = f.create();
    if (code == kNoError) code = f.open(OpenMode::ReadWrite);
  }
  if (code != kNoError) die(what, f.lastError());
}

std::unique_ptr<DataFile> openConnection(const FileLayout& layout, const char* name) {
  auto file = std::make_unique<DataFile>(layout, name);
  if (file->open(OpenMode::ReadWrite) != kNoError) die(name, file->lastError());
  return file;
}

// std::filesystem::remove returns false for a missing file, so names absent from the folder are
// skipped; other filesystem errors throw.
void removeDataFiles(const std::filesystem::path& folder,
                     std::initializer_list<const char*> names) {
  for (const char* name : names)
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(folder / (std::string(name) + suffix));
}

void generateTrainingRecords(const std::filesystem::path& folder, int records) {
  // Rounds up: 100,001 records give 5,001 members, and the plan's truncation leaves the last
  // member with a single record.
  const int memberCount = (records + kTrainingPerMember - 1) / kTrainingPerMember;
  std::printf("Generating %d members and %d training records in %s ...\n", memberCount, records,
              folder.c_str());
  std::filesystem::create_directories(folder);
  // Both files are removed first, so openForWriting always creates them afresh.
  removeDataFiles(folder, {"CUSTOMER.IXD", "ORDERS.IXD"});
  const auto start = Clock::now();
  // The fixed seed makes a given record count reproduce the same data; adding or moving any
  // random() call shifts every later value.
  std::mt19937 random(1801);
  auto pick = [&](const auto& list) { return std::string(list[random() % list.size()]); };

  struct Member {
    std::string name, active;
  };
  std::vector<Member> members;
  DataFile customers(dict::layoutOf(dict::FileId::Customer), (folder / "CUSTOMER.IXD").string());
  openForWriting(customers, "CUSTOMER.IXD");
  // All members go into one transaction, committed once after the loop.
  if (customers.begin(60) != kNoError) die("begin", customers.lastError());
  for (int n = 1; n <= memberCount; ++n) {
    RecordBuffer& b = customers.buffer();
    b.clear();
    const std::string first = pick(kFirstNames), last = pick(kLastNames);
    // Draws 0..9, so about 7 in 10 members are active.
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
    // members[n - 1] holds member n, which is why the training loop writes m + 1 as
    // ORD:CUSTNUMBER.
    members.push_back({last + ", " + first, active});
  }
  if (customers.commit() != kNoError) die("commit", customers.lastError());

  // Records are entered over the years in no particular order of members, so a record's
  // position says nothing of its place in ORD:namekey.
  std::vector<std::pair<int, int>> plan;  // member (from 0), course offset
  for (int m = 0; m < memberCount; ++m)
    for (int j = 0; j < kTrainingPerMember; ++j) plan.emplace_back(m, j);
  // The plan is built member by member, so truncating it before the shuffle cuts records only from
  // the last member.
  plan.resize(static_cast<std::size_t>(records));
  std::shuffle(plan.begin(), plan.end(), random);

  DataFile orders(dict::layoutOf(dict::FileId::Orders), (folder / "ORDERS.IXD").string());
  openForWriting(orders, "ORDERS.IXD");
  // random() % (lastDay - firstDay) never reaches the span, so entry dates fall from the first day
  // up to the day before lastDay.
  const int firstDay = rt::dayNumber(2012, 1, 1), lastDay = rt::dayNumber(2024, 12, 31);
  const int followup = orders.layout().fieldNumber("ORD:FOLLOWUP");
  if (orders.begin(60) != kNoError) die("begin", orders.lastError());
  int written = 0;
  for (const auto& [m, j] : plan) {
    RecordBuffer& b = orders.buffer();
    b.clear();
    // Each member's courses differ, so no two records meet in ORD:KeyCustOrderNumber.
    const std::string course = kCourses[(m * 7 + j) % kCourses.size()];
    // random() yields 32-bit values, so the cast happens after the modulo, on a value below the
    // day span.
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
    // About one record in three gets follow-up date 0; the rest get a date 0 to 59 days after
    // entry. The second draw happens only in that case.
    b.setDate(followup, random() % 3 == 0 ? 0 : entered + static_cast<int>(random() % 60));
    if (random() % 4 == 0)
      b.setMemo(dict::ord::NOTES_MEMO, "Completed the practical part; written test pending.");
    if (orders.add() != kNoError) die("add training record", orders.lastError());
    // The count is incremented before the call, so commitEvery sees 1 for the first record.
    commitEvery(orders, ++written);
  }
  if (orders.commit() != kNoError) die("commit", orders.lastError());
  std::printf("  done in %.1f s\n", std::chrono::duration<double>(Clock::now() - start).count());
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy to sort; 5 values give v[2], and 4 give the mean of v[1] and v[2].
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Series::add(double a, double b) {
  first.push_back(a);
  second.push_back(b);
  // Each run's own ratio is stored, so medians() reports the median of the per-run ratios.
  ratio.push_back(a / b);
}

Medians medians(const Series& s) { return {median(s.first), median(s.second), median(s.ratio)}; }

void inTurns(int index, const std::function<void()>& a, const std::function<void()>& b) {
  if (index % 2 == 0) {
    a();
    b();
  } else {
    b();
    a();
  }
}

// The start rotates with index: for index 5 and three steps, the order is 2, 0, 1. An empty vector
// runs nothing.
void inTurns(int index, const std::vector<std::function<void()>>& steps) {
  const std::size_t n = steps.size();
  for (std::size_t i = 0; i < n; ++i) steps[(static_cast<std::size_t>(index) + i) % n]();
}

Series timeInTurns(int runs, const std::function<double()>& a, const std::function<double()>& b) {
  // These first calls' results are dropped, so one-off setup costs do not enter the Series.
  a();
  b();
  Series s;
  for (int i = 0; i < runs; ++i) {
    double ta = 0, tb = 0;
    inTurns(
        i, [&] { ta = a(); }, [&] { tb = b(); });
    s.add(ta, tb);
  }
  return s;
}

void enterTrainingRecords(const Options& options) {
  // Each record count gets its own subfolder, such as crewledger-bench-data/100000.
  const std::filesystem::path data = options.folder / std::to_string(options.records);
  // Only ORDERS.IXD is checked; a folder whose CUSTOMER.IXD alone is missing is not regenerated.
  if (options.regenerate || !std::filesystem::exists(data / "ORDERS.IXD"))
    generateTrainingRecords(data, options.records);
  std::error_code ec;
  // Changes the process's working folder, so later relative data-file names resolve inside `data`.
  std::filesystem::current_path(data, ec);
  if (ec) fail(data.string() + ": " + ec.message());
}

std::string planOf(sqlite3* db, const std::string& sql) {
  rt::store::Statement st;
  if (st.prepare(db, "EXPLAIN QUERY PLAN " + sql) != SQLITE_OK)
    return std::string("no plan: ") + sqlite3_errmsg(db);
  std::string plan;
  while (sqlite3_step(st.get()) == SQLITE_ROW) {
    // Column 3 of EXPLAIN QUERY PLAN's output is the step's detail text; the steps are joined with
    // "; ".
    const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 3));
    plan += std::string(plan.empty() ? "" : "; ") + (detail ? detail : "");
  }
  return plan;
}

PlainColumns::PlainColumns(sqlite3_stmt* statement)
    : statement_(statement), text_(static_cast<std::size_t>(sqlite3_column_count(statement))) {
  for (std::size_t c = 0; c < text_.size(); ++c) {
    const char* type = sqlite3_column_decltype(statement, static_cast<int>(c));
    // Only a declared type spelled exactly "TEXT" is read as text. Other declared types, and
    // expressions with no declared type, are read as integers.
    text_[c] = type != nullptr && std::string(type) == "TEXT";
  }
}

void PlainColumns::readRow() {
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const int c = static_cast<int>(i);
    if (text_[i]) {
      const unsigned char* t = sqlite3_column_text(statement_, c);
      // sqlite3_column_text is called before sqlite3_column_bytes so that the length is that of
      // the text form. A non-null value adds one byte more than a NULL does.
      bytes_ += static_cast<std::size_t>(sqlite3_column_bytes(statement_, c)) + (t != nullptr);
    } else {
      // Only the low bit is added, which keeps the integer read observable while adding almost
      // nothing to count.
      bytes_ += static_cast<std::size_t>(sqlite3_column_int64(statement_, c) & 1);
    }
  }
}

}  // namespace bench
