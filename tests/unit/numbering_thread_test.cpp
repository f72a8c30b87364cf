// Members added on eight threads at once get distinct numbers and none is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "support/program.h"

using namespace testsupport;
using dict::FileId;
namespace cus = dict::cus;

namespace {

// Each of eight threads adds 500 members through its own member relation manager and keeps the
// numbers it was given; after all threads join, the numbers together must be exactly 1 to 4000,
// nothing may have been shown to the host, and the data file must hold 4000 records.
class NumberingTest : public ProgramTest {};

TEST_F(NumberingTest, EightThreadsAddingAtOnceGetDistinctNumbersAndLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kEach = 500;
  std::vector<std::vector<int>> numbers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &numbers] {
      dict::DictionaryInit();
      fw::FileRelationManager& members = dict::relate(FileId::Customer);
      members.open();
      for (int i = 0; i < kEach; ++i) {
        // A failed prime or insert ends that thread's loop early, so the size check below fails
        // instead of the test hanging.
        if (members.access().primeRecord() != fw::kDone) break;
        dict::record(FileId::Customer).setText(cus::LASTNAME, "T" + std::to_string(t));
        if (members.insert() != fw::kDone) break;
        numbers[t].push_back(dict::record(FileId::Customer).number(cus::CUSTNUMBER));
      }
      members.close();
      dict::endThreadData();
    });
  }
  for (auto& th : threads) th.join();

  std::vector<int> all;
  for (const auto& n : numbers) all.insert(all.end(), n.begin(), n.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  // Sorted, a duplicate shows as a mismatch: with 7 twice, all[7] is 7 where 8 is expected.
  for (int i = 0; i < kThreads * kEach; ++i) ASSERT_EQ(all[i], i + 1);
  EXPECT_TRUE(host.shown().empty());

  // A separate read-only open counts the records in the file itself, apart from the numbers the
  // threads kept.
  rt::store::DataFile f(dict::layoutOf(FileId::Customer));
  ASSERT_EQ(f.open(rt::store::OpenMode::ReadOnly), rt::store::kNoError);
  EXPECT_EQ(f.records(), kThreads * kEach);
}

}  // namespace
