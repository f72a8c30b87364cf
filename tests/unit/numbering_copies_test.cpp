// Several copies of the program on one data folder. A station adds members the whole time
// while, round after round, eight copies start, add members (every fourth with a training
// record) and quit. Every member a copy saw saved is in the member file with its number and
// name, no number is given twice, every training record saved is there, every data file passes
// SQLite's integrity check, and no copy hangs.
//
// Each copy is a process of its own that uses the program's managers as the program does: thread
// 1 keeps the training records open as the frame does, and a member hub on a thread of its own
// (two in the station) opens the member file with its related files, reserves each new member's
// number by priming and writes it by the insert; the threads' managers end when the copy quits.
// A copy reports a record only after its insert returned done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/thread_data.h"
#include "support/copies.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace std::chrono_literals;
using dict::FileId;
namespace cus = dict::cus;
namespace ord = dict::ord;

namespace {

constexpr int kRounds = 5;
constexpr int kCopiesPerRound = 8;
constexpr int kMembersPerCopy = 40;
// The station's user has two member hubs open, so that the member file is open on two of its
// threads at once.
constexpr int kStationHubs = 2;
constexpr int kTrainingEvery = 4;  // every fourth member a copy adds gets a training record
// Guards against hangs only, far beyond what a copy needs under a sanitizer on a busy machine.
constexpr auto kCopyLimit = 40s;
constexpr auto kStationLimit = 3min;  // until it is told to stop, then kCopyLimit

// Whether the test has closed the station's orders: time to stop.
bool stopOrdered(int orders) {
  pollfd p{orders, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

// Adds one member named `name` as the member form does (its number reserved by priming, the
// record written by the insert) and, when a course is given, a training record for it as the
// training form does. Reports "member NUMBER NAME" and "training NUMBER COURSE" once the insert
// returned done, "failed ..." when a step did not work (and then returns false).
bool addMember(int reports, const std::string& name, const std::string& course) {
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  rt::store::RecordBuffer& member = dict::record(FileId::Customer);
  if (members.access().primeRecord() != fw::kDone)
    return reportFailure(reports, "to prime a member", members.access());
  member.setText(cus::LASTNAME, name);
  member.setText(cus::FIRSTNAME, "Copy");
  if (members.insert() != fw::kDone)
    return reportFailure(reports, "to insert a member", members.access());
  const std::int32_t number = member.number(cus::CUSTNUMBER);
  if (!writeLine(reports, "member " + std::to_string(number) + " " + name)) return false;
  if (course.empty()) return true;

  fw::FileRelationManager& training = dict::relate(FileId::Orders);
  rt::store::RecordBuffer& record = dict::record(FileId::Orders);
  if (training.access().primeRecord() != fw::kDone)
    return reportFailure(reports, "to prime a training record", training.access());
  record.setNumber(ord::CUSTNUMBER, number);
  record.setText(ord::TRANINIG, course);
  record.setText(ord::NAME, name + ", Copy");
  record.setDate(ord::FOLLOWUP, 0);
  if (training.insert() != fw::kDone)
    return reportFailure(reports, "to insert a training record", training.access());
  return writeLine(reports, "training " + std::to_string(number) + " " + course);
}

// A member hub's work: opens the member file with its related files, adds `count` members
// (0: until the orders close) named WHO-1, WHO-2 ..., every kTrainingEvery-th with a training
// record, and closes its files. False when a step did not work.
bool addMembers(int reports, int orders, const std::string& who, int count) {
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  fw::FileRelationManager& training = dict::relate(FileId::Orders);
  members.open();
  training.open();
  bool ok = true;
  for (int i = 1; ok && (count == 0 ? !stopOrdered(orders) : i <= count); ++i)
    ok = addMember(reports, who + "-" + std::to_string(i),
                   i % kTrainingEvery == 0 ? "Course-" + std::to_string(i % 3) : "");
  training.close();
  members.close();
  return ok;
}

// The life of one copy of the program, as a child process. Thread 1 keeps the training records
// open for the program's life, as the frame does; each member hub runs on a thread of its own,
// opens its files, adds members (WHO-1 ... with one hub, WHOa-1, WHOb-1 ... with several) and
// ends; then the program quits.
[[noreturn]] void runCopy(int reports, int orders, const std::string& who, int hubs, int count) {
  std::atomic<bool> ok = true;
  {
    CopyProgram program(reports);
    fw::FileRelationManager& frame = dict::relate(FileId::Orders);
    frame.setForcingOpen();
    frame.open();
    std::vector<std::thread> threads;
    for (int h = 0; h < hubs; ++h) {
      const std::string name = hubs == 1 ? who : who + static_cast<char>('a' + h);
      threads.emplace_back([&ok, reports, orders, name, count] {
        dict::DictionaryInit();
        if (!addMembers(reports, orders, name, count)) ok = false;
        dict::endThreadData();
      });
    }
    for (std::thread& t : threads) t.join();
    frame.close();
  }
  _exit(ok ? 0 : 1);
}

struct Saved {
  std::string name;  // for a member its name, for a training record its course
  std::string by;    // the copy that reported it
};

// The records the copies reported saved, and the numbers reported twice.
struct Reported {
  std::map<std::int32_t, Saved> members;
  std::multimap<std::int32_t, Saved> training;
  std::vector<std::string> givenTwice;
};

void collect(const Copy& copy, Reported& out) {
  for (const std::string& line : copy.lines()) {
    std::istringstream in(line);
    std::string kind, name;
    std::int32_t number = 0;
    if (!(in >> kind >> number >> name)) continue;
    if (kind == "training") {
      out.training.insert({number, {name, copy.name()}});
    } else if (kind == "member") {
      const auto [at, added] = out.members.insert({number, {name, copy.name()}});
      if (!added)
        out.givenTwice.push_back("member number " + std::to_string(number) + " given to " +
                                 at->second.name + " (" + at->second.by + ") and to " + name +
                                 " (" + copy.name() + ")");
    }
  }
}

// A row "NUMBER|TEXT" of a query.
std::pair<std::int32_t, std::string> numberAndText(const std::string& row) {
  const auto bar = row.find('|');
  return {static_cast<std::int32_t>(std::strtol(row.c_str(), nullptr, 10)),
          bar == std::string::npos ? std::string() : row.substr(bar + 1)};
}

// At most a few lines of a long list, and how many there were.
std::string someOf(const std::vector<std::string>& all) {
  std::string s = std::to_string(all.size()) + ":";
  for (std::size_t i = 0; i < all.size() && i < 12; ++i) s += "\n  " + all[i];
  if (all.size() > 12) s += "\n  ...";
  return s;
}

TEST(NumberingCopies, CopiesStartingAddingAndQuittingBesideAWritingStationLoseAndRepeatNothing) {
  TempDir dir;
  Copy station("station", kStationLimit,
               [](int reports, int orders) { runCopy(reports, orders, "S", kStationHubs, 0); });
  // The rounds start once the station writes.
  watch({&station}, [&] { return !station.lines().empty(); });
  ASSERT_FALSE(station.lines().empty()) << station.story();
  const std::size_t stationBefore = station.lines().size();

  std::vector<std::unique_ptr<Copy>> copies;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Copy*> running{&station};
    for (int c = 0; c < kCopiesPerRound; ++c) {
      const std::string who = "C" + std::to_string(round) + "." + std::to_string(c);
      copies.push_back(std::make_unique<Copy>(
          "copy " + who, kCopyLimit,
          [who](int reports, int orders) { runCopy(reports, orders, who, 1, kMembersPerCopy); }));
      running.push_back(copies.back().get());
    }
    watch(running, [&] {
      return std::all_of(running.begin() + 1, running.end(), [](Copy* c) { return c->done(); });
    });
    // Once a round has gone wrong the next ones add nothing to the verdict.
    const bool roundWell =
        std::all_of(running.begin() + 1, running.end(), [](Copy* c) { return c->endedWell(); });
    if (!roundWell || station.ended()) break;
  }
  const std::size_t stationDuring = station.lines().size() - stationBefore;
  station.closeOrders();
  station.setDeadline(kCopyLimit);
  watch({&station});

  // Every copy ended of its own accord, having done all it was to do.
  Reported reported;
  EXPECT_TRUE(station.endedWell()) << station.story();
  collect(station, reported);
  for (const auto& copy : copies) {
    EXPECT_TRUE(copy->endedWell()) << copy->story();
    collect(*copy, reported);
  }
  EXPECT_EQ(copies.size(), static_cast<std::size_t>(kRounds * kCopiesPerRound))
      << "the rounds stopped early";
  EXPECT_TRUE(reported.givenTwice.empty())
      << "numbers given twice: " << someOf(reported.givenTwice);

  // Every member reported saved is in the file once, under its number and with its name.
  std::string error;
  std::multimap<std::int32_t, std::string> inFile;
  for (const std::string& row :
       queryFile("CUSTOMER.IXD", "SELECT CUSTNUMBER, rtrim(LASTNAME) FROM CUSTOMER", &error))
    inFile.insert(numberAndText(row));
  EXPECT_EQ(error, "");
  std::vector<std::string> lost;
  for (const auto& [number, saved] : reported.members) {
    const auto [from, to] = inFile.equal_range(number);
    const auto n = std::distance(from, to);
    if (n == 1 && from->second == saved.name) continue;
    std::string found = n == 0 ? "missing" : "found as";
    for (auto it = from; it != to; ++it) found += " \"" + it->second + "\"";
    lost.push_back(std::to_string(number) + " " + saved.name + " (" + saved.by + "): " + found);
  }
  EXPECT_TRUE(lost.empty()) << "members reported saved but not in the file as saved: "
                            << someOf(lost);

  error.clear();
  std::set<std::pair<std::int32_t, std::string>> trainingInFile;
  for (const std::string& row :
       queryFile("ORDERS.IXD", "SELECT CUSTNUMBER, rtrim(TRANINIG) FROM ORDERS", &error))
    trainingInFile.insert(numberAndText(row));
  EXPECT_EQ(error, "");
  std::vector<std::string> lostTraining;
  for (const auto& [number, saved] : reported.training)
    if (trainingInFile.count({number, saved.name}) == 0)
      lostTraining.push_back(std::to_string(number) + " " + saved.name + " (" + saved.by + ")");
  EXPECT_TRUE(lostTraining.empty())
      << "training records reported saved but missing: " << someOf(lostTraining);

  const std::vector<std::string> files = dataFilesHere();
  EXPECT_EQ(files.size(), 2u) << "expected CUSTOMER.IXD and ORDERS.IXD";
  for (const std::string& file : files) EXPECT_EQ(integrityOf(file), "ok") << file;

  // The checks mean something only if the station wrote during the rounds and the copies did
  // their work.
  EXPECT_GT(stationDuring, 0u);
  EXPECT_GT(reported.members.size(),
            static_cast<std::size_t>(kRounds * kCopiesPerRound * kMembersPerCopy));
  EXPECT_GT(reported.training.size(), 0u);
}

}  // namespace
