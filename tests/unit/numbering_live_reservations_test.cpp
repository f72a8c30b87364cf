// A member number reserved by a copy of the program that is still running stays reserved when
// another copy opens the member file for writing (which removes the reservations of programs
// that are gone): the other copy's new member gets another number, and the first copy's form
// then saves its member under the reserved number. Whatever the first copy runs from: the same
// program file, a program file at another path, a program file replaced by an update while it
// runs, or a process-id namespace of its own.
//
// The two copies are processes of this test program started again in a role, which it runs
// before any test and then ends (RoleEnvironment).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "support/copies.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace std::chrono_literals;
using dict::FileId;
namespace cus = dict::cus;
namespace fs = std::filesystem;

namespace {

// How a role finds its pipes and what to do.
constexpr const char* kRoleVariable = "CREWLEDGER_TEST_ROLE";
constexpr const char* kReportsVariable = "CREWLEDGER_TEST_REPORTS";
constexpr const char* kOrdersVariable = "CREWLEDGER_TEST_ORDERS";
// Guards against hangs only.
constexpr auto kCopyLimit = 40s;

// ---- the roles -----------------------------------------------------------------------------

// The pipe ends of a role.
struct Role {
  int reports = -1;
  int orders = -1;
};

// Waits for the test's next order line; false when the test closed the orders.
bool nextOrder(int orders) {
  char c = 0;
  ssize_t n;
  while ((n = ::read(orders, &c, 1)) == 1 || (n < 0 && errno == EINTR))
    if (n == 1 && c == '\n') return true;
  return false;
}

// A copy with a new-member form open: its process number as it sees it ("process P"), the
// number reserved by priming ("reserved N"); the form stays open until the test orders OK,
// which saves the member as "Holder" ("saved N").
void holdANewMemberFormOpen(const Role& role) {
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  rt::store::RecordBuffer& member = dict::record(FileId::Customer);
  if (members.access().primeRecord() != fw::kDone) {
    reportFailure(role.reports, "to prime a member", members.access());
    return;
  }
  const std::int32_t number = member.number(cus::CUSTNUMBER);
  if (!writeLine(role.reports, "process " + std::to_string(::getpid())) ||
      !writeLine(role.reports, "reserved " + std::to_string(number)) || !nextOrder(role.orders))
    return;
  member.setText(cus::LASTNAME, "Holder");
  if (members.insert() != fw::kDone) {
    reportFailure(role.reports, "to save the member", members.access());
    return;
  }
  static_cast<void>(writeLine(role.reports, "saved " + std::to_string(number)));
}

// A copy that adds a member "Adder" ("added N").
void addAMember(const Role& role) {
  fw::FileRelationManager& members = dict::relate(FileId::Customer);
  rt::store::RecordBuffer& member = dict::record(FileId::Customer);
  if (members.access().primeRecord() != fw::kDone) {
    reportFailure(role.reports, "to prime a member", members.access());
    return;
  }
  member.setText(cus::LASTNAME, "Adder");
  if (members.insert() != fw::kDone) {
    reportFailure(role.reports, "to add the member", members.access());
    return;
  }
  static_cast<void>(
      writeLine(role.reports, "added " + std::to_string(member.number(cus::CUSTNUMBER))));
}

struct RoleRow {
  const char* name;
  void (*work)(const Role&);
};
const RoleRow kRoles[] = {{"holder", holdANewMemberFormOpen}, {"adder", addAMember}};

// Runs the role this process was started in, before any test, and ends the process; in any
// other run it does nothing. Each role opens the member file for writing (through the member
// hub's relation manager), does its work and quits.
class RoleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* asked = std::getenv(kRoleVariable);
    if (asked == nullptr) return;
    const char* reports = std::getenv(kReportsVariable);
    const char* orders = std::getenv(kOrdersVariable);
    const auto row = std::find_if(std::begin(kRoles), std::end(kRoles),
                                  [&](const RoleRow& r) { return std::string(asked) == r.name; });
    if (reports == nullptr || orders == nullptr || row == std::end(kRoles)) std::exit(2);
    const Role role{std::atoi(reports), std::atoi(orders)};
    {
      CopyProgram program(role.reports);
      fw::FileRelationManager& members = dict::relate(FileId::Customer);
      members.open();
      row->work(role);
      members.close();
    }
    std::exit(0);
  }
};

[[maybe_unused]] ::testing::Environment* const kRoleEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoleEnvironment);

// ---- starting the roles --------------------------------------------------------------------

// Runs `program` (this test program or a copy of it) in a role, in the child of a Copy.
[[noreturn]] void execRole(const std::string& program, const char* role, int reports, int orders) {
  // The pipe ends go to the program by number; its own output is of no interest.
  const int null = ::open("/dev/null", O_WRONLY);
  if (::fcntl(reports, F_SETFD, 0) != 0 || ::fcntl(orders, F_SETFD, 0) != 0 || null < 0 ||
      ::dup2(null, STDOUT_FILENO) < 0 || ::setenv(kRoleVariable, role, 1) != 0 ||
      ::setenv(kReportsVariable, std::to_string(reports).c_str(), 1) != 0 ||
      ::setenv(kOrdersVariable, std::to_string(orders).c_str(), 1) != 0) {
    static_cast<void>(
        writeLine(reports, std::string("failed to prepare: ") + std::strerror(errno)));
    _exit(121);
  }
  ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  static_cast<void>(writeLine(reports, "failed to start " + program + ": " + std::strerror(errno)));
  _exit(121);
}

// Lets an unprivileged user make a process-id namespace: a user namespace of its own, in which
// the user keeps its own ids.
bool ownUserNamespace() {
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
  if (::unshare(CLONE_NEWUSER) != 0) return false;
  const auto put = [](const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
  };
  return put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", uid + " " + uid + " 1") &&
         put("/proc/self/gid_map", gid + " " + gid + " 1");
}

// Runs the role in a new process-id namespace as the process numbered `target` there, a number
// no process has out here. Reports "refused: WHY" when the system allows no new namespace.
[[noreturn]] void execRoleInNewPidNamespace(pid_t target, const std::string& program,
                                            const char* role, int reports, int orders) {
  if (::unshare(CLONE_NEWPID) != 0) {
    const int err = errno;
    if (!ownUserNamespace() || ::unshare(CLONE_NEWPID) != 0) {
      static_cast<void>(writeLine(reports, std::string("refused: ") + std::strerror(err)));
      _exit(0);
    }
  }
  const pid_t first = ::fork();  // process 1 of the namespace
  if (first < 0) _exit(122);
  if (first == 0) {
    // Ends with the process the test watches (and takes the namespace with it).
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) _exit(123);
    // Process numbers are given in turn: use them up to the one wanted.
    pid_t child;
    while ((child = ::fork()) != target) {
      if (child == 0) {
        if (::getpid() == target) {
          // LeakSanitizer finds the process in /proc by its own number, which this /proc (the
          // outer namespace's) does not know: the leak check stays with the other roles.
          const char* asan = std::getenv("ASAN_OPTIONS");
          const std::string options = std::string(asan ? asan : "") + ":detect_leaks=0";
          if (::setenv("ASAN_OPTIONS", options.c_str(), 1) != 0) _exit(127);
          execRole(program, role, reports, orders);
        }
        _exit(0);
      }
      if (child < 0 || child > target || ::waitpid(child, nullptr, 0) != child) {
        static_cast<void>(
            writeLine(reports, "failed to reach process number " + std::to_string(target)));
        _exit(124);
      }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) _exit(125);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }
  int status = 0;
  if (::waitpid(first, &status, 0) != first) _exit(125);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// A small process number that no process has here. The copy in a namespace of its own runs
// under it there, so that its number names no process here at all, as with a copy in a
// container of its own.
pid_t freeProcessNumber() {
  for (pid_t p = 2; p < 5000; ++p)
    if (::kill(p, 0) != 0 && errno == ESRCH) return p;
  return 0;
}

// ---- the cases -----------------------------------------------------------------------------

enum class Holder {
  SameProgramFile,
  ProgramAtAnotherPath,
  ProgramFileRemovedAndReplaced,
  ProgramFileRenamedAndReplaced,
  InAnotherPidNamespace,
};

struct OwnerCase {
  const char* name;
  Holder holder;
};

const OwnerCase kCases[] = {
    {"SameProgramFile", Holder::SameProgramFile},
    {"ProgramAtAnotherPath", Holder::ProgramAtAnotherPath},
    {"ProgramFileRemovedAndReplaced", Holder::ProgramFileRemovedAndReplaced},
    {"ProgramFileRenamedAndReplaced", Holder::ProgramFileRenamedAndReplaced},
    {"InAnotherPidNamespace", Holder::InAnotherPidNamespace},
};

// The number of the first report "KIND N", or 0.
std::int32_t reported(const Copy& copy, const std::string& kind) {
  for (const std::string& line : copy.lines())
    if (line.rfind(kind + " ", 0) == 0)
      return static_cast<std::int32_t>(std::strtol(line.c_str() + kind.size() + 1, nullptr, 10));
  return 0;
}

// The last name of each member in the file, as "NUMBER|NAME" rows.
std::vector<std::string> membersInFile() {
  std::string error;
  auto rows = queryFile("CUSTOMER.IXD", "SELECT CUSTNUMBER, rtrim(LASTNAME) FROM CUSTOMER", &error);
  EXPECT_EQ(error, "");
  return rows;
}

// The last names of the records under a member number (a reserved record has none yet).
std::vector<std::string> namesUnder(const std::vector<std::string>& rows, std::int32_t number) {
  const std::string prefix = std::to_string(number) + "|";
  std::vector<std::string> names;
  for (const std::string& row : rows)
    if (row.rfind(prefix, 0) == 0) names.push_back(row.substr(prefix.size()));
  return names;
}

bool copyProgram(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  return !ec && fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class LiveReservation : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(LiveReservation, StaysWhileAnotherCopyAddsAMemberAndItsFormThenSavesIt) {
  const Holder how = GetParam().holder;
  TempDir dir;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path installed = dir.path() / "programs" / "crewledger";
  std::string holderProgram = self, adderProgram = self;
  if (how == Holder::ProgramAtAnotherPath) {
    ASSERT_TRUE(copyProgram(self, installed));
    holderProgram = installed;
  } else if (how == Holder::ProgramFileRemovedAndReplaced ||
             how == Holder::ProgramFileRenamedAndReplaced) {
    ASSERT_TRUE(copyProgram(self, installed));
    holderProgram = adderProgram = installed;
  }
  pid_t target = 0;
  if (how == Holder::InAnotherPidNamespace) {
    target = freeProcessNumber();
    if (target == 0) GTEST_SKIP() << "no small process number is free here";
  }

  Copy holder("the copy holding the form", kCopyLimit, [&](int reports, int orders) {
    if (how == Holder::InAnotherPidNamespace)
      execRoleInNewPidNamespace(target, holderProgram, "holder", reports, orders);
    execRole(holderProgram, "holder", reports, orders);
  });
  const auto said = [&](const char* start) {
    return std::any_of(holder.lines().begin(), holder.lines().end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  watch({&holder}, [&] { return said("reserved ") || said("refused: ") || said("failed"); });
  if (said("refused: "))
    GTEST_SKIP() << "no new process-id namespace here: " << holder.lines().back();
  const std::int32_t reserved = reported(holder, "reserved");
  ASSERT_GT(reserved, 0) << holder.story();
  ASSERT_EQ(namesUnder(membersInFile(), reserved), std::vector<std::string>{""});
  if (how == Holder::InAnotherPidNamespace) {
    ASSERT_EQ(reported(holder, "process"), target) << holder.story();
  }

  // An update replaces the program while the copy runs.
  if (how == Holder::ProgramFileRemovedAndReplaced) {
    std::error_code ec;
    ASSERT_TRUE(fs::remove(installed, ec)) << ec.message();
    ASSERT_TRUE(copyProgram(self, installed));
  } else if (how == Holder::ProgramFileRenamedAndReplaced) {
    std::error_code ec;
    fs::rename(installed, installed.string() + ".old", ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(copyProgram(self, installed));
  }

  Copy adder("the copy adding a member", kCopyLimit,
             [&](int reports, int orders) { execRole(adderProgram, "adder", reports, orders); });
  watch({&holder, &adder}, [&] { return adder.done(); });
  const std::int32_t added = reported(adder, "added");
  EXPECT_TRUE(adder.endedWell() && added > 0) << adder.story();
  EXPECT_EQ(namesUnder(membersInFile(), reserved), std::vector<std::string>{""})
      << "the record reserved for the open form was removed or taken";
  EXPECT_NE(added, reserved) << "the new member got the reserved number";

  // OK on the form that stayed open.
  EXPECT_TRUE(holder.order("ok"));
  watch({&holder, &adder});
  EXPECT_EQ(reported(holder, "saved"), reserved) << holder.story();
  EXPECT_TRUE(holder.endedWell()) << holder.story();
  std::vector<std::string> expected = {std::to_string(reserved) + "|Holder",
                                       std::to_string(added) + "|Adder"};
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> rows = membersInFile();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
}

INSTANTIATE_TEST_SUITE_P(Owners, LiveReservation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OwnerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
