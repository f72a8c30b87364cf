// The INI file as users and other copies of the program meet it: what a user wrote stays, a
// write-protected file is left alone, saves from several programs at once all arrive, and a
// program killed while saving leaves a whole file and nothing beside it.
#include "framework/ini_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ini_text.h"
#include "support/temp_dir.h"

namespace {

using fw::iniManager;
using fw::IniText;

constexpr const char* kIni = "crewledger.INI";
constexpr const char* kSaving = "crewledger.INI.saving";
constexpr uid_t kNobody = 65534;

std::string contents(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write(const char* path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs `body` in a child process and gives its exit code (-1 when it did not exit).
template <typename Body>
int inChild(Body&& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct TextCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  std::optional<std::string> value;
  const char* expected;
};

TEST(IniText, AChangeLeavesEveryOtherLineAsWritten) {
  const TextCase cases[] = {
      {"lines before the first section and comments",
       "; Crew Ledger\nowner=ops\n[Main]\n; mine\nXPos=1\n", "Main", "XPos", "5",
       "; Crew Ledger\nowner=ops\n[Main]\n; mine\nXPos=5\n"},
      {"a new key after the section's last key", "[Main]\nXPos=1\n; end of Main\n\n[about]\n",
       "Main", "YPos", "2", "[Main]\nXPos=1\nYPos=2\n; end of Main\n\n[about]\n"},
      {"a new key in a section without keys", "[Main]\n; nothing yet\n", "main", "XPos", "3",
       "[Main]\nXPos=3\n; nothing yet\n"},
      {"a new section at the end", "; only a comment", "about", "XPos", "3",
       "; only a comment\n[about]\nXPos=3\n"},
      {"an unset value removes its line alone", "[Main]\nXPos=1\n; keep\nYPos=2\n", "Main", "XPos",
       std::nullopt, "[Main]\n; keep\nYPos=2\n"},
      {"an unset value in a missing section", "; c\n", "Main", "XPos", std::nullopt, "; c\n"},
      {"an unset value removes every line of its key in the section",
       "[Main]\nXPos=1\nYPos=2\nxpos=3\n[about]\nXPos=4\n", "Main", "XPos", std::nullopt,
       "[Main]\nYPos=2\n[about]\nXPos=4\n"},
      {"Windows line ends", "; c\r\n[Main]\r\nXPos=1\r\n", "Main", "YPos", "2",
       "; c\r\n[Main]\r\nXPos=1\r\nYPos=2\r\n"},
      {"a Windows line end in a file of plain ones", "[Main]\nXPos=1\n; pasted\r\n", "Main", "XPos",
       "5", "[Main]\nXPos=5\n; pasted\r\n"},
      {"the file's spelling of a key", "[main]\n  xpos = 1 \n", "Main", "XPos", "7",
       "[main]\nxpos=7\n"},
      {"lines the manager cannot read", "[Main\n\x01junk\n[Main]\n=\nXPos=1\n", "Main", "XPos", "2",
       "[Main\n\x01junk\n[Main]\n=\nXPos=2\n"},
      {"the first of two sections of one name", "[Main]\nXPos=1\n[Main]\nXPos=9\n", "Main", "XPos",
       "2", "[Main]\nXPos=2\n[Main]\nXPos=9\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    IniText ini = IniText::parse(c.file);
    ini.set(c.section, c.key, c.value);
    EXPECT_EQ(ini.text(), c.expected);
    EXPECT_EQ(ini.value(c.section, c.key), c.value);
  }
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { iniManager().init(".\\crewledger.INI"); }
  void TearDown() override { iniManager().init(""); }

  static fw::WindowPlacement at(int x, int y) {
    fw::WindowPlacement p;
    p.x = x;
    p.y = y;
    p.width = 300;
    p.height = 200;
    return p;
  }

  testsupport::TempDir dir;
};

TEST_F(IniFileTest, SavesKeepWhatTheUserWrote) {
  write(kIni, "; Positions of Crew Ledger's windows\n[Main]\n; the big screen\nXPos=1\nYPos=1\n");
  ASSERT_TRUE(iniManager().storePlacement("Main", at(40, 30)));
  ASSERT_TRUE(iniManager().storePlacement("about", at(7, 8)));
  iniManager().kill();
  EXPECT_EQ(contents(kIni),
            "; Positions of Crew Ledger's windows\n[Main]\n; the big screen\nXPos=40\nYPos=30\n"
            "Maximize=No\nMinimize=No\nWidth=300\nHeight=200\n"
            "[about]\nMaximize=No\nMinimize=No\nXPos=7\nYPos=8\nWidth=300\nHeight=200\n"
            "[__Dont_Touch_Me__]\nSectors=Main,about\n");
}

// Write-protected in each way a user meets it; as the user nobody where it takes permissions.
struct ProtectedCase {
  const char* name;
  mode_t mode;
  bool asNobody;
};

TEST_F(IniFileTest, AWriteProtectedFileIsLeftAsItIs) {
  const ProtectedCase cases[] = {
      {"no write permission for anybody", 0444, false},
      {"no write permission for anybody, as nobody", 0444, true},
      {"another user's file", 0644, true},
  };
  const std::string original = "; hands off\n[Main]\nXPos=12\nYPos=34\n";
  // The folder lets anybody make files: only the file's own protection stands in the way.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (const ProtectedCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asNobody && ::geteuid() != 0) {
      std::printf("[  SKIPPED ] %s: needs root to become nobody\n", c.name);
      continue;
    }
    write(kIni, original);
    ASSERT_EQ(::chmod(kIni, c.mode), 0);
    // Each step's failure is a bit of the child's exit code.
    const int failures = inChild([&] {
      if (c.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 128;
      int bits = 0;
      const auto restored = iniManager().restorePlacement("Main");
      if (!restored || restored->x != 12 || restored->y != 34) bits |= 1;
      if (iniManager().storePlacement("Main", at(1, 2))) bits |= 2;
      if (iniManager().store("about", "XPos", std::string("3"))) bits |= 4;
      if (iniManager().deleteFile()) bits |= 8;
      iniManager().kill();
      return bits;
    });
    EXPECT_EQ(failures, 0) << "1 unread, 2 placement stored, 4 key stored, 8 deleted";
    EXPECT_EQ(contents(kIni), original);
    struct stat info {};
    ASSERT_EQ(::stat(kIni, &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_FALSE(std::filesystem::exists(kSaving));
  }
}

TEST_F(IniFileTest, SavesFromSeveralProgramsAtOnceAllArrive) {
  constexpr int kPrograms = 4;
  constexpr int kSaves = 25;
  std::vector<pid_t> programs;
  for (int p = 0; p < kPrograms; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int failed = 0;
      for (int s = 0; s < kSaves; ++s) {
        const std::string section = "P" + std::to_string(p) + "_" + std::to_string(s);
        if (!iniManager().storePlacement(section, at(p, s))) ++failed;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    programs.push_back(pid);
  }
  for (const pid_t pid : programs) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  for (int p = 0; p < kPrograms; ++p) {
    for (int s = 0; s < kSaves; ++s) {
      const auto placement =
          iniManager().restorePlacement("P" + std::to_string(p) + "_" + std::to_string(s));
      ASSERT_TRUE(placement.has_value()) << "lost the save " << p << "_" << s;
      EXPECT_EQ(placement->x, p);
      EXPECT_EQ(placement->y, s);
    }
  }
}

// Something that is not a save of ours under the name a save writes to (a folder someone
// made): every save still arrives, and the folder stays as it is. A save killed meanwhile goes
// at the next start.
TEST_F(IniFileTest, AFolderInTheWayOfTheSaveStopsNoSave) {
  ASSERT_TRUE(std::filesystem::create_directory(kSaving));
  write((std::string(kSaving) + "/notes.txt").c_str(), "mine");
  for (int s = 0; s < 3; ++s) {
    ASSERT_TRUE(iniManager().storePlacement("Main", at(s, 1))) << s;
    const auto placement = iniManager().restorePlacement("Main");
    ASSERT_TRUE(placement.has_value()) << s;
    EXPECT_EQ(placement->x, s);
  }
  write((std::string(kSaving) + "-99999").c_str(), "[Main]\nXPos=");
  iniManager().init(".\\crewledger.INI");  // the next start
  EXPECT_EQ(contents((std::string(kSaving) + "/notes.txt").c_str()), "mine");
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_TRUE(entry.path().filename() == kIni || entry.path().filename() == kSaving)
        << entry.path();
}

// A program killed in the middle of its saves: the next start finds a whole file and nothing
// left beside it.
TEST_F(IniFileTest, AProgramKilledWhileSavingLeavesAWholeFile) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int s = 0;; ++s) (void)iniManager().storePlacement("Main", at(s % 1000, 1));
  }
  ASSERT_GT(pid, 0);
  // Let it save a while first; a program that never saves fails here rather than hangs.
  for (int tries = 0; tries < 10000 && !iniManager().restorePlacement("Main"); ++tries)
    ::usleep(1000);
  ::usleep(20000);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  iniManager().init(".\\crewledger.INI");  // the next start
  EXPECT_FALSE(std::filesystem::exists(kSaving));
  const auto placement = iniManager().restorePlacement("Main");
  ASSERT_TRUE(placement.has_value());
  EXPECT_TRUE(placement->x.has_value());
  EXPECT_EQ(placement->y, 1);
  EXPECT_EQ(placement->width, 300);
  EXPECT_EQ(placement->height, 200);

  // What a save killed after it began writing leaves goes at the next start too.
  write(kSaving, "[Main]\nXPos=");
  iniManager().init(".\\crewledger.INI");
  EXPECT_FALSE(std::filesystem::exists(kSaving));
}

}  // namespace
