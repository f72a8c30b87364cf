#include "runtime/store/on_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "runtime/store/owner.h"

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

// SQLite's locking bytes (its unix file locking): the readers' range of the data file, which
// every connection holds a read lock in while it has the file open, and the -shm's in-use
// byte, which every connection that maps the -shm holds a read lock on. An opener that meets a
// write lock on either waits, as for any busy file.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReadersFirst = kPendingByte + 2;
constexpr off_t kReadersSize = 510;
constexpr off_t kShmInUseByte = 128;

// Takes a write lock over [start, start + size) of `file` through a descriptor of its own;
// the descriptor (holding the lock until it is closed) or -1 when the file cannot be opened
// for writing or another process holds a lock there.
int lockExclusively(const std::string& file, off_t start, off_t size) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = size;
  if (::fcntl(fd, F_SETLK, &lock) == 0) return fd;
  ::close(fd);
  return -1;
}

// File systems shared over a network, by the type statfs() reports.
constexpr long kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x5346414F,  // AFS
    0x73757245,  // Coda
    0x00C36400,  // Ceph
    0x01021997,  // 9P
    0x47504653,  // GPFS
    0x013111A8,  // IBRIX
    0x0BD00BD0,  // Lustre
};

long systemFileSystemType(const std::string& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
}

std::atomic<FileSystemTypeProbe> fileSystemType{systemFileSystemType};

// Connections of this process per file. Guarded by usersLock.
std::mutex usersLock;
std::map<std::pair<dev_t, ino_t>, int> users;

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

ErrorCode removeLeftoverBuilds(const std::string& path, std::string* reason) {
  const std::string folder = folderOf(path);
  const std::string prefix = nameOf(path) + ".new-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return kNoError;  // a folder that cannot be listed has nothing to tidy
  ErrorCode code = kNoError;
  // readdir() tells its end from a failure only by errno, which the work between two calls
  // may set: it is cleared before each call.
  for (const dirent* entry; (errno = 0, entry = ::readdir(dir)) != nullptr;) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // NAME.new-OWNER-N, and SQLite's side files of it (NAME.new-PID-N-wal ...).
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long long owner = std::strtoll(digits, &end, 10);
    if (end == digits || *end != '-' || !ownerGone(path, owner)) continue;
    const std::string leftover = folder + "/" + name;
    if (::unlink(leftover.c_str()) != 0 && errno != ENOENT && code == kNoError) {
      const int err = errno;
      *reason = leftover + ": " + std::strerror(err);
      code = codeOfErrno(err);
    }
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

bool onNetworkShare(const std::string& path) {
  const long type = fileSystemType.load()(folderOf(path));
  return std::find(std::begin(kNetworkFileSystems), std::end(kNetworkFileSystems), type) !=
         std::end(kNetworkFileSystems);
}

void setFileSystemTypeProbe(FileSystemTypeProbe probe) {
  fileSystemType.store(probe != nullptr ? probe : systemFileSystemType);
}

void enterFile(dev_t device, ino_t inode) {
  std::lock_guard<std::mutex> guard(usersLock);
  ++users[{device, inode}];
}

void leaveFile(const std::string& path, dev_t device, ino_t inode, bool readOnly) {
  bool last = false;
  {
    std::lock_guard<std::mutex> guard(usersLock);
    const auto it = users.find({device, inode});
    if (it == users.end()) return;
    last = --it->second == 0;
    if (last) users.erase(it);
  }
  // A session that could only read leaves side files its user made, which the file's owner
  // could not write.
  if (last && readOnly && ::access(path.c_str(), W_OK) != 0)
    whileUnused(device, inode, [&] { removeIdleSideFiles(path, SideFiles::kOwnLeftovers); });
}

bool whileUnused(dev_t device, ino_t inode, const std::function<void()>& work) {
  std::lock_guard<std::mutex> guard(usersLock);
  if (users.count({device, inode}) != 0) return false;
  work();
  return true;
}

bool removeIdleSideFiles(const std::string& path, SideFiles which) {
  const std::string wal = path + "-wal";
  const std::string shm = path + "-shm";
  struct stat walStat {
  }, shmStat{};
  auto ofKind = [&](const std::string& file, const struct stat& st) {
    return which == SideFiles::kOwnLeftovers ? st.st_uid == ::geteuid()
                                             : ::access(file.c_str(), W_OK) != 0;
  };
  const bool walOfKind = ::lstat(wal.c_str(), &walStat) == 0 && ofKind(wal, walStat);
  const bool shmOfKind = ::lstat(shm.c_str(), &shmStat) == 0 && ofKind(shm, shmStat);
  // The -shm is only an index of the -wal, made again by the next opener; the -wal goes only
  // when it holds nothing.
  const bool takeWal = walOfKind && S_ISREG(walStat.st_mode) && walStat.st_size == 0;
  const bool takeShm = shmOfKind && S_ISREG(shmStat.st_mode);
  const bool keptOfKind = walOfKind && !takeWal;
  if (!takeWal && !takeShm) return !walOfKind && !shmOfKind;
  // Nobody may have the file open meanwhile: the readers' bytes of the file, or else the
  // -shm's in-use byte (a user who may only read the file may still write the -shm made).
  int held = lockExclusively(path, kReadersFirst, kReadersSize);
  if (held < 0 && takeShm) held = lockExclusively(shm, kShmInUseByte, 1);
  if (held < 0) return false;
  bool removed = true;
  if (takeWal) {
    // Seen again under the lock: a writer may have started and finished in between.
    struct stat again {};
    if (::lstat(wal.c_str(), &again) == 0 && again.st_ino == walStat.st_ino && again.st_size == 0)
      removed = ::unlink(wal.c_str()) == 0 || errno == ENOENT;
    else
      removed = false;
  }
  if (takeShm && ::unlink(shm.c_str()) != 0 && errno != ENOENT) removed = false;
  ::close(held);
  return removed && !keptOfKind;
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
