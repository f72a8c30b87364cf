/*
 * Turns error numbers into the fixed texts that messages show, and builds the %ErrorText string.
 * That string swaps in the driver's own text and code for the standard ones only for errors 47, 90
 * and 100, and only when driver text was kept.
 */
#include "runtime/store/errors.h"

namespace rt::store {

std::string_view errorText(ErrorCode code) {
  switch (code) {
    case kNoError:
      return "No Error";
    case kFileNotFound:
      return "File Not Found";
    case kAccessDenied:
      return "Access Denied";
    case kRecordNotAvailable:
      return "Record Not Available";
    case kRecordNotFound:
      return "Record Not Found";
    case kFileNotOpen:
      return "File Not Open";
    case kDuplicateKey:
      return "Creating Duplicate Key";
    case kKeysNeedRebuilding:
      return "Keys Need Rebuilding";
    case kInvalidRecordDeclaration:
      return "Invalid Record Declaration";
    case kTransactionFailed:
      return "Unable To Start Transaction";
    case kRecordChanged:
      return "Record Changed By Another Station";
    case kFileSystemError:
      return "File System Error";
    case kInvalidExpression:
      return "Invalid Expression";
  }
  // Reached only for a value cast from an int that names no enumerator.
  return "Unknown Error";
}

std::string FileError::errorTextWithCode() const {
  const bool driverExplains =
      code == kInvalidRecordDeclaration || code == kFileSystemError || code == kInvalidExpression;
  // An empty driver text falls back to the standard form: kFileSystemError with no text gives
  // "File System Error (90)".
  if (driverExplains && !driverText.empty())
    return driverText + " (" + std::to_string(driverCode) + ")";
  return std::string(errorText(code)) + " (" + std::to_string(number(code)) + ")";
}

}  // namespace rt::store
