/*
 * Keeps the participations and action items that name an exercise in step with the exercise form's
 * writes. start() marks participations added from then on with an owner number. write() opens one
 * transaction per file through begin(), gives the owned records and, on a rename, the saved
 * records savedNamed() finds the new name through rename(), then releases ownership. commit() or
 * rollback() then ends every transaction listed in begun_. discard() erases the owned records of a
 * cancelled form, and end(), run by the destructor, stops the marking.
 */
#include "exercises/exercise_links.h"

#include <algorithm>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/relation_manager.h"
#include "runtime/text.h"

namespace exercises {

namespace {

namespace pat = dict::pat;
namespace act = dict::act;
using dict::FileId;
using rt::store::DataFile;
using rt::store::Position;

constexpr int kTimeout = fw::FileRelationManager::kTransactionTimeout;

// The saved records whose `field` holds `name` (cut to the field, in any case), found through
// `key`, which leads with the field. The file's record and place are left as they were.
rt::store::ErrorCode savedNamed(DataFile& file, int key, int field, const std::string& name,
                                std::vector<Position>* positions) {
  const DataFile::State before = file.saveState();
  rt::store::RecordBuffer& rec = file.buffer();
  rec.clear();
  rec.setText(field, name);
  // The wanted key is read back from the buffer after setText, so an over-long name is cut as
  // stored names are, and it is folded so that "Drill" and "DRILL" match.
  const std::string wanted = rt::foldKey(rt::clip(rec.text(field)));
  file.setReadReserved(false);
  file.setReadMemos(false);
  rt::store::ErrorCode code = file.setAt(key);
  // The scan stops at the first record whose folded name differs, which is only right because the
  // key leads with the field; reaching the end of the file comes back as kRecordNotAvailable,
  // which counts as success below.
  while (code == rt::store::kNoError && (code = file.next()) == rt::store::kNoError &&
         rt::foldKey(rt::clip(rec.text(field))) == wanted)
    positions->push_back(file.position());
  // Memos and reserved reading are switched back on before the saved state is restored, in the
  // reverse order they were switched off.
  file.setReadMemos(true);
  file.setReadReserved(true);
  file.restoreState(before);
  return code == rt::store::kRecordNotAvailable ? rt::store::kNoError : code;
}

}  // namespace

void ExerciseLinks::start() {
  fw::FileAccessManager& participations = dict::access(FileId::Patic);
  // When the file cannot be used, no owner is set, so every later call that checks owner_ does
  // nothing.
  if (participations.use() != fw::kDone) return;
  DataFile& file = participations.file();
  std::string why;
  // Without an owner (a folder that takes no new files) participations are saved at once, as
  // they could not be written anyway.
  if (rt::store::newOwner(file.path(), &owner_, &why) != rt::store::kNoError) owner_ = 0;
  file.setNewRecordOwner(owner_);
}

void ExerciseLinks::end() {
  if (owner_ == 0) return;
  dict::file(FileId::Patic).setNewRecordOwner(0);
  owner_ = 0;
}

fw::Result ExerciseLinks::rename(fw::FileAccessManager& manager,
                                 const std::vector<Position>& positions, int field,
                                 const std::string& name) {
  DataFile& file = manager.file();
  const DataFile::State before = file.saveState();
  fw::Result result = fw::kDone;
  for (Position pos : positions) {
    if (file.getPosition(pos) != rt::store::kNoError) {
      // Gone meanwhile: nothing names the old exercise there any more.
      if (file.lastError().code == rt::store::kRecordNotFound) continue;
      // Any other read error stops the loop; later positions keep the old name until the
      // transaction is rolled back.
      result = fw::kFailed;
      break;
    }
    file.buffer().setText(field, name);
    if (file.put() != rt::store::kNoError) {
      result = fw::kFailed;
      break;
    }
  }
  // The error is taken before restoreState, so that the message shows the read or put that failed.
  const rt::store::FileError error = file.lastError();
  file.restoreState(before);
  if (result != fw::kDone) manager.throwError(fw::Msg::kRecordNotUpdated, error);
  return result;
}

void ExerciseLinks::carryTypedName(const std::string& name) {
  if (owner_ == 0) return;
  fw::FileAccessManager& participations = dict::access(FileId::Patic);
  std::vector<Position> own;
  if (participations.file().positionsOwned(owner_, &own) != rt::store::kNoError) return;
  static_cast<void>(rename(participations, own, pat::EXNAME, name));
}

fw::Result ExerciseLinks::begin(fw::FileAccessManager& manager) {
  DataFile& file = manager.file();
  // A file already begun returns kDone without a second begin, so write() may reach Patic through
  // both of its branches and still begin it only once.
  if (std::find(begun_.begin(), begun_.end(), &file) != begun_.end()) return fw::kDone;
  if (manager.use() != fw::kDone) return fw::kFailed;
  if (file.begin(kTimeout) != rt::store::kNoError) {
    manager.throwMessage(fw::Msg::kTransactionCancelled);
    return fw::kFailed;
  }
  begun_.push_back(&file);
  return fw::kDone;
}

fw::Result ExerciseLinks::write(const std::string& oldName, const std::string& name) {
  fw::FileAccessManager& participations = dict::access(FileId::Patic);
  fw::FileAccessManager& actions = dict::access(FileId::Action);
  // On insert oldName is empty, so there is never a rename; names are compared after clipping, so
  // "Flood " becoming "Flood" is no rename either.
  const bool renamed = !rt::clip(oldName).empty() && rt::clip(oldName) != rt::clip(name);
  auto failed = [this] {
    rollback();
    return fw::kFailed;
  };
  if (owner_ != 0 || renamed) {
    if (begin(participations) != fw::kDone) return failed();
    std::vector<Position> positions;
    if (owner_ != 0 &&
        participations.file().positionsOwned(owner_, &positions) != rt::store::kNoError) {
      participations.throwMessage(fw::Msg::kRecordNotUpdated);
      return failed();
    }
    // Read inside the transaction, so that a participation saved meanwhile is not missed.
    if (renamed) {
      std::vector<Position> named;
      if (savedNamed(participations.file(), pat::keynames, pat::EXNAME, oldName, &named) !=
          rt::store::kNoError) {
        participations.throwMessage(fw::Msg::kRecordNotUpdated);
        return failed();
      }
      positions.insert(positions.end(), named.begin(), named.end());
    }
    if (rename(participations, positions, pat::EXNAME, name) != fw::kDone) return failed();
    // Ownership is released only after every owned record holds the new name, so that a failed
    // rename leaves them owned.
    if (owner_ != 0 && participations.file().releaseOwned(owner_) != rt::store::kNoError) {
      participations.throwMessage(fw::Msg::kRecordNotUpdated);
      return failed();
    }
  }
  if (renamed) {
    if (begin(actions) != fw::kDone) return failed();
    std::vector<Position> named;
    if (savedNamed(actions.file(), act::exnamekey, act::EXNAME, oldName, &named) !=
        rt::store::kNoError) {
      actions.throwMessage(fw::Msg::kRecordNotUpdated);
      return failed();
    }
    if (rename(actions, named, act::EXNAME, name) != fw::kDone) return failed();
  }
  return fw::kDone;
}

void ExerciseLinks::commit() {
  // A failed commit shows its message on the file it belongs to, and the remaining files are still
  // committed; begun_ only ever holds the Patic and Action files.
  for (DataFile* file : begun_)
    if (file->commit() != rt::store::kNoError)
      dict::access(file == &dict::file(FileId::Patic) ? FileId::Patic : FileId::Action)
          .throwMessage(fw::Msg::kRecordNotUpdated);
  begun_.clear();
}

void ExerciseLinks::rollback() {
  for (DataFile* file : begun_) file->rollback();
  begun_.clear();
}

bool ExerciseLinks::holdsParticipations() const {
  std::vector<Position> own;
  // A failure to list the owned records counts as holding none.
  return owner_ != 0 &&
         dict::file(FileId::Patic).positionsOwned(owner_, &own) == rt::store::kNoError &&
         !own.empty();
}

void ExerciseLinks::discard() {
  if (owner_ == 0) return;
  fw::FileAccessManager& participations = dict::access(FileId::Patic);
  // owner_ stays set, so participations added later are still marked until end() runs.
  if (participations.file().eraseOwned(owner_) != rt::store::kNoError)
    participations.throwMessage(fw::Msg::kRecordNotDeleted);
}

}  // namespace exercises
