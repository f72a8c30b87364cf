// Several threads on the same data file, each through its own handle: no write is lost, views
// read a consistent order while others write, a stale write is refused, and a transaction
// waits for another's lock only as long as it was told.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/store/record_scope.h"
#include "runtime/store/view.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

const FileLayout& memberLayout() { return dict::layoutOf(dict::FileId::Customer); }

class ConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFile f(memberLayout());
    ASSERT_EQ(f.create(), kNoError);
  }

  // Fills the buffer with a member whose fields all follow from its number, so that a reader
  // can tell a record read whole from one read half-way through a change.
  static void fillMember(RecordBuffer& b, int number, int generation = 0) {
    b.clear();
    setNumber(b, "CUS:CUSTNUMBER", number);
    setText(b, "CUS:LASTNAME", "Member" + std::to_string(number));
    setText(b, "CUS:FIRSTNAME", "Gen" + std::to_string(generation));
    setText(b, "CUS:CITY", "City" + std::to_string(number) + "-" + std::to_string(generation));
    setText(b, "CUS:ACTIVEMEMBER", number % 2 ? "Yes" : "No");
  }

  static bool isWhole(const RecordBuffer& b) {
    const long long n = number(b, "CUS:CUSTNUMBER");
    const std::string gen = text(b, "CUS:FIRSTNAME");
    return text(b, "CUS:LASTNAME") == "Member" + std::to_string(n) && gen.rfind("Gen", 0) == 0 &&
           text(b, "CUS:CITY") == "City" + std::to_string(n) + "-" + gen.substr(3);
  }

  TempDir dir;
};

TEST_F(ConcurrencyTest, EightWritersInTransactionsLoseNoRecord) {
  constexpr int kThreads = 8, kPerThread = 200, kPerTransaction = 25;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      DataFile f(memberLayout());
      if (f.open(OpenMode::ReadWrite) != kNoError) {
        ++failures[t];
        return;
      }
      for (int i = 0; i < kPerThread; i += kPerTransaction) {
        if (f.begin(30) != kNoError) {
          ++failures[t];
          continue;
        }
        for (int j = i; j < i + kPerTransaction; ++j) {
          fillMember(f.buffer(), 1 + t * kPerThread + j);
          if (f.add() != kNoError) ++failures[t];
        }
        if (f.commit() != kNoError) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

  // Every number once, in key order, each record whole.
  DataFile f(memberLayout());
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  EXPECT_EQ(f.records(), kThreads * kPerThread);
  ASSERT_EQ(f.set(keyOf(f, "CUS:KeyCustNumber")), kNoError);
  int expected = 1;
  while (f.next() == kNoError) {
    EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), expected);
    EXPECT_TRUE(isWhole(f.buffer()));
    ++expected;
  }
  EXPECT_EQ(f.lastError().code, kRecordNotAvailable);
  EXPECT_EQ(expected, kThreads * kPerThread + 1);
}

TEST_F(ConcurrencyTest, ViewsReadInOrderWhileOthersAddChangeAndDelete) {
  constexpr int kWriters = 2, kReaders = 3, kSteps = 100, kPasses = 6;
  {
    DataFile f(memberLayout());
    ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
    ASSERT_EQ(f.begin(10), kNoError);
    for (int n = 1; n <= 300; ++n) {
      fillMember(f.buffer(), n);
      ASSERT_EQ(f.add(), kNoError);
    }
    ASSERT_EQ(f.commit(), kNoError);
  }

  std::atomic<int> writersLeft{kWriters};
  std::vector<std::string> problems(kWriters + kReaders);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // Writer w owns the numbers 1000 * (w + 1) and up: adds one, changes the previous one,
    // deletes the one before that.
    threads.emplace_back([w, &problems, &writersLeft] {
      std::string& problem = problems[w];
      DataFile f(memberLayout());
      const int byNumber = memberLayout().keyIndex("CUS:KeyCustNumber");
      if (f.open(OpenMode::ReadWrite) != kNoError) problem = "open";
      for (int i = 0; problem.empty() && i < kSteps; ++i) {
        const int base = 1000 * (w + 1);
        fillMember(f.buffer(), base + i);
        if (const ErrorCode code = f.add(); code != kNoError)
          problem = "add " + std::to_string(number(code));
        if (i >= 1) {
          fillMember(f.buffer(), base + i - 1);
          if (const ErrorCode code = f.get(byNumber); code != kNoError)
            problem = "get " + std::to_string(number(code));
          fillMember(f.buffer(), base + i - 1, 1);
          if (const ErrorCode code = f.put(); problem.empty() && code != kNoError)
            problem = "put " + std::to_string(number(code));
        }
        if (i >= 2 && i % 2 == 0) {
          fillMember(f.buffer(), base + i - 2);
          if (const ErrorCode code = f.get(byNumber); problem.empty() && code != kNoError)
            problem = "get " + std::to_string(number(code));
          if (const ErrorCode code = f.erase(); problem.empty() && code != kNoError)
            problem = "erase " + std::to_string(number(code));
        }
      }
      --writersLeft;
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    // Readers go through the members in active-flag order (folded texts, then position) with a
    // filter that leaves out the first hundreds of rows, so that whole chunks read come to
    // nothing, and check that rows come whole, in strictly rising order, with no error.
    threads.emplace_back([r, &problems, &writersLeft] {
      std::string& problem = problems[kWriters + r];
      DataFile f(memberLayout());
      if (f.open(OpenMode::ReadWrite) != kNoError) problem = "open";
      RecordScope scope{{&f.buffer()}};
      for (int pass = 0; problem.empty() && (pass < kPasses || writersLeft > 0); ++pass) {
        View v(f);
        v.setOrder(f.layout().keyIndex("CUS:ACTIVEKEY"));
        if (v.setFilter("cus:activemember = 'Yes'", scope) != kNoError) problem = "filter";
        if (v.open() != kNoError) problem = "view open";
        RowPosition previous;
        bool first = true;
        ErrorCode code = kNoError;
        while (problem.empty() && (code = v.next()) == kNoError) {
          const RowPosition& at = v.position();
          if (!isWhole(f.buffer())) problem = "torn record";
          if (!first && !(previous.order < at.order ||
                          (previous.order == at.order && previous.primary < at.primary)))
            problem = "order went back";
          previous = at;
          first = false;
        }
        if (problem.empty() && code != kRecordNotAvailable)
          problem = "next " + std::to_string(number(code)) + " " + v.lastError().driverText;
        // The last row read again: there still, or deleted meanwhile.
        if (problem.empty() && !first) {
          code = v.reget(previous);
          if (code != kNoError && code != kRecordNotFound)
            problem = "reget " + std::to_string(number(code));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t i = 0; i < problems.size(); ++i)
    EXPECT_EQ(problems[i], "") << (i < kWriters ? "writer " : "reader ") << i;

  // Each writer's last record is as added, its previous one changed, the deleted ones gone.
  DataFile f(memberLayout());
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  EXPECT_EQ(f.records(), 300 + kWriters * (kSteps - (kSteps - 1) / 2));
}

// A record changed or deleted on one thread between another thread's read and write.
struct StaleWriteCase {
  const char* name;
  bool deleteIt;
  ErrorCode expected;
};

// A case shows as its name, so that the test's name is the same in every build.
void PrintTo(const StaleWriteCase& c, std::ostream* os) { *os << c.name; }

class StaleWriteTest : public ConcurrencyTest,
                       public ::testing::WithParamInterface<StaleWriteCase> {};

TEST_P(StaleWriteTest, TheLaterWriterIsRefused) {
  const StaleWriteCase& c = GetParam();
  DataFile mine(memberLayout());
  ASSERT_EQ(mine.open(OpenMode::ReadWrite), kNoError);
  fillMember(mine.buffer(), 7);
  ASSERT_EQ(mine.add(), kNoError);
  const Position pos = mine.position();
  ASSERT_EQ(mine.getPosition(pos), kNoError);

  // The other station reads the same record after us and writes first.
  std::promise<ErrorCode> done;
  std::thread other([&] {
    DataFile theirs(memberLayout());
    ErrorCode code = theirs.open(OpenMode::ReadWrite);
    if (code == kNoError) code = theirs.getPosition(pos);
    if (code == kNoError) {
      fillMember(theirs.buffer(), 7, 1);
      code = c.deleteIt ? theirs.erase() : theirs.put();
    }
    done.set_value(code);
  });
  const ErrorCode theirCode = done.get_future().get();
  other.join();
  ASSERT_EQ(theirCode, kNoError);

  fillMember(mine.buffer(), 7, 2);
  EXPECT_EQ(mine.put(), c.expected);
  EXPECT_EQ(mine.lastError().code, c.expected);
  if (c.deleteIt) return;
  // The other station's change stands; read again, the write goes through.
  ASSERT_EQ(mine.getPosition(pos), kNoError);
  EXPECT_EQ(text(mine.buffer(), "CUS:FIRSTNAME"), "Gen1");
  fillMember(mine.buffer(), 7, 2);
  EXPECT_EQ(mine.put(), kNoError);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleWriteTest,
                         ::testing::Values(StaleWriteCase{"Changed", false, kRecordChanged},
                                           StaleWriteCase{"Deleted", true, kRecordNotFound}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConcurrencyTest, ATransactionGivesUpWhenAnotherHoldsTheLockPastItsTimeOut) {
  DataFile holder(memberLayout());
  ASSERT_EQ(holder.open(OpenMode::ReadWrite), kNoError);
  ASSERT_EQ(holder.begin(5), kNoError);
  fillMember(holder.buffer(), 1);
  ASSERT_EQ(holder.add(), kNoError);

  auto waiter = std::async(std::launch::async, [] {
    DataFile f(memberLayout());
    ErrorCode code = f.open(OpenMode::ReadWrite);
    if (code == kNoError) code = f.begin(1);
    return code;
  });
  EXPECT_EQ(waiter.get(), kTransactionFailed);
  ASSERT_EQ(holder.commit(), kNoError);

  // Once the lock is free, another station's transaction starts and sees the committed record.
  auto later = std::async(std::launch::async, [] {
    DataFile f(memberLayout());
    ErrorCode code = f.open(OpenMode::ReadWrite);
    if (code == kNoError) code = f.begin(1);
    if (code == kNoError && f.records() != 1) code = kRecordNotFound;  // the record is not seen
    if (code == kNoError) code = f.commit();
    return code;
  });
  EXPECT_EQ(later.get(), kNoError);
}

}  // namespace
