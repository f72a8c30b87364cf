// The error manager: the program's numbered messages, shown through the host with the calling
// thread's own placeholder values, and the list of running procedures.
//
// One object serves the whole process; what a message is filled with (%File, %Key, %Field,
// %Message, the last file error) lives in the calling thread's ErrorStatus, so a message shown
// on one thread never carries another thread's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/host.h"
#include "runtime/store/errors.h"

namespace fw {

enum class Level : std::uint8_t { Question = 1, ProgramError = 2, Fatal = 3, Notice = 5 };

// Results of showing a message, by level: a family of their own, apart from the results of
// file operations that share some of their numbers.
enum class MessageResult : int {
  kLevelBenign = 0,  // a question answered Yes
  kLevelCancel = 4,  // a question answered No or closed
  kLevelNotify = 5,  // a notice acknowledged
};
using enum MessageResult;

// The numbered messages of the table (error_manager.cpp), by what they tell. The number is the
// message's own: the table knows it by that number.
enum class Msg : int {
  kRetrievalError = 1,         // "Record Retrieval Error": a record could not be read
  kAccessDenied = 2,           // "Access Denied": opened read-only instead
  kRecordAdded = 3,            // "Record Added": add another?
  kInsertError = 4,            // "Record Insert Error"
  kChangedElsewhere = 7,       // "Record Was Not Updated": changed by another station
  kChangedElsewhereShown = 8,  // the same, on a form that shows the other station's values
  kRecordGone = 9,             // "Record Retrieval Error": changed or deleted meanwhile
  kChangesLost = 10,           // "Changes will be lost!"
  kConfirmDelete = 11,         // "Confirm Delete"
  kCreateError = 12,           // "File Creation Error" (fatal)
  kRecordNotDeleted = 13,      // "Record was not deleted"
  kDuplicateKey = 15,          // "Duplicate Key Error"
  kFieldNotFound = 18,         // "Field contents error": the value is not in the related file
  kInvalidFile = 26,           // "Invalid File" (fatal)
  kTransactionCancelled = 27,  // "Transaction cancelled"
  kNoRecords = 28,             // "No Records"
  kOpenError = 29,             // "File Access Error" (fatal)
  kRecordNotUpdated = 31,      // "Record was not updated"
  kKeyNotBuilt = 32,           // "Key was not built" (fatal)
  kInvalidKey = 33,            // "Invalid Key": the keys are rebuilt
  kRecordHeld = 34,            // "Record not read": held by another station
  kDeleteReferenced = 36,      // "Referential Integrity Delete Error"
  kAutoIncrementError = 38,    // "Auto Increment Error": try again?
  kDeleteRetry = 39,           // "Record Delete Error": try again?
  kUpdateRetry = 40,           // "Record Update Error": try again?
  kSaveRecord = 41,            // "Save Record"
  kFileNotOpened = 45,         // "File Usage Error" (a program error)
  kViewOpenError = 46,         // "View Open Error"
};

struct MessageDef {
  Msg number;
  Level level;
  const char* title;
  const char* text;
};

// The calling thread's values for the placeholders.
struct ErrorStatus {
  std::string file;                    // %File
  std::string key;                     // %Key
  std::string field;                   // %Field
  std::string message;                 // %Message
  std::string errorFile;               // %ErrorFile
  rt::store::FileError error;          // %ErrorCode, %Error, %ErrorText, %FileErrorCode, %FileError
  std::optional<Msg> recordedMessage;  // the message "show recorded message" shows
};

// The calling thread's error status (made on the thread's first use, gone with the thread).
ErrorStatus& errorStatus();

struct ProcedureEntry {
  int thread;
  std::string name;
  bool operator==(const ProcedureEntry&) const = default;
};

class ErrorManager {
 public:
  // The message of that number, or null.
  static const MessageDef* find(Msg number);
  static const std::vector<MessageDef>& table();

  // The text of a message with the calling thread's values substituted, as it would be shown
  // (without the line breaks turned into new lines).
  std::string build(const MessageDef& def) const;

  // Shows a message by its level; returns kLevelBenign, kLevelCancel or kLevelNotify. A fatal
  // message or a program error ends the program and does not return.
  [[nodiscard]] MessageResult message(Msg number);
  // The same with %Message set to `text` without its trailing blanks.
  [[nodiscard]] MessageResult messageWithText(Msg number, std::string_view text);
  // Shows the message with the caller's buttons; returns the button pressed. A box closed
  // without an answer counts as Cancel when the box has it, else No, else its default button.
  // An unknown number shows a notice naming it (message() then returns kLevelCancel).
  [[nodiscard]] rt::Button messageWithButtons(Msg number, unsigned buttons,
                                              rt::Button defaultButton);

  void setFieldText(std::string_view text);
  void setFileName(std::string_view text);
  void setKeyName(std::string_view text);
  // Saves the file error into the thread's status and remembers the message to show later.
  void recordError(Msg number, const rt::store::FileError& error);
  // Shows the message recorded last on this thread.
  [[nodiscard]] MessageResult showRecordedMessage();

  // The list of running procedures, shared by all threads.
  void pushProcedure(std::string_view name);
  void popProcedure();
  std::vector<ProcedureEntry> procedures() const;
  // %Procedure: the calling thread's last entry, empty when it has none.
  std::string currentProcedure() const;

 private:
  MessageResult show(const MessageDef& def, unsigned buttons, rt::Button defaultButton,
                     rt::Button* pressed);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Index of the calling thread's last entry, or kNone; lock_ held.
  std::size_t lastOfCaller() const;

  mutable std::mutex lock_;
  std::vector<ProcedureEntry> procedures_;
  // The OS thread of each entry of procedures_: entries belong to the thread that pushed them,
  // even a thread outside the program's numbering (which all share number 0).
  std::vector<std::thread::id> owners_;
};

// The process-wide error manager.
ErrorManager& errorManager();

// The exit code of a program ended by a fatal message or a program error.
constexpr int kFatalExitCode = 3;

}  // namespace fw
