#include "runtime/store/on_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace rt::store {

namespace {

bool deniedErrno(int err) { return err == EACCES || err == EPERM || err == EROFS; }

ErrorCode codeOfErrno(int err) {
  return err == ENOENT ? kFileNotFound : deniedErrno(err) ? kAccessDenied : kFileSystemError;
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint32_t bigEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The program a process runs, as the link /proc/PID/exe names it; empty when it cannot be read.
std::string programOf(const std::string& process) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/" + process + "/exe").c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Files damaged in this session, by device and inode, so that every connection of every thread
// to the same file sees the mark. Guarded by damagedLock.
std::mutex damagedLock;
std::set<std::pair<dev_t, ino_t>> damagedFiles;

}  // namespace

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

ErrorCode openRefusal(const std::string& path, bool forWriting, std::string* errnoText) {
  if (::access(path.c_str(), R_OK | (forWriting ? W_OK : 0)) != 0) {
    const int err = errno;
    *errnoText = std::strerror(err);
    return codeOfErrno(err);
  }
  // The file allows it: SQLite could not make its side files in the folder.
  const std::string folder = folderOf(path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0 && deniedErrno(errno)) {
    *errnoText = "the folder " + folder + " is write-protected";
    return kAccessDenied;
  }
  *errnoText = "unable to open " + path;
  return kFileSystemError;
}

ErrorCode checkWritableSession(const std::string& path, std::string* reason) {
  const std::string folder = folderOf(path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    const int err = errno;
    *reason = deniedErrno(err) ? "the folder " + folder + " is write-protected"
                               : folder + ": " + std::strerror(err);
    return deniedErrno(err) ? kAccessDenied : kFileSystemError;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = path + suffix;
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      const int err = errno;
      *reason = side + ": " + std::strerror(err);
      return codeOfErrno(err);
    }
    if (::access(side.c_str(), W_OK) == 0) continue;
    // SQLite gives a side file the mode of the data file; one made while the data file was
    // write-protected would block every later write, though its owner may write it.
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::chmod(side.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 &&
        ::access(side.c_str(), W_OK) == 0)
      continue;
    *reason = side + " is write-protected";
    return kAccessDenied;
  }
  return kNoError;
}

bool unchangeableFolder(const std::string& path) {
  struct stat st {};
  return ::access(folderOf(path).c_str(), W_OK | X_OK) != 0 &&
         ::stat((path + "-wal").c_str(), &st) != 0 && ::stat((path + "-shm").c_str(), &st) != 0;
}

std::string fileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  return uri;
}

bool ownerGone(long pid) {
  if (pid <= 0) return true;
  if (pid == static_cast<long>(::getpid())) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // A process of that number runs: it is the owner only if it runs this program. When that
  // cannot be read, the owner is taken to be alive, and what it made stays.
  const std::string mine = programOf("self");
  const std::string theirs = programOf(std::to_string(pid));
  return !mine.empty() && !theirs.empty() && mine != theirs;
}

ErrorCode removeLeftoverBuilds(const std::string& path, std::string* reason) {
  const std::string folder = folderOf(path);
  const std::string prefix = nameOf(path) + ".new-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return kNoError;  // a folder that cannot be listed has nothing to tidy
  ErrorCode code = kNoError;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // NAME.new-PID-N, and SQLite's side files of it (NAME.new-PID-N-wal ...).
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || !ownerGone(pid)) continue;
    const std::string leftover = folder + "/" + name;
    if (::unlink(leftover.c_str()) != 0 && errno != ENOENT && code == kNoError) {
      const int err = errno;
      *reason = leftover + ": " + std::strerror(err);
      code = codeOfErrno(err);
    }
    errno = 0;
  }
  const int listed = errno;
  if (::closedir(dir) != 0 && code == kNoError) {
    *reason = folder + ": " + std::strerror(errno);
    code = kFileSystemError;
  }
  if (listed != 0 && code == kNoError) {
    *reason = folder + ": " + std::strerror(listed);
    code = kFileSystemError;
  }
  return code;
}

ErrorCode checkHeader(const std::string& path, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kNoError;  // the open itself says why
  unsigned char header[100];
  const ssize_t n = ::pread(fd, header, sizeof header, 0);
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  const int readErr = n < 0 ? errno : 0;
  if (::close(fd) != 0 || !sized || n < 0) {
    *reason = path + ": " + std::strerror(readErr != 0 ? readErr : errno);
    return kFileSystemError;
  }
  // A file too short or not an SQLite file at all is for SQLite to refuse.
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return kNoError;
  const unsigned raw = header[16] << 8 | header[17];
  const std::uint64_t pageSize = raw == 1 ? 65536 : raw;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return kNoError;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size % pageSize != 0) {
    *reason = path + " is not a whole number of pages";
    return kInvalidRecordDeclaration;
  }
  // The page count in the header holds when the write counter agrees with it. Pages still in
  // the write-ahead log are not in the file yet, so the check waits for a file without one.
  const std::uint32_t pages = bigEndian32(header + 28);
  const bool countValid = bigEndian32(header + 92) == bigEndian32(header + 24) && pages != 0;
  struct stat wal {};
  const bool walHolds = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
  if (countValid && !walHolds && size < pages * pageSize) {
    *reason = path + " is shorter than its header says";
    return kInvalidRecordDeclaration;
  }
  return kNoError;
}

void markDamaged(dev_t device, ino_t inode) {
  std::lock_guard<std::mutex> guard(damagedLock);
  damagedFiles.emplace(device, inode);
}

bool isDamaged(dev_t device, ino_t inode) {
  std::lock_guard<std::mutex> guard(damagedLock);
  return damagedFiles.count({device, inode}) != 0;
}

}  // namespace rt::store
