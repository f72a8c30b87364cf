// The indexed file driver: creating, keys, writes, reads, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/date.h"
#include "runtime/store/view.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

class DataFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  const FileLayout& customers = dict::layoutOf(dict::FileId::Customer);
  const FileLayout& orders = dict::layoutOf(dict::FileId::Orders);
  const FileLayout& exercises = dict::layoutOf(dict::FileId::Exercise);

  // Adds a member with the given last name and number; returns the add's result.
  ErrorCode addMember(DataFile& f, std::string_view last, int number, std::string_view first = "") {
    f.buffer().clear();
    setText(f.buffer(), "CUS:LASTNAME", last);
    setText(f.buffer(), "CUS:FIRSTNAME", first);
    setNumber(f.buffer(), "CUS:CUSTNUMBER", number);
    return f.add();
  }

  // Reads the whole file in a key's order and returns one field of every record.
  std::vector<std::string> inOrder(DataFile& f, std::string_view key, std::string_view field) {
    std::vector<std::string> out;
    EXPECT_EQ(f.set(keyOf(f, key)), kNoError);
    while (f.next() == kNoError) out.push_back(text(f.buffer(), field));
    EXPECT_EQ(f.lastError().code, kRecordNotAvailable);
    return out;
  }
};

TEST_F(DataFileTest, MissingFileIsReportedThenCreatedEmptyWithItsKeys) {
  DataFile f(customers);
  EXPECT_EQ(f.open(OpenMode::ReadWrite), kFileNotFound);
  EXPECT_EQ(f.create(), kNoError);
  EXPECT_TRUE(std::filesystem::exists("CUSTOMER.IXD"));
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  EXPECT_EQ(f.records(), 0);

  // Any SQLite tool can read the file: the table is named like the label and has one index per key.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2("CUSTOMER.IXD", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(
                db,
                "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='CUSTOMER' "
                "AND name LIKE 'CUS:%'",
                -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), customers.keyCount());
  sqlite3_finalize(st);
  sqlite3_close(db);

  // Creating again when the file exists keeps it.
  ASSERT_EQ(addMember(f, "Adams", 1), kNoError);
  DataFile g(customers);
  EXPECT_EQ(g.create(), kNoError);
  ASSERT_EQ(g.open(OpenMode::ReadWrite), kNoError);
  EXPECT_EQ(g.records(), 1);
}

TEST_F(DataFileTest, FieldsAndMemosSurviveTheRoundTrip) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  RecordBuffer& b = f.buffer();
  setText(b, "CUS:TEAM", "Search and Rescue Coordination Team North");  // 40 characters into 12
  setText(b, "CUS:LASTNAME", "Müller");
  setNumber(b, "CUS:CUSTNUMBER", -7);
  b.setMemo(0, std::string(12000, 'x'));  // more than the memo's 10000
  ASSERT_EQ(f.add(), kNoError);
  const Position pos = f.position();

  b.clear();
  ASSERT_EQ(f.getPosition(pos), kNoError);
  EXPECT_EQ(text(b, "CUS:TEAM"), "Search and R");
  EXPECT_EQ(text(b, "CUS:LASTNAME"), "Müller");
  EXPECT_EQ(number(b, "CUS:CUSTNUMBER"), -7);
  EXPECT_EQ(b.memo(0).size(), 10000u);

  DataFile o(orders);
  ASSERT_EQ(openOrCreate(o), kNoError);
  const int day = rt::dayNumber(2024, 2, 29);
  setDate(o.buffer(), "ORD:FOLLOWUP", day);
  setNumber(o.buffer(), "ORD:ORDERDATE", day);
  setNumber(o.buffer(), "ORD:ORDERSHIPPED", 300);  // a BYTE keeps its low 8 bits
  ASSERT_EQ(o.add(), kNoError);
  o.buffer().clear();
  ASSERT_EQ(o.getPosition(o.position()), kNoError);
  EXPECT_EQ(o.buffer().date(fieldOf(o.buffer(), "ORD:FOLLOWUP")), day);
  EXPECT_EQ(number(o.buffer(), "ORD:ORDERDATE"), day);
  EXPECT_EQ(number(o.buffer(), "ORD:ORDERSHIPPED"), 300 % 256);

  // A day past what a date field can hold is no date, never another date.
  setDate(o.buffer(), "ORD:FOLLOWUP", rt::dayNumber(9999, 12, 31) + 1);
  EXPECT_EQ(o.buffer().date(fieldOf(o.buffer(), "ORD:FOLLOWUP")), 0);
  EXPECT_TRUE(o.buffer().isBlank(fieldOf(o.buffer(), "ORD:FOLLOWUP")));
}

TEST_F(DataFileTest, RebuildingKeysKeepsVersionsAndReservations) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  ASSERT_EQ(addMember(f, "Kept", 1), kNoError);
  const Position kept = f.position();
  f.buffer().clear();
  setNumber(f.buffer(), "CUS:CUSTNUMBER", 2);
  ASSERT_EQ(f.add(/*reserve=*/true), kNoError);
  ASSERT_EQ(f.getPosition(kept), kNoError);  // read before the rebuild

  DataFile other(customers);
  ASSERT_EQ(other.open(OpenMode::ReadWrite), kNoError);
  ASSERT_EQ(other.rebuildKeys(), kNoError);

  // The record read before can still be changed, and the reservation stays out of views.
  setText(f.buffer(), "CUS:FIRSTNAME", "Ann");
  EXPECT_EQ(f.put(), kNoError);
  EXPECT_EQ(f.records(), 2);
  rt::store::View v(f);
  ASSERT_EQ(v.open(), kNoError);
  int rows = 0;
  while (v.next() == kNoError) ++rows;
  EXPECT_EQ(rows, 1);
}

TEST_F(DataFileTest, KeysIgnoreCaseAndKeepDuplicatesInTheOrderAdded) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  ASSERT_EQ(addMember(f, "Zed", 1, "first"), kNoError);
  ASSERT_EQ(addMember(f, "smith", 2, "lower"), kNoError);
  ASSERT_EQ(addMember(f, "Adams", 3), kNoError);
  ASSERT_EQ(addMember(f, "Smith", 4, "upper"), kNoError);
  ASSERT_EQ(addMember(f, "émile", 5), kNoError);
  ASSERT_EQ(addMember(f, "Ébert", 6), kNoError);

  EXPECT_EQ(inOrder(f, "CUS:keyfirstname", "CUS:LASTNAME"),
            (std::vector<std::string>{"Adams", "émile", "Ébert", "Zed", "smith", "Smith"}));
  // CUS:ACTIVEKEY is (ACTIVEMEMBER, LASTNAME): all blank active flags, so by last name; the
  // two Smiths stay in the order they were added, accented initials sort after Z.
  EXPECT_EQ(inOrder(f, "CUS:ACTIVEKEY", "CUS:LASTNAME"),
            (std::vector<std::string>{"Adams", "smith", "Smith", "Zed", "Ébert", "émile"}));

  // A look-up by key matches without regard to case, accented letters too.
  f.buffer().clear();
  setText(f.buffer(), "CUS:LASTNAME", "SMITH");
  const int byName = keyOf(f, "CUS:ACTIVEKEY");
  ASSERT_EQ(f.get(byName), kNoError);
  EXPECT_EQ(text(f.buffer(), "CUS:FIRSTNAME"), "lower");
  f.buffer().clear();
  setText(f.buffer(), "CUS:LASTNAME", "ÉMILE");
  ASSERT_EQ(f.get(byName), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 5);
  f.buffer().clear();
  setText(f.buffer(), "CUS:LASTNAME", "Nobody");
  EXPECT_EQ(f.get(byName), kRecordNotFound);
}

TEST_F(DataFileTest, UniqueKeyRefusesASecondValueWhateverItsCase) {
  DataFile f(exercises);
  ASSERT_EQ(openOrCreate(f), kNoError);
  setText(f.buffer(), "EXE:NAME", "Night Drill");
  ASSERT_EQ(f.add(), kNoError);
  f.buffer().clear();
  setText(f.buffer(), "EXE:NAME", "NIGHT DRILL");
  EXPECT_EQ(f.add(), kDuplicateKey);
  EXPECT_EQ(f.lastError().errorTextWithCode(), "Creating Duplicate Key (40)");
  EXPECT_EQ(f.duplicateKey(0), keyOf(f, "Exe:keyname"));
  EXPECT_EQ(f.records(), 1);

  // Changing another record to the taken name is refused the same way.
  setText(f.buffer(), "EXE:NAME", "Day Drill");
  ASSERT_EQ(f.add(), kNoError);
  setText(f.buffer(), "EXE:NAME", "night drill");
  EXPECT_EQ(f.put(), kDuplicateKey);
  EXPECT_EQ(f.duplicateKey(f.position()), keyOf(f, "Exe:keyname"));
}

TEST_F(DataFileTest, OptionalKeysLeaveOutBlankRecords) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  ASSERT_EQ(addMember(f, "Nought", 0), kNoError);
  ASSERT_EQ(addMember(f, "One", 1), kNoError);
  // A second member with number 0 does not clash in the unique optional key.
  ASSERT_EQ(addMember(f, "Nought Again", 0), kNoError);
  EXPECT_EQ(addMember(f, "One Again", 1), kDuplicateKey);

  EXPECT_EQ(inOrder(f, "CUS:KeyCustNumber", "CUS:LASTNAME"), (std::vector<std::string>{"One"}));
  EXPECT_EQ(inOrder(f, "CUS:keylastname", "CUS:LASTNAME").size(), 3u);

  f.buffer().clear();
  setNumber(f.buffer(), "CUS:CUSTNUMBER", 0);
  EXPECT_EQ(f.get(keyOf(f, "CUS:KeyCustNumber")), kRecordNotFound);
}

TEST_F(DataFileTest, NoDateIsTheLowestValueOfADateKey) {
  DataFile f(orders);
  ASSERT_EQ(openOrCreate(f), kNoError);
  const struct {
    const char* name;
    int day;
  } rows[] = {
      {"Late", rt::dayNumber(2024, 5, 1)}, {"Open", 0}, {"Early", rt::dayNumber(1999, 1, 1)}};
  for (const auto& r : rows) {
    f.buffer().clear();
    setText(f.buffer(), "ORD:NAME", r.name);
    setDate(f.buffer(), "ORD:FOLLOWUP", r.day);
    ASSERT_EQ(f.add(), kNoError);
  }
  EXPECT_EQ(inOrder(f, "ORD:inactivekey", "ORD:NAME"),
            (std::vector<std::string>{"Open", "Early", "Late"}));
  EXPECT_EQ(inOrder(f, "ORD:followupkey", "ORD:NAME"),
            (std::vector<std::string>{"Open", "Early", "Late"}));
}

TEST_F(DataFileTest, CursorReadsBothWaysFromAKeyValue) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  for (int n : {5, 1, 3, 9}) ASSERT_EQ(addMember(f, "M" + std::to_string(n), n), kNoError);
  const int key = keyOf(f, "CUS:KeyCustNumber");

  // The highest number: from the end of the key, one step back.
  ASSERT_EQ(f.setEnd(key), kNoError);
  ASSERT_EQ(f.previous(), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 9);

  // At a value: forward gives it or the next above, backward it or the next below.
  setNumber(f.buffer(), "CUS:CUSTNUMBER", 4);
  ASSERT_EQ(f.setAt(key), kNoError);
  ASSERT_EQ(f.next(), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 5);
  ASSERT_EQ(f.next(), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 9);
  EXPECT_EQ(f.next(), kRecordNotAvailable);
  ASSERT_EQ(f.previous(), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 9);

  setNumber(f.buffer(), "CUS:CUSTNUMBER", 4);
  ASSERT_EQ(f.setAt(key), kNoError);
  ASSERT_EQ(f.previous(), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 3);
  ASSERT_EQ(f.previous(), kNoError);
  EXPECT_EQ(number(f.buffer(), "CUS:CUSTNUMBER"), 1);
  EXPECT_EQ(f.previous(), kRecordNotAvailable);
}

TEST_F(DataFileTest, SavedStateBringsBackBufferAndPosition) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  for (int n : {1, 2, 3}) ASSERT_EQ(addMember(f, "M" + std::to_string(n), n), kNoError);
  const int key = keyOf(f, "CUS:KeyCustNumber");
  ASSERT_EQ(f.set(key), kNoError);
  ASSERT_EQ(f.next(), kNoError);
  const auto state = f.saveState();
  setNumber(f.buffer(), "CUS:CUSTNUMBER", 3);
  ASSERT_EQ(f.get(key), kNoError);
  f.restoreState(state);
  EXPECT_EQ(text(f.buffer(), "CUS:LASTNAME"), "M1");
  ASSERT_EQ(f.next(), kNoError);
  EXPECT_EQ(text(f.buffer(), "CUS:LASTNAME"), "M2");
}

TEST_F(DataFileTest, AChangeSinceReadIsDetectedAndTheOtherValuesCanBeReadAgain) {
  DataFile mine(customers), theirs(customers);
  ASSERT_EQ(openOrCreate(mine), kNoError);
  ASSERT_EQ(openOrCreate(theirs), kNoError);
  ASSERT_EQ(addMember(mine, "Adams", 1), kNoError);
  const Position pos = mine.position();

  ASSERT_EQ(theirs.getPosition(pos), kNoError);
  setText(theirs.buffer(), "CUS:FIRSTNAME", "Theirs");
  ASSERT_EQ(theirs.put(), kNoError);

  setText(mine.buffer(), "CUS:FIRSTNAME", "Mine");
  EXPECT_EQ(mine.put(), kRecordChanged);
  ASSERT_EQ(mine.getPosition(pos), kNoError);
  EXPECT_EQ(text(mine.buffer(), "CUS:FIRSTNAME"), "Theirs");
  // Read again, the record can be changed.
  setText(mine.buffer(), "CUS:FIRSTNAME", "Mine");
  EXPECT_EQ(mine.put(), kNoError);

  // A record deleted meanwhile is not found, neither for a change nor a read.
  ASSERT_EQ(theirs.getPosition(pos), kNoError);
  ASSERT_EQ(theirs.erase(), kNoError);
  EXPECT_EQ(mine.put(), kRecordNotFound);
  EXPECT_EQ(mine.getPosition(pos), kRecordNotFound);
}

TEST_F(DataFileTest, TransactionsCommitOrRollBack) {
  DataFile f(customers);
  ASSERT_EQ(openOrCreate(f), kNoError);
  ASSERT_EQ(f.begin(2), kNoError);
  ASSERT_EQ(addMember(f, "Gone", 1), kNoError);
  f.rollback();
  EXPECT_EQ(f.records(), 0);

  ASSERT_EQ(f.begin(2), kNoError);
  ASSERT_EQ(addMember(f, "Kept", 1), kNoError);
  ASSERT_EQ(f.commit(), kNoError);
  EXPECT_EQ(f.records(), 1);

  // While one connection holds the write transaction another cannot start one.
  DataFile other(customers);
  ASSERT_EQ(openOrCreate(other), kNoError);
  ASSERT_EQ(f.begin(2), kNoError);
  EXPECT_EQ(other.begin(1), kTransactionFailed);
  ASSERT_EQ(f.commit(), kNoError);
  EXPECT_EQ(other.begin(1), kNoError);
  EXPECT_EQ(other.commit(), kNoError);
}

TEST_F(DataFileTest, OperationsOnAClosedFileSayNotOpen) {
  DataFile f(customers);
  EXPECT_EQ(f.add(), kFileNotOpen);
  EXPECT_EQ(f.next(), kFileNotOpen);
  EXPECT_EQ(f.begin(1), kFileNotOpen);
}

}  // namespace
