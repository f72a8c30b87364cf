// Data files used by several programs at once: files in a folder on a network share, and
// records a form keeps for itself.
//
// Data files in a folder on a network share: the write-ahead log's shared memory is not shared
// between computers, so there a file keeps a rollback journal, and one that another program
// keeps in the log's mode is read only, with the reason. The share is made by telling the
// driver the folder's file-system type.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dictionary/thread_data.h"
#include "runtime/store/datafile.h"
#include "runtime/store/on_disk.h"
#include "runtime/store/owner.h"
#include "runtime/store/view.h"
#include "support/program.h"
#include "support/records.h"

using namespace rt::store;
using namespace testsupport;

namespace {

constexpr long kNfs = 0x6969;
constexpr long kExt4 = 0xEF53;

std::string journalOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string mode;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return mode;
}

class NetworkShareTest : public ProgramTest {
 protected:
  void TearDown() override {
    setFileSystemTypeProbe(nullptr);
    ProgramTest::TearDown();
  }
  static void onShare(bool share) {
    setFileSystemTypeProbe(share ? [](const std::string&) { return kNfs; }
                                 : [](const std::string&) { return kExt4; });
  }
  // A member written through a file of its own: the write's result.
  static ErrorCode addMember(DataFile& f, int number) {
    f.buffer().clear();
    setNumber(f.buffer(), "CUS:CUSTNUMBER", number);
    setText(f.buffer(), "CUS:LASTNAME", "Cole");
    return f.add();
  }
  // CUSTOMER.IXD with one member, made on the file system the probe says, and closed again.
  void makeMembersFile() {
    DataFile made(customers);
    ASSERT_EQ(made.create(), kNoError);
    ASSERT_EQ(made.open(OpenMode::ReadWrite), kNoError);
    ASSERT_EQ(addMember(made, 1), kNoError);
  }
  // Another program (a plain connection) with the file open; in a read transaction when asked.
  static sqlite3* otherProgram(const char* sql) {
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open_v2("CUSTOMER.IXD", &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    return other;
  }
  const FileLayout& customers = dict::layoutOf(dict::FileId::Customer);
};

TEST_F(NetworkShareTest, FilesKeepARollbackJournalThereAndTheLogElsewhere) {
  struct Case {
    const char* name;
    bool madeOnShare;
    bool usedOnShare;
    const char* journal;
  } cases[] = {
      {"made and used on a share", true, true, "delete"},
      {"made locally, then used on a share", false, true, "delete"},
      {"made locally", false, false, "wal"},
      {"made on a share, then used locally", true, false, "wal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("CUSTOMER.IXD");
    onShare(c.madeOnShare);
    DataFile f(customers);
    ASSERT_EQ(f.create(), kNoError);
    onShare(c.usedOnShare);
    ASSERT_EQ(f.open(OpenMode::ReadWrite), kNoError) << f.lastError().driverText;
    ASSERT_EQ(addMember(f, 1), kNoError);
    EXPECT_EQ(journalOf("CUSTOMER.IXD"), c.journal);
    EXPECT_EQ(std::filesystem::exists("CUSTOMER.IXD-wal"), std::string(c.journal) == "wal");
    f.close();
  }
}

TEST_F(NetworkShareTest, AFileAnotherProgramKeepsInTheLogIsReadOnlyWithTheReason) {
  makeMembersFile();
  // Another program has the file open in the log's mode.
  sqlite3* other = otherProgram("SELECT count(*) FROM CUSTOMER");
  onShare(true);

  DataFile direct(customers);
  EXPECT_EQ(direct.open(OpenMode::ReadWrite), kAccessDenied);
  EXPECT_NE(direct.lastError().driverText.find("network share"), std::string::npos)
      << direct.lastError().driverText;
  EXPECT_EQ(journalOf("CUSTOMER.IXD"), "wal");

  // Through the program's managers: "Access Denied", then the file is read.
  fw::FileAccessManager& members = dict::access(dict::FileId::Customer);
  ASSERT_EQ(members.use(), fw::kDone);
  EXPECT_EQ(members.file().records(), 1);
  EXPECT_TRUE(members.file().isReadOnly());
  const auto shown = takeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Access Denied");

  // Once the other program has let go, the next open writes, with a rollback journal.
  members.close();
  ASSERT_EQ(sqlite3_close(other), SQLITE_OK);
  DataFile later(customers);
  ASSERT_EQ(later.open(OpenMode::ReadWrite), kNoError) << later.lastError().driverText;
  EXPECT_EQ(addMember(later, 2), kNoError);
  EXPECT_EQ(journalOf("CUSTOMER.IXD"), "delete");
}

TEST_F(NetworkShareTest, ALocalCopyKeepsTheRollbackJournalOthersAreReadingIn) {
  onShare(true);
  makeMembersFile();
  // A copy over the share is reading; a copy on the server's own disk opens the file.
  sqlite3* other = otherProgram("BEGIN; SELECT count(*) FROM CUSTOMER");
  onShare(false);
  DataFile local(customers);
  ASSERT_EQ(local.open(OpenMode::ReadWrite), kNoError) << local.lastError().driverText;
  EXPECT_EQ(journalOf("CUSTOMER.IXD"), "delete");
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_close(other), SQLITE_OK);
  EXPECT_EQ(addMember(local, 2), kNoError);
}

}  // namespace

namespace {

// Records a form keeps (participations of an exercise not yet saved) outlive a program that
// is killed only until the file is next opened for writing; while their program lives, they
// stay, and no other program's view shows them.
class KeptRecordsTest : public ProgramTest {};

TEST_F(KeptRecordsTest, GoWithTheProgramThatKeptThemAndStayWhileItLives) {
  {
    DataFile made(dict::layoutOf(dict::FileId::Patic));
    ASSERT_EQ(made.create(), kNoError);
  }
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A form of another program adds a participation it keeps until its exercise is saved.
    DataFile patic(dict::layoutOf(dict::FileId::Patic));
    OwnerId owner = 0;
    std::string why;
    if (patic.open(OpenMode::ReadWrite) != kNoError ||
        newOwner(patic.path(), &owner, &why) != kNoError)
      _exit(1);
    patic.setNewRecordOwner(owner);
    patic.buffer().clear();
    setText(patic.buffer(), "PAT:NAME", "Adams");
    if (patic.add() != kNoError) _exit(2);
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1) _exit(3);
    if (::read(hold[0], &c, 1) < 0) _exit(4);  // until the parent ends it
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  auto countAll = [] {
    DataFile look(dict::layoutOf(dict::FileId::Patic));
    EXPECT_EQ(look.open(OpenMode::ReadWrite), kNoError);
    return look.records();
  };
  auto countShown = [] {
    DataFile look(dict::layoutOf(dict::FileId::Patic));
    EXPECT_EQ(look.open(OpenMode::ReadOnly), kNoError);
    View view(look);
    EXPECT_EQ(view.open(), kNoError);
    int n = 0;
    while (view.next() == kNoError) ++n;
    return n;
  };
  // Alive: kept, and shown to nobody else.
  EXPECT_EQ(countAll(), 1);
  EXPECT_EQ(countShown(), 0);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Killed: the next open for writing removes it.
  EXPECT_EQ(countAll(), 0);
}

}  // namespace
