/*
 * Holds the program's message table and shows its messages in the host's message box, with
 * placeholders filled from error status kept per thread. Callers first record the file, key,
 * field, text or file error with the setters or recordError() on their own thread, then ask for a
 * message; build() substitutes those values, show() displays the box, maps the answer to a
 * MessageResult and ends the program for fatal levels. Separately, a mutex-guarded list records
 * which procedure each thread is in, read for %Procedure. errorManager() gives the one shared
 * instance.
 */
#include "framework/error_manager.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "runtime/text.h"
#include "runtime/thread/threads.h"

namespace fw {

namespace {

// The texts are the program's own words, double spaces included: the formatter must not
// rewrap them.
// clang-format off
const std::vector<MessageDef> kMessages = {
    {Msg::kRetrievalError, Level::Notice, "Record Retrieval Error",
     "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to previous window."},
    {Msg::kAccessDenied, Level::Notice, "Access Denied",
     "Could not get write access to %File so trying read-only."},
    {Msg::kRecordAdded, Level::Question, "Record Added",
     "This record has been added to the file. Do you want to add another record?"},
    {Msg::kInsertError, Level::Notice, "Record Insert Error",
     "An error was experienced during the creation of a record.|File: %File|Error: %ErrorText."},
    {Msg::kChangedElsewhere, Level::Notice, "Record Was Not Updated",
     "This record was changed by another station."},
    {Msg::kChangedElsewhereShown, Level::Notice, "Record Was Not Updated",
     "This record was changed by another station. Those changes will now be displayed. Use the Ditto Button or Ctrl+H to recall your changes."},
    {Msg::kRecordGone, Level::Notice, "Record Retrieval Error",
     "This record was changed or deleted by another station.|Error: (%ErrorText) attempting to access a record from the %File file."},
    {Msg::kChangesLost, Level::Question, "Changes will be lost!",
     "Are you sure you want to cancel?"},
    {Msg::kConfirmDelete, Level::Question, "Confirm Delete",
     "Are you sure you want to delete the highlighted record?"},
    {Msg::kCreateError, Level::Fatal, "File Creation Error",
     "Error: (%ErrorText) creating %File."},
    {Msg::kRecordNotDeleted, Level::Notice, "Record was not deleted",
     "An error (%ErrorText) was experienced when deleting a record from the %File file."},
    {Msg::kDuplicateKey, Level::Notice, "Duplicate Key Error",
     "Adding this record creates a duplicate entry for the key: %Message"},
    {Msg::kFieldNotFound, Level::Notice, "Field contents error",
     "The value of %Field must be found in the %Message file."},
    {Msg::kInvalidFile, Level::Fatal, "Invalid File",
     "%File has an invalid File structure.|Error: %ErrorCode - %Error|FileError: %FileErrorCode - %FileError|"},
    {Msg::kTransactionCancelled, Level::Notice, "Transaction cancelled",
     "Error: (%ErrorText) attempting to frame the transaction on %File."},
    {Msg::kNoRecords, Level::Notice, "No Records",
     "There are no records available to process."},
    {Msg::kOpenError, Level::Fatal, "File Access Error",
     "File %File could not be opened.  Error: %ErrorText."},
    {Msg::kRecordNotUpdated, Level::Notice, "Record was not updated",
     "An error (%ErrorText) was experienced when making changes to the %File file."},
    {Msg::kKeyNotBuilt, Level::Fatal, "Key was not built",
     "Error: (%ErrorText) repairing key for %File."},
    {Msg::kInvalidKey, Level::Notice, "Invalid Key",
     "%File key file is invalid. Key must be rebuilt."},
    {Msg::kRecordHeld, Level::Notice, "Record not read",
     "A record held by another station was encountered reading from the %File file."},
    {Msg::kDeleteReferenced, Level::Notice, "Referential Integrity Delete Error",
     "This record is referenced from the file %File. This record cannot be deleted while these references exist."},
    {Msg::kAutoIncrementError, Level::Question, "Auto Increment Error",
     "Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: %ErrorText.|Try Again?"},
    {Msg::kDeleteRetry, Level::Question, "Record Delete Error",
     "An error was experienced deleting this record. Do you want to try to delete it again?"},
    {Msg::kUpdateRetry, Level::Question, "Record Update Error",
     "An error was experienced changing this record. Do you want to try to save again?"},
    {Msg::kSaveRecord, Level::Question, "Save Record",
     "Do you want to save the changes to this record?"},
    {Msg::kFileNotOpened, Level::ProgramError, "File Usage Error",
     "Attempt to use file (%File) before it was opened"},
    {Msg::kViewOpenError, Level::Notice, "View Open Error",
     "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored."},
};
// clang-format on

constexpr std::size_t kMaxBuiltText = 2000;
constexpr std::string_view kFatalSuffix = "  Press OK to end this application";

// An unknown number is a fault of the program: it is shown as a notice naming the number
// rather than passed over silently. `text` keeps the notice's text alive.
MessageDef unknownMessage(Msg number, std::string& text) {
  // Message 99 gives "Message 99 is not in the message table."; the returned definition points
  // into the caller's string, which must outlive the show() call.
  text = "Message " + std::to_string(static_cast<int>(number)) + " is not in the message table.";
  return MessageDef{number, Level::Notice, "Message Not Found", text.c_str()};
}

// Only A to Z fold; every other byte, UTF-8 included, compares as it is.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view name) {
  // Callers pass `at` inside the text, so the subtraction cannot wrap: with "%File" starting three
  // bytes from the end, 3 < 5 and nothing matches.
  if (text.size() - at < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lowerAscii(text[at + i]) != lowerAscii(name[i])) return false;
  return true;
}

std::string clipped(std::string_view text) { return std::string(rt::clip(text)); }

// A program error is treated as fatal: both end the program once shown.
bool isFatal(Level level) { return level == Level::Fatal || level == Level::ProgramError; }

rt::BoxIcon iconFor(Level level) {
  switch (level) {
    case Level::Question:
      return rt::BoxIcon::Question;
    case Level::Notice:
      return rt::BoxIcon::Warning;
    case Level::Fatal:
    case Level::ProgramError:
      return rt::BoxIcon::Error;
  }
  // Reached only for a value outside the listed levels: no icon.
  return rt::BoxIcon::None;
}

// A box closed without an answer takes the answer that commits to nothing.
rt::Button closedAnswer(unsigned buttons, rt::Button defaultButton) {
  // Cancel wins over No: a closed Yes/No box answers No, a closed OK-only box its default.
  if (buttons & rt::kButtonCancel) return rt::kButtonCancel;
  if (buttons & rt::kButtonNo) return rt::kButtonNo;
  return defaultButton;
}

}  // namespace

ErrorStatus& errorStatus() {
  // Each thread has its own status, so what one thread records never shows in another thread's
  // message.
  thread_local ErrorStatus status;
  return status;
}

const std::vector<MessageDef>& ErrorManager::table() { return kMessages; }

const MessageDef* ErrorManager::find(Msg number) {
  auto it = std::find_if(kMessages.begin(), kMessages.end(),
                         [number](const MessageDef& def) { return def.number == number; });
  // Linear search; the first entry with the number wins.
  return it == kMessages.end() ? nullptr : &*it;
}

std::string ErrorManager::build(const MessageDef& def) const {
  const ErrorStatus& status = errorStatus();
  // Numeric codes turned into decimal text once, before the pass over the text.
  const std::string errorCode = std::to_string(rt::store::number(status.error.code));
  const std::string driverCode = std::to_string(status.error.driverCode);
  // Longer names come before the shorter names that begin them, so that %File never takes
  // the front of %FileError.
  const struct {
    // Matched without regard to ASCII case, only where the text has a '%'.
    std::string_view name;
    std::string value;
  } placeholders[] = {
      {"%ErrorFile", status.errorFile},
      {"%FileErrorCode", driverCode},
      {"%FileError", status.error.driverText},
      {"%File", status.file},
      {"%Key", status.key},
      {"%ErrorCode", errorCode},
      {"%ErrorText", status.error.errorTextWithCode()},
      {"%Error", std::string(rt::store::errorText(status.error.code))},
      {"%Message", status.message},
      {"%Field", status.field},
      {"%Procedure", currentProcedure()},
  };

  // One pass over the message's own text: a value put in is never looked at again, so a file
  // or key name that happens to read like a placeholder shows as it is.
  const std::string_view text = def.text;
  std::string out;
  out.reserve(text.size() + 64);
  // `at` advances past a whole placeholder name or by one byte, so the loop always ends.
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    // A '%' followed by no known name is copied as it is, so "50%" keeps its sign.
    if (text[at] == '%') {
      for (const auto& p : placeholders) {
        if (startsWithNoCase(text, at, p.name)) {
          out += p.value;
          at += p.name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[at++];
  }
  // The length cap is applied before the fatal suffix, so that suffix is never cut and a fatal
  // text may run past 2000 bytes by its length.
  out.resize(rt::utf8Prefix(out, kMaxBuiltText));
  if (isFatal(def.level)) out += kFatalSuffix;
  return out;
}

MessageResult ErrorManager::show(const MessageDef& def, unsigned buttons, rt::Button defaultButton,
                                 rt::Button* pressed) {
  rt::MessageBox box;
  box.title = def.title;
  box.text = build(def);
  // '|' separates lines in the table texts; replaced after substitution, so a '|' inside a file
  // name also breaks the line.
  std::replace(box.text.begin(), box.text.end(), '|', '\n');
  box.icon = iconFor(def.level);
  box.buttons = buttons;
  box.defaultButton = defaultButton;
  rt::Button answer = rt::host().showMessage(box);
  // kButtonNone means the box was closed without a button.
  if (answer == rt::kButtonNone) answer = closedAnswer(buttons, defaultButton);
  // Set before the fatal branch, so a caller with `pressed` sees the answer given to the fatal box
  // too.
  if (pressed != nullptr) *pressed = answer;

  if (isFatal(def.level)) {
    // Whatever was answered, the program ends here: the calling procedure must not go on
    // with a file it could not use.
    rt::MessageBox halt;
    // The second box repeats only the message's title, under "Halt".
    halt.title = "Halt";
    halt.text = def.title;
    halt.icon = rt::BoxIcon::Error;
    halt.buttons = rt::kButtonOk;
    halt.defaultButton = rt::kButtonOk;
    rt::host().showMessage(halt);
    rt::thread::halt(kFatalExitCode);
  }

  switch (def.level) {
    case Level::Question:
      // Only Yes is benign; No, Cancel or a closed box all give kLevelCancel.
      return answer == rt::kButtonYes ? kLevelBenign : kLevelCancel;
    case Level::Notice:
      return kLevelNotify;
    case Level::Fatal:
    case Level::ProgramError:
      break;
  }
  return kLevelCancel;
}

MessageResult ErrorManager::message(Msg number) {
  const MessageDef* def = find(number);
  if (def == nullptr) {
    std::string text;
    // An unknown number shows as an OK-only notice whatever the caller asked.
    show(unknownMessage(number, text), rt::kButtonOk, rt::kButtonOk, nullptr);
    // Callers asking a question take anything but Yes as No.
    return kLevelCancel;
  }
  switch (def->level) {
    case Level::Question:
      // Questions get Yes and No with Yes the default; every other level gets OK alone.
      return show(*def, rt::kButtonYes | rt::kButtonNo, rt::kButtonYes, nullptr);
    case Level::Notice:
    case Level::Fatal:
    case Level::ProgramError:
      break;
  }
  return show(*def, rt::kButtonOk, rt::kButtonOk, nullptr);
}

MessageResult ErrorManager::messageWithText(Msg number, std::string_view text) {
  // Clipped of trailing blanks and kept on this thread's status, so later messages using %Message
  // show it until it is set again.
  errorStatus().message = clipped(text);
  return message(number);
}

rt::Button ErrorManager::messageWithButtons(Msg number, unsigned buttons,
                                            rt::Button defaultButton) {
  rt::Button pressed = rt::kButtonNone;
  std::string text;
  const MessageDef* def = find(number);
  // `pressed` always holds an answer here, a closed box mapped by closedAnswer.
  show(def != nullptr ? *def : unknownMessage(number, text), buttons, defaultButton, &pressed);
  return pressed;
}

// Like the other setters: trailing blanks clipped, stored for this thread only, kept until
// replaced.
void ErrorManager::setFieldText(std::string_view text) { errorStatus().field = clipped(text); }

void ErrorManager::setFileName(std::string_view text) { errorStatus().file = clipped(text); }

void ErrorManager::setKeyName(std::string_view text) { errorStatus().key = clipped(text); }

void ErrorManager::recordError(Msg number, const rt::store::FileError& error) {
  ErrorStatus& status = errorStatus();
  // Nothing is shown here; showRecordedMessage() shows it later on the same thread.
  status.error = error;
  status.recordedMessage = number;
}

MessageResult ErrorManager::showRecordedMessage() {
  // The recorded number is not cleared, so a second call shows the same message again.
  const std::optional<Msg> number = errorStatus().recordedMessage;
  // Nothing recorded on this thread: there is nothing to tell the user.
  if (!number) return kLevelBenign;
  return message(*number);
}

void ErrorManager::pushProcedure(std::string_view name) {
  ProcedureEntry entry{rt::thread::current(), clipped(name)};
  std::lock_guard<std::mutex> guard(lock_);
  procedures_.push_back(std::move(entry));
  // owners_ runs parallel to procedures_, index for index; both change only under lock_.
  owners_.push_back(std::this_thread::get_id());
}

void ErrorManager::popProcedure() {
  std::lock_guard<std::mutex> guard(lock_);
  // Removes the calling thread's latest entry rather than the list's last, so threads whose
  // entries interleave never pop each other's; a thread with no entry removes nothing.
  const std::size_t at = lastOfCaller();
  if (at == kNone) return;
  procedures_.erase(procedures_.begin() + static_cast<std::ptrdiff_t>(at));
  owners_.erase(owners_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<ProcedureEntry> ErrorManager::procedures() const {
  std::lock_guard<std::mutex> guard(lock_);
  // A copy taken under the lock, so the caller may read it while other threads push and pop.
  return procedures_;
}

std::string ErrorManager::currentProcedure() const {
  std::lock_guard<std::mutex> guard(lock_);
  const std::size_t at = lastOfCaller();
  return at == kNone ? std::string() : procedures_[at].name;
}

// Callers hold lock_. The scan runs from the end, so the latest entry of this thread is found
// first; with no entries the loop does not run.
std::size_t ErrorManager::lastOfCaller() const {
  const std::thread::id self = std::this_thread::get_id();
  for (std::size_t i = owners_.size(); i-- > 0;)
    if (owners_[i] == self) return i;
  return kNone;
}

ErrorManager& errorManager() {
  // A function-local static, built once on first call; C++ makes that first construction safe
  // across threads.
  static ErrorManager manager;
  return manager;
}

}  // namespace fw
