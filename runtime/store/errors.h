// Error numbers of the file driver and their texts.
//
// Every operation of a data file returns one of these numbers (0 for success). The driver's
// own code and text (SQLite's) are kept beside the number for the messages that show them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace rt::store {

// The numbers are the program's error numbers (%ErrorCode), so they never change. They are a
// family of their own: an error number is never a result of the managers above the store.
enum class ErrorCode : int {
  kNoError = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kRecordNotAvailable = 33,  // reading past either end of the file or view
  kRecordNotFound = 35,      // no record at that key value or position
  kFileNotOpen = 37,
  kDuplicateKey = 40,
  kKeysNeedRebuilding = 46,
  kInvalidRecordDeclaration = 47,  // the file on disk is not a data file of this layout
  kTransactionFailed = 48,         // a transaction could not be started in time
  kRecordChanged = 89,             // changed by another station since it was read
  kFileSystemError = 90,
  kInvalidExpression = 100,  // a view's filter or order could not be compiled
};
using enum ErrorCode;

// The error number as messages show it.
constexpr int number(ErrorCode code) { return static_cast<int>(code); }

// The standard text of an error number ("Creating Duplicate Key").
std::string_view errorText(ErrorCode code);

// The last error of a data file: the number with its text, and the driver's own code and text.
struct FileError {
  ErrorCode code = kNoError;
  int driverCode = 0;
  std::string driverText;

  // The text the messages show as %ErrorText: "Creating Duplicate Key (40)". For the errors
  // the driver explains itself (47, 90, 100) its own text and code stand instead.
  std::string errorTextWithCode() const;

  // Records an error; returns its number.
  ErrorCode set(ErrorCode newCode, int newDriverCode, std::string newDriverText) {
    code = newCode;
    driverCode = newDriverCode;
    driverText = std::move(newDriverText);
    return code;
  }
};

}  // namespace rt::store
