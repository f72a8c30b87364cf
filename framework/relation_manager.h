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
  [[nodiscard]] Result insert();
  // What goes with a change in its transaction: further writes, after the record's own and
  // before the commit. Anything but kDone (having said why) rolls the change back.
  using AlongsideWrites = std::function<Result()>;
  [[nodiscard]] Result change(bool fromForm, const AlongsideWrites& alongside = {});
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
  // kDone when no related record blocks the delete; otherwise the message has been shown.
  [[nodiscard]] Result checkDeleteRules();
  // The related records of clearing relations get their linking fields blank or 0, each
  // related file in a transaction of its own that the caller commits after the delete's (or
  // rolls back). On failure the message has been shown and every transaction rolled back.
  [[nodiscard]] Result clearRelated(std::vector<rt::store::DataFile*>& begun);

  FileAccessManager& access_;
  std::function<void(FileRelationManager&)> registerRelations_;
  std::vector<Relation> relations_;
  bool registered_ = false;
  bool forcing_ = false;
  unsigned lastSweep_ = 0;
};

}  // namespace fw
