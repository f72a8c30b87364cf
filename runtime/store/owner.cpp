#include "runtime/store/owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/store/on_disk.h"

namespace rt::store {

namespace {

constexpr int kSerialBits = 16;
constexpr OwnerId kSerialMask = (OwnerId{1} << kSerialBits) - 1;
// Run numbers lie in [2^16, 2^47): owner numbers are then at least 2^32 and stay positive.
constexpr std::uint64_t kLowestRun = std::uint64_t{1} << 16;
constexpr std::uint64_t kRunSpan = (std::uint64_t{1} << 47) - kLowestRun;
constexpr OwnerId kLowestOwner = OwnerId{1} << 32;
static_assert((static_cast<OwnerId>(kLowestRun) << kSerialBits) == kLowestOwner);

constexpr char kPrefix[] = ".crewledger-owner-";
constexpr char kBuilding[] = ".new";

std::string hex(std::uint64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
  return text;
}

std::string ownerFile(const std::string& folder, std::uint64_t run) {
  return folder + "/" + kPrefix + hex(run);
}

// Whether someone holds the lock of the owner file at `file`: 1 held, 0 free (and then taken
// by `*fd` until it is closed), -1 unknown (the file cannot be opened or locked), -2 no file.
int probe(const std::string& file, int* fd) {
  *fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (*fd < 0) return errno == ENOENT ? -2 : -1;
  if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const int err = errno;
  ::close(*fd);
  *fd = -1;
  return err == EWOULDBLOCK ? 1 : -1;
}

// The owner files of this run, one per data folder, each locked for the run's life. The state
// belongs to the process that made it: a child made by fork() starts a run of its own.
// Guarded by runLock.
struct Run {
  pid_t process = 0;
  std::uint64_t number = 0;
  OwnerId nextSerial = 1;
  std::map<std::pair<dev_t, ino_t>, std::pair<int, std::string>> files;  // folder -> fd, path

  ~Run() {
    // A run that ends normally takes its owner files with it; a killed one leaves them to be
    // found unheld and removed by the next run that looks.
    if (process != ::getpid()) return;
    for (auto& [folder, file] : files) {
      ::unlink(file.second.c_str());
      ::close(file.first);
    }
  }
};
std::mutex runLock;
Run run;

// Starts this process's run when it has none, or when the one it has is its parent's.
bool startRun() {
  if (run.process == ::getpid()) return true;
  // A forked child shares its parent's open files, and with them the parent's locks: it lets
  // go of them without touching the files, which remain its parent's.
  for (auto& [folder, file] : run.files) ::close(file.first);
  run.files.clear();
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  run.number = kLowestRun + random % kRunSpan;
  run.nextSerial = 1;
  run.process = ::getpid();
  return true;
}

// Removes the owner files (finished or half made) of runs that hold no lock any longer.
void removeEndedOwners(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string mine = kPrefix + hex(run.number);
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, sizeof kPrefix - 1, kPrefix) == 0 && name.compare(0, mine.size(), mine))
      candidates.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& file : candidates) {
    int fd = -1;
    if (probe(file, &fd) != 0) continue;
    ::unlink(file.c_str());
    ::close(fd);
  }
}

// Makes and locks this run's owner file in `folder`. The file is locked under a name of its
// own and only then given its name, so that nobody ever sees it unheld while the run lives.
// Another run tidying the folder may take the half-made file away: then it is made again.
ErrorCode makeOwnerFile(const std::string& folder, int* fd, std::string* file,
                        std::string* reason) {
  *file = ownerFile(folder, run.number);
  const std::string building = *file + kBuilding;
  int err = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::unlink(building.c_str());
    // Read only: the lock needs no more, and a file open for writing would keep the folder's
    // file system from being made read-only while the program runs.
    *fd = ::open(building.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (*fd < 0) {
      err = errno;
      if (err == EEXIST) continue;
      *reason = building + ": " + std::strerror(err);
      return err == EACCES || err == EPERM || err == EROFS ? kAccessDenied : kFileSystemError;
    }
    if (::flock(*fd, LOCK_EX | LOCK_NB) == 0 && ::rename(building.c_str(), file->c_str()) == 0)
      return kNoError;
    err = errno;
    ::close(*fd);
    *fd = -1;
  }
  ::unlink(building.c_str());
  *reason = building + ": " + std::strerror(err);
  return kFileSystemError;
}

}  // namespace

ErrorCode runOwner(const std::string& path, OwnerId* owner, std::string* reason) {
  const std::string folder = folderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    const int err = errno;
    *reason = folder + ": " + std::strerror(err);
    return kFileSystemError;
  }
  std::lock_guard<std::mutex> guard(runLock);
  if (!startRun()) {
    *reason = "no random number for the program's owner file";
    return kFileSystemError;
  }
  const auto key = std::make_pair(st.st_dev, st.st_ino);
  if (run.files.count(key) == 0) {
    removeEndedOwners(folder);
    int fd = -1;
    std::string file;
    if (const ErrorCode code = makeOwnerFile(folder, &fd, &file, reason); code != kNoError)
      return code;
    run.files.emplace(key, std::make_pair(fd, std::move(file)));
  }
  *owner = static_cast<OwnerId>(run.number) << kSerialBits;
  return kNoError;
}

ErrorCode newOwner(const std::string& path, OwnerId* owner, std::string* reason) {
  OwnerId base = 0;
  if (const ErrorCode code = runOwner(path, &base, reason); code != kNoError) return code;
  std::lock_guard<std::mutex> guard(runLock);
  const OwnerId serial = run.nextSerial;
  run.nextSerial = serial == kSerialMask ? 1 : serial + 1;
  *owner = base | serial;
  return kNoError;
}

bool ownedByThisRun(OwnerId owner) {
  std::lock_guard<std::mutex> guard(runLock);
  return run.process == ::getpid() && owner >= kLowestOwner &&
         static_cast<std::uint64_t>(owner >> kSerialBits) == run.number;
}

bool ownerGone(const std::string& path, OwnerId owner) {
  if (owner <= 0) return true;
  if (owner < kLowestOwner) {
    // A process id, from an earlier version of the program: gone only when no process of
    // that number runs here.
    if (owner == static_cast<OwnerId>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
  }
  if (ownedByThisRun(owner)) return false;
  const std::string file =
      ownerFile(folderOf(path), static_cast<std::uint64_t>(owner >> kSerialBits));
  int fd = -1;
  const int held = probe(file, &fd);
  if (held == 0) {
    ::unlink(file.c_str());
    ::close(fd);
  }
  return held == 0 || held == -2;
}

}  // namespace rt::store
