// Files on disk that are not what the driver expects: damaged, foreign, empty, with keys
// missing, or write-protected. Each is reported with its error number, never a crash.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/store/record_scope.h"
#include "runtime/store/view.h"
#include "support/records.h"
#include "support/temp_dir.h"

using namespace rt::store;
using namespace testsupport;

namespace {

const FileLayout& trainingLayout() { return dict::layoutOf(dict::FileId::Orders); }

// Runs SQL on a file with SQLite directly, as any other tool could; returns the SQLite result.
int runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  const int closed = sqlite3_close(db);
  return rc == SQLITE_OK ? closed : rc;
}

std::string contentsOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens the file in both modes, expecting it refused as not a data file of the training
// layout, and left exactly as it was: the driver writes nothing into a file it does not own.
void expectRefusedUntouched() {
  const std::string before = contentsOf("ORDERS.IXD");
  for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    DataFile f(trainingLayout());
    EXPECT_EQ(f.open(mode), kInvalidRecordDeclaration);
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.lastError().errorTextWithCode().empty());
  }
  EXPECT_EQ(contentsOf("ORDERS.IXD"), before);
  EXPECT_FALSE(std::filesystem::exists("ORDERS.IXD-wal"));
}

class BadFileTest : public ::testing::Test {
 protected:
  // A training file holding three records, closed again.
  void makeTrainingFile() {
    DataFile f(trainingLayout());
    ASSERT_EQ(openOrCreate(f), kNoError);
    for (const char* name : {"Cole, Ann", "adams, Bob", "Baker, Cy"}) {
      f.buffer().clear();
      setText(f.buffer(), "ORD:NAME", name);
      setText(f.buffer(), "ORD:ACTIVE", "Yes");
      ASSERT_EQ(f.add(), kNoError);
    }
  }

  // The names of the training file in `ORD:namekey` order.
  static std::vector<std::string> namesInOrder(DataFile& f) {
    std::vector<std::string> names;
    EXPECT_EQ(f.set(keyOf(f, "ORD:namekey")), kNoError);
    while (f.next() == kNoError) names.push_back(text(f.buffer(), "ORD:NAME"));
    EXPECT_EQ(f.lastError().code, kRecordNotAvailable);
    return names;
  }

  TempDir dir;
};

// ---- damaged and foreign files ---------------------------------------------------------------

struct DamageCase {
  const char* name;
  // Overwrites the bytes [from, to) of the file with random bytes (to = 0: up to the end), or
  // the whole file with `content`.
  std::size_t from, to;
  const char* content;
};

// A case shows as its name, so that the test's name is the same in every build.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileTest : public BadFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, IsReportedAsNotADataFile) {
  const DamageCase& c = GetParam();
  makeTrainingFile();
  const auto size = std::filesystem::file_size("ORDERS.IXD");
  ASSERT_GT(size, c.from);
  {
    std::fstream out("ORDERS.IXD", std::ios::in | std::ios::out | std::ios::binary);
    if (c.content != nullptr) {
      out.close();
      out.open("ORDERS.IXD", std::ios::out | std::ios::trunc | std::ios::binary);
      out << c.content;
    } else {
      std::mt19937 random(7);
      out.seekp(static_cast<std::streamoff>(c.from));
      for (auto i = c.from; i < (c.to ? c.to : size); ++i) out.put(static_cast<char>(random()));
    }
    ASSERT_TRUE(out.good());
  }
  expectRefusedUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest,
                         ::testing::Values(DamageCase{"AllRandom", 0, 0, nullptr},
                                           DamageCase{"HeaderRandom", 0, 100, nullptr},
                                           DamageCase{"SchemaPageRandom", 100, 4096, nullptr},
                                           DamageCase{"PlainText", 0, 0,
                                                      "ORDERS\nnot a database\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A valid SQLite file whose schema is not this layout's.
struct ForeignCase {
  const char* name;
  std::string sql;
};

// A case shows as its name, so that the test's name is the same in every build.
void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

std::string tableWith(std::vector<std::pair<std::string, std::string>> columns) {
  std::string sql = "CREATE TABLE ORDERS (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i ? ", \"" : "\"") + columns[i].first + "\" " + columns[i].second;
  return sql + ")";
}

std::vector<ForeignCase> foreignCases() {
  const auto columns = Schema(trainingLayout()).expectedColumns();
  auto missing = columns;
  missing.pop_back();
  auto extra = columns;
  extra.emplace_back("EXTRA", "TEXT");
  auto retyped = columns;
  retyped[3].second = retyped[3].second == "TEXT" ? "INTEGER" : "TEXT";
  auto renamed = columns;
  renamed[4].first += "X";
  return {
      {"NoTables", "PRAGMA user_version = 1"},
      {"OtherTable", "CREATE TABLE CUSTOMER (x INTEGER)"},
      {"RightNameOtherColumns", "CREATE TABLE ORDERS (a TEXT, b INTEGER)"},
      {"ColumnMissing", tableWith(missing)},
      {"ColumnExtra", tableWith(extra)},
      {"ColumnRetyped", tableWith(retyped)},
      {"ColumnRenamed", tableWith(renamed)},
      {"ViewOfThatName", "CREATE TABLE T (x); CREATE VIEW ORDERS AS SELECT * FROM T"},
  };
}

class ForeignFileTest : public BadFileTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFileTest, IsReportedAsNotADataFileOfThisLayout) {
  ASSERT_EQ(runSql("ORDERS.IXD", GetParam().sql), SQLITE_OK);
  expectRefusedUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignFileTest, ::testing::ValuesIn(foreignCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadFileTest, AnEmptyFileIsNotADataFile) {
  { std::ofstream("ORDERS.IXD"); }
  ASSERT_EQ(std::filesystem::file_size("ORDERS.IXD"), 0u);
  expectRefusedUntouched();
}

TEST_F(BadFileTest, AFileShorterThanItsHeaderSaysIsRefusedAtOpen) {
  makeTrainingFile();
  const auto size = std::filesystem::file_size("ORDERS.IXD");
  std::filesystem::resize_file("ORDERS.IXD", size - 4096);
  expectRefusedUntouched();
  std::filesystem::resize_file("ORDERS.IXD", size - 4096 - 100);
  expectRefusedUntouched();
}

// Pages overwritten in the middle of a file pass the checks at open. The first read that meets
// them says so, and from then on nothing is written to the file in this session, on any
// connection: a write would spread the damage.
TEST_F(BadFileTest, DamageInTheMiddleIsReportedByTheReadThatMeetsItAndStopsWrites) {
  {
    DataFile f(trainingLayout());
    ASSERT_EQ(openOrCreate(f), kNoError);
    ASSERT_EQ(f.begin(2), kNoError);
    for (int i = 0; i < 3000; ++i) {
      f.buffer().clear();
      setText(f.buffer(), "ORD:NAME", "Member " + std::to_string(i));
      setText(f.buffer(), "ORD:TRANINIG", "Course " + std::to_string(i) + std::string(40, 'x'));
      ASSERT_EQ(f.add(), kNoError);
    }
    ASSERT_EQ(f.commit(), kNoError);
  }
  const auto size = std::filesystem::file_size("ORDERS.IXD");
  {
    std::fstream out("ORDERS.IXD", std::ios::in | std::ios::out | std::ios::binary);
    std::mt19937 random(11);
    out.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
    for (int i = 0; i < 4 * 4096; ++i) out.put(static_cast<char>(random()));
    ASSERT_TRUE(out.good());
  }
  DataFile f(trainingLayout());
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  ErrorCode code = f.set(-1);
  while (code == kNoError) code = f.next();
  ASSERT_EQ(code, kInvalidRecordDeclaration);
  EXPECT_NE(f.lastError().errorTextWithCode().find("malformed"), std::string::npos)
      << f.lastError().errorTextWithCode();

  const std::string before = contentsOf("ORDERS.IXD");
  f.buffer().clear();
  EXPECT_EQ(f.add(), kInvalidRecordDeclaration);
  EXPECT_NE(f.lastError().driverText.find("damaged"), std::string::npos);
  DataFile other(trainingLayout());
  EXPECT_EQ(other.open(OpenMode::ReadWrite), kAccessDenied);
  ASSERT_EQ(other.open(OpenMode::ReadOnly), kNoError);
  f.close();
  EXPECT_EQ(contentsOf("ORDERS.IXD"), before);
}

// A tool that wrote NULL where the driver keeps a text, its folded twin or a memo: the record
// reads with that text blank and that memo empty, by key, in key order and through a view.
TEST_F(BadFileTest, ANullTextOrMemoReadsBlank) {
  makeTrainingFile();
  {
    DataFile f(trainingLayout());
    ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
    setText(f.buffer(), "ORD:NAME", "Cole, Ann");
    ASSERT_EQ(f.get(keyOf(f, "ORD:namekey")), kNoError);
    f.buffer().setMemo(trainingLayout().memoIndex("ORD:NOTES"), "Needs a refresher");
    ASSERT_EQ(f.put(), kNoError);
  }
  // The columns' NOT NULL taken out of the file's own description, as a careless tool might.
  ASSERT_EQ(runSql("ORDERS.IXD",
                   "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, "
                   "'NOT NULL', '') WHERE name = 'ORDERS'; PRAGMA writable_schema=OFF;"),
            SQLITE_OK);
  ASSERT_EQ(runSql("ORDERS.IXD",
                   "UPDATE ORDERS SET \"NAME\" = NULL, \"_NAME\" = NULL, \"NOTES\" = NULL, "
                   "\"TRANINIG\" = NULL WHERE \"_NAME\" = 'COLE, ANN'"),
            SQLITE_OK);

  DataFile f(trainingLayout());
  ASSERT_EQ(f.open(OpenMode::ReadOnly), kNoError);
  const int notes = trainingLayout().memoIndex("ORD:NOTES");
  auto expectBlank = [&](const char* how) {
    EXPECT_EQ(text(f.buffer(), "ORD:NAME"), "") << how;
    EXPECT_EQ(text(f.buffer(), "ORD:TRANINIG"), "") << how;
    EXPECT_EQ(f.buffer().memo(notes), "") << how;
  };
  ASSERT_EQ(f.getPosition(1), kNoError);
  expectBlank("by position");
  // Blank sorts first.
  ASSERT_EQ(f.set(keyOf(f, "ORD:namekey")), kNoError);
  ASSERT_EQ(f.next(), kNoError);
  expectBlank("in key order");
  View view(f);
  view.setOrder(keyOf(f, "ORD:namekey"));
  ASSERT_EQ(view.open(), kNoError);
  f.buffer().setText(trainingLayout().fieldNumber("ORD:NAME"), "left over");
  ASSERT_EQ(view.next(), kNoError);
  expectBlank("through a view");
}

// ---- keys ----------------------------------------------------------------------------------

struct KeyDamageCase {
  const char* name;
  const char* sql;
};

// A case shows as its name, so that the test's name is the same in every build.
void PrintTo(const KeyDamageCase& c, std::ostream* os) { *os << c.name; }

class KeyDamageTest : public BadFileTest, public ::testing::WithParamInterface<KeyDamageCase> {};

TEST_P(KeyDamageTest, KeysNeedRebuildingThenWorkAgain) {
  makeTrainingFile();
  ASSERT_EQ(runSql("ORDERS.IXD", GetParam().sql), SQLITE_OK);

  DataFile f(trainingLayout());
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kKeysNeedRebuilding);
  EXPECT_NE(f.lastError().driverText.find("ORD:namekey"), std::string::npos)
      << f.lastError().driverText;
  ASSERT_EQ(f.rebuildKeys(), kNoError) << f.lastError().driverText;
  f.close();
  ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError);
  // "Adams" was changed by the tool without its folded twin; rebuilding made them agree.
  EXPECT_EQ(namesInOrder(f), (std::vector<std::string>{"Baker, Cy", "Cole, Ann", "Zed, Bob"}));
  f.buffer().clear();
  setText(f.buffer(), "ORD:NAME", "ZED, BOB");
  EXPECT_EQ(f.get(keyOf(f, "ORD:namekey")), kNoError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyDamageTest,
    ::testing::Values(KeyDamageCase{"Dropped",
                                    "UPDATE ORDERS SET NAME = 'Zed, Bob' WHERE NAME = 'adams, Bob';"
                                    "DROP INDEX \"ORD:NAMEKEY\""},
                      KeyDamageCase{"Redefined",
                                    "UPDATE ORDERS SET NAME = 'Zed, Bob' WHERE NAME = 'adams, Bob';"
                                    "DROP INDEX \"ORD:NAMEKEY\";"
                                    "CREATE INDEX \"ORD:NAMEKEY\" ON ORDERS (NAME)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- write protection ------------------------------------------------------------------------

// The checks on a write-protected training file of three records; 0 when all pass, else the
// number of the first that failed. Plain return codes, so that a child process can run them.
int readOnlyChecks() {
  DataFile f(trainingLayout());
  if (f.open(OpenMode::ReadWrite) != kAccessDenied) return 1;
  if (f.open(OpenMode::ReadOnly) != kNoError) return 2;
  if (!f.isReadOnly() || f.records() != 3) return 3;
  // Reading by key and through a view works.
  f.buffer().clear();
  f.buffer().setText(trainingLayout().fieldNumber("ORD:NAME"), "COLE, ANN");
  if (f.get(trainingLayout().keyIndex("ORD:namekey")) != kNoError) return 4;
  RecordScope scope{{&f.buffer()}};
  View v(f);
  v.setOrder(trainingLayout().keyIndex("ORD:namekey"));
  if (v.setFilter("ord:active = 'Yes'", scope) != kNoError || v.open() != kNoError) return 5;
  int rows = 0;
  while (v.next() == kNoError) ++rows;
  if (rows != 3 || v.lastError().code != kRecordNotAvailable) return 6;
  v.close();
  // Every write is refused as access denied, and nothing changes.
  if (f.add() != kAccessDenied) return 7;
  if (f.getPosition(v.position().primary) != kNoError) return 8;
  if (f.put() != kAccessDenied) return 9;
  if (f.erase() != kAccessDenied) return 10;
  if (f.records() != 3) return 11;
  return 0;
}

TEST_F(BadFileTest, AWriteProtectedFileOpensForReadingOnly) {
  makeTrainingFile();
  ASSERT_EQ(::chmod("ORDERS.IXD", 0444), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(readOnlyChecks(), 0);
    return;
  }
  // Root writes whatever the permissions say: the checks run as an ordinary user instead.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      _exit(100);
    _exit(readOnlyChecks());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed (100: cannot become nobody)";
}

}  // namespace
