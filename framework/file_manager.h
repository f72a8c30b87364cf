// The access manager of one data file on one thread: sets the file up on its first use, opens
// it lazily, primes new records with their defaults and automatic numbers, checks fields, and
// reports failures with the numbered messages.
#pragma once

#include <functional>
#include <string>

#include "runtime/store/datafile.h"

namespace fw {

// Results of file, relation and window operations.
constexpr int kDone = 0;
constexpr int kInvalid = 1;    // a check failed
constexpr int kUnusable = 3;   // the file cannot be used
constexpr int kCancelled = 4;  // cancelled by the user
constexpr int kFailed = 5;     // failed; a message has been shown

// What differs from file to file: defaults of a new record and the field check.
struct FileRules {
  // Applied to a cleared buffer of a new record.
  std::function<void(rt::store::RecordBuffer&)> defaults;
  // Checks one field (number from 1) before an insert or a change; returns kDone when valid,
  // otherwise the failure level. Shows its own message when `report` is set.
  std::function<int(int field, bool report)> checkField;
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

  int open();
  int close();
  // Sets the file up and opens it physically if needed. kDone, or kUnusable.
  int use();
  int openCount() const { return openCount_; }
  bool isOpen() const { return file_.isOpen(); }

  int primeRecord(bool keepBuffer = false);
  int insert(bool showMessages = true);
  // Writes the changed record back. With messages off the caller reports a failure itself
  // (from file().lastError()); a record changed since it was read is read again either way.
  int update(bool showMessages = true);
  int deleteRecord(bool ask);
  int cancelAutoIncrement();
  bool autoIncrementDone() const { return autoIncDone_; }

  int tryFetch(int key);
  rt::store::DataFile::State saveFile() const { return file_.saveState(); }
  void restoreFile(const rt::store::DataFile::State& state) { file_.restoreState(state); }

  int validateField(int field, bool report);
  int validateRecord(bool report);

  // Shows a message naming this file, with its last error in the thread's status.
  int throwMessage(int number);
  int throwMessage(int number, std::string_view text);

 private:
  void setUp();
  int openPhysically();
  int autoNumber();
  int nextNumber(int key);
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
