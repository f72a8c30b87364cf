// The indexes that carry a key's shown fields: made with a new file, given to a file an earlier
// version wrote when it is opened for writing (never when opened for reading), made again when
// a tool changed one, and made safely while other programs read and open the file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/store/datafile.h"
#include "runtime/store/view.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

namespace ord = dict::ord;

const FileLayout& trainingLayout() { return dict::layoutOf(dict::FileId::Orders); }

int runSql(const char* sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2("ORDERS.IXD", &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// The text an index of the file was made with, empty when the file has none of that name.
std::string indexSql(const std::string& name) {
  sqlite3* db = nullptr;
  std::string sql;
  if (sqlite3_open_v2("ORDERS.IXD", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?1", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return sql;
}

std::string integrity() {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2("ORDERS.IXD", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

class CarryingIndexTest : public ::testing::Test {
 protected:
  // ORDERS.IXD with `count` training records of few names (many share one, and only their
  // positions order them), as this version makes it, and closed again.
  void makeTrainingFile(int count) {
    DataFile f(trainingLayout());
    ASSERT_EQ(openOrCreate(f), kNoError);
    ASSERT_EQ(f.begin(10), kNoError);
    for (int i = 0; i < count; ++i) {
      RecordBuffer& b = f.buffer();
      b.clear();
      setText(b, "ORD:NAME", i % 5 == 0 ? "Cole, Ann" : "Name " + std::to_string(i % 97));
      setText(b, "ORD:TRANINIG", "CPR");
      setNumber(b, "ORD:CUSTNUMBER", i + 1);
      setText(b, "ORD:ACTIVE", i % 3 ? "Yes" : "No");
      if (i % 7 == 0) b.setMemo(ord::NOTES_MEMO, "note " + std::to_string(i));
      ASSERT_EQ(f.add(), kNoError);
    }
    ASSERT_EQ(f.commit(), kNoError);
  }

  // Every training record in name order through a view: its position, name and notes. With
  // `listFields` only what the hub's training list reads, which the carrying index covers.
  static std::vector<std::string> readInNameOrder(DataFile& f, bool listFields) {
    View v(f);
    v.setOrder(ord::namekey);
    if (listFields)
      v.setFields({ord::NAME, ord::FOLLOWUP, ord::TRANINIG, ord::INSTRUCTOR, ord::CUSTNUMBER,
                   ord::FOLLOWUPCOMPLETE, ord::ACTIVE},
                  {ord::NOTES_MEMO});
    EXPECT_EQ(v.open(), kNoError);
    std::vector<std::string> rows;
    while (v.next() == kNoError)
      rows.push_back(std::to_string(v.position().primary) + " " + text(f.buffer(), "ORD:NAME") +
                     " " + f.buffer().memo(ord::NOTES_MEMO));
    EXPECT_EQ(v.lastError().code, kRecordNotAvailable);
    return rows;
  }

  TempDir dir;
  const std::string name = "_ORD:NAMEKEY";
  const std::string wanted = Schema(trainingLayout()).createCarryingIndexSql(ord::namekey);
};

TEST_F(CarryingIndexTest, AFileGetsItsCarryingIndexWhenOpenedForWritingAndNeverForReading) {
  makeTrainingFile(300);
  ASSERT_EQ(indexSql(name), wanted) << "a new file has it";
  std::vector<std::string> expected;
  {
    DataFile f(trainingLayout());
    ASSERT_EQ(f.open(OpenMode::ReadOnly), kNoError);
    expected = readInNameOrder(f, false);
    ASSERT_EQ(expected.size(), 300u);
    EXPECT_EQ(readInNameOrder(f, true), expected) << "read through the carrying index";
  }

  // As an earlier version left the file, or a tool changed the index.
  for (const char* change :
       {"DROP INDEX \"_ORD:NAMEKEY\"",
        "DROP INDEX \"_ORD:NAMEKEY\"; CREATE INDEX \"_ORD:NAMEKEY\" ON ORDERS (\"NAME\")"}) {
    ASSERT_EQ(runSql(change), SQLITE_OK) << change;
    const std::string changed = indexSql(name);
    {
      DataFile f(trainingLayout());
      ASSERT_EQ(f.open(OpenMode::ReadOnly), kNoError) << change;
      EXPECT_EQ(readInNameOrder(f, true), expected) << change;
      EXPECT_EQ(readInNameOrder(f, false), expected) << change;
    }
    EXPECT_EQ(indexSql(name), changed) << "a reading program changes nothing";
    DataFile f(trainingLayout());
    ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError) << change;
    EXPECT_EQ(indexSql(name), wanted) << change;
    EXPECT_EQ(readInNameOrder(f, true), expected) << change;
  }
  EXPECT_EQ(integrity(), "ok");

  // Rebuilding the keys makes it again with them, and writes keep it up to date.
  DataFile f(trainingLayout());
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  ASSERT_EQ(f.rebuildKeys(), kNoError);
  EXPECT_EQ(indexSql(name), wanted);
  ASSERT_EQ(f.getPosition(1), kNoError);
  setText(f.buffer(), "ORD:NAME", "Adams, Zoe");
  f.buffer().setMemo(ord::NOTES_MEMO, "changed");
  ASSERT_EQ(f.put(), kNoError);
  const std::vector<std::string> rows = readInNameOrder(f, true);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "1 Adams, Zoe changed");
  EXPECT_EQ(rows, readInNameOrder(f, false));
  EXPECT_EQ(integrity(), "ok");
}

// Another program keeps reading the file while this one makes the index (the log lets a writer
// go on beside readers), and programs that open an old file at the same moment all open it,
// the index made once.
TEST_F(CarryingIndexTest, IsMadeWhileOtherProgramsReadAndOpenTheFile) {
  makeTrainingFile(3000);
  ASSERT_EQ(runSql("DROP INDEX \"_ORD:NAMEKEY\""), SQLITE_OK);

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2("ORDERS.IXD", &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT \"_ID\" FROM ORDERS ORDER BY \"_NAME\", \"_ID\"", -1,
                               &st, nullptr),
            SQLITE_OK);
  int read = 0;
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);  // in the middle of its read
  ++read;

  constexpr int kPrograms = 3;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kPrograms; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      char c = 0;
      if (::read(go[0], &c, 1) != 1) _exit(3);
      DataFile f(trainingLayout());
      if (f.open(OpenMode::ReadWrite) != kNoError) _exit(1);
      View v(f);
      v.setOrder(ord::namekey);
      if (v.open() != kNoError) _exit(2);
      int rows = 0;
      while (v.next() == kNoError) ++rows;
      _exit(rows == 3000 ? 0 : 4);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ASSERT_EQ(::write(go[1], "ggg", kPrograms), kPrograms);  // all at once
  ::close(go[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  while (sqlite3_step(st) == SQLITE_ROW) ++read;
  EXPECT_EQ(read, 3000) << "the reader read on as it began";
  sqlite3_finalize(st);
  sqlite3_close(reader);
  EXPECT_EQ(indexSql(name), wanted);
  EXPECT_EQ(integrity(), "ok");
}

// Another program writing the file keeps it past the short wait: the open goes on without
// the index, which the next open makes.
TEST_F(CarryingIndexTest, AnOpenWhileAnotherProgramWritesGoesOnWithoutIt) {
  makeTrainingFile(50);
  ASSERT_EQ(runSql("DROP INDEX \"_ORD:NAMEKEY\""), SQLITE_OK);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2("ORDERS.IXD", &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    DataFile f(trainingLayout());
    ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError) << f.lastError().driverText;
    EXPECT_EQ(readInNameOrder(f, true).size(), 50u);
  }
  EXPECT_EQ(indexSql(name), "");
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  DataFile f(trainingLayout());
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  EXPECT_EQ(indexSql(name), wanted);
}

}  // namespace
