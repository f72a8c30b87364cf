// What the driver checks and tidies on disk around a data file, apart from SQLite: why a file
// cannot be opened, whether its folder and side files let it be written, the files a crashed
// program left behind, and the files found damaged in this session.
//
// Every function may be called from any thread. The set of damaged files is process-wide and
// guarded by its own lock (held only inside these functions).
#pragma once

#include <sys/types.h>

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

// Whether the process that made a reservation or a temporary file still runs this program.
bool ownerGone(long pid);

// Removes the temporary files (and their side files) that a build of `path` by a process that
// is gone left beside it. Returns kNoError, or the error of the first file that would not go.
ErrorCode removeLeftoverBuilds(const std::string& path, std::string* reason);

// A cheap look at the file's header against its size: kNoError, or kInvalidRecordDeclaration
// with the reason when the file is shorter than its header says or not a whole number of pages.
ErrorCode checkHeader(const std::string& path, std::string* reason);

// Files in which a read met damage: nothing more is written to them in this session.
void markDamaged(dev_t device, ino_t inode);
bool isDamaged(dev_t device, ino_t inode);

}  // namespace rt::store
