#include "framework/relation_manager.h"

#include "framework/error_manager.h"
#include "runtime/host.h"
#include "runtime/text.h"

namespace fw {

using namespace rt::store;

namespace {

// One sweep counter per thread: a manager visited in the current sweep is not visited again.
unsigned nextSweep() {
  thread_local unsigned counter = 0;
  return ++counter;
}

}  // namespace

FileRelationManager::FileRelationManager(
    FileAccessManager& access, std::function<void(FileRelationManager&)> registerRelations)
    : access_(access), registerRelations_(std::move(registerRelations)) {}

void FileRelationManager::registerIfNeeded() {
  if (registered_) return;
  registered_ = true;
  if (registerRelations_) registerRelations_(*this);
}

void FileRelationManager::open() {
  const bool forcing = forcing_;
  forcing_ = false;
  openSweep(nextSweep(), true, forcing);
}

void FileRelationManager::openSweep(unsigned sweep, bool top, bool forcing) {
  if (lastSweep_ == sweep) return;
  lastSweep_ = sweep;
  access_.open();
  // A file that cannot be used has shown its fatal message; a later use says so again.
  if (top) static_cast<void>(access_.use());
  if (top || forcing) registerIfNeeded();
  for (auto& r : relations_) {
    const int before = r.related->access().openCount();
    r.related->openSweep(sweep, false, forcing);
    if (r.related->access().openCount() > before) ++r.opened;
  }
}

void FileRelationManager::close() { closeSweep(nextSweep()); }

void FileRelationManager::closeSweep(unsigned sweep) {
  if (lastSweep_ == sweep) return;
  lastSweep_ = sweep;
  access_.close();
  for (auto& r : relations_) {
    if (r.opened == 0) continue;
    // Only a close that reached the related file settles one of the opens it counted; one
    // already closed earlier in this sweep stays owed.
    const int before = r.related->access().openCount();
    r.related->closeSweep(sweep);
    if (r.related->access().openCount() < before) --r.opened;
  }
}

Result FileRelationManager::insert() { return access_.insert(true); }

namespace {

// Puts this record's linking values into the related record buffer, as the related fields'
// types hold them.
void copyLinks(const RecordBuffer& mine, RecordBuffer& theirs,
               const std::vector<std::pair<int, int>>& links) {
  for (const auto& [own, rel] : links) {
    const auto& f = mine.layout().field(own);
    if (f.type == FieldType::String)
      theirs.setText(rel, mine.text(own));
    else if (f.type == FieldType::Date)
      theirs.setDate(rel, mine.date(own));
    else
      theirs.setNumber(rel, mine.number(own));
  }
}

bool sameLinks(const RecordBuffer& theirs, const RecordBuffer& wanted,
               const std::vector<std::pair<int, int>>& links) {
  for (const auto& [own, rel] : links) {
    (void)own;
    const auto& f = theirs.layout().field(rel);
    const bool same =
        f.type == FieldType::String
            ? rt::foldKey(theirs.text(rel)) == rt::foldKey(wanted.text(rel))
            : theirs.number(rel) == wanted.number(rel) && theirs.date(rel) == wanted.date(rel);
    if (!same) return false;
  }
  return true;
}

void clearLinks(RecordBuffer& theirs, const std::vector<std::pair<int, int>>& links) {
  for (const auto& [own, rel] : links) {
    (void)own;
    const auto& f = theirs.layout().field(rel);
    if (f.type == FieldType::String)
      theirs.setText(rel, "");
    else if (f.type == FieldType::Date)
      theirs.setDate(rel, 0);
    else
      theirs.setNumber(rel, 0);
  }
}

}  // namespace

void FileRelationManager::rollbackAll(std::vector<DataFile*>& begun) {
  access_.file().rollback();
  for (DataFile* f : begun) f->rollback();
  begun.clear();
}

Result FileRelationManager::beginRelated(FileAccessManager& other, std::vector<DataFile*>& begun) {
  DataFile& file = other.file();
  // One the caller began itself stays the caller's to end.
  if (file.inTransaction()) return kDone;
  if (file.begin(kTransactionTimeout) != kNoError) {
    rollbackAll(begun);
    other.throwMessage(Msg::kTransactionCancelled);
    return kFailed;
  }
  begun.push_back(&file);
  return kDone;
}

Result FileRelationManager::checkDeleteRules(std::vector<DataFile*>& begun) {
  const RecordBuffer& mine = access_.buffer();
  for (auto& r : relations_) {
    if (r.onDelete == RelationMode::None || r.related == nullptr) continue;
    FileAccessManager& other = r.related->access();
    if (other.use() != kDone) {
      rollbackAll(begun);
      return kFailed;
    }
    // A restricting file is read under its write lock, kept until the delete commits or rolls
    // back: a record written there after the look (its check of this record passed before the
    // delete) would otherwise refer to a record that is gone.
    if (r.onDelete == RelationMode::Restrict && beginRelated(other, begun) != kDone) return kFailed;
    DataFile& file = other.file();
    const auto saved = file.saveState();
    // Position the related file's key at this record's linking values and see whether the
    // first record there carries them.
    RecordBuffer& theirs = file.buffer();
    theirs.clear();
    copyLinks(mine, theirs, r.links);
    const RecordBuffer wanted = theirs;
    // A record reserved for a form that was never saved refers to nothing yet; its save checks
    // this record again under the same lock.
    file.setReadReserved(false);
    ErrorCode code = file.setAt(r.key);
    if (code == kNoError) code = file.next();
    file.setReadReserved(true);
    const bool found = code == kNoError && sameLinks(theirs, wanted, r.links);
    const FileError error = file.lastError();
    file.restoreState(saved);
    if (code != kNoError && code != kRecordNotAvailable) {
      rollbackAll(begun);
      other.throwError(code == kAccessDenied ? Msg::kRecordHeld : Msg::kRetrievalError, error);
      return kFailed;
    }
    if (found && r.onDelete == RelationMode::Restrict) {
      rollbackAll(begun);
      other.throwMessage(Msg::kDeleteReferenced);
      return kFailed;
    }
    // Clearing relations are applied by clearRelated; no relation of this program cascades.
  }
  return kDone;
}

Result FileRelationManager::clearRelated(std::vector<DataFile*>& begun) {
  const RecordBuffer& mine = access_.buffer();
  for (auto& r : relations_) {
    if (r.onDelete != RelationMode::Clear || r.related == nullptr) continue;
    FileAccessManager& other = r.related->access();
    if (other.use() != kDone) {
      rollbackAll(begun);
      return kFailed;
    }
    // Begun before the related records are read, so that none written meanwhile is missed.
    if (beginRelated(other, begun) != kDone) return kFailed;
    DataFile& file = other.file();
    const auto saved = file.saveState();
    RecordBuffer& theirs = file.buffer();
    theirs.clear();
    copyLinks(mine, theirs, r.links);
    const RecordBuffer wanted = theirs;
    // Every related record, found through the relation's key from the first that carries
    // this record's values.
    std::vector<Position> related;
    ErrorCode code = file.setAt(r.key);
    while (code == kNoError && (code = file.next()) == kNoError &&
           sameLinks(theirs, wanted, r.links))
      related.push_back(file.position());
    if (code != kNoError && code != kRecordNotAvailable) {
      const FileError error = file.lastError();
      file.restoreState(saved);
      rollbackAll(begun);
      other.throwError(code == kAccessDenied ? Msg::kRecordHeld : Msg::kRetrievalError, error);
      return kFailed;
    }
    for (Position pos : related) {
      if (file.getPosition(pos) != kNoError) {
        const FileError error = file.lastError();
        file.restoreState(saved);
        rollbackAll(begun);
        other.throwError(Msg::kRecordNotDeleted, error);
        return kFailed;
      }
      clearLinks(theirs, r.links);
      if (other.update(/*showMessages=*/true) != kDone) {
        file.restoreState(saved);
        rollbackAll(begun);
        return kFailed;
      }
    }
    file.restoreState(saved);
  }
  return kDone;
}

Result FileRelationManager::openForTransaction() {
  setForcingOpen();
  open();
  if (access_.file().begin(kTransactionTimeout) == kNoError) return kDone;
  access_.throwMessage(Msg::kTransactionCancelled);
  close();
  return kFailed;
}

Result FileRelationManager::deleteRecord(bool ask) {
  if (ask && errorManager().message(Msg::kConfirmDelete) != kLevelBenign) return kCancelled;
  DataFile& file = access_.file();
  // Taken once: a failed attempt must not lose the record that the next one deletes.
  const Position pos = file.position();
  while (true) {
    bool failed = false;
    {
      rt::BusyCursor busy;
      if (openForTransaction() != kDone) return kFailed;
      // The related files' transactions, ended after the record's own: the cleared records'
      // writes follow the delete, and the restricting files stay locked until it is settled.
      std::vector<DataFile*> begun;
      if (file.getPosition(pos) != kNoError) {
        file.rollback();
        access_.throwMessage(Msg::kRecordNotDeleted);
        failed = true;
      } else if (checkDeleteRules(begun) != kDone || clearRelated(begun) != kDone) {
        close();
        return kFailed;
      } else if (access_.deleteRecord(false) != kDone) {
        // The access manager recorded Msg::kRecordNotDeleted with the delete's error.
        const FileError error = errorStatus().error;
        rollbackAll(begun);
        access_.throwError(Msg::kRecordNotDeleted, error);
        failed = true;
      } else if (file.commit() != kNoError) {
        rollbackAll(begun);
        access_.throwMessage(Msg::kRecordNotDeleted);
        failed = true;
      } else {
        for (DataFile* f : begun)
          if (f->commit() != kNoError) access_.throwMessage(Msg::kRecordNotDeleted);
      }
      close();
    }
    if (!failed) return kDone;
    if (errorManager().message(Msg::kDeleteRetry) != kLevelBenign) return kFailed;
  }
}

Result FileRelationManager::change(bool fromForm, const AlongsideWrites& alongside) {
  DataFile& file = access_.file();
  // A field that fails its check says why (Msg::kFieldNotFound) and nothing is written.
  if (access_.use() != kDone) return kFailed;
  if (access_.validateRecord(true) != kDone) return kInvalid;
  // The transaction may wait for another writer's lock.
  rt::BusyCursor busy;
  if (openForTransaction() != kDone) return kFailed;
  const Position pos = file.position();
  // Where the file stood, typed values and all, for a rollback that keeps the form's record.
  const DataFile::State before = file.saveState();
  const Result code = access_.update(false);
  if (code != kDone) {
    const FileError error =
        file.lastError().code != kNoError ? file.lastError() : errorStatus().error;
    file.rollback();
    if (code == kInvalid) {
      // The check passed before the transaction and fails inside it (a member deleted
      // meanwhile): it says why now, with the transaction ended.
      static_cast<void>(access_.validateRecord(/*report=*/true));
      close();
      return kInvalid;
    }
    if (error.code == kRecordChanged) {
      // Show the other station's values: the record is read again after the rollback. A
      // record deleted meanwhile cannot be read again: the form keeps what was typed.
      static_cast<void>(file.getPosition(pos));
      access_.throwError(fromForm ? Msg::kChangedElsewhereShown : Msg::kChangedElsewhere, error);
      close();
      return kFailed;
    }
    access_.throwError(Msg::kRecordNotUpdated, error);
    close();
    return kInvalid;
  }
  // Update rules: no relation of this program has one.
  if (alongside && alongside() != kDone) {
    file.rollback();
    file.restoreState(before);
    close();
    return kFailed;
  }
  const ErrorCode committed = file.commit();
  if (committed != kNoError) access_.throwMessage(Msg::kRecordNotUpdated);
  close();
  return committed == kNoError ? kDone : kInvalid;
}

void FileRelationManager::setQuickScan(bool on, bool related) {
  const std::string option = std::string("QUICKSCAN=") + (on ? "on" : "off");
  access_.file().sendOption(option);
  if (!related) return;
  for (auto& r : relations_) r.related->access().file().sendOption(option);
}

}  // namespace fw
