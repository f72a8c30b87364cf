// One thread's handle on an indexed data file: its own SQLite connection, its record buffer,
// its current record and its position in a key.
//
// Rule for the whole process: a data file and its -wal and -shm are never opened outside
// SQLite while a connection of this process may have the file open. SQLite's locks are POSIX
// locks, held per process, and closing any descriptor of a file drops every one the process
// holds on it: another copy of the program would then believe it alone, checkpoint and delete
// the -wal under a writer. Such work goes through on_disk.h whileUnused(); a file's header is
// read through the connection's own descriptor.
//
// A DataFile is used by one thread only. Several threads (and other processes) may each have
// their own DataFile on the same file; SQLite arbitrates between them. Writers of one process
// first queue at the file's write gate (write_gate.h): a transaction holds its turn from
// begin() until commit(), rollback() or close(), any other write for that one write.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/store/errors.h"
#include "runtime/store/layout.h"
#include "runtime/store/owner.h"
#include "runtime/store/record.h"
#include "runtime/store/schema.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/write_gate.h"

namespace rt::store {

// The position of a record: its _ID, which is never reused. 0 means none.
using Position = std::int64_t;

enum class OpenMode { ReadWrite, ReadOnly };

// How long a writer outside a transaction waits for its turn and another connection's lock
// before giving up.
constexpr int kBusyTimeoutMs = 10000;

// The name under which a connection of this driver reads the file at `path` without writing
// to it, as a DataFile open for reading only does: a URI (every connection takes one), read-only,
// and immutable where nobody can be writing the file. A view attaches its joined file by it.
std::string readingName(const std::string& path);

// The driver's text for a failed SQLite call on `db` (null: none open) that answered `rc`; a
// write that found no room on the disk says so, however SQLite reported it.
std::string failureText(sqlite3* db, int rc);

class DataFile {
 public:
  // `path` defaults to the label with the extension .IXD, in the working directory.
  explicit DataFile(const FileLayout& layout, std::string path = {});
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const FileLayout& layout() const { return *layout_; }
  const Schema& schema() const { return schema_; }
  const std::string& path() const { return path_; }
  RecordBuffer& buffer() { return buffer_; }
  const RecordBuffer& buffer() const { return buffer_; }
  const FileError& lastError() const { return error_; }

  // Opening and closing. open() answers kFileNotFound for a missing file, kAccessDenied when
  // the file cannot be opened in the mode asked, kInvalidRecordDeclaration when the file is
  // not a data file of this layout and kKeysNeedRebuilding when an index is missing or wrong.
  [[nodiscard]] ErrorCode open(OpenMode mode);
  // Creates the file empty, with its keys. Creating a file that appeared meanwhile succeeds.
  [[nodiscard]] ErrorCode create();
  [[nodiscard]] ErrorCode rebuildKeys();
  void close();
  bool isOpen() const { return db_ != nullptr; }
  bool isReadOnly() const { return readOnly_; }
  // Options the driver is sent by name ("Recover=10", "QUICKSCAN=on"); none changes anything here.
  void sendOption(const std::string& option);

  // Writes of the buffer.
  // Adds the buffer as a new record; it becomes the current record. A reserved record holds
  // its key values for a form that is still being filled in: views leave it out until the
  // next put() writes it.
  [[nodiscard]] ErrorCode add(bool reserve = false);
  [[nodiscard]] ErrorCode
  put();  // writes the buffer over the current record, unless it changed since read
  [[nodiscard]] ErrorCode erase();  // deletes the current record
  // Records kept for an owner (owner.h) until it saves or drops them: while the owner is set,
  // add() marks each new record with it, put() keeps the mark of a record that has it, and
  // views over this handle show the owner's records beside the saved ones. Other handles and
  // other programs see none of them; when the owner ends without either, the next open for
  // writing removes them. 0: none.
  void setNewRecordOwner(OwnerId owner) { newRecordOwner_ = owner; }
  OwnerId newRecordOwner() const { return newRecordOwner_; }
  [[nodiscard]] ErrorCode releaseOwned(OwnerId owner);  // the owner's records become saved ones
  [[nodiscard]] ErrorCode eraseOwned(OwnerId owner);    // the owner's records are deleted
  [[nodiscard]] ErrorCode positionsOwned(OwnerId owner, std::vector<Position>* positions);
  [[nodiscard]] ErrorCode eraseAt(Position pos);
  // The first unique key (declaration order) whose value in the buffer another record than
  // the one at `exclude` has; -1 when there is none.
  int duplicateKey(Position exclude);

  // Reads into the buffer.
  [[nodiscard]] ErrorCode get(int key);  // the first record whose key components equal the buffer's
  [[nodiscard]] ErrorCode getPosition(Position pos);  // the record at a position
  [[nodiscard]] ErrorCode set(
      int key);  // before the first record in key order (-1: position order)
  [[nodiscard]] ErrorCode setAt(int key);   // at the buffer's key values
  [[nodiscard]] ErrorCode setEnd(int key);  // after the last record in key order
  [[nodiscard]] ErrorCode next();
  [[nodiscard]] ErrorCode previous();
  void setReadMemos(bool on) { readMemos_ = on; }
  // Whether set/next/previous see records reserved for a form that has not saved them.
  void setReadReserved(bool on) { readReserved_ = on; }
  std::int64_t records();

  Position position() const { return position_; }
  // Makes a record a view has just read into the buffer the current record.
  void adopt(Position pos, sqlite3_int64 version) {
    position_ = pos;
    version_ = version;
  }

  // What a look-up must give back: the buffer and where the file stood.
  struct State {
    std::unique_ptr<RecordBuffer> buffer;
    Position position = 0;
    sqlite3_int64 version = 0;
    int key = -1;
    std::vector<OrderValue> bound;
    Position boundId = 0;
    int boundMode = 0;
  };
  State saveState() const;
  void restoreState(const State& state);

  // Transactions. begin() waits at most `timeoutSeconds` for the file's write turn and the
  // write lock together, then answers kTransactionFailed.
  [[nodiscard]] ErrorCode begin(int timeoutSeconds);
  [[nodiscard]] ErrorCode commit();
  // Drops the transaction's writes and keeps the last error for the caller's message. When
  // SQLite refuses, the connection is closed instead, which drops them too.
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  // The connection, for views over this file. Null while closed.
  sqlite3* connection() const { return db_; }
  // Which connection that is: a number no other connection of the process had, so that a
  // file closed and opened again (by its user or by a failed rollback) is never taken for
  // the one a view read through before.
  std::uint64_t session() const { return session_; }
  // A prepared statement kept for reuse, made on first use.
  sqlite3_stmt* statement(const std::string& sql);
  // Drops the kept statements whose text contains `part` (those of a view being closed).
  void forgetStatements(const std::string& part);
  // Whether a read met damage in this file in this session: then every write is refused.
  bool damaged() const;
  // Records a driver failure: maps the SQLite result to an error number and keeps the texts.
  // Damage met by a read marks the file damaged for the session.
  ErrorCode fail(int sqliteResult);
  ErrorCode fail(ErrorCode code, int driverCode, std::string driverText);
  ErrorCode succeed();

 private:
  [[nodiscard]] ErrorCode configure(OpenMode mode);
  // A look at the file's header against its size, through the connection's own descriptor:
  // kInvalidRecordDeclaration when the file is shorter than its header says or not a whole
  // number of pages.
  [[nodiscard]] ErrorCode checkHeader();
  // Removes reservations whose owner has certainly ended (a form that never saved, in a
  // program that crashed or was killed; owner.h).
  [[nodiscard]] ErrorCode removeAbandonedReservations();
  ErrorCode refuseDamaged();
  // Drops and makes the indexes again, recomputing the folded texts: one transaction.
  [[nodiscard]] ErrorCode rebuildKeysNow();
  // Makes the indexes that carry keys' shown fields (Schema::createCarryingIndexSql) where
  // one is missing or differs, as the open of a file for writing does.
  [[nodiscard]] ErrorCode makeCarryingIndexes();
  // The keys whose carrying index is missing or differs, into `keys`.
  [[nodiscard]] ErrorCode carryingIndexesToMake(std::vector<int>* keys);
  // Rolls back whatever transaction the connection has, closing it when that is refused.
  void dropTransaction();
  [[nodiscard]] ErrorCode checkSchema();
  // Whether opening for writing must change the file (give it the journal its folder needs,
  // add the reservations' index): only a file made elsewhere, or moved, needs it.
  [[nodiscard]] ErrorCode needsSetUp(const char* journal, bool* needed);
  [[nodiscard]] ErrorCode journalIs(const char* journal, bool* is);
  // Puts the file in the journal mode named ("wal", "delete"); kAccessDenied when another
  // program's use keeps it in the write-ahead log.
  [[nodiscard]] ErrorCode setJournal(const char* journal);
  // Waits until `deadline` for the file's write turn, then gives SQLite what is left of the
  // time for other processes' locks. The driver's busy error when the time ran out.
  [[nodiscard]] ErrorCode takeTurn(WriteGate::Clock::time_point deadline, WriteGate::Turn* turn);
  [[nodiscard]] ErrorCode restoreBusyTimeout();
  // Runs `write` (one write, returning its error) in the file's write turn, waiting at most
  // the busy time-out for it. Inside a transaction the transaction's turn covers it.
  template <class Write>
  [[nodiscard]] ErrorCode writeInTurn(Write&& write);
  [[nodiscard]] ErrorCode execute(const std::string& sql);
  // UPDATE (releasing) or DELETE FROM the records of an owner, in the write turn.
  [[nodiscard]] ErrorCode ownedWrite(const char* what, OwnerId owner);
  [[nodiscard]] ErrorCode readOne(sqlite3_stmt* stmt, bool keepCursor);
  // A parameter could not be bound: the statement is made ready again and the error kept.
  [[nodiscard]] ErrorCode bindFailed(sqlite3_stmt* stmt, int rc);
  [[nodiscard]] ErrorCode step(bool forward);

  const FileLayout* layout_;
  Schema schema_;
  std::string path_;
  RecordBuffer buffer_;
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool readMemos_ = true;
  bool readReserved_ = true;
  OwnerId newRecordOwner_ = 0;
  std::uint64_t session_ = 0;
  bool inTransaction_ = false;
  bool erasePending_ = false;  // the current record was erased by the open transaction
  FileError error_;
  // The write gate of the file while it is open for writing, and the turn an open
  // transaction holds.
  std::shared_ptr<WriteGate> gate_;
  WriteGate::Turn transactionTurn_;
  // The file's identity, for the session's record of damaged files.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::unordered_map<std::string, Statement> statements_;
  // The file the connection was counted on (on_disk.h enterFile), and whether it was opened
  // for reading with side files, which a reading session may have to tidy when it ends.
  std::pair<dev_t, ino_t> usedFile_{};
  bool usedSideFiles_ = false;

  Position position_ = 0;
  sqlite3_int64 version_ = 0;

  // The key cursor: the key read in, and where in it the next read starts.
  int key_ = -1;
  std::vector<OrderValue> bound_;  // order values of the bound record
  Position boundId_ = 0;
  // 0: before the first; 1: after the last; 2: at bound_ (values only, from setAt);
  // 3: on the record bound_/boundId_.
  int boundMode_ = 0;
};

}  // namespace rt::store
