// The failure paths of the data files as the user meets them through the file and relation
// managers: files and folders the user may not read or write, side files left behind, links
// to nothing, a delete whose commit fails, and the wait cursor while a delete waits.
//
// Where permissions matter the case runs in a child process as the user nobody (root may
// write whatever the permissions say), and the child reports every box it shows through a
// pipe, since a fatal message ends it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "dictionary/files.h"
#include "dictionary/thread_data.h"
#include "support/child_process.h"
#include "support/program.h"
#include "support/records.h"

using namespace rt::store;
using namespace testsupport;
using dict::FileId;

namespace {

// Three training records in ORDERS.IXD, written directly, the file closed again.
void makeTrainingFile() {
  DataFile f(dict::layoutOf(FileId::Orders));
  ASSERT_EQ(openOrCreate(f), kNoError);
  for (const char* name : {"Cole, Ann", "Adams, Bob", "Baker, Cy"}) {
    f.buffer().clear();
    setText(f.buffer(), "ORD:NAME", name);
    ASSERT_EQ(f.add(), kNoError);
  }
}

struct PermissionCase {
  const char* name;
  std::function<void()> prepare;  // as root, in the working folder holding ORDERS.IXD
  // As nobody, with ReportingHost set: returns 0 when its own checks pass.
  std::function<int()> run;
  int exitCode;       // of the child: 0, or the fatal code
  std::string boxes;  // the boxes shown, one line each
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

// Uses the training file through its access manager and counts what it reads.
int useAndCount() {
  fw::FileAccessManager& training = dict::access(FileId::Orders);
  if (training.use() != fw::kDone) return 1;
  return training.file().records() == 3 ? 0 : 2;
}

// A write through the access manager, as a form's insert: 0 when it went through.
int insertOne() {
  fw::FileAccessManager& training = dict::access(FileId::Orders);
  training.buffer().clear();
  setText(training.buffer(), "ORD:NAME", "Dunn, Di");
  return training.insert() == fw::kDone && training.file().records() == 4 ? 0 : 3;
}

const std::string kAccessDenied =
    "Access Denied: Could not get write access to ORDERS so trying read-only.\n";

std::vector<PermissionCase> permissionCases() {
  return {
      {"Unreadable", [] { ASSERT_EQ(::chmod("ORDERS.IXD", 0), 0); }, useAndCount,
       fw::kFatalExitCode,
       kAccessDenied +
           "File Access Error: File ORDERS could not be opened.  Error: Access Denied (5).  "
           "Press OK to end this application\nHalt: File Access Error\n"},
      {"FolderWriteProtected", [] { ASSERT_EQ(::chmod(".", 0555), 0); }, useAndCount, 0,
       kAccessDenied},
      {"IdleSideFileOfAnotherUserIsReplaced",
       [] {
         // Another user's side file, left behind write-protected by a session that has
         // ended: nobody uses it, so the owner's run replaces it and writes.
         std::filesystem::remove("ORDERS.IXD-shm");
         DataFile reader(dict::layoutOf(FileId::Orders));
         ASSERT_EQ(reader.open(OpenMode::ReadOnly), kNoError);
         ASSERT_GT(reader.records(), 0);
         reader.close();
         ASSERT_EQ(::chown("ORDERS.IXD-shm", 0, 0), 0);
         ASSERT_EQ(::chmod("ORDERS.IXD-shm", 0444), 0);
       },
       insertOne, 0, ""},
      {"SideFileOfAnotherUserInUseIsKept",
       [] {
         // The same, but the other user's program still has the file open: not ours to
         // replace, so this run reads only.
         static DataFile reader(dict::layoutOf(FileId::Orders));
         ASSERT_EQ(reader.open(OpenMode::ReadOnly), kNoError);
         ASSERT_GT(reader.records(), 0);
         ASSERT_EQ(::chown("ORDERS.IXD-shm", 0, 0), 0);
         ASSERT_EQ(::chmod("ORDERS.IXD-shm", 0444), 0);
       },
       useAndCount, 0, kAccessDenied},
      {"ReadingSessionLeavesNoSideFileBehind", [] { ASSERT_EQ(::chown("ORDERS.IXD", 0, 0), 0); },
       [] {
         // A user who may only read the file ends a session: nothing of theirs stays that
         // the file's owner could not write.
         if (int failed = useAndCount(); failed != 0) return failed;
         dict::access(FileId::Orders).close();
         std::error_code error;
         return std::filesystem::exists("ORDERS.IXD-wal", error) ||
                        std::filesystem::exists("ORDERS.IXD-shm", error)
                    ? 20
                    : 0;
       },
       0, kAccessDenied},
      {"OwnReadOnlySessionThenWritable",
       [] { ASSERT_EQ(::chown("ORDERS.IXD", kNobody, kNobody), 0); },
       [] {
         // A session on the write-protected file, then the user makes it writable again:
         // the next session writes without a word.
         if (::chmod("ORDERS.IXD", 0444) != 0) return 10;
         if (int failed = useAndCount(); failed != 0) return failed;
         dict::access(FileId::Orders).close();
         if (::chmod("ORDERS.IXD", 0644) != 0) return 11;
         DataFile later(dict::layoutOf(FileId::Orders));
         if (later.open(OpenMode::ReadWrite) != kNoError) return 12;
         later.buffer().clear();
         return later.add() == kNoError ? 0 : 13;
       },
       0, kAccessDenied},
      {"WritableFileTakesWrites", [] {}, insertOne, 0, ""},
  };
}

class PermissionTest : public ProgramTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionTest, ShowsTheMessagesOfItsCause) {
  const PermissionCase& c = GetParam();
  makeTrainingFile();
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chown("ORDERS.IXD", kNobody, kNobody), 0) << "run the tests as root";
  for (const char* side : {"ORDERS.IXD-wal", "ORDERS.IXD-shm"}) std::filesystem::remove(side);
  c.prepare();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      _exit(100);
    static ReportingHost reporting(fds[1]);
    rt::setHost(&reporting);
    _exit(c.run());
  }
  ::close(fds[1]);
  std::string shown;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) shown.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // so that the folder can be removed
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << "the check that failed (100: cannot be nobody)";
  EXPECT_EQ(shown, c.boxes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PermissionTest, ::testing::ValuesIn(permissionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class FileFailureTest : public ProgramTest {
 protected:
  // A member in CUSTOMER.IXD, made current in the thread's record buffer as a list would.
  void addCurrentMember(int number) {
    fw::FileRelationManager& members = dict::relate(FileId::Customer);
    members.open();
    DataFile& f = members.access().file();
    f.buffer().clear();
    setNumber(f.buffer(), "CUS:CUSTNUMBER", number);
    setText(f.buffer(), "CUS:LASTNAME", "Cole");
    ASSERT_EQ(f.add(), kNoError);
  }
};

TEST_F(FileFailureTest, ADanglingLinkSaysWhereItPoints) {
  ASSERT_EQ(::symlink("gone/ORDERS.IXD", "ORDERS.IXD"), 0);
  // The fatal message ends the process: the death test sees its box on stderr.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rt::setHost(nullptr);  // the fallback host writes each box to stderr
        static_cast<void>(dict::access(FileId::Orders).use());
      },
      ::testing::ExitedWithCode(fw::kFatalExitCode),
      "File Access Error.*ORDERS.IXD is a link to gone/ORDERS.IXD, which does not exist");
}

TEST_F(FileFailureTest, ADeleteWhoseCommitFailedCanBeTriedAgain) {
  addCurrentMember(7);
  DataFile& f = dict::access(FileId::Customer).file();
  // The first commit fails, as a full disc or a lost share would make it.
  int commits = 0;
  sqlite3_commit_hook(
      f.connection(), [](void* n) { return ++*static_cast<int*>(n) == 1 ? 1 : 0; }, &commits);
  host.answer(rt::kButtonYes);  // "Record Delete Error": try again
  EXPECT_EQ(dict::relate(FileId::Customer).deleteRecord(/*ask=*/false), fw::kDone);
  const auto shown = takeShown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, "Record was not deleted");
  EXPECT_EQ(shown[1].first, "Record Delete Error");
  EXPECT_EQ(f.records(), 0);
  // Each attempt showed the wait cursor, and none left it showing.
  EXPECT_EQ(host.busyShown(), 2);
  EXPECT_EQ(host.busyDepth(), 0);
  dict::relate(FileId::Customer).close();
}

TEST_F(FileFailureTest, ADeleteWaitingForAnotherWritersLockShowsTheWaitCursor) {
  addCurrentMember(8);
  DataFile holder(dict::layoutOf(FileId::Customer));
  ASSERT_EQ(holder.open(OpenMode::ReadWrite), kNoError);
  ASSERT_EQ(holder.begin(1), kNoError);
  int depthWhileWaiting = -1;
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    depthWhileWaiting = host.busyDepth();
    EXPECT_EQ(holder.commit(), kNoError);
  });
  EXPECT_EQ(dict::relate(FileId::Customer).deleteRecord(/*ask=*/false), fw::kDone);
  other.join();
  EXPECT_EQ(depthWhileWaiting, 1);
  EXPECT_EQ(host.busyDepth(), 0);
  EXPECT_EQ(dict::access(FileId::Customer).file().records(), 0);
  dict::relate(FileId::Customer).close();
}

}  // namespace
