// The access manager of one data file on one thread: sets the file up on its first use, opens
// it lazily, primes new records with their defaults and automatic numbers, checks fields, and
// reports failures with the numbered messages.
#pragma once

#include <functional>
#include <string>

#include "framework/error_manager.h"
#include "runtime/store/datafile.h"

namespace fw {

// Results of file, relation and window operations: a family of their own, apart from the
// store's error numbers and the answers to messages.
enum class Result : int {
  kDone = 0,
  // A change not written that may be tried again: the record failed its field check (update
  // and change), or the change's write or commit failed and "Record was not updated" was
  // shown (change). A form then asks "Record Update Error". An insert that fails its check
  // answers kFailed, and a record changed by another station kFailed too.
  kInvalid = 1,
  kUnusable = 3,   // the file cannot be used
  kCancelled = 4,  // cancelled by the user
  kFailed = 5,     // failed; a message has been shown
};
using enum Result;

// The one way from a store error to a result: done, unusable when the file is not open, else
// failed.
[[nodiscard]] constexpr Result resultOf(rt::store::ErrorCode code) {
  return code == rt::store::kNoError       ? kDone
         : code == rt::store::kFileNotOpen ? kUnusable
                                           : kFailed;
}

// What differs from file to file: defaults of a new record and the field check.
struct FileRules {
  // Applied to a cleared buffer of a new record.
  std::function<void(rt::store::RecordBuffer&)> defaults;
  // Checks one field (number from 1) before an insert or a change; returns kDone when valid,
  // otherwise the failure level. Shows its own message when `report` is set.
  std::function<Result(int field, bool report)> checkField;
};

class FileAccessManager {
 public:
  FileAccessManager(rt::store::DataFile& file, FileRules rules);
  virtual ~FileAccessManager() = default;
  FileAccessManager(const FileAccessManager&) = delete;
  FileAccessManager& operator=(const FileAccessManager&) = delete;

  rt::store::DataFile& file() { return file_; }
  rt::store::RecordBuffer& buffer() { return file_.buffer(); }
  // The name messages show as %File: the file's label ("ORDERS").
  const std::string& name() const { return file_.layout().label(); }

  // Count one opener more or less; the last close closes the file.
  void open();
  void close();
  // Sets the file up and opens it physically if needed. kDone, or kUnusable.
  [[nodiscard]] Result use();
  int openCount() const { return openCount_; }
  bool isOpen() const { return file_.isOpen(); }

  [[nodiscard]] Result primeRecord(bool keepBuffer = false);
  // Checks and writes the primed record. A file with a field check (whose records refer to
  // another file) checks it once more and writes under its own write lock, begun here unless
  // the caller's transaction holds it; messages come after the lock is released.
  [[nodiscard]] Result insert(bool showMessages = true);
  // Writes the changed record back. With messages off the caller reports a failure itself
  // (from file().lastError()); a record changed since it was read is read again either way.
  [[nodiscard]] Result update(bool showMessages = true);
  [[nodiscard]] Result deleteRecord(bool ask);
  [[nodiscard]] Result cancelAutoIncrement();
  bool autoIncrementDone() const { return autoIncDone_; }

  [[nodiscard]] Result tryFetch(int key);
  rt::store::DataFile::State saveFile() const { return file_.saveState(); }
  void restoreFile(const rt::store::DataFile::State& state) { file_.restoreState(state); }

  [[nodiscard]] Result validateField(int field, bool report);
  [[nodiscard]] Result validateRecord(bool report);

  // Show a notice or a fatal message naming this file, with its last error (or `error`) in the
  // thread's status. Questions go through the error manager, whose answer the caller needs.
  void throwMessage(Msg number);
  void throwMessage(Msg number, std::string_view text);
  void throwError(Msg number, const rt::store::FileError& error);

 private:
  void setUp();
  [[nodiscard]] Result openPhysically();
  [[nodiscard]] Result autoNumber();
  // Stores the next value of the key's auto-numbered component into the buffer.
  [[nodiscard]] rt::store::ErrorCode nextNumber(int key);
  const rt::store::KeyDef* autoKey() const;
  void recordFileError();

  rt::store::DataFile& file_;
  FileRules rules_;
  bool setUp_ = false;
  int openCount_ = 0;
  rt::store::OpenMode openMode_ = rt::store::OpenMode::ReadWrite;
  bool autoIncDone_ = false;
  rt::store::Position reserved_ = 0;
};

// The value sent to the driver as "Recover=" when an open is refused.
inline constexpr int kLockRecovery = 10;

}  // namespace fw
