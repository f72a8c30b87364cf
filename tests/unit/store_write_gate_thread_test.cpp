// Writers of one process take their turns at a file in the order they came: a waiter gets the
// file when those before it are done, one whose time-out passes leaves the queue without
// holding up the rest, and every end of a transaction hands the turn on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/store/write_gate.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

const FileLayout& memberLayout() { return dict::layoutOf(dict::FileId::Customer); }

class WriteGateTest : public ::testing::Test {
 protected:
  // A new, empty member file at `path` and the gate its writers share.
  std::shared_ptr<WriteGate> makeFile(const std::string& path) {
    DataFile f(memberLayout(), path);
    EXPECT_EQ(f.create(), kNoError);
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return WriteGate::of(st.st_dev, st.st_ino);
  }

  static void fillMember(RecordBuffer& b, int number) {
    b.clear();
    setNumber(b, "CUS:CUSTNUMBER", number);
    setText(b, "CUS:LASTNAME", "Member" + std::to_string(number));
  }

  // Whether the gate is free: a turn asked for with no time to wait is given at once.
  static bool isFree(WriteGate& gate) { return gate.enter(WriteGate::Clock::now()).held(); }

  TempDir dir;
};

// One writer queued behind the holder: a transaction, or a single add outside one.
struct Waiter {
  bool transaction;
  int timeoutSeconds;  // of the transaction
  bool otherPath;      // reaches the file through its full path
};

ErrorCode writeInTurn(const std::string& path, const Waiter& w, int number) {
  DataFile f(memberLayout(), path);
  if (const ErrorCode code = f.open(OpenMode::ReadWrite); code != kNoError) return code;
  if (w.transaction)
    if (const ErrorCode code = f.begin(w.timeoutSeconds); code != kNoError) return code;
  f.buffer().clear();
  setNumber(f.buffer(), "CUS:CUSTNUMBER", number);
  if (const ErrorCode code = f.add(); code != kNoError) return code;
  return w.transaction ? f.commit() : kNoError;
}

TEST_F(WriteGateTest, WaitersGetTheFileInArrivalOrderAndOneThatGivesUpHoldsNoOneUp) {
  struct Case {
    const char* name;
    std::vector<Waiter> waiters;  // in the order they queue; each adds its place + 1
    int givesUp;                  // the waiter whose time-out passes first; -1 none
  };
  const Case cases[] = {
      {"Transactions", {{true, 30, false}, {true, 30, true}, {true, 30, false}}, -1},
      {"AddsAndTransactions", {{false, 0, true}, {true, 30, false}, {false, 0, false}}, -1},
      {"FirstGivesUp", {{true, 1, false}, {true, 30, true}, {true, 30, false}}, 0},
      {"MiddleGivesUp", {{true, 30, false}, {true, 1, false}, {false, 0, true}}, 1},
      {"LastGivesUp", {{true, 30, true}, {true, 30, false}, {true, 1, false}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".IXD";
    const std::shared_ptr<WriteGate> gate = makeFile(name);

    DataFile holder(memberLayout(), name);
    ASSERT_EQ(holder.open(OpenMode::ReadWrite), kNoError);
    ASSERT_EQ(holder.begin(30), kNoError);
    fillMember(holder.buffer(), 100);
    ASSERT_EQ(holder.add(), kNoError);  // the transaction's own turn covers it

    std::vector<std::future<ErrorCode>> results;
    for (std::size_t i = 0; i < c.waiters.size(); ++i) {
      const Waiter w = c.waiters[i];
      const std::string path = w.otherPath ? (dir.path() / name).string() : name;
      results.push_back(
          std::async(std::launch::async, writeInTurn, path, w, static_cast<int>(i) + 1));
      // The next waiter comes only once this one waits its turn.
      while (gate->waiting() < i + 1 &&
             results.back().wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      }
      ASSERT_EQ(gate->waiting(), i + 1);
    }
    if (c.givesUp >= 0) {
      EXPECT_EQ(results[c.givesUp].get(), kTransactionFailed);
      EXPECT_EQ(gate->waiting(), c.waiters.size() - 1);
    }
    ASSERT_EQ(holder.commit(), kNoError);
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (static_cast<int>(i) == c.givesUp) continue;
      EXPECT_EQ(results[i].get(), kNoError) << i;
    }

    // The records stand in the order they were added: the holder's, then the waiters'.
    std::vector<long long> order, expected = {100};
    for (std::size_t i = 0; i < c.waiters.size(); ++i)
      if (static_cast<int>(i) != c.givesUp) expected.push_back(static_cast<long long>(i) + 1);
    ASSERT_EQ(holder.set(-1), kNoError);
    while (holder.next() == kNoError) order.push_back(number(holder.buffer(), "CUS:CUSTNUMBER"));
    EXPECT_EQ(order, expected);
  }
}

TEST_F(WriteGateTest, EveryEndOfATransactionHandsTheTurnOn) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<DataFile>&)> end;
  };
  const Case cases[] = {
      {"Commit", [](auto& f) { EXPECT_EQ(f->commit(), kNoError); }},
      {"Rollback", [](auto& f) { f->rollback(); }},
      {"Close", [](auto& f) { f->close(); }},
      {"HandleGone", [](auto& f) { f.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".IXD";
    const std::shared_ptr<WriteGate> gate = makeFile(name);
    auto file = std::make_unique<DataFile>(memberLayout(), name);
    ASSERT_EQ(file->open(OpenMode::ReadWrite), kNoError);
    ASSERT_EQ(file->begin(5), kNoError);
    EXPECT_FALSE(isFree(*gate));
    c.end(file);
    EXPECT_TRUE(isFree(*gate));
  }
}

TEST_F(WriteGateTest, AWriteOutsideATransactionHoldsTheTurnOnlyForThatWrite) {
  const std::shared_ptr<WriteGate> gate = makeFile("Plain.IXD");
  DataFile f(memberLayout(), "Plain.IXD");
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  fillMember(f.buffer(), 1);
  ASSERT_EQ(f.add(), kNoError);
  EXPECT_TRUE(isFree(*gate));
  setText(f.buffer(), "CUS:LASTNAME", "Changed");
  ASSERT_EQ(f.put(), kNoError);
  EXPECT_TRUE(isFree(*gate));
  ASSERT_EQ(f.erase(), kNoError);
  EXPECT_TRUE(isFree(*gate));
}

TEST_F(WriteGateTest, ATransactionThatCannotGetItsTurnInTimeFailsAndHoldsNothing) {
  const std::shared_ptr<WriteGate> gate = makeFile("Busy.IXD");
  WriteGate::Turn other = gate->enter(WriteGate::Clock::now());
  ASSERT_TRUE(other.held());
  DataFile f(memberLayout(), "Busy.IXD");
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  EXPECT_EQ(f.begin(1), kTransactionFailed);
  EXPECT_FALSE(f.inTransaction());
  EXPECT_EQ(gate->waiting(), 0u);
  other.release();
  EXPECT_TRUE(isFree(*gate));
  EXPECT_EQ(f.begin(1), kNoError);
  f.rollback();
}

}  // namespace
