// Views: key order with appended fields, outer joins, ranges, filters, positions.
#include <gtest/gtest.h>

#include <algorithm>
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

// The members' number key leaves out number 0, so a join through it finds no member for a
// record whose member number is 0, even when a member record holds 0.
TEST_F(ViewTest, AJoinThroughAnOptionalKeyFindsNoRecordTheKeyLeavesOut) {
  addMember(0, "Nobody", "Yes");
  addMember(1, "Adams", "Yes");
  addTraining(0, "Unassigned", "First Aid", 0);
  addTraining(1, "Adams, Ann", "First Aid", 0);
  View v(training);
  joinTrainingToMembers(v);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  ASSERT_EQ(v.open(), kNoError);
  std::vector<std::pair<std::string, std::string>> rows;
  while (v.next() == kNoError)
    rows.emplace_back(text(training.buffer(), "ORD:NAME"), text(members.buffer(), "CUS:LASTNAME"));
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Adams, Ann", "Adams"},
                                                                    {"Unassigned", ""}}));
}

// A list keeps its view open and changes the filter as the user types: each new filter, or
// none, must see the fields it names, whatever the fields the view was opened with.
TEST_F(ViewTest, AFilterSetOnAnOpenViewSeesTheFieldsItNames) {
  addTraining(1, "Adams, Ann", "CPR", 0);
  addTraining(2, "Brown, Bob", "Ladders", 0);
  addTraining(3, "Clark, Cy", "CPR", rt::dayNumber(2024, 1, 5));
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {"Adams, Ann", "Brown, Bob", "Clark, Cy"}},
      {"ORD:TRANINIG = 'CPR'", {"Adams, Ann", "Clark, Cy"}},
      {"ORD:followup = ''", {"Adams, Ann", "Brown, Bob"}},
      {"INSTRING('LAD', UPPER(ORD:TRANINIG), 1, 1) <> 0", {"Brown, Bob"}},
      {"", {"Adams, Ann", "Brown, Bob", "Clark, Cy"}},
  };
  View v(training);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  v.setFields({training.layout().fieldNumber("ORD:NAME")});
  ASSERT_EQ(v.open(), kNoError);
  for (const Case& c : cases) {
    ASSERT_EQ(v.setFilter(c.filter, scope), kNoError) << c.filter;
    v.setStart();
    EXPECT_EQ(readAll(v, training, "ORD:NAME"), c.names) << c.filter;
  }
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

// A view that reads the order values of the rows it goes on from only gives the rows a view
// of every row's values gives: many rows of one name (only their positions tell them apart),
// chunks the filter empties, both directions, turning round, a remembered row, and going on
// from a row another handle deleted meanwhile.
TEST_F(ViewTest, ReadingOrderValuesAtChunkEndsOnlyGivesTheSameRows) {
  for (int i = 0; i < 700; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", i % 40 < 30 ? 7 : i % 11);
    addTraining(i + 1, name, "CPR", i % 3 == 0 ? rt::dayNumber(2024, 1, 1) : 0);
  }
  const auto walk = [&](bool every) {
    std::vector<std::int64_t> seen;
    View v(training);
    v.setOrder(training.layout().keyIndex("ORD:namekey"));
    v.setRowOrderValues(every);
    EXPECT_EQ(v.setFilter("(ORD:followup > '')", scope), kNoError);
    EXPECT_EQ(v.open(), kNoError);
    while (v.next() == kNoError) seen.push_back(v.position().primary);
    seen.push_back(-1);
    while (v.previous() == kNoError) seen.push_back(v.position().primary);
    seen.push_back(-2);
    v.setStart();
    for (int i = 0; i < 150 && v.next() == kNoError; ++i) seen.push_back(v.position().primary);
    for (int i = 0; i < 40 && v.previous() == kNoError; ++i) seen.push_back(v.position().primary);
    const RowPosition at = v.position();
    v.setStart();
    v.seek(at);
    for (int i = 0; i < 60 && v.next() == kNoError; ++i) seen.push_back(v.position().primary);
    return seen;
  };
  const std::vector<std::int64_t> everyRow = walk(true);
  EXPECT_EQ(walk(false), everyRow);
  EXPECT_EQ(everyRow.size(), 2u + 234 + 234 + 150 + 40 + 60);  // 234 with a date

  // The row a lean read stands on goes; reading on from it ends there instead of starting over.
  View v(training);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  v.setRowOrderValues(false);
  ASSERT_EQ(v.open(), kNoError);
  ASSERT_EQ(v.next(), kNoError);
  ASSERT_EQ(v.next(), kNoError);
  const RowPosition second = v.position();
  DataFile other(dict::layoutOf(dict::FileId::Orders));
  ASSERT_EQ(other.open(OpenMode::ReadWrite), kNoError);
  ASSERT_EQ(other.getPosition(second.primary), kNoError);
  ASSERT_EQ(other.erase(), kNoError);
  v.seek(second);
  EXPECT_EQ(v.next(), kRecordNotAvailable);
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

namespace {

// Rows with many equal names, so that runs of equal order values cross the chunks, and
// names that differ only in case, which keys take as equal.
class ViewEqualityTest : public ViewTest {
 protected:
  struct Added {
    Position id;
    std::string name;
    int followup;
    std::string active;
  };

  void SetUp() override {
    ViewTest::SetUp();
    const int done = rt::dayNumber(2024, 3, 1);
    for (int i = 0; i < 700; ++i) {
      std::string name = "Group " + std::to_string(i % 9);
      if (i % 5 == 0) name = "GROUP " + std::to_string(i % 9);
      const int followup = i % 4 == 0 ? done + i % 3 : 0;
      const std::string active = i % 6 == 0 ? "No" : "Yes";
      addTraining(i + 1, name, "CPR", followup, active);
      added.push_back({training.position(), name, followup, active});
    }
  }

  // The positions of the rows a filter keeps, in the order of (folded name, id) when the
  // name leads or of (completion date, folded name, id) when the date does.
  std::vector<Position> expected(bool (*keep)(const Added&), bool dateFirst) const {
    std::vector<const Added*> rows;
    for (const auto& a : added)
      if (keep(a)) rows.push_back(&a);
    std::stable_sort(rows.begin(), rows.end(), [&](const Added* x, const Added* y) {
      const auto kx = std::make_tuple(dateFirst ? x->followup : 0, rt::foldKey(x->name),
                                      dateFirst ? 0 : x->followup, x->id);
      const auto ky = std::make_tuple(dateFirst ? y->followup : 0, rt::foldKey(y->name),
                                      dateFirst ? 0 : y->followup, y->id);
      return kx < ky;
    });
    std::vector<Position> out;
    for (const Added* a : rows) out.push_back(a->id);
    return out;
  }

  static std::vector<Position> read(View& v, bool forward) {
    std::vector<Position> out;
    while ((forward ? v.next() : v.previous()) == kNoError) out.push_back(v.position().primary);
    EXPECT_EQ(v.lastError().code, kRecordNotAvailable);
    return out;
  }

  std::vector<Added> added;
};

TEST_F(ViewEqualityTest, AFilterThatFixesAnOrderColumnReadsEveryRowOnceInBothDirections) {
  struct Case {
    const char* key;
    const char* filter;
    bool (*keep)(const Added&);
    bool dateFirst;
  };
  const Case cases[] = {
      // The filter fixes the second component of the key.
      {"ORD:namekey", "(ORD:followup = '' and ord:active = 'Yes')",
       [](const Added& a) { return a.followup == 0 && a.active == "Yes"; }, false},
      // The first component.
      {"ORD:inactivekey", "ORD:followup = ''", [](const Added& a) { return a.followup == 0; },
       true},
      // A text component: only the exact text passes, its folded form orders.
      {"ORD:namekey", "ORD:NAME = 'Group 4' and ord:active = 'Yes'",
       [](const Added& a) { return a.name == "Group 4" && a.active == "Yes"; }, false},
      // Nothing fixed: the same reading through the whole order.
      {"ORD:namekey", "ord:active = 'Yes'", [](const Added& a) { return a.active == "Yes"; },
       false},
      // No key: the order the records were added in, the conditions kept off the indexes.
      {nullptr, "(ORD:followup = '' and ord:active = 'Yes')",
       [](const Added& a) { return a.followup == 0 && a.active == "Yes"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key ? c.key : "record order") + " " + c.filter);
    std::vector<Position> want;
    if (c.key) {
      want = expected(c.keep, c.dateFirst);
    } else {
      for (const Added& a : added)
        if (c.keep(a)) want.push_back(a.id);
    }
    ASSERT_GT(want.size(), 40u);
    View v(training);
    v.setOrder(c.key ? training.layout().keyIndex(c.key) : -1);
    ASSERT_EQ(v.setFilter(c.filter, scope), kNoError);
    ASSERT_EQ(v.open(), kNoError);
    EXPECT_EQ(read(v, true), want);
    EXPECT_EQ(read(v, false), std::vector<Position>(want.rbegin(), want.rend()));

    // Turning round inside a run of equal names, and going on from a remembered row.
    v.setStart();
    for (int i = 0; i < 40; ++i) ASSERT_EQ(v.next(), kNoError);
    const RowPosition at = v.position();
    ASSERT_EQ(v.previous(), kNoError);
    EXPECT_EQ(v.position().primary, want[38]);
    v.seek(at);
    EXPECT_EQ(read(v, true), std::vector<Position>(want.begin() + 40, want.end()));
    v.seek(at);
    EXPECT_EQ(read(v, false), std::vector<Position>(want.rend() - 39, want.rend()));

    // Rows read without their order values: the same rows, the values looked up where
    // reading goes on from a row (a chunk's last, turning round, a remembered row).
    View bare(training);
    bare.setRowOrderValues(false);
    bare.setOrder(c.key ? training.layout().keyIndex(c.key) : -1);
    ASSERT_EQ(bare.setFilter(c.filter, scope), kNoError);
    ASSERT_EQ(bare.open(), kNoError);
    EXPECT_EQ(read(bare, true), want);
    EXPECT_EQ(read(bare, false), std::vector<Position>(want.rbegin(), want.rend()));
    bare.setStart();
    for (int i = 0; i < 40; ++i) ASSERT_EQ(bare.next(), kNoError);
    const RowPosition bareAt = bare.position();
    ASSERT_EQ(bare.previous(), kNoError);
    EXPECT_EQ(bare.position().primary, want[38]);
    bare.seek(bareAt);
    EXPECT_EQ(read(bare, true), std::vector<Position>(want.begin() + 40, want.end()));

    // Straight through: each row in the buffer while it is handed over, the buffer as it was
    // afterwards.
    ASSERT_EQ(bare.reget({{}, want[5], 0}), kNoError);
    const std::string before = text(training.buffer(), "ORD:NAME");
    std::vector<Position> straight;
    bool inBuffer = true;
    ASSERT_EQ(bare.readToEnd([&] {
      straight.push_back(bare.position().primary);
      const auto a = std::find_if(added.begin(), added.end(),
                                  [&](const Added& x) { return x.id == bare.position().primary; });
      RecordBuffer& b = training.buffer();
      inBuffer = inBuffer && a != added.end() && text(b, "ORD:NAME") == a->name &&
                 b.date(fieldOf(b, "ORD:FOLLOWUP")) == a->followup;
    }),
              kNoError);
    EXPECT_EQ(straight, want);
    EXPECT_TRUE(inBuffer);
    EXPECT_EQ(text(training.buffer(), "ORD:NAME"), before);
    EXPECT_EQ(training.position(), want[5]);
    EXPECT_EQ(bare.next(), kRecordNotAvailable);
  }
}

TEST_F(ViewTest, AViewToldItsFieldsReadsThoseAndWhatTheFilterNamesAndIsNotWrittenBack) {
  addTraining(1, "Adams, Ann", "CPR", 0, "Yes");
  training.buffer().setMemo(dict::ord::NOTES_MEMO, "a note");
  ASSERT_EQ(training.put(), kNoError);
  addTraining(2, "Brown, Bob", "First Aid", 0, "No");
  View v(training);
  v.setOrder(training.layout().keyIndex("ORD:namekey"));
  v.setFields({training.layout().fieldNumber("ORD:NAME")});
  ASSERT_EQ(v.setFilter("ord:active = 'Yes'", scope), kNoError);
  ASSERT_EQ(v.open(), kNoError);
  ASSERT_EQ(v.next(), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:NAME"), "Adams, Ann");
  EXPECT_EQ(text(training.buffer(), "ORD:ACTIVE"), "Yes");  // the filter's field
  EXPECT_EQ(text(training.buffer(), "ORD:TRANINIG"), "");
  EXPECT_EQ(number(training.buffer(), "ORD:CUSTNUMBER"), 0);
  EXPECT_EQ(training.buffer().memo(dict::ord::NOTES_MEMO), "");
  EXPECT_EQ(v.next(), kRecordNotAvailable);

  // A row read in part would blank the rest of the record: it is refused until read whole.
  const RowPosition first = v.position();
  v.setStart();
  ASSERT_EQ(v.next(), kNoError);
  EXPECT_EQ(training.put(), kRecordChanged);
  ASSERT_EQ(v.reget(first), kNoError);
  EXPECT_EQ(text(training.buffer(), "ORD:TRANINIG"), "CPR");
  EXPECT_EQ(training.buffer().memo(dict::ord::NOTES_MEMO), "a note");
  EXPECT_EQ(training.put(), kNoError);
}

// A filter made only of `field = constant` terms is left to SQLite's bound conditions, but
// only where SQLite's answer is the filter's: a value the file holds and the buffer cannot
// (another tool wrote it) must still be refused as the buffer holds it.
TEST_F(ViewTest, AFilterLeftToSQLiteSeesValuesAsTheBufferHoldsThem) {
  addTraining(1, "Adams, Ann", "CPR", 0);
  addTraining(5, "Brown, Bob", "CPR", 0);
  addTraining(2, "Clark, Cy", "CPR", 0);
  addTraining(3, "Dunn, Di", "CPR", 0);
  addTraining(4, "Evans, Eve", "CPR", 0, "No");
  // A LONG beyond 32 bits, a BYTE beyond 8 and a text longer than its field (6 bytes).
  ASSERT_EQ(sqlite3_exec(training.connection(),
                         "UPDATE ORDERS SET CUSTNUMBER = 4294967297 WHERE NAME = 'Brown, Bob';"
                         "UPDATE ORDERS SET ORDERSHIPPED = 257 WHERE NAME = 'Clark, Cy';"
                         "UPDATE ORDERS SET ACTIVE = 'Yes, very much' WHERE NAME = 'Dunn, Di';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"ORD:CUSTNUMBER = 1", {"Adams, Ann"}},
      {"ORD:CUSTNUMBER = 4294967297", {}},  // the buffer holds 1
      {"ORD:ORDERSHIPPED = 257", {}},       // the buffer holds 1
      {"ORD:ACTIVE = 'Yes, very much'", {}},
      {"ORD:ACTIVE = 'Yes'", {"Adams, Ann", "Brown, Bob", "Clark, Cy"}},
  };
  for (const Case& c : cases) {
    View v(training);
    v.setOrder(keyOf(training, "ORD:namekey"));
    ASSERT_EQ(v.setFilter(c.filter, scope), kNoError) << c.filter;
    ASSERT_EQ(v.open(), kNoError);
    EXPECT_EQ(readAll(v, training, "ORD:NAME"), c.names) << c.filter;
  }
}

// A filter that compares numbers of the view's files is left to SQLite as a condition of the
// join: an unmatched record compares with the cleared fields, and a number the file holds
// beyond what the buffer keeps compares as the buffer holds it.
TEST_F(ViewTest, AFilterComparingNumbersOfBothFilesPassesTheRowsItWouldPass) {
  addMember(1, "Adams", "Yes");
  addMember(2, "Brown", "Yes");
  addTraining(1, "Adams, Ann", "CPR", 0);
  addTraining(2, "Brown, Bob", "CPR", 0, "No");
  addTraining(7, "Orphan, Olga", "CPR", 0);  // member 7 does not exist
  addTraining(0, "Nobody", "CPR", 0);        // member 0 is in no key
  // Each order number is its member's number; Ann's is held beyond 32 bits and reads as 1.
  ASSERT_EQ(sqlite3_exec(training.connection(),
                         "UPDATE ORDERS SET ORDERNUMBER = CUSTNUMBER;"
                         "UPDATE ORDERS SET ORDERNUMBER = 4294967297 WHERE NAME = 'Adams, Ann';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"ORD:CUSTNUMBER <> CUS:CUSTNUMBER", {"Orphan, Olga"}},
      {"ORD:CUSTNUMBER = CUS:CUSTNUMBER", {"Adams, Ann", "Brown, Bob", "Nobody"}},
      {"(CUS:CustNumber = ORD:CUSTNUMBER and ord:active = 'Yes')", {"Adams, Ann", "Nobody"}},
      {"ORD:ORDERNUMBER = ORD:CUSTNUMBER", {"Adams, Ann", "Brown, Bob", "Nobody", "Orphan, Olga"}},
      {"ORD:ORDERNUMBER <> ORD:CUSTNUMBER", {}},
  };
  for (const Case& c : cases) {
    View v(training);
    joinTrainingToMembers(v);
    v.setOrder(keyOf(training, "ORD:namekey"));
    ASSERT_EQ(v.setFilter(c.filter, scope), kNoError) << c.filter;
    ASSERT_EQ(v.open(), kNoError);
    EXPECT_EQ(readAll(v, training, "ORD:NAME"), c.names) << c.filter;
  }
}

// Rows are decoded into slots that are used again from chunk to chunk, over the texts of
// longer rows, and their memos handed to the buffer: every row must come with its own texts
// and memos, and a memo the view does not read must come empty whatever the buffer held.
TEST_F(ViewTest, EveryRowComesWithItsOwnTextsAndMemosAcrossChunks) {
  std::vector<std::string> names, notes;
  for (int i = 0; i < 120; ++i) {
    auto& b = training.buffer();
    b.clear();
    setNumber(b, "ORD:CUSTNUMBER", i);
    names.push_back("N" + std::to_string(1000 + i) + std::string(i % 5 * 3, '-'));
    setText(b, "ORD:NAME", names.back());
    notes.push_back(i % 3 == 0 ? "note " + std::to_string(i) : "");
    b.setMemo(dict::ord::NOTES_MEMO, notes.back());
    b.setMemo(dict::ord::ORDERNOTE_MEMO, i % 2 ? "order note" : "");
    ASSERT_EQ(training.add(), kNoError);
  }
  for (const bool partial : {false, true}) {
    SCOPED_TRACE(partial ? "the list's fields and notes" : "whole records");
    View v(training);
    v.setOrder(keyOf(training, "ORD:namekey"));
    if (partial) v.setFields({fieldOf(training.buffer(), "ORD:NAME")}, {dict::ord::NOTES_MEMO});
    ASSERT_EQ(v.setFilter("ORD:followup = ''", scope), kNoError);
    ASSERT_EQ(v.open(), kNoError);
    training.buffer().setMemo(dict::ord::ORDERNOTE_MEMO, "left in the buffer");
    for (int i = 0; i < 120; ++i) {
      ASSERT_EQ(v.next(), kNoError);
      EXPECT_EQ(text(training.buffer(), "ORD:NAME"), names[i]) << i;
      EXPECT_EQ(training.buffer().memo(dict::ord::NOTES_MEMO), notes[i]) << i;
      EXPECT_EQ(training.buffer().memo(dict::ord::ORDERNOTE_MEMO),
                !partial && i % 2 ? "order note" : "")
          << i;
    }
    EXPECT_EQ(v.next(), kRecordNotAvailable);
  }
}

}  // namespace

namespace {

TEST_F(ViewTest, AJoinedViewWithAnAppendedOrderReadsAcrossChunksInBothDirections) {
  const char* teams[] = {"north", "South", "EAST"};
  for (int m = 1; m <= 10; ++m) addMember(m, "M" + std::to_string(m), "Yes", teams[m % 3]);
  struct Row {
    std::string name, team;
    Position training, member;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 150; ++i) {
    const int member = i % 12 + 1;  // 11 and 12 are no members: their rows keep a blank team
    addTraining(member, "N" + std::to_string(i % 7), "Course " + std::to_string(i),
                i % 10 == 0 ? rt::dayNumber(2024, 1, 1) : 0);
    if (i % 10 == 0) continue;  // completed: the filter leaves it out
    Position memberPos = 0;
    std::string team;
    if (member <= 10) {
      members.buffer().clear();
      setNumber(members.buffer(), "CUS:CUSTNUMBER", member);
      EXPECT_EQ(members.get(keyOf(members, "CUS:KeyCustNumber")), kNoError);
      memberPos = members.position();
      team = rt::foldKey(teams[member % 3]);
    }
    rows.push_back({"N" + std::to_string(i % 7), team, training.position(), memberPos});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::tie(a.name, a.team, a.training) < std::tie(b.name, b.team, b.training);
  });
  std::vector<std::pair<Position, Position>> want;
  for (const Row& r : rows) want.emplace_back(r.training, r.member);

  View v(training);
  joinTrainingToMembers(v);
  v.setOrder(keyOf(training, "ORD:namekey"));
  ASSERT_EQ(v.appendOrder("+CUS:Team"), kNoError);
  ASSERT_EQ(v.setFilter("ORD:followup = ''", scope), kNoError);
  ASSERT_EQ(v.open(), kNoError);
  auto read = [&](bool forward) {
    std::vector<std::pair<Position, Position>> out;
    while ((forward ? v.next() : v.previous()) == kNoError)
      out.emplace_back(v.position().primary, v.position().secondary);
    return out;
  };
  EXPECT_EQ(read(true), want);
  EXPECT_EQ(read(false), decltype(want)(want.rbegin(), want.rend()));
  v.setStart();
  for (int i = 0; i < 70; ++i) ASSERT_EQ(v.next(), kNoError);
  ASSERT_EQ(v.previous(), kNoError);
  EXPECT_EQ(v.position().primary, want[68].first);
  EXPECT_EQ(read(true), decltype(want)(want.begin() + 69, want.end()));
}

// Members numbered 0 are not in CUS:KeyCustNumber (an optional key), so a join through it finds
// none of them: a training record of member 0 shows once, with its member fields cleared, however
// many such members there are.
TEST_F(ViewTest, AJoinThroughAnOptionalKeyFindsNoRecordOutsideTheKey) {
  addMember(0, "Unnumbered", "Yes");
  addMember(0, "Unnumbered too", "Yes");
  addMember(1, "Adams", "Yes");
  addTraining(0, "Nobody", "First Aid", 0);
  addTraining(1, "Adams, Ann", "CPR", 0);
  View v(training);
  joinTrainingToMembers(v);
  v.setOrder(keyOf(training, "ORD:namekey"));
  ASSERT_EQ(v.open(), kNoError);
  std::vector<std::pair<std::string, std::string>> rows;
  while (v.next() == kNoError)
    rows.emplace_back(text(training.buffer(), "ORD:NAME"), text(members.buffer(), "CUS:LASTNAME"));
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Adams, Ann", "Adams"},
                                                                    {"Nobody", ""}}));
}

}  // namespace

namespace {

// A filter comparing a text field with a field of another file's record (the exercise whose
// participations a list shows) reads the linked rows through the key that leads with the field.
// The record is read when each read starts: the view follows it from read to read, the texts
// compare exactly (case and all) while the key ignores case, and whatever order the view reads
// in, the rows come as the filter and the order would give them, across chunks both ways, read
// with or without their order values and straight through as a list fills.
class ViewLinkTest : public ViewTest {
 protected:
  struct Added {
    Position id;
    std::string exercise, name;
    int date;
  };

  void SetUp() override {
    ViewTest::SetUp();
    // Names and dates repeat, so runs of equal order values cross the chunks.
    const char* exercises[] = {"Drill A", "drill a", "Drill B", "Drill AB", ""};
    const int first = rt::dayNumber(2023, 5, 1);
    for (int i = 0; i < 600; ++i) {
      auto& b = participations.buffer();
      b.clear();
      const std::string exercise = exercises[i % 7 < 4 ? i % 7 : (i % 7 == 4 ? 0 : 4)];
      const std::string name = (i % 3 ? "Smith " : "SMITH ") + std::to_string(i % 11);
      setText(b, "PAT:EXNAME", exercise);
      setText(b, "PAT:NAME", name);
      setDate(b, "PAT:DATE", first + i % 5);
      ASSERT_EQ(participations.add(), kNoError);
      added.push_back({participations.position(), exercise, name, first + i % 5});
    }
  }

  // The rows of `exercise` passing `keep`, in the order of `key`'s components (folded texts)
  // and then their positions.
  std::vector<Position> expected(const std::string& exercise, const std::string& key,
                                 bool (*keep)(const Added&)) const {
    std::vector<const Added*> rows;
    for (const Added& a : added)
      if (a.exercise == exercise && keep(a)) rows.push_back(&a);
    auto order = [&](const Added* a) {
      if (key == "Pat:keyfirstname") return std::make_tuple(rt::foldKey(a->name), a->date, a->id);
      if (key == "Pat:keynames")  // the exercise's name, then the participant's
        return std::make_tuple(rt::foldKey(a->exercise + " " + a->name), 0, a->id);
      return std::make_tuple(std::string(), a->date, a->id);  // Pat:keydate
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Added* x, const Added* y) { return order(x) < order(y); });
    std::vector<Position> out;
    for (const Added* a : rows) out.push_back(a->id);
    return out;
  }

  std::vector<Added> added;
  RecordBuffer exercise{dict::layoutOf(dict::FileId::Exercise)};
  RecordScope linkedScope{{&participations.buffer(), &exercise}};
};

TEST_F(ViewLinkTest, ALinkReadsTheLinkedRowsInTheViewsOrderFollowingTheRecord) {
  struct Case {
    const char* key;
    const char* filter;
    bool (*keep)(const Added&);
  };
  const Case cases[] = {
      // The participant list: by last name and date, the link on another column.
      {"Pat:keyfirstname", "(Pat:exname = Exe:Name)", [](const Added&) { return true; }},
      // The name written the other way round, with a search beside it.
      {"Pat:keyfirstname", "Exe:Name = Pat:exname and INSTRING('H 1', UPPER(PAT:NAME), 1, 1) <> 0",
       [](const Added& a) { return rt::upper(a.name).find("H 1") != std::string::npos; }},
      // The order leads with the linked field itself.
      {"Pat:keynames", "Pat:exname = Exe:Name", [](const Added&) { return true; }},
      // No key goes on in this order: the link is only a condition on the rows read.
      {"Pat:keydate", "Pat:exname = Exe:Name", [](const Added&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.filter);
    View v(participations);
    v.setOrder(keyOf(participations, c.key));
    ASSERT_EQ(v.setFilter(c.filter, linkedScope), kNoError);
    ASSERT_EQ(v.open(), kNoError);
    View bare(participations);
    bare.setRowOrderValues(false);
    bare.setOrder(keyOf(participations, c.key));
    ASSERT_EQ(bare.setFilter(c.filter, linkedScope), kNoError);
    ASSERT_EQ(bare.open(), kNoError);
    // "drill a" is another exercise than "Drill A" (texts compare with case), though the key
    // takes them as one; "Drill AB" begins like "Drill A"; a blank name links the rows saved
    // without an exercise; "Drill C" has none, and neither has "Drill A" followed by a NUL,
    // which compares unlike a blank.
    for (const std::string& name :
         {std::string("Drill A"), std::string("drill a"), std::string("Drill AB"), std::string(),
          std::string("Drill C"), std::string("Drill A\0", 8), std::string("Drill A")}) {
      SCOPED_TRACE(name);
      setText(exercise, "EXE:NAME", name);
      const std::vector<Position> want = expected(name, c.key, c.keep);
      v.setStart();
      std::vector<Position> got;
      while (v.next() == kNoError) got.push_back(v.position().primary);
      EXPECT_EQ(v.lastError().code, kRecordNotAvailable);
      EXPECT_EQ(got, want);
      got.clear();
      while (v.previous() == kNoError) got.push_back(v.position().primary);
      EXPECT_EQ(got, std::vector<Position>(want.rbegin(), want.rend()));
      got.clear();
      ASSERT_EQ(bare.readToEnd([&] { got.push_back(bare.position().primary); }), kNoError);
      EXPECT_EQ(got, want);
      got.clear();
      bare.setStart();
      while (bare.next() == kNoError) got.push_back(bare.position().primary);
      EXPECT_EQ(got, want);
      if (want.size() < 50) continue;
      // Going on from a remembered row and turning round inside a run of equal names.
      v.setStart();
      for (int i = 0; i < 45; ++i) ASSERT_EQ(v.next(), kNoError);
      const RowPosition at = v.position();
      ASSERT_EQ(v.previous(), kNoError);
      EXPECT_EQ(v.position().primary, want[43]);
      v.seek(at);
      got.clear();
      while (v.next() == kNoError) got.push_back(v.position().primary);
      EXPECT_EQ(got, std::vector<Position>(want.begin() + 45, want.end()));
    }
  }
}

}  // namespace
