// A full disk at start-up: a data file that cannot be made, and one that cannot be opened for
// writing since its log finds no room. Either ends the program, and the message says that the
// disk is full.
//
// The disk is a small file system of its own, filled up; the program runs in a child process,
// which reports its boxes, since the fatal message ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/thread_data.h"
#include "support/child_process.h"
#include "support/program.h"

namespace {

using dict::FileId;

class FullDiskTest : public testsupport::ProgramTest {
 protected:
  void TearDown() override {
    std::filesystem::current_path(dir.path());
    if (mounted_ && ::umount2(disk_.c_str(), 0) != 0) {
      EXPECT_EQ(::umount2(disk_.c_str(), MNT_DETACH), 0) << std::strerror(errno);
    }
    ProgramTest::TearDown();
  }

  // A small disk, entered; false when none can be mounted here.
  bool mountDisk() {
    disk_ = dir.path() / "disk";
    std::filesystem::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
    mounted_ = true;
    std::filesystem::current_path(disk_);
    return true;
  }

  // Takes every byte the disk has left.
  static void fill() {
    const int fd = ::open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const int err = errno;
    EXPECT_EQ(::close(fd), 0);
    ASSERT_EQ(err, ENOSPC) << std::strerror(err);
  }

  std::filesystem::path disk_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, StartingOnAFullDiskSaysTheDiskIsFull) {
  if (!mountDisk()) {
    GTEST_SKIP() << "cannot mount a file system here";
  }
  const struct Case {
    const char* what;
    bool fileThere;
    std::string box;  // the fatal message's title and the start of its text
  } cases[] = {
      {"the file cannot be made", false, "File Creation Error: Error: (the disk is full"},
      {"the file cannot be opened", true,
       "File Access Error: File ORDERS could not be opened.  Error: the disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(disk_))
      std::filesystem::remove(entry.path());
    if (c.fileThere) {
      // Made while there was room, and closed again.
      fw::FileAccessManager& training = dict::access(FileId::Orders);
      ASSERT_EQ(training.use(), fw::kDone);
      training.close();
      ASSERT_FALSE(training.file().isOpen());
    }
    fill();
    const testsupport::ChildOutcome out = testsupport::runInChild(false, [] {
      static_cast<void>(dict::access(FileId::Orders).use());
      return 0;
    });
    EXPECT_EQ(out.exitCode, fw::kFatalExitCode);
    EXPECT_EQ(out.boxes.rfind(c.box, 0), 0u) << out.boxes;
  }
}

}  // namespace
