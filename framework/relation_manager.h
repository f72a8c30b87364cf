// The relation manager of one data file on one thread: opens and closes the file together with
// its related files, and inserts, changes and deletes its records honouring the rules between
// the files (a delete or change runs in a transaction).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/file_manager.h"

namespace fw {

enum class RelationMode { None = 0, Clear = 1, Restrict = 2, Cascade = 3 };

class FileRelationManager;

struct Relation {
  std::string name;  // "MemberTraining"; empty for a back reference
  FileRelationManager* related = nullptr;
  RelationMode onUpdate = RelationMode::None;
  RelationMode onDelete = RelationMode::None;
  int key = -1;  // the related file's key through which its records are found
  std::vector<std::pair<int, int>> links;  // (field of this file, field of the related file)
  int opened = 0;                          // how many opens of this manager opened the related file
};

// Used by one thread only: every thread has its own managers over its own handles.
//
// Lock order between data files (each write lock is a transaction of the file, taken with a
// time-out): a delete takes its own file's lock, then the lock of each related file with a
// delete rule, in the order of the relations (Customer, then Orders, then Patic), and holds
// them all until its own commit or rollback; a change takes its own file's, then whatever
// its alongside writes need (a member's, then Orders). An insert checked against another
// file takes only its own file's lock and reads the other without one (an SQLite reader in
// write-ahead-log mode waits for nobody), so it never waits on a lock while holding one that
// a delete holds first. Whoever adds a lock keeps this order, or two writers can each hold
// what the other waits for until their time-outs.
class FileRelationManager {
 public:
  // `registerRelations` adds the file's relations the first time they are needed.
  FileRelationManager(FileAccessManager& access,
                      std::function<void(FileRelationManager&)> registerRelations);
  FileRelationManager(const FileRelationManager&) = delete;
  FileRelationManager& operator=(const FileRelationManager&) = delete;

  FileAccessManager& access() { return access_; }

  void addRelation(Relation relation) { relations_.push_back(std::move(relation)); }
  void addBackReference(FileRelationManager& related) {
    Relation back;
    back.related = &related;
    relations_.push_back(std::move(back));
  }
  const std::vector<Relation>& relations() const { return relations_; }
  bool registered() const { return registered_; }

  void setForcingOpen() { forcing_ = true; }
  void open();
  void close();
  // Through the access manager, which checks and writes a record checked against another
  // file under this file's write lock (see above).
  [[nodiscard]] Result insert();
  // What goes with a change in its transaction: further writes, after the record's own and
  // before the commit. Anything but kDone (having said why) rolls the change back.
  using AlongsideWrites = std::function<Result()>;
  [[nodiscard]] Result change(bool fromForm, const AlongsideWrites& alongside = {});
  // Refused (restrict) when a related record exists; the look and the delete's commit fall
  // under the related file's write lock, so a related record is either seen or refused its
  // save (its check finds this record gone).
  [[nodiscard]] Result deleteRecord(bool ask);
  // Sends "QUICKSCAN=on" or "=off" to the file and, when asked, to its related files.
  void setQuickScan(bool on, bool related);

  // Deletes and changes run in a transaction with this time-out (seconds).
  static constexpr int kTransactionTimeout = 2;

 private:
  void registerIfNeeded();
  // Opens the web of related files and starts the transaction of a change or a delete; on
  // failure shows "Transaction cancelled" and closes again.
  [[nodiscard]] Result openForTransaction();
  void openSweep(unsigned sweep, bool top, bool forcing);
  void closeSweep(unsigned sweep);
  // Rolls back the file's transaction and every related one in `begun`, emptying it.
  void rollbackAll(std::vector<rt::store::DataFile*>& begun);
  // Starts a transaction of a related file for a delete and adds it to `begun`; one already
  // running is left to whoever began it. On failure "Transaction cancelled" has been shown
  // and everything rolled back.
  [[nodiscard]] Result beginRelated(FileAccessManager& other,
                                    std::vector<rt::store::DataFile*>& begun);
  // kDone when no related record blocks the delete; each restricting file is then in a
  // transaction in `begun`. Otherwise the message has been shown and everything rolled back.
  [[nodiscard]] Result checkDeleteRules(std::vector<rt::store::DataFile*>& begun);
  // The related records of clearing relations get their linking fields blank or 0, each
  // related file in a transaction of its own, begun before its records are read and added to
  // `begun`. On failure the message has been shown and everything rolled back.
  [[nodiscard]] Result clearRelated(std::vector<rt::store::DataFile*>& begun);

  FileAccessManager& access_;
  std::function<void(FileRelationManager&)> registerRelations_;
  std::vector<Relation> relations_;
  bool registered_ = false;
  bool forcing_ = false;
  unsigned lastSweep_ = 0;
};

}  // namespace fw
