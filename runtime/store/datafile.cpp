#include "runtime/store/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <limits>

#include "runtime/store/on_disk.h"
#include "runtime/store/owner.h"
#include "runtime/text.h"

namespace rt::store {

namespace {

// Connections opened by the process so far: each file's session number.
std::atomic<std::uint64_t> connectionsOpened{0};

std::string keyColumns(const Schema& schema, int key) {
  std::string cols;
  if (key >= 0)
    for (int c : schema.layout().key(key).components) cols += schema.orderColumn(c) + ", ";
  return cols + "\"_ID\"";
}

std::string keyValueColumns(const Schema& schema, int key) {
  std::string cols;
  for (int c : schema.layout().key(key).components)
    cols += (cols.empty() ? "" : ", ") + schema.orderColumn(c);
  return cols;
}

std::string orderBy(const Schema& schema, int key, bool forward) {
  std::string s;
  const char* dir = forward ? " ASC" : " DESC";
  if (key >= 0)
    for (int c : schema.layout().key(key).components) s += schema.orderColumn(c) + dir + ", ";
  return s + "\"_ID\"" + dir;
}

ErrorCode errnoCode(int err) {
  return err == ENOENT                                     ? kFileNotFound
         : (err == EACCES || err == EPERM || err == EROFS) ? kAccessDenied
                                                           : kFileSystemError;
}

std::atomic<unsigned> createCounter{0};

constexpr int kJournalSwitchWaitMs = 1000;
// How long an open for writing waits for other writers before it makes the carrying indexes.
constexpr int kCarryingIndexWaitMs = 1000;

}  // namespace

std::string failureText(sqlite3* db, int rc) {
  const int primary = rc & 0xFF;
  // SQLite says "database or disk is full" for most writes that found no room, but only "disk
  // I/O error" when it is the log's index that finds none.
  const int err = primary == SQLITE_IOERR && db != nullptr ? sqlite3_system_errno(db) : 0;
  if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT) return "the disk is full";
  const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return msg ? msg : "";
}

std::string readingName(const std::string& path) {
  // SQLite reads a file in write-ahead-log mode only with the log's index beside it. In a
  // folder nobody can write to (a read-only share, a disc) there is no log and there can be no
  // writer: the file is read as it stands.
  return fileUri(path) + (unchangeableFolder(path) ? "?mode=ro&immutable=1" : "?mode=ro");
}

DataFile::DataFile(const FileLayout& layout, std::string path)
    : layout_(&layout),
      schema_(layout),
      path_(path.empty() ? layout.label() + ".IXD" : std::move(path)),
      buffer_(layout) {}

DataFile::~DataFile() { close(); }

ErrorCode DataFile::succeed() {
  error_ = {};
  return kNoError;
}

ErrorCode DataFile::fail(ErrorCode code, int driverCode, std::string driverText) {
  return error_.set(code, driverCode, std::move(driverText));
}

ErrorCode DataFile::fail(int rc) {
  const int primary = rc & 0xFF;
  ErrorCode code = kFileSystemError;
  switch (primary) {
    case SQLITE_CONSTRAINT:
      code = kDuplicateKey;
      break;
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      code = kAccessDenied;
      break;
    case SQLITE_CORRUPT:
      // A read met damage: nothing more is written to this file in this session.
      if (inode_ != 0) markDamaged(device_, inode_);
      code = kInvalidRecordDeclaration;
      break;
    case SQLITE_NOTADB:
      code = kInvalidRecordDeclaration;
      break;
    default:
      break;
  }
  std::string text = failureText(db_, rc);
  if (primary == SQLITE_CANTOPEN) {
    // SQLite says only that it could not open; the file and its folder say why.
    std::string why;
    code = openRefusal(path_, !readOnly_, &why);
    text += ": " + why;
  }
  return fail(code, rc, std::move(text));
}

bool DataFile::damaged() const { return inode_ != 0 && isDamaged(device_, inode_); }

ErrorCode DataFile::refuseDamaged() {
  return fail(kInvalidRecordDeclaration, SQLITE_CORRUPT,
              path_ + " is damaged; nothing more is written to it");
}

sqlite3_stmt* DataFile::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    Statement st;
    if (const int rc = st.prepare(db_, sql); rc != SQLITE_OK) {
      fail(rc);
      return nullptr;
    }
    it = statements_.emplace(sql, std::move(st)).first;
  }
  return it->second.get();
}

ErrorCode DataFile::bindFailed(sqlite3_stmt* stmt, int rc) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return fail(rc);
}

void DataFile::forgetStatements(const std::string& part) {
  std::erase_if(statements_,
                [&](const auto& entry) { return entry.first.find(part) != std::string::npos; });
}

ErrorCode DataFile::execute(const std::string& sql) {
  char* msg = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    fail(rc);
    if (msg) error_.driverText = msg;
    sqlite3_free(msg);
    return error_.code;
  }
  return succeed();
}

// ---- the write turn --------------------------------------------------------------------------

ErrorCode DataFile::takeTurn(WriteGate::Clock::time_point deadline, WriteGate::Turn* turn) {
  *turn = gate_->enter(deadline);
  if (!turn->held()) return fail(kAccessDenied, SQLITE_BUSY, sqlite3_errstr(SQLITE_BUSY));
  // The wait for the turn counts against the writer's time-out.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WriteGate::Clock::now());
  const auto ms = std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max());
  if (const int rc = sqlite3_busy_timeout(db_, static_cast<int>(ms)); rc != SQLITE_OK) {
    turn->release();
    return fail(rc);
  }
  return kNoError;
}

ErrorCode DataFile::restoreBusyTimeout() {
  if (db_ == nullptr) return kNoError;  // a failed write closed the connection
  if (const int rc = sqlite3_busy_timeout(db_, kBusyTimeoutMs); rc != SQLITE_OK) return fail(rc);
  return kNoError;
}

template <class Write>
ErrorCode DataFile::writeInTurn(Write&& write) {
  if (gate_ == nullptr || inTransaction_) return write();
  WriteGate::Turn turn;
  const auto deadline = WriteGate::Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  if (const ErrorCode code = takeTurn(deadline, &turn); code != kNoError) return code;
  const ErrorCode code = write();
  const FileError written = error_;
  if (restoreBusyTimeout() != kNoError && code == kNoError) return error_.code;
  error_ = written;
  return code;
}

// ---- opening ---------------------------------------------------------------------------------

ErrorCode DataFile::open(OpenMode mode) {
  close();
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    const int err = errno;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path_.c_str(), target, sizeof target);
    if (err == ENOENT && n > 0)
      return fail(kFileSystemError, err,
                  path_ + " is a link to " + std::string(target, static_cast<std::size_t>(n)) +
                      ", which does not exist");
    return fail(errnoCode(err), err, std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) return fail(kInvalidRecordDeclaration, 0, path_ + " is not a file");
  std::string why;
  if (mode == OpenMode::ReadWrite) {
    if (isDamaged(st.st_dev, st.st_ino))
      return fail(kAccessDenied, SQLITE_CORRUPT,
                  path_ + " is damaged; nothing more is written to it");
    // A write session needs more than a writable file; better to say so now than at the
    // first write.
    ErrorCode usable = checkWritableSession(path_, &why);
    // Side files another user's reading session left, which this user cannot write, are
    // replaced when nobody uses them.
    if (usable == kAccessDenied && whileUnused(st.st_dev, st.st_ino, [&] {
          removeIdleSideFiles(path_, SideFiles::kUnwritable);
        }))
      usable = checkWritableSession(path_, &why);
    if (usable != kNoError) return fail(usable, SQLITE_READONLY, why);
    if (const ErrorCode code = removeLeftoverBuilds(path_, &why); code != kNoError)
      return fail(code, 0, why);
    gate_ = WriteGate::of(st.st_dev, st.st_ino);
  }

  readOnly_ = mode == OpenMode::ReadOnly;
  // Opened by URI, so that a view can attach its joined file by URI too (readingName()).
  const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI |
                    (readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  const std::string name = readOnly_ ? readingName(path_) : fileUri(path_);
  enterFile(st.st_dev, st.st_ino);
  usedFile_ = {st.st_dev, st.st_ino};
  // An immutable reading makes no side files; any other reading may.
  usedSideFiles_ = readOnly_ && !unchangeableFolder(path_);
  if (const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
    fail(rc);
    close();
    return error_.code;
  }
  session_ = connectionsOpened.fetch_add(1) + 1;
  // Before anything reads the file through the connection: a file cut short is refused as it is.
  if (const ErrorCode code = checkHeader(); code != kNoError) {
    const FileError error = error_;
    close();
    error_ = error;
    return code;
  }
  // SQLite quietly opens a write-protected file for reading only; the caller asked for writing.
  if (!readOnly_ && sqlite3_db_readonly(db_, "main") == 1) {
    close();
    return fail(kAccessDenied, SQLITE_READONLY, "the file is write-protected");
  }
  if (const int rc = sqlite3_busy_timeout(db_, kBusyTimeoutMs); rc != SQLITE_OK) {
    fail(rc);
    close();
    return error_.code;
  }
  // The schema is checked before configure() writes anything, so that a file that is not a
  // data file of this layout (another program's database, an empty file) is left untouched.
  const ErrorCode checked = checkSchema();
  // Keys that need rebuilding leave the file open so that they can be rebuilt.
  if (checked != kNoError && checked != kKeysNeedRebuilding) {
    close();
    return checked;
  }
  const FileError schemaError = error_;
  if (ErrorCode code = configure(mode); code != kNoError) {
    close();
    return code;
  }
  if (checked != kNoError) {
    error_ = schemaError;
    return checked;
  }
  if (mode == OpenMode::ReadWrite) {
    if (ErrorCode code = makeCarryingIndexes(); code != kNoError) {
      const FileError error = error_;
      close();
      error_ = error;
      return code;
    }
  }
  key_ = -1;
  boundMode_ = 0;
  position_ = 0;
  // Damage met from now on is damage in the middle of a file that opened.
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return succeed();
}

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

ErrorCode DataFile::checkHeader() {
  // The header is read through the connection's own descriptor: a descriptor of our own,
  // once closed, would drop every lock this process holds on the file (see datafile.h).
  sqlite3_file* handle = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK ||
      handle == nullptr || handle->pMethods == nullptr)
    return kNoError;  // nothing to look at: SQLite says what is wrong when it reads
  unsigned char header[100];
  sqlite3_int64 size = 0;
  const int read = handle->pMethods->xRead(handle, header, sizeof header, 0);
  // A file too short or not an SQLite file at all is for SQLite to refuse.
  if (read == SQLITE_IOERR_SHORT_READ) return kNoError;
  if (read != SQLITE_OK) return fail(read);
  if (const int rc = handle->pMethods->xFileSize(handle, &size); rc != SQLITE_OK) return fail(rc);
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return kNoError;
  const unsigned raw = header[16] << 8 | header[17];
  const std::uint64_t pageSize = raw == 1 ? 65536 : raw;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return kNoError;
  const auto bytes = static_cast<std::uint64_t>(size);
  if (bytes % pageSize != 0)
    return fail(kInvalidRecordDeclaration, SQLITE_CORRUPT,
                path_ + " is not a whole number of pages");
  // The page count in the header holds when the write counter agrees with it. Pages still in
  // the write-ahead log are not in the file yet, so the check waits for a file without one.
  const std::uint32_t pages = bigEndian32(header + 28);
  const bool countValid = bigEndian32(header + 92) == bigEndian32(header + 24) && pages != 0;
  struct stat wal {};
  const bool walHolds = ::stat((path_ + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
  if (countValid && !walHolds && bytes < pages * pageSize)
    return fail(kInvalidRecordDeclaration, SQLITE_CORRUPT,
                path_ + " is shorter than its header says");
  return kNoError;
}

namespace {

// IXDFOLD(text): the case-folded form keys use, for joins and orders on texts that have no
// folded column of their own.
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const std::string folded =
      foldKey(t ? std::string_view(t, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])))
                : std::string_view());
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

ErrorCode DataFile::configure(OpenMode mode) {
  if (const int rc =
          sqlite3_create_function_v2(db_, "IXDFOLD", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                     foldFunction, nullptr, nullptr, nullptr);
      rc != SQLITE_OK)
    return fail(rc);
  // Write-ahead logging with a full sync at every commit: a committed record survives a crash
  // of the program or of the machine, and a crash never leaves the file half written. On a
  // network share the log's shared memory would not be shared between computers: there the
  // file keeps a rollback journal, which the share's locks keep safe.
  if (mode == OpenMode::ReadWrite) {
    const char* journal = onNetworkShare(path_) ? "delete" : "wal";
    bool setUp = false;
    if (ErrorCode code = needsSetUp(journal, &setUp); code != kNoError) return code;
    // Only then is the open a write, which waits for its turn.
    if (setUp) {
      const ErrorCode code = writeInTurn([&] {
        if (ErrorCode c = setJournal(journal); c != kNoError) return c;
        return execute(schema_.createReservedIndexSql());
      });
      if (code != kNoError) return code;
    }
    if (ErrorCode code = removeAbandonedReservations(); code != kNoError) return code;
  }
  if (ErrorCode code = execute("PRAGMA synchronous=FULL"); code != kNoError) return code;
  // Lists and reports read whole files in key order; a larger page cache keeps that near the
  // speed of a plain SELECT. The cache grows only as far as it is used.
  return execute("PRAGMA cache_size=-16384");
}

ErrorCode DataFile::journalIs(const char* journal, bool* is) {
  sqlite3_stmt* mode = statement("PRAGMA journal_mode");
  if (mode == nullptr) return error_.code;
  const int rc = sqlite3_step(mode);
  const auto* name =
      rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)) : nullptr;
  *is = name != nullptr && sqlite3_stricmp(name, journal) == 0;
  sqlite3_reset(mode);
  return rc == SQLITE_ROW ? kNoError : fail(rc);
}

ErrorCode DataFile::needsSetUp(const char* journal, bool* needed) {
  bool right = false;
  if (ErrorCode code = journalIs(journal, &right); code != kNoError) return code;
  // The index createReservedIndexSql() makes.
  sqlite3_stmt* idx =
      statement("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '_RESERVED'");
  if (idx == nullptr) return error_.code;
  const int rc = sqlite3_step(idx);
  sqlite3_reset(idx);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
  *needed = !right || rc == SQLITE_DONE;
  return kNoError;
}

ErrorCode DataFile::setJournal(const char* journal) {
  // Another program's open connection is not let go of soon: the open says so after a short
  // wait rather than the writers' long one (the caller restores that).
  if (const int rc = sqlite3_busy_timeout(db_, kJournalSwitchWaitMs); rc != SQLITE_OK)
    return fail(rc);
  const ErrorCode code = execute(std::string("PRAGMA journal_mode=") + journal);
  bool right = false;
  if (code == kNoError && journalIs(journal, &right) != kNoError) return error_.code;
  if (right) return kNoError;
  const bool busy = code == kNoError || (error_.driverCode & 0xFF) == SQLITE_BUSY;
  // A rollback journal is safe anywhere: a file others keep so (copies using the folder over a
  // network share) stays so here.
  if (busy && sqlite3_stricmp(journal, "wal") == 0) return succeed();
  // Leaving the write-ahead log needs the file to itself: another copy of the program has it
  // open in the log's mode, which is safe on one computer only. This copy may read it.
  if (busy)
    return fail(kAccessDenied, SQLITE_BUSY,
                path_ +
                    " is on a network share, where it cannot be written while another "
                    "program keeps it in a mode that is safe on one computer only");
  return code;
}

ErrorCode DataFile::checkSchema() {
  sqlite3_stmt* cols = statement("SELECT name, type FROM pragma_table_info(?1)");
  if (cols == nullptr) return error_.code;
  if (const int rc = sqlite3_bind_text(cols, 1, layout_->label().c_str(), -1, SQLITE_TRANSIENT);
      rc != SQLITE_OK)
    return bindFailed(cols, rc);
  const auto expected = schema_.expectedColumns();
  std::size_t n = 0;
  std::string mismatch;
  int rc;
  while ((rc = sqlite3_step(cols)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(cols, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(cols, 1));
    if (n >= expected.size() || expected[n].first != (name ? name : "") ||
        expected[n].second != (type ? type : ""))
      if (mismatch.empty()) mismatch = std::string("unexpected column ") + (name ? name : "");
    ++n;
  }
  sqlite3_reset(cols);
  if (rc != SQLITE_DONE) return fail(rc);
  if (n == 0) return fail(kInvalidRecordDeclaration, 0, "no table " + layout_->label());
  if (mismatch.empty() && n != expected.size()) mismatch = "missing columns";
  if (!mismatch.empty()) return fail(kInvalidRecordDeclaration, 0, mismatch);

  sqlite3_stmt* idx = statement("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1");
  if (idx == nullptr) return error_.code;
  for (int k = 0; k < layout_->keyCount(); ++k) {
    const std::string name = schema_.indexName(k);
    rc = sqlite3_bind_text(idx, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) return bindFailed(idx, rc);
    rc = sqlite3_step(idx);
    const auto* sql =
        rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(idx, 0)) : nullptr;
    const bool ok = sql != nullptr && schema_.createIndexSql(k) == sql;
    sqlite3_reset(idx);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (!ok)
      return fail(kKeysNeedRebuilding, 0, "key " + layout_->key(k).name + " needs rebuilding");
  }
  return succeed();
}

ErrorCode DataFile::carryingIndexesToMake(std::vector<int>* keys) {
  keys->clear();
  sqlite3_stmt* idx = nullptr;
  for (int k = 0; k < layout_->keyCount(); ++k) {
    const std::string name = schema_.carryingIndexName(k);
    if (name.empty()) continue;
    if (idx == nullptr &&
        (idx = statement("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1")) ==
            nullptr)
      return error_.code;
    int rc = sqlite3_bind_text(idx, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) return bindFailed(idx, rc);
    rc = sqlite3_step(idx);
    const auto* sql =
        rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(idx, 0)) : nullptr;
    const bool made = sql != nullptr && schema_.createCarryingIndexSql(k) == sql;
    sqlite3_reset(idx);
    sqlite3_clear_bindings(idx);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (!made) keys->push_back(k);
  }
  return kNoError;
}

ErrorCode DataFile::makeCarryingIndexes() {
  std::vector<int> keys;
  if (ErrorCode code = carryingIndexesToMake(&keys); code != kNoError) return code;
  if (keys.empty()) return kNoError;
  // A file an earlier version made, or one a tool changed. One transaction in the write turn:
  // readers go on meanwhile (the write-ahead log), and programs of this version opening the
  // file at the same time find the indexes made once they have the lock. Programs that know
  // nothing of these indexes leave them be, and SQLite keeps them up to date with every write.
  // Another writer is given a short while only: the file is read as it is meanwhile, and a
  // later open makes the indexes.
  WriteGate::Turn turn;
  const auto deadline = WriteGate::Clock::now() + std::chrono::milliseconds(kCarryingIndexWaitMs);
  if (const ErrorCode code = takeTurn(deadline, &turn); code != kNoError)
    return (error_.driverCode & 0xFF) == SQLITE_BUSY ? succeed() : code;
  const ErrorCode code = [&] {
    if (ErrorCode c = execute("BEGIN IMMEDIATE"); c != kNoError) return c;
    ErrorCode c = carryingIndexesToMake(&keys);  // another program may have made them
    for (std::size_t i = 0; c == kNoError && i < keys.size(); ++i) {
      c = execute("DROP INDEX IF EXISTS " + quoted(schema_.carryingIndexName(keys[i])));
      if (c == kNoError) c = execute(schema_.createCarryingIndexSql(keys[i]));
    }
    if (c == kNoError) c = execute("COMMIT");
    if (c != kNoError) {
      const FileError saved = error_;
      dropTransaction();
      error_ = saved;
    }
    return c;
  }();
  const FileError made = error_;
  if (restoreBusyTimeout() != kNoError && code == kNoError) return error_.code;
  error_ = made;
  if (code != kNoError && (error_.driverCode & 0xFF) == SQLITE_BUSY) return succeed();
  return code;
}

ErrorCode DataFile::create() {
  close();
  // The file is built under a name no other writer knows, so it needs no write turn. The name
  // carries the run's owner number, so that a build left by a run that ended can be removed.
  OwnerId owner = 0;
  std::string why;
  if (const ErrorCode code = runOwner(path_, &owner, &why); code != kNoError)
    return fail(code, 0, why);
  const std::string tmp =
      path_ + ".new-" + std::to_string(owner) + "-" + std::to_string(createCounter.fetch_add(1));
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::string sql = std::string("PRAGMA journal_mode=") +
                    (onNetworkShare(path_) ? "DELETE" : "WAL") + "; BEGIN; " +
                    schema_.createTableSql() + ";";
  for (int k = 0; k < layout_->keyCount(); ++k) sql += schema_.createIndexSql(k) + ";";
  for (int k = 0; k < layout_->keyCount(); ++k)
    if (const std::string carrying = schema_.createCarryingIndexSql(k); !carrying.empty())
      sql += carrying + ";";
  sql += schema_.createReservedIndexSql() + "; COMMIT;";
  char* msg = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  std::string text = failureText(db, rc);  // sqlite3_exec's message is the same text
  sqlite3_free(msg);
  const int closeRc = sqlite3_close(db);
  if (rc == SQLITE_OK) rc = closeRc;
  if (rc != SQLITE_OK) {
    const int err = errno;
    ::unlink(tmp.c_str());
    const ErrorCode code =
        (rc & 0xFF) == SQLITE_CANTOPEN ? errnoCode(err == ENOENT ? EACCES : err) : kFileSystemError;
    return fail(code, rc, text);
  }
  // The finished file takes its name in one step, so a crash never leaves a half-made data
  // file behind, and a file another thread made meanwhile is kept.
  const int linked = ::link(tmp.c_str(), path_.c_str());
  const int err = errno;
  ::unlink(tmp.c_str());
  if (linked != 0 && err != EEXIST) return fail(errnoCode(err), err, std::strerror(err));
  const auto slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
    if (::fsync(fd) != 0) {
      const int e = errno;
      ::close(fd);
      return fail(kFileSystemError, e, std::strerror(e));
    }
    ::close(fd);
  }
  return succeed();
}

ErrorCode DataFile::removeAbandonedReservations() {
  sqlite3_stmt* owners = statement("SELECT DISTINCT \"_RESERVED\" FROM " + schema_.table() +
                                   " WHERE \"_RESERVED\" <> 0");
  if (owners == nullptr) return error_.code;
  std::vector<sqlite3_int64> gone;
  int rc;
  while ((rc = sqlite3_step(owners)) == SQLITE_ROW) {
    const sqlite3_int64 owner = sqlite3_column_int64(owners, 0);
    if (ownerGone(path_, owner)) gone.push_back(owner);
  }
  sqlite3_reset(owners);
  if (rc != SQLITE_DONE) return fail(rc);
  sqlite3_stmt* remove =
      gone.empty() ? nullptr
                   : statement("DELETE FROM " + schema_.table() + " WHERE \"_RESERVED\" = ?1");
  if (!gone.empty() && remove == nullptr) return error_.code;
  for (const sqlite3_int64 owner : gone) {
    const ErrorCode code = writeInTurn([&] {
      if (const int bound = sqlite3_bind_int64(remove, 1, owner); bound != SQLITE_OK)
        return bindFailed(remove, bound);
      const int done = sqlite3_step(remove);
      sqlite3_reset(remove);
      sqlite3_clear_bindings(remove);
      return done == SQLITE_DONE ? succeed() : fail(done);
    });
    // Another writer holding the file past the time-out: the next open tries again.
    if (code != kNoError && (error_.driverCode & 0xFF) == SQLITE_BUSY) return succeed();
    if (code != kNoError) return code;
  }
  return succeed();
}

ErrorCode DataFile::rebuildKeys() {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if (damaged()) return refuseDamaged();
  return writeInTurn([&] { return rebuildKeysNow(); });
}

ErrorCode DataFile::rebuildKeysNow() {
  if (ErrorCode code = execute("BEGIN IMMEDIATE"); code != kNoError) return code;
  std::string sql;
  for (int k = 0; k < layout_->keyCount(); ++k) {
    sql += "DROP INDEX IF EXISTS " + quoted(schema_.indexName(k)) + ";";
    if (const std::string carrying = schema_.carryingIndexName(k); !carrying.empty())
      sql += "DROP INDEX IF EXISTS " + quoted(carrying) + ";";
  }
  ErrorCode code = execute(sql);
  // Recompute the folded texts, in case a tool changed a text without its folded twin. Only
  // those columns change: versions and reservations stay as they are.
  if (code == kNoError && !schema_.foldUpdateSql().empty()) {
    RecordBuffer rec(*layout_);
    sqlite3_stmt* all =
        statement("SELECT " + schema_.selectList("", false) + " FROM " + schema_.table());
    sqlite3_stmt* upd = statement(schema_.foldUpdateSql());
    int rc = all && upd ? SQLITE_ROW : SQLITE_ERROR;
    while (all && upd && (rc = sqlite3_step(all)) == SQLITE_ROW) {
      const sqlite3_int64 id = schema_.readRecord(all, 0, rec, false, nullptr);
      int n = 0;
      rc = schema_.bindFolds(upd, rec, &n);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(upd, n + 1, id);
      if (rc == SQLITE_OK) rc = sqlite3_step(upd) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
      sqlite3_reset(upd);
      if (rc != SQLITE_OK) break;
    }
    if (all) sqlite3_reset(all);
    code = rc == SQLITE_DONE ? kNoError : (all && upd ? fail(rc) : error_.code);
  }
  for (int k = 0; code == kNoError && k < layout_->keyCount(); ++k) {
    code = execute(schema_.createIndexSql(k));
    if (const std::string carrying = schema_.createCarryingIndexSql(k);
        code == kNoError && !carrying.empty())
      code = execute(carrying);
  }
  if (code != kNoError) {
    const FileError saved = error_;
    dropTransaction();
    error_ = saved;
    return code;
  }
  return execute("COMMIT");
}

void DataFile::close() {
  statements_.clear();
  if (db_ != nullptr) {
    if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Statements are finalized above, so closing cannot be refused for open statements.
    sqlite3_close(db_);
    db_ = nullptr;
  }
  if (usedFile_.second != 0) {
    leaveFile(path_, usedFile_.first, usedFile_.second, usedSideFiles_);
    usedFile_ = {};
  }
  // Only once the connection has let go of the write lock.
  transactionTurn_.release();
  gate_.reset();
  inTransaction_ = false;
  erasePending_ = false;
  device_ = 0;
  inode_ = 0;
  readOnly_ = false;
  position_ = 0;
  boundMode_ = 0;
}

void DataFile::sendOption(const std::string&) {}

// ---- writing ---------------------------------------------------------------------------------

ErrorCode DataFile::add(bool reserve) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if (damaged()) return refuseDamaged();
  sqlite3_stmt* st = statement(schema_.insertSql());
  if (st == nullptr) return error_.code;
  // A reservation names the run that made it, so that one left by a program that has ended
  // can be told from one of a form still open (owner.h).
  OwnerId owner = newRecordOwner_;
  if (reserve) {
    std::string why;
    if (const ErrorCode code = runOwner(path_, &owner, &why); code != kNoError)
      return fail(code, 0, why);
  }
  return writeInTurn([&] {
    int rc = sqlite3_bind_int64(st, 1, owner);
    if (rc == SQLITE_OK) rc = schema_.bindRecord(st, buffer_, 2);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return fail(rc);
    position_ = sqlite3_last_insert_rowid(db_);
    version_ = 1;
    return succeed();
  });
}

ErrorCode DataFile::put() {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if (damaged()) return refuseDamaged();
  if (position_ == 0) return fail(kRecordNotFound, 0, "no current record");
  sqlite3_stmt* st = statement(schema_.updateSql());
  if (st == nullptr) return error_.code;
  const int n = schema_.writeParameterCount();
  int changes = 0;
  const ErrorCode written = writeInTurn([&] {
    int rc = schema_.bindRecord(st, buffer_, 1);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, n + 1, newRecordOwner_);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, n + 2, position_);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, n + 3, version_);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return fail(rc);
    changes = sqlite3_changes(db_);
    return succeed();
  });
  if (written != kNoError) return written;
  if (changes == 1) {
    ++version_;
    return succeed();
  }
  // Nothing written: the record is gone, or another station changed it since it was read.
  sqlite3_stmt* q = statement("SELECT 1 FROM " + schema_.table() + " WHERE \"_ID\" = ?1");
  if (q == nullptr) return error_.code;
  int rc = sqlite3_bind_int64(q, 1, position_);
  if (rc != SQLITE_OK) return bindFailed(q, rc);
  rc = sqlite3_step(q);
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) return fail(kRecordChanged, 0, "");
  if (rc == SQLITE_DONE) return fail(kRecordNotFound, 0, "");
  return fail(rc);
}

ErrorCode DataFile::erase() {
  if (position_ == 0)
    return fail(isOpen() ? kRecordNotFound : kFileNotOpen, 0, "no current record");
  const ErrorCode code = eraseAt(position_);
  // Inside a transaction the record is gone only once the commit succeeds: until then its
  // position stays, so that a delete whose commit failed can be tried again.
  if (code == kNoError) {
    if (inTransaction_)
      erasePending_ = true;
    else
      position_ = 0;
  }
  return code;
}

ErrorCode DataFile::eraseAt(Position pos) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if (damaged()) return refuseDamaged();
  sqlite3_stmt* st = statement("DELETE FROM " + schema_.table() + " WHERE \"_ID\" = ?1");
  if (st == nullptr) return error_.code;
  return writeInTurn([&] {
    if (const int bound = sqlite3_bind_int64(st, 1, pos); bound != SQLITE_OK)
      return bindFailed(st, bound);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return fail(rc);
    if (sqlite3_changes(db_) == 0) return fail(kRecordNotFound, 0, "");
    return succeed();
  });
}

ErrorCode DataFile::ownedWrite(const char* what, OwnerId owner) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if (damaged()) return refuseDamaged();
  sqlite3_stmt* st =
      statement(std::string(what) + " " + schema_.table() +
                (what[0] == 'U' ? " SET \"_RESERVED\" = 0" : "") + " WHERE \"_RESERVED\" = ?1");
  if (st == nullptr) return error_.code;
  return writeInTurn([&] {
    if (const int bound = sqlite3_bind_int64(st, 1, owner); bound != SQLITE_OK)
      return bindFailed(st, bound);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? succeed() : fail(rc);
  });
}

ErrorCode DataFile::releaseOwned(OwnerId owner) { return ownedWrite("UPDATE", owner); }
ErrorCode DataFile::eraseOwned(OwnerId owner) { return ownedWrite("DELETE FROM", owner); }

ErrorCode DataFile::positionsOwned(OwnerId owner, std::vector<Position>* positions) {
  positions->clear();
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  sqlite3_stmt* st = statement("SELECT \"_ID\" FROM " + schema_.table() +
                               " WHERE \"_RESERVED\" = ?1 ORDER BY \"_ID\"");
  if (st == nullptr) return error_.code;
  if (const int rc = sqlite3_bind_int64(st, 1, owner); rc != SQLITE_OK) return bindFailed(st, rc);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) positions->push_back(sqlite3_column_int64(st, 0));
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE ? succeed() : fail(rc);
}

int DataFile::duplicateKey(Position exclude) {
  if (!isOpen()) return -1;
  for (int k = 0; k < layout_->keyCount(); ++k) {
    const auto& key = layout_->key(k);
    if (!key.unique) continue;
    if (key.optional) {
      bool allBlank = true;
      for (int c : key.components) allBlank = allBlank && buffer_.isBlank(c);
      if (allBlank) continue;
    }
    std::string sql = "SELECT 1 FROM " + schema_.table() + " WHERE \"_ID\" <> ?1";
    for (int c : key.components) sql += " AND " + schema_.orderColumn(c) + " = ?";
    sqlite3_stmt* st = statement(sql + " LIMIT 1");
    if (st == nullptr) return -1;
    int rc = sqlite3_bind_int64(st, 1, exclude);
    int p = 2;
    for (int c : key.components)
      if (rc == SQLITE_OK) rc = schema_.bindOrderValue(st, p++, buffer_, c);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_ROW) return k;
    if (rc != SQLITE_DONE) {
      fail(rc);  // the caller's message then names no key, but shows this error
      return -1;
    }
  }
  return -1;
}

// ---- reading ---------------------------------------------------------------------------------

ErrorCode DataFile::readOne(sqlite3_stmt* st, bool keepCursor) {
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    position_ = schema_.readRecord(st, 0, buffer_, readMemos_, &version_);
    if (keepCursor) {
      bound_.clear();
      const int first = schema_.selectWidth(readMemos_);
      const int count = key_ >= 0 ? static_cast<int>(layout_->key(key_).components.size()) : 0;
      for (int i = 0; i < count; ++i) bound_.push_back(columnOrderValue(st, first + i));
      boundId_ = position_;
      boundMode_ = 3;
    }
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_ROW) return succeed();
  if (rc == SQLITE_DONE) return fail(keepCursor ? kRecordNotAvailable : kRecordNotFound, 0, "");
  return fail(rc);
}

ErrorCode DataFile::get(int key) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  const auto& k = layout_->key(key);
  std::string sql =
      "SELECT " + schema_.selectList("", readMemos_) + " FROM " + schema_.table() + " WHERE 1";
  for (int c : k.components) sql += " AND " + schema_.orderColumn(c) + " = ?";
  if (k.optional) sql += " AND (" + schema_.optionalCondition(key) + ")";
  sqlite3_stmt* st = statement(sql + " ORDER BY \"_ID\" LIMIT 1");
  if (st == nullptr) return error_.code;
  int p = 1;
  int rc = SQLITE_OK;
  for (int c : k.components)
    if (rc == SQLITE_OK) rc = schema_.bindOrderValue(st, p++, buffer_, c);
  if (rc != SQLITE_OK) return bindFailed(st, rc);
  return readOne(st, false);
}

ErrorCode DataFile::getPosition(Position pos) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  sqlite3_stmt* st = statement("SELECT " + schema_.selectList("", readMemos_) + " FROM " +
                               schema_.table() + " WHERE \"_ID\" = ?1");
  if (st == nullptr) return error_.code;
  if (const int rc = sqlite3_bind_int64(st, 1, pos); rc != SQLITE_OK) return bindFailed(st, rc);
  return readOne(st, false);
}

ErrorCode DataFile::set(int key) {
  key_ = key;
  boundMode_ = 0;
  return isOpen() ? succeed() : fail(kFileNotOpen, 0, "");
}

ErrorCode DataFile::setEnd(int key) {
  key_ = key;
  boundMode_ = 1;
  return isOpen() ? succeed() : fail(kFileNotOpen, 0, "");
}

ErrorCode DataFile::setAt(int key) {
  key_ = key;
  boundMode_ = 2;
  bound_.clear();
  for (int c : layout_->key(key).components) bound_.push_back(orderValueOf(buffer_, c));
  return isOpen() ? succeed() : fail(kFileNotOpen, 0, "");
}

ErrorCode DataFile::next() { return step(true); }
ErrorCode DataFile::previous() { return step(false); }

ErrorCode DataFile::step(bool forward) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if ((forward && boundMode_ == 1) || (!forward && boundMode_ == 0))
    return fail(kRecordNotAvailable, 0, "");
  std::string sql = "SELECT " + schema_.selectList("", readMemos_);
  if (key_ >= 0) sql += ", " + keyValueColumns(schema_, key_);
  sql += " FROM " + schema_.table() + (readReserved_ ? " WHERE 1" : " WHERE \"_RESERVED\" = 0");
  if (key_ >= 0 && layout_->key(key_).optional)
    sql += " AND (" + schema_.optionalCondition(key_) + ")";
  const std::size_t parts = key_ >= 0 ? layout_->key(key_).components.size() : 0;
  if (boundMode_ == 2 && parts > 0)
    sql += " AND (" + keyValueColumns(schema_, key_) + ") " + (forward ? ">=" : "<=") + " (" +
           placeholders(parts) + ")";
  else if (boundMode_ == 3)
    sql += " AND (" + keyColumns(schema_, key_) + ") " + (forward ? ">" : "<") + " (" +
           placeholders(parts + 1) + ")";
  sqlite3_stmt* st = statement(sql + " ORDER BY " + orderBy(schema_, key_, forward) + " LIMIT 1");
  if (st == nullptr) return error_.code;
  int p = 1;
  int rc = SQLITE_OK;
  if (boundMode_ >= 2)
    for (const auto& v : bound_)
      if (rc == SQLITE_OK) rc = bindOrderValue(st, p++, v);
  if (boundMode_ == 3 && rc == SQLITE_OK) rc = sqlite3_bind_int64(st, p, boundId_);
  if (rc != SQLITE_OK) return bindFailed(st, rc);
  const ErrorCode code = readOne(st, true);
  if (code == kRecordNotAvailable) boundMode_ = forward ? 1 : 0;
  return code;
}

std::int64_t DataFile::records() {
  if (!isOpen()) return (fail(kFileNotOpen, 0, ""), 0);
  sqlite3_stmt* st = statement("SELECT count(*) FROM " + schema_.table());
  if (st == nullptr) return 0;
  const int rc = sqlite3_step(st);
  const std::int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_reset(st);
  if (rc != SQLITE_ROW)
    fail(rc);
  else
    succeed();
  return n;
}

DataFile::State DataFile::saveState() const {
  State s;
  s.buffer = std::make_unique<RecordBuffer>(buffer_);
  s.position = position_;
  s.version = version_;
  s.key = key_;
  s.bound = bound_;
  s.boundId = boundId_;
  s.boundMode = boundMode_;
  return s;
}

void DataFile::restoreState(const State& s) {
  if (s.buffer) buffer_ = *s.buffer;
  position_ = s.position;
  version_ = s.version;
  key_ = s.key;
  bound_ = s.bound;
  boundId_ = s.boundId;
  boundMode_ = s.boundMode;
}

// ---- transactions ----------------------------------------------------------------------------

ErrorCode DataFile::begin(int timeoutSeconds) {
  if (!isOpen()) return fail(kFileNotOpen, 0, "");
  if (inTransaction_) return fail(kTransactionFailed, 0, "a transaction is already active");
  // A file open for reading only has no write gate and cannot take the write lock: its
  // transaction waits for nobody, and its writes then fail on their own.
  if (gate_ == nullptr) {
    if (execute("BEGIN") != kNoError)
      return fail(kTransactionFailed, error_.driverCode, error_.driverText);
    inTransaction_ = true;
    return succeed();
  }
  WriteGate::Turn turn;
  const auto deadline = WriteGate::Clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 1));
  if (takeTurn(deadline, &turn) != kNoError)
    return fail(kTransactionFailed, error_.driverCode, error_.driverText);
  const ErrorCode code = execute("BEGIN IMMEDIATE");
  const FileError begun = error_;
  if (restoreBusyTimeout() != kNoError && code == kNoError) {
    const FileError refused = error_;
    dropTransaction();
    return fail(kTransactionFailed, refused.driverCode, refused.driverText);
  }
  if (code != kNoError) return fail(kTransactionFailed, begun.driverCode, begun.driverText);
  inTransaction_ = true;
  transactionTurn_ = std::move(turn);
  return succeed();
}

ErrorCode DataFile::commit() {
  if (!inTransaction_) return fail(kTransactionFailed, 0, "no transaction is active");
  const ErrorCode code = execute("COMMIT");
  if (code != kNoError) {
    rollback();  // keeps the commit's error
    return code;
  }
  inTransaction_ = false;
  transactionTurn_.release();
  if (erasePending_) position_ = 0;
  erasePending_ = false;
  return succeed();
}

void DataFile::rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  erasePending_ = false;
  // The error that made the caller roll back stays for its message.
  const FileError kept = error_;
  dropTransaction();
  transactionTurn_.release();
  error_ = kept;
}

void DataFile::dropTransaction() {
  // A commit that failed may have ended the transaction already.
  if (db_ == nullptr || sqlite3_get_autocommit(db_) != 0) return;
  if (execute("ROLLBACK") == kNoError) return;
  // Closing the connection drops what the transaction wrote; the next use opens it again.
  close();
}

}  // namespace rt::store
