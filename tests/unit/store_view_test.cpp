// Views: key order with appended fields, outer joins, ranges, filters, positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/date.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/view.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openOrCreate(members), kNoError);
    ASSERT_EQ(openOrCreate(training), kNoError);
    ASSERT_EQ(openOrCreate(participations), kNoError);
  }

  void addMember(int number, std::string_view last, std::string_view active,
                 std::string_view team = "") {
    auto& b = members.buffer();
    b.clear();
    setNumber(b, "CUS:CUSTNUMBER", number);
    setText(b, "CUS:LASTNAME", last);
    setText(b, "CUS:ACTIVEMEMBER", active);
    setText(b, "CUS:TEAM", team);
    ASSERT_EQ(members.add(), kNoError);
  }

  void addTraining(int member, std::string_view name, std::string_view course, int followup,
                   std::string_view active = "Yes") {
    auto& b = training.buffer();
    b.clear();
    setNumber(b, "ORD:CUSTNUMBER", member);
    setText(b, "ORD:NAME", name);
    setText(b, "ORD:TRANINIG", course);
    setDate(b, "ORD:FOLLOWUP", followup);
    setText(b, "ORD:ACTIVE", active);
    ASSERT_EQ(training.add(), kNoError);
  }

  // Reads the view to its end and returns one field of each row.
  std::vector<std::string> readAll(View& v, DataFile& file, std::string_view field) {
    std::vector<std::string> out;
    while (v.next() == kNoError) out.push_back(text(file.buffer(), field));
    EXPECT_EQ(v.lastError().code, kRecordNotAvailable);
    return out;
  }

  void joinTrainingToMembers(View& v) {
    v.join(members, members.layout().keyIndex("CUS:KeyCustNumber"),
           {training.layout().fieldNumber("ORD:CUSTNUMBER")});
  }

  TempDir dir;
  DataFile members{dict::layoutOf(dict::FileId::Customer)};
  DataFile training{dict::layoutOf(dict::FileId::Orders)};
  DataFile participations{dict::layoutOf(dict::FileId::Patic)};
  RecordScope scope{{&members.buffer(), &training.buffer(), &participations.buffer()}};
};

TEST_F(ViewTest, OuterJoinKeepsTheUnmatchedRowWithClearedFieldsTheFilterCanSee) {
  addMember(1, "Adams", "Yes");
  addMember(2, "Brown", "No");
  addTraining(1, "Adams, Ann", "First Aid", 0);
  addTraining(2, "Brown, Bob", "First Aid", 0);
  addTraining(7, "Orphan, Olga", "First Aid", 0);  // member 7 does not exist

  View v(training);
  joinTrainingToMembers(v);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  ASSERT_EQ(v.open(), kNoError);
  std::vector<std::pair<std::string, std::string>> rows;
  while (v.next() == kNoError)
    rows.emplace_back(text(training.buffer(), "ORD:NAME"), text(members.buffer(), "CUS:LASTNAME"));
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                      {"Adams, Ann", "Adams"}, {"Brown, Bob", "Brown"}, {"Orphan, Olga", ""}}));
  v.close();

  // The hub's filter for outstanding training of active members; the orphan's cleared member
  // fields do not say "Yes".
  ASSERT_EQ(v.setFilter("(ORD:followup = '' and CUS:Activemember = 'Yes')", scope), kNoError);
  ASSERT_EQ(v.open(), kNoError);
  EXPECT_EQ(readAll(v, training, "ORD:NAME"), (std::vector<std::string>{"Adams, Ann"}));
  v.close();
  ASSERT_EQ(v.setFilter("CUS:LASTNAME = ''", scope), kNoError);
  ASSERT_EQ(v.open(), kNoError);
  EXPECT_EQ(readAll(v, training, "ORD:NAME"), (std::vector<std::string>{"Orphan, Olga"}));
}

TEST_F(ViewTest, RangeKeepsOnlyTheMembersRows) {
  addTraining(1, "Adams", "CPR", 0);
  addTraining(2, "Brown", "CPR", 0);
  addTraining(1, "Adams", "Ladders", rt::dayNumber(2024, 1, 5));
  addTraining(3, "Clark", "CPR", 0);
  View v(training);
  v.setOrder(training.layout().keyIndex("ORD:KeyCustOrderNumber"));
  v.setRange({{0, sqlite3_int64{1}, sqlite3_int64{1}}});
  ASSERT_EQ(v.open(), kNoError);
  EXPECT_EQ(readAll(v, training, "ORD:TRANINIG"), (std::vector<std::string>{"CPR", "Ladders"}));
}

TEST_F(ViewTest, FilteredReadingCrossesChunksInBothDirections) {
  // Enough rows for several chunks; the filter keeps every third.
  std::vector<std::string> expected;
  for (int i = 0; i < 500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%03d", i);
    const bool complete = i % 3 == 0;
    addTraining(i + 1, name, "CPR", complete ? rt::dayNumber(2024, 1, 1) : 0);
    if (complete) expected.push_back(name);
  }
  View v(training);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  ASSERT_EQ(v.setFilter("(ORD:followup > '' and ord:active = 'Yes')", scope), kNoError);
  ASSERT_EQ(v.open(), kNoError);
  EXPECT_EQ(readAll(v, training, "ORD:NAME"), expected);

  // After the end, reading backwards starts from the last row.
  std::vector<std::string> backwards;
  while (v.previous() == kNoError) backwards.push_back(text(training.buffer(), "ORD:NAME"));
  EXPECT_EQ(backwards, std::vector<std::string>(expected.rbegin(), expected.rend()));

  // Turning round in the middle continues from the current row.
  v.setStart();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(v.next(), kNoError);
  ASSERT_EQ(text(training.buffer(), "ORD:NAME"), expected[99]);
  ASSERT_EQ(v.previous(), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:NAME"), expected[98]);
  ASSERT_EQ(v.next(), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:NAME"), expected[99]);

  // From a remembered row, and from a typed value (a locator).
  const RowPosition at = v.position();
  v.setStart();
  v.seek(at);
  ASSERT_EQ(v.next(), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:NAME"), expected[100]);
  v.seekValues({std::string("N25")});
  ASSERT_EQ(v.next(), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:NAME"), "N252");
}

TEST_F(ViewTest, AppendedOrderSortsWithinTheKey) {
  addMember(1, "Adams", "Yes", "Zulu");
  addMember(2, "Brown", "Yes", "Alpha");
  auto addParticipation = [&](int member, std::string_view team) {
    auto& b = participations.buffer();
    b.clear();
    setNumber(b, "PAT:CUSNUMBER", member);
    setText(b, "PAT:TEAM", team);
    ASSERT_EQ(participations.add(), kNoError);
  };
  addParticipation(1, "Same");
  addParticipation(2, "Same");
  View v(participations);
  v.join(members, members.layout().keyIndex("CUS:KeyCustNumber"),
         {participations.layout().fieldNumber("PAT:CUSNUMBER")});
  v.setOrder(participations.layout().keyIndex("Pat:KeyTeam"));
  ASSERT_EQ(v.appendOrder("+CUS:Team"), kNoError);
  ASSERT_EQ(v.open(), kNoError);
  EXPECT_EQ(readAll(v, members, "CUS:LASTNAME"), (std::vector<std::string>{"Brown", "Adams"}));
  EXPECT_EQ(v.appendOrder("+CUS:NoSuchField"), kInvalidExpression);
}

TEST_F(ViewTest, RereadingARowAnotherThreadDeletedReportsIt) {
  addTraining(1, "Adams", "CPR", 0);
  addTraining(2, "Brown", "CPR", 0);
  View v(training);
  joinTrainingToMembers(v);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  ASSERT_EQ(v.open(), kNoError);
  ASSERT_EQ(v.next(), kNoError);
  const RowPosition first = v.position();
  ASSERT_EQ(v.next(), kNoError);
  ASSERT_EQ(v.reget(first), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:NAME"), "Adams");

  DataFile other(dict::layoutOf(dict::FileId::Orders));
  ASSERT_EQ(other.open(OpenMode::ReadWrite), kNoError);
  ASSERT_EQ(other.getPosition(first.primary), kNoError);
  ASSERT_EQ(other.erase(), kNoError);
  EXPECT_EQ(v.reget(first), kRecordNotFound);
}

TEST_F(ViewTest, AMalformedFilterIsRefusedWithItsReason) {
  View v(training);
  EXPECT_EQ(v.setFilter("(ORD:followup = ", scope), kInvalidExpression);
  EXPECT_FALSE(v.lastError().driverText.empty());
  EXPECT_EQ(v.setFilter("ORD:nosuchfield = 1", scope), kInvalidExpression);
}

}  // namespace

namespace {

TEST_F(ViewTest, AFilterThatRejectsWholeChunksAndTextsWithTrailingBlanksStillFindTheirRows) {
  // The first few hundred rows fail the filter, so whole chunks come back empty.
  for (int i = 0; i < 300; ++i) addTraining(i + 1, "A" + std::to_string(1000 + i), "CPR", 0, "No");
  addTraining(900, "Z-last", "CPR", 0, "Yes");
  View v(training);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  ASSERT_EQ(
      v.setFilter("ord:active = 'Yes   ' and ORD:CUSTNUMBER = 900 and ORD:followup = ''", scope),
      kNoError);
  ASSERT_EQ(v.open(), kNoError);
  EXPECT_EQ(readAll(v, training, "ORD:NAME"), (std::vector<std::string>{"Z-last"}));
}

}  // namespace
