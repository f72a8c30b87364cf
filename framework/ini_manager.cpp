#include "framework/ini_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "framework/ini_text.h"
#include "runtime/store/layout.h"

namespace fw {

namespace {

constexpr const char* kBookkeeping = "__Dont_Touch_Me__";
// Beside the file while a save writes it; a killed save leaves it, the next start removes it.
// When something that is not a file of ours holds that name (a folder someone made), a save
// writes under the name followed by "-" and its process id instead.
constexpr const char* kSaving = ".saving";
constexpr mode_t kNewFileMode = 0644;

// The file opened and locked against every other process (and every other descriptor of this
// one): shared to read, exclusive to read, change and write back. A save renames a new file
// into place, so a lock taken on a file that was meanwhile replaced or deleted is let go and
// taken again on the file that now has the name.
class LockedFile {
 public:
  enum class Result { Locked, Missing, Failed };

  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  // Closing the descriptor lets the lock go. It was opened only to read and lock, so its
  // close can lose nothing and its result changes nothing.
  ~LockedFile() {
    if (fd_ >= 0) (void)::close(fd_);
  }

  // `create` makes a missing file (empty) so that there is something to lock.
  Result open(const std::string& path, bool exclusive, bool create) {
    for (;;) {
      const int fd =
          ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), kNewFileMode);
      if (fd < 0) return errno == ENOENT ? Result::Missing : Result::Failed;
      int rc = 0;
      do {
        rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
      } while (rc != 0 && errno == EINTR);
      struct stat locked {};
      struct stat named {};
      if (rc != 0 || ::fstat(fd, &locked) != 0) {
        (void)::close(fd);  // read-only, as above
        return Result::Failed;
      }
      const int named_rc = ::stat(path.c_str(), &named);
      if (named_rc == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
        fd_ = fd;
        info_ = locked;
        return Result::Locked;
      }
      (void)::close(fd);  // read-only, as above
      if (named_rc != 0 && errno != ENOENT) return Result::Failed;
    }
  }

  // The whole file; false when it could not be read.
  bool read(std::string& text) const {
    text.clear();
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // No write permission at all (the user write-protected it), or none for this user.
  bool writeProtected(const std::string& path) const {
    return (info_.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
  }

  mode_t mode() const { return info_.st_mode & 07777; }

 private:
  int fd_ = -1;
  struct stat info_ {};
};

bool removeIfThere(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string ownSavingName(const std::string& path) {
  return path + kSaving + "-" + std::to_string(::getpid());
}

// Removes what killed saves left beside the file: the save's name, and the names of the
// processes' own. False when one would not go.
bool removeLeftSaves(const std::string& path) {
  const std::string saving = path + kSaving;
  bool ok = true;
  // Something other than a file under the save's name is not ours: it stays.
  struct stat st {};
  if (::lstat(saving.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ok = removeIfThere(saving);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + kSaving + "-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return ok;  // a folder that cannot be listed has nothing of ours to find
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
      continue;
    const std::string left = folder + "/" + name;
    if (::lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ok = removeIfThere(left) && ok;
  }
  ::closedir(dir);
  return ok;
}

// A save that could not be written says why where the program's own errors go; the windows
// go on without their positions.
bool saveFailed(const std::string& path, int err) {
  std::fprintf(stderr, "Crew Ledger: could not save %s: %s\n", path.c_str(), std::strerror(err));
  return false;
}

// Writes `text` beside the file and renames it into place once it is on disk, with the mode
// the file had. Only under the file's exclusive lock, which makes the name beside it ours.
bool replaceFile(const std::string& path, const std::string& text, mode_t mode) {
  std::string saving = path + kSaving;
  int fd = removeIfThere(saving)
               ? ::open(saving.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
               : -1;
  if (fd < 0) {
    // The name is taken by something that is not ours to remove: the save takes its own.
    saving = ownSavingName(path);
    if (removeIfThere(saving))
      fd = ::open(saving.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return saveFailed(path, errno);
  bool ok = ::fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(saving.c_str(), path.c_str()) == 0;
  if (ok) return true;
  const int err = errno;
  // The save failed either way; what is left beside the file goes at the next start.
  (void)removeIfThere(saving);
  return saveFailed(path, err);
}

// Reads the file under a shared lock; an empty text when it is missing or cannot be read.
IniText readShared(const std::string& path) {
  LockedFile file;
  std::string text;
  if (path.empty() || file.open(path, false, false) != LockedFile::Result::Locked ||
      !file.read(text)) {
    return {};
  }
  return IniText::parse(text);
}

// Reads, changes and writes the file back under one exclusive lock; a missing file is made.
// False when it was left as it was.
template <typename Change>
bool changeExclusive(const std::string& path, Change&& change) {
  if (path.empty()) return false;
  LockedFile file;
  std::string text;
  // A file that cannot be read is never written over: its other sections would be lost.
  if (file.open(path, true, true) != LockedFile::Result::Locked || !file.read(text)) return false;
  if (file.writeProtected(path)) return false;
  IniText ini = IniText::parse(text);
  change(ini);
  return replaceFile(path, ini.text(), file.mode());
}

// A whole number as the file holds it; nothing for anything else.
std::optional<int> number(const IniText& ini, const std::string& section, const char* key) {
  const std::optional<std::string> text = ini.value(section, key);
  if (!text || text->empty()) return std::nullopt;
  int v = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, v);
  if (ec != std::errc() || ptr != end || v < -100000 || v > 100000) return std::nullopt;
  return v;
}

bool yes(const IniText& ini, const std::string& section, const char* key) {
  const std::optional<std::string> text = ini.value(section, key);
  return text && rt::store::sameName(*text, "Yes");
}

}  // namespace

void IniManager::init(const std::string& fileName) {
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::lock_guard<std::mutex> guard(lock_);
  fileName_ = std::move(name);
  written_.clear();
  if (fileName_.empty()) return;
  // A save is beside the file only while its writer holds the exclusive lock: one found under
  // the lock is what a killed program left.
  LockedFile file;
  if (file.open(fileName_, true, false) == LockedFile::Result::Locked &&
      !removeLeftSaves(fileName_)) {
    std::fprintf(stderr, "Crew Ledger: could not remove a save left beside %s\n",
                 fileName_.c_str());
  }
}

void IniManager::kill() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!written_.empty()) {
    std::string list;
    for (const auto& s : written_) list += (list.empty() ? "" : ",") + s;
    // Nothing is left to tell when the bookkeeping cannot be written: the program is ending.
    (void)changeExclusive(fileName_, [&](IniText& ini) { ini.set(kBookkeeping, "Sectors", list); });
  }
  fileName_.clear();
  written_.clear();
}

std::string IniManager::fileName() const {
  std::lock_guard<std::mutex> guard(lock_);
  return fileName_;
}

std::string IniManager::fetch(const std::string& section, const std::string& key,
                              const std::string& fallback) const {
  std::lock_guard<std::mutex> guard(lock_);
  return readShared(fileName_).value(section, key).value_or(fallback);
}

bool IniManager::hasSection(const std::string& section) const {
  std::lock_guard<std::mutex> guard(lock_);
  return readShared(fileName_).hasSection(section);
}

bool IniManager::store(const std::string& section, const std::string& key,
                       const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> guard(lock_);
  const bool stored =
      changeExclusive(fileName_, [&](IniText& ini) { ini.set(section, key, value); });
  if (stored) written_.insert(section);
  return stored;
}

bool IniManager::storePlacement(const std::string& procedure, const WindowPlacement& p) {
  auto text = [](const std::optional<int>& v) -> std::optional<std::string> {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
  };
  std::lock_guard<std::mutex> guard(lock_);
  const bool stored = changeExclusive(fileName_, [&](IniText& ini) {
    ini.set(procedure, "Maximize", std::string(p.maximized ? "Yes" : "No"));
    ini.set(procedure, "Minimize", std::string(p.minimized ? "Yes" : "No"));
    ini.set(procedure, "XPos", text(p.x));
    ini.set(procedure, "YPos", text(p.y));
    ini.set(procedure, "Width", text(p.width));
    ini.set(procedure, "Height", text(p.height));
  });
  if (stored) written_.insert(procedure);
  return stored;
}

std::optional<WindowPlacement> IniManager::restorePlacement(const std::string& procedure) const {
  std::lock_guard<std::mutex> guard(lock_);
  const IniText ini = readShared(fileName_);
  if (!ini.hasSection(procedure)) return std::nullopt;
  WindowPlacement p;
  p.maximized = yes(ini, procedure, "Maximize");
  p.minimized = yes(ini, procedure, "Minimize");
  p.x = number(ini, procedure, "XPos");
  p.y = number(ini, procedure, "YPos");
  p.width = number(ini, procedure, "Width");
  p.height = number(ini, procedure, "Height");
  // A size must be a size.
  if (p.width && *p.width <= 0) p.width.reset();
  if (p.height && *p.height <= 0) p.height.reset();
  return p;
}

bool IniManager::deleteFile() {
  std::lock_guard<std::mutex> guard(lock_);
  if (fileName_.empty()) return true;
  LockedFile file;
  switch (file.open(fileName_, true, false)) {
    case LockedFile::Result::Missing:
      return true;
    case LockedFile::Result::Failed:
      return false;
    case LockedFile::Result::Locked:
      break;
  }
  if (file.writeProtected(fileName_)) return false;
  // A program waiting for the lock finds the name gone and makes a new file.
  return ::unlink(fileName_.c_str()) == 0 || errno == ENOENT;
}

IniManager& iniManager() {
  static IniManager manager;
  return manager;
}

}  // namespace fw
