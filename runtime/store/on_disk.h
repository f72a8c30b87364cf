// What the driver checks and tidies on disk around a data file, apart from SQLite: why a file
// cannot be opened, whether its folder and side files let it be written, the files a crashed
// program left behind, and the files found damaged in this session.
//
// Every function may be called from any thread. The set of damaged files and the count of
// connections per file are process-wide, each guarded by its own lock (held only inside these
// functions, never together).
//
// The one rule for everything here: SQLite holds POSIX locks per process, and closing any
// descriptor of a file drops all of the process's locks on it. So a data file or its -wal and
// -shm are opened outside SQLite only while no connection of this process has the file open,
// which whileUnused() guarantees; everything else goes by name (stat, access, unlink).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "runtime/store/errors.h"

namespace rt::store {

// The folder holding `path` ("." for a bare name), without a trailing slash.
std::string folderOf(const std::string& path);

// Why `path` cannot be opened with the access asked (W_OK too when `forWriting`): access
// denied when a permission of the file or of its folder refuses it, file not found when it is
// missing, otherwise a file-system error. `errnoText` receives the system's reason.
ErrorCode openRefusal(const std::string& path, bool forWriting, std::string* errnoText);

// Whether a write session on `path` could work beyond the file itself: its folder must take
// new files (SQLite's write-ahead log and its index live beside the file) and the side files
// that exist must be writable. A side file left write-protected by an earlier read-only session
// of the same user is made writable again. kNoError, or kAccessDenied with the reason.
ErrorCode checkWritableSession(const std::string& path, std::string* reason);

// Whether the folder of `path` takes no new files and holds no write-ahead log of it, so that
// nobody can be writing the file.
bool unchangeableFolder(const std::string& path);
// `path` as an SQLite file URI ("file:" and the path, its special characters escaped).
std::string fileUri(const std::string& path);

// Removes the temporary files (and their side files) that a build of `path` by a run that has
// ended left beside it (NAME.new-OWNER-N, owner.h). Returns kNoError, or the error of the first
// file that would not go.
ErrorCode removeLeftoverBuilds(const std::string& path, std::string* reason);

// Connections of this process per data file (by device and inode), its own or attached to
// another file's connection. enterFile() before SQLite opens the file; leaveFile() after the
// connection let go of it. When the count falls to 0 after a session that could only read, the
// side files that session left and nobody uses are removed, so that the file's owner can
// write again (removeIdleSideFiles, kOwnLeftovers).
void enterFile(dev_t device, ino_t inode);
void leaveFile(const std::string& path, dev_t device, ino_t inode, bool readOnly);
// Runs `work` while no connection of this process has the file open, holding the count's lock
// so that none opens meanwhile. False, with nothing run, while a connection is open.
bool whileUnused(dev_t device, ino_t inode, const std::function<void()>& work);

// Which side files a tidy removes: those this user made (left by a session that could only
// read), or those this user cannot write (left by another user's such session).
enum class SideFiles { kOwnLeftovers, kUnwritable };
// Removes the -shm of `path` and an empty -wal, when they are of the kind asked and no program
// anywhere has the file open: that is known only by a lock that SQLite's openers respect (a
// write lock over the readers' bytes of the file, or over the -shm's in-use byte), held while
// they go. A -wal with content is never removed: it holds committed records. Call only
// through whileUnused(). True when no such side file is left.
bool removeIdleSideFiles(const std::string& path, SideFiles which);

// Whether the folder of `path` is on a network file system (NFS, SMB/CIFS, AFS, Ceph, 9P ...).
// The write-ahead log needs memory shared on one computer, so there the files keep a rollback
// journal and rely on the share's own locks.
bool onNetworkShare(const std::string& path);
// Replaces how the file-system type of a folder is found (statfs), so that tests can place a
// folder on any file system; null restores it. Set it before any file opens.
using FileSystemTypeProbe = long (*)(const std::string& folder);
void setFileSystemTypeProbe(FileSystemTypeProbe probe);

// Files in which a read met damage: nothing more is written to them in this session.
void markDamaged(dev_t device, ino_t inode);
bool isDamaged(dev_t device, ino_t inode);

}  // namespace rt::store
