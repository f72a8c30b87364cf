#include "framework/file_manager.h"

#include <cstring>
#include <limits>

#include "framework/error_manager.h"
#include "runtime/text.h"

namespace fw {

using namespace rt::store;

namespace {

constexpr int kTransactionTimeout = 2;  // seconds a reservation waits for another writer
// Seconds a checked insert waits for its lock: as long as a plain write waits for its turn.
constexpr int kInsertTimeout = kBusyTimeoutMs / 1000;
constexpr int kTriesPerRound = 3;

// The highest value a key component can hold, so that positioning there and reading backwards
// finds the last record of the leading components.
void setHighest(RecordBuffer& rec, int field) {
  const auto& f = rec.layout().field(field);
  unsigned char* p = rec.data() + rec.layout().offset(field);
  switch (f.type) {
    case FieldType::Long:
      rec.setNumber(field, std::numeric_limits<std::int32_t>::max());
      break;
    case FieldType::Byte:
      rec.setNumber(field, 255);
      break;
    case FieldType::Date:
    case FieldType::String:
      std::memset(p, 0xFF, f.size);
      break;
  }
}

// One higher than the component holds: the next number, or for a date the next day.
void setOneMore(RecordBuffer& rec, int field, const RecordBuffer& from) {
  if (rec.layout().field(field).type == FieldType::Date)
    rec.setDate(field, from.date(field) + 1);
  else
    rec.setNumber(field, static_cast<std::int64_t>(from.number(field)) + 1);
}

void setOne(RecordBuffer& rec, int field) {
  if (rec.layout().field(field).type == FieldType::Date)
    rec.setDate(field, 1);
  else
    rec.setNumber(field, 1);
}

bool sameValue(const RecordBuffer& a, const RecordBuffer& b, int field) {
  const auto& f = a.layout().field(field);
  if (f.type == FieldType::String) return rt::foldKey(a.text(field)) == rt::foldKey(b.text(field));
  const std::uint32_t off = a.layout().offset(field);
  return std::memcmp(a.data() + off, b.data() + off, f.size) == 0;
}

}  // namespace

FileAccessManager::FileAccessManager(DataFile& file, FileRules rules)
    : file_(file), rules_(std::move(rules)) {}

void FileAccessManager::setUp() {
  // Read and write, others may do the same; a missing file is created when it is opened.
  openMode_ = OpenMode::ReadWrite;
  setUp_ = true;
}

void FileAccessManager::throwMessage(Msg number) { throwError(number, file_.lastError()); }

void FileAccessManager::throwMessage(Msg number, std::string_view text) {
  errorStatus().message = std::string(rt::clip(text));
  throwMessage(number);
}

void FileAccessManager::throwError(Msg number, const FileError& error) {
  ErrorManager& em = errorManager();
  em.setFileName(name());
  errorStatus().error = error;
  // A notice is only acknowledged, and a fatal message does not return: the answer decides
  // nothing here.
  static_cast<void>(em.message(number));
}

void FileAccessManager::recordFileError() { errorStatus().error = file_.lastError(); }

void FileAccessManager::open() {
  if (!setUp_) setUp();
  ++openCount_;
}

void FileAccessManager::close() {
  if (openCount_ > 0) --openCount_;
  if (openCount_ == 0 && file_.isOpen()) file_.close();
}

Result FileAccessManager::use() {
  if (!setUp_) setUp();
  if (!file_.isOpen()) {
    if (openCount_ == 0) openCount_ = 1;
  }
  if (!file_.isOpen() && openPhysically() != kDone) {
    throwMessage(Msg::kFileNotOpened);  // a program error: the program ends
    return kUnusable;
  }
  return kDone;
}

Result FileAccessManager::openPhysically() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    ErrorCode code = file_.open(openMode_);
    if (code == kAccessDenied) {
      file_.sendOption("Recover=" + std::to_string(kLockRecovery));
      code = file_.open(openMode_);
    }
    if (code == kNoError) return kDone;
    if (code == kAccessDenied && openMode_ == OpenMode::ReadWrite) {
      openMode_ = OpenMode::ReadOnly;
      throwMessage(Msg::kAccessDenied);
      continue;
    }
    if (code == kFileNotFound) {
      if (file_.create() != kNoError) throwMessage(Msg::kCreateError);  // fatal
      continue;
    }
    if (code == kKeysNeedRebuilding) {
      throwMessage(Msg::kInvalidKey);
      if (file_.rebuildKeys() != kNoError) throwMessage(Msg::kKeyNotBuilt);  // fatal
      file_.close();
      continue;
    }
    if (code == kInvalidRecordDeclaration) {
      throwMessage(Msg::kInvalidFile);  // fatal
      return kUnusable;
    }
    throwMessage(Msg::kOpenError);  // fatal
    return kUnusable;
  }
  if (!file_.isOpen()) throwMessage(Msg::kOpenError);
  return file_.isOpen() ? kDone : kUnusable;
}

const KeyDef* FileAccessManager::autoKey() const {
  const auto& layout = file_.layout();
  for (int k = 0; k < layout.keyCount(); ++k)
    if (layout.key(k).autoNumber > 0) return &layout.key(k);
  return nullptr;
}

Result FileAccessManager::primeRecord(bool keepBuffer) {
  if (!keepBuffer) buffer().clear();
  if (rules_.defaults) rules_.defaults(buffer());
  return autoNumber();
}

// The value of the auto-numbered component for the buffer: one more than the last record's
// whose leading components equal the buffer's, or 1. Leaves the buffer as it found it and
// returns the value in `next`.
ErrorCode FileAccessManager::nextNumber(int key) {
  const auto& k = file_.layout().key(key);
  const int field = k.components[k.autoNumber - 1];
  RecordBuffer& rec = buffer();
  const RecordBuffer saved = rec;
  file_.setReadMemos(false);
  ErrorCode code;
  if (k.components.size() == 1) {
    code = file_.setEnd(key);
    if (code == kNoError) code = file_.previous();
  } else {
    for (std::size_t i = static_cast<std::size_t>(k.autoNumber) - 1; i < k.components.size(); ++i)
      setHighest(rec, k.components[i]);
    code = file_.setAt(key);
    if (code == kNoError) code = file_.previous();
    if (code == kNoError) {
      for (int i = 0; i + 1 < k.autoNumber; ++i)
        if (!sameValue(rec, saved, k.components[i])) code = kRecordNotAvailable;
    }
  }
  file_.setReadMemos(true);
  const RecordBuffer last = rec;
  rec = saved;
  if (code == kNoError) {
    setOneMore(rec, field, last);
    return kNoError;
  }
  if (code == kRecordNotAvailable || code == kRecordNotFound) {
    setOne(rec, field);
    return kNoError;
  }
  return code;
}

Result FileAccessManager::autoNumber() {
  const KeyDef* key = autoKey();
  if (key == nullptr || autoIncDone_) return kDone;
  if (use() != kDone) return kUnusable;
  const int keyIndex = file_.layout().keyIndex(key->name);
  ErrorManager& em = errorManager();
  while (true) {
    for (int attempt = 0; attempt < kTriesPerRound; ++attempt) {
      em.setKeyName(key->name);
      // The number is read and the record added under one write lock, so two threads never
      // take the same number; the record is in the file from now on, reserved for its form.
      const bool ownTransaction = !file_.inTransaction();
      if (ownTransaction && file_.begin(kTransactionTimeout) != kNoError) {
        errorStatus().error = file_.lastError();  // for Msg::kAutoIncrementError
        continue;
      }
      ErrorCode code = nextNumber(keyIndex);
      if (code != kNoError) {
        if (ownTransaction) file_.rollback();
        throwMessage(Msg::kRetrievalError);
        return kFailed;
      }
      code = file_.add(/*reserve=*/true);
      if (code == kNoError && ownTransaction) code = file_.commit();
      if (code == kNoError) {
        autoIncDone_ = true;
        reserved_ = file_.position();
        return kDone;
      }
      const FileError failure = file_.lastError();
      if (ownTransaction) file_.rollback();
      if (failure.code == kDuplicateKey) {
        const int dup = file_.duplicateKey(0);
        if (dup >= 0) em.setKeyName(file_.layout().key(dup).name);
      }
      errorStatus().error = failure;
    }
    em.setFileName(name());
    if (em.message(Msg::kAutoIncrementError) != kLevelBenign) return kFailed;
  }
}

Result FileAccessManager::validateField(int field, bool report) {
  return rules_.checkField ? rules_.checkField(field, report) : kDone;
}

Result FileAccessManager::validateRecord(bool report) {
  for (int f = 1; f <= file_.layout().fieldCount(); ++f)
    if (const Result level = validateField(f, report); level != kDone) return level;
  return kDone;
}

Result FileAccessManager::insert(bool showMessages) {
  if (use() != kDone) return kUnusable;
  if (validateRecord(showMessages) != kDone) return kFailed;
  if (!autoIncDone_ && autoKey() != nullptr && autoNumber() != kDone) return kFailed;
  // A record checked against another file is checked again and written under this file's
  // write lock: a delete of the record it refers to takes this lock before it looks for
  // records like it, so the check and the write cannot fall on both sides of that delete.
  // Messages wait until the lock is released, so that an open box holds up no other writer.
  const bool locked = rules_.checkField && !file_.inTransaction();
  if (locked) {
    if (file_.begin(kInsertTimeout) != kNoError) {
      if (showMessages) throwMessage(Msg::kInsertError);
      return kFailed;
    }
    if (validateRecord(false) != kDone) {
      file_.rollback();
      // The check says what changed since it first passed; should it pass once more, the
      // insert has failed all the same.
      if (showMessages && validateRecord(true) == kDone) throwMessage(Msg::kInsertError);
      return kFailed;
    }
  }
  ErrorCode code;
  if (autoIncDone_) {
    // The buffer goes over the record reserved when it was numbered.
    file_.adopt(reserved_, 1);
    code = file_.put();
  } else {
    code = file_.add();
  }
  if (locked) {
    if (code == kNoError)
      code = file_.commit();  // a failed commit rolls back
    else
      file_.rollback();  // keeps the write's error
  }
  if (code == kNoError) {
    autoIncDone_ = false;
    reserved_ = 0;
    return kDone;
  }
  if (!showMessages) return kFailed;
  if (code == kDuplicateKey) {
    const int dup = file_.duplicateKey(autoIncDone_ ? reserved_ : 0);
    throwMessage(Msg::kDuplicateKey, dup >= 0 ? file_.layout().key(dup).name : std::string());
  } else {
    throwMessage(Msg::kInsertError);
  }
  return kFailed;
}

Result FileAccessManager::update(bool showMessages) {
  if (use() != kDone) return kUnusable;
  if (validateRecord(showMessages) != kDone) return kInvalid;
  const Position pos = file_.position();
  const ErrorCode code = file_.put();
  if (code == kNoError) return kDone;
  const FileError failure = file_.lastError();
  if (code == kRecordChanged) {
    if (showMessages) throwMessage(Msg::kChangedElsewhere);
    // A record deleted meanwhile cannot be read again; the buffer then keeps what was typed
    // and the change is refused all the same.
    static_cast<void>(file_.getPosition(pos));
  } else if (showMessages) {
    throwMessage(Msg::kRecordNotUpdated);
  }
  errorStatus().error = failure;
  return kFailed;
}

Result FileAccessManager::deleteRecord(bool ask) {
  if (ask && errorManager().message(Msg::kConfirmDelete) != kLevelBenign) return kCancelled;
  if (use() != kDone) return kUnusable;
  if (file_.erase() != kNoError) {
    errorManager().setFileName(name());
    errorManager().recordError(Msg::kRecordNotDeleted, file_.lastError());
    return kFailed;
  }
  return kDone;
}

Result FileAccessManager::cancelAutoIncrement() {
  if (!autoIncDone_) return kDone;
  if (use() != kDone) return kUnusable;
  const ErrorCode code = file_.eraseAt(reserved_);
  // Kept on failure, so that the cancel can be tried again.
  if (code != kNoError && code != kRecordNotFound) return kFailed;
  autoIncDone_ = false;
  reserved_ = 0;
  return kDone;
}

Result FileAccessManager::tryFetch(int key) {
  if (use() != kDone) return kUnusable;
  return resultOf(file_.get(key));
}

}  // namespace fw
