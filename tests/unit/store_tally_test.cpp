// Counting records in SQLite: each count is what reading the records one by one gives, over
// records at the edges of what the filters decide.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/date.h"
#include "runtime/store/owner.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/tally.h"
#include "runtime/store/view.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

class TallyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openOrCreate(training), kNoError); }

  void add(std::string_view active, int followup, bool reserve = false) {
    auto& b = training.buffer();
    b.clear();
    setText(b, "ORD:NAME", "Adams, Ann");
    // Each its own member, so that no two meet in the unique key.
    setNumber(b, "ORD:CUSTNUMBER", ++added);
    setText(b, "ORD:ACTIVE", active);
    setDate(b, "ORD:FOLLOWUP", followup);
    ASSERT_EQ(training.add(reserve), kNoError);
  }

  // Every active flag and completion date the filters tell apart, each with each.
  void addEdges() {
    const char* actives[] = {"Yes", "Yes  ", "yes",    "YES",     "No",
                             "",    "Ye",    "Yes123", "Yes1234", " Yes"};
    const int dates[] = {0,
                         1,  // 29 December 1800, the first day a date field holds
                         4,  // 1 January 1801
                         rt::dayNumber(2024, 2, 29), rt::dayNumber(9999, 12, 31)};
    for (const char* active : actives)
      for (int date : dates) add(active, date);
  }

  // The records a filter passes, read one by one: through a view with the filter in the order
  // the records were added (as a counting list read them), and by testing the filter on every
  // record the view reads without one.
  std::int64_t rowByRow(const std::string& filter) {
    std::int64_t viewed = 0, tested = 0;
    {
      View v(training);
      v.setOrder(-1);
      EXPECT_EQ(v.setFilter(filter, scope), kNoError) << filter;
      EXPECT_EQ(v.open(), kNoError);
      while (v.next() == kNoError) ++viewed;
      EXPECT_EQ(v.lastError().code, kRecordNotAvailable);
    }
    rt::expr::Expression e;
    EXPECT_TRUE(e.compile(filter, scope, nullptr)) << filter;
    View all(training);
    all.setOrder(-1);
    EXPECT_EQ(all.open(), kNoError);
    while (all.next() == kNoError) tested += e.test() ? 1 : 0;
    EXPECT_EQ(viewed, tested) << filter;
    return viewed;
  }

  int added = 0;
  TempDir dir;
  DataFile training{dict::layoutOf(dict::FileId::Orders)};
  RecordScope scope{{&training.buffer()}};
};

TEST_F(TallyTest, EachCountIsWhatReadingTheRecordsOneByOneCounts) {
  // Filters counted together; the terms all of a tally's filters share narrow its one pass.
  const std::vector<std::vector<std::string>> tallies = {
      // The readiness statistics.
      {"(ORD:followup > '' and ord:active = 'Yes')", "(ORD:followup = '' and ord:active = 'Yes')"},
      // Every comparison of a date with no date, either way round, and texts unequal.
      {"'' < ORD:followup", "ORD:followup >= '' and ord:active <> 'No'", "ORD:followup <= ''",
       "ORD:followup < ''", "ORD:followup <> '   ' and ord:active <> ''", "ord:active = ''",
       "ord:active = 'yes'", "ord:active = 'Yes123'"},
      // A filter made only of the shared terms, one naming a term twice.
      {"ord:active = 'Yes'", "ord:active = 'Yes' and ORD:followup > ''",
       "ord:active = 'Yes' and ord:active = 'Yes'"},
  };
  std::vector<Tally> counted;
  for (const auto& filters : tallies) {
    counted.emplace_back(training);
    for (const auto& f : filters) ASSERT_EQ(counted.back().add(f, scope), kNoError) << f;
    std::vector<std::int64_t> counts;
    ASSERT_EQ(counted.back().count(&counts), kNoError);
    EXPECT_EQ(counts, std::vector<std::int64_t>(filters.size(), 0));  // an empty file
  }

  addEdges();
  // Reserved for a form still open, and deleted: no view reads them.
  add("Yes", 0, true);
  add("Yes", 5, true);
  add("Yes", 6);
  ASSERT_EQ(training.erase(), kNoError);
  // Kept for the handle's owner (a form's new records): its views read them, others do not.
  OwnerId owner = 0;
  std::string why;
  ASSERT_EQ(newOwner(training.path(), &owner, &why), kNoError) << why;
  training.setNewRecordOwner(owner);
  add("Yes", 0);
  add("Yes", 7);
  add("No", 7);

  std::vector<std::int64_t> counts;
  for (const OwnerId handleOwner : {owner, OwnerId{0}}) {
    SCOPED_TRACE(handleOwner == 0 ? "without the owner" : "with the owner");
    training.setNewRecordOwner(handleOwner);
    for (std::size_t i = 0; i < tallies.size(); ++i) {
      std::vector<std::int64_t> want;
      for (const auto& f : tallies[i]) want.push_back(rowByRow(f));
      ASSERT_EQ(counted[i].count(&counts), kNoError);
      EXPECT_EQ(counts, want) << tallies[i].front();
    }
  }
  // The statistics' own figures, for the record: "Yes" and "Yes  " (stored "Yes") over four
  // real dates and no date.
  ASSERT_EQ(counted[0].count(&counts), kNoError);
  EXPECT_EQ(counts, (std::vector<std::int64_t>{8, 2}));
}

// A filter SQLite would decide otherwise than the record buffer is refused, and leaves the
// filters added before as they were.
TEST_F(TallyTest, AFilterSQLiteCannotDecideAsTheBufferWouldIsRefused) {
  addEdges();
  Tally tally(training);
  ASSERT_EQ(tally.add("ORD:followup = ''", scope), kNoError);
  const char* refused[] = {
      "ord:active > 'No'",                        // texts in order: padded, unlike SQLite
      "ord:active = 'Yes, please'",               // longer than the field
      "ORD:followup = 0",                         // a date against a number
      "ORD:followup > '2024'",                    // a date against a text not blank
      "ORD:CUSTNUMBER = 1",                       // numbers are not counted here
      "UPPER(ord:active) = 'YES'",                // a function
      "ORD:followup = '' or ord:active = 'Yes'",  // OR
      "NOT ORD:followup = ''",                    // NOT
      "ORD:followup = '' and ord:active",         // a term that is no comparison
      "ORD:followup = ORD:followup",              // a name against a name
      "ORD:followup = ",                          // not an expression at all
  };
  for (const char* f : refused) EXPECT_EQ(tally.add(f, scope), kInvalidExpression) << f;
  std::vector<std::int64_t> counts;
  ASSERT_EQ(tally.count(&counts), kNoError);
  EXPECT_EQ(counts, std::vector<std::int64_t>{rowByRow("ORD:followup = ''")});
}

}  // namespace
