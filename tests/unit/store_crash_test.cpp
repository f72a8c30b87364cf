// Crash safety of the data files: a writer killed at any moment leaves every file whole, with
// every record whose write had returned success.
//
// A child process adds records one transaction at a time and reports each success through a
// pipe only after the driver returned it; the parent kills the child with SIGKILL after a
// random short delay, then checks the files. The same files collect the records of all rounds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

constexpr int kRounds = 20;
constexpr int kOrdersPerTransaction = 3;

// What the child reports: a member number, and whether it stands for one member record or
// for a transaction of kOrdersPerTransaction training records.
struct Report {
  std::int32_t number;
  std::int32_t isTransaction;
};

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The child's work: members added one by one (each add is a transaction of its own), and
// every fourth number a transaction of training records. Never returns.
[[noreturn]] void runWriter(int out, std::int32_t firstNumber) {
  DataFile members(dict::layoutOf(dict::FileId::Customer));
  DataFile training(dict::layoutOf(dict::FileId::Orders));
  if (members.open(OpenMode::ReadWrite) != kNoError) _exit(10);
  if (training.open(OpenMode::ReadWrite) != kNoError) _exit(11);
  const int custNumber = members.layout().fieldNumber("CUS:CUSTNUMBER");
  const int lastName = members.layout().fieldNumber("CUS:LASTNAME");
  const int ordNumber = training.layout().fieldNumber("ORD:CUSTNUMBER");
  const int course = training.layout().fieldNumber("ORD:TRANINIG");
  const int name = training.layout().fieldNumber("ORD:NAME");
  for (std::int32_t n = firstNumber;; ++n) {
    Report report{n, 0};
    if (n % 4 == 0) {
      if (training.begin(10) != kNoError) _exit(12);
      for (int i = 0; i < kOrdersPerTransaction; ++i) {
        training.buffer().clear();
        training.buffer().setNumber(ordNumber, n);
        training.buffer().setText(course, "Course " + std::to_string(i));
        training.buffer().setText(name, "Member " + std::to_string(n));
        if (training.add() != kNoError) _exit(13);
      }
      if (training.commit() != kNoError) _exit(14);
      report.isTransaction = 1;
    } else {
      members.buffer().clear();
      members.buffer().setNumber(custNumber, n);
      members.buffer().setText(lastName, "Member " + std::to_string(n));
      if (members.add() != kNoError) _exit(15);
    }
    if (!writeAll(out, &report, sizeof report)) _exit(16);
  }
}

// Reads reports until the pipe is closed or `until` has come; returns false on a read error.
bool collect(int in, std::vector<Report>& reports, std::string& partial,
             std::chrono::steady_clock::time_point until, bool toEnd) {
  char buf[4096];
  while (true) {
    int wait = -1;
    if (!toEnd) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      wait = static_cast<int>(left.count());
    }
    pollfd p{in, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    partial.append(buf, static_cast<std::size_t>(n));
    std::size_t used = 0;
    for (; partial.size() - used >= sizeof(Report); used += sizeof(Report)) {
      Report r;
      std::memcpy(&r, partial.data() + used, sizeof r);
      reports.push_back(r);
    }
    partial.erase(0, used);
  }
}

std::string integrityOf(const char* path) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW)
        result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    } else {
      result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  } else {
    result = "cannot open";
  }
  sqlite3_close(db);
  return result;
}

// Training records per member number, straight from the table.
std::map<std::int32_t, int> trainingCounts() {
  std::map<std::int32_t, int> counts;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2("ORDERS.IXD", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT CUSTNUMBER, count(*) FROM ORDERS GROUP BY CUSTNUMBER",
                               -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW)
    counts[sqlite3_column_int(st, 0)] = sqlite3_column_int(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return counts;
}

TEST(StoreCrashTest, AWriterKilledAtRandomMomentsLosesNoCommittedRecordAndLeavesFilesWhole) {
  TempDir dir;
  {
    DataFile members(dict::layoutOf(dict::FileId::Customer));
    DataFile training(dict::layoutOf(dict::FileId::Orders));
    ASSERT_EQ(members.create(), kNoError);
    ASSERT_EQ(training.create(), kNoError);
  }

  std::mt19937 random(20240229);
  std::uniform_int_distribution<int> delayMs(1, 40);
  std::set<std::int32_t> reportedMembers, reportedTransactions;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Numbers of different rounds never meet, so that a record written but not reported in
    // one round cannot collide with the next round's.
    const std::int32_t first = (round + 1) * 1'000'000;
    const auto delay = std::chrono::milliseconds(delayMs(random));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      runWriter(fds[1], first);
    }
    ::close(fds[1]);
    std::vector<Report> reports;
    std::string partial;
    // The random moment counts from the writer's first report, so that a writer slow to start
    // (under a sanitizer, on a loaded machine) is still killed in the middle of its writes.
    const auto startBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (reports.empty() && std::chrono::steady_clock::now() < startBy &&
           collect(fds[0], reports, partial,
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(5), false)) {
    }
    EXPECT_TRUE(collect(fds[0], reports, partial, std::chrono::steady_clock::now() + delay, false));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(collect(fds[0], reports, partial, {}, true));
    ::close(fds[0]);
    // Killed by us, not ended by a failure of its own.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);
    for (const Report& r : reports)
      (r.isTransaction ? reportedTransactions : reportedMembers).insert(r.number);

    EXPECT_EQ(integrityOf("CUSTOMER.IXD"), "ok");
    EXPECT_EQ(integrityOf("ORDERS.IXD"), "ok");

    DataFile members(dict::layoutOf(dict::FileId::Customer));
    ASSERT_EQ(members.open(OpenMode::ReadWrite), kNoError) << members.lastError().driverText;
    const int byNumber = keyOf(members, "CUS:KeyCustNumber");
    for (std::int32_t n : reportedMembers) {
      members.buffer().clear();
      setNumber(members.buffer(), "CUS:CUSTNUMBER", n);
      EXPECT_EQ(members.get(byNumber), kNoError) << "member " << n << " was lost";
    }
    DataFile training(dict::layoutOf(dict::FileId::Orders));
    ASSERT_EQ(training.open(OpenMode::ReadWrite), kNoError) << training.lastError().driverText;
    training.close();

    // Every reported transaction is there whole, and no transaction is there in part.
    const auto counts = trainingCounts();
    for (std::int32_t n : reportedTransactions) {
      const auto it = counts.find(n);
      EXPECT_TRUE(it != counts.end()) << "transaction " << n << " was lost";
    }
    for (const auto& [n, count] : counts)
      EXPECT_EQ(count, kOrdersPerTransaction) << "transaction " << n << " is partial";
    if (HasFailure()) break;
  }
  // The rounds must have reached the writes at all for the checks to mean anything.
  EXPECT_GT(reportedMembers.size(), 20u);
  EXPECT_GT(reportedTransactions.size(), 5u);
}

}  // namespace

namespace {

// Records still reserved in a file, and the temporary files of builds beside the data files.
int reservedIn(const char* path) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT count(*) FROM " + std::string(path, std::strchr(path, '.')) +
                            " WHERE _RESERVED <> 0";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

int buildsLeft() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    n += entry.path().filename().string().find(".new-") != std::string::npos;
  return n;
}

// The child: reserves a member number as a form does, says so, then builds the training file
// over and over (each build a temporary file given its name, or dropped as the file exists)
// until it is killed.
[[noreturn]] void reserveThenBuild(int out) {
  DataFile members(dict::layoutOf(dict::FileId::Customer));
  if (members.open(OpenMode::ReadWrite) != kNoError) _exit(10);
  members.buffer().clear();
  setNumber(members.buffer(), "CUS:CUSTNUMBER", 99);
  if (members.add(/*reserve=*/true) != kNoError) _exit(11);
  const char ready = 'r';
  if (!writeAll(out, &ready, 1)) _exit(12);
  DataFile training(dict::layoutOf(dict::FileId::Orders));
  while (true)
    if (training.create() != kNoError) _exit(13);
}

TEST(StoreCrashTest, AKilledProgramLeavesNoReservationAndNoBuildOnceTheFilesOpenAgain) {
  TempDir dir;
  DataFile members(dict::layoutOf(dict::FileId::Customer));
  ASSERT_EQ(members.create(), kNoError);
  ASSERT_EQ(members.open(OpenMode::ReadWrite), kNoError);
  // This process's own reservation, of a form still open, stays.
  members.buffer().clear();
  setNumber(members.buffer(), "CUS:CUSTNUMBER", 1);
  ASSERT_EQ(members.add(/*reserve=*/true), kNoError);
  members.close();
  {
    DataFile training(dict::layoutOf(dict::FileId::Orders));
    ASSERT_EQ(training.create(), kNoError);
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delayMs(1, 30);
  bool sawBuildLeft = false;
  for (int round = 0; round < 20 && !sawBuildLeft; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      reserveThenBuild(fds[1]);
    }
    ::close(fds[1]);
    char ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, 1), 1);
    ::close(fds[0]);
    ::usleep(static_cast<useconds_t>(delayMs(random) * 1000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
    ASSERT_EQ(reservedIn("CUSTOMER.IXD"), 2);
    sawBuildLeft = buildsLeft() > 0;

    // Opened again, as the program does at its next start.
    for (auto id : {dict::FileId::Customer, dict::FileId::Orders}) {
      DataFile f(dict::layoutOf(id));
      ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError) << f.lastError().driverText;
    }
    EXPECT_EQ(reservedIn("CUSTOMER.IXD"), 1);
    EXPECT_EQ(buildsLeft(), 0);
  }
  // A round must have killed a build midway for the last check to mean anything.
  EXPECT_TRUE(sawBuildLeft);
}

}  // namespace
