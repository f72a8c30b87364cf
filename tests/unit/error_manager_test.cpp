// The error manager: the message table, placeholder substitution, the boxes each level shows and
// what they return, per-thread values, the list of running procedures and the fatal halt.
#include "framework/error_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/headless_host.h"
#include "runtime/host.h"
#include "runtime/store/errors.h"
#include "runtime/thread/threads.h"

namespace {

using fw::ErrorStatus;
using fw::Level;
using fw::MessageDef;
using fw::Msg;

// A thread that runs what it is given, one job at a time, and stays alive between jobs, so a
// test can interleave steps of two threads in a fixed order.
class Worker {
 public:
  // thread_ is the last member, so the mutex, condition variables, queue and flags already exist
  // when loop() starts on the new thread.
  Worker() : thread_([this] { loop(); }) {}
  // stop_ is set under the lock so the wait predicate in loop() cannot miss it; join() then blocks
  // until loop() has returned.
  ~Worker() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Runs `job` on the worker and waits for it to finish.
  void run(std::function<void()> job) {
    // The lock is taken before pushing and released inside done_.wait, so the worker cannot finish
    // the job and notify before this caller is waiting.
    std::unique_lock<std::mutex> guard(lock_);
    jobs_.push_back(std::move(job));
    wake_.notify_all();
    // jobs_ turns empty as soon as loop() pops the job, long before it finishes, so busy_ is what
    // keeps run() waiting until job() has returned.
    done_.wait(guard, [this] { return jobs_.empty() && !busy_; });
  }

 private:
  // The lock is held at all times except while job() runs; busy_ is set in the same locked span as
  // the pop, so run() never sees an empty queue with busy_ false while a job is still pending.
  void loop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [this] { return stop_ || !jobs_.empty(); });
      // An empty queue after the wake can only mean stop_ was set; a queued job is still run first
      // even when stop_ is true.
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      guard.unlock();
      job();
      guard.lock();
      busy_ = false;
      // Wakes every caller blocked in run(); each one rechecks the queue and busy_ before
      // returning.
      done_.notify_all();
    }
  }

  // Guards jobs_, busy_ and stop_, the state both threads read.
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// The values every table case is built with: a duplicate key on the training-record file.
void setOrdersStatus() {
  // errorStatus() hands back the calling thread's status by reference, so resetting it to defaults
  // first keeps fields from an earlier test on this thread out of the built text.
  ErrorStatus& status = fw::errorStatus();
  status = ErrorStatus{};
  status.file = "ORDERS";
  status.key = "ORD:KeyCustOrderNumber";
  status.field = "Customer's Identification Number";
  status.message = "Customer";
  // The error triple is the store code, the file error number and the driver's text; the table
  // shows the code as "Creating Duplicate Key (40)", and only message 26 also shows 2067 and the
  // driver's text.
  status.error = {rt::store::kDuplicateKey, 2067, "UNIQUE constraint failed: ORDERS.key"};
}

// The fixture puts a HeadlessHost in place, so each box is recorded with its caption, text,
// buttons and icon and answered with a preset button instead of being shown.
class ErrorManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::setHost(&host_);
    // Resets the status of the test's own thread, so values set by an earlier test cannot show up
    // in this test's text.
    fw::errorStatus() = ErrorStatus{};
  }
  // Clears the host pointer before host_ is destroyed with the fixture, so no later call reaches a
  // dead host.
  void TearDown() override { rt::setHost(nullptr); }

  // Binds to the one manager returned by fw::errorManager(); the values a message uses are told
  // apart by thread, not by object.
  fw::ErrorManager& em_ = fw::errorManager();
  rt::HeadlessHost host_;
};

struct TableCase {
  int number;  // the message's own number, which the table knows it by
  Level level;
  const char* title;
  // Lines are separated by '|' here; a shown box has '\n' in their place, which withNewLines
  // supplies for the comparison.
  const char* built;  // with the ORDERS values substituted
};

// Every message of the table, with its text as built from the ORDERS values.
const TableCase kTable[] = {
    {1, Level::Notice, "Record Retrieval Error",
     "Error: (Creating Duplicate Key (40)) attempting to access a record from the ORDERS file.  "
     "Returning to previous window."},
    {2, Level::Notice, "Access Denied",
     "Could not get write access to ORDERS so trying read-only."},
    {3, Level::Question, "Record Added",
     "This record has been added to the file. Do you want to add another record?"},
    {4, Level::Notice, "Record Insert Error",
     "An error was experienced during the creation of a record.|File: ORDERS|Error: Creating "
     "Duplicate Key (40)."},
    {7, Level::Notice, "Record Was Not Updated", "This record was changed by another station."},
    {8, Level::Notice, "Record Was Not Updated",
     "This record was changed by another station. Those changes will now be displayed. Use the "
     "Ditto Button or Ctrl+H to recall your changes."},
    {9, Level::Notice, "Record Retrieval Error",
     "This record was changed or deleted by another station.|Error: (Creating Duplicate Key (40)) "
     "attempting to access a record from the ORDERS file."},
    {10, Level::Question, "Changes will be lost!", "Are you sure you want to cancel?"},
    {11, Level::Question, "Confirm Delete",
     "Are you sure you want to delete the highlighted record?"},
    {12, Level::Fatal, "File Creation Error",
     "Error: (Creating Duplicate Key (40)) creating ORDERS.  Press OK to end this application"},
    {13, Level::Notice, "Record was not deleted",
     "An error (Creating Duplicate Key (40)) was experienced when deleting a record from the "
     "ORDERS file."},
    {15, Level::Notice, "Duplicate Key Error",
     "Adding this record creates a duplicate entry for the key: Customer"},
    {18, Level::Notice, "Field contents error",
     "The value of Customer's Identification Number must be found in the Customer file."},
    {26, Level::Fatal, "Invalid File",
     "ORDERS has an invalid File structure.|Error: 40 - Creating Duplicate Key|FileError: 2067 - "
     "UNIQUE constraint failed: ORDERS.key|  Press OK to end this application"},
    {27, Level::Notice, "Transaction cancelled",
     "Error: (Creating Duplicate Key (40)) attempting to frame the transaction on ORDERS."},
    {28, Level::Notice, "No Records", "There are no records available to process."},
    {29, Level::Fatal, "File Access Error",
     "File ORDERS could not be opened.  Error: Creating Duplicate Key (40).  Press OK to end this "
     "application"},
    {31, Level::Notice, "Record was not updated",
     "An error (Creating Duplicate Key (40)) was experienced when making changes to the ORDERS "
     "file."},
    {32, Level::Fatal, "Key was not built",
     "Error: (Creating Duplicate Key (40)) repairing key for ORDERS.  Press OK to end this "
     "application"},
    {33, Level::Notice, "Invalid Key", "ORDERS key file is invalid. Key must be rebuilt."},
    {34, Level::Notice, "Record not read",
     "A record held by another station was encountered reading from the ORDERS file."},
    {36, Level::Notice, "Referential Integrity Delete Error",
     "This record is referenced from the file ORDERS. This record cannot be deleted while these "
     "references exist."},
    {38, Level::Question, "Auto Increment Error",
     "Attempts to automatically number this record have failed.|File: ORDERS|Key: "
     "ORD:KeyCustOrderNumber|Error: Creating Duplicate Key (40).|Try Again?"},
    {39, Level::Question, "Record Delete Error",
     "An error was experienced deleting this record. Do you want to try to delete it again?"},
    {40, Level::Question, "Record Update Error",
     "An error was experienced changing this record. Do you want to try to save again?"},
    {41, Level::Question, "Save Record", "Do you want to save the changes to this record?"},
    {45, Level::ProgramError, "File Usage Error",
     "Attempt to use file (ORDERS) before it was opened  Press OK to end this application"},
    {46, Level::Notice, "View Open Error",
     "Error: (Creating Duplicate Key (40)) attempting to open the current VIEW. Filter and Range "
     "Limits ignored."},
};

// Turns the table's '|' line separators into the '\n' that a shown box carries, e.g. "A|File: X"
// becomes "A\nFile: X".
std::string withNewLines(std::string text) {
  for (char& c : text)
    if (c == '|') c = '\n';
  return text;
}

// These two levels end the program when shown, so only the death test can show them.
bool isFatal(Level level) { return level == Level::Fatal || level == Level::ProgramError; }

TEST_F(ErrorManagerTest, TableHoldsEveryMessageOnceWithItsLevelTitleAndBuiltText) {
  std::set<int> expected;
  for (const TableCase& c : kTable) expected.insert(c.number);
  std::set<int> held;
  // insert().second is false for a number already held, which flags a message listed twice.
  for (const MessageDef& def : fw::ErrorManager::table())
    EXPECT_TRUE(held.insert(static_cast<int>(def.number)).second)
        << "message " << static_cast<int>(def.number) << " twice";
  // The table must hold exactly the numbers in kTable: any extra or missing message fails here.
  EXPECT_EQ(held, expected);

  // build() reads the calling thread's status, so the ORDERS values must be in place before any
  // text is built.
  setOrdersStatus();
  for (const TableCase& c : kTable) {
    SCOPED_TRACE(c.number);
    const MessageDef* def = fw::ErrorManager::find(static_cast<Msg>(c.number));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->level, c.level);
    EXPECT_STREQ(def->title, c.title);
    EXPECT_EQ(em_.build(*def), c.built);
  }
  // Number 5 lies in a gap of the table, so find() returns null rather than a neighbouring entry.
  EXPECT_EQ(fw::ErrorManager::find(static_cast<Msg>(5)), nullptr);
}

// Every message that does not end the program, shown through the host: caption, lines, buttons
// and icon by level.
TEST_F(ErrorManagerTest, ShownBoxCarriesTitleLinesAndTheButtonsOfItsLevel) {
  setOrdersStatus();
  for (const TableCase& c : kTable) {
    if (isFatal(c.level)) continue;
    SCOPED_TRACE(c.number);
    // The headless host returns this preset button; Yes for a question and OK for a notice is the
    // answer each box expects.
    host_.answer(c.level == Level::Question ? rt::kButtonYes : rt::kButtonOk);
    static_cast<void>(em_.message(static_cast<Msg>(c.number)));
    // Stops the loop before back() is called on an empty list.
    ASSERT_FALSE(host_.shown().empty());
    const rt::MessageBox box = host_.shown().back();
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.text, withNewLines(c.built));
    if (c.level == Level::Question) {
      EXPECT_EQ(box.buttons, unsigned{rt::kButtonYes | rt::kButtonNo});
      EXPECT_EQ(box.defaultButton, rt::kButtonYes);
      EXPECT_EQ(box.icon, rt::BoxIcon::Question);
    } else {
      EXPECT_EQ(box.buttons, unsigned{rt::kButtonOk});
      EXPECT_EQ(box.defaultButton, rt::kButtonOk);
      EXPECT_EQ(box.icon, rt::BoxIcon::Warning);
    }
  }
}

// Message 4 holds two '|' separators, so the shown text splits into three lines.
TEST_F(ErrorManagerTest, InsertErrorShowsThreeLines) {
  setOrdersStatus();
  static_cast<void>(em_.message(Msg::kInsertError));
  ASSERT_EQ(host_.shown().size(), 1u);
  std::vector<std::string> lines;
  std::istringstream in(host_.shown()[0].text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"An error was experienced during the creation of a record.",
                                      "File: ORDERS", "Error: Creating Duplicate Key (40)."}));
}

struct SubstitutionCase {
  const char* name;
  const char* text;
  const char* built;
};

// Values chosen so that a shorter name eating the front of a longer one, or a value scanned
// again, shows in the result.
TEST_F(ErrorManagerTest, PlaceholdersAreReplacedLongestFirstAnyCaseAndOnlyOnce) {
  ErrorStatus& status = fw::errorStatus();
  status.errorFile = "errfile";
  status.file = "%Message";  // a value that reads like a later placeholder
  status.key = "key";
  status.field = "%File";  // and one that reads like an earlier one
  status.message = "msg";
  // kRecordNotFound shows as code 35 with the text "Record Not Found", and 7 fills %FileErrorCode,
  // as the expected strings below show.
  status.error = {rt::store::kRecordNotFound, 7, "driver says"};
  // The pushed entry supplies %Procedure; it is popped at the end so it cannot reach later tests
  // that run on this thread.
  em_.pushProcedure("UpdateTraining");

  // Longest first means %FileErrorCode gives 7, not the file value followed by "ErrorCode". In
  // "%File%Key%Files", %File gives "%Message", which is not scanned again, then "key", and %Files
  // is %File followed by "s", giving "%Messagekey%Messages".
  const SubstitutionCase cases[] = {
      {"every name",
       "%ErrorFile/%FileErrorCode/%FileError/%File/%Key/%ErrorCode/%ErrorText/%Error/%Message/"
       "%Field/%Procedure",
       "errfile/7/driver says/%Message/key/35/Record Not Found (35)/Record Not Found/msg/%File/"
       "UpdateTraining"},
      {"any case", "%file %FILEERROR %errortext %eRrOr %PROCEDURE",
       "%Message driver says Record Not Found (35) Record Not Found UpdateTraining"},
      {"names run together", "%File%Key%Files", "%Messagekey%Messages"},
      {"not a placeholder", "100% sure %Unknown %Fil %", "100% sure %Unknown %Fil %"},
      {"empty text", "", ""},
  };
  for (const SubstitutionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Number 99 is not in the table, so build() works from the MessageDef passed in without
    // looking the number up.
    EXPECT_EQ(em_.build(MessageDef{static_cast<Msg>(99), Level::Notice, "t", c.text}), c.built);
  }
  em_.popProcedure();
}

TEST_F(ErrorManagerTest, BuiltTextIsCutTo2000CharactersOnACharacterBoundaryBeforeTheSuffix) {
  struct Case {
    const char* name;
    std::string field;
    Level level;
    std::string built;
  };
  std::string accents;
  for (int i = 0; i < 1500; ++i) accents += "\xC3\xA9";  // é, two bytes each
  // "<" + 1998 x + ">" is exactly 2000 bytes and is kept whole; with 3000 x the text is cut at
  // byte 2000, so the closing ">" is lost; the Fatal case is cut first and then gets its suffix,
  // so its result runs past 2000.
  const Case cases[] = {
      {"exactly at the limit", std::string(1998, 'x'), Level::Notice,
       "<" + std::string(1998, 'x') + ">"},
      {"over the limit", std::string(3000, 'x'), Level::Notice, "<" + std::string(1999, 'x')},
      // "<" and 999 accents make 1999 bytes; the 1000th would end past the limit.
      {"inside a character", accents, Level::Notice, "<" + accents.substr(0, 1998)},
      {"fatal keeps its suffix", std::string(3000, 'x'), Level::Fatal,
       "<" + std::string(1999, 'x') + "  Press OK to end this application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the field changes per case; every other status value keeps the defaults set in SetUp.
    fw::errorStatus().field = c.field;
    EXPECT_EQ(em_.build(MessageDef{static_cast<Msg>(99), c.level, "t", "<%Field>"}), c.built);
  }
}

// A Question returns kLevelBenign only on Yes, and kLevelCancel on No or on a box closed without
// an answer; a Notice returns kLevelNotify whatever the answer.
TEST_F(ErrorManagerTest, QuestionsAndNoticesReturnTheirLevelsResult) {
  struct Case {
    Msg number;
    rt::Button answer;
    fw::MessageResult result;
  };
  const Case cases[] = {
      {Msg::kConfirmDelete, rt::kButtonYes, fw::kLevelBenign},
      {Msg::kConfirmDelete, rt::kButtonNo, fw::kLevelCancel},
      {Msg::kConfirmDelete, rt::kButtonNone, fw::kLevelCancel},  // closed without an answer
      {Msg::kNoRecords, rt::kButtonOk, fw::kLevelNotify},
      {Msg::kNoRecords, rt::kButtonNone, fw::kLevelNotify},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.number) << " answered " << c.answer);
    host_.answer(c.answer);
    EXPECT_EQ(em_.message(c.number), c.result);
  }
  // Every call shows exactly one box, so the count equals the number of cases.
  EXPECT_EQ(host_.shown().size(), std::size(cases));
}

// The caller's buttons and default replace those of the message's level, while the caption still
// comes from the table.
TEST_F(ErrorManagerTest, MessageWithButtonsShowsTheCallersButtonsAndReturnsThePressedOne) {
  struct Case {
    unsigned buttons;
    rt::Button defaultButton;
    rt::Button answer;
    rt::Button result;
  };
  const unsigned yesNoCancel = rt::kButtonYes | rt::kButtonNo | rt::kButtonCancel;
  const unsigned yesNo = rt::kButtonYes | rt::kButtonNo;
  const Case cases[] = {
      {yesNoCancel, rt::kButtonCancel, rt::kButtonYes, rt::kButtonYes},
      {yesNoCancel, rt::kButtonCancel, rt::kButtonNo, rt::kButtonNo},
      {yesNoCancel, rt::kButtonCancel, rt::kButtonCancel, rt::kButtonCancel},
      // A closed box is the answer that commits to nothing: Cancel, else No.
      {yesNoCancel, rt::kButtonYes, rt::kButtonNone, rt::kButtonCancel},
      {yesNo, rt::kButtonYes, rt::kButtonNone, rt::kButtonNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "buttons " << c.buttons << " answered " << c.answer);
    host_.answer(c.answer);
    EXPECT_EQ(em_.messageWithButtons(Msg::kSaveRecord, c.buttons, c.defaultButton), c.result);
    const rt::MessageBox box = host_.shown().back();
    EXPECT_EQ(box.title, "Save Record");
    EXPECT_EQ(box.buttons, c.buttons);
    EXPECT_EQ(box.defaultButton, c.defaultButton);
  }
}

// The trimmed text stays in the thread's status after the box, so later messages that use %Message
// get it as well.
TEST_F(ErrorManagerTest, MessageWithTextSetsMessageWithoutTrailingBlanks) {
  static_cast<void>(em_.messageWithText(Msg::kDuplicateKey, "ORD:KeyCustOrderNumber   "));
  EXPECT_EQ(host_.shown().back().text,
            "Adding this record creates a duplicate entry for the key: ORD:KeyCustOrderNumber");
  EXPECT_EQ(fw::errorStatus().message, "ORD:KeyCustOrderNumber");
}

// Values set through the setters stay in the thread's status across calls, so message 38 still
// shows the file and key set before the first message.
TEST_F(ErrorManagerTest, SettersFillFileKeyAndFieldWithoutTrailingBlanks) {
  em_.setFileName("ORDERS  ");
  em_.setKeyName("ORD:KeyCustOrderNumber ");
  em_.setFieldText("Customer's Identification Number ");
  static_cast<void>(em_.messageWithText(Msg::kFieldNotFound, "Customer"));
  static_cast<void>(em_.message(Msg::kAutoIncrementError));
  ASSERT_EQ(host_.shown().size(), 2u);
  EXPECT_EQ(host_.shown()[0].text,
            "The value of Customer's Identification Number must be found in the Customer file.");
  EXPECT_NE(host_.shown()[1].text.find("File: ORDERS\nKey: ORD:KeyCustOrderNumber\n"),
            std::string::npos);
}

// With nothing recorded, no box is shown and the result is kLevelBenign.
TEST_F(ErrorManagerTest, RecordedErrorIsShownLaterWithItsSavedValues) {
  EXPECT_EQ(em_.showRecordedMessage(), fw::kLevelBenign);  // nothing recorded yet
  EXPECT_TRUE(host_.shown().empty());

  em_.setFileName("CUSTOMER");
  em_.recordError(Msg::kRecordNotUpdated, {rt::store::kFileSystemError, 10, "disk I/O error"});
  // A second recordError replaces the first, so only the insert error is shown, once, with the
  // file name that was set before it was recorded.
  em_.recordError(Msg::kInsertError, {rt::store::kDuplicateKey, 2067, "UNIQUE constraint failed"});
  EXPECT_EQ(em_.showRecordedMessage(), fw::kLevelNotify);
  ASSERT_EQ(host_.shown().size(), 1u);
  EXPECT_EQ(host_.shown()[0].title, "Record Insert Error");
  EXPECT_EQ(host_.shown()[0].text,
            "An error was experienced during the creation of a record.\nFile: CUSTOMER\nError: "
            "Creating Duplicate Key (40).");
}

// An unknown number still shows a box, one that names the number, and the call counts as
// cancelled.
TEST_F(ErrorManagerTest, UnknownNumberIsShownAsSuchAndCountsAsCancelled) {
  EXPECT_EQ(em_.message(static_cast<Msg>(6)), fw::kLevelCancel);
  ASSERT_EQ(host_.shown().size(), 1u);
  EXPECT_EQ(host_.shown()[0].text, "Message 6 is not in the message table.");
}

// A message raised on one thread carries that thread's values only, even while another thread
// has set its own.
TEST_F(ErrorManagerTest, EachThreadShowsItsOwnValues) {
  // Each worker is a separate std::thread, so each has its own status and sees none of the other's
  // values.
  Worker a, b;
  a.run([&] {
    em_.setFileName("ORDERS");
    fw::errorStatus().error.code = rt::store::kDuplicateKey;
  });
  // b has set no file, so %File is empty, which leaves the double space in the first expected
  // text.
  b.run([&] { static_cast<void>(em_.message(Msg::kAccessDenied)); });
  a.run([&] { static_cast<void>(em_.message(Msg::kInsertError)); });
  b.run([&] {
    em_.setFileName("CUSTOMER");
    static_cast<void>(em_.message(Msg::kAccessDenied));
  });
  a.run([&] { static_cast<void>(em_.message(Msg::kAccessDenied)); });
  // The test's own thread has set no file either, so its text also has the empty file name.
  static_cast<void>(em_.message(Msg::kAccessDenied));  // the test's own thread has set nothing

  std::vector<std::string> texts;
  for (const rt::MessageBox& box : host_.shown()) texts.push_back(box.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Could not get write access to  so trying read-only.",
                       "An error was experienced during the creation of a record.\nFile: "
                       "ORDERS\nError: Creating Duplicate Key (40).",
                       "Could not get write access to CUSTOMER so trying read-only.",
                       "Could not get write access to ORDERS so trying read-only.",
                       "Could not get write access to  so trying read-only.",
                   }));
}

// procedures() lists the entries of every thread in push order, while %Procedure and
// currentProcedure() give only the calling thread's last entry.
TEST_F(ErrorManagerTest, ProcedureListKeepsEachThreadsEntriesAndPopsTheCallersLast) {
  const auto names = [&] {
    std::vector<std::string> out;
    for (const fw::ProcedureEntry& e : em_.procedures()) out.push_back(e.name);
    return out;
  };
  // build() runs on the worker, so %Procedure is resolved for that worker's thread.
  const auto procedureOf = [&](Worker& w) {
    std::string name;
    w.run([&] {
      name = em_.build(MessageDef{static_cast<Msg>(99), Level::Notice, "t", "%Procedure"});
    });
    return name;
  };
  using Names = std::vector<std::string>;

  Worker a, b;
  // The trailing blanks are dropped on push, as the expected names show.
  a.run([&] { em_.pushProcedure("BrowsesStudents   "); });
  b.run([&] { em_.pushProcedure("BROWSEACTIONITEMS"); });
  a.run([&] { em_.pushProcedure("UpdateStudents"); });
  b.run([&] { em_.pushProcedure("UpdateAction"); });
  EXPECT_EQ(names(),
            (Names{"BrowsesStudents", "BROWSEACTIONITEMS", "UpdateStudents", "UpdateAction"}));
  EXPECT_EQ(procedureOf(a), "UpdateStudents");
  EXPECT_EQ(procedureOf(b), "UpdateAction");
  EXPECT_EQ(em_.currentProcedure(), "");  // the test's thread pushed nothing

  // The list's last entry is b's: a's pop must still take a's own.
  a.run([&] { em_.popProcedure(); });
  EXPECT_EQ(names(), (Names{"BrowsesStudents", "BROWSEACTIONITEMS", "UpdateAction"}));
  EXPECT_EQ(procedureOf(a), "BrowsesStudents");

  // The test's thread has no entry here, so this pop must leave the other threads' entries alone.
  em_.popProcedure();  // a thread with no entry changes nothing
  EXPECT_EQ(names().size(), 3u);

  b.run([&] { em_.popProcedure(); });
  EXPECT_EQ(procedureOf(b), "BROWSEACTIONITEMS");
  a.run([&] { em_.popProcedure(); });
  EXPECT_EQ(procedureOf(a), "");
  b.run([&] { em_.popProcedure(); });
  EXPECT_TRUE(em_.procedures().empty());
}

// Each entry holds rt::thread::current() of the thread that pushed it: 1 on runMain's thread and
// the number start() returned on the other.
TEST_F(ErrorManagerTest, ProcedureEntriesCarryTheProgramThreadNumber) {
  std::vector<fw::ProcedureEntry> seen;
  int other = 0;
  ASSERT_TRUE(rt::thread::runMain([&] {
    em_.pushProcedure("Main");
    other = rt::thread::start(
        [&] {
          em_.pushProcedure("BrowsesStudents");
          seen = em_.procedures();
          em_.popProcedure();
          // The post wakes thread 1's wait below, so thread 1 pops "Main" only after the other
          // thread has taken its copy of the list.
          EXPECT_TRUE(rt::thread::post(1, {}));
        },
        0);
    rt::thread::Event event;
    // If start() failed, nothing would ever post, so the wait is skipped and the ASSERT after
    // runMain reports the failure.
    if (other != 0) {
      EXPECT_TRUE(rt::thread::wait(event));
    }
    em_.popProcedure();
  }));
  ASSERT_NE(other, 0);
  // Entries compare as a thread number and a name, so this checks both the order and each thread's
  // number.
  EXPECT_EQ(seen, (std::vector<fw::ProcedureEntry>{{1, "Main"}, {other, "BrowsesStudents"}}));
  EXPECT_TRUE(em_.procedures().empty());
}

// Writes each box and each thread end to stderr, where the death test reads them.
class PrintingHost : public rt::Host {
 public:
  // Returning the default button stands for a plain confirm; each box is printed as a "<box title:
  // text>" line for the death test to match.
  rt::Button showMessage(const rt::MessageBox& box) override {
    std::string line = "<box " + box.title + ": " + box.text + ">\n";
    (void)std::fputs(line.c_str(), stderr);
    return box.defaultButton;
  }
};

// Shows message `number` on program thread `raiser` (0: on the test's own thread, with no
// program running) while thread 1 and thread 2 wait for events.
void showFatal(Msg number, int raiser) {
  // Static, so the host outlives this function; setHost keeps only a pointer to it.
  static PrintingHost host;
  rt::setHost(&host);
  // A shown fatal message must not return; if it does, "<went on>" and exit code 0 make the death
  // test fail.
  const auto raise = [number] {
    fw::errorManager().setFileName("ORDERS");
    static_cast<void>(fw::errorManager().message(number));
    // Going on would leave the program threads waiting for good: end with the wrong code.
    (void)std::fputs("<went on>\n", stderr);
    std::_Exit(0);
  };
  // With raiser 0 the message is raised before any program thread exists, so no end hook can run.
  if (raiser == 0) raise();
  // The end hook prints "<end n>" as each program thread ends, which the death test matches for
  // threads 1 and 2.
  rt::thread::setHooks({nullptr, [] {
                          const std::string line =
                              "<end " + std::to_string(rt::thread::current()) + ">\n";
                          (void)std::fputs(line.c_str(), stderr);
                        }});
  // Whatever goes wrong before the halt ends with the wrong code too.
  const bool ran = rt::thread::runMain([&] {
    const int other = rt::thread::start(
        [&] {
          // Raising on thread 2 checks that a halt from a thread other than 1 still ends thread 1.
          if (raiser == 2) raise();
          rt::thread::Event event;
          while (rt::thread::wait(event)) {
          }
        },
        0);
    // A failed start would leave no thread 2, so the exit code 0 fails the test instead of letting
    // it hang.
    if (other == 0) std::_Exit(0);
    if (raiser == 1) raise();
    rt::thread::Event event;
    while (rt::thread::wait(event)) {
    }
  });
  (void)std::fputs(ran ? "<returned>\n" : "<no thread 1>\n", stderr);
  // Reached only when runMain returns; the preceding "<returned>" line and code 0 both fail the
  // test.
  std::_Exit(0);
}

// A fatal message or a program error ends the program from any thread: its box, then the
// "Halt" box, every program thread's end, and a failure exit code.
TEST(ErrorManagerDeathTest, FatalMessageShowsHaltAndEndsEveryThreadWithAFailureCode) {
  // The threadsafe style runs each death test in a fresh run of the test binary, which is needed
  // because this test starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using ::testing::AllOf;
  using ::testing::HasSubstr;
  using ::testing::Not;
  // Matches when `second` occurs after the end of the first occurrence of `first`, so the two
  // strings must appear in that order.
  const auto inOrder = [](std::string first, std::string second) {
    return ::testing::Truly([first, second](const std::string& err) {
      const std::size_t at = err.find(first);
      return at != std::string::npos && err.find(second, at + first.size()) != std::string::npos;
    });
  };
  // The fatal box's text ends with the suffix, and the "Halt" box that follows carries the fatal
  // message's title as its text.
  const auto shown26 = inOrder("<box Invalid File: ORDERS has an invalid File structure.\n",
                               "  Press OK to end this application>\n<box Halt: Invalid File>\n");
  const auto endsBoth = AllOf(HasSubstr("<end 1>"), HasSubstr("<end 2>"));
  // Neither a return from message() nor a return from runMain may appear before the exit.
  const auto stopped = AllOf(Not(HasSubstr("<went on>")), Not(HasSubstr("<returned>")));

  EXPECT_EXIT(showFatal(Msg::kInvalidFile, 1), ::testing::ExitedWithCode(fw::kFatalExitCode),
              AllOf(shown26, endsBoth, stopped));
  EXPECT_EXIT(showFatal(Msg::kInvalidFile, 2), ::testing::ExitedWithCode(fw::kFatalExitCode),
              AllOf(shown26, endsBoth, stopped));
  // Message 45 has the ProgramError level and halts as a fatal one does; with raiser 0 no program
  // threads exist, so no end lines are expected.
  EXPECT_EXIT(showFatal(Msg::kFileNotOpened, 0), ::testing::ExitedWithCode(fw::kFatalExitCode),
              AllOf(inOrder("<box File Usage Error: Attempt to use file (ORDERS) before it was "
                            "opened  Press OK to end this application>",
                            "<box Halt: File Usage Error>"),
                    stopped));
}

}  // namespace
